#include "engine.h"

#include "paths.h"
#include "profile.h"

namespace rigup {

void Engine::StartUninstallCopy()
{
    const std::string temp = WithSlash(platform_.TempFolder());
    const std::string copy = temp + state_.program_file;
    platform_.CopyFile(state_.program_folder + state_.program_file, copy);
    ScheduleAtRestart(copy);
    const std::string command = "\"" + copy + "\" /x";

    const std::string setup_name = BaseNameOf(state_.program_file) + ".ini";
    platform_.CopyFile(state_.program_folder + setup_name, temp + setup_name);
    ScheduleAtRestart(temp + setup_name);

    if (!platform_.StartCommand(command)) {
        ShowError("アンインストール用のプログラムの実行に失敗しました");
        state_.exit_code = 0;
    }
}

bool Engine::PrepareUninstall()
{
    // A recorded folder that is the root or relative would take everything
    // below it; it is treated as holding nothing to remove.
    const std::string& folder = state_.install_folder;
    const bool usable = HasDrive(folder) && !IsRootFolder(folder);
    if (usable && CollectFiles(folder))
        return true;
    ShowError(!usable || state_.files.empty() ? "アンインストールすべきファイルがありません"
                                              : "アンインストールすべきファイルの検索に失敗しました");
    state_.exit_code = 0;
    return false;
}

void Engine::RunRemovalSteps(const Progress& progress)
{
    RunListedPrograms("Uninstall", "RunFirst");
    DeleteFiles(progress);
    RemoveInstallFolder();
    RemoveShortcuts();
    RemoveGroupFolder();
    DeleteUninstallEntry();
    DeleteListedKeys();
}

void Engine::DeleteFiles(const Progress& progress)
{
    std::size_t done = 0;
    for (const FileEntry& entry : state_.files) {
        const std::string path = state_.install_folder + entry.path;
        switch (platform_.DeleteFile(path)) {
        case FileError::None:
        case FileError::NotFound:
        case FileError::PathNotFound:
            break;
        case FileError::InUse:
            state_.restart_needed = true;
            ScheduleAtRestart(path);
            break;
        default:
            ShowError(path + " は削除できませんでした");
            break;
        }
        if (progress)
            progress(++done);
    }
}

namespace {

bool Missing(FileError e)
{
    return e == FileError::NotFound || e == FileError::PathNotFound;
}

}  // namespace

void Engine::RemoveInstallFolder()
{
    FileError why = FileError::None;
    if (!RemoveFolderTree(state_.install_folder, &why) && !Missing(why))
        ShowError(state_.install_folder + " は削除できませんでした");
}

void Engine::RemoveShortcuts()
{
    if (HasProfileSection("Startup"))
        ProcessShortcutSection("Startup", state_.startup_folder, false);
    if (HasProfileSection("Startmenu"))
        ProcessShortcutSection("Startmenu", state_.group_folder, false);
    if (HasProfileSection("Desktop"))
        ProcessShortcutSection("Desktop", state_.desktop_folder, false);
    if (HasProfileSection("Sendto"))
        ProcessShortcutSection("Sendto", state_.sendto_folder, false);
}

void Engine::RemoveGroupFolder()
{
    if (!HasProfileSection("Startmenu"))
        return;
    // An empty group (or one that climbs out) is the programs folder or
    // above it, which belongs to everybody: only the items' own sub-folders go.
    if (!IsInside(state_.group_folder, state_.programs_folder)) {
        RemoveItemFolders();
        return;
    }
    FileError why = FileError::None;
    if (!RemoveFolderTree(state_.group_folder, &why) && !Missing(why))
        ShowError(state_.group_folder + " は削除できませんでした");
}

void Engine::RemoveItemFolders()
{
    std::string value;
    for (std::size_t i = 0; GetProfileItem("Startmenu", "Item", i, "", value) != 0; ++i) {
        std::size_t comma = value.find(',');
        if (comma == std::string::npos)
            continue;
        std::string folder = FolderOf(state_.group_folder + Slashes(value.substr(0, comma)));
        while (IsInside(folder, state_.programs_folder)) {
            if (platform_.RemoveFolder(folder) != FileError::None)
                break;  // still holds something of somebody else
            folder = FolderOf(folder.substr(0, folder.size() - 1));
        }
    }
}

void Engine::DeleteUninstallEntry()
{
    if (DeleteRegistryTree(RegRoot::LocalMachine, UninstallKey()) != reg_ok)
        ShowError("アンインストール情報は削除できませんでした");
}

void Engine::DeleteListedKeys()
{
    std::string value;
    for (std::size_t i = 0; GetProfileItem("Uninstall", "Registry", i, "", value) != 0; ++i) {
        std::optional<RegistryKeyName> key = ParseRegistryValue(value);
        if (!key || DeleteRegistryTree(key->root, key->sub_key) != reg_ok)
            ShowError(value + " は削除できませんでした");
    }
}

bool Engine::RemoveFolderTree(const std::string& folder, FileError* why)
{
    std::vector<FolderEntry> entries;
    FileError error = platform_.ListFolder(folder, entries);
    if (error == FileError::None) {
        for (const FolderEntry& e : entries) {
            // Links are not folders here, so nothing outside is visited.
            if (e.folder && !e.name.empty() && e.name.front() != '.')
                RemoveFolderTree(folder + e.name + "/");
        }
        error = platform_.RemoveFolder(folder);
    }
    if (why)
        *why = error;
    return error == FileError::None;
}

int Engine::DeleteRegistryTree(RegRoot root, const std::string& sub_key)
{
    // An empty name would stand for the whole root.
    if (sub_key.empty())
        return reg_bad_name;
    int error = platform_.RegOpenKey(root, sub_key);
    if (error != reg_ok)
        return error;
    std::size_t index = 0;
    std::string last;
    std::string name;
    while (platform_.RegEnumKey(root, sub_key, index, name)) {
        if (!last.empty() && EqualNoCase(name, last)) {
            ++index;  // it survived its own deletion; do not visit it forever
            continue;
        }
        error = DeleteRegistryTree(root, sub_key + "\\" + name);
        if (error != reg_ok)
            return error;
        last = name;
    }
    return platform_.RegDeleteKey(root, sub_key);
}

}  // namespace rigup
