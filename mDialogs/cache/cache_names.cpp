/*
 * Works out where a picture folder's cache files go, by string edits alone. extension_start finds
 * where a path's last extension begins, and change_file_ext cuts there and appends another;
 * page_file_name and cache_locations are built on it. On a read-only drive, cache_locations moves
 * both files to the temporary folder.
 */
#include "mDialogs/cache/cache_names.h"

#include <cstdio>

namespace zolt {

namespace {

std::size_t extension_start(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "a.b/c" gets 5, its size, so the new
    // extension is appended.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return path.size();
    return dot;
}

}  // namespace

std::string change_file_ext(std::string_view path, std::string_view ext)
{
    std::string out(path.substr(0, extension_start(path)));
    out += ext;
    return out;
}

std::string page_file_name(std::string_view cache_base_path, int n)
{
    char ext[8];
    // Page 7 of "p/cache.001" becomes "p/cache.007".
    std::snprintf(ext, sizeof ext, ".%03d", n);
    return change_file_ext(cache_base_path, ext);
}

std::string temporary_folder(const char* tmpdir)
{
    std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

CacheLocations cache_locations(std::string_view picture_folder, std::string_view samnaile_name,
                               bool on_read_only_drive, std::string_view volume_label, std::string_view temp_folder)
{
    CacheLocations out;
    if (!on_read_only_drive) {
        out.cache_base_path = change_file_ext(std::string(picture_folder) + std::string(samnaile_name), ".001");
        out.definition_file_path = std::string(picture_folder) + "SamNaile.ini";
        return out;
    }
    std::string name;
    if (volume_label.empty()) {
        name = std::string(samnaile_name);
    } else {
        // Label "DISC.01" with name "thumbs.dat" gives "DISC.dat", whose extension then becomes
        // ".001" below.
        const std::string label = change_file_ext(volume_label, "");
        const std::size_t ext = extension_start(samnaile_name);
        name = label + std::string(samnaile_name.substr(ext));
    }
    out.cache_base_path = change_file_ext(std::string(temp_folder) + name, ".001");
    out.definition_file_path = std::string(temp_folder) + "SamNaile.ini";
    return out;
}

}  // namespace zolt
