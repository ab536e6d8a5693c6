// The pruned step must give exactly the floats of the plain loops.
#include "scene.h"
#include "sim/run_control.h"
#include "sim/step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace zolt;

struct Options {
    const char* name;
    int bones;
    bool friction;
    bool edge_bounce;
    int gravity;
    int client_w, client_h;
    bool grab;
    bool scribble = false;
    float contact_share = 0.6f;
    bool hubs = false;  // fans of bones meeting at one joint
};

Model random_scene(const Options& o, std::uint32_t seed)
{
    auto rnd = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    Model m;
    m.settings.gravity = o.gravity;
    m.settings.friction = o.friction;
    m.settings.edge_bounce = o.edge_bounce;
    float x = 0;
    float y = 0;
    for (int b = 1; b <= o.bones; ++b) {
        if (b % 3 == 1) {
            x = static_cast<float>(static_cast<int>(rnd(0, static_cast<float>(o.client_w))));
            y = static_cast<float>(static_cast<int>(rnd(0, static_cast<float>(o.client_h))));
        }
        const float nx = static_cast<float>(static_cast<int>(x + rnd(-40, 40)));
        const float ny = static_cast<float>(static_cast<int>(y + rnd(-40, 40)));
        test::add_bone(m, {x, y, nx, ny, rnd(0, 1) < 0.05f, false, rnd(0, 1) < o.contact_share});
        if (b % 3 != 1 && m.torque_count < 249)
            test::add_torque(m, b - 1, 2, b, 1, static_cast<int>(rnd(-5, 5.99f)));
        x = nx;
        y = ny;
    }
    if (o.hubs) {
        for (int h = 0; h < 3; ++h) {
            const float cx = rnd(20, static_cast<float>(o.client_w) - 20);
            const float cy = rnd(20, static_cast<float>(o.client_h) - 20);
            for (int spoke = 0; spoke < 8; ++spoke)
                test::add_bone(m, {cx, cy, cx + rnd(-30, 30), cy + rnd(-30, 30), false, false, true});
        }
    }
    // A few short bones and coincident ends for the repulsion.
    test::add_bone(m, {50, 50, 52, 51});
    test::add_bone(m, {50, 50, 50, 50, false, false, true});
    execute(m);
    return m;
}

bool same(const Model& a, const Model& b)
{
    for (int j = 1; j <= a.joint_count; ++j)
        if (std::memcmp(&a.joints[j], &b.joints[j], sizeof(TJoint)) != 0)
            return false;
    for (int i = 1; i <= a.bone_count; ++i) {
        if (std::memcmp(&a.bones[i].len, &b.bones[i].len, sizeof(float)) != 0)
            return false;
        for (int m = 1; m <= a.bone_count; ++m)
            for (int k = 1; k <= 2; ++k)
                if (a.contact_memory->side_memo(i, m, k) != b.contact_memory->side_memo(i, m, k))
                    return false;
    }
    return true;
}

TEST(StepEquivalence, PrunedStepMatchesThePlainLoopsBitForBit)
{
    const Options cases[] = {
        {"crowded, repulsion, gravity 5", 120, false, true, 5, 300, 200, false},
        {"friction and a grabbed joint", 80, true, true, 2, 640, 480, true},
        {"no repulsion", 60, false, false, 1, 800, 600, false},
        {"window smaller than the skeleton", 60, true, true, 3, 40, 30, false},
        {"memory written by hand", 80, false, true, 2, 640, 480, false, true},
    };
    for (const Options& o : cases) {
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            Model fast = random_scene(o, seed);
            Model plain = fast;
            if (o.grab)
                fast.joints[3].held = plain.joints[3].held = true;
            if (o.scribble) {
                // Entries written by hand, some between bones sharing a joint.
                std::uint32_t r = seed;
                for (int e = 0; e < 400; ++e) {
                    r = r * 1664525u + 1013904223u;
                    const int a = 1 + static_cast<int>((r >> 8) % static_cast<std::uint32_t>(fast.bone_count));
                    const int b = e % 3 ? a % fast.bone_count + 1 : 1 + static_cast<int>((r >> 20) % static_cast<std::uint32_t>(fast.bone_count));
                    const int i = (r >> 13) & 1 ? a : b;
                    const int m = (r >> 13) & 1 ? b : a;
                    const int k = 1 + static_cast<int>((r >> 12) & 1);
                    const auto v = static_cast<std::int8_t>(static_cast<int>((r >> 4) % 4) - 1);
                    for (Model* md : {&fast, &plain}) {
                        md->contact_memory->side_memo(i, m, k) = v;
                        md->contact_memory->side_time(i, m, k) = static_cast<std::int32_t>(r >> 16);
                    }
                }
            }
            StepInput in = StepInput::for_client(o.client_w, o.client_h);
            for (int n = 1; n <= 150; ++n) {
                in.tick = n / 3;  // equal times happen
                in.grab_x = 100 + n;
                in.grab_y = 100;
                step(fast, in);
                plain_step(plain, in);
                ASSERT_TRUE(same(fast, plain)) << o.name << ", seed " << seed << ", step " << n;
            }
        }
    }
}

