#include "engine.h"

#include "paths.h"
#include "profile.h"

#include <algorithm>

namespace rigup {

void Engine::StartUninstallCopy()
{
    // A fresh folder of our own: nothing another user planted in the
    // temporary folder can be what is started.
    const std::string folder = platform_.MakePrivateFolder();
    const std::string copy = folder + state_.program_file;
    const std::string setup_name = BaseNameOf(state_.program_file) + ".ini";
    const bool ready = !folder.empty() &&
                       platform_.CopyFileChecked(state_.program_folder + state_.program_file, copy) &&
                       platform_.CopyFileChecked(state_.program_folder + setup_name, folder + setup_name);
    const std::string command = "\"" + copy + "\" /x";
    bool started = false;
    if (ready) {
        if (unattended_) {
            // A script learns the removal's own result, after it is done.
            std::optional<int> result = platform_.RunCommand(command);
            started = result.has_value();
            if (started)
                state_.exit_code = *result;
        } else {
            started = platform_.StartCommand(command);
        }
    }
    if (!started) {
        if (!folder.empty()) {
            platform_.DeleteFileBelow(folder, state_.program_file);
            platform_.DeleteFileBelow(folder, setup_name);
            platform_.RemoveFolderBelow(folder, "");
        }
        ShowError("アンインストール用のプログラムの実行に失敗しました");
        state_.exit_code = 0;
    }
}

void Engine::RemoveOwnCopy()
{
    // Only the copy job R made: the program and its setup file directly in a
    // private folder of the temporary folder. A running program may be
    // deleted on this system.
    const std::string temp = WithSlash(platform_.TempFolder());
    const std::string folder = state_.program_folder;
    if (!IsInside(folder, temp) || FolderOf(folder.substr(0, folder.size() - 1)) != temp ||
        NameOf(folder.substr(0, folder.size() - 1)).rfind(private_folder_prefix, 0) != 0) {
        return;
    }
    platform_.DeleteFileBelow(folder, state_.program_file);
    platform_.DeleteFileBelow(folder, BaseNameOf(state_.program_file) + ".ini");
    platform_.RemoveFolderBelow(folder, "");
}

bool Engine::PrepareUninstall()
{
    // The recorded folder is used by its real path, and never when that is
    // the root, the home folder or above it, or a base folder of the user's:
    // removing "everything below" there would take the user's files.
    // The installer records real paths, so a recorded "X/.." or "Link/."
    // was not written by it and is not followed either.
    const std::string recorded = PlainPath(state_.install_folder);
    const std::string folder = recorded.empty() ? "" : platform_.RealPath(recorded);
    const bool usable = !folder.empty() && folder == recorded && !IsRootFolder(folder) &&
                        !platform_.ProtectedFolder(folder);
    if (usable) {
        state_.install_folder = WithSlash(folder);
        if (CollectFiles(state_.install_folder))
            return true;
    }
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
    RemoveCreatedFolders();
}

void Engine::RemoveCreatedFolders()
{
    // Deepest first; only what is empty goes, and only by its real path.
    std::vector<std::string> folders = state_.created_folders;
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& folder : folders) {
        const std::string plain = PlainPath(folder);
        if (!plain.empty() && !IsRootFolder(plain) && platform_.RealPath(plain) == plain)
            platform_.RemoveFolderBelow(plain, "");
    }
}

void Engine::DeleteFiles(const Progress& progress)
{
    std::size_t done = 0;
    for (const FileEntry& entry : state_.files) {
        const std::string path = state_.install_folder + entry.path;
        switch (platform_.DeleteFileBelow(state_.install_folder, entry.path)) {
        case FileError::None:
        case FileError::NotFound:
        case FileError::PathNotFound:
            break;
        case FileError::InUse:
            if (ScheduleAtRestart(path))
                state_.restart_needed = true;
            else
                ShowError(path + " は削除できませんでした");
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
    if (!RemoveFolderTree(state_.install_folder, "", &why) && !Missing(why))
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
    const std::string relative = PathBelow(state_.group_folder, state_.programs_folder);
    if (!RemoveFolderTree(state_.programs_folder, relative, &why) && !Missing(why))
        ShowError(state_.group_folder + " は削除できませんでした");
}

void Engine::RemoveItemFolders()
{
    std::string value;
    for (std::size_t i = 0; GetProfileItem("Startmenu", "Item", i, "", value) != 0; ++i) {
        std::size_t comma = value.find(',');
        if (comma == std::string::npos || !ShortcutNameContained(value.substr(0, comma)))
            continue;
        std::string folder = FolderOf(state_.group_folder + Slashes(value.substr(0, comma)));
        while (IsInside(folder, state_.programs_folder)) {
            if (platform_.RemoveFolderBelow(state_.programs_folder, PathBelow(folder, state_.programs_folder)) !=
                FileError::None)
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
        if (!key || !RegistryKeyContained(key->sub_key) || DeleteRegistryTree(key->root, key->sub_key) != reg_ok)
            ShowError(value + " は削除できませんでした");
    }
}

bool Engine::RemoveFolderTree(const std::string& root, const std::string& relative, FileError* why)
{
    std::vector<FolderEntry> entries;
    const std::string prefix = relative.empty() ? "" : WithSlash(relative);
    FileError error = platform_.ListFolderBelow(root, relative, entries);
    if (error == FileError::None) {
        for (const FolderEntry& e : entries) {
            // Links are not folders here, so nothing outside is visited.
            if (e.folder && !e.name.empty() && e.name.front() != '.')
                RemoveFolderTree(root, prefix + e.name);
        }
        error = platform_.RemoveFolderBelow(root, relative);
    }
    if (why)
        *why = error;
    return error == FileError::None;
}

int Engine::DeleteRegistryTree(RegRoot root, const std::string& sub_key)
{
    const int error = DeleteKeyTree(root, sub_key);
    if (error == reg_ok)
        platform_.RegRemoveEmptyKeysAbove(root, sub_key);
    return error;
}

int Engine::DeleteKeyTree(RegRoot root, const std::string& sub_key)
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
        error = DeleteKeyTree(root, sub_key + "\\" + name);
        if (error != reg_ok)
            return error;
        last = name;
    }
    return platform_.RegDeleteKey(root, sub_key);
}

}  // namespace rigup
