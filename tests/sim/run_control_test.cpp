/*
 * Drives the run-control operations on small scenes built with add_bone and add_torque, each case
 * on a fresh Model. execute merges bone ends that lie closer than five pixels into shared joints,
 * moves them to the reference position, carries fixed flags to the joint, drops torques whose ends
 * no longer meet and forgets the contact memory. stop puts the bones back to the pose last copied,
 * fix_position toggles every end of a hinge, set_torque_level creates, changes or deletes the
 * selected torque, and delete_bone renumbers bones and torques.
 */
#include "scene.h"
#include "sim/run_control.h"
#include "sim/step.h"
#include "sim/vec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zolt;
using zolt::test::add_bone;
using zolt::test::add_torque;
using zolt::test::BoneSpec;
using zolt::test::joint_of;

TEST(Execute, MergesEndsCloserThanFivePixelsInNumberingOrder)
{
    struct Case {
        const char* name;
        float x1, x2, x3;       // end 1 of bones 1..3 on one line
        int share_a, share_b;   // bones that share a joint
        int alone;              // bone whose end stays alone
    };
    // In "0 8 4", bone 3's end at 4 is 4 pixels from both others and ends up with bone 2, the
    // later one. In "0 4 8", bone 2 joins bone 1, and bone 3 at 8 stays alone although it is 4
    // pixels from bone 2's drawn end.
    const Case cases[] = {
        {"0 8 4: taken over by the later reference", 0, 8, 4, 2, 3, 1},
        {"0 4 8", 0, 4, 8, 1, 2, 3},
    };
    for (const Case& c : cases) {
        Model m;
        // Other ends far apart from everything.
        add_bone(m, {c.x1 + 100, 100, c.x1 + 100, 300});
        add_bone(m, {c.x2 + 100, 100, c.x2 + 400, 500});
        add_bone(m, {c.x3 + 100, 100, c.x3 + 700, 900});
        execute(m);
        const int sa = m.bones[c.share_a].joint[1];
        EXPECT_EQ(sa, m.bones[c.share_b].joint[1]) << c.name;
        EXPECT_NE(m.bones[c.alone].joint[1], sa) << c.name;
        // Three far ends plus two joints on the line make 5.
        EXPECT_EQ(m.joint_count, 5) << c.name;
    }
}

TEST(Execute, EndsMeetOnlyWhenCloserThanFivePixels)
{
    struct Case {
        float dx, dy;  // from bone 1's end 2 at (200, 100)
        bool shared;
    };
    // The merge test is strictly less than 5, so both exact-5 cases stay apart.
    const Case cases[] = {
        {4.9f, 0, true},
        {5, 0, false},   // exactly 5
        {3, 4, false},   // exactly 5 on a slant: 3-4-5
        {3, 3.9f, true},  // sqrt(9 + 15.21) = 4.92
    };
    for (const Case& c : cases) {
        Model m;
        add_bone(m, {100, 100, 200, 100});
        add_bone(m, {200 + c.dx, 100 + c.dy, 300, 150});
        execute(m);
        EXPECT_EQ(m.bones[1].joint[2] == m.bones[2].joint[1], c.shared) << c.dx << "," << c.dy;
        // Four ends make 3 joints when one pair merges and 4 otherwise.
        EXPECT_EQ(m.joint_count, c.shared ? 3 : 4) << c.dx << "," << c.dy;
    }
}

TEST(Execute, MergedEndTakesTheReferencePositionAndRestLength)
{
    Model m;
    add_bone(m, {100, 100, 200, 100});
    add_bone(m, {203, 102, 300, 102});
    execute(m);
    EXPECT_EQ(joint_of(m, 2, 1).x, 200.0f);
    EXPECT_EQ(joint_of(m, 2, 1).y, 100.0f);
    // The rest length is measured after the snap, from (200, 100) to (300, 102), not from the
    // drawn (203, 102).
    EXPECT_FLOAT_EQ(m.bones[2].len0, zolt::dst(100, 2));
    EXPECT_EQ(joint_of(m, 2, 1).ox, 200.0f);
    // A merged joint starts at rest, with its old position equal to its position and no velocity.
    EXPECT_EQ(joint_of(m, 2, 1).vx, 0.0f);
}

TEST(Execute, OneFixedEndFixesTheWholeJoint)
{
    Model m;
    add_bone(m, {100, 100, 200, 100});
    // Only bone 2's end 1 is fixed, but that end shares a joint with bone 1's end 2, so the joint
    // is fixed for both.
    add_bone(m, {200, 100, 300, 100, /*fixed1=*/true});
    execute(m);
    EXPECT_FALSE(joint_of(m, 1, 1).fixed);
    EXPECT_TRUE(joint_of(m, 1, 2).fixed);
    EXPECT_FALSE(joint_of(m, 2, 2).fixed);
}

