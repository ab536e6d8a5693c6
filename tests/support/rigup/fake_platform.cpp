/*
 * Keeps an in-memory file tree and registry in place of the real platform, with public knobs that
 * make chosen operations fail, and lists that record what the code under test asked for. Files,
 * folders and links live in nodes_, keyed by normalized path; each carries a creation order, so
 * Children lists entries in the order they were added. Put creates any missing parent folders.
 * Registry keys are stored under their lower-cased path, keeping the first spelling for display,
 * and values likewise under lower-cased names. Most successful changes append a line to log, so
 * tests can check the order of operations.
 */
#include "rigup/fake_platform.h"

#include <algorithm>

namespace rigup {
namespace {

// Collapses repeated slashes and drops trailing ones, but keeps a lone "/". For example, "//a//b/"
// becomes "/a/b". "." and ".." are left as they are, and "" stays "".
std::string Norm(std::string path)
{
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// "/a/b" gives "/a". Both "/a" and a path without any slash give "/".
std::string Parent(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// ASCII-only lower-casing. Registry names are compared through it, so other bytes must match
// exactly.
std::string Lower(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

// Default locations for the shell folders. Tests can replace them through the public map.
FakePlatform::FakePlatform()
{
    special_folders = {
        {SpecialFolder::Startup, "/home/u/.config/autostart"},
        {SpecialFolder::Desktop, "/home/u/Desktop"},
        {SpecialFolder::SendTo, "/home/u/.local/share/rigup/sendto"},
        {SpecialFolder::Programs, "/home/u/.local/share/applications"},
    };
}

// --- Scene ---

void FakePlatform::Put(const std::string& path, Node node)
{
    // The root is never stored. Find answers for it with a static node.
    const std::string p = Norm(path);
    if (p == "/")
        return;
    std::string parent = Parent(p);
    // Missing ancestors are created first as default nodes, which are folders, recursively up to
    // the root.
    if (!Find(parent))
        Put(parent, Node{});
    auto it = nodes_.find(p);
    // Replacing a node keeps its old order, so overwriting a file does not move it to the end of a
    // listing.
    node.order = it != nodes_.end() ? it->second.order : next_order_++;
    nodes_[p] = std::move(node);
}

void FakePlatform::AddFolder(const std::string& path)
{
    Put(path, Node{});
}

void FakePlatform::AddFile(const std::string& path, const std::string& bytes, bool read_only)
{
    Put(path, Node{Kind::File, bytes, read_only, 0});
}

void FakePlatform::AddLink(const std::string& path, const std::string& target)
{
    Put(path, Node{Kind::Link, target, false, 0});
}

const FakePlatform::Node* FakePlatform::Find(const std::string& path) const
{
    // A default node, so the root reads as a folder with no flags.
    static const Node root{};
    const std::string p = Norm(path);
    if (p == "/")
        return &root;
    auto it = nodes_.find(p);
    return it == nodes_.end() ? nullptr : &it->second;
}

bool FakePlatform::Exists(const std::string& path) const
{
    return Find(path) != nullptr;
}

bool FakePlatform::IsFile(const std::string& path) const
{
    const Node* n = Find(path);
    return n && n->kind == Kind::File;
}

bool FakePlatform::IsLink(const std::string& path) const
{
    const Node* n = Find(path);
    return n && n->kind == Kind::Link;
}

std::string FakePlatform::FileText(const std::string& path) const
{
    const Node* n = Find(path);
    return n && n->kind == Kind::File ? n->bytes : std::string();
}

bool FakePlatform::IsReadOnly(const std::string& path) const
{
    const Node* n = Find(path);
    return n && n->read_only;
}

std::vector<std::string> FakePlatform::Below(const std::string& folder) const
{
    const std::string f = Norm(folder);
    std::vector<std::string> out;
    for (const auto& [path, node] : nodes_) {
        // The trailing "/" stops "/a" from also matching "/ab". For the root, the prefix "/"
        // matches every stored path. The folder itself is included.
        if (path == f || path.rfind(f == "/" ? f : f + "/", 0) == 0)
            out.push_back(path);
    }
    return out;
}

std::vector<std::string> FakePlatform::Children(const std::string& folder) const
{
    const std::string f = Norm(folder);
    std::vector<std::pair<unsigned long, std::string>> found;
    for (const auto& [path, node] : nodes_) {
        // Only direct children, sorted by creation order below. Cost grows with the whole tree,
        // since every node is scanned.
        if (path != "/" && Parent(path) == f)
            found.emplace_back(node.order, path);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& [order, path] : found)
        out.push_back(path);
    return out;
}

bool FakePlatform::Blocked(const std::string& path) const
{
    // The length limit applies to the path as given, while failing holds normalized paths.
    return path.size() > max_path || failing.count(Norm(path)) != 0;
}

FileError FakePlatform::Missing(const std::string& path) const
{
    // NotFound when the containing folder exists, PathNotFound when it does not (or is not a
    // folder).
    const Node* parent = Find(Parent(Norm(path)));
    return parent && parent->kind == Kind::Folder ? FileError::NotFound : FileError::PathNotFound;
}

// --- Files ---

std::string FakePlatform::ProgramPath()
{
    return program_path;
}

FileError FakePlatform::ListFolder(const std::string& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    const std::string f = Norm(folder);
    // Blocked or unreadable folders fail before the existence check, so they give Other even if
    // missing.
    if (Blocked(folder) || unreadable.count(f))
        return FileError::Other;
    const Node* n = Find(f);
    if (!n)
        return FileError::PathNotFound;
    // Listing a link is refused, and listing a file reports PathNotFound.
    if (n->kind == Kind::Link)
        return FileError::Other;
    if (n->kind == Kind::File)
        return FileError::PathNotFound;
    // "." and ".." always come first, followed by the children in creation order.
    entries.push_back({".", true});
    entries.push_back({"..", true});
    for (const std::string& child : Children(f)) {
        const Node& c = nodes_.at(child);
        entries.push_back({child.substr(child.rfind('/') + 1), c.kind == Kind::Folder});
    }
    return FileError::None;
}

bool FakePlatform::MakePath(const std::string& folder)
{
    const std::string f = Norm(folder);
    if (Blocked(folder))
        return false;
    if (const Node* n = Find(f))
        return n->kind == Kind::Folder;
    // Parents are made first, so the log lists mkdir lines from the outermost folder inward.
    if (f == "/" || !MakePath(Parent(f)))
        return false;
    Put(f, Node{});
    log.push_back("mkdir " + f);
    return true;
}

FileError FakePlatform::CopyFile(const std::string& from, const std::string& to)
{
    if (Blocked(from) || Blocked(to))
        return FileError::Other;
    // The order of checks decides which error a test sees: blocked, then destination in use, then
    // a missing or non-file source, then the destination's folder.
    if (in_use.count(Norm(to)))
        return FileError::InUse;
    const Node* source = Find(from);
    if (!source || source->kind != Kind::File)
        return source ? FileError::Other : Missing(from);
    const Node* parent = Find(Parent(Norm(to)));
    if (!parent || parent->kind != Kind::Folder)
        return FileError::PathNotFound;
    const Node* dest = Find(to);
    // An existing destination can be replaced only if it is a file or link that is not read-only.
    if (dest && (dest->kind == Kind::Folder || dest->read_only))
        return FileError::Other;
    // The whole source node is copied, read-only flag included. An existing destination keeps its
    // place in listings.
    Put(to, *source);
    log.push_back("copy " + Norm(from) + " " + Norm(to));
    return FileError::None;
}

bool FakePlatform::SetNormalAttributes(const std::string& path)
{
    auto it = nodes_.find(Norm(path));
    if (it == nodes_.end() || Blocked(path))
        return false;
    // Clears the read-only flag; no log line is written.
    it->second.read_only = false;
    return true;
}

FileError FakePlatform::DeleteFile(const std::string& path)
{
    const std::string p = Norm(path);
    if (Blocked(path))
        return FileError::Other;
    if (in_use.count(p))
        return FileError::InUse;
    const Node* n = Find(p);
    if (!n)
        return Missing(p);
    // Folders and read-only files are refused. Clear the flag with SetNormalAttributes first.
    if (n->kind == Kind::Folder || n->read_only)
        return FileError::Other;
    nodes_.erase(p);
    log.push_back("delete " + p);
    return FileError::None;
}

FileError FakePlatform::RemoveFolder(const std::string& folder)
{
    const std::string f = Norm(folder);
    if (Blocked(folder))
        return FileError::Other;
    const Node* n = Find(f);
    if (!n)
        return Missing(f);
    // Only an existing, empty folder other than the root can be removed.
    if (f == "/" || n->kind != Kind::Folder || !Children(f).empty())
        return FileError::Other;
    nodes_.erase(f);
    log.push_back("rmdir " + f);
    return FileError::None;
}

bool FakePlatform::IsFolder(const std::string& path)
{
    const Node* n = Find(path);
    return n && n->kind == Kind::Folder;
}

FileError FakePlatform::ReadFile(const std::string& path, std::string& bytes)
{
    if (Blocked(path) || unreadable.count(Norm(path)))
        return FileError::Other;
    const Node* n = Find(path);
    if (!n)
        return Missing(path);
    if (n->kind != Kind::File)
        return FileError::Other;
    bytes = n->bytes;
    return FileError::None;
}

// Only the blocked check and the containing folder are consulted. The new node is always a plain,
// writable file.
bool FakePlatform::ReplaceFile(const std::string& path, const std::string& bytes)
{
    const Node* parent = Find(Parent(Norm(path)));
    if (Blocked(path) || !parent || parent->kind != Kind::Folder)
        return false;
    Put(path, Node{Kind::File, bytes, false, 0});
    log.push_back("write " + Norm(path));
    return true;
}

// Joins relative onto root one name at a time, skipping empty names. For example, "/r" with "a//b"
// gives "/r/a/b". It gives up on "." or "..", or when the folder about to receive the next name is
// a link. The final name itself may still be a link.
std::optional<std::string> FakePlatform::Contained(const std::string& root, const std::string& relative) const
{
    std::string path = Norm(root);
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos)
            slash = relative.size();
        const std::string name = relative.substr(start, slash - start);
        start = slash + 1;
        if (name.empty())
            continue;
        if (name == "." || name == "..")
            return std::nullopt;
        const Node* folder = Find(path);
        if (folder && folder->kind == Kind::Link)
            return std::nullopt;
        path = (path == "/" ? "" : path) + "/" + name;
    }
    return path;
}

FileError FakePlatform::ListFolderBelow(const std::string& root, const std::string& relative,
                                        std::vector<FolderEntry>& entries)
{
    entries.clear();
    auto path = Contained(root, relative);
    return path ? ListFolder(*path, entries) : FileError::Other;
}

FileError FakePlatform::CopyFileBelow(const std::string& from, const std::string& root,
                                      const std::string& relative)
{
    auto path = Contained(root, relative);
    if (!path)
        return FileError::Other;
    // An in-use destination skips folder creation, so CopyFile reports InUse without leaving new
    // folders behind.
    if (in_use.count(*path) == 0 && !MakePath(Parent(*path)))
        return FileError::Other;
    return CopyFile(from, *path);
}

FileError FakePlatform::DeleteFileBelow(const std::string& root, const std::string& relative)
{
    auto path = Contained(root, relative);
    return path ? DeleteFile(*path) : FileError::Other;
}

FileError FakePlatform::RemoveFolderBelow(const std::string& root, const std::string& relative)
{
    auto path = Contained(root, relative);
    return path ? RemoveFolder(*path) : FileError::Other;
}

// Resolves ".", ".." and links from the root down, and gives "" for a path that is not absolute.
// Each link is replaced by its target followed by the rest of the path, and resolution restarts at
// "/". A relative target is taken against the folder holding the link. So "/a/l/b" with l pointing
// to "x" becomes "/a/x/b".
std::string FakePlatform::RealPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return "";
    std::string real = "/";
    std::size_t start = 0;
    int hops = 0;
    std::string rest = path;
    while (start <= rest.size()) {
        std::size_t slash = rest.find('/', start);
        if (slash == std::string::npos)
            slash = rest.size();
        const std::string name = rest.substr(start, slash - start);
        start = slash + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            real = Parent(real);
            continue;
        }
        std::string next = (real == "/" ? "" : real) + "/" + name;
        const Node* n = Find(next);
        if (n && n->kind == Kind::Link) {
            // Gives up after 20 links, so link loops end with "".
            if (++hops > 20)
                return "";
            // Follow: the target, then what is left of the path.
            const std::string target = n->bytes;
            rest = (target.front() == '/' ? target : real + "/" + target) + "/" +
                   (start < rest.size() ? rest.substr(start) : "");
            start = 0;
            real = "/";
            continue;
        }
        real = next;
    }
    return real;
}

bool FakePlatform::ProtectedFolder(const std::string& real_path)
{
    return protected_folders.count(Norm(real_path)) != 0;
}

std::string FakePlatform::MakePrivateFolder()
{
    if (private_folder_fails)
        return "";
    // Each call makes a new numbered folder under the temp folder, with a trailing slash. The
    // result of MakePath is not checked.
    const std::string folder = temp_folder + private_folder_prefix + "fake0" + std::to_string(++private_folders_) + "/";
    MakePath(folder);
    return folder;
}

bool FakePlatform::CopyFileChecked(const std::string& from, const std::string& to)
{
    // Refuses any existing destination, even one that CopyFile would overwrite.
    if (Find(to) || in_use.count(Norm(to)))
        return false;
    return CopyFile(from, to) == FileError::None;
}

std::string FakePlatform::TempFolder()
{
    return temp_folder;
}

std::string FakePlatform::WindowsFolder()
{
    return windows_folder;
}

std::string FakePlatform::DefaultProgramFilesFolder()
{
    return default_program_files;
}

// --- Registry ---

std::optional<std::string> FakePlatform::KeyPath(RegRoot root, const std::string& key) const
{
    // Joins the root's name and each key part with backslashes. For example, "Software\X" gives
    // RootName(root) + "\Software\X". An empty key, or a leading, trailing or doubled backslash,
    // gives nullopt.
    std::string path = RootName(root);
    std::size_t start = 0;
    while (true) {
        std::size_t sep = key.find('\\', start);
        std::string name = key.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (name.empty())
            return std::nullopt;
        path += "\\" + name;
        if (sep == std::string::npos)
            return path;
        start = sep + 1;
    }
}

// Case-insensitive match against the whole key path, so a failing entry matches only that exact
// key, not keys below it.
bool FakePlatform::KeyFails(const std::string& path) const
{
    for (const std::string& f : failing_keys) {
        if (Lower(f) == Lower(path))
            return true;
    }
    return false;
}

void FakePlatform::SetValue(RegRoot root, const std::string& key, const std::string& name,
                            const std::string& value)
{
    // Seeds a value the way a real write would, then removes the log line so that test setup does
    // not show in log.
    RegWriteValues(root, key, {{name, value}});
    log.pop_back();
}

bool FakePlatform::HasKey(RegRoot root, const std::string& key) const
{
    auto path = KeyPath(root, key);
    return path && keys_.count(Lower(*path));
}

std::optional<std::string> FakePlatform::Value(RegRoot root, const std::string& key,
                                               const std::string& name) const
{
    auto path = KeyPath(root, key);
    if (!path)
        return std::nullopt;
    auto k = keys_.find(Lower(*path));
    if (k == keys_.end())
        return std::nullopt;
    // Value names match without regard to case, and the stored pair keeps the first spelling and
    // the value.
    auto v = k->second.values.find(Lower(name));
    if (v == k->second.values.end())
        return std::nullopt;
    return v->second.second;
}

int FakePlatform::RegOpenKey(RegRoot root, const std::string& key)
{
    auto path = KeyPath(root, key);
    // Checks run in this order: bad name, then access denied, then whether the key exists.
    if (!path)
        return reg_bad_name;
    if (KeyFails(*path))
        return reg_access_denied;
    return keys_.count(Lower(*path)) ? reg_ok : reg_not_found;
}

bool FakePlatform::RegReadValue(RegRoot root, const std::string& key, const std::string& name,
                                std::string& value)
{
    auto v = Value(root, key, name);
    if (!v)
        return false;
    value = *v;
    return true;
}

int FakePlatform::RegWriteValues(RegRoot root, const std::string& key, const RegValues& values)
{
    auto path = KeyPath(root, key);
    if (!path)
        return reg_bad_name;
    if (KeyFails(*path))
        return reg_access_denied;
    // Every key on the way exists afterwards, as created keys do.
    std::string partial = RootName(root);
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t sep = key.find('\\', start);
        partial += "\\" + key.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        keys_.try_emplace(Lower(partial), Key{partial, {}});
        if (sep == std::string::npos)
            break;
        start = sep + 1;
    }
    Key& k = keys_[Lower(*path)];
    for (const auto& [name, value] : values) {
        auto it = k.values.find(Lower(name));
        // A new value keeps this call's spelling of its name. An existing one keeps its first
        // spelling and only takes the new value.
        if (it == k.values.end())
            k.values[Lower(name)] = {name, value};
        else
            it->second.second = value;
    }
    log.push_back("reg-write " + k.path);
    return reg_ok;
}

