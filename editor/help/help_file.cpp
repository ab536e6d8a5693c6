#include "editor/help/help_file.h"

#include <algorithm>

namespace zolt {

namespace {

constexpr QByteArrayView kBom("\xEF\xBB\xBF");
constexpr QStringView kSignature = u"%zolt-help";
constexpr int kVersion = 1;

// Control characters could upset the widgets that show the text; tabs stay.
QString without_controls(QString text)
{
    // Removes U+0000 to U+001F except tab, and U+007F, so a CR inside a line is dropped here while
    // one at the end was already chopped.
    text.removeIf([](QChar c) { return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F; });
    return text;
}

// Cuts `text` to `limit` characters without splitting a surrogate pair.
bool cut_to(QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return false;
    // A high surrogate as the last kept unit would lose its low half, so one unit fewer is kept:
    // with limit 200 and a high surrogate at index 199, the text ends at 199 units.
    qsizetype n = limit;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    text.truncate(n);
    return true;
}

class Parser {
public:
    HelpParseResult run(QByteArrayView bytes)
    {
        HelpParseResult result;
        // The limit applies to the raw size, before the BOM is skipped, and a file of exactly
        // kHelpMaxFileBytes still passes.
        if (bytes.size() > kHelpMaxFileBytes) {
            result.error = HelpError::TooLarge;
            return result;
        }
        if (bytes.startsWith(kBom))
            bytes = bytes.sliced(kBom.size());

        int line_no = 0;
        qsizetype pos = 0;
        // The loop also runs when pos equals the size, so a last line without a newline is read.
        // For "a\nb\n" the lines are "a" and "b", and the final empty slice hits the break. For ""
        // the one empty line still reaches the signature check and fails it.
        while (pos <= bytes.size()) {
            qsizetype end = bytes.indexOf('\n', pos);
            if (end < 0)
                end = bytes.size();
            QByteArrayView raw = bytes.sliced(pos, end - pos);
            if (raw.endsWith('\r'))
                raw.chop(1);
            ++line_no;
            const bool last = end == bytes.size();
            pos = end + 1;
            if (last && raw.isEmpty() && line_no > 1)
                break;

            QString line = without_controls(QString::fromUtf8(raw));
            if (cut_to(line, kHelpMaxLineChars))
                note(line_no, HelpWarning::LineTooLong);

            if (line_no == 1) {
                result.error = check_signature(line);
                if (result.error != HelpError::None)
                    return result;
                continue;
            }
            take_line(line_no, line);
        }
        finish_topic();

        if (doc_.topics.empty()) {
            result.error = HelpError::NoTopics;
            result.notes = std::move(notes_);
            return result;
        }
        build_index();
        result.document = std::move(doc_);
        result.notes = std::move(notes_);
        return result;
    }

private:
    // "%zolt-help 1" passes. "%zolt-help" alone fails because an empty number doesn't parse.
    // "%zolt-helpx 1" fails because blank space must follow the signature. Any other parsed number
    // gives UnsupportedVersion.
    static HelpError check_signature(const QString& line)
    {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(kSignature))
            return HelpError::NotAHelpFile;
        const QString rest = trimmed.mid(kSignature.size());
        if (!rest.isEmpty() && !rest.at(0).isSpace())
            return HelpError::NotAHelpFile;
        bool ok = false;
        const int version = rest.trimmed().toInt(&ok);
        if (!ok)
            return HelpError::NotAHelpFile;
        return version == kVersion ? HelpError::None : HelpError::UnsupportedVersion;
    }

    void take_line(int line_no, QString line)
    {
        // "%%" is tested before "%", so an escaped line loses one sign and continues as body text:
        // "%%20" becomes "%20".
        if (line.startsWith(u"%%")) {
            line.remove(0, 1);
            take_text(line_no, line);
        } else if (line.startsWith(u'%')) {
            take_directive(line_no, line);
        } else if (line.startsWith(u"==")) {
            start_topic(line_no, line);
        } else {
            take_text(line_no, line);
        }
    }

    void take_directive(int line_no, const QString& line)
    {
        // The name ends at the first blank: "%keywords a; b" gives "keywords" and "a; b", and a
        // lone "%" gives an empty, unknown name.
        qsizetype space = 1;
        while (space < line.size() && !line.at(space).isSpace())
            ++space;
        const QString name = line.mid(1, space - 1);
        const QString args = line.mid(space).trimmed();
        // Any name starting with "#" is a comment, so "%#note" is skipped like "%# note".
        if (name.startsWith(u'#'))
            return;
        if (name == u"title") {
            // Before the first topic, a later %title replaces an earlier one; after it, no %title
            // is taken.
            if (!doc_.topics.empty() || in_topic_ || skipping_) {
                note(line_no, HelpWarning::MisplacedTitle);
                return;
            }
            doc_.title = bounded_title(line_no, args);
            return;
        }
        if (name == u"keywords") {
            if (skipping_)
                return;
            if (!in_topic_) {
                note(line_no, HelpWarning::KeywordsOutsideTopic);
                return;
            }
            add_keywords(line_no, args);
            return;
        }
        note(line_no, HelpWarning::UnknownDirective);
    }

