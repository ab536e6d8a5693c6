// The setup-file readers, the WININIT.INI rewrite and path rules: pure
// functions over bytes.

#include "paths.h"
#include "profile.h"
#include "restart.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace rigup;

// One row of the line-reader table: the setup text, the section and key to look for, which
// matching line to return counting from zero, the value expected back ("dflt" when no line has
// that index) and how many lines without '=' the scan should report.
struct ItemCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::size_t index;
    std::string expected;
    int format_errors;
};

// Builds n copies of one byte, used to push a line past the 127-byte chunk the readers work in.
std::string Long(std::size_t n, char c = 'x')
{
    return std::string(n, c);
}

std::string Repeat(const std::string& piece, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ItemCase& c, std::ostream* os)
{
    *os << c.name;
}

class GetProfileItemCases : public testing::TestWithParam<ItemCase> {};

TEST_P(GetProfileItemCases, ReadsTheIndexedLine)
{
    const ItemCase& c = GetParam();
    // Every case passes "dflt" as the default, so an expected "dflt" means no line with that index
    // was found.
    ProfileItemScan scan = ScanProfileItem(c.text, c.section, c.key, c.index, "dflt");
    EXPECT_EQ(scan.value, c.expected);
    EXPECT_EQ(scan.format_errors, c.format_errors);
}

const std::string two_desktop = "[Desktop]\nItem1=First,first.exe\nItem2=Second,second.exe\n";
// The 138 counts the line without its newline: "Item=" (5) plus 122 bytes fills the first 127-byte
// chunk exactly, so the second chunk starts with "Item=second" and is itself a keyed line.
const std::string long_item = "[S]\nItem=" + Long(122, 'a') + "Item=second\n";  // 138 bytes

