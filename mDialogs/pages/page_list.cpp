/*
 * Builds the folder's picture list that the pages index. choose_masks turns the dialog's file-name
 * box or filter entry into wildcard masks. list_page_pictures reads the directory names as bytes
 * and decodes each one with display_name for matching and sorting. It keeps the names that have
 * one of the five extensions and match a mask. It returns the raw byte names, ordered by
 * picture_name_less with byte order as the last tie-break, and this order fixes each picture's
 * running number and cell.
 */
#include "mDialogs/pages/page_list.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>

namespace zolt {

namespace {

// The masks of one "Text (*.a *.b)" entry.
QString masks_of(const QString& entry)
{
    // The last pair of parentheses is used, so a description containing its own brackets still
    // yields the masks at the end. An entry without brackets is used whole.
    const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
    const qsizetype close = entry.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return entry;
    return entry.mid(open + 1, close - open - 1);
}

}  // namespace

QStringList choose_masks(const QString& file_name_box, const QString& filter, int filter_index)
{
    if (file_name_box.contains(QLatin1String("*."))) {
        const qsizetype slash = file_name_box.lastIndexOf(QLatin1Char('/'));
        // Only the text after the last slash is kept. With no slash, lastIndexOf gives -1 and
        // mid(0) keeps the whole text.
        return {file_name_box.mid(slash + 1)};
    }
    const QStringList entries = filter.split(QLatin1String(";;"));
    // Only the first seven entries count. An index past the available entries gives an empty mask,
    // which names no format and so lists all five.
    const int pairs = std::min<int>(7, int(entries.size()));
    int index = std::clamp(filter_index, 1, 7);
    QString mask = index <= pairs ? masks_of(entries[index - 1]) : QString();
    // Upper-casing lets the mask be searched for the format words. "JPEG (*.jpg *.jpeg)" becomes
    // "*.JPG *.JPEG", which names only the JPG format, so only *.jpg is listed.
    mask = mask.toUpper();
    // An entry naming one format lists that format; one naming several (the
    // "all pictures" entry) or none lists all five.
    struct Format {
        QStringList words;
        QString mask;
    };
    const Format formats[] = {
        {{QStringLiteral("BMP")}, QStringLiteral("*.bmp")},
        {{QStringLiteral("JPG"), QStringLiteral("JPEG")}, QStringLiteral("*.jpg")},
        {{QStringLiteral("WMF")}, QStringLiteral("*.wmf")},
        {{QStringLiteral("EMF")}, QStringLiteral("*.emf")},
        {{QStringLiteral("ICO")}, QStringLiteral("*.ico")},
    };
    QStringList named;
    QStringList all;
    for (const Format& f : formats) {
        all << f.mask;
        if (std::any_of(f.words.begin(), f.words.end(), [&](const QString& w) { return mask.contains(w); }))
            named << f.mask;
    }
    // "*.BMP *.JPG" names two formats, so `named` has two entries and all five masks are returned.
    return named.size() == 1 ? named : all;
}

bool is_page_picture(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // The extension runs from the last dot, dot included: "photo.JPG" gives ".jpg". A name without
    // a dot was refused above.
    const QString ext = name.mid(dot).toLower();
    return ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg") || ext == QLatin1String(".wmf") ||
           ext == QLatin1String(".emf") || ext == QLatin1String(".ico");
}

bool picture_name_less(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    // Names equal ignoring case fall back to code-unit order, so "A.jpg" sorts before "a.jpg".
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void sort_picture_names(QStringList& names)
{
    std::sort(names.begin(), names.end(), picture_name_less);
}

QString display_name(std::string_view bytes)
{
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(raw);
    // hasError reports any invalid UTF-8 sequence in the name, which sends it to the Shift-JIS
    // attempt.
    if (!utf8.hasError())
        return text;
    QStringDecoder sjis("Shift_JIS");
    // When the Shift_JIS decoder cannot be created, the UTF-8 text with replacement characters is
    // returned.
    if (sjis.isValid()) {
        QString shifted = sjis(raw);
        if (!sjis.hasError())
            return shifted;
    }
    return text;
}

std::vector<std::string> list_page_pictures(const std::string& folder, const QStringList& masks)
{
    namespace fs = std::filesystem;
    std::vector<QRegularExpression> patterns;
    for (const QString& mask : masks)
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(mask),
                              QRegularExpression::CaseInsensitiveOption);
    struct Entry {
        QString shown;
        std::string bytes;
    };
    std::vector<Entry> found;
    std::error_code ec;
    // Read as bytes: a name that is not UTF-8 is still a picture of the folder.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code type_ec;
        // Regular files only (links to them included): a FIFO or device named
        // like a picture would block or never end a decode.
        if (!it->is_regular_file(type_ec))
            continue;
        std::string bytes = it->path().filename().native();
        QString shown = display_name(bytes);
        if (!is_page_picture(shown))
            continue;
        if (std::any_of(patterns.begin(), patterns.end(),
                        [&](const QRegularExpression& re) { return re.match(shown).hasMatch(); }))
            found.push_back({std::move(shown), std::move(bytes)});
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (picture_name_less(a.shown, b.shown))
            return true;
        if (picture_name_less(b.shown, a.shown))
            return false;
        // Different byte names can decode to the same shown name, for example through replacement
        // characters. Comparing the bytes keeps their order fixed.
        return a.bytes < b.bytes;
    });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (Entry& e : found)
        names.push_back(std::move(e.bytes));
    return names;
}

}  // namespace zolt
