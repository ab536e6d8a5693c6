/*
 * Checks parse_help_file, which reads the "%zolt-help 1" text format into a document holding a
 * window title, topics opened by "==" headings, per-topic keywords and a sorted keyword index,
 * plus line-numbered warning notes. Two table-driven suites cover it: content cases compare every
 * parsed topic and note with expectations, and error cases check that a refused file yields its
 * error code with no topics and no index. Further tests push the file, topic, keyword and length
 * limits taken from zolt's constants, the index order, three hundred random inputs and the help
 * file shipped in the resources folder.
 */
#include "editor/help/help_file.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using zolt::HelpError;
using zolt::HelpNote;
using zolt::HelpWarning;
using zolt::parse_help_file;

// One expected topic, compared field by field with the parsed one so a failure names both the
// topic and the field.
struct TopicExpectation {
    QString title;
    QString body;
    QStringList keywords;
};

// name also becomes the generated test's suffix, so it may hold only letters, digits and
// underscores.
struct ContentCase {
    const char* name;
    QByteArray input;
    QString window_title;
    std::vector<TopicExpectation> topics;
    // Expected in order, each pairing a 1-based line number with a warning; the whole vector is
    // compared, so count and order both matter.
    std::vector<HelpNote> notes;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ContentCase& c, std::ostream* os)
{
    *os << c.name;
}

class HelpFileContent : public testing::TestWithParam<ContentCase> {};

TEST_P(HelpFileContent, ReadsTopicsKeywordsAndNotes)
{
    const ContentCase& c = GetParam();
    const auto result = parse_help_file(c.input);
    // The error is streamed as an int so a failing case shows which code came back.
    ASSERT_TRUE(result.ok()) << static_cast<int>(result.error);
    EXPECT_EQ(result.document.title, c.window_title);
    // Fatal here so the loop below never indexes past the parsed topics.
    ASSERT_EQ(result.document.topics.size(), c.topics.size());
    for (size_t i = 0; i < c.topics.size(); ++i) {
        const auto& got = result.document.topics[i];
        EXPECT_EQ(got.title, c.topics[i].title) << "topic " << i;
        EXPECT_EQ(got.body, c.topics[i].body) << "topic " << i;
        EXPECT_EQ(got.keywords, c.topics[i].keywords) << "topic " << i;
    }
    EXPECT_EQ(result.notes, c.notes);
}

