#include "scene.h"
#include "sim/run_control.h"
#include "sim/step.h"
#include "sim/vec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace zolt;
using zolt::test::add_bone;
using zolt::test::add_torque;
using zolt::test::joint_of;

const StepInput big_window = StepInput::for_client(1000, 1000);

TEST(Step, FreeHorizontalBoneFallsByGravity)
{
    Model m;
    add_bone(m, {100, 100, 200, 100});
    execute(m);
    const float expected[] = {100.02f, 100.06f, 100.12f};
    for (float y : expected) {
        step(m, big_window);
        for (int e = 1; e <= 2; ++e)
            EXPECT_NEAR(joint_of(m, 1, e).y, y, 1e-4);
        EXPECT_NEAR(joint_of(m, 1, 2).x - joint_of(m, 1, 1).x, 100.0f, 1e-4);
    }
}

// One loose joint in a landscape client of 400 x 200: the walls stand at
// x = 0, x = W = 400, y = 0 and y = H = 199. Gravity 1 adds 0.02 to y.
// A joint beyond a wall is put back at 0.9 of its last displacement
// and leaves with it; worked by hand, e.g. the right wall:
// x = 400 - 0.9 * 4 = 396.4, vx = 396.4 - 400 = -3.6, next x = 396.4 - 3.6.
TEST(Step, JointsLeavingEachWallOfALandscapeWindow)
{
    struct Case {
        const char* name;
        TJoint in;                 // x, y, ox, oy, vx, vy
        float x, y, ox, oy, vx, vy;  // after the step
    };
    const Case cases[] = {
        {"top", {200, -3, 200, 1, 0, -4}, 200, 7.22f, 200, 3.6f, 0, 3.6f},
        {"bottom at height - 1", {200, 202, 200, 198, 0, 4}, 200, 191.82f, 200, 195.4f, 0, -3.6f},
        {"left", {-3, 100, 1, 100, -4, 0}, 7.2f, 100.02f, 3.6f, 100, 3.6f, 0},
        {"right at the width", {403, 100, 399, 100, 4, 0}, 392.8f, 100.02f, 396.4f, 100, -3.6f, 0},
        {"on the right wall", {400, 100, 400, 100, 0, 0}, 400, 100.02f, 400, 100, 0, 0},
        {"on the bottom wall", {200, 199, 200, 199, 0, 0}, 200, 199.02f, 200, 199, 0, 0},
        {"on the top and left walls", {0, 0, 0, 0, 0, 0}, 0, 0.02f, 0, 0, 0, 0},
        {"below the height, inside the width", {300, 100, 300, 100, 0, 0}, 300, 100.02f, 300, 100, 0, 0},
    };
    for (const Case& c : cases) {
        Model m;
        m.joint_count = 1;
        m.joints[1] = c.in;
        step(m, StepInput::for_client(400, 200));
        const TJoint& j = m.joints[1];
        EXPECT_NEAR(j.x, c.x, 1e-3) << c.name;
        EXPECT_NEAR(j.y, c.y, 1e-3) << c.name;
        EXPECT_NEAR(j.ox, c.ox, 1e-3) << c.name;
        EXPECT_NEAR(j.oy, c.oy, 1e-3) << c.name;
        EXPECT_NEAR(j.vx, c.vx, 1e-3) << c.name;
        EXPECT_NEAR(j.vy, c.vy, 1e-3) << c.name;
    }
}

TEST(Step, PendulumFixedJointReturnsEveryStep)
{
    Model m;
    add_bone(m, {100, 100, 200, 100, /*fixed1=*/true});
    execute(m);
    float lowest = 0;
    for (int n = 0; n < 200; ++n) {
        step(m, big_window);
        lowest = std::max(lowest, joint_of(m, 1, 2).y);
        const TJoint& pivot = joint_of(m, 1, 1);
        ASSERT_EQ(pivot.ox, 100.0f);
        ASSERT_EQ(pivot.oy, 100.0f);
        ASSERT_EQ(pivot.x, 100.0f);
        ASSERT_EQ(pivot.y, 100.02f);
    }
    EXPECT_GT(lowest, 190.0f);  // it swung down
}

TEST(Step, AirResistanceKeepsPointNineNineNineOfTheDisplacement)
{
    for (bool resistance : {false, true}) {
        Model m;
        m.settings.gravity = 0;
        m.settings.resistance = resistance;
        m.settings.damping = resistance ? 0.999f : 1.0f;
        add_bone(m, {100, 100, 200, 100});
        execute(m);
        joint_of(m, 1, 1).x += 2;  // a displacement of 2 to the right
        joint_of(m, 1, 2).x += 2;
        step(m, big_window);
        EXPECT_NEAR(joint_of(m, 1, 1).x - joint_of(m, 1, 1).ox, resistance ? 1.998f : 2.0f, 1e-5) << resistance;
    }
}

