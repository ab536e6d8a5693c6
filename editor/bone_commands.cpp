// The display menu's one-shot views and the bone popup's commands.
#include "editor/form1.h"
#include "sim/run_control.h"

namespace zolt {

// Clears the selection and blanks DXDraw1 when it can draw. Then it redraws every bone from 1 to
// bone_count, yellow when its contact flag is set and white otherwise.
void TForm1::disp_kousa_click()
{
    clear_selection(model);
    if (DXDraw1.CanDraw())
        DXDraw1.Surface().Fill(0);
    for (int i = 1; i <= model.bone_count; ++i)
        line(i, model.bones[std::size_t(i)].contact ? 0xFFFF00u : 0xFFFFFFu);
}

// Draws all bones white, then both bones of each torque blue, so a bone used by any torque ends
// blue. Unlike the contact view, nothing is filled first.
void TForm1::disp_trque_click()
{
    clear_selection(model);
    for (int i = 1; i <= model.bone_count; ++i)
        line(i, 0xFFFFFF);
    for (int t = 1; t <= model.torque_count; ++t) {
        line(model.torques[std::size_t(t)].bone1, 0x0000FF);
        line(model.torques[std::size_t(t)].bone2, 0x0000FF);
    }
}

void TForm1::arm_popup()
{
    const int b = model.selection.sel_bone1;
    // An out-of-range selection, such as 0 after clear_selection, changes no check mark.
    if (b < 1 || b > bone_slots)
        return;
    const TBone& bone = model.bones[std::size_t(b)];
    // A width matching none of the five table values leaves the width items as they were.
    for (int i = 1; i <= 5; ++i)
        if (model.values.width_values[std::size_t(i)] == bone.width)
            arm_width_items[std::size_t(i)]->setChecked(true);
    arm_kousa->setChecked(bone.contact);
}

void TForm1::arm_color_click()
{
    const int b = model.selection.sel_bone1;
    // A cancelled colour dialog changes no colour, but the selection is still cleared and the
    // scene redrawn.
    if (auto chosen = services_.prompts->choose_colour(ColorDialog1)) {
        ColorDialog1.color = *chosen;
        if (b >= 1 && b <= bone_slots)
            model.bones[std::size_t(b)].color = *chosen;
    }
    clear_selection(model);
    draw1(false);
}

void TForm1::arm_width_click(QAction* sender)
{
    const int b = model.selection.sel_bone1;
    // The chosen item's position in arm_width_items picks the table width. A null or unknown
    // sender changes nothing except clearing and redrawing.
    for (int i = 1; i <= 5; ++i)
        if (sender != nullptr && arm_width_items[std::size_t(i)] == sender) {
            if (b >= 1 && b <= bone_slots)
                model.bones[std::size_t(b)].width = model.values.width_values[std::size_t(i)];
            break;
        }
    clear_selection(model);
    draw1(false);
}

void TForm1::arm_delete_click()
{
    delete_bone(model);
    clear_selection(model);
    draw1(false);
}

void TForm1::arm_kousa_click()
{
    const int b = model.selection.sel_bone1;
    if (b >= 1 && b <= bone_slots)
        model.bones[std::size_t(b)].contact = !model.bones[std::size_t(b)].contact;
    clear_selection(model);
    draw1(false);
}

void TForm1::arm_cancel_click()
{
    clear_selection(model);
    draw1(false);
}

}  // namespace zolt