// Traced examples: a leading byte order mark goes and CRLF becomes LF; only a line's leading "%%"
// turns into "%", and "%#" opens a comment even without a space; body lines lose trailing
// whitespace but keep their indent, and blank lines go from the body's ends only; "=" runs are cut
// from both ends of a heading, so "== = =" is empty; keywords split on ";" or "；", are trimmed,
// skip empty pieces and keep the first of a repeat; control bytes vanish but tab stays; each bad
// UTF-8 byte becomes one U+FFFD.
const ContentCase kContentCases[] = {
    {"Minimal", "%zolt-help 1\n== 骨を描く\n左クリックで始めます。\n", "",
     {{"骨を描く", "左クリックで始めます。", {}}}, {}},
    {"NoFinalNewline", "%zolt-help 1\n== A\ntext", "", {{"A", "text", {}}}, {}},
    {"ByteOrderMarkAndCrLf", "\xEF\xBB\xBF%zolt-help 1\r\n== A\r\none\r\ntwo\r\n", "",
     {{"A", "one\ntwo", {}}}, {}},
    {"TitleCommentsAndEscapedPercent",
     "%zolt-help 1\n%title Quillwork ヘルプ\n%# a comment\n== A\n%% 100%%\n%#another\nx\n", "Quillwork ヘルプ",
     {{"A", "% 100%%\nx", {}}}, {}},
    {"BodyKeepsInnerBlankLinesAndIndentDropsOuterOnesAndTrailingBlanks",
     "%zolt-help 1\n== A\n\n\n  indented  \n\nlast\t\n\n\n== B\n", "",
     {{"A", "  indented\n\nlast", {}}, {"B", "", {}}}, {}},
    {"HeadingDecorationsAreStripped", "%zolt-help 1\n==  実行 ==\n===トルク===\n", "",
     {{"実行", "", {}}, {"トルク", "", {}}}, {}},
    {"KeywordsSplitTrimmedDeduplicatedAcrossLines",
     "%zolt-help 1\n== A\n%keywords 実行; 中断 ;;終了\n%keywords 中断；トルク ; \nbody\n", "",
     {{"A", "body", {"実行", "中断", "終了", "トルク"}}}, {}},
    {"TabSeparatesDirectiveName", "%zolt-help 1\n== A\n%keywords\tF1\n", "", {{"A", "", {"F1"}}}, {}},
    {"TextBeforeFirstTopicIsSkipped", "%zolt-help 1\nstray\n\n== A\nx\n", "", {{"A", "x", {}}},
     {{2, HelpWarning::TextOutsideTopic}}},
    {"KeywordsBeforeFirstTopicAreSkipped", "%zolt-help 1\n%keywords k\n== A\n", "", {{"A", "", {}}},
     {{2, HelpWarning::KeywordsOutsideTopic}}},
    {"TitleAfterATopicIsSkipped", "%zolt-help 1\n== A\n%title late\n", "", {{"A", "", {}}},
     {{3, HelpWarning::MisplacedTitle}}},
    {"UnknownDirectiveIsSkipped", "%zolt-help 1\n== A\n%image cat.png\nx\n", "", {{"A", "x", {}}},
     {{3, HelpWarning::UnknownDirective}}},
    {"EmptyTitleIsKept", "%zolt-help 1\n==\nx\n== = =\n", "", {{"", "x", {}}, {"", "", {}}},
     {{2, HelpWarning::EmptyTitle}, {4, HelpWarning::EmptyTitle}}},
    {"ControlCharactersAreDropped", QByteArray("%zolt-help 1\n== A\x01\x7F\nx\0y\x1B\tz\n", 28), "",
     {{"A", "xy\tz", {}}}, {}},
    {"BrokenUtf8BecomesReplacementCharacters", "%zolt-help 1\n== A\xFF\xFE\nx\xC3\n", "",
     {{QStringLiteral("A\uFFFD\uFFFD"), QStringLiteral("x\uFFFD"), {}}}, {}},
};

