#include "profile.h"

#include <array>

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

    bool Next(std::string_view& line)
    {
        if (pos_ >= text_.size())
            return false;
        std::size_t end = pos_;
        while (end < text_.size() && end - pos_ < line_chunk) {
            if (text_[end++] == '\n')
                break;
        }
        std::string_view chunk = text_.substr(pos_, end - pos_);
        pos_ = end;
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
    std::size_t close = trimmed.find(']');
    return Trim(trimmed.substr(0, close));
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

ProfileItemScan ScanProfileItem(std::string_view text, std::string_view section,
                                std::string_view key, std::size_t index,
                                std::string_view default_value)
{
    ProfileItemScan scan;
    scan.value = std::string(default_value);
    const std::string translated = TextMode(text);
    const std::string header = "[" + std::string(section) + "]";
    ChunkReader reader(translated);
    std::string_view line;
    bool in_section = false;
    while (reader.Next(line)) {
        if (EqualNoCase(line, header)) {
            in_section = true;
            break;
        }
    }
    if (!in_section)
        return scan;

    std::size_t count = 0;
    while (reader.Next(line)) {
        if (!line.empty() && line.front() == '[')
            break;
        if (!StartsWithNoCase(line, key))
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            ++scan.format_errors;
            continue;
        }
        if (count == index) {
            std::string_view value = line.substr(eq + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            scan.value = std::string(value.substr(0, profile_value_max));
        }
        ++count;
    }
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
            if (seen_section)
                break;  // only the first section of that name counts
            in_section = EqualNoCase(*name, section);
            seen_section = in_section;
            continue;
        }
        if (!in_section)
            continue;
        std::size_t eq = line.find('=');
        std::string_view name = Trim(line.substr(0, eq));
        if (!EqualNoCase(name, key))
            continue;
        if (eq == std::string_view::npos)
            return "";
        std::string_view value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value.substr(0, profile_value_max));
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
        std::size_t start = r.name.size() + 1;
        return RegistryKeyName{r.root, start < value.size() ? std::string(value.substr(start)) : ""};
    }
    return std::nullopt;
}

}  // namespace rigup