// The list of direct subkeys is rebuilt on each call, in keys_ iteration order, so indexes stay
// stable only while no key is added or removed. Names come back in their stored spelling.
bool FakePlatform::RegEnumKey(RegRoot root, const std::string& key, std::size_t index, std::string& name)
{
    auto path = KeyPath(root, key);
    if (!path)
        return false;
    const std::string prefix = Lower(*path) + "\\";
    std::vector<std::string> names;
    for (const auto& [lower, k] : keys_) {
        if (lower.rfind(prefix, 0) == 0 && lower.find('\\', prefix.size()) == std::string::npos)
            names.push_back(k.path.substr(prefix.size()));
    }
    if (index >= names.size())
        return false;
    name = names[index];
    return true;
}

int FakePlatform::RegDeleteKey(RegRoot root, const std::string& key)
{
    auto path = KeyPath(root, key);
    if (!path)
        return reg_bad_name;
    if (KeyFails(*path))
        return reg_access_denied;
    auto it = keys_.find(Lower(*path));
    if (it == keys_.end())
        return reg_not_found;
    std::string child;
    // A key with any subkey is refused as access denied, as a real non-recursive delete would
    // refuse it.
    if (RegEnumKey(root, key, 0, child))
        return reg_access_denied;
    log.push_back("reg-delete " + it->second.path);
    keys_.erase(it);
    return reg_ok;
}

