#include "scene.h"
#include "sim/run_control.h"
#include "sim/step.h"
#include "sim/vec.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zolt;
using zolt::test::add_bone;
using zolt::test::joint_of;

const StepInput window = StepInput::for_client(800, 600);

TEST(Contact, FreeBoneDroppedOnAFixedContactBoneDoesNotPassThrough)
{
    for (bool friction : {false, true}) {
        Model m;
        m.settings.gravity = 5;
        m.settings.friction = friction;
        add_bone(m, {100, 300, 300, 300, true, true, true});
        add_bone(m, {190, 200, 200, 250});  // end 2 first
        execute(m);
        float lowest = 0;
        for (int n = 0; n < 400; ++n) {
            step(m, window);
            lowest = std::max({lowest, joint_of(m, 2, 1).y, joint_of(m, 2, 2).y});
        }
        EXPECT_LT(lowest, 301.0f) << friction;
        EXPECT_GT(joint_of(m, 2, 2).y, 295.0f) << friction;  // it lies on the bar
    }
}

TEST(Contact, WithoutContactBonesBonesFallThrough)
{
    Model m;
    m.settings.gravity = 5;
    add_bone(m, {100, 300, 300, 300, true, true, false});
    add_bone(m, {190, 200, 200, 250});
    execute(m);
    for (int n = 0; n < 100; ++n)
        step(m, window);
    EXPECT_GT(joint_of(m, 2, 1).oy, 350.0f);
}

TEST(Contact, BonesSharingAJointNeverCollide)
{
    Model m;
    m.settings.gravity = 5;
    add_bone(m, {100, 300, 300, 300, true, true, true});
    add_bone(m, {300, 300, 250, 250, false, false, true});  // hinged at bone 1's end
    execute(m);
    ASSERT_EQ(m.bones[2].joint[1], m.bones[1].joint[2]);
    float lowest = 0;
    for (int n = 0; n < 200; ++n) {
        step(m, window);
        lowest = std::max(lowest, joint_of(m, 2, 2).oy);
    }
    EXPECT_GT(lowest, 340.0f);  // swung down through bone 1's line
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(m.contact_memory->side_memo(1, 2, k), 2);
        EXPECT_EQ(m.contact_memory->side_memo(2, 1, k), 2);
    }
}

TEST(Contact, EndLeavingTheCircleIsForgotten)
{
    Model m;
    m.settings.gravity = 0;
    add_bone(m, {100, 300, 300, 300, true, true, true});
    add_bone(m, {200, 280, 200, 100});
    execute(m);
    contact_pass(m, 7);
    EXPECT_EQ(m.contact_memory->side_memo(1, 2, 1), 1);  // above the line
    EXPECT_EQ(m.contact_memory->side_time(1, 2, 1), 7);
    EXPECT_EQ(m.contact_memory->side_memo(1, 2, 2), 2);  // outside the circle
    joint_of(m, 2, 1).y = 150;
    contact_pass(m, 8);
    EXPECT_EQ(m.contact_memory->side_memo(1, 2, 1), 2);
}

// The bar A (100, 300) - B (300, 300) is a contact bone; the end P of
// another bone, recorded above it, is found at (150, 302): s = -2, u = (1, 0),
// n = (0, 1), N = (0, -2). t = dst(-50, -2) / 200 = 50.03998 / 200 = 0.2502,
// so A.y = 300 + 2 (1 - t) = 301.4996 and B.y = 300 + 2 t = 300.5004.
// With friction, dv = A.vx - P.vx and f = |s| dv 0.03, unless |s| > 0.8 |dv|
// makes it sgn(f) |dv|; P moves along the bar by f, A and B by -f.
TEST(Contact, EndFoundOnTheWrongSideIsPushedOntoTheLine)
{
    struct Case {
        const char* name;
        bool friction;
        float a_vx, p_vx;
        float f;  // worked by hand
    };
    const Case cases[] = {
        {"no friction", false, 0, -10, 0},
        {"dv 10: 2 * 10 * 0.03", true, 0, -10, 0.6f},
        {"dv -10", true, 0, 10, -0.6f},
        {"dv 2: |s| 2 > 1.6 gives dv", true, 0, -2, 2},
        {"no velocity difference", true, 5, 5, 0},
    };
    for (const Case& c : cases) {
        Model m;
        m.settings.gravity = 0;
        m.settings.friction = c.friction;
        add_bone(m, {100, 300, 300, 300, false, false, true});
        add_bone(m, {150, 290, 150, 100});
        execute(m);
        contact_pass(m, 1);  // recorded above
        TJoint& p = joint_of(m, 2, 1);
        p.y = 302;  // crossed by 2 pixels at a quarter of the bar
        p.vx = c.p_vx;
        joint_of(m, 1, 1).vx = c.a_vx;
        contact_pass(m, 2);
        EXPECT_NEAR(p.x, 150 + c.f, 1e-5) << c.name;
        EXPECT_EQ(p.y, 300.0f) << c.name;
        EXPECT_NEAR(joint_of(m, 1, 1).x, 100 - c.f, 1e-5) << c.name;
        EXPECT_NEAR(joint_of(m, 1, 2).x, 300 - c.f, 1e-5) << c.name;
        EXPECT_NEAR(joint_of(m, 1, 1).y, 301.4996f, 1e-4) << c.name;  // the nearer end takes more
        EXPECT_NEAR(joint_of(m, 1, 2).y, 300.5004f, 1e-4) << c.name;
        EXPECT_EQ(m.contact_memory->side_memo(1, 2, 1), 1) << c.name;  // memory not updated
    }
}

