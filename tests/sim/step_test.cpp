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

TEST(Step, BouncesAtTheBottomWallWithNineTenthsOfItsDisplacement)
{
    Model m;
    m.settings.gravity = 5;
    add_bone(m, {100, 50, 200, 50});
    execute(m);
    const StepInput in = StepInput::for_client(400, 100);
    float before = 0;
    for (int n = 0; n < 100; ++n) {
        before = joint_of(m, 1, 1).vy;
        step(m, in);
        if (joint_of(m, 1, 1).vy < 0)
            break;
    }
    ASSERT_GT(before, 0.0f);
    EXPECT_NEAR(joint_of(m, 1, 1).vy, -0.9f * before, 1e-4);
    EXPECT_NEAR(joint_of(m, 1, 1).oy, 99.0f - 0.9f * before, 1e-4);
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

// P = far end of bone 1, Q = far end of bone 2, hinge at (100, 100).
struct TorqueMove {
    float px, py, qx, qy;
};

TorqueMove torque_move(int level)
{
    Model m;
    add_bone(m, {100, 100, 100, 50});  // up
    add_bone(m, {100, 100, 150, 100});  // right
    add_torque(m, 1, 1, 2, 1, level);
    execute(m);
    constrain_lengths(m);
    const TJoint p = joint_of(m, 1, 2);
    const TJoint q = joint_of(m, 2, 2);
    apply_torques(m);
    return {joint_of(m, 1, 2).x - p.x, joint_of(m, 1, 2).y - p.y, joint_of(m, 2, 2).x - q.x,
            joint_of(m, 2, 2).y - q.y};
}

TEST(Step, TorqueLevelsScaleAndTurnBothWays)
{
    const TorqueMove zero = torque_move(0);
    EXPECT_EQ(zero.px, 0.0f);
    EXPECT_EQ(zero.py, 0.0f);
    EXPECT_EQ(zero.qx, 0.0f);
    EXPECT_EQ(zero.qy, 0.0f);

    const TorqueMove plus1 = torque_move(1);
    // P pushed at right angles to bone 1 (sideways), Q at right angles to bone 2.
    EXPECT_NE(plus1.px, 0.0f);
    EXPECT_EQ(plus1.py, 0.0f);
    EXPECT_NE(plus1.qy, 0.0f);
    EXPECT_NEAR(std::fabs(plus1.px), 2.0f / 50.0f, 1e-6);

    for (int sign : {1, -1}) {
        const TorqueMove one = torque_move(sign);
        const TorqueMove five = torque_move(5 * sign);
        EXPECT_NEAR(five.px, 20 * one.px, 1e-4) << sign;
        EXPECT_NEAR(five.qy, 20 * one.qy, 1e-4) << sign;
        EXPECT_NEAR(one.px, sign * plus1.px, 1e-7) << sign;
        EXPECT_NEAR(one.qy, sign * plus1.qy, 1e-7) << sign;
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
