/*
 * Clears the bone and torque tables, their counts and the two selected bones, and restores default
 * settings.
 */
#include "model.h"

namespace zolt {

Settings default_settings()
{
    return Settings{};
}

void reset_model(Model& model)
{
    model.selection.sel_bone1 = 0;
    model.selection.sel_bone2 = 0;
    model.bones.fill(TBone{});
    model.torques.fill(TTorque{});
    model.bone_count = 0;
    model.torque_count = 0;
    model.settings = default_settings();
}

}  // namespace zolt
