#pragma once
// Thumbnail page file: the codec only, bytes in and out, no files.
//
// Layout (little-endian, nothing between the blocks, nothing after them):
//
//   offset          size  content
//   0               4     signed 32-bit length L1 of the header text
//   4               L1    header text: 8 lines
//   4 + L1          4     signed 32-bit length L2 of the page picture
//   8 + L1          L2    page picture (a whole JPEG or BMP file)
//   8 + L1 + L2     4     signed 32-bit length L3 of the cell table
//   12 + L1 + L2    L3    cell table text: 12 lines per thumbnail
//
// Texts are lines ended by CR LF; a reader also takes a lone CR or LF.
// Header lines: count, reserved int, abort marker, three reserved ints, two
// reserved texts. Cell lines: name, left, top, right, bottom, pictures in
// the folder, pictures on its page, position on the page (from 1), picture
// width, picture height, "dmyflag1", "dmyflag2".
//
// Every page file is taken as hostile: each length is checked against the
// bytes that remain before anything is copied, and a cell whose name is not
// a plain file name makes the page damaged, so no later delete, rename or
// copy can be led outside the picture folder.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

inline constexpr std::string_view abort_text = "abort";
inline constexpr int lines_per_cell = 12;

struct PageHeader {
    int count = 0;               // SamnaileCount when the page was written
    int reserved2 = 0;
    std::string abort_marker;    // "abort" or empty
    int reserved4 = 0;
    int reserved5 = 0;
    int reserved6 = 0;
    std::string reserved7;
    std::string reserved8;
    bool operator==(const PageHeader&) const = default;
};

struct ThumbCell {
    std::string name;  // file name without folder, as bytes
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int total = 0;     // pictures in the folder when built
    int on_page = 0;   // pictures on this thumbnail's page
    int position = 0;  // on its page, from 1
    int width = 0;     // of the picture
    int height = 0;
    std::string flag1 = "dmyflag1";
    std::string flag2 = "dmyflag2";
    bool operator==(const ThumbCell&) const = default;
};

struct PageFile {
    PageHeader header;
    std::string picture;  // the encoded page picture
    std::vector<ThumbCell> cells;
};

enum class PageDamage {
    None,
    Truncated,      // a length runs past the end, is negative, or bytes follow the last block
    ShortHeader,    // fewer than 8 header lines
    BadHeader,      // a header number that is not a decimal integer
    BadCellTable,   // not whole cells, a field that is not a number, impossible counts
    UnsafeName,     // a cell names something other than a plain file in the folder
};

struct PageDecodeError {
    PageDamage damage = PageDamage::None;
    std::string detail;  // which field, for the record
};

// A name that can only mean a file directly in the picture folder: not
// empty, not "." or "..", no '/', '\\' or NUL.
bool is_plain_file_name(std::string_view name);

// A decimal 32-bit integer, blanks around it allowed.
bool parse_decimal(std::string_view text, int& out);

// Walks text line by line; a line ends at CR LF, CR or LF, a last line
// without an ending counts, an ending at the very end adds no empty line.
// Nothing is copied, so a hostile text of line ends costs no memory.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}
    bool next(std::string_view& line);

private:
    std::string_view rest_;
};

// The cells of 999 pages of 300 pictures: no real cell table holds more.
inline constexpr std::size_t max_cells = 999u * 300u;

std::string encode_header(const PageHeader& header);
std::string encode_cells(const std::vector<ThumbCell>& cells);
std::string encode_page_file(const PageFile& page);

// Splits the three blocks and parses header and cells. The picture block is
// handed out as it is: decoding it is the caller's, by the save mode.
bool decode_page_file(std::string_view bytes, PageFile& out, PageDecodeError& error);

bool decode_cells(std::string_view text, std::vector<ThumbCell>& out, PageDecodeError& error);

}  // namespace zolt