// Each instance is named after its case instead of a running number.
INSTANTIATE_TEST_SUITE_P(Cases, HelpFileContent, testing::ValuesIn(kContentCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    QByteArray input;
    HelpError error;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class HelpFileErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(HelpFileErrors, RefusesTheFile)
{
    // A refused file must come back with no topics and no index, however much of it was read
    // before the error.
    const auto result = parse_help_file(GetParam().input);
    EXPECT_EQ(result.error, GetParam().error);
    EXPECT_TRUE(result.document.topics.empty());
    EXPECT_TRUE(result.document.index.empty());
}

// The signature must open the file, after an optional byte order mark, and be followed by a space
// and a number; a higher number gives UnsupportedVersion rather than NotAHelpFile, and a valid
// signature with no "==" heading gives NoTopics. In OneByteTooLarge, kHelpMaxFileBytes bytes of
// text sit on top of the 18 bytes of header lines.
const ErrorCase kErrorCases[] = {
    {"Empty", "", HelpError::NotAHelpFile},
    {"PlainText", "hello\n== A\n", HelpError::NotAHelpFile},
    {"SignatureNotFirst", "\n%zolt-help 1\n== A\n", HelpError::NotAHelpFile},
    {"SignatureGluedToMore", "%zolt-helpx 1\n== A\n", HelpError::NotAHelpFile},
    {"NoVersion", "%zolt-help\n== A\n", HelpError::NotAHelpFile},
    {"VersionNotANumber", "%zolt-help one\n== A\n", HelpError::NotAHelpFile},
    {"NewerVersion", "%zolt-help 2\n== A\n", HelpError::UnsupportedVersion},
    {"BinaryAfterBom", "\xEF\xBB\xBF\x00\x01\x02", HelpError::NotAHelpFile},
    {"SignatureOnly", "%zolt-help 1\n", HelpError::NoTopics},
    {"NoHeading", "%zolt-help 1\n%title T\ntext\n%keywords k\n", HelpError::NoTopics},
    {"OneByteTooLarge", "%zolt-help 1\n== A\n" + QByteArray(zolt::kHelpMaxFileBytes, 'x'), HelpError::TooLarge},
};

INSTANTIATE_TEST_SUITE_P(Cases, HelpFileErrors, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HelpFileLimits, FileOfExactlyTheLimitIsRead)
{
    QByteArray bytes = "%zolt-help 1\n== A\n";
    // The 18-byte header is padded with newlines to exactly kHelpMaxFileBytes, so the limit is
    // inclusive; the padding is only trailing blank lines and adds no text.
    bytes += QByteArray(zolt::kHelpMaxFileBytes - bytes.size(), '\n');
    EXPECT_TRUE(parse_help_file(bytes).ok());
}

TEST(HelpFileLimits, TopicsBeyondTheLimitAreSkippedWithTheirText)
{
    QByteArray bytes = "%zolt-help 1\n";
    for (int i = 0; i <= zolt::kHelpMaxTopics; ++i)
        bytes += "== T" + QByteArray::number(i) + "\n%keywords k\nbody\n";
    const auto result = parse_help_file(bytes);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.document.topics.size(), static_cast<size_t>(zolt::kHelpMaxTopics));
    EXPECT_EQ(result.document.topics.back().title, "T" + QString::number(zolt::kHelpMaxTopics - 1));
    EXPECT_EQ(result.document.topics.back().body, "body");
    // The dropped topic's keyword and body raise no notes of their own, and the index keeps one
    // entry per kept topic.
    EXPECT_EQ(result.document.index.size(), static_cast<size_t>(zolt::kHelpMaxTopics));
    const std::vector<HelpNote> notes{{2 + 3 * zolt::kHelpMaxTopics, HelpWarning::TooManyTopics}};
    EXPECT_EQ(result.notes, notes);
}

TEST(HelpFileLimits, KeywordsBeyondTheLimitAreSkipped)
{
    QByteArray list;
    for (int i = 0; i <= zolt::kHelpMaxKeywordsPerTopic; ++i)
        list += "k" + QByteArray::number(i) + ";";
    const auto result = parse_help_file("%zolt-help 1\n== A\n%keywords " + list + "\n");
    ASSERT_TRUE(result.ok());
    const auto& keywords = result.document.topics.at(0).keywords;
    ASSERT_EQ(keywords.size(), zolt::kHelpMaxKeywordsPerTopic);
    EXPECT_EQ(keywords.back(), "k" + QString::number(zolt::kHelpMaxKeywordsPerTopic - 1));
    const std::vector<HelpNote> notes{{3, HelpWarning::TooManyKeywords}};
    EXPECT_EQ(result.notes, notes);
}

TEST(HelpFileLimits, LongLinesAndTitlesAreCutWithoutSplittingACharacter)
{
    // U+1F9B4 (bone) is a surrogate pair in UTF-16; the cut must not leave half of it.
    const QByteArray bone = "\xF0\x9F\xA6\xB4";
    // The 'a's fill kHelpMaxLineChars - 1 UTF-16 units and the bone would take the next two, so a
    // cut at kHelpMaxLineChars falls inside the pair; the reader drops the whole character and
    // everything after it.
    const QByteArray long_line = QByteArray(zolt::kHelpMaxLineChars - 1, 'a') + bone + "tail";
    // Fifty units over the limit, cut back to exactly kHelpMaxTitleChars.
    const QByteArray long_title = QByteArray(zolt::kHelpMaxTitleChars + 50, 'T');
    const auto result = parse_help_file("%zolt-help 1\n== " + long_title + "\n" + long_line + "\n");
    ASSERT_TRUE(result.ok());
    const auto& topic = result.document.topics.at(0);
    EXPECT_EQ(topic.title, QString(zolt::kHelpMaxTitleChars, u'T'));
    EXPECT_EQ(topic.body, QString(zolt::kHelpMaxLineChars - 1, u'a'));
    const std::vector<HelpNote> notes{{2, HelpWarning::TitleTooLong}, {3, HelpWarning::LineTooLong}};
    EXPECT_EQ(result.notes, notes);
}

TEST(HelpFileIndex, SortsKeywordsAndListsASharedKeywordOncePerTopic)
{
    const auto result = parse_help_file(
        "%zolt-help 1\n"
        "== A\n%keywords cherry; Banana; 実行\n"
        "== B\n%keywords apple; banana; 実行\n");
    ASSERT_TRUE(result.ok());
    // Entries are ordered without regard to case ("apple" before "Banana"), keywords differing
    // only in case stay apart, and a keyword shared by two topics gets one entry per topic.
    const std::vector<zolt::HelpIndexEntry> expected{
        {"apple", 1}, {"Banana", 0}, {"banana", 1}, {"cherry", 0}, {"実行", 0}, {"実行", 1},
    };
    EXPECT_EQ(result.document.index, expected);
}

TEST(HelpFileHostile, RandomBytesNeverBreakTheReader)
{
    // The fixed seed makes every round repeat exactly, so a failing round can be reproduced.
    std::mt19937 random(20240601);
    // Mixes characters the format gives meaning to with non-ASCII bytes; sizeof counts the closing
    // NUL, hence the minus one below.
    static constexpr char letters[] = "=%;\n\r\t ab\xE5\xAE\x9F\xEF\xBB\xBF\x00\xFF#";
    const QByteArray alphabet(letters, sizeof letters - 1);  // the inner NUL included
    for (int round = 0; round < 300; ++round) {
        // Every third round (0, 3, 6, …) has no signature, so about a hundred rounds exercise
        // refusal.
        QByteArray bytes = round % 3 == 0 ? QByteArray() : QByteArray("%zolt-help 1\n");
        const int length = static_cast<int>(random() % 2000);
        for (int i = 0; i < length; ++i) {
            const auto r = random();
            // An odd r picks an alphabet character from its upper bits; an even r gives its bits 8
            // to 15 as a raw byte, so about half the bytes are arbitrary.
            bytes += (r & 1) ? alphabet.at(static_cast<qsizetype>((r >> 1) % alphabet.size())) : static_cast<char>(r >> 8);
        }
        const auto result = parse_help_file(bytes);
        if (!result.ok()) {
            EXPECT_TRUE(result.document.topics.empty());
            continue;
        }
        // An accepted file must have at least one topic, every index entry must point into the
        // topic list, and no control character other than tab and newline may survive in a title
        // or body.
        EXPECT_FALSE(result.document.topics.empty());
        for (const auto& entry : result.document.index) {
            ASSERT_GE(entry.topic, 0);
            ASSERT_LT(static_cast<size_t>(entry.topic), result.document.topics.size());
        }
        for (const auto& topic : result.document.topics)
            for (const QString& text : {topic.title, topic.body})
                for (QChar c : text)
                    ASSERT_TRUE(c.unicode() >= 0x20 || c == u'\t' || c == u'\n') << "round " << round;
    }
}

TEST(ShippedHelpFile, ReadsCleanlyAndIndexesEveryCommand)
{
    // ZOLT_RESOURCES_DIR is joined to the file name by string-literal concatenation, so it must
    // expand to a string literal.
    QFile file(ZOLT_RESOURCES_DIR "/Zolt.hlp");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto result = parse_help_file(file.readAll());
    ASSERT_TRUE(result.ok());
    // The shipped file must raise no notes, give every topic a title, body and keywords, and list
    // each command word below somewhere in its index.
    EXPECT_TRUE(result.notes.empty());
    EXPECT_FALSE(result.document.title.isEmpty());
    for (const auto& topic : result.document.topics) {
        EXPECT_FALSE(topic.title.isEmpty());
        EXPECT_FALSE(topic.body.isEmpty()) << topic.title.toStdString();
        EXPECT_FALSE(topic.keywords.isEmpty()) << topic.title.toStdString();
    }
    QStringList keywords;
    for (const auto& entry : result.document.index)
        keywords.append(entry.keyword);
    for (const char* command : {"新規作成", "開く", "背景を開く", "保存", "終了", "接触判定", "トルク", "実行", "中断",
                                "基本色", "基本線幅", "重力", "摩擦力", "抵抗力", "骨端反発", "速度", "最前面表示",
                                "位置固定", "色", "太さ", "削除", "F1", "バージョン情報", "最新版", "ドロップ",
                                "つかむ", "右クリック"})
        EXPECT_TRUE(keywords.contains(QString::fromUtf8(command))) << command;
}

}  // namespace
