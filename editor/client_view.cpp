/*
 * Shows the main window's scene in the client area and passes mouse and drop events on through
 * callbacks the window sets. A present stores the surface and schedules a repaint. A paint nobody
 * scheduled first has the window redraw the scene. in_paint_ stops the presents made during that
 * redraw from scheduling yet another paint.
 */
#include "editor/client_view.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "editor/form1.h"

namespace zolt {

ClientView::ClientView(TForm1& form) : QWidget(&form), form_(form)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

void ClientView::present(TDirectDrawSurface& surface)
{
    shown_ = &surface;
    // Counted for every present, including those made inside FormPaint.
    ++form_.presented_frames;
    if (!in_paint_) {
        pending_ = true;
        update();
    }
}

void ClientView::paintEvent(QPaintEvent*)
{
    // A paint that no present asked for is a real expose: redraw the scene
    // first, as the window's paint handler.
    if (!pending_) {
        in_paint_ = true;
        form_.FormPaint();
        in_paint_ = false;
    }
    pending_ = false;

    QPainter p(this);
    if (shown_ && !shown_->IsEmpty()) {
        // Source mode copies the surface's pixels unchanged. With no surface, or an empty one, the
        // area is filled grey instead.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), shown_->image(), rect());
    } else {
        p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
    }
}

void ClientView::mousePressEvent(QMouseEvent* event)
{
    if (on_mouse_down)
        on_mouse_down(event);
}

void ClientView::mouseMoveEvent(QMouseEvent* event)
{
    if (on_mouse_move)
        on_mouse_move(event);
}

void ClientView::mouseReleaseEvent(QMouseEvent* event)
{
    if (on_mouse_up)
        on_mouse_up(event);
}

void ClientView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying URLs are accepted, so on_drop never sees any other kind of drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ClientView::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    event->acceptProposedAction();
}

}  // namespace zolt