    void start_topic(int line_no, const QString& line)
    {
        // The open topic is stored before the limit check, so only the new topic is lost. Once
        // skipping_ is set, later topics, body lines and keywords lines are dropped without
        // further notes.
        finish_topic();
        if (skipping_)
            return;
        if (doc_.topics.size() >= static_cast<size_t>(kHelpMaxTopics)) {
            note(line_no, HelpWarning::TooManyTopics);
            skipping_ = true;
            return;
        }
        qsizetype first = 0;
        qsizetype last = line.size();
        // "== Intro ==" gives "Intro". "====" gives an empty title, which is kept but noted.
        while (first < last && (line.at(first) == u'=' || line.at(first).isSpace()))
            ++first;
        while (last > first && (line.at(last - 1) == u'=' || line.at(last - 1).isSpace()))
            --last;
        current_ = HelpTopic{};
        current_.title = bounded_title(line_no, line.mid(first, last - first));
        if (current_.title.isEmpty())
            note(line_no, HelpWarning::EmptyTitle);
        body_.clear();
        in_topic_ = true;
    }

    void take_text(int line_no, const QString& line)
    {
        if (skipping_)
            return;
        if (!in_topic_) {
            if (!line.trimmed().isEmpty())
                note(line_no, HelpWarning::TextOutsideTopic);
            return;
        }
        // Trailing blanks are cut so that a blank-only line becomes empty and finish_topic can
        // drop it. Leading blanks stay.
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        body_.append(line.left(end));
    }

    void add_keywords(int line_no, const QString& args)
    {
        QString list = args;
        list.replace(u'；', u';');
        for (const QString& part : list.split(u';')) {
            const QString keyword = bounded_title(line_no, part.trimmed());
            // Repeats are checked case-sensitively after trimming, so "Save" and "save" both stay.
            // Empty parts from ";;" or a trailing ";" vanish.
            if (keyword.isEmpty() || current_.keywords.contains(keyword))
                continue;
            // The first keyword past the limit ends this line. Each later %keywords line that
            // brings new keywords adds another note.
            if (current_.keywords.size() >= kHelpMaxKeywordsPerTopic) {
                note(line_no, HelpWarning::TooManyKeywords);
                return;
            }
            current_.keywords.append(keyword);
        }
    }

    void finish_topic()
    {
        if (!in_topic_)
            return;
        qsizetype first = 0;
        qsizetype last = body_.size();
        // Only empty lines at either end go, so blank lines inside a body survive the join as
        // paragraph breaks.
        while (first < last && body_.at(first).isEmpty())
            ++first;
        while (last > first && body_.at(last - 1).isEmpty())
            --last;
        current_.body = body_.mid(first, last - first).join(u'\n');
        doc_.topics.push_back(std::move(current_));
        current_ = HelpTopic{};
        body_.clear();
        in_topic_ = false;
    }

    void build_index()
    {
        for (size_t t = 0; t < doc_.topics.size(); ++t)
            for (const QString& keyword : doc_.topics[t].keywords)
                doc_.index.push_back({keyword, static_cast<int>(t)});
        // The tie-breaks fix the order: "apple" in topics 2 and 1 and "Apple" in topic 0 sort as
        // Apple/0, apple/1, apple/2, and identical keywords end up adjacent.
        std::sort(doc_.index.begin(), doc_.index.end(), [](const HelpIndexEntry& a, const HelpIndexEntry& b) {
            if (const int c = a.keyword.compare(b.keyword, Qt::CaseInsensitive); c != 0)
                return c < 0;
            if (const int c = a.keyword.compare(b.keyword, Qt::CaseSensitive); c != 0)
                return c < 0;
            return a.topic < b.topic;
        });
    }

    QString bounded_title(int line_no, QString text)
    {
        if (cut_to(text, kHelpMaxTitleChars))
            note(line_no, HelpWarning::TitleTooLong);
        return text;
    }

    void note(int line_no, HelpWarning kind) { notes_.push_back({line_no, kind}); }

    HelpDocument doc_;
    std::vector<HelpNote> notes_;
    HelpTopic current_;
    QStringList body_;
    bool in_topic_ = false;
    bool skipping_ = false;
};

}  // namespace

HelpParseResult parse_help_file(QByteArrayView bytes)
{
    return Parser{}.run(bytes);
}

}  // namespace zolt
