#include "mDialogs/pages/page_list.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace zolt {

namespace {

// The masks of one "Text (*.a *.b)" entry.
QString masks_of(const QString& entry)
{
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
        return {file_name_box.mid(slash + 1)};
    }
    const QStringList entries = filter.split(QLatin1String(";;"));
    const int pairs = std::min<int>(7, int(entries.size()));
    int index = std::clamp(filter_index, 1, 7);
    QString mask = index <= pairs ? masks_of(entries[index - 1]) : QString();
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
    return named.size() == 1 ? named : all;
}

bool is_page_picture(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot).toLower();
    return ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg") || ext == QLatin1String(".wmf") ||
           ext == QLatin1String(".emf") || ext == QLatin1String(".ico");
}

bool picture_name_less(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void sort_picture_names(QStringList& names)
{
    std::sort(names.begin(), names.end(), picture_name_less);
}

QStringList list_page_pictures(const QString& folder, const QStringList& masks)
{
    QDir dir(folder);
    // Regular files only (links to them included): a FIFO or device named
    // like a picture would block or never end a decode.
    dir.setFilter(QDir::Files | QDir::Hidden);
    QStringList names;
    QSet<QString> seen;
    for (const QString& mask : masks) {
        dir.setNameFilters({mask});
        for (const QString& name : dir.entryList()) {
            if (is_page_picture(name) && !seen.contains(name)) {
                seen.insert(name);
                names << name;
            }
        }
    }
    sort_picture_names(names);
    return names;
}

}  // namespace zolt
