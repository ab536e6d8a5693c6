#pragma once
// Small builders for skeleton test scenes, shared by the model, step and
// window tests.

#include "sim/model.h"

namespace zolt::test {

struct BoneSpec {
    float x1, y1, x2, y2;
    bool fixed1 = false;
    bool fixed2 = false;
    bool contact = false;
};

// A bone as the editor makes it at the default settings: white, 5 wide.
inline int add_bone(Model& m, const BoneSpec& s, Colour color = 0xFFFFFF, int width = 5)
{
    const int n = ++m.bone_count;
    TBone& b = m.bones[n];
    b.x[1] = s.x1;
    b.y[1] = s.y1;
    b.x[2] = s.x2;
    b.y[2] = s.y2;
    b.fixed[1] = s.fixed1;
    b.fixed[2] = s.fixed2;
    b.contact = s.contact;
    b.width = width;
    b.color = color;
    return n;
}

inline int add_torque(Model& m, int bone1, int end1, int bone2, int end2, int level)
{
    const int n = ++m.torque_count;
    m.torques[n] = TTorque{bone1, end1, bone2, end2, level};
    return n;
}

inline TJoint& joint_of(Model& m, int bone, int end)
{
    return m.joints[m.bones[bone].joint[end]];
}

}  // namespace zolt::test
