#pragma once
// Readers of the setup information file. They take the file's bytes and
// return plain values; opening the file and showing messages is the
// engine's business.

#include "platform/platform.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rigup {

// Longest value any reader hands back (a 128-byte buffer with its terminator).
inline constexpr std::size_t profile_value_max = 127;

struct ProfileItemScan {
    std::string value;
    // Lines that began with the key but held no "="; each one is reported.
    int format_errors = 0;
};

// The setup file's bytes as UTF-8 text, decoded once when the file is read:
// kept when they are valid UTF-8 (a leading byte-order mark dropped), else
// decoded as Shift-JIS (CP932), each byte that decodes to nothing becoming
// U+FFFD. A '\\' in the text is then always a backslash, never the second
// byte of a character.
std::string DecodeSetupText(std::string_view bytes);

// At most `max` bytes of UTF-8 text, never ending inside a character.
std::string_view CutText(std::string_view text, std::size_t max);

// Every value of one repeatable key in one section, in file order.
struct ProfileItemList {
    std::vector<std::string> values;
    // Lines that began with the key but held no "="; each lookup passes
    // (and reports) all of them.
    int format_errors = 0;
};

// The setup text split once into the lines GetProfileItem reads (127 bytes
// at a time), with the first line of each header; a (section, key) list is
// gathered on its first lookup and kept, so enumerating n values costs one
// pass over the section instead of n passes over the file.
class ProfileIndex {
public:
    explicit ProfileIndex(std::string_view text);

    const ProfileItemList& Items(std::string_view section, std::string_view key);

private:
    std::string text_;  // CR LF turned into LF, as text-mode reading does
    std::vector<std::string_view> lines_;
    std::map<std::string, std::size_t> headers_;  // lower-case line -> first index
    std::map<std::pair<std::string, std::string>, ProfileItemList> lists_;
};

// The index-th line (from 0) of the first `section` whose name begins with
// `key`, or `default_value`. Lines are read 127 bytes at a time.
ProfileItemScan ScanProfileItem(std::string_view text, std::string_view section,
                                std::string_view key, std::size_t index,
                                std::string_view default_value);

// A single value as the system's profile reader gives it: the first key of
// the first section of that name, blanks and one pair of quotes removed,
// at most 127 bytes; "" when anything is missing.
std::string ReadProfileString(std::string_view text, std::string_view section,
                              std::string_view key);

// Section names in file order, as many as fit a 256-byte name list.
std::vector<std::string> ProfileSectionNames(std::string_view text);

struct RegistryKeyName {
    RegRoot root;
    std::string sub_key;
};

// Root name, one separator and a sub-key; the root name is case-sensitive.
std::optional<RegistryKeyName> ParseRegistryValue(std::string_view value);

// ASCII letters compared without case, everything else byte for byte.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace rigup
