/*
 * Keeps a registry as folders on disk. Each root is a folder below root_folder_, and each key is a
 * sub-folder named after the key with '%' and '/' encoded. All values of a key sit in one
 * "%values" file of escaped name=value lines. Every operation first walks the key with Resolve,
 * which matches names without ASCII case and, for Write, makes the missing folders. Write merges
 * the given values into the stored ones and rewrites the file through fileio::write_file. Delete
 * removes only a key with no sub-keys and no other files, and RemoveEmptyKeysAbove then prunes the
 * emptied folders above it.
 */
#include "platform/linux/file_registry.h"

#include "platform/linux/posix_files.h"

#include "fileio/checked_write.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace rigup {
namespace {

constexpr const char* values_file = "%values";

// Only ASCII letters fold, so names with other bytes, UTF-8 included, must match those bytes
// exactly.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string Encode(const std::string& name)
{
    // Escaping '%' also means no key folder is ever named "%values", since a key of that name is
    // stored as "%25values". For example, "a/b%c" is stored as "a%2Fb%25c".
    std::string out;
    for (char c : name) {
        if (c == '%')
            out += "%25";
        else if (c == '/')
            out += "%2F";
        else
            out.push_back(c);
    }
    return out;
}

std::string Decode(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only the exact upper-case sequences decode, so a folder named "x%2fy" keeps that text as
        // its key name.
        if (name[i] == '%' && name.compare(i, 3, "%25") == 0) {
            out.push_back('%');
            i += 2;
        } else if (name[i] == '%' && name.compare(i, 3, "%2F") == 0) {
            out.push_back('/');
            i += 2;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

std::string Escape(const std::string& s, bool name)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        // '=' is escaped only in names, since parsing splits a line at its first unescaped '='; a
        // value keeps its '=' as they are.
        case '=':
            out += name ? "\\=" : "=";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Sub-key folders in a key folder, by their decoded names.
bool SubKeys(const std::string& folder, std::vector<std::pair<std::string, std::string>>& keys,
             bool& other_files, int& error)
{
    // Appends to keys without clearing it, so callers pass an empty vector. other_files reports
    // any entry that is not a folder, not "%values" and not a dot entry.
    std::vector<PosixEntry> entries;
    error = ListPosixFolder(folder, entries);
    if (error != 0)
        return false;
    other_files = false;
    for (const PosixEntry& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        if (e.folder)
            keys.emplace_back(Decode(e.name), e.name);
        else if (e.name != values_file)
            other_files = true;
    }
    // Sorted by ASCII-lowered name, so Enum's index walks the sub-keys in that order.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        std::string x = a.first, y = b.first;
        std::transform(x.begin(), x.end(), x.begin(), Lower);
        std::transform(y.begin(), y.end(), y.begin(), Lower);
        return x < y;
    });
    return true;
}

int RegError(int error)
{
    // Every error other than a missing path or a refused access becomes reg_failed.
    if (error == ENOENT || error == ENOTDIR)
        return reg_not_found;
    if (error == EACCES || error == EPERM)
        return reg_access_denied;
    return reg_failed;
}

}  // namespace

std::string FormatRegValues(const RegValues& values)
{
    std::string text;
    // For example, name "a=b" with value "x=1" gives the line "a\=b=x=1".
    for (const auto& [name, value] : values)
        text += Escape(name, true) + "=" + Escape(value, false) + "\n";
    return text;
}

RegValues ParseRegValues(const std::string& text)
{
    RegValues values;
    std::string field[2];
    int which = 0;
    // A '\' takes the next byte as it is, except n, r and 0. The first unescaped '=' starts the
    // value, so any later ones belong to it. A line is kept only if it had that '=', and text
    // after the last newline is dropped.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char n = text[++i];
            // For example, the line "a\=b=x=1" reads back as name "a=b" with value "x=1".
            field[which].push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n == '0' ? '\0' : n);
        } else if (c == '=' && which == 0) {
            which = 1;
        } else if (c == '\n') {
            if (which == 1)
                values.emplace_back(field[0], field[1]);
            field[0].clear();
            field[1].clear();
            which = 0;
        } else {
            field[which].push_back(c);
        }
    }
    return values;
}

FileRegistry::FileRegistry(std::string root_folder) : root_folder_(std::move(root_folder)) {}

// Walks the key one name at a time from the root's folder, listing each folder to find a sub-key
// of the same name without case. On return, folder holds the path reached. For key "Software\Foo"
// with a stored folder "software", it ends in "/software/Foo" when Foo exists or is created.
int FileRegistry::Resolve(RegRoot root, const std::string& key, bool create, std::string& folder)
{
    folder = root_folder_ + "/" + RootName(root);
    if (create && !MakePosixPath(folder))
        return reg_failed;
    std::size_t start = 0;
    while (true) {
        const std::size_t sep = key.find('\\', start);
        const std::string name = key.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        // Empty, "." and ".." names give reg_bad_name, so a doubled or trailing '\' fails.
        // Together with the encoded '/', no name can climb out of the root's folder.
        if (name.empty() || name == "." || name == "..")
            return reg_bad_name;
        std::vector<std::pair<std::string, std::string>> keys;
        bool other_files = false;
        int error = 0;
        if (!SubKeys(folder, keys, other_files, error))
            return RegError(error);
        auto found = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return SameName(k.first, name); });
        // Appended in pieces: "/" + name trips GCC 12's -Wrestrict at -O3.
        folder += '/';
        if (found != keys.end()) {
            folder += found->second;
        } else if (create) {
            folder += Encode(name);
            // An existing entry of that encoded name is accepted as made.
            if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
                return RegError(errno);
        } else {
            return reg_not_found;
        }
        if (sep == std::string::npos)
            return reg_ok;
        start = sep + 1;
    }
}

