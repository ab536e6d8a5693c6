/*
 * Path helpers that work on text alone and never touch the file system. They turn setup-file '\'
 * into '/', add the trailing '/', and split off folder, name and extension. They also give lexical
 * tests for absolute paths, the root, containment and plain names. Normal is the shared form these
 * tests compare: std::filesystem lexical normalisation without a trailing '/'.
 */
#include "paths.h"

#include <filesystem>

namespace rigup {
namespace {

std::string Normal(std::string_view path)
{
    // For example, "/opt//a/./b/" becomes "/opt/a/b" and "/tmp/.." becomes "/"; the loop keeps the
    // single '/' of the root.
    std::string s = std::filesystem::path(std::string(path)).lexically_normal().generic_string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

}  // namespace

std::string Slashes(std::string_view value)
{
    std::string s(value);
    for (char& c : s) {
        if (c == '\\')
            c = '/';
    }
    return s;
}

std::string WithSlash(std::string path)
{
    // An empty path becomes "/".
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

std::string FolderOf(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string NameOf(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string BaseNameOf(std::string_view name)
{
    std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool HasDrive(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

bool IsRootFolder(std::string_view path)
{
    return HasDrive(path) && Normal(path) == "/";
}

bool IsInside(std::string_view inner, std::string_view outer)
{
    if (!HasDrive(inner) || !HasDrive(outer))
        return false;
    std::string in = Normal(inner);
    std::string out = Normal(outer);
    // Every other absolute path is inside the root.
    if (out == "/")
        return in != "/";
    // The prefix must end at a '/', so "/opt/ab" is not inside "/opt/a", and a path is never
    // inside itself.
    return in.size() > out.size() && in.compare(0, out.size(), out) == 0 && in[out.size()] == '/';
}

std::string PathBelow(std::string_view inner, std::string_view outer)
{
    if (!IsInside(inner, outer))
        return "";
    std::string out = Normal(outer);
    // For example, "/opt/a/b/" below "/opt/a" gives "b"; below the root, only the leading '/' is
    // cut.
    return Normal(inner).substr(out == "/" ? 1 : out.size() + 1);
}

namespace {

// Every name between separators is a plain name.
bool PlainNames(std::string_view path, char separator, std::size_t& count)
{
    count = 0;
    while (true) {
        const std::size_t sep = path.find(separator);
        const std::string_view name = path.substr(0, sep);
        // An empty name from a leading, doubled or trailing separator fails. With '/' as
        // separator, "a/b" passes with count 2, while "/a", "a//b" and "a/" fail.
        if (name.empty() || name == "." || name == "..")
            return false;
        ++count;
        if (sep == std::string_view::npos)
            return true;
        path.remove_prefix(sep + 1);
    }
}

}  // namespace

std::string PlainPath(std::string_view path)
{
    if (!HasDrive(path))
        return "";
    std::string out;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        // Empty names are skipped, so "//a//b/" becomes "/a/b"; "." and ".." are refused rather
        // than resolved.
        if (name.empty())
            continue;
        if (name == "." || name == "..")
            return "";
        out += '/';
        out += name;
    }
    return out.empty() ? "/" : out;
}

bool ShortcutNameContained(std::string_view name)
{
    std::size_t count = 0;
    // Both separators count, and an absolute name fails because its first name is empty.
    return PlainNames(Slashes(name), '/', count);
}

bool RegistryKeyContained(std::string_view sub_key)
{
    std::size_t count = 0;
    // At least two names are needed, so "SOFTWARE" alone fails while "SOFTWARE\Vendor" passes.
    return PlainNames(sub_key, '\\', count) && count >= 2;
}

}  // namespace rigup
