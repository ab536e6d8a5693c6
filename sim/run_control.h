#pragma once
// The model side of the run commands and of the popup commands that touch
// joints, torques and bones. Menus, the timer, the window size and redraws
// stay with the window; every function here only changes the model.

#include "sim/model.h"

namespace zolt {

// Execute: clears the selection, drops torques whose ends are more than
// 5 pixels apart, numbers the joints (merging ends closer than 5 pixels),
// measures rest lengths, fixes joints, forgets the contact memory, and copies
// the starting joint positions into `pose` (so Stop before the first frame
// keeps the skeleton where it is).
void execute(Model& model);

// Stop: the bones take the end positions of `pose`.
void stop(Model& model);

// hinge_stay_click: toggles the pin of every end within 5 pixels of end
// `hit_end` of bone `hit_bone`. Does nothing for an out-of-range hit.
void fix_position(Model& model);

// trq1_trq_click with the item's level (-5..5): deletes, changes or creates
// torque `sel_torque` (torque_count + 1 = a new one), then clears the
// selection. The caller redraws.
void set_torque_level(Model& model, int level);

// arm_delete_click: deletes bone `sel_bone1`, the torques naming it, and
// renumbers the later bones in the remaining torques; clears the selection.
void delete_bone(Model& model);

// The selection clearing every editing command ends with.
inline void clear_selection(Model& model)
{
    model.selection.sel_bone1 = 0;
    model.selection.sel_bone2 = 0;
}

}  // namespace zolt
