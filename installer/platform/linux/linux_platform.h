/*
 * Declares the Linux implementation of Platform, whose overrides the installer calls through the
 * base class, and three static helpers that need no instance. The only stored state is the program
 * path given at construction; every other answer is recomputed on each call. The methods ending in
 * Below take a root and a relative path and reach the target without following links on the way.
 */
#pragma once
// The real platform on Linux: POSIX files, the file-backed registry, XDG
// folders, desktop entries for shortcuts, processes through fork and exec.
// The environment is read at every call, so a sandbox can redirect it.

#include "platform/platform.h"

#include <string>

namespace rigup {

// Holds no open files or handles between calls, so an instance can be shared as long as the
// environment is stable.
class LinuxPlatform : public Platform {
public:
    // An empty path means the running executable.
    explicit LinuxPlatform(std::string program_path = {});

    // The constructor's path, or else the running executable's; empty when neither is known.
    std::string ProgramPath() override;
    FileError ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) override;
    bool MakePath(const std::string& folder) override;
    FileError CopyFile(const std::string& from, const std::string& to) override;
    bool SetNormalAttributes(const std::string& path) override;
    FileError DeleteFile(const std::string& path) override;
    FileError RemoveFolder(const std::string& folder) override;
    bool IsFolder(const std::string& path) override;
    FileError ReadFile(const std::string& path, std::string& bytes) override;
    bool ReplaceFile(const std::string& path, const std::string& bytes) override;
    std::string TempFolder() override;
    // Errors below the root are reported as FileError kinds rather than errno values.
    FileError ListFolderBelow(const std::string& root, const std::string& relative,
                              std::vector<FolderEntry>& entries) override;
    FileError CopyFileBelow(const std::string& from, const std::string& root,
                            const std::string& relative) override;
    FileError DeleteFileBelow(const std::string& root, const std::string& relative) override;
    FileError RemoveFolderBelow(const std::string& root, const std::string& relative) override;
    // Absolute paths only. Parts that do not exist yet are kept as written, so a folder about to
    // be created still has a real path.
    std::string RealPath(const std::string& path) override;
    // Expects a path already passed through RealPath. True for the root, the home folder and the
    // folders above it, and the user's base folders.
    bool ProtectedFolder(const std::string& real_path) override;
    std::string MakePrivateFolder() override;
    bool CopyFileChecked(const std::string& from, const std::string& to) override;
    std::string WindowsFolder() override;
    std::string DefaultProgramFilesFolder() override;
    int RegOpenKey(RegRoot root, const std::string& key) override;
    bool RegReadValue(RegRoot root, const std::string& key, const std::string& name,
                      std::string& value) override;
    int RegWriteValues(RegRoot root, const std::string& key, const RegValues& values) override;
    bool RegEnumKey(RegRoot root, const std::string& key, std::size_t index,
                    std::string& name) override;
    int RegDeleteKey(RegRoot root, const std::string& key) override;
    void RegRemoveEmptyKeysAbove(RegRoot root, const std::string& key) override;
    std::string SpecialFolderPath(SpecialFolder which) override;
    bool CreateShortcut(const ShellLink& link) override;
    FileError DeleteShortcut(const std::string& link_path) override;
    // Always false; MoveAtRestart likewise schedules nothing and reports failure.
    bool RestartReplacementAvailable() override;
    bool MoveAtRestart(const std::string& existing,
                       const std::optional<std::string>& replaced) override;
    bool RunAndWait(const std::string& file, const std::string& parameters,
                    const std::string& folder) override;
    // Does not wait. A program file is run; any other file is handed to the desktop opener.
    bool Open(const std::string& file, const std::string& folder) override;
    bool StartCommand(const std::string& command_line) override;
    // The exit code of a program that ran and exited normally, else no value.
    std::optional<int> RunCommand(const std::string& command_line) override;
    bool RestartMachine() override;

    // Where the registry lives: $RIGUP_REGISTRY, else under $XDG_DATA_HOME.
    static std::string RegistryFolder();
    // The desktop entry that stands for a ".lnk" path.
    static std::string DesktopEntryPath(const std::string& link_path);
    // The text of that entry.
    static std::string DesktopEntryText(const ShellLink& link);

private:
    // Empty when the running executable is to be looked up at each call.
    std::string program_path_;
};

}  // namespace rigup
