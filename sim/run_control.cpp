/*
 * Turns the bone table into a runnable skeleton and edits it in response to commands. execute
 * drops torques whose ends no longer meet, merges bone ends lying within meet_distance into
 * numbered joints, measures rest lengths, pins joints and saves the pose that stop later restores.
 * The editing commands read `md.selection`, change bones, pins or torques, and end by clearing the
 * selection. Torques and bones are 1-based and packed: a removal shifts the later slots down so
 * the first `count` slots stay filled.
 */
#include "sim/run_control.h"
#include "sim/step.h"
#include "sim/vec.h"

#include <algorithm>

namespace zolt {

namespace {

bool valid_end(const Model& md, int bone, int end)
{
    return bone >= 1 && bone <= md.bone_count && (end == 1 || end == 2);
}

float end_distance(const TBone& a, int ea, const TBone& b, int eb)
{
    return dst(a.x[ea] - b.x[eb], a.y[ea] - b.y[eb]);
}

// Slots n+1 .. torque_count+1 move down one; the table's last slot ends empty.
void remove_torque(Model& md, int n)
{
    // `t < torque_slots` keeps the read of slot t + 1 inside the table when the table is full.
    for (int t = n; t <= md.torque_count && t < torque_slots; ++t)
        md.torques[static_cast<std::size_t>(t)] = md.torques[static_cast<std::size_t>(t) + 1];
    if (md.torque_count >= torque_slots)
        md.torques[torque_slots] = TTorque{};
    md.torque_count -= 1;
}

// Torques whose ends came apart, or that name no bone end at all.
void drop_apart_torques(Model& md)
{
    // t is not advanced after a removal, because the next torque has just shifted into slot t.
    for (int t = 1; t <= md.torque_count;) {
        const TTorque& tq = md.torques[static_cast<std::size_t>(t)];
        const bool usable = valid_end(md, tq.bone1, tq.end1) && valid_end(md, tq.bone2, tq.end2);
        if (!usable || end_distance(md.bones[tq.bone1], tq.end1, md.bones[tq.bone2], tq.end2) > meet_distance) {
            remove_torque(md, t);
            clear_selection(md);
        } else {
            ++t;
        }
    }
}

// Needs every `joint[k]` to be 0 beforehand, which execute sees to; a nonzero number marks an end
// already merged into an earlier joint.
void number_joints(Model& md)
{
    md.joint_count = 0;
    for (int i = 1; i <= md.bone_count; ++i) {
        TBone& bi = md.bones[i];
        for (int k = 1; k <= 2; ++k) {
            if (bi.joint[k] != 0)
                continue;
            const int j = ++md.joint_count;
            bi.joint[k] = j;
            TJoint& joint = md.joints[static_cast<std::size_t>(j)];
            joint.x = joint.ox = bi.x[k];
            joint.y = joint.oy = bi.y[k];
            // Of each later bone, end 1 is tested first, so at most one of its ends joins joint j.
            for (int m = i + 1; m <= md.bone_count; ++m) {
                TBone& bm = md.bones[m];
                if (end_distance(bm, 1, bi, k) < meet_distance)
                    bm.joint[1] = j;
                else if (end_distance(bm, 2, bi, k) < meet_distance)
                    bm.joint[2] = j;
            }
        }
    }
}

}  // namespace

void execute(Model& md)
{
    md.bone_count = std::clamp(md.bone_count, 0, bone_slots);
    md.torque_count = std::clamp(md.torque_count, 0, torque_slots);
    clear_selection(md);
    md.joints.fill(TJoint{});
    for (TBone& b : md.bones)
        b.joint[1] = b.joint[2] = 0;
    // This runs before the joints are numbered, because the test measures bone end positions and
    // not joints.
    drop_apart_torques(md);
    number_joints(md);
    for (int b = 1; b <= md.bone_count; ++b) {
        TBone& bone = md.bones[b];
        TJoint& a = md.joints[bone.joint[1]];
        TJoint& c = md.joints[bone.joint[2]];
        // len0 comes from the joint positions, which are those of each joint's first end. A bone
        // whose end sits 3 pixels from an earlier bone's end is measured to that earlier end.
        bone.len0 = dst(a.x - c.x, a.y - c.y);
        if (bone.fixed[1])
            a.fixed = true;
        if (bone.fixed[2])
            c.fixed = true;
    }
    md.contact_memory->forget_all();
    copy_pose(md);
}

void stop(Model& md)
{
    for (int b = 1; b <= md.bone_count; ++b) {
        for (int e = 1; e <= 2; ++e) {
            md.bones[b].x[e] = md.pose[b].x[e];
            md.bones[b].y[e] = md.pose[b].y[e];
        }
    }
}

void fix_position(Model& md)
{
    const int hb = md.selection.hit_bone;
    const int he = md.selection.hit_end;
    if (!valid_end(md, hb, he))
        return;
    // The new pin state is the opposite of the hit end's state, and it goes to every end near it,
    // so ends that were mixed all end up the same.
    const bool v = !md.bones[hb].fixed[he];
    const float px = md.bones[hb].x[he];
    const float py = md.bones[hb].y[he];
    for (int b = 1; b <= md.bone_count; ++b) {
        TBone& bone = md.bones[b];
        for (int e = 1; e <= 2; ++e) {
            if (dst(bone.x[e] - px, bone.y[e] - py) < meet_distance)
                bone.fixed[e] = v;
        }
    }
    md.bones[hb].fixed[he] = v;
}

void set_torque_level(Model& md, int level)
{
    const Selection& sel = md.selection;
    const int n = sel.sel_torque;
    if (n >= 1 && n <= md.torque_count) {
        if (level == 0)
            remove_torque(md, n);
        else
            md.torques[static_cast<std::size_t>(n)].level = level;
    } else if (n > md.torque_count && level != 0 && md.torque_count < torque_slots) {
        md.torque_count += 1;
        md.torques[static_cast<std::size_t>(md.torque_count)] =
            TTorque{sel.sel_bone1, sel.sel_end1, sel.sel_bone2, sel.sel_end2, level};
    }
    clear_selection(md);
}

void delete_bone(Model& md)
{
    const int d = md.selection.sel_bone1;
    if (d < 1 || d > md.bone_count)
        return;
    for (int j = d; j <= md.bone_count && j <= bone_slots; ++j) {
        TBone& to = md.bones[j];
        // The last slot takes a default bone, so the vacated slot is emptied. Only the listed
        // fields are copied.
        const TBone from = j < bone_slots ? md.bones[j + 1] : TBone{};
        for (int e = 1; e <= 2; ++e) {
            to.x[e] = from.x[e];
            to.y[e] = from.y[e];
            to.joint[e] = from.joint[e];
            to.fixed[e] = from.fixed[e];
        }
        to.color = from.color;
        to.width = from.width;
        to.contact = from.contact;
    }
    md.bone_count -= 1;
    // set_torque_level removes slot t, which pulls the next torque into t, so t stays the same.
    // The torques naming d go before the renumbering below, so none is left pointing at a shifted
    // bone.
    for (int t = 1; t <= md.torque_count;) {
        const TTorque& tq = md.torques[static_cast<std::size_t>(t)];
        if (tq.bone1 == d || tq.bone2 == d) {
            md.selection.sel_torque = t;
            set_torque_level(md, 0);
        } else {
            ++t;
        }
    }
    for (int t = 1; t <= md.torque_count; ++t) {
        TTorque& tq = md.torques[static_cast<std::size_t>(t)];
        if (tq.bone1 > d)
            tq.bone1 -= 1;
        if (tq.bone2 > d)
            tq.bone2 -= 1;
    }
    clear_selection(md);
}

}  // namespace zolt
