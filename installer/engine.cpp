/*
 * Prepares and serves the setup engine. Startup finds the .ini file beside the program, reads the
 * title, folder, group and section flags, builds the install folder from the registry or the
 * platform default, and lets an existing uninstall key restore earlier choices. It then picks
 * install or uninstall from the command line. The setup readers return empty results until
 * LoadSetup has loaded text. ShowError counts failures, which FinishedCode turns into an exit
 * code. MakeFolders records the folders it creates, and ScanFolder lists the files below a root.
 */
#include "engine.h"

#include "paths.h"
#include "profile.h"

#include <algorithm>

namespace rigup {

Engine::Engine(Platform& platform, Prompts& prompts) : platform_(platform), prompts_(prompts) {}

void Engine::ShowError(const std::string& text)
{
    ++state_.failures;
    prompts_.ShowError(state_.caption, text);
}

int Engine::FinishedCode() const
{
    // Interactive runs always report plain completion. Unattended runs report failures first and a
    // needed restart after that.
    if (!unattended_)
        return exit_finished;
    if (state_.failures > 0)
        return exit_finished_with_failures;
    return state_.restart_needed ? exit_restart_needed : exit_finished;
}

bool Engine::Startup(std::string_view arguments)
{
    SetupState& s = state_;
    const std::string program = platform_.ProgramPath();
    s.program_folder = FolderOf(program);
    s.program_file = NameOf(program);
    const std::string base = BaseNameOf(s.program_file);
    // The setup file shares the program's base name and takes the .ini extension.
    s.setup_file = s.program_folder + base + ".ini";
    s.caption = base;

    LoadSetup();
    s.title = ReadSetupValue("Program", "Title");
    s.folder = ReadSetupValue("Install", "Folder");
    s.group = ReadSetupValue("Startmenu", "Group");
    s.has_startup = HasProfileSection("Startup");
    s.use_startmenu = HasProfileSection("Startmenu");
    s.use_desktop = HasProfileSection("Desktop");
    s.use_sendto = HasProfileSection("Sendto");
    s.has_uninstall = HasProfileSection("Uninstall");
    s.restart_needed = false;
    // Without a title and a folder nothing can proceed; the error is counted and Startup fails
    // with exit code 0.
    if (s.title.empty() || s.folder.empty()) {
        ShowError("セットアップ情報ファイル " + s.setup_file + " が正しく読込できませんでした");
        s.exit_code = 0;
        return false;
    }

    std::string program_files;
    // A missing or empty registry value falls back to the platform's default program folder.
    if (!platform_.RegReadValue(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                                "ProgramFilesDir", program_files) ||
        program_files.empty()) {
        program_files = platform_.DefaultProgramFilesFolder();
    }
    s.program_files_folder = WithSlash(program_files);
    s.install_folder = WithSlash(s.program_files_folder + Slashes(s.folder));

    // An existing uninstall key marks an earlier install, whose recorded folder, group and
    // created-folder list override the defaults.
    s.fresh_install = platform_.RegOpenKey(RegRoot::LocalMachine, UninstallKey()) != reg_ok;
    if (!s.fresh_install) {
        std::string value;
        if (platform_.RegReadValue(RegRoot::LocalMachine, UninstallKey(), "InstallDir", value) &&
            !value.empty()) {
            s.install_folder = WithSlash(value);
        }
        if (platform_.RegReadValue(RegRoot::LocalMachine, UninstallKey(), "StartmenuGroup", value))
            s.group = value;
        // The list stores one folder per line and skips empty lines: a, an empty line, then b
        // gives two entries.
        if (platform_.RegReadValue(RegRoot::LocalMachine, UninstallKey(), created_folders_value, value)) {
            for (std::size_t start = 0; start < value.size();) {
                std::size_t lf = value.find('\n', start);
                if (lf == std::string::npos)
                    lf = value.size();
                if (lf > start)
                    s.created_folders.push_back(value.substr(start, lf - start));
                start = lf + 1;
            }
        }
    }

    s.startup_folder = WithSlash(platform_.SpecialFolderPath(SpecialFolder::Startup));
    s.desktop_folder = WithSlash(platform_.SpecialFolderPath(SpecialFolder::Desktop));
    s.sendto_folder = WithSlash(platform_.SpecialFolderPath(SpecialFolder::SendTo));
    s.programs_folder = WithSlash(platform_.SpecialFolderPath(SpecialFolder::Programs));
    // This runs after programs_folder is set, because the group folder is built under it.
    SetGroup(s.group);

    std::string_view arg = arguments;
    // One leading slash is dropped, and only the next letter counts, in either case. R starts
    // uninstalling and X uninstalls; anything else, including no argument, installs.
    if (!arg.empty() && arg.front() == '/')
        arg.remove_prefix(1);
    const char letter = arg.empty() ? '\0' : arg.front();
    if (letter == 'R' || letter == 'r')
        job_ = Job::StartUninstall;
    else if (letter == 'X' || letter == 'x')
        job_ = Job::Uninstall;
    else
        job_ = Job::Install;
    s.caption = s.title + (job_ == Job::Install ? " のインストール" : " のアンインストール");
    return true;
}

void Engine::SetGroup(const std::string& group)
{
    state_.group = group;
    state_.group_folder = WithSlash(state_.programs_folder + Slashes(group));
}

void Engine::LoadSetup()
{
    // Clearing first means an unreadable file leaves no stale setup behind.
    setup_text_.reset();
    setup_index_.reset();
    setup_sections_.clear();
    std::string bytes;
    if (platform_.ReadFile(state_.setup_file, bytes) != FileError::None)
        return;
    setup_text_ = DecodeSetupText(bytes);
    setup_index_.emplace(*setup_text_);
    setup_sections_ = ProfileSectionNames(*setup_text_);
}

std::string Engine::ReadSetupValue(std::string_view section, std::string_view key)
{
    return setup_text_ ? ReadProfileString(*setup_text_, section, key) : std::string();
}

bool Engine::HasProfileSection(std::string_view section)
{
    // Section names are compared without regard to case.
    for (const std::string& name : setup_sections_) {
        if (EqualNoCase(name, section))
            return true;
    }
    return false;
}

std::size_t Engine::GetProfileItem(std::string_view section, std::string_view key, std::size_t index,
                                   std::string_view default_value, std::string& result)
{
    // The default stands when no setup is loaded or the index is past the list. The length is
    // returned, so an empty value looks like the end of the list.
    result = std::string(default_value);
    if (!setup_index_)
        return 0;
    const ProfileItemList& list = setup_index_->Items(section, key);
    // Format errors are reported on every call, so a loop over indexes reports them again on each
    // pass.
    for (int i = 0; i < list.format_errors; ++i)
        ShowError("書式に不備あり");
    if (index < list.values.size())
        result = list.values[index];
    return result.size();
}

void Engine::MakeFolders(const std::string& folder)
{
    std::vector<std::string> missing;
    // Walks upward collecting each missing ancestor, and stops at an existing folder, a root, or a
    // path without a drive.
    for (std::string f = WithSlash(folder); HasDrive(f) && !IsRootFolder(f) && !platform_.IsFolder(f);
         f = FolderOf(f.substr(0, f.size() - 1))) {
        missing.push_back(f);
    }
    platform_.MakePath(folder);
    std::vector<std::string>& created = state_.created_folders;
    // Only folders that now exist and are not listed yet are recorded, outermost first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (platform_.IsFolder(*it) && std::find(created.begin(), created.end(), *it) == created.end())
            created.push_back(*it);
    }
}

