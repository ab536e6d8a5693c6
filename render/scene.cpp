/*
 * Draws the skeleton over a copy of the composition. Both painters copy the composition into the
 * display, then draw bones 1 to bone_count with the colour and width from bones and the ends from
 * pose. stamp_pointer adds the cursor with raster ops.
 */
#include "render/scene.h"

#include "sim/step.h"

namespace zolt {

void set_bone_pen(TDirectDrawSurfaceCanvas& c, std::uint32_t colour, int width)
{
    c.pen.style = PenStyle::Solid;
    c.pen.mode = PenMode::Copy;
    c.pen.cap = PenCap::Round;  // bones meet cleanly at joints
    c.pen.color = colour;
    c.pen.width = width;
}

void draw_bone_line(TDirectDrawSurfaceCanvas& c, const TBone& b)
{
    c.MoveTo(round_half_even(b.x[1]), round_half_even(b.y[1]));
    c.LineTo(round_half_even(b.x[2]), round_half_even(b.y[2]));
}

void paint_run_frame(TDirectDrawSurface& display, TDirectDrawSurface& composition, Model& model)
{
    display.Draw(0, 0, composition);
    // pose must be current before the loop reads it, so copy_pose runs first.
    copy_pose(model);
    TDirectDrawSurfaceCanvas& canvas = display.Canvas();
    // Bones are indexed from 1, so slot 0 of bones and pose is never drawn.
    for (int i = 1; i <= model.bone_count; ++i) {
        const TBone& b = model.bones[std::size_t(i)];
        set_bone_pen(canvas, b.color, b.width);
        // Colour 0, which to_qcolor gives as black, is skipped here, but paint_pose still draws
        // it.
        if (b.color != 0)
            draw_bone_line(canvas, model.pose[std::size_t(i)]);
    }
}

void paint_pose(TDirectDrawSurface& display, TDirectDrawSurface& composition, const Model& model)
{
    display.Draw(0, 0, composition);
    TDirectDrawSurfaceCanvas& canvas = display.Canvas();
    for (int i = 1; i <= model.bone_count; ++i) {
        const TBone& b = model.bones[std::size_t(i)];
        set_bone_pen(canvas, b.color, b.width);
        draw_bone_line(canvas, model.pose[std::size_t(i)]);
    }
}

void stamp_pointer(TDirectDrawSurfaceCanvas& canvas, const QImage* mask, const QImage* image, const QRect& source,
                   QPoint at)
{
    const QRect dest(at.x(), at.y(), 20, 20);
    // The mask is ANDed before the image is XORed. A null or missing image skips only its own
    // step.
    if (mask && !mask->isNull())
        canvas.CopyRect(dest, *mask, source, CopyMode::SrcAnd);
    if (image && !image->isNull())
        canvas.CopyRect(dest, *image, source, CopyMode::SrcInvert);
}

}  // namespace zolt
