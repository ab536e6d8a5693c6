/*
 * Reads values from the setup file's text in several ways, each matching how one reader sees it.
 * DecodeSetupText turns raw bytes into UTF-8 once: valid UTF-8 is kept, anything else goes through
 * iconv from CP932. ProfileIndex turns CR LF into LF, cuts the text into chunks of at most 127
 * bytes with ChunkReader, remembers where each header line first appears, and keeps each (section,
 * key) list after its first lookup. ReadProfileString and ProfileSectionNames instead split whole
 * lines, trim blanks and find headers through HeaderName. CutText keeps returned values within
 * profile_value_max bytes without splitting a character.
 */
#include "profile.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace rigup {
namespace {

constexpr std::size_t line_chunk = 127;  // what one fgets into 128 bytes takes
constexpr std::size_t section_list_bytes = 256;

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Text-mode reading turns CR LF into LF before anything counts bytes.
std::string TextMode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Only a CR directly followed by LF is dropped, so "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

// Reads like fgets into a 128-byte buffer: at most 127 bytes, up to and
// including an LF. The line is what a C string of that buffer holds
// without its LF.
class ChunkReader {
public:
    explicit ChunkReader(std::string_view text) : text_(text) {}

    // Each call consumes one chunk: bytes up to and including the first LF, or at most 127 bytes
    // when no LF comes first. For ASCII text, a 300-byte line without an LF comes back as three
    // lines of 127, 127 and 46 bytes.
    bool Next(std::string_view& line)
    {
        if (pos_ >= text_.size())
            return false;
        std::size_t end = pos_;
        bool lf = false;
        while (end < text_.size() && end - pos_ < line_chunk) {
            if (text_[end++] == '\n') {
                lf = true;
                break;
            }
        }
        // A full chunk ends before a character's continuation bytes.
        if (!lf)
            end = pos_ + CutText(text_.substr(pos_), end - pos_).size();
        std::string_view chunk = text_.substr(pos_, end - pos_);
        pos_ = end;
        // Like a C string of the buffer, the line stops at the first LF or NUL; bytes after an
        // embedded NUL are dropped, not carried into the next chunk.
        std::size_t cut = chunk.find_first_of(std::string_view("\n\0", 2));
        line = chunk.substr(0, cut == std::string_view::npos ? chunk.size() : cut);
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool StartsWithNoCase(std::string_view line, std::string_view key)
{
    return line.size() >= key.size() && EqualNoCase(line.substr(0, key.size()), key);
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Splits into lines for the profile-file readers (LF or CR LF).
std::vector<std::string_view> ProfileLines(std::string_view text)
{
    // An empty text gives no lines, and a trailing LF adds no empty last line; "a\n\nb" gives a,
    // an empty line and b.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos)
            break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

// The name of a section header line, or nothing for other lines.
std::optional<std::string_view> HeaderName(std::string_view trimmed)
{
    if (trimmed.empty() || trimmed.front() != '[')
        return std::nullopt;
    trimmed.remove_prefix(1);
    // Without a ']', the name runs to the end of the line, so "[Files" names Files.
    std::size_t close = trimmed.find(']');
    return Trim(trimmed.substr(0, close));
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // Lengths must match first; Lower folds only A-Z, so other bytes must be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

std::string_view CutText(std::string_view text, std::size_t max)
{
    if (text.size() <= max)
        return text;
    // From byte max, the cut moves back over continuation bytes to the start of a character, which
    // is then left out. With max 127 and a two-byte character at bytes 126 and 127, text[127] is a
    // continuation byte, so the result is 126 bytes long.
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

namespace {

// Lead bytes C0, C1 and F5-FF are refused outright, and the lead byte sets how many continuation
// bytes follow. The decoded value then rules out overlong three- and four-byte forms, surrogates
// and values above U+10FFFF.
bool ValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the text makes the whole text invalid.
            if (i + k >= s.size())
                return false;
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string FromShiftJis(std::string_view bytes)
{
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    // Without a CP932 converter the bytes come back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 3 / 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char buffer[4096];
    while (in_left > 0) {
        char* o = buffer;
        std::size_t o_left = sizeof buffer;
        const std::size_t r = ::iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        // E2BIG only means the 4096-byte buffer filled, so the loop drains it and goes on. Any
        // other failure adds U+FFFD, skips one input byte and resets the converter's state.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Not a character of the code page (or cut off at the end).
            out += "\xEF\xBF\xBD";
            ++in;
            --in_left;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace

std::string DecodeSetupText(std::string_view bytes)
{
    // The byte-order mark is removed before either path, so it never reaches the result.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (ValidUtf8(bytes))
        return std::string(bytes);
    return FromShiftJis(bytes);
}

// Every line is a view into text_, which must stay unchanged afterwards. A header is keyed by its
// whole lower-cased line, and emplace keeps the first index when a header repeats, so " [Files]"
// or "[Files] ;x" is never found by Items.
ProfileIndex::ProfileIndex(std::string_view text) : text_(TextMode(text))
{
    ChunkReader reader(text_);
    std::string_view line;
    while (reader.Next(line)) {
        if (!line.empty() && line.front() == '[') {
            std::string lower(line);
            for (char& c : lower)
                c = Lower(c);
            headers_.emplace(std::move(lower), lines_.size());
        }
        lines_.push_back(line);
    }
}

const ProfileItemList& ProfileIndex::Items(std::string_view section, std::string_view key)
{
    // The lookup key is the literal "[section]" in lower case, with no trimming.
    std::string header = "[";
    header += section;
    header += ']';
    std::string lower_key(key);
    for (char& c : header)
        c = Lower(c);
    for (char& c : lower_key)
        c = Lower(c);
    // The first call for a pair adds an empty list and fills it; later calls return the cached
    // list, even when the section is missing.
    auto [it, added] = lists_.try_emplace({header, lower_key});
    // std::map keeps element addresses stable, so this reference stays valid while the index
    // lives, even as later lookups add lists.
    ProfileItemList& list = it->second;
    if (!added)
        return list;
    auto found = headers_.find(header);
    if (found == headers_.end())
        return list;
    // Scans from the first matching header to the next line beginning with '[', so a second
    // section of that name is never read.
    for (std::size_t i = found->second + 1; i < lines_.size(); ++i) {
        std::string_view line = lines_[i];
        if (!line.empty() && line.front() == '[')
            break;
        // A bare prefix test without trimming: key "File" also takes a "Files=x" line, while an
        // indented key line is skipped.
        if (!StartsWithNoCase(line, key))
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            ++list.format_errors;
            continue;
        }
        std::string_view value = line.substr(eq + 1);
        // Only spaces right after '=' are removed; tabs and trailing blanks stay.
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        list.values.emplace_back(CutText(value, profile_value_max));
    }
    return list;
}

ProfileItemScan ScanProfileItem(std::string_view text, std::string_view section,
                                std::string_view key, std::size_t index,
                                std::string_view default_value)
{
    ProfileIndex profile(text);
    const ProfileItemList& list = profile.Items(section, key);
    ProfileItemScan scan;
    // With two values, index 2 returns default_value; format_errors covers the whole section
    // whatever the index.
    scan.value = index < list.values.size() ? list.values[index] : std::string(default_value);
    scan.format_errors = list.format_errors;
    return scan;
}

std::string ReadProfileString(std::string_view text, std::string_view section,
                              std::string_view key)
{
    bool in_section = false;
    bool seen_section = false;
    for (std::string_view raw : ProfileLines(text)) {
        std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';')
            continue;
        if (auto name = HeaderName(line)) {
            // seen_section turns true only inside the wanted section, so the next header of any
            // name ends the search.
            if (seen_section)
                break;  // only the first section of that name counts
            in_section = EqualNoCase(*name, section);
            seen_section = in_section;
            continue;
        }
        if (!in_section)
            continue;
        std::size_t eq = line.find('=');
        // With no '=', the whole line is the name, so a bare key line returns "" instead of being
        // skipped.
        std::string_view name = Trim(line.substr(0, eq));
        if (!EqualNoCase(name, key))
            continue;
        if (eq == std::string_view::npos)
            return "";
        std::string_view value = Trim(line.substr(eq + 1));
        // One matching pair is removed, e.g. "abc" becomes abc, while "abc' stays as written.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(CutText(value, profile_value_max));
    }
    return "";
}

std::vector<std::string> ProfileSectionNames(std::string_view text)
{
    std::vector<std::string> names;
    std::size_t used = 0;
    for (std::string_view raw : ProfileLines(text)) {
        auto name = HeaderName(Trim(raw));
        if (!name)
            continue;
        // Each name takes its bytes and a terminator; the list keeps one more.
        if (used + name->size() + 1 > section_list_bytes - 1)
            break;
        used += name->size() + 1;
        names.emplace_back(*name);
    }
    return names;
}

std::optional<RegistryKeyName> ParseRegistryValue(std::string_view value)
{
    struct Root {
        std::string_view name;
        RegRoot root;
    };
    static constexpr std::array<Root, 3> roots{{
        {"HKEY_CURRENT_USER", RegRoot::CurrentUser},
        {"HKEY_LOCAL_MACHINE", RegRoot::LocalMachine},
        {"HKEY_CLASSES_ROOT", RegRoot::ClassesRoot},
    }};
    for (const Root& r : roots) {
        if (value.substr(0, r.name.size()) != r.name)
            continue;
        // The single byte after the root name is skipped whatever it is; only the root, or the
        // root and one byte, gives an empty sub-key.
        std::size_t start = r.name.size() + 1;
        return RegistryKeyName{r.root, start < value.size() ? std::string(value.substr(start)) : ""};
    }
    return std::nullopt;
}

}  // namespace rigup
