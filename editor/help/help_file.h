#pragma once

// Reader of our help file format (the help shipped as "Zolt.hlp").
//
// Format, version 1:
// - UTF-8 text; an optional byte order mark is skipped; lines end in LF or CR LF.
// - The first line is the signature "%zolt-help 1".
// - Lines starting with "%" are directives:
//     %title <text>             title of the help window (before the first topic)
//     %keywords <k1>; <k2>; ... index keywords of the current topic
//     %# <text>                 comment
//   Unknown directives are skipped. "%%" at the start of a line is a literal "%".
// - A line starting with "==" begins a topic; the rest of the line, without
//   surrounding blanks and "=" signs, is its title.
// - Every other line belongs to the body of the current topic. Blank lines at
//   the start and the end of a body are dropped.
//
// The reader treats its input as hostile: it is bounded in size, counts and
// lengths, drops control characters, and never fails on content; only a
// missing signature, an unknown version, an oversized file or a file without
// topics are errors.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

namespace zolt {

inline constexpr qsizetype kHelpMaxFileBytes = 1024 * 1024;
inline constexpr int kHelpMaxTopics = 1000;
inline constexpr int kHelpMaxKeywordsPerTopic = 100;
inline constexpr int kHelpMaxLineChars = 4000;
inline constexpr int kHelpMaxTitleChars = 200;

struct HelpTopic {
    QString title;
    QString body;
    QStringList keywords;  // in file order, without repeats
};

struct HelpIndexEntry {
    QString keyword;
    int topic = 0;  // position in HelpDocument::topics

    friend bool operator==(const HelpIndexEntry&, const HelpIndexEntry&) = default;
};

struct HelpDocument {
    QString title;
    std::vector<HelpTopic> topics;
    std::vector<HelpIndexEntry> index;  // sorted by keyword, then topic
};

enum class HelpError {
    None,
    TooLarge,
    NotAHelpFile,
    UnsupportedVersion,
    NoTopics,
};

enum class HelpWarning {
    LineTooLong,         // cut to kHelpMaxLineChars
    TitleTooLong,        // topic, keyword or window title cut to kHelpMaxTitleChars
    EmptyTitle,
    TooManyTopics,       // topics after kHelpMaxTopics are skipped
    TooManyKeywords,     // keywords after kHelpMaxKeywordsPerTopic are skipped
    TextOutsideTopic,    // text before the first topic is skipped
    KeywordsOutsideTopic,
    MisplacedTitle,      // %title after the first topic is skipped
    UnknownDirective,
};

struct HelpNote {
    int line = 0;  // 1-based
    HelpWarning kind = HelpWarning::LineTooLong;

    friend bool operator==(const HelpNote&, const HelpNote&) = default;
};

struct HelpParseResult {
    HelpError error = HelpError::None;
    HelpDocument document;        // empty unless error is None
    std::vector<HelpNote> notes;  // what was repaired or skipped

    bool ok() const { return error == HelpError::None; }
};

HelpParseResult parse_help_file(QByteArrayView bytes);

}  // namespace zolt
