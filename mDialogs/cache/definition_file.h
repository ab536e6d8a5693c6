#pragma once
// The definition file "SamNaile.ini": seven values, one a line, CR LF.
//   1 version (105 written at close, 0 when created; 104 or less: old pages)
//   2 vertical scroll position at close     3 page shown at close
//   4, 5 reserved integers                  6 last copy destination folder
//   7 reserved text
// Codec only; the values themselves live once for the program's life.

#include <string>
#include <string_view>

namespace zolt {

inline constexpr int definition_version = 105;
inline constexpr int last_old_definition_version = 104;
inline constexpr int max_pages = 999;

struct DefinitionValues {
    int version = 0;
    int scroll = 0;
    int page = 1;
    int reserved4 = 0;
    int reserved5 = 0;
    std::string copy_folder;
    std::string reserved7;
    bool operator==(const DefinitionValues&) const = default;
};

std::string encode_definition(const DefinitionValues& values);

// Reads the values in order into `values`. On failure the values read so far
// stay in `values` and the rest keep what they held. The page must lie in
// 1..999, since it names a page file.
bool decode_definition(std::string_view text, DefinitionValues& values);

}  // namespace zolt