bool Engine::CollectFiles(const std::string& root)
{
    state_.files.clear();
    return ScanFolder(root, "");
}

bool Engine::ScanFolder(const std::string& root, const std::string& relative)
{
    std::vector<FolderEntry> entries;
    if (platform_.ListFolderBelow(root, relative, entries) != FileError::None)
        return !relative.empty();  // an unlistable sub-folder is simply left out
    for (const FolderEntry& e : entries) {
        if (!e.folder) {
            // Files are kept relative to the root, with folders joined by a forward slash, as in
            // sub/readme.txt.
            state_.files.push_back({relative + e.name});
        } else if (!e.name.empty() && e.name.front() != '.') {
            // Links are never reported as folders, so the scan stays inside.
            ScanFolder(root, relative + e.name + "/");
        }
    }
    return true;
}

void Engine::RunListedPrograms(std::string_view section, std::string_view key)
{
    std::string value;
    // Reads item i in turn until an empty value ends the list.
    for (std::size_t i = 0; GetProfileItem(section, key, i, "", value) != 0; ++i) {
        // Each value names a file, optionally followed by a comma and its parameters. tool.exe,/q
        // runs tool.exe from the install folder with /q, in that program's own folder.
        std::size_t comma = value.find(',');
        const std::string file = Slashes(value.substr(0, comma));
        const std::string parameters = comma == std::string::npos ? "" : value.substr(comma + 1);
        const std::string path = state_.install_folder + file;
        if (!platform_.RunAndWait(path, parameters, FolderOf(path)))
            ShowError("指定されたﾌｧｲﾙ " + path + " は実行できませんでした");
    }
}

}  // namespace rigup
