#pragma once
// Scene pictures shared by the window and zolt-sim: run frames, run
// repaints and the software pointer stamp.

#include <QImage>
#include <QPoint>
#include <QRect>

#include "render/surface.h"
#include "sim/model.h"

namespace zolt {

// The solid pen bones are drawn with.
void set_bone_pen(TDirectDrawSurfaceCanvas& canvas, std::uint32_t colour, int width);
// A line between the rounded ends of `b`.
void draw_bone_line(TDirectDrawSurfaceCanvas& canvas, const TBone& b);

// A presented run frame: the composition copied opaque, the joints copied
// into `pose`, every non-black bone drawn from `pose`. The caller stamps the
// pointer and presents.
void paint_run_frame(TDirectDrawSurface& display, TDirectDrawSurface& composition, Model& model);

// A repaint during a run: every bone from `pose`, black ones included.
void paint_pose(TDirectDrawSurface& display, TDirectDrawSurface& composition, const Model& model);

// The 20 x 20 pointer: mask with AND, then image with XOR, at `at`.
void stamp_pointer(TDirectDrawSurfaceCanvas& canvas, const QImage* mask, const QImage* image, const QRect& source,
                   QPoint at);

}  // namespace zolt
