/*
 * Draws each Glyph with antialiasing into a transparent pixmap, 20 pixels square for the zoom
 * buttons and 16 for the others, and returns it as an icon.
 */
#include "mDialogs/windows/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zolt {

QIcon glyph_icon(Glyph glyph)
{
    const int side = (glyph == Glyph::ZoomIn || glyph == Glyph::ZoomOut) ? 20 : 16;
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    switch (glyph) {
    case Glyph::Preview:  // a magnifier over a picture
        p.setBrush(QColor(0xC0, 0xE0, 0xFF));
        p.drawRect(1, 1, 10, 8);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 2));
        p.drawEllipse(QPointF(9.5, 9.5), 3.5, 3.5);
        p.drawLine(QPointF(12, 12), QPointF(15, 15));
        break;
    case Glyph::FrontPage:
    // The two page arrows are mirror-image triangles, filled green and outlined in black:
    // FrontPage points left and NextPage points right.
    case Glyph::NextPage: {
        QPainterPath arrow;
        if (glyph == Glyph::FrontPage) {
            arrow.moveTo(2, 8);
            arrow.lineTo(9, 2);
            arrow.lineTo(9, 14);
        } else {
            arrow.moveTo(14, 8);
            arrow.lineTo(7, 2);
            arrow.lineTo(7, 14);
        }
        arrow.closeSubpath();
        p.fillPath(arrow, QColor(0, 0x80, 0));
        p.drawPath(arrow);
        break;
    }
    case Glyph::ZoomIn:
    case Glyph::ZoomOut:
        // A 15-pixel frame around the picture, inside the 20-pixel square.
        p.drawRect(2, 2, 15, 15);
        p.setPen(QPen(Qt::black, 2));
        if (glyph == Glyph::ZoomIn) {  // the picture at its own size
            p.drawLine(QPointF(5, 10), QPointF(15, 10));
            p.drawLine(QPointF(10, 5), QPointF(10, 15));
        } else {  // shrunk to the screen
            p.drawRect(6, 6, 7, 7);
        }
        break;
    }
    // Painting must end before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pm);
}

}  // namespace zolt
