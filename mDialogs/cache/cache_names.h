#pragma once
// Where the cache of a picture folder lives. Plain string work on paths with
// '/' separators; nothing here touches the file system.

#include <string>
#include <string_view>

namespace zolt {

// `path` with its last extension (from the last '.' after the last '/')
// replaced by `ext` (which starts with '.'), or `ext` appended when it has none.
std::string change_file_ext(std::string_view path, std::string_view ext);

// The name of page `n` (1..999): the base with its extension replaced by "."
// and `n` in three digits.
std::string page_file_name(std::string_view cache_base_path, int n);

// The folder for caches of read-only drives: $TMPDIR (given as `tmpdir`,
// null when unset), else /tmp; always ending in '/'.
std::string temporary_folder(const char* tmpdir);

struct CacheLocations {
    std::string cache_base_path;
    std::string definition_file_path;
};

// On an ordinary drive: the picture folder (ending in '/') with
// `samnaile_name` ending in .001, and "SamNaile.ini". On a read-only drive the
// files go to `temp_folder` (ending in '/'), the page files named after the
// volume label; without a label they are named after `samnaile_name`.
CacheLocations cache_locations(std::string_view picture_folder, std::string_view samnaile_name,
                               bool on_read_only_drive = false, std::string_view volume_label = {},
                               std::string_view temp_folder = {});

}  // namespace zolt
