/*
 * Encodes and decodes thumbnail page files as three length-prefixed blocks: header text, page
 * picture and cell table. On decoding, Reader splits the blocks with bounds checks, LineReader
 * walks each text's lines, parse_decimal reads the numbers and is_plain_file_name vets each cell
 * name. The first check that fails records a PageDamage and a detail through fail and returns
 * false. The caller's PageFile is assigned only after every check has passed, so a damaged file
 * leaves it as it was.
 */
#include "mDialogs/cache/page_file.h"

#include <charconv>
#include <cstring>

namespace zolt {

namespace {

// Only the first eight lines of the header block are read; any more are ignored.
constexpr int header_lines = 8;

// One bounded read cursor over the file's bytes.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    // Reads a length and then that many bytes; false when either does not fit.
    bool block(std::string_view& out)
    {
        if (rest_.size() < 4)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(rest_.data());
        // The length's bytes come low byte first: 05 00 00 00 reads as 5.
        const std::uint32_t raw = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                                  (std::uint32_t(p[3]) << 24);
        rest_.remove_prefix(4);
        // A negative length reads as 2^31 or more and fails the same check.
        if (raw > 0x7FFFFFFFu || raw > rest_.size())
            return false;
        // The view points into the caller's bytes, which must outlive it; nothing is copied here.
        out = rest_.substr(0, raw);
        rest_.remove_prefix(raw);
        return true;
    }
    bool at_end() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

void put_block(std::string& out, std::string_view bytes)
{
    const auto n = static_cast<std::uint32_t>(bytes.size());
    // Low byte first, as block reads it: 300 is written as 2C 01 00 00.
    const char len[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
    out.append(len, 4);
    out.append(bytes);
}

void put_line(std::string& out, std::string_view line)
{
    out.append(line);
    out.append("\r\n");
}

// Returns false so that every failing check can end in return fail(...).
bool fail(PageDecodeError& error, PageDamage damage, std::string detail)
{
    error.damage = damage;
    error.detail = std::move(detail);
    return false;
}

}  // namespace

bool parse_decimal(std::string_view s, int& out)
{
    // Blanks and a leading '+' are stripped by hand because from_chars accepts neither: " +12 "
    // reads as 12, while a '-' is left for from_chars.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Out-of-range values and trailing characters such as "12a" fail, and `out` is written only on
    // success.
    if (ec != std::errc{} || end != s.data() + s.size())
        return false;
    out = value;
    return true;
}

bool is_plain_file_name(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool LineReader::next(std::string_view& line)
{
    if (rest_.empty())
        return false;
    const std::size_t end = rest_.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        line = rest_;
        rest_ = {};
        return true;
    }
    line = rest_.substr(0, end);
    // CR LF counts as one ending only when both bytes are there; otherwise one byte is consumed,
    // so "a\r\r\nb" yields "a", "" and "b".
    const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
    rest_.remove_prefix(end + (crlf ? 2 : 1));
    return true;
}

std::string encode_header(const PageHeader& h)
{
    std::string out;
    put_line(out, std::to_string(h.count));
    put_line(out, std::to_string(h.reserved2));
    put_line(out, h.abort_marker);
    put_line(out, std::to_string(h.reserved4));
    put_line(out, std::to_string(h.reserved5));
    put_line(out, std::to_string(h.reserved6));
    put_line(out, h.reserved7);
    put_line(out, h.reserved8);
    return out;
}

std::string encode_cells(const std::vector<ThumbCell>& cells)
{
    std::string out;
    out.reserve(cells.size() * 64);
    for (const ThumbCell& c : cells) {
        put_line(out, c.name);
        for (int v : {c.left, c.top, c.right, c.bottom, c.total, c.on_page, c.position, c.width, c.height})
            put_line(out, std::to_string(v));
        put_line(out, c.flag1);
        put_line(out, c.flag2);
    }
    return out;
}

std::string encode_page_file(const PageFile& page)
{
    const std::string header = encode_header(page.header);
    const std::string cells = encode_cells(page.cells);
    std::string out;
    // Twelve bytes for the three length fields.
    out.reserve(12 + header.size() + page.picture.size() + cells.size());
    put_block(out, header);
    put_block(out, page.picture);
    put_block(out, cells);
    return out;
}

bool decode_cells(std::string_view text, std::vector<ThumbCell>& out, PageDecodeError& error)
{
    std::size_t line_count = 0;
    std::string_view line;
    // A first pass only counts lines, so the cell count is checked against max_cells before the
    // vector is allocated.
    for (LineReader count(text); count.next(line);)
        ++line_count;
    if (line_count % lines_per_cell != 0)
        return fail(error, PageDamage::BadCellTable, "cell table is not whole cells");
    if (line_count / lines_per_cell > max_cells)
        return fail(error, PageDamage::BadCellTable, "more cells than 999 pages hold");
    std::vector<ThumbCell> cells(line_count / lines_per_cell);
    LineReader in(text);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        std::string_view l[lines_per_cell];
        for (std::string_view& field : l)
            in.next(field);
        ThumbCell& c = cells[k];
        const std::string where = "cell " + std::to_string(k + 1);
        if (!is_plain_file_name(l[0]))
            return fail(error, PageDamage::UnsafeName, where + ": not a plain file name");
        c.name = l[0];
        int* fields[] = {&c.left, &c.top, &c.right, &c.bottom, &c.total, &c.on_page, &c.position, &c.width, &c.height};
        for (int f = 0; f < 9; ++f)
            if (!parse_decimal(l[1 + f], *fields[f]))
                return fail(error, PageDamage::BadCellTable, where + ": line " + std::to_string(f + 2) + " is not a number");
        // Pages are counted by dividing by `on_page`; positions index cells.
        if (c.on_page < 1 || c.total < c.on_page || c.position < 1 || c.position > c.on_page)
            return fail(error, PageDamage::BadCellTable, where + ": counts out of range");
        c.flag1 = l[10];
        c.flag2 = l[11];
    }
    out = std::move(cells);
    return true;
}

bool decode_page_file(std::string_view bytes, PageFile& out, PageDecodeError& error)
{
    // Cleared so that a success reports PageDamage::None.
    error = {};
    Reader in(bytes);
    std::string_view header_text;
    std::string_view picture;
    std::string_view cell_text;
    if (!in.block(header_text))
        return fail(error, PageDamage::Truncated, "header length");
    std::string_view lines[header_lines];
    LineReader header_in(header_text);
    for (int k = 0; k < header_lines; ++k)
        if (!header_in.next(lines[k]))
            return fail(error, PageDamage::ShortHeader, "header has " + std::to_string(k) + " lines");
    PageHeader h;
    if (!parse_decimal(lines[0], h.count) || !parse_decimal(lines[1], h.reserved2) || !parse_decimal(lines[3], h.reserved4) ||
        !parse_decimal(lines[4], h.reserved5) || !parse_decimal(lines[5], h.reserved6))
        return fail(error, PageDamage::BadHeader, "header number");
    // The marker and the reserved texts are kept as they are, without checks.
    h.abort_marker = lines[2];
    h.reserved7 = lines[6];
    h.reserved8 = lines[7];
    if (!in.block(picture))
        return fail(error, PageDamage::Truncated, "picture length");
    if (!in.block(cell_text))
        return fail(error, PageDamage::Truncated, "cell table length");
    // The file must be exactly the three blocks; even one trailing byte is damage.
    if (!in.at_end())
        return fail(error, PageDamage::Truncated, "bytes after the cell table");
    PageFile page;
    page.header = std::move(h);
    if (!decode_cells(cell_text, page.cells, error))
        return false;
    // The picture is copied only once the cells have passed.
    page.picture.assign(picture);
    out = std::move(page);
    return true;
}

}  // namespace zolt