int FileRegistry::Open(RegRoot root, const std::string& key)
{
    std::string folder;
    return Resolve(root, key, false, folder);
}

bool FileRegistry::Read(RegRoot root, const std::string& key, const std::string& name, std::string& value)
{
    std::string folder;
    // A missing key, an unreadable values file or an absent name all read as false; the first name
    // that matches without case wins.
    if (Resolve(root, key, false, folder) != reg_ok)
        return false;
    std::string text;
    if (ReadPosixFile(folder + "/" + values_file, text) != 0)
        return false;
    for (const auto& [n, v] : ParseRegValues(text)) {
        if (SameName(n, name)) {
            value = v;
            return true;
        }
    }
    return false;
}

int FileRegistry::Write(RegRoot root, const std::string& key, const RegValues& values)
{
    std::string folder;
    int error = Resolve(root, key, true, folder);
    if (error != reg_ok)
        return error;
    const std::string path = folder + "/" + values_file;
    std::string text;
    RegValues merged;
    // When the values file cannot be read, the list starts empty. Stored names that match without
    // case get the new value in place, keeping their position and stored spelling, so "Name=1"
    // written with {"name", "2"} becomes "Name=2". New names go at the end.
    if (ReadPosixFile(path, text) == 0)
        merged = ParseRegValues(text);
    for (const auto& [name, value] : values) {
        auto it = std::find_if(merged.begin(), merged.end(), [&](const auto& m) { return SameName(m.first, name); });
        if (it != merged.end())
            it->second = value;
        else
            merged.emplace_back(name, value);
    }
    fileio::WriteError failure;
    if (!fileio::write_file(path, FormatRegValues(merged), &failure))
        return RegError(failure.code);
    return reg_ok;
}

bool FileRegistry::Enum(RegRoot root, const std::string& key, std::size_t index, std::string& name)
{
    std::string folder;
    if (Resolve(root, key, false, folder) != reg_ok)
        return false;
    std::vector<std::pair<std::string, std::string>> keys;
    bool other_files = false;
    int error = 0;
    // An index past the last sub-key returns false; index 0 is the first in lowered-name order.
    if (!SubKeys(folder, keys, other_files, error) || index >= keys.size())
        return false;
    name = keys[index].first;
    return true;
}

int FileRegistry::Delete(RegRoot root, const std::string& key)
{
    std::string folder;
    int error = Resolve(root, key, false, folder);
    if (error != reg_ok)
        return error;
    std::vector<std::pair<std::string, std::string>> keys;
    bool other_files = false;
    if (!SubKeys(folder, keys, other_files, error))
        return RegError(error);
    // Sub-keys, or files that are not ours, keep the key.
    if (!keys.empty() || other_files)
        return reg_access_denied;
    // The values file goes first and may already be missing; rmdir then removes the emptied
    // folder.
    if (::unlink((folder + "/" + values_file).c_str()) != 0 && errno != ENOENT)
        return RegError(errno);
    if (::rmdir(folder.c_str()) != 0)
        return RegError(errno);
    return reg_ok;
}

void FileRegistry::RemoveEmptyKeysAbove(RegRoot root, const std::string& key)
{
    // From the nearest ancestor that still exists, upwards: keys that hold
    // nothing at all were only the way to the deleted one.
    std::string parent = key;
    std::string folder;
    // Drops one trailing name at a time until an ancestor resolves, and starts at the root's own
    // folder when none is left. For "A\B\C" it tries "A\B", then "A".
    while (true) {
        const std::size_t sep = parent.rfind('\\');
        if (sep == std::string::npos) {
            folder = root_folder_ + "/" + RootName(root);
            break;
        }
        parent.erase(sep);
        if (Resolve(root, parent, false, folder) == reg_ok)
            break;
    }
    // Each step removes a folder with no sub-keys, no other files and no values file, then moves
    // to its parent. It stops at the first folder that holds anything or fails to go. root_folder_
    // itself is never reached, though the root's folder below it can be removed.
    while (folder.size() > root_folder_.size()) {
        std::vector<std::pair<std::string, std::string>> keys;
        bool other_files = false;
        int error = 0;
        struct stat st {};
        if (!SubKeys(folder, keys, other_files, error) || !keys.empty() || other_files ||
            ::lstat((folder + "/" + values_file).c_str(), &st) == 0 || ::rmdir(folder.c_str()) != 0) {
            return;
        }
        folder.erase(folder.rfind('/'));
    }
}

}  // namespace rigup
