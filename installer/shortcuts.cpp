/*
 * Creates or deletes the .lnk shortcuts listed as Item entries in one section of the setup
 * information file, each placed under a given folder and pointing into the install folder.
 * ProcessShortcutSection parses every item, reports each one it cannot handle through ShowError
 * and goes on with the next; CreateShortcut packs the values into a ShellLink for the platform.
 */
#include "engine.h"

#include "paths.h"

namespace rigup {

void Engine::ProcessShortcutSection(std::string_view section, const std::string& folder, bool create)
{
    std::string value;
    // Items are read by index from 0, and the loop ends at the first index for which
    // GetProfileItem returns 0.
    for (std::size_t i = 0; GetProfileItem(section, "Item", i, "", value) != 0; ++i) {
        const std::size_t comma = value.find(',');
        if (comma == std::string::npos) {
            ShowError("セットアップ情報ファイルの書式に不備があります");
            continue;
        }
        // An item is name,target[,arguments]: "Tools/App,bin/app.exe,-q" gives the link folder +
        // Slashes("Tools/App") + ".lnk", the target install_folder + Slashes("bin/app.exe") and
        // the arguments "-q".
        const std::string link_path = folder + Slashes(value.substr(0, comma)) + ".lnk";
        const std::string rest = value.substr(comma + 1);
        const std::size_t second = rest.find(',');
        // Without a second comma, substr(0, npos) takes the whole rest as the target and the
        // arguments stay empty.
        const std::string target = Slashes(rest.substr(0, second));
        const std::string arguments = second == std::string::npos ? "" : rest.substr(second + 1);
        const std::string target_path = state_.install_folder + target;
        std::string working_folder = FolderOf(target_path);
        // The working folder loses the last character of FolderOf's result, unless that result is
        // only one character long.
        if (working_folder.size() > 1)
            working_folder.pop_back();

        // The check is made on the name as written in the item, before Slashes is applied.
        if (!ShortcutNameContained(value.substr(0, comma))) {
            // It would be written or deleted outside the shortcut folder.
            ShowError(link_path + (create ? " は作成できませんでした" : " は削除できませんでした"));
            continue;
        }
        if (create) {
            MakeFolders(FolderOf(link_path));
            // The shortcut gets show command 1, no icon path and icon index 0.
            if (!CreateShortcut(link_path, target_path, arguments, working_folder, 1, "", 0))
                ShowError(link_path + " は作成できませんでした");
        } else {
            FileError e = platform_.DeleteShortcut(link_path);
            // A shortcut or folder that is already gone counts as deleted, so removing twice
            // reports nothing.
            if (e != FileError::None && e != FileError::NotFound && e != FileError::PathNotFound)
                ShowError(link_path + " は削除できませんでした");
        }
    }
}

bool Engine::CreateShortcut(const std::string& link_path, const std::string& target,
                            const std::string& arguments, const std::string& working_folder,
                            int show_command, const std::string& icon_path, int icon_index)
{
    return platform_.CreateShortcut(
        ShellLink{link_path, target, arguments, working_folder, show_command, icon_path, icon_index});
}

}  // namespace rigup