void FakePlatform::RegRemoveEmptyKeysAbove(RegRoot, const std::string&)
{
    // The in-memory registry keeps a key exactly as long as it is asked to.
}

// --- Shell ---

std::string FakePlatform::SpecialFolderPath(SpecialFolder which)
{
    return special_folders[which];
}

// The shortcut becomes a file whose text names the target, and the link is also kept in shortcuts
// for tests to inspect.
bool FakePlatform::CreateShortcut(const ShellLink& link)
{
    const Node* parent = Find(Parent(Norm(link.link_path)));
    if (Blocked(link.link_path) || !parent || parent->kind != Kind::Folder)
        return false;
    Put(link.link_path, Node{Kind::File, "shortcut to " + link.target, false, 0});
    shortcuts.push_back(link);
    log.push_back("shortcut " + Norm(link.link_path));
    return true;
}

FileError FakePlatform::DeleteShortcut(const std::string& link_path)
{
    return DeleteFile(link_path);
}

bool FakePlatform::RestartReplacementAvailable()
{
    return restart_replacement;
}

// Moves are only recorded; nothing in the file tree changes.
bool FakePlatform::MoveAtRestart(const std::string& existing, const std::optional<std::string>& replaced)
{
    if (!offers_restart_moves)
        return false;
    restart_moves.emplace_back(existing, replaced);
    return true;
}

