// Composing the background, edit frames, run repaints, one-bone overlays,
// the pointer stamp and the edit-state caption.
#include <cmath>

#include "editor/client_view.h"
#include "editor/form1.h"
#include "seams/shell.h"
#include "editor/styleline/style_line.h"
#include "render/scene.h"

namespace zolt {


// Maps the shell's global cursor position into client coordinates for the pointer stamp.
QPoint TForm1::pointer_client_pos()
{
    return client_->mapFromGlobal(services_.shell->cursor_pos());
}

// Stretches the background from DXDraw3 onto DXDraw2 to fill the new client area and cancels any
// drag. It then redraws as a run frame or an edit frame, depending on whether the timer is
// running.
void TForm1::form1_resize()
{
    const QSize client = client_size();
    DXDraw2.Surface().StretchDraw(QRect(0, 0, client.width(), client.height()), DXDraw3.Surface());
    dragging = false;
    if (DXTimer1.Enabled())
        draw2();
    else
        draw1(false);
}

void TForm1::FormPaint()
{
    if (DXTimer1.Enabled())
        draw2();
    else
        draw1(false);
}

void TForm1::stamp_pointer(TDirectDrawSurfaceCanvas& canvas)
{
    zolt::stamp_pointer(canvas, cursor_mask.get(), cursor_image.get(), cursor_rect, pointer_client_pos());
}

// Edit frame: copies the background from DXDraw2 and draws bones 1 to bone_count, the selected
// ones as dashed lines of kind 3 in colour 0x0000FF. It then flips the surface and refreshes the
// caption.
void TForm1::draw1(bool show_cursor)
{
    if (!DXDraw1.CanDraw())
        return;
    TDirectDrawSurface& surface = DXDraw1.Surface();
    surface.Draw(0, 0, DXDraw2.Surface());
    TDirectDrawSurfaceCanvas& canvas = surface.Canvas();
    const Selection& sel = model.selection;
    for (int i = 1; i <= model.bone_count; ++i) {
        const TBone& b = model.bones[std::size_t(i)];
        if (i == sel.sel_bone1 || i == sel.sel_bone2) {
            // Each selected bone gets a fresh pen, so its dash pattern restarts at the bone's
            // first end.
            TStyleLine dashed;
            StyleLineInit(canvas, 3, dashed);
            dashed.Color = 0x0000FF;
            dashed.Width = double(b.width);
            StyleLineMoveTo(dashed, round_half_even(b.x[1]), round_half_even(b.y[1]));
            StyleLineTo(dashed, round_half_even(b.x[2]), round_half_even(b.y[2]));
        } else {
            set_bone_pen(canvas, b.color, b.width);
            draw_bone_line(canvas, b);
        }
    }
    if (show_cursor)
        stamp_pointer(canvas);
    // The canvas is released before Flip, the same order draw2 and line use.
    canvas.Release();
    DXDraw1.Flip();
    setWindowTitle(edit_caption());
}

void TForm1::draw2()
{
    if (!DXDraw1.CanDraw())
        return;
    paint_pose(DXDraw1.Surface(), DXDraw2.Surface(), model);
    DXDraw1.Surface().Canvas().Release();
    DXDraw1.Flip();
}

// Overdraws one bone on the front surface in the given colour without repainting anything else. A
// bone number outside 1 to bone_slots draws nothing.
void TForm1::line(int bone, std::uint32_t colour)
{
    if (!DXDraw1.CanDraw() || bone < 1 || bone > bone_slots)
        return;
    TDirectDrawSurfaceCanvas& canvas = DXDraw1.Surface().Canvas();
    const TBone& b = model.bones[std::size_t(bone)];
    set_bone_pen(canvas, colour, b.width);
    draw_bone_line(canvas, b);
    canvas.Release();
    DXDraw1.Flip();
}

// Title, document and client size: the start both captions share.
QString TForm1::caption_head() const
{
    const QSize c = client_size();
    // One pass, so a '%' in the document name is never taken for a placeholder.
    return QStringLiteral("Quillwork\u3000[%1] %2x%3").arg(doc_name, QString::number(c.width()), QString::number(c.height()));
}

QString TForm1::edit_caption() const
{
    const int hb = model.selection.hit_bone;
    float length = 0;
    // The check also admits slot 0; any other out-of-range value reports a length of 0.
    if (hb >= 0 && hb <= bone_slots) {
        const TBone& b = model.bones[std::size_t(hb)];
        const float dx = b.x[1] - b.x[2];
        const float dy = b.y[1] - b.y[2];
        // The length is the distance between the bone's two ends. For example, ends 3 apart on x
        // and 4 apart on y give 5, which is rounded half to even for the caption.
        length = std::sqrt(dx * dx + dy * dy);
    }
    return caption_head() + QStringLiteral(" ⇒ 編集中  骨数=%1本 トルク設定数=%2個 骨長=%3")
                                .arg(model.bone_count)
                                .arg(model.torque_count)
                                .arg(round_half_even(length));
}

}  // namespace zolt