TEST(Execute, DropsTorquesWhoseEndsCameApart)
{
    Model m;
    add_bone(m, {100, 100, 200, 100});
    add_bone(m, {200, 100, 200, 200});
    // The gap here is at least 5, so bone 3 gets its own joint and torque 2, which names bone 2's
    // end 2 and bone 3's end 1, has to go.
    add_bone(m, {206, 200, 300, 300});  // 6 pixels from bone 2's end 2
    add_bone(m, {300, 305, 400, 300});  // 5 pixels: still meets for a torque
    add_torque(m, 1, 2, 2, 1, 3);
    add_torque(m, 2, 2, 3, 1, -2);
    add_torque(m, 3, 2, 4, 1, 5);
    m.selection.sel_bone1 = 2;
    execute(m);
    // The surviving torques are renumbered 1 and 2, slot 3 is cleared and the selection is reset.
    ASSERT_EQ(m.torque_count, 2);
    EXPECT_EQ(m.torques[1].level, 3);
    EXPECT_EQ(m.torques[2].level, 5);
    EXPECT_EQ(m.torques[3].level, 0);
    EXPECT_EQ(m.selection.sel_bone1, 0);
    stop(m);
    execute(m);
    EXPECT_EQ(m.torque_count, 2);  // and it stays gone
}

TEST(Execute, ForgetsTheContactMemory)
{
    Model m;
    add_bone(m, {100, 100, 200, 100});
    m.contact_memory->side_memo(1, 1, 1) = -1;
    execute(m);
    EXPECT_EQ(m.contact_memory->side_memo(1, 1, 1), 2);
}

TEST(Stop, BonesKeepThePoseLastDrawn)
{
    Model m;
    add_bone(m, {100, 100, 200, 100});
    m.bones[1].color = 0x123456;
    execute(m);
    // Without any frame, stop still gives the drawn coordinates back.
    stop(m);  // before any frame: the starting pose
    EXPECT_EQ(m.bones[1].x[2], 200.0f);
    execute(m);
    for (int n = 0; n < 10; ++n)
        step(m, StepInput::for_client(800, 600));
    // copy_pose comes before stop, so the bones take the positions after the ten steps.
    copy_pose(m);
    stop(m);
    EXPECT_FLOAT_EQ(m.bones[1].y[1], joint_of(m, 1, 1).y);
    // Each step adds 0.02 n to the fall, so the total is 0.02 (1 + ... + n); with n = 10 that is
    // 0.01 * 10 * 11 = 1.1.
    EXPECT_NEAR(m.bones[1].y[2], 101.1f, 1e-3);  // 100 + 0.01 n (n + 1) after n = 10 steps
    // stop carries back positions only, so the colour set before execute stays.
    EXPECT_EQ(m.bones[1].color, 0x123456u);
}

TEST(FixPosition, TogglesEveryEndOfTheHinge)
{
    Model m;
    add_bone(m, {100, 100, 200, 100});
    // Bone 2's end 1 and bone 3's end 2 lie sqrt(5), about 2.24 pixels, from the hit end (200,
    // 100), so both belong to the hinge.
    add_bone(m, {202, 101, 200, 200});
    add_bone(m, {300, 300, 199, 98});
    add_bone(m, {203, 104, 400, 400});  // exactly 5 pixels away (3-4-5): not part of the hinge
    m.selection.hit_bone = 1;
    m.selection.hit_end = 2;
    fix_position(m);
    EXPECT_TRUE(m.bones[1].fixed[2]);
    EXPECT_TRUE(m.bones[2].fixed[1]);
    EXPECT_TRUE(m.bones[3].fixed[2]);
    EXPECT_FALSE(m.bones[4].fixed[1]);
    EXPECT_FALSE(m.bones[1].fixed[1]);
    // A second call unfixes the same three ends, so the fixed state is toggled for the whole
    // hinge.
    fix_position(m);
    EXPECT_FALSE(m.bones[1].fixed[2]);
    EXPECT_FALSE(m.bones[2].fixed[1]);
    EXPECT_FALSE(m.bones[3].fixed[2]);
}

