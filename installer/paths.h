#pragma once
// Path text as the installer forms it: '/' separators, folders ending
// with '/', nothing ever shortened.

#include <string>
#include <string_view>

namespace rigup {

// Setup-file values name paths with '\'.
std::string Slashes(std::string_view value);

// A folder path ending with exactly the separator it had or one '/'.
std::string WithSlash(std::string path);

// Everything up to and including the last '/'; "" when there is none.
std::string FolderOf(std::string_view path);
// The last component.
std::string NameOf(std::string_view path);
// The name without its extension (from the last '.').
std::string BaseNameOf(std::string_view name);

// Absolute paths are the ones that "have a drive".
bool HasDrive(std::string_view path);
// "/" however it is spelt ("//", "/./", "/tmp/..").
bool IsRootFolder(std::string_view path);
// `inner` names a folder strictly inside `outer`, compared lexically.
bool IsInside(std::string_view inner, std::string_view outer);
// The path of `inner` below `outer`, without a trailing '/'; "" when it is
// not inside.
std::string PathBelow(std::string_view inner, std::string_view outer);

// An absolute path with single '/' separators and no trailing one; "" when
// it is relative or holds a "." or ".." name.
std::string PlainPath(std::string_view path);

// A shortcut name ('\\' or '/' between sub-folders) that stays inside its
// folder: not empty, not absolute, no "." or ".." and no empty name on the way.
bool ShortcutNameContained(std::string_view name);
// A sub-key (with '\\' between names) below a root's direct child: at least
// two names, none of them empty, "." or "..".
bool RegistryKeyContained(std::string_view sub_key);

}  // namespace rigup
