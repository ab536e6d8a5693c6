/*
 * Runs one simulation step on a Model as phases that plain_step calls in order: length
 * constraints, torques, Verlet motion, contact of bone ends with contact bones, reconciliation of
 * remembered sides, and optional end repulsion. Bones reach positions only through joint indices,
 * so each phase moves md.joints and the next phase reads those moves. The contact phases share
 * ContactMemory entries, each holding the side an end was first seen on (2 is unknown) and its
 * tick.
 */
#include "sim/kousa2.h"
#include "sim/repel.h"
#include "sim/step.h"
#include "sim/vec.h"

#include <cmath>

namespace zolt {

namespace {

bool torque_in_range(const TTorque& t, int bone_count)
{
    return t.bone1 >= 1 && t.bone1 <= bone_count && t.bone2 >= 1 && t.bone2 <= bone_count &&
           (t.end1 == 1 || t.end1 == 2) && (t.end2 == 1 || t.end2 == 2);
}

}  // namespace

// Each of five passes moves every unfixed bone end by half the length error along the bone, bone
// by bone, so a later bone can disturb an earlier one. Example: dx = 12, len0 = 10 gives diff = 2,
// so a.x falls by 1 and c.x rises by 1.
void constrain_lengths(Model& md)
{
    for (int pass = 0; pass < 5; ++pass) {
        for (int b = 1; b <= md.bone_count; ++b) {
            TBone& bone = md.bones[b];
            TJoint& a = md.joints[bone.joint[1]];
            TJoint& c = md.joints[bone.joint[2]];
            const float dx = a.x - c.x;
            const float dy = a.y - c.y;
            bone.len = dst(dx, dy);
            const float diff = bone.len - bone.len0;
            // diff is taken first, so a zero-length bone keeps diff = -len0, and storing len = 1
            // keeps the divisions below finite.
            if (bone.len == 0.0f)
                bone.len = 1.0f;
            const float len = bone.len;
            if (!a.fixed) {
                a.x = static_cast<float>(D(a.x) - D(dx) / len * diff * 0.5);
                a.y = static_cast<float>(D(a.y) - D(dy) / len * diff * 0.5);
            }
            if (!c.fixed) {
                c.x = static_cast<float>(D(c.x) + D(dx) / len * diff * 0.5);
                c.y = static_cast<float>(D(c.y) + D(dy) / len * diff * 0.5);
            }
        }
    }
}

void apply_torques(Model& md)
{
    for (int t = 1; t <= md.torque_count; ++t) {
        const TTorque& tq = md.torques[t];
        // Only a damaged model names bones or ends out of range; skip it.
        if (!torque_in_range(tq, md.bone_count))
            continue;
        const TBone& b1 = md.bones[tq.bone1];
        const TBone& b2 = md.bones[tq.bone2];
        // m, the joint at end1 of bone1, is the pivot of both arms; the joint at end2 of bone2 is
        // never read.
        TJoint& p = md.joints[b1.joint[3 - tq.end1]];
        TJoint& m = md.joints[b1.joint[tq.end1]];
        TJoint& q = md.joints[b2.joint[3 - tq.end2]];
        const double la2 = D(b1.len) * D(b1.len);
        const double lb2 = D(b2.len) * D(b2.len);
        const double tv = md.values.torque_values(tq.level);
        // (f1, f2) turns p - m a quarter turn one way and (f3, f4) turns q - m the other way, each
        // times 2 tv over the squared stored length; m takes minus their sum, so the three moves
        // add to zero. Example: p - m = (10, 0), len 10, level 3 gives f2 = 1.
        const float f1 = static_cast<float>((D(m.y) - D(p.y)) / la2 * 2.0 * tv);
        const float f2 = static_cast<float>((D(p.x) - D(m.x)) / la2 * 2.0 * tv);
        const float f3 = static_cast<float>((D(q.y) - D(m.y)) / lb2 * 2.0 * tv);
        const float f4 = static_cast<float>((D(m.x) - D(q.x)) / lb2 * 2.0 * tv);
        p.x = p.x + f1;
        p.y = p.y + f2;
        m.x = static_cast<float>(D(m.x) - (D(f1) + D(f3)));
        m.y = static_cast<float>(D(m.y) - (D(f2) + D(f4)));
        q.x = q.x + f3;
        q.y = q.y + f4;
    }
}

// On entry x, y holds this step's corrected prediction and ox, oy the last step's position; their
// difference becomes the velocity, then the next prediction is made with damping, and gravity adds
// gravity * 0.02 to y.
void move_joints(Model& md, const StepInput& in)
{
    const double w = in.W;
    const double h = in.H;
    const double damping = md.settings.damping;
    const double fall = md.settings.gravity * 0.02;
    const float gx = static_cast<float>(in.grab_x);
    const float gy = static_cast<float>(in.grab_y);
    for (int i = 1; i <= md.joint_count; ++i) {
        TJoint& j = md.joints[i];
        // A joint past an edge gets the edge as its old position and 0.9 of its last velocity
        // inward, which reverses it: vy = -4 below 0 gives y = 3.6, so vy becomes 3.6.
        if (D(j.y) < 0) {
            j.oy = 0;
            j.y = static_cast<float>(-0.9 * D(j.vy));
        }
        if (D(j.y) > h) {
            j.oy = static_cast<float>(h);
            j.y = static_cast<float>(h - 0.9 * D(j.vy));
        }
        if (D(j.x) < 0) {
            j.ox = 0;
            j.x = static_cast<float>(-0.9 * D(j.vx));
        }
        if (D(j.x) > w) {
            j.ox = static_cast<float>(w);
            j.x = static_cast<float>(w - 0.9 * D(j.vx));
        }
        // Fixed joints return to their old position, which a wall check may just have set; held
        // joints then follow the grab point over both.
        if (j.fixed) {
            j.x = j.ox;
            j.y = j.oy;
        }
        if (j.held) {
            j.x = gx;
            j.y = gy;
        }
        j.vx = j.x - j.ox;
        j.vy = j.y - j.oy;
        j.ox = j.x;
        j.oy = j.y;
        j.x = static_cast<float>(D(j.x) + D(j.vx) * damping);
        j.y = static_cast<float>(D(j.y) + D(j.vy) * damping + fall);
    }
}

void kousa2(Model& md, int i, int m, int k, std::int32_t tick)
{
    const TBone& bi = md.bones[i];
    TJoint& a = md.joints[bi.joint[1]];
    TJoint& b = md.joints[bi.joint[2]];
    TJoint& p = md.joints[md.bones[m].joint[k]];
    ContactMemory& cm = *md.contact_memory;
    // This pass keeps no lists; an entry between bones sharing a joint is
    // written only when called for such a pair by hand.
    cm.rows_listed = false;
    const TBone& bm = md.bones[m];
    if (bm.joint[1] == bi.joint[1] || bm.joint[1] == bi.joint[2] || bm.joint[2] == bi.joint[1] ||
        bm.joint[2] == bi.joint[2])
        cm.sharers_clean = false;
    const BoneDirection d = direction_of(a, b);
    kousa2_respond(cm.memo_entry(i, m, k), cm.side_time(i, m, k), a, b, p, d, bi.len, md.settings.friction, tick,
                   side_distance(a, p, d));
}

// Each end of a bone that shares no joint with contact bone i is tested when it lies inside the
// circle on i's midpoint, radius half i's length; an end outside is reset to 2, so its side is
// recorded afresh when it comes back in. Centre and radius are fixed before any response moves a
// or b.
void contact_pass(Model& md, std::int32_t tick)
{
    ContactMemory& cm = *md.contact_memory;
    cm.rows_listed = false;
    for (int i = 1; i <= md.bone_count; ++i) {
        TBone& bi = md.bones[i];
        if (!bi.contact)
            continue;
        const int ja = bi.joint[1];
        const int jb = bi.joint[2];
        const TJoint& a = md.joints[ja];
        const TJoint& b = md.joints[jb];
        const float mx = static_cast<float>((D(a.x) + D(b.x)) * 0.5);
        const float my = static_cast<float>((D(a.y) + D(b.y)) * 0.5);
        bi.len = dst(a.x - b.x, a.y - b.y);
        const double radius = D(bi.len) * 0.5;
        for (int m = 1; m <= md.bone_count; ++m) {
            if (m == i)
                continue;
            const int j1 = md.bones[m].joint[1];
            const int j2 = md.bones[m].joint[2];
            if (j1 == ja || j1 == jb || j2 == ja || j2 == jb)
                continue;
            const float d1 = dst(mx - md.joints[j1].x, my - md.joints[j1].y);
            const float d2 = dst(mx - md.joints[j2].x, my - md.joints[j2].y);
            if (radius > D(d1))
                kousa2(md, i, m, 1, tick);
            else
                cm.memo_entry(i, m, 1) = 2;
            if (radius > D(d2))
                kousa2(md, i, m, 2, tick);
            else
                cm.memo_entry(i, m, 2) = 2;
        }
    }
}

// Compares i's entries for m's ends with each other, then m's entries for i's ends, then the two
// sets across; only sides of ±1 can match, since 0 or 2 never gives a product of ±1. At the first
// conflict the later-recorded entry is negated, or the second on equal ticks: a1 = 1 at tick 10
// and a2 = -1 at tick 12 make a2 = 1.
bool reconcile_pair(ContactMemory& cm, int i, int m)
{
    // Flips keep entries known and unknown ones alike: the flags stay.
    std::int8_t& a1 = cm.memo_entry(i, m, 1);
    std::int8_t& a2 = cm.memo_entry(i, m, 2);
    std::int8_t& b1 = cm.memo_entry(m, i, 1);
    std::int8_t& b2 = cm.memo_entry(m, i, 2);
    const std::int32_t ta1 = cm.side_time(i, m, 1);
    const std::int32_t ta2 = cm.side_time(i, m, 2);
    const std::int32_t tb1 = cm.side_time(m, i, 1);
    const std::int32_t tb2 = cm.side_time(m, i, 2);
    auto mns = [](std::int8_t& e) { e = static_cast<std::int8_t>(-e); };
    auto later = [&](std::int8_t& e, std::int32_t te, std::int8_t& g, std::int32_t tg) {
        mns(te > tg ? e : g);
        return true;
    };
    if (a1 * a2 == -1)
        return later(a1, ta1, a2, ta2);
    if (b1 * b2 == -1)
        return later(b1, tb1, b2, tb2);
    if (a2 * b1 == 1)
        return later(a2, ta2, b1, tb1);
    if (a1 * b2 == 1)
        return later(a1, ta1, b2, tb2);
    if (a1 * b1 == -1)
        return later(a1, ta1, b1, tb1);
    if (a2 * b2 == -1)
        return later(a2, ta2, b2, tb2);
    return false;
}

// Each pair of contact bones is met once with i < m, and the first flipped pair ends i's row, so
// each i makes at most one flip per step.
void consistency_pass(Model& md)
{
    ContactMemory& cm = *md.contact_memory;
    for (int i = 1; i <= md.bone_count; ++i) {
        if (!md.bones[i].contact)
            continue;
        for (int m = i + 1; m <= md.bone_count; ++m) {
            if (md.bones[m].contact && reconcile_pair(cm, i, m))
                break;
        }
    }
}

// Pairs run once each in rising order, and each push moves joints that later pairs read;
// repel_ends_fast keeps this order.
void repel_ends(Model& md)
{
    for (int i = 1; i <= md.joint_count; ++i)
        for (int m = i + 1; m <= md.joint_count; ++m)
            push_apart(md.joints[i], md.joints[m]);
}

// Constraints and torques move the prediction before move_joints turns the change into velocity;
// contact and repulsion move the new prediction, so their pushes count as velocity in the next
// step.
void plain_step(Model& md, const StepInput& in)
{
    constrain_lengths(md);
    apply_torques(md);
    move_joints(md, in);
    contact_pass(md, in.tick);
    consistency_pass(md);
    if (md.settings.edge_bounce)
        repel_ends(md);
}

// Copies each bone's end positions from its joints into its pose slot; slots above bone_count stay
// as they were.
void copy_pose(Model& md)
{
    for (int b = 1; b <= md.bone_count; ++b) {
        TBone& p = md.pose[b];
        const TBone& bone = md.bones[b];
        for (int e = 1; e <= 2; ++e) {
            p.x[e] = md.joints[bone.joint[e]].x;
            p.y[e] = md.joints[bone.joint[e]].y;
        }
    }
}

}  // namespace zolt