TEST(TorqueLevel, CreatesChangesAndDeletes)
{
    struct Case {
        const char* name;
        int sel_torque;
        int level;
        std::vector<int> levels;  // of the torques afterwards
    };
    const Case cases[] = {
        {"0 on a new torque creates nothing", 3, 0, {1, 2}},
        {"3 on a new torque appends it", 3, 3, {1, 2, 3}},
        {"change", 1, -5, {-5, 2}},
        {"0 deletes and renumbers", 1, 0, {2}},
    };
    for (const Case& c : cases) {
        Model m;
        add_bone(m, {0, 0, 10, 0});
        add_bone(m, {10, 0, 20, 0});
        add_torque(m, 1, 2, 2, 1, 1);
        add_torque(m, 2, 1, 1, 2, 2);
        // The first four values are the bone and end pair that a new torque takes, as the last
        // part of this test shows. sel_torque 3 is one past torque_count 2 and so names a torque
        // that does not exist yet.
        m.selection = {1, 2, 2, 1, c.sel_torque, 0, 1};
        set_torque_level(m, c.level);
        ASSERT_EQ(m.torque_count, static_cast<int>(c.levels.size())) << c.name;
        for (std::size_t t = 0; t < c.levels.size(); ++t)
            EXPECT_EQ(m.torques[t + 1].level, c.levels[t]) << c.name;
        // The slot after the last torque is cleared, including after a deletion has moved the
        // others down.
        EXPECT_EQ(m.torques[c.levels.size() + 1].level, 0) << c.name;
        EXPECT_EQ(m.selection.sel_bone1, 0) << c.name;
        EXPECT_EQ(m.selection.sel_bone2, 0) << c.name;
    }
    Model m;
    // This blank torque makes torque_count 1, so sel_torque 2 appends a new torque, which takes
    // its bones and ends from the selection.
    add_torque(m, 0, 0, 0, 0, 0);
    m.selection = {1, 2, 2, 1, 2, 0, 1};
    set_torque_level(m, 4);
    EXPECT_EQ((m.torques[2].bone1), 1);
    EXPECT_EQ((m.torques[2].end1), 2);
    EXPECT_EQ((m.torques[2].bone2), 2);
    EXPECT_EQ((m.torques[2].end2), 1);
}

TEST(DeleteBone, RemovesItsTorquesAndRenumbersTheRest)
{
    struct Case {
        const char* name;
        int deleted;
        std::vector<TTorque> before;
        std::vector<TTorque> after;
    };
    // Torques that name the deleted bone are removed, and higher bone numbers drop by one: (3, 4)
    // becomes (2, 3). Deleting bone 4 leaves the torque on bones 1 and 2 unchanged.
    const Case cases[] = {
        {"bone 2 of 4", 2, {{1, 2, 2, 1, 1}, {3, 2, 4, 1, 2}}, {{2, 2, 3, 1, 2}}},
        {"named by two torques", 2, {{1, 2, 2, 1, 1}, {2, 2, 3, 1, 2}, {3, 2, 4, 1, 3}}, {{2, 2, 3, 1, 3}}},
        {"last bone", 4, {{1, 2, 2, 1, 1}}, {{1, 2, 2, 1, 1}}},
    };
    for (const Case& c : cases) {
        Model m;
        for (int b = 1; b <= 4; ++b) {
            // Bone b runs from (10 b, 0) to (10 b + 10, 0), and only bone 3 has end 1 fixed, and
            // only bone 4 has contact, so each field can be traced after the shift.
            add_bone(m, {b * 10.0f, 0, b * 10.0f + 10, 0, b == 3, false, b == 4});
            m.bones[b].color = static_cast<Colour>(b);
        }
        for (const TTorque& t : c.before)
            add_torque(m, t.bone1, t.end1, t.bone2, t.end2, t.level);
        m.selection.sel_bone1 = c.deleted;
        delete_bone(m);
        EXPECT_EQ(m.bone_count, 3) << c.name;
        for (int b = 1; b <= 3; ++b) {
            // After deleting bone 2, slot 2 holds what was bone 3 and slot 3 holds what was bone
            // 4.
            const int was = b < c.deleted ? b : b + 1;
            EXPECT_EQ(m.bones[b].color, static_cast<Colour>(was)) << c.name;
            EXPECT_EQ(m.bones[b].x[1], was * 10.0f) << c.name;
            EXPECT_EQ(m.bones[b].fixed[1], was == 3) << c.name;
            EXPECT_EQ(m.bones[b].contact, was == 4) << c.name;
        }
        // The freed last slot is cleared, not left holding a copy of the old bone 4.
        EXPECT_EQ(m.bones[4].color, 0u) << c.name;
        EXPECT_FALSE(m.bones[4].contact) << c.name;
        ASSERT_EQ(m.torque_count, static_cast<int>(c.after.size())) << c.name;
        for (std::size_t t = 0; t < c.after.size(); ++t) {
            const TTorque& got = m.torques[t + 1];
            const TTorque& want = c.after[t];
            EXPECT_EQ(got.bone1, want.bone1) << c.name;
            EXPECT_EQ(got.bone2, want.bone2) << c.name;
            EXPECT_EQ(got.level, want.level) << c.name;
        }
        EXPECT_EQ(m.selection.sel_bone1, 0) << c.name;
    }
}

}  // namespace
