#pragma once
// The services Rigup needs from the system, in the shape the installer logic
// uses them. Paths use '/' and are byte strings; folder paths end with '/'.
// linux/ holds the real layer; fake_platform.h an in-memory one for tests.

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

    // Shell.
    virtual std::string SpecialFolderPath(SpecialFolder which) = 0;
    virtual bool CreateShortcut(const ShellLink& link) = 0;
    virtual FileError DeleteShortcut(const std::string& link_path) = 0;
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
    virtual bool RestartMachine() = 0;
};

}  // namespace rigup
