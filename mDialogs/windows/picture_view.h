#pragma once
// Pictures as the dialog's windows show them whole: loading any picture the
// pages list, and the two sizing rules of the panel's preview and of the
// preview window's fit-to-screen view.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace zolt {

// The picture at its own size, or a null image when it cannot be loaded
// (missing, damaged, not a picture, or out of the readers' bounds).
QImage load_picture(const QString& path);

// The panel's preview of a `picture` in a frame whose inner size is fw x fh:
//   smaller than the frame both ways: its own size;
//   wider than high: width fw, height = H * s / 10000 truncated,
//                    s = fw / W * 10000 rounded (ties to even);
//   else:            height fh, width from the height the same way;
//   then height capped at fh, width at fw, and both less 1.
QSize panel_preview_size(QSize picture, int fw, int fh);

// The preview window's fit-to-screen rectangle: a picture wider than the
// screen takes its width, then one taller than screen height - 90 takes that
// height, the other side scaled by factor = target / size * 10000 rounded and
// applied as size * factor / 10000 rounded half away from zero; centred at
// ((screen w - w) / 2, (screen h - (h + 80)) / 2), both truncated.
struct FitPlacement {
    QPoint at;
    QSize size;
};
FitPlacement fit_to_screen(QSize picture, QSize screen);

}  // namespace zolt
