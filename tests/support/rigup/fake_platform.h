/*
 * Stands in for Platform in tests. Files, folders and links live in one map from path to Node, and
 * registry keys live in a second map. The switch, setting and record fields are plain public
 * members, so a test can set or read them directly between calls. A test builds its scene with
 * AddFolder, AddFile, AddLink and SetValue, and sets the switches and settings it needs. It then
 * passes the object to the code under test through the Platform overrides. Afterwards it checks
 * the outcome through Exists, FileText, Value and Below, and through the record vectors.
 */
#pragma once
// An in-memory platform for tests: files, folders and links, a registry,
// special folders and processes, with switches for files in use, folders
// that cannot be listed and operations that fail. Every change is logged
// in order so tests can check what happened when.

#include "platform/platform.h"
#include "prompts.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rigup {

class FakePlatform : public Platform {
public:
    FakePlatform();

    // --- Building the scene ---
    void AddFolder(const std::string& path);
    // The bytes argument defaults to empty, which makes an empty file, and read_only defaults to
    // false, so most tests pass only a path.
    void AddFile(const std::string& path, const std::string& bytes = "", bool read_only = false);
    void AddLink(const std::string& path, const std::string& target);
    void SetValue(RegRoot root, const std::string& key, const std::string& name,
                  const std::string& value);

    // --- Looking at it ---
    bool Exists(const std::string& path) const;
    bool IsFile(const std::string& path) const;
    bool IsLink(const std::string& path) const;
    std::string FileText(const std::string& path) const;
    bool IsReadOnly(const std::string& path) const;
    bool HasKey(RegRoot root, const std::string& key) const;
    std::optional<std::string> Value(RegRoot root, const std::string& key,
                                     const std::string& name) const;
    // Paths of everything at or below `folder`, sorted.
    std::vector<std::string> Below(const std::string& folder) const;

    // --- Switches ---
    std::set<std::string> in_use;        // copy onto / delete reports InUse
    std::set<std::string> unreadable;    // listing or reading fails
    std::set<std::string> failing;       // any operation on the path fails
    std::set<std::string> failing_keys;  // "HKEY_...\\key", any case
    std::set<std::string> failing_starts;
    bool start_command_fails = false;
    bool private_folder_fails = false;
    // The default set holds the root and the two folders above default_program_files' .local
    // folder. A test that moves the default install folder elsewhere may need to extend this set
    // as well.
    std::set<std::string> protected_folders{"/", "/home", "/home/u"};
    // What a command run and waited for returns.
    std::optional<int> command_result = 1;
    bool offers_restart_moves = false;
    bool restart_replacement = true;  // WININIT.INI is carried out
    std::size_t max_path = 4096;

    // --- Settings ---
    std::string program_path = "/media/setup/Rigup";
    std::string temp_folder = "/tmp/";
    std::string windows_folder = "/state/rigup/";
    std::string default_program_files = "/home/u/.local/opt";
    // This map is empty by default, so a test adds an entry for each SpecialFolder the code under
    // test will ask about.
    std::map<SpecialFolder, std::string> special_folders;

    // --- Records ---
    struct Run {
        std::string file;
        std::string parameters;
        std::string folder;
    };
    std::vector<std::string> log;
    std::vector<Run> runs;
    std::vector<std::string> opened;
    std::vector<std::string> commands;
    std::vector<ShellLink> shortcuts;
    // Each pair has the shape of MoveAtRestart's two arguments. An empty second member matches a
    // call made with an empty replaced path.
    std::vector<std::pair<std::string, std::optional<std::string>>> restart_moves;
    int restarts = 0;

    // --- Platform ---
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
    FileError ListFolderBelow(const std::string& root, const std::string& relative,
                              std::vector<FolderEntry>& entries) override;
    FileError CopyFileBelow(const std::string& from, const std::string& root,
                            const std::string& relative) override;
    FileError DeleteFileBelow(const std::string& root, const std::string& relative) override;
    FileError RemoveFolderBelow(const std::string& root, const std::string& relative) override;
    std::string RealPath(const std::string& path) override;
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
    bool RestartReplacementAvailable() override;
    bool MoveAtRestart(const std::string& existing,
                       const std::optional<std::string>& replaced) override;
    bool RunAndWait(const std::string& file, const std::string& parameters,
                    const std::string& folder) override;
    bool Open(const std::string& file, const std::string& folder) override;
    bool StartCommand(const std::string& command_line) override;
    std::optional<int> RunCommand(const std::string& command_line) override;
    bool RestartMachine() override;

private:
    // Link is kept as its own kind rather than as a file, so IsLink and IsFile can tell the two
    // apart for the same map entry.
    enum class Kind { Folder, File, Link };
    struct Node {
        Kind kind = Kind::Folder;
        std::string bytes;  // file contents, or a link's target
        bool read_only = false;
        // next_order_ starts at 1, which leaves 0 as the value a default-built Node carries.
        unsigned long order = 0;
    };
    struct Key {
        std::string path;  // as first spelt
        std::map<std::string, std::pair<std::string, std::string>> values;  // by lower name
    };

    const Node* Find(const std::string& path) const;
    bool Blocked(const std::string& path) const;
    FileError Missing(const std::string& path) const;
    void Put(const std::string& path, Node node);
    std::vector<std::string> Children(const std::string& folder) const;
    std::optional<std::string> KeyPath(RegRoot root, const std::string& key) const;
    bool KeyFails(const std::string& path) const;
    // root + relative, or nothing when a link stands on the way below root.
    std::optional<std::string> Contained(const std::string& root, const std::string& relative) const;

    // std::map orders its keys byte by byte, so a folder's entries sort after the folder but are
    // not always contiguous. For example, "/a-b" sorts between "/a" and "/a/b", because '-' comes
    // before '/'.
    std::map<std::string, Node> nodes_;
    // Lookups go through the lower-cased path, so "Software\\X" and "SOFTWARE\\x" reach the same
    // Key. Key::path keeps whichever spelling created it.
    std::map<std::string, Key> keys_;  // by lower path
    unsigned long next_order_ = 1;
    int private_folders_ = 0;
};

// Prompts that answer from a script and record what was shown.
class RecordingPrompts : public Prompts {
public:
    struct Shown {
        std::string caption;
        std::string text;
    };
    // Records the four arguments of one ChooseFolder call.
    struct Chooser {
        std::string caption;
        std::string instruction;
        std::string root;
        std::string selected;
    };
    std::vector<Shown> shown;
    std::vector<Chooser> choosers;
    // This deque holds one entry per expected ChooseFolder call, consumed in order. An empty
    // optional is available for a cancelled choice.
    std::deque<std::optional<std::string>> folder_answers;

    void ShowError(const std::string& caption, const std::string& text) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& instruction,
                                            const std::string& root,
                                            const std::string& selected) override;
    std::vector<std::string> Texts() const;
};

}  // namespace rigup
