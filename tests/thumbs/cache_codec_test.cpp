// Page file, definition file and cache names against bytes written out by hand.

#include <gtest/gtest.h>

#include <string>

#include "mDialogs/cache/cache_names.h"
#include "mDialogs/cache/definition_file.h"
#include "mDialogs/cache/page_file.h"

namespace zolt {
namespace {

using namespace std::string_literals;

// Header of a finished page at 100 per page: 23 bytes.
const std::string kHeader = "100\r\n0\r\n\r\n0\r\n0\r\n0\r\n\r\n\r\n";
// One cell of a 300 x 100 picture at (20, 30), thumbnail 90 x 30: 63 bytes.
const std::string kCell = "a.jpg\r\n20\r\n30\r\n110\r\n60\r\n1\r\n1\r\n1\r\n300\r\n100\r\ndmyflag1\r\ndmyflag2\r\n";
// Each block is a 4-byte little-endian length followed by that many bytes: 23 for the header, 8
// for the picture and 63 (0x3f) for the cell table. The s suffix keeps the embedded NUL bytes,
// which a plain char pointer would cut off.
const std::string kFile = "\x17\0\0\0"s + kHeader + "\x08\0\0\0JPEGDATA"s + "\x3f\0\0\0"s + kCell;

// Fields left unset stay default, which matches the zeros and blank lines in kHeader. Right and
// bottom are left plus 90 and top plus 30, giving 110 and 60.
PageFile sample_page()
{
    PageFile p;
    p.header.count = 100;
    p.picture = "JPEGDATA";
    ThumbCell c;
    c.name = "a.jpg";
    c.left = 20, c.top = 30, c.right = 110, c.bottom = 60;
    c.total = 1, c.on_page = 1, c.position = 1;
    c.width = 300, c.height = 100;
    p.cells.push_back(c);
    return p;
}

TEST(PageFile, WritesTheThreeBlocksByteForByte)
{
    // These guard the length prefixes typed by hand into kFile, 0x17 and 0x3f.
    ASSERT_EQ(kHeader.size(), 23u);
    ASSERT_EQ(kCell.size(), 63u);
    EXPECT_EQ(encode_page_file(sample_page()), kFile);
}

TEST(PageFile, ReadsTheHandWrittenFile)
{
    PageFile p;
    PageDecodeError e;
    ASSERT_TRUE(decode_page_file(kFile, p, e)) << e.detail;
    EXPECT_EQ(p.header, sample_page().header);
    EXPECT_EQ(p.picture, "JPEGDATA");
    ASSERT_EQ(p.cells.size(), 1u);
    EXPECT_EQ(p.cells[0], sample_page().cells[0]);
}

TEST(PageFile, CarriesAbortMarkerAndReservedValuesOver)
{
    // Header lines: count, reserved, marker, three reserved, two texts.
    const std::string header = "50\r\n7\r\nabort\r\n-3\r\n4\r\n5\r\nsix\r\nseven\r\n";
    // The header is 36 bytes, 0x24, and is followed by a zero-length picture and a zero-length
    // cell table. Re-encoding must reproduce the bytes exactly, so the reserved and marker fields
    // survive a round trip.
    const std::string file = "\x24\0\0\0"s + header + "\0\0\0\0"s + "\0\0\0\0"s;
    ASSERT_EQ(header.size(), 0x24u);
    PageFile p;
    PageDecodeError e;
    ASSERT_TRUE(decode_page_file(file, p, e)) << e.detail;
    EXPECT_EQ(p.header.count, 50);
    EXPECT_EQ(p.header.reserved2, 7);
    EXPECT_EQ(p.header.abort_marker, "abort");
    EXPECT_EQ(p.header.reserved4, -3);
    EXPECT_EQ(p.header.reserved5, 4);
    EXPECT_EQ(p.header.reserved6, 5);
    EXPECT_EQ(p.header.reserved7, "six");
    EXPECT_EQ(p.header.reserved8, "seven");
    EXPECT_TRUE(p.cells.empty());
    EXPECT_EQ(encode_page_file(p), file);
}

TEST(PageFile, TakesLinesEndedByLoneCrOrLf)
{
    for (const std::string& eol : {"\n"s, "\r"s}) {
        std::string header = "100" + eol + "0" + eol + eol + "0" + eol + "0" + eol + "0" + eol + eol + eol;
        std::string cell = "b.bmp" + eol;
        for (const char* v : {"1", "2", "3", "4", "5", "5", "2", "8", "9", "dmyflag1", "dmyflag2"})
            cell += v + eol;
        std::string file;
        // With LF endings the header is 15 bytes and the cell is small, so one low byte plus three
        // zeros is enough for each length. An empty picture block sits between them.
        file += char(header.size()) + "\0\0\0"s + header + "\0\0\0\0"s + char(cell.size()) + "\0\0\0"s + cell;
        PageFile p;
        PageDecodeError e;
        ASSERT_TRUE(decode_page_file(file, p, e)) << e.detail;
        ASSERT_EQ(p.cells.size(), 1u);
        EXPECT_EQ(p.cells[0].name, "b.bmp");
        EXPECT_EQ(p.cells[0].position, 2);
        EXPECT_EQ(p.cells[0].height, 9);
    }
}

std::string with_cell_name(const std::string& name)
{
    // substr(5) removes the five bytes of "a.jpg" but keeps its line ending, so the cell keeps its
    // twelve lines. For example, ".." gives a 60-byte cell. The single-byte length holds as long
    // as the cell stays below 256 bytes.
    std::string cell = name + kCell.substr(5);
    return "\x17\0\0\0"s + kHeader + "\0\0\0\0"s + char(cell.size()) + "\0\0\0"s + cell;
}

TEST(PageFile, RefusesHostileFiles)
{
    struct Case {
        const char* what;
        std::string bytes;
        PageDamage damage;
    };
    const std::string seven_lines = "100\r\n0\r\n\r\n0\r\n0\r\n0\r\n\r\n";
    std::string bad_count_cell = kCell;
    // This replaces the three 1s after 60 with 0, 0, 1. The replacement is the same length, so the
    // cell stays 63 bytes and its 0x3f prefix remains true.
    bad_count_cell.replace(bad_count_cell.find("1\r\n1\r\n1\r\n"), 9, "0\r\n0\r\n1\r\n");
    std::string letters_cell = kCell;
    letters_cell.replace(letters_cell.find("300"), 3, "3x0");
    // Both 0xffffffff (read as -1) and 0x7fffffff must be reported as Truncated. A header prefix
    // of 0x18 asks for one byte more than the 23 that follow. Appending "x\r\n" adds a thirteenth
    // cell line, making the prefix 0x42, that is 63 plus 3. A single byte after the cell table is
    // also reported as Truncated.
    const Case cases[] = {
        {"empty file", "", PageDamage::Truncated},
        {"three bytes", "\x17\0\0"s, PageDamage::Truncated},
        {"negative header length", "\xff\xff\xff\xff"s + kHeader, PageDamage::Truncated},
        {"huge header length", "\xff\xff\xff\x7f"s + kHeader, PageDamage::Truncated},
        {"header longer than the file", "\x18\0\0\0"s + kHeader, PageDamage::Truncated},
        {"seven header lines", char(seven_lines.size()) + "\0\0\0"s + seven_lines + "\0\0\0\0\0\0\0\0"s,
         PageDamage::ShortHeader},
        {"count not a number", "\x17\0\0\0"s + "1x0" + kHeader.substr(3) + "\0\0\0\0\0\0\0\0"s, PageDamage::BadHeader},
        {"no picture length", "\x17\0\0\0"s + kHeader + "\x08\0"s, PageDamage::Truncated},
        {"negative picture length", "\x17\0\0\0"s + kHeader + "\xf8\xff\xff\xff"s + "JPEGDATA" + "\0\0\0\0"s,
         PageDamage::Truncated},
        {"picture past the end", "\x17\0\0\0"s + kHeader + "\x09\0\0\0JPEGDATA"s, PageDamage::Truncated},
        {"no cell length", "\x17\0\0\0"s + kHeader + "\x08\0\0\0JPEGDATA"s, PageDamage::Truncated},
        {"cell table one byte short", kFile.substr(0, kFile.size() - 1), PageDamage::Truncated},
        {"bytes after the cell table", kFile + "x", PageDamage::Truncated},
        {"13 cell lines", "\x17\0\0\0"s + kHeader + "\0\0\0\0"s + "\x42\0\0\0"s + kCell + "x\r\n", PageDamage::BadCellTable},
        {"per page 0", "\x17\0\0\0"s + kHeader + "\0\0\0\0"s + "\x3f\0\0\0"s + bad_count_cell, PageDamage::BadCellTable},
        {"width not a number", "\x17\0\0\0"s + kHeader + "\0\0\0\0"s + "\x3f\0\0\0"s + letters_cell,
         PageDamage::BadCellTable},
        {"parent folder", with_cell_name(".."), PageDamage::UnsafeName},
        {"this folder", with_cell_name("."), PageDamage::UnsafeName},
        {"empty name", with_cell_name(""), PageDamage::UnsafeName},
        {"up and out", with_cell_name("../a.jpg"), PageDamage::UnsafeName},
        {"absolute", with_cell_name("/etc/passwd"), PageDamage::UnsafeName},
        {"sub folder", with_cell_name("sub/a.jpg"), PageDamage::UnsafeName},
        {"backslash", with_cell_name("..\\a.jpg"), PageDamage::UnsafeName},
        {"NUL", with_cell_name("a.jpg\0x"s), PageDamage::UnsafeName},
    };
    for (const Case& c : cases) {
        PageFile p;
        // Presetting count to 77 shows whether a refused decode wrote any part of the output.
        p.header.count = 77;
        PageDecodeError e;
        EXPECT_FALSE(decode_page_file(c.bytes, p, e)) << c.what;
        EXPECT_EQ(e.damage, c.damage) << c.what << ": " << e.detail;
        EXPECT_EQ(p.header.count, 77) << c.what << ": a refused file leaves the output alone";
    }
}

TEST(PageFile, MoreCellsThan999PagesHoldAreRefusedUnread)
{
    // Each cell here is twelve bare LF lines, 12 bytes. The length prefix, 12 times (max_cells
    // plus 1), is written little-endian as 7c e0 36 00, and the assert ties it to 299,701 cells.
    const std::string cells(12 * (max_cells + 1), '\n');
    const std::string file = "\x17\0\0\0"s + kHeader + "\0\0\0\0"s + "\x7c\xe0\x36\0"s + cells;
    ASSERT_EQ(cells.size(), 0x36e07cu);  // 12 * 299,701
    PageFile p;
    PageDecodeError e;
    EXPECT_FALSE(decode_page_file(file, p, e));
    EXPECT_EQ(e.damage, PageDamage::BadCellTable);
    EXPECT_EQ(e.detail, "more cells than 999 pages hold");
}

TEST(PageFile, NamesWithDotsAndShiftJisBytesArePlain)
{
    // Names with leading, repeated or trailing dots, and names with bytes above 0x7F, are
    // accepted. Only ".", "..", empty names, separators and NUL appear among the refused names.
    for (const std::string& name : {"...jpg"s, "a..b.jpg"s, ".hidden.jpg"s, "\x83\x65\x83\x58\x83\x67.jpg"s}) {
        PageFile p;
        PageDecodeError e;
        EXPECT_TRUE(decode_page_file(with_cell_name(name), p, e)) << name << ": " << e.detail;
    }
}

TEST(DefinitionFile, WritesSevenLines)
{
    // All-default values encode with the third line as 1 while every other number is 0, followed
    // by two empty text lines.
    EXPECT_EQ(encode_definition({}), "0\r\n0\r\n1\r\n0\r\n0\r\n\r\n\r\n");
    DefinitionValues v{105, 480, 3, 7, 8, "/home/u/copies/", "r"};
    EXPECT_EQ(encode_definition(v), "105\r\n480\r\n3\r\n7\r\n8\r\n/home/u/copies/\r\nr\r\n");
}

// Values are stored line by line until the first bad one. Page 0 and page 1000 are refused and
// page 999 is accepted. A successful decode that lacks the two text lines sets them to empty,
// replacing "old". An empty text changes nothing.
TEST(DefinitionFile, ReadsAndKeepsWhatWasReadOnFailure)
{
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        DefinitionValues expect;
    };
    const DefinitionValues before{9, 9, 9, 9, 9, "old", "old"};
    const Case cases[] = {
        {"whole file", "105\r\n480\r\n3\r\n7\r\n8\r\n/c/\r\nr\r\n", true, {105, 480, 3, 7, 8, "/c/", "r"}},
        {"lone LF and no texts", "104\n0\n2\n0\n0\n", true, {104, 0, 2, 0, 0, "", ""}},
        {"third value broken", "105\r\n480\r\nx\r\n", false, {105, 480, 9, 9, 9, "old", "old"}},
        {"page 0", "105\r\n1\r\n0\r\n0\r\n0\r\n", false, {105, 1, 9, 9, 9, "old", "old"}},
        {"page 1000", "105\r\n1\r\n1000\r\n0\r\n0\r\n", false, {105, 1, 9, 9, 9, "old", "old"}},
        {"page 999", "105\r\n1\r\n999\r\n0\r\n0\r\n", true, {105, 1, 999, 0, 0, "", ""}},
        {"empty", "", false, before},
    };
    for (const Case& c : cases) {
        DefinitionValues v = before;
        EXPECT_EQ(decode_definition(c.text, v), c.ok) << c.what;
        EXPECT_EQ(v, c.expect) << c.what;
    }
}

// The page number, padded to three digits, replaces the last extension of the file name or is
// added when there is none. "/p/a.001.x" keeps its inner ".001", and the dot in "/p.d" belongs to
// the folder, so it is ignored.
TEST(CacheNames, PagesAreThreeDigitExtensions)
{
    struct Case {
        const char* base;
        int page;
        const char* name;
    };
    const Case cases[] = {
        {"/p/ImgList.001", 1, "/p/ImgList.001"},   {"/p/ImgList.001", 10, "/p/ImgList.010"},
        {"/p/ImgList.001", 12, "/p/ImgList.012"},  {"/p/ImgList.001", 100, "/p/ImgList.100"},
        {"/p/ImgList.001", 345, "/p/ImgList.345"}, {"/p/ImgList.001", 999, "/p/ImgList.999"},
        {"/p.d/ImgList", 2, "/p.d/ImgList.002"},   {"/p/a.001.x", 3, "/p/a.001.003"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_file_name(c.base, c.page), c.name) << c.base << " " << c.page;
}

TEST(CacheNames, LocationsOnOrdinaryAndReadOnlyDrives)
{
    struct Case {
        const char* what;
        const char* name;
        bool read_only;
        const char* label;
        const char* base;
        const char* ini;
    };
    const Case cases[] = {
        {"default", "ImgList.001", false, "", "/pics/ImgList.001", "/pics/SamNaile.ini"},
        {".001 in the middle", "Thumbs.001.dat", false, "", "/pics/Thumbs.001.001", "/pics/SamNaile.ini"},
        {"disc PHOTOS", "ImgList.001", true, "PHOTOS", "/tmp/PHOTOS.001", "/tmp/SamNaile.ini"},
        {"label with extension", "ImgList.001", true, "DISC.V2", "/tmp/DISC.001", "/tmp/SamNaile.ini"},
        {"no label", "ImgList.001", true, "", "/tmp/ImgList.001", "/tmp/SamNaile.ini"},
    };
    for (const Case& c : cases) {
        const CacheLocations l = cache_locations("/pics/", c.name, c.read_only, c.label, "/tmp/");
        EXPECT_EQ(l.cache_base_path, c.base) << c.what;
        EXPECT_EQ(l.definition_file_path, c.ini) << c.what;
    }
}

// A null or empty value falls back to "/tmp/". Any other value gets exactly one trailing slash.
TEST(CacheNames, TemporaryFolder)
{
    EXPECT_EQ(temporary_folder(nullptr), "/tmp/");
    EXPECT_EQ(temporary_folder(""), "/tmp/");
    EXPECT_EQ(temporary_folder("/var/tmp"), "/var/tmp/");
    EXPECT_EQ(temporary_folder("/run/user/1000/"), "/run/user/1000/");
}

}  // namespace
}  // namespace zolt
