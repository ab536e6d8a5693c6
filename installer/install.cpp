/*
 * Runs the install job's page steps on the shared SetupState. PrepareInstall collects the files,
 * CheckInstallFolder fixes install_folder, SetOptions takes the shortcut choices and group,
 * RunInstallSteps copies, links and registers, and FinishInstall restarts or opens the listed
 * files. install_folder as resolved by CheckInstallFolder is the base of every copy, shortcut and
 * uninstall entry, so it must be set before RunInstallSteps. A file busy at copy time is staged in
 * a private folder and scheduled for restart, and the restart_needed flag this sets decides which
 * way FinishInstall goes. Failures are shown through ShowError and the run goes on.
 */
#include "engine.h"

#include "paths.h"

namespace rigup {

// When CollectFiles fails with nothing gathered, the message says there is nothing to install;
// with some files gathered, it says the search failed. Either way exit code 0 ends the run.
bool Engine::PrepareInstall()
{
    if (CollectFiles(state_.program_folder))
        return true;
    ShowError(state_.files.empty() ? "インストールすべきファイルがありません"
                                   : "インストールすべきファイルの検索に失敗しました");
    state_.exit_code = 0;
    return false;
}

// A folder is free only when it is missing, or when it holds nothing but folders whose names are
// empty or start with '.'. Any other listing error counts as occupied.
bool Engine::FolderOccupied(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    switch (platform_.ListFolder(folder, entries)) {
    case FileError::None:
        break;
    case FileError::NotFound:
    case FileError::PathNotFound:
        return false;
    default:
        return true;  // a link, or a folder that cannot be listed, may hold anything
    }
    for (const FolderEntry& e : entries) {
        // For example, the folder entries ".", ".." and ".cache" leave it free, while one file of
        // any name, or a folder "bin", makes it occupied.
        if (!e.folder || (!e.name.empty() && e.name.front() != '.'))
            return true;
    }
    return false;
}

bool Engine::CheckInstallFolder(const std::string& text)
{
    state_.install_folder = WithSlash(text);
    const std::string& folder = state_.install_folder;
    if (IsRootFolder(folder)) {
        ShowError("ルートディレクトリにはインストールできません");
        return false;
    }
    if (!HasDrive(folder)) {
        ShowError("ドライブ名を指定して下さい");
        return false;
    }
    // Every later write goes below the real folder, not below the links or
    // ".." of the text.
    std::string real = platform_.RealPath(folder);
    // The text may pass the first root test while its real path is the root, as with a link that
    // leads to "/".
    if (IsRootFolder(real)) {
        ShowError("ルートディレクトリにはインストールできません");
        return false;
    }
    // Only a fresh install is checked. Both the text and its real path are checked, since a link
    // can make them differ, and an empty real path is not listed.
    if (state_.fresh_install && (FolderOccupied(folder) || (!real.empty() && FolderOccupied(real)))) {
        ShowError(folder + " には、既に別のプログラムがインストール済です。別のフォルダを選択して下さい");
        state_.fresh_install = false;  // warned once; the next Next goes on
        return false;
    }
    // With no real path, the slash-ended text stays the install folder.
    if (!real.empty())
        state_.install_folder = WithSlash(real);
    return true;
}

std::optional<std::string> Engine::BrowseInstallFolder(const std::string& edit_text)
{
    std::string selected = edit_text;
    // One trailing '/' is dropped for the dialog, but "/" alone is kept, so "/opt/app/" is offered
    // as "/opt/app".
    if (selected.size() > 1 && selected.back() == '/')
        selected.pop_back();
    auto chosen = prompts_.ChooseFolder(state_.caption, "インストール先の選択", "", selected);
    if (!chosen)
        return std::nullopt;
    return WithSlash(*chosen);
}

std::optional<std::string> Engine::BrowseGroup(const std::string& edit_text)
{
    const std::string& programs = state_.programs_folder;
    // The dialog gets the programs folder and the current group below it, with its '\' turned to
    // '/'.
    auto chosen = prompts_.ChooseFolder(state_.caption, "インストール先の選択", programs,
                                        programs + Slashes(edit_text));
    if (!chosen)
        return std::nullopt;
    // The programs folder itself (or anything outside it) means no group.
    return PathBelow(*chosen, programs);
}

bool Engine::OptionsPageWanted() const
{
    return state_.use_startmenu || state_.use_desktop || state_.use_sendto;
}

void Engine::SetOptions(bool startmenu, bool desktop, bool sendto, const std::string& group)
{
    state_.use_startmenu = startmenu;
    state_.use_desktop = desktop;
    state_.use_sendto = sendto;
    // One trailing separator of either kind is dropped, so "Tools\" becomes "Tools"; an empty
    // group stays empty.
    std::string g = group;
    if (!g.empty() && (g.back() == '/' || g.back() == '\\'))
        g.pop_back();
    SetGroup(g);
}

void Engine::RunInstallSteps(const Progress& progress)
{
    // Copying runs first, so created_folders, which MakeFolders fills while copying, is complete
    // when the uninstall entry lists it. The entry is written only when has_uninstall is set, and
    // the RunLast programs of the Install section run after every other step.
    CopyFiles(progress);
    CreateShortcuts();
    if (state_.has_uninstall)
        WriteUninstallEntry();
    RunListedPrograms("Install", "RunLast");
}

void Engine::CopyFiles(const Progress& progress)
{
    // Progress is reported after every file, failed or not, with counts from 1 to files.size(), so
    // the bar always reaches its end.
    std::size_t done = 0;
    for (const FileEntry& entry : state_.files) {
        CopyOneFile(entry);
        if (progress)
            progress(++done);
    }
}

void Engine::CopyOneFile(const FileEntry& entry)
{
    const std::string source = state_.program_folder + entry.path;
    const std::string destination = state_.install_folder + entry.path;
    // The install folder is made before each copy. CopyFileBelow gets that folder and the relative
    // path apart, not the joined destination.
    MakeFolders(state_.install_folder);
    switch (platform_.CopyFileBelow(source, state_.install_folder, entry.path)) {
    case FileError::None:
        platform_.SetNormalAttributes(destination);
        return;
    case FileError::InUse: {
        // Waits in a folder of our own, where nobody else can plant a file.
        if (waiting_folder_.empty() && platform_.RestartReplacementAvailable())
            waiting_folder_ = platform_.MakePrivateFolder();
        // The private folder is made the first time a busy file needs it and is kept for later
        // ones. If it cannot be had, or the staged copy or the scheduling fails, the file is
        // reported like any other failed copy.
        if (waiting_folder_.empty() ||
            platform_.CopyFileBelow(source, waiting_folder_, entry.path) != FileError::None ||
            !ScheduleAtRestart(waiting_folder_ + entry.path, destination)) {
            ShowError(source + " はコピーできませんでした");
            return;
        }
        // This flag makes FinishInstall restart, or warn when unattended, instead of opening the
        // listed files.
        state_.restart_needed = true;
        return;
    }
    default:
        ShowError(source + " はコピーできませんでした");
        return;
    }
}

void Engine::CreateShortcuts()
{
    if (state_.has_startup)
        ProcessShortcutSection("Startup", state_.startup_folder, true);
    if (state_.use_startmenu)
        ProcessShortcutSection("Startmenu", state_.group_folder, true);
    if (state_.use_desktop)
        ProcessShortcutSection("Desktop", state_.desktop_folder, true);
    if (state_.use_sendto)
        ProcessShortcutSection("Sendto", state_.sendto_folder, true);
}

void Engine::WriteUninstallEntry()
{
    // Each created folder is followed by '\n', so {"/opt/a/", "/opt/a/b/"} becomes
    // "/opt/a/\n/opt/a/b/\n", and an empty list becomes an empty value.
    std::string created;
    for (const std::string& folder : state_.created_folders)
        created.append(folder).push_back('\n');
    const RegValues values{
        {"DisplayName", state_.title},
        {"UninstallString", "\"" + state_.install_folder + state_.program_file + "\" /r"},
        {"InstallDir", state_.install_folder},
        {"StartmenuGroup", state_.group},
        {created_folders_value, created},
    };
    // Without the entry the installation still completes; nothing to report.
    platform_.RegWriteValues(RegRoot::LocalMachine, UninstallKey(), values);
}

void Engine::FinishInstall()
{
    if (state_.restart_needed) {
        if (unattended_) {
            // Nobody is there to agree to a restart: say so and leave it to the caller.
            prompts_.ShowError(state_.caption, "インストールを完了するには再起動が必要です");
        } else {
            platform_.RestartMachine();
        }
        state_.exit_code = FinishedCode();
        return;
    }
    std::string value;
    // Open values are read by index until one comes back empty, so an empty value ends the list.
    // Each value is a path below the install folder, with '\' turned to '/', and the install
    // folder is passed along as well.
    for (std::size_t i = 0; GetProfileItem("Install", "Open", i, "", value) != 0; ++i) {
        const std::string path = state_.install_folder + Slashes(value);
        if (!platform_.Open(path, state_.install_folder))
            ShowError("指定されたﾌｧｲﾙ " + path + " は実行できませんでした");
    }
    state_.exit_code = FinishedCode();
}

void Engine::FinishUninstall()
{
    state_.exit_code = FinishedCode();
}

}  // namespace rigup
