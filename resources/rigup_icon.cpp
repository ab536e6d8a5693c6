#include "resources/rigup_icon.h"

// See bitmap_resources.cpp: keeps the static library's resources linked in.
static void init_rigup_resources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(rigup_resources);
        return true;
    }();
    (void)done;
}

namespace zolt {

QIcon rigup_program_icon()
{
    init_rigup_resources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/rigup-icons/rigup-64.png"), QSize(64, 64));
    icon.addFile(QStringLiteral(":/rigup-icons/rigup-256.png"), QSize(256, 256));
    return icon;
}

}  // namespace zolt
