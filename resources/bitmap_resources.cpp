#include "resources/bitmap_resources.h"

#include <QFile>
#include <QImageReader>

// A resource file in a static library is dropped by the linker unless
// something refers to its initialiser; this call is that reference.
static void init_zolt_resources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(zolt_resources);
        return true;
    }();
    (void)done;
}

namespace zolt {

QImage load_bitmap_resource(const QString& name)
{
    init_zolt_resources();
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
        return {};
    const QString path = QStringLiteral(":/bitmaps/") + name;
    if (!QFile::exists(path))
        return {};
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QIcon zolt_program_icon()
{
    init_zolt_resources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/zolt-64.png"), QSize(64, 64));
    icon.addFile(QStringLiteral(":/icons/zolt-256.png"), QSize(256, 256));
    return icon;
}

}  // namespace zolt