bool FakePlatform::RunAndWait(const std::string& file, const std::string& parameters,
                              const std::string& folder)
{
    // failing_starts is matched against the file string as given, and the program must exist as a
    // file.
    if (failing_starts.count(file) || !IsFile(file))
        return false;
    runs.push_back({file, parameters, folder});
    log.push_back("run " + file);
    return true;
}

bool FakePlatform::Open(const std::string& file, const std::string& folder)
{
    (void)folder;
    if (failing_starts.count(file) || !IsFile(file))
        return false;
    opened.push_back(file);
    log.push_back("open " + file);
    return true;
}

bool FakePlatform::StartCommand(const std::string& command_line)
{
    if (start_command_fails)
        return false;
    commands.push_back(command_line);
    log.push_back("start " + command_line);
    return true;
}

std::optional<int> FakePlatform::RunCommand(const std::string& command_line)
{
    // Shares start_command_fails and the commands list with StartCommand; only the log prefix
    // differs.
    if (start_command_fails)
        return std::nullopt;
    commands.push_back(command_line);
    log.push_back("run " + command_line);
    return command_result;
}

bool FakePlatform::RestartMachine()
{
    // Counts restarts, so a test can check how many were asked for; it never fails.
    ++restarts;
    log.push_back("restart");
    return true;
}

// --- Prompts ---

void RecordingPrompts::ShowError(const std::string& caption, const std::string& text)
{
    // Shown errors are kept in call order, so Texts can return just their texts.
    shown.push_back({caption, text});
}

std::optional<std::string> RecordingPrompts::ChooseFolder(const std::string& caption,
                                                          const std::string& instruction,
                                                          const std::string& root,
                                                          const std::string& selected)
{
    // Every call is recorded, answered or not. Queued answers are used in order, and once they run
    // out the result is nullopt.
    choosers.push_back({caption, instruction, root, selected});
    if (folder_answers.empty())
        return std::nullopt;
    auto answer = folder_answers.front();
    folder_answers.pop_front();
    return answer;
}

std::vector<std::string> RecordingPrompts::Texts() const
{
    std::vector<std::string> texts;
    for (const Shown& s : shown)
        texts.push_back(s.text);
    return texts;
}

}  // namespace rigup
