// Mouse editing: creating, picking and dragging bones, right-button
// selection and popups; grabbing joints during a run.
#include <cmath>

#include "editor/form1.h"
#include "seams/prompts.h"
#include "sim/run_control.h"

namespace zolt {

namespace {

float distance(float x1, float y1, float x2, float y2)
{
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

// Distances of a press from a bone's two ends, and the bone's length.
struct Reach {
    float d1, d2, len;
};

Reach reach(const TBone& b, float x, float y)
{
    return {distance(b.x[1], b.y[1], x, y), distance(b.x[2], b.y[2], x, y), distance(b.x[1], b.y[1], b.x[2], b.y[2])};
}

}  // namespace

void TForm1::form1_mouse_down(Qt::MouseButton button, int X, int Y, QPoint screen_pos)
{
    Selection& sel = model.selection;
    const float fx = float(X);
    const float fy = float(Y);

    if (button == Qt::LeftButton) {
        clear_selection(model);
        // During a run a left press only grabs. The first joint within 10 pixels is held until
        // release, and grabbing is set even when no joint is hit.
        if (DXTimer1.Enabled()) {
            grabbing = true;
            for (int k = 1; k <= model.joint_count; ++k) {
                TJoint& j = model.joints[std::size_t(k)];
                if (distance(j.x, j.y, fx, fy) < 10.0f) {
                    j.held = true;
                    grab_pos = QPoint(X, Y);
                    break;
                }
            }
            return;
        }
        // One left press starts a drag and the next ends it. Releasing the button does not end it.
        if (dragging) {
            dragging = false;
            draw1(false);
            return;
        }
        dragging = true;
        // The first bone hit wins. Near end 1 gives mode 1, near end 2 gives mode 2, and d1 + d2
        // within 1 pixel of the length puts the press on the bone, mode 3. For a bone
        // (0,0)-(10,0), a press at (5,0) gives 5+5-10 = 0, a hit. A press at (5,3) gives about
        // 1.66, a miss.
        for (int i = 1; i <= model.bone_count; ++i) {
            sel.hit_bone = i;
            const TBone& b = model.bones[std::size_t(i)];
            const auto [d1, d2, len] = reach(b, fx, fy);
            drag_len = len;
            // The angle points from end 2 to end 1. Mode 3 uses it with drag_d1 and drag_len to
            // move the bone without changing its shape.
            drag_angle = std::atan2(b.y[1] - b.y[2], b.x[1] - b.x[2]);
            drag_d1 = d1;
            if (d1 < meet_distance) {
                drag_mode = 1;
                return;
            }
            if (d2 < meet_distance) {
                drag_mode = 2;
                return;
            }
            if (d1 + d2 - drag_len < 1.0f) {
                drag_mode = 3;
                return;
            }
        }
        // No hit: a zero-length bone starts at the press, and mode 2 pulls its second end with the
        // mouse. When no room is left the drag is cancelled, and mouse_move ignores the
        // out-of-range hit_bone.
        sel.hit_bone = model.bone_count + 1;
        if (model.bone_count >= max_bones) {
            dragging = false;
        } else {
            drag_mode = 2;
            model.bone_count += 1;
            TBone& b = model.bones[std::size_t(model.bone_count)];
            b.x[1] = b.x[2] = fx;
            b.y[1] = b.y[2] = fy;
            b.color = model.settings.base_color;
            b.width = model.settings.base_width;
        }
        draw1(false);
        return;
    }

    if (button != Qt::RightButton || DXTimer1.Enabled() || dragging)
        return;

    popup_pos = screen_pos;
    for (int i = 1; i <= model.bone_count; ++i) {
        sel.hit_bone = i;
        const TBone& b = model.bones[std::size_t(i)];
        const auto [d1, d2, len] = reach(b, fx, fy);
        // An end hit opens the hinge popup, checked from that end's fixed flag. End 1 wins when
        // both ends are near.
        if (d1 < meet_distance || d2 < meet_distance) {
            sel.hit_end = d1 < meet_distance ? 1 : 2;
            hinge_stay->setChecked(b.fixed[sel.hit_end]);
            services_.prompts->popup(*hinge, popup_pos);
            return;
        }
        if (d1 + d2 - len < 1.0f) {
            // Clicking a selected bone deselects it, and the second bone moves up to first.
            // Another bone sharing an end with the first becomes first, the old first becomes
            // second, and sel_end1 and sel_end2 name the ends that meet. Otherwise the clicked
            // bone is selected alone.
            if (i == sel.sel_bone1) {
                sel.sel_bone1 = sel.sel_bone2;
                sel.sel_bone2 = 0;
            } else if (i == sel.sel_bone2) {
                sel.sel_bone2 = 0;
            } else {
                bool paired = false;
                if (sel.sel_bone1 >= 1 && sel.sel_bone1 <= model.bone_count) {
                    const TBone& other = model.bones[std::size_t(sel.sel_bone1)];
                    for (int e = 1; e <= 2 && !paired; ++e)
                        for (int f = 1; f <= 2 && !paired; ++f)
                            if (distance(b.x[e], b.y[e], other.x[f], other.y[f]) < meet_distance) {
                                sel.sel_bone2 = sel.sel_bone1;
                                sel.sel_bone1 = i;
                                sel.sel_end1 = e;
                                sel.sel_end2 = f;
                                paired = true;
                            }
                }
                if (!paired) {
                    sel.sel_bone1 = i;
                    sel.sel_bone2 = 0;
                }
            }
            draw1(false);
            return;
        }
    }
    // Here the press missed every bone, so the popups below act on the existing selection.
    if (model.bone_count > 0)
        sel.hit_bone = model.bone_count + 1;

    if (sel.sel_bone2 > 0) {
        // torque_count + 1 marks a pair without a torque. The popup opens only while that number
        // is below torque_slots.
        sel.sel_torque = model.torque_count + 1;
        for (int t = 1; t <= model.torque_count; ++t) {
            const TTorque& q = model.torques[std::size_t(t)];
            if ((q.bone1 == sel.sel_bone1 && q.bone2 == sel.sel_bone2) ||
                (q.bone1 == sel.sel_bone2 && q.bone2 == sel.sel_bone1)) {
                sel.sel_torque = t;
                break;
            }
        }
        if (sel.sel_torque < torque_slots)
            services_.prompts->popup(*trq1, popup_pos);
    } else if (sel.sel_bone1 > 0) {
        services_.prompts->popup(*arm, popup_pos);
    }
}

void TForm1::form1_mouse_move(int X, int Y)
{
    // During a run, a move only tracks the pointer for the grab, and the title isn't updated.
    if (DXTimer1.Enabled()) {
        if (grabbing)
            grab_pos = QPoint(X, Y);
        return;
    }
    if (dragging) {
        const int hb = model.selection.hit_bone;
        if (hb >= 1 && hb <= model.bone_count) {
            TBone& b = model.bones[std::size_t(hb)];
            if (drag_mode == 1) {
                b.x[1] = float(X);
                b.y[1] = float(Y);
            } else if (drag_mode == 2) {
                b.x[2] = float(X);
                b.y[2] = float(Y);
            } else if (drag_mode == 3) {
                // Mode 3 keeps the bone's length and angle. End 1 goes drag_d1 beyond the pointer,
                // and end 2 goes drag_len behind end 1. For a bone (10,0)-(0,0) pressed at (4,0),
                // d1 is 6, and moving to (24,5) gives (30,5) and (20,5).
                const float c = std::cos(drag_angle);
                const float s = std::sin(drag_angle);
                b.x[1] = float(round_half_even(float(X) + c * drag_d1));
                b.y[1] = float(round_half_even(float(Y) + s * drag_d1));
                b.x[2] = float(round_half_even(b.x[1] - c * drag_len));
                b.y[2] = float(round_half_even(b.y[1] - s * drag_len));
            }
        }
        draw1(true);
    }
    setWindowTitle(edit_caption() + QStringLiteral("  [%1,%2]").arg(X).arg(Y));
}

// Release ends only the run-time grab, and it clears the held flag of every joint.
void TForm1::form1_mouse_up(Qt::MouseButton, int, int)
{
    grabbing = false;
    for (int k = 1; k <= model.joint_count; ++k)
        model.joints[std::size_t(k)].held = false;
}

}  // namespace zolt