// The length constraints take two bones of a wave at a time: waves of odd
// size leave one bone alone, zero-length bones between two joints must get
// length 1, fixed ends stay, and a bone whose two ends sit on one joint
// (only a damaged model has one) updates that joint twice. Then bones change
// joints and contact flags mid-run.
TEST(StepEquivalence, ConstraintPairsZeroLengthsFixedEndsOneJointBonesAndEdits)
{
    const Options o{"constraint lanes", 61, false, false, 2, 640, 480, false};
    for (std::uint32_t seed : {7u, 8u}) {
        Model fast = random_scene(o, seed);
        for (int b = 5; b <= fast.bone_count; b += 9) {
            // Collapse bone b onto its first joint.
            const TBone& bone = fast.bones[b];
            fast.joints[bone.joint[2]].x = fast.joints[bone.joint[1]].x;
            fast.joints[bone.joint[2]].y = fast.joints[bone.joint[1]].y;
        }
        for (int b = 3; b <= fast.bone_count; b += 11)
            fast.joints[fast.bones[b].joint[2]].fixed = true;
        fast.bones[fast.bone_count].joint[2] = fast.bones[fast.bone_count].joint[1];
        fast.bones[7].joint[1] = fast.bones[7].joint[2];
        Model plain = fast;
        StepInput in = StepInput::for_client(o.client_w, o.client_h);
        for (int n = 1; n <= 60; ++n) {
            in.tick = n;
            step(fast, in);
            plain_step(plain, in);
            ASSERT_TRUE(same(fast, plain)) << "seed " << seed << ", step " << n;
        }
        // Mid-run edits the step must notice, one at a time: a bone changes
        // its joints; then every contact flag flips.
        auto run = [&](int from, int to) {
            for (int n = from; n <= to; ++n) {
                in.tick = n;
                step(fast, in);
                plain_step(plain, in);
                ASSERT_TRUE(same(fast, plain)) << "seed " << seed << ", step " << n;
            }
        };
        fast.bones[2].joint[2] = plain.bones[2].joint[2] = fast.bones[9].joint[1];
        run(61, 80);
        for (int b = 1; b <= fast.bone_count; ++b) {
            fast.bones[b].contact = !fast.bones[b].contact;
            plain.bones[b].contact = fast.bones[b].contact;
        }
        run(81, 100);
    }
}

// Every bone a contact bone, packed tight, with fans sharing joints: many
// entries known at once, and the consistency pass flips some every step.
TEST(StepEquivalence, DenseContactCrowdWithFlipsMatchesThePlainLoops)
{
    const Options o{"dense contact crowd", 110, false, true, 5, 220, 160, false, false, 1.0f, true};
    for (std::uint32_t seed : {4u, 5u}) {
        Model fast = random_scene(o, seed);
        Model plain = fast;
        StepInput in = StepInput::for_client(o.client_w, o.client_h);
        int flips = 0;
        int most_known = 0;
        for (int n = 1; n <= 200; ++n) {
            in.tick = n / 4;
            step(fast, in);
            // The plain step phase by phase, to see what the consistency pass does.
            constrain_lengths(plain);
            apply_torques(plain);
            move_joints(plain, in);
            contact_pass(plain, in.tick);
            const auto before = plain.contact_memory->memo;
            consistency_pass(plain);
            int known = 0;
            for (std::size_t e = 0; e < before.size(); ++e) {
                flips += before[e] != plain.contact_memory->memo[e];
                known += before[e] == 1 || before[e] == -1;
            }
            most_known = std::max(most_known, known);
            repel_ends(plain);
            ASSERT_TRUE(same(fast, plain)) << "seed " << seed << ", step " << n;
        }
        EXPECT_GT(flips, 1000) << "seed " << seed;
        EXPECT_GT(most_known, 1000) << "seed " << seed;
    }
}

}  // namespace
