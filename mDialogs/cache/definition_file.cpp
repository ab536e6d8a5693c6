#include "mDialogs/cache/definition_file.h"

#include <charconv>
#include <vector>

#include "mDialogs/cache/page_file.h"

namespace zolt {

std::string encode_definition(const DefinitionValues& v)
{
    std::string out;
    for (int n : {v.version, v.scroll, v.page, v.reserved4, v.reserved5})
        out += std::to_string(n) + "\r\n";
    out += v.copy_folder + "\r\n";
    out += v.reserved7 + "\r\n";
    return out;
}

bool decode_definition(std::string_view text, DefinitionValues& values)
{
    // Seven lines at most matter; what follows them is ignored.
    std::vector<std::string_view> lines;
    LineReader in(text);
    for (std::string_view line; lines.size() < 7 && in.next(line);)
        lines.push_back(line);
    int* ints[] = {&values.version, &values.scroll, &values.page, &values.reserved4, &values.reserved5};
    for (std::size_t k = 0; k < 5; ++k) {
        int n = 0;
        if (k >= lines.size() || !parse_decimal(lines[k], n))
            return false;
        if (ints[k] == &values.page && (n < 1 || n > max_pages))
            return false;
        *ints[k] = n;
    }
    // Texts at the end of the file may be missing: they read as empty.
    values.copy_folder = lines.size() > 5 ? std::string(lines[5]) : std::string();
    values.reserved7 = lines.size() > 6 ? std::string(lines[6]) : std::string();
    return true;
}

}  // namespace zolt
