#pragma once
// The services Rigup needs from the system, in the shape the installer logic
// uses them. Paths use '/' and are byte strings; folder paths end with '/'.
// linux/ holds the real layer; the tests have an in-memory one of their own.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rigup {

// Why a file operation failed. The installer reacts differently to each.
enum class FileError {
    None,
    NotFound,      // the file itself is missing
    PathNotFound,  // a folder on the way is missing
    InUse,         // another process holds the file
    Other,         // anything else, too-long paths included
};

struct FolderEntry {
    std::string name;
    bool folder = false;  // a symbolic link is never reported as a folder
};

enum class RegRoot { CurrentUser, LocalMachine, ClassesRoot };

// The root's name as setup files and stored keys spell it.
inline const char* RootName(RegRoot root)
{
    switch (root) {
    case RegRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegRoot::ClassesRoot:
        break;
    }
    return "HKEY_CLASSES_ROOT";
}

// Registry results, numbered as the installer reports them.
inline constexpr int reg_ok = 0;
inline constexpr int reg_not_found = 2;
inline constexpr int reg_access_denied = 5;
inline constexpr int reg_failed = 31;
inline constexpr int reg_bad_name = 87;

using RegValues = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* private_folder_prefix = "rigup-";

enum class SpecialFolder { Startup, Desktop, SendTo, Programs };

struct ShellLink {
    std::string link_path;  // as the installer names it, ending with ".lnk"
    std::string target;
    std::string arguments;
    std::string working_folder;
    int show_command = 1;  // a normal window
    std::string icon_path;
    int icon_index = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Full path of the running program.
    virtual std::string ProgramPath() = 0;

    // Files and folders.
    // Lists a folder ("." and ".." included); never follows a link in the
    // last component. PathNotFound for a missing folder.
    virtual FileError ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) = 0;
    virtual bool MakePath(const std::string& folder) = 0;
    virtual FileError CopyFile(const std::string& from, const std::string& to) = 0;
    virtual bool SetNormalAttributes(const std::string& path) = 0;
    virtual FileError DeleteFile(const std::string& path) = 0;  // a link is removed as a link
    virtual FileError RemoveFolder(const std::string& folder) = 0;  // only an empty one
    virtual bool IsFolder(const std::string& path) = 0;
    // NotFound or PathNotFound when there is no such file; Other when it
    // cannot be read (or is too large for a text the installer reads).
    virtual FileError ReadFile(const std::string& path, std::string& bytes) = 0;
    // Replaces the whole file so that readers see the old or the new text, never a part.
    virtual bool ReplaceFile(const std::string& path, const std::string& bytes) = 0;
    virtual std::string TempFolder() = 0;

    // Containment. `root` is a folder the installer resolved itself; the
    // relative path below it is walked one folder at a time and no link is
    // followed on the way, so a folder swapped for a link is never entered.
    // "" names the root itself.
    virtual FileError ListFolderBelow(const std::string& root, const std::string& relative,
                                      std::vector<FolderEntry>& entries) = 0;
    // Creates the missing folders on the way, and replaces (never writes
    // through) whatever stands at the destination. Only regular files are
    // copied: a FIFO, socket, device or link as `from` fails with Other
    // without blocking.
    virtual FileError CopyFileBelow(const std::string& from, const std::string& root,
                                    const std::string& relative) = 0;
    virtual FileError DeleteFileBelow(const std::string& root, const std::string& relative) = 0;
    // Only an empty folder.
    virtual FileError RemoveFolderBelow(const std::string& root, const std::string& relative) = 0;
    // The absolute path with every link, "." and ".." resolved; missing
    // components are kept as written. "" when it cannot be resolved.
    virtual std::string RealPath(const std::string& path) = 0;
    // A real path that no removal may start from: the root folder, the home
    // folder or a folder above it, the user's base folders themselves.
    virtual bool ProtectedFolder(const std::string& real_path) = 0;

    // A new folder only this user can enter, in the temporary folder, named
    // private_folder_prefix and six random characters; "" on failure.
    virtual std::string MakePrivateFolder() = 0;
    // Copies to a path that must not exist yet (no link, nothing planted),
    // then checks the copy byte for byte against the source.
    virtual bool CopyFileChecked(const std::string& from, const std::string& to) = 0;
    // Where WININIT.INI lies.
    virtual std::string WindowsFolder() = 0;
    // Used when the registry does not name the program-files folder.
    virtual std::string DefaultProgramFilesFolder() = 0;

    // Registry. Keys are paths below a root with '\' between names; names
    // are compared without case.
    virtual int RegOpenKey(RegRoot root, const std::string& key) = 0;
    virtual bool RegReadValue(RegRoot root, const std::string& key, const std::string& name,
                              std::string& value) = 0;
    // Creates the key where needed and sets the values.
    virtual int RegWriteValues(RegRoot root, const std::string& key, const RegValues& values) = 0;
    virtual bool RegEnumKey(RegRoot root, const std::string& key, std::size_t index,
                            std::string& name) = 0;
    // Deletes a key that has no sub-keys.
    virtual int RegDeleteKey(RegRoot root, const std::string& key) = 0;
    // After a deletion: removes the keys above `key` that now hold nothing
    // (no values, no sub-keys), where a store keeps such keys as leftovers.
    virtual void RegRemoveEmptyKeysAbove(RegRoot root, const std::string& key) = 0;

    // Shell.
    virtual std::string SpecialFolderPath(SpecialFolder which) = 0;
    virtual bool CreateShortcut(const ShellLink& link) = 0;
    virtual FileError DeleteShortcut(const std::string& link_path) = 0;
    // Whether anything on this system carries out restart-time replacement
    // (delayed moves, or the WININIT.INI Rename section). Where nothing
    // does, the installer schedules nothing and reports the file instead.
    virtual bool RestartReplacementAvailable() = 0;
    // Replace `replaced` by `existing` at the next restart, or delete
    // `existing` without a replaced path. False where not offered.
    virtual bool MoveAtRestart(const std::string& existing,
                               const std::optional<std::string>& replaced) = 0;
    // Runs a program (or opens a document) in a working folder and waits
    // until it ends. False when it could not be started.
    virtual bool RunAndWait(const std::string& file, const std::string& parameters,
                            const std::string& folder) = 0;
    // Opens a document or starts a program without waiting.
    virtual bool Open(const std::string& file, const std::string& folder) = 0;
    // Starts a command line (program and parameters) without waiting.
    virtual bool StartCommand(const std::string& command_line) = 0;
    // Starts a command line and waits for it; its exit status, or nothing
    // when it could not be started or did not exit normally.
    virtual std::optional<int> RunCommand(const std::string& command_line) = 0;
    virtual bool RestartMachine() = 0;
};

}  // namespace rigup