// Bone 1 points up from the hinge M (100, 100) to P (100, 50), La = 50;
// bone 2 points right to Q (200, 100), Lb = 100. With T the level's value:
// F1 = (M.y - P.y) / La^2 * 2T = 50 / 2500 * 2T = 0.04 T, F2 = 0,
// F3 = 0, F4 = (M.x - Q.x) / Lb^2 * 2T = -100 / 10000 * 2T = -0.02 T;
// P moves by (F1, F2), M by -(F1 + F3, F2 + F4), Q by (F3, F4).
TEST(Step, TorquePushesBothBonesByTheirOwnLengths)
{
    struct Case {
        int level;
        float px, mx, my, qy;  // P.y, Q.x stay
    };
    const Case cases[] = {
        {0, 100, 100, 100, 100},
        {1, 100.04f, 99.96f, 100.02f, 99.98f},    // T = 1
        {-1, 99.96f, 100.04f, 99.98f, 100.02f},   // T = -1
        {3, 100.2f, 99.8f, 100.1f, 99.9f},        // T = 5
        {5, 100.8f, 99.2f, 100.4f, 99.6f},        // T = 20
        {-5, 99.2f, 100.8f, 99.6f, 100.4f},       // T = -20
    };
    for (const Case& c : cases) {
        Model m;
        add_bone(m, {100, 100, 100, 50});
        add_bone(m, {100, 100, 200, 100});
        add_torque(m, 1, 1, 2, 1, c.level);
        execute(m);
        constrain_lengths(m);  // at rest: sets len, moves nothing
        apply_torques(m);
        const TJoint& p = joint_of(m, 1, 2);
        const TJoint& hinge = joint_of(m, 1, 1);
        const TJoint& q = joint_of(m, 2, 2);
        EXPECT_NEAR(p.x, c.px, 1e-5) << c.level;
        EXPECT_EQ(p.y, 50.0f) << c.level;
        EXPECT_NEAR(hinge.x, c.mx, 1e-5) << c.level;
        EXPECT_NEAR(hinge.y, c.my, 1e-5) << c.level;
        EXPECT_EQ(q.x, 200.0f) << c.level;
        EXPECT_NEAR(q.y, c.qy, 1e-5) << c.level;
    }
}

// Each push is a float before the hinge sums them: M -= (F1 + F3, F2 + F4)
// adds the rounded pushes. Worked outside this code with the formulas above
// (lengths and pushes rounded to float, each sum in double), hinge at
// (100, 100), T = 20; the unrounded pushes would give 0x1.9401c6p+6 and
// 0x1.949c2ap+6 for M.y, one unit in the last place lower.
TEST(Step, TorquePushesAreFloatsBeforeTheHingeSumsThem)
{
    struct Case {
        float px, py, qx, qy;
        float mx, my;
    };
    const Case cases[] = {
        {40, 65, 151, 138, 0x1.8d5616p+6f, 0x1.9401c8p+6f},
        {43, 37, 137, 120, 0x1.8ccb68p+6f, 0x1.949c2cp+6f},
    };
    for (const Case& c : cases) {
        Model m;
        add_bone(m, {100, 100, c.px, c.py});
        add_bone(m, {100, 100, c.qx, c.qy});
        add_torque(m, 1, 1, 2, 1, 5);
        execute(m);
        constrain_lengths(m);  // at rest: sets len, moves nothing
        apply_torques(m);
        const TJoint& hinge = joint_of(m, 1, 1);
        EXPECT_EQ(hinge.x, c.mx) << c.px;
        EXPECT_EQ(hinge.y, c.my) << c.px;
    }
}

TEST(Step, EndRepulsionPushesCloseJointsApart)
{
    struct Case {
        float length;
        float shift;
    };
    const Case cases[] = {
        {3.0f, 10.0f / 3.0f},  // each pushed by 10/3
        {0.0f, 0.0f},          // same position: not pushed
        {5.0f, 0.0f},          // at 5 pixels: not pushed
    };
    for (const Case& c : cases) {
        Model m;
        add_bone(m, {100, 100, 100 + c.length, 100});
        execute(m);
        repel_ends(m);
        EXPECT_FLOAT_EQ(joint_of(m, 1, 1).x, 100 - c.shift) << c.length;
        EXPECT_FLOAT_EQ(joint_of(m, 1, 2).x, 100 + c.length + c.shift) << c.length;
    }
}

TEST(Step, ZeroLengthBoneStaysAPoint)
{
    Model m;
    add_bone(m, {100, 100, 100, 100});
    execute(m);
    EXPECT_EQ(m.joint_count, 2);
    EXPECT_EQ(m.bones[1].len0, 0.0f);
    for (int n = 0; n < 20; ++n) {
        step(m, big_window);
        ASSERT_EQ(joint_of(m, 1, 1).x, joint_of(m, 1, 2).x);
        ASSERT_EQ(joint_of(m, 1, 1).y, joint_of(m, 1, 2).y);
    }
}

TEST(Step, CopyPoseTakesTheJointPositions)
{
    Model m;
    add_bone(m, {10, 20, 30, 40});
    execute(m);
    joint_of(m, 1, 2).x = 33.5f;
    copy_pose(m);
    EXPECT_EQ(m.pose[1].x[1], 10.0f);
    EXPECT_EQ(m.pose[1].y[1], 20.0f);
    EXPECT_EQ(m.pose[1].x[2], 33.5f);
    EXPECT_EQ(m.pose[1].y[2], 40.0f);
    EXPECT_EQ(m.bones[1].x[2], 30.0f);  // the bones keep the edited pose
}

}  // namespace