INSTANTIATE_TEST_SUITE_P(
    Lines, GetProfileItemCases,
    testing::Values(
        ItemCase{"numbered_keys_first", two_desktop, "Desktop", "Item", 0, "First,first.exe", 0},
        ItemCase{"numbered_keys_second", two_desktop, "Desktop", "Item", 1, "Second,second.exe", 0},
        ItemCase{"past_the_end_gives_default", two_desktop, "Desktop", "Item", 2, "dflt", 0},
        ItemCase{"prefix_test_without_case", "[S]\nitems=a\nITEM9=b\n", "S", "Item", 1, "b", 0},
        ItemCase{"spaces_after_equals_skipped_trailing_kept", "[S]\nItem =  First,first.exe  \n",
                 "S", "Item", 0, "First,first.exe  ", 0},
        ItemCase{"only_spaces_are_skipped", "[S]\nItem=\tx\n", "S", "Item", 0, "\tx", 0},
        ItemCase{"empty_value_is_empty", "[Install]\nRunLast=a.exe\nRunLast=\nRunLast=b.exe\n",
                 "Install", "RunLast", 1, "", 0},
        ItemCase{"header_without_case", "[install]\nRunLast=a.exe\n", "Install", "RunLast", 0, "a.exe", 0},
        ItemCase{"header_with_comment_is_no_header", "[Install] ; x\nRunLast=a.exe\n", "Install",
                 "RunLast", 0, "dflt", 0},
        ItemCase{"header_after_blank_is_no_header", " [Install]\nRunLast=a.exe\n", "Install",
                 "RunLast", 0, "dflt", 0},
        ItemCase{"bracket_ends_the_section", "[S]\nItem=a\n[junk\nItem=b\n", "S", "Item", 1, "dflt", 0},
        ItemCase{"only_the_first_of_two_sections", "[S]\nItem=a\n[T]\n[S]\nItem=b\n", "S", "Item", 1,
                 "dflt", 0},
        ItemCase{"long_line_first_127_bytes", "[S]\nItem=" + Long(195) + "\n", "S", "Item", 0, Long(122), 0},
        ItemCase{"long_line_rest_needs_the_key", "[S]\nItem=" + Long(195) + "\n", "S", "Item", 1, "dflt", 0},
        ItemCase{"long_line_rest_with_the_key_counts", long_item, "S", "Item", 1, "second", 0},
        ItemCase{"indented_line_does_not_count", "[S]\n Item=a\n", "S", "Item", 0, "dflt", 0},
        ItemCase{"comment_is_an_ordinary_line", "[S]\n;Item=a\nItem=b\n", "S", "Item", 0, "b", 0},
        ItemCase{"crlf_lines", "[S]\r\nItem=a\r\nItem=b\r\n", "S", "Item", 1, "b", 0},
        ItemCase{"no_equals_reported_and_not_counted", "[S]\nItem\nItem=a\n", "S", "Item", 0, "a", 1},
        ItemCase{"scan_goes_on_after_the_wanted_line", "[S]\nItem=a\nItemX\nItemY\n", "S", "Item", 0, "a", 2},
        ItemCase{"other_sections_are_not_scanned", "[T]\nItem\n[S]\nItem=a\n", "S", "Item", 0, "a", 0},
        ItemCase{"nul_byte_ends_the_line", std::string("[S]\nItem=a\0b\n", 13), "S", "Item", 0, "a", 0},
        ItemCase{"missing_section", "[T]\nItem=a\n", "S", "Item", 0, "dflt", 0},
        // 表 is E8 A1 A8: bytes 127 to 129 of the line, so the first chunk stops before it.
        ItemCase{"chunk_never_splits_a_character", "[S]\nItem=" + Long(121) + "\xE8\xA1\xA8\n", "S", "Item", 0,
                 Long(121), 0},
        ItemCase{"chunk_of_characters_keeps_whole_ones", "[S]\nItem=" + Repeat("\xE8\xA1\xA8", 50) + "\n", "S",
                 "Item", 0, Repeat("\xE8\xA1\xA8", 40), 0}),
    [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

// One row of the single-value reader table: text, section, key and the exact string expected,
// empty when nothing matches.
struct ValueCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadProfileStringCases : public testing::TestWithParam<ValueCase> {};

TEST_P(ReadProfileStringCases, ReadsLikeTheSystemReader)
{
    const ValueCase& c = GetParam();
    // The table expects section and key compared without case, the whole key name to match, blanks
    // around key and value dropped, surrounding quotes removed while blanks inside them stay, a
    // header with blanks and a trailing comment still accepted, and a value cut to 127 bytes.
    EXPECT_EQ(ReadProfileString(c.text, c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadProfileStringCases,
    testing::Values(
        ValueCase{"blanks_removed", "[Program]\n  title =  Zolt 3  \n", "Program", "Title", "Zolt 3"},
        ValueCase{"quotes_removed", "[Program]\nTitle=\" Zolt \"\n", "program", "TITLE", " Zolt "},
        ValueCase{"whole_key_name", "[Program]\nTitles=x\nTitle=y\n", "Program", "Title", "y"},
        ValueCase{"first_key_wins", "[Program]\nTitle=x\nTitle=y\n", "Program", "Title", "x"},
        ValueCase{"first_section_only", "[Program]\nA=1\n[Program]\nTitle=y\n", "Program", "Title", ""},
        ValueCase{"comment_skipped", "[Program]\n;Title=x\nTitle=y\n", "Program", "Title", "y"},
        ValueCase{"header_blanks", "[ Program ] ; note\r\nTitle=y\r\n", "Program", "Title", "y"},
        ValueCase{"missing_key", "[Program]\nName=y\n", "Program", "Title", ""},
        ValueCase{"missing_section", "[Install]\nTitle=y\n", "Program", "Title", ""},
        ValueCase{"cut_to_127_bytes", "[P]\nT=" + Long(200) + "\n", "P", "T", Long(127)}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(ProfileSectionNames, KeepsOnlyNamesThatFitTheList)
{
    std::string text;
    for (int i = 10; i < 40; ++i)
        text += "[Section_" + std::to_string(i) + "]\nk=v\n";
    // Each name takes 11 bytes; 23 of them fit in 255.
    auto names = ProfileSectionNames(text);
    // At 11 bytes each, 23 names take 253 bytes and a 24th would need 264, so the list ends at
    // Section_32 and the later names are left out.
    ASSERT_EQ(names.size(), 23u);
    EXPECT_EQ(names.front(), "Section_10");
    EXPECT_EQ(names.back(), "Section_32");
}

// Expected parse of one registry path; an empty root means the parse must fail, and then sub_key
// is not checked.
struct RegistryCase {
    const char* value;
    std::optional<RegRoot> root;
    const char* sub_key;
};

TEST(ParseRegistryValue, RootsAreCaseSensitive)
{
    const RegistryCase cases[] = {
        {"HKEY_LOCAL_MACHINE\\Software\\Vendor\\Product", RegRoot::LocalMachine, "Software\\Vendor\\Product"},
        {"HKEY_CURRENT_USER\\Software\\Zolt", RegRoot::CurrentUser, "Software\\Zolt"},
        {"HKEY_CLASSES_ROOT\\.qdf", RegRoot::ClassesRoot, ".qdf"},
        {"HKEY_CURRENT_USER/Any", RegRoot::CurrentUser, "Any"},  // one character skipped, whatever it is
        {"HKEY_CURRENT_USER", RegRoot::CurrentUser, ""},
        {"hkey_local_machine\\Software\\Vendor\\Product", std::nullopt, ""},
        {"HKEY_USERS\\x", std::nullopt, ""},
    };
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.value);
        auto parsed = ParseRegistryValue(c.value);
        // Only the three upper-case roots listed are recognised; lower case and HKEY_USERS give no
        // result, and a bare root gives an empty sub-key.
        ASSERT_EQ(parsed.has_value(), c.root.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->root, *c.root);
            EXPECT_EQ(parsed->sub_key, c.sub_key);
        }
    }
}

TEST(AddRenameLine, KeepsEveryOldLineAndPutsTheNewOneLast)
{
    const std::string old_text =
        "[Other]\r\nA=1\r\n"
        "[rename]\r\nNUL=/tmp/a\r\nNUL=/tmp/b\r\n/opt/p/x=/tmp/x\r\n"
        "[Later]\nB=2\n"
        "[Rename]\nNUL=/tmp/c\n";
    // Every [Rename] section, matched without case, is taken out of its place; their lines are
    // gathered in file order into one [Rename] section at the end with plain "\n" endings and the
    // new line last, while other sections keep their bytes and their "\r\n" endings.
    EXPECT_EQ(AddRenameLine(old_text, "NUL=/tmp/new"),
              "[Other]\r\nA=1\r\n"
              "[Later]\nB=2\n"
              "[Rename]\nNUL=/tmp/a\nNUL=/tmp/b\n/opt/p/x=/tmp/x\nNUL=/tmp/c\nNUL=/tmp/new\n");
}

TEST(AddRenameLine, HasNoLineOrSizeLimit)
{
    std::string text = "[Rename]\n";
    std::string expected = text;
    for (int i = 0; i < 400; ++i) {
        std::string line = "NUL=/tmp/" + std::to_string(i) + "/" + Long(150, 'p');
        text += line + "\n";
        expected += line + "\n";
    }
    expected += "NUL=/tmp/last\n";
    // 400 lines of about 160 bytes come to some 64 KB, so this guards that the input really is
    // past 32768 bytes.
    ASSERT_GT(text.size(), 32768u);
    EXPECT_EQ(AddRenameLine(text, "NUL=/tmp/last"), expected);
}

TEST(AddRenameLine, TheSameLineIsNotAddedTwice)
{
    // Duplicates are found by whole-line comparison: a line equal to an existing one, first or
    // last, leaves the text unchanged, while "xNUL=/tmp/a" only contains the new line and does not
    // block it.
    EXPECT_EQ(AddRenameLine("[Rename]\nNUL=/tmp/a\nNUL=/tmp/b\n", "NUL=/tmp/a"), "[Rename]\nNUL=/tmp/a\nNUL=/tmp/b\n");
    EXPECT_EQ(AddRenameLine("[Rename]\nNUL=/tmp/a\nNUL=/tmp/b\n", "NUL=/tmp/b"), "[Rename]\nNUL=/tmp/a\nNUL=/tmp/b\n");
    EXPECT_EQ(AddRenameLine("[Rename]\nxNUL=/tmp/a\n", "NUL=/tmp/a"), "[Rename]\nxNUL=/tmp/a\nNUL=/tmp/a\n");
}

TEST(AddRenameLine, StartsAFileOfItsOwn)
{
    // Empty text gets a fresh section; text whose last line lacks a newline gets one before the
    // new header.
    EXPECT_EQ(AddRenameLine("", "DIRNUL=/tmp/d"), "[Rename]\nDIRNUL=/tmp/d\n");
    EXPECT_EQ(AddRenameLine("[X]\nk=v", "NUL=/a"), "[X]\nk=v\n[Rename]\nNUL=/a\n");
}

TEST(DecodeSetupText, Utf8StaysShiftJisIsDecoded)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Valid UTF-8 passes through apart from a leading byte-order mark; anything else is read as
    // Shift JIS, where a second byte with the value of '\\' belongs to its character and the
    // literal '\\' between them stays. A bad pair keeps the byte after the lead (the space in
    // "a\x81 b"), and a lead byte with nothing after it still gives one replacement sequence.
    const Case cases[] = {
        {"ascii", "[Program]\r\nTitle=Zolt\\x\r\n", "[Program]\r\nTitle=Zolt\\x\r\n"},
        {"utf-8 kept", "Title=\xE8\xA1\xA8\xE7\xA4\xBA", "Title=\xE8\xA1\xA8\xE7\xA4\xBA"},
        {"byte-order mark dropped", "\xEF\xBB\xBF[S]", "[S]"},
        // ソフト表示: 83 5C 83 74 83 67 95 5C 8E A6; two of them end in the byte of '\\'.
        {"shift-jis with 5C second bytes", "F=\x83\x5C\x83\x74\x83\x67\\\x95\x5C\x8E\xA6",
         "F=\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\\\xE8\xA1\xA8\xE7\xA4\xBA"},
        {"half-width katakana", "\xBF\xCC\xC4", "\xEF\xBD\xBF\xEF\xBE\x8C\xEF\xBE\x84"},
        {"bad second byte", "a\x81 b", "a\xEF\xBF\xBD b"},
        {"lead byte at the end", "a\x83", "a\xEF\xBF\xBD"},
        {"overlong utf-8 is not utf-8", "\xC0\xAF", "\xEF\xBE\x80\xEF\xBD\xAF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeSetupText(c.bytes), c.text) << c.name;
}

TEST(Paths, RootAndInside)
{
    // Dot segments and repeated slashes are resolved first, and ".." at the root stays there, so
    // all five name "/"; relative paths and the empty string are never the root.
    for (const char* root : {"/", "//", "/./", "/tmp/../", "/../"})
        EXPECT_TRUE(IsRootFolder(root)) << root;
    for (const char* other : {"/opt/", "opt/", "", "./"})
        EXPECT_FALSE(IsRootFolder(other)) << other;

    // IsInside means strictly below: the folder itself, even spelled with "." segments, is not
    // inside, ".." segments are resolved before comparing, the base works with or without its
    // trailing slash, and a sibling sharing the name prefix ("appsx") is outside.
    EXPECT_TRUE(IsInside("/a/apps/Group/", "/a/apps/"));
    EXPECT_TRUE(IsInside("/a/apps/G/Sub", "/a/apps"));
    EXPECT_FALSE(IsInside("/a/apps/", "/a/apps/"));
    EXPECT_FALSE(IsInside("/a/apps/./", "/a/apps/"));
    EXPECT_FALSE(IsInside("/a/apps/../", "/a/apps/"));
    EXPECT_FALSE(IsInside("/a/apps/G/../../x/", "/a/apps/"));
    EXPECT_FALSE(IsInside("/a/appsx/", "/a/apps/"));
}

}  // namespace