// Two contact bones far apart, so only the consistency rules touch the memory.
struct Memo {
    std::int8_t a1, a2, b1, b2;
    std::int32_t ta1, ta2, tb1, tb2;
};

struct RuleCase {
    const char* name;
    Memo in;
    Memo out;
};

TEST(Consistency, FlipsTheLaterRecordOfTheFirstRuleThatHolds)
{
    const RuleCase cases[] = {
        {"rule 1, a1 later", {1, -1, 2, 2, 5, 4, 0, 0}, {-1, -1, 2, 2, 5, 4, 0, 0}},
        {"rule 1, equal times flip a2", {1, -1, 2, 2, 4, 4, 0, 0}, {1, 1, 2, 2, 4, 4, 0, 0}},
        {"rule 2", {2, 2, -1, 1, 0, 0, 3, 9}, {2, 2, -1, -1, 0, 0, 3, 9}},
        {"rule 3", {2, 1, 1, 2, 0, 9, 3, 0}, {2, -1, 1, 2, 0, 9, 3, 0}},
        {"rule 4", {-1, 2, 2, -1, 1, 0, 0, 3}, {-1, 2, 2, 1, 1, 0, 0, 3}},
        {"rule 5", {1, 2, -1, 2, 8, 0, 3, 0}, {-1, 2, -1, 2, 8, 0, 3, 0}},
        {"rule 6", {2, 1, 2, -1, 0, 3, 0, 8}, {2, 1, 2, 1, 0, 3, 0, 8}},
        {"rule 1 before rule 3", {1, -1, -1, 2, 1, 2, 9, 0}, {1, 1, -1, 2, 1, 2, 9, 0}},
        {"one side known and agreeing", {1, 1, 2, 2, 1, 2, 3, 4}, {1, 1, 2, 2, 1, 2, 3, 4}},
        {"zero never matches", {0, 1, 2, 2, 1, 2, 0, 0}, {0, 1, 2, 2, 1, 2, 0, 0}},
        {"signed times", {1, -1, 2, 2, -5, 4, 0, 0}, {1, 1, 2, 2, -5, 4, 0, 0}},
    };
    for (const RuleCase& c : cases) {
        Model m;
        add_bone(m, {0, 0, 10, 0, false, false, true});
        add_bone(m, {0, 100, 10, 100, false, false, true});
        execute(m);
        ContactMemory& cm = *m.contact_memory;
        cm.side_memo(1, 2, 1) = c.in.a1;
        cm.side_memo(1, 2, 2) = c.in.a2;
        cm.side_memo(2, 1, 1) = c.in.b1;
        cm.side_memo(2, 1, 2) = c.in.b2;
        cm.side_time(1, 2, 1) = c.in.ta1;
        cm.side_time(1, 2, 2) = c.in.ta2;
        cm.side_time(2, 1, 1) = c.in.tb1;
        cm.side_time(2, 1, 2) = c.in.tb2;
        consistency_pass(m);
        EXPECT_EQ(cm.side_memo(1, 2, 1), c.out.a1) << c.name;
        EXPECT_EQ(cm.side_memo(1, 2, 2), c.out.a2) << c.name;
        EXPECT_EQ(cm.side_memo(2, 1, 1), c.out.b1) << c.name;
        EXPECT_EQ(cm.side_memo(2, 1, 2), c.out.b2) << c.name;
    }
}

TEST(Consistency, OneFlipPerBoneAndStepAndOnlyBetweenContactBones)
{
    Model m;
    add_bone(m, {0, 0, 10, 0, false, false, true});
    add_bone(m, {0, 100, 10, 100, false, false, true});
    add_bone(m, {0, 200, 10, 200, false, false, true});
    add_bone(m, {0, 300, 10, 300, false, false, false});
    execute(m);
    ContactMemory& cm = *m.contact_memory;
    for (int other : {2, 3, 4}) {
        cm.side_memo(1, other, 1) = 1;
        cm.side_memo(1, other, 2) = -1;
        cm.side_time(1, other, 1) = 0;
        cm.side_time(1, other, 2) = 1;
    }
    consistency_pass(m);
    EXPECT_EQ(cm.side_memo(1, 2, 2), 1);   // flipped
    EXPECT_EQ(cm.side_memo(1, 3, 2), -1);  // waits for the next step
    EXPECT_EQ(cm.side_memo(1, 4, 2), -1);  // bone 4 is no contact bone
    consistency_pass(m);
    EXPECT_EQ(cm.side_memo(1, 3, 2), 1);
    EXPECT_EQ(cm.side_memo(1, 4, 2), -1);
}

}  // namespace
