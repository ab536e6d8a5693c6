// The pruned step must give exactly the floats of the plain loops.
#include "scene.h"
#include "sim/repel.h"
#include "sim/run_control.h"
#include "sim/step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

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

// Floats compare by their bits, except that any NaN equals any NaN: the
// plain loops define which values are NaN, not which NaN they are.
bool same_float(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Where the two models first differ, or an empty string: joints, bone
// lengths, and the contact memory with its times.
std::string difference(const Model& a, const Model& b)
{
    if (a.joint_count != b.joint_count)
        return "joint count";
    for (int j = 1; j <= a.joint_count; ++j) {
        const TJoint& p = a.joints[j];
        const TJoint& q = b.joints[j];
        const float fp[] = {p.x, p.y, p.ox, p.oy, p.vx, p.vy};
        const float fq[] = {q.x, q.y, q.ox, q.oy, q.vx, q.vy};
        for (int f = 0; f < 6; ++f)
            if (!same_float(fp[f], fq[f]))
                return "joint " + std::to_string(j) + " field " + std::to_string(f) + ": " + std::to_string(fp[f]) +
                       " vs " + std::to_string(fq[f]);
        if (p.fixed != q.fixed || p.held != q.held)
            return "joint " + std::to_string(j) + " flags";
    }
    const ContactMemory& ca = *a.contact_memory;
    const ContactMemory& cb = *b.contact_memory;
    for (int i = 1; i <= a.bone_count; ++i) {
        if (!same_float(a.bones[i].len, b.bones[i].len))
            return "len of bone " + std::to_string(i);
        for (int m = 1; m <= a.bone_count; ++m)
            for (int k = 1; k <= 2; ++k) {
                const char* what = ca.side_memo(i, m, k) != cb.side_memo(i, m, k)   ? "side_memo"
                                   : ca.side_time(i, m, k) != cb.side_time(i, m, k) ? "side_time"
                                                                                    : nullptr;
                if (what)
                    return std::string(what) + " [" + std::to_string(i) + "][" + std::to_string(m) + "][" +
                           std::to_string(k) + "]";
            }
    }
    return {};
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
                ASSERT_EQ(difference(fast, plain), "") << o.name << ", seed " << seed << ", step " << n;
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
            ASSERT_EQ(difference(fast, plain), "") << "seed " << seed << ", step " << n;
        }
        // Mid-run edits the step must notice, one at a time: a bone changes
        // its joints; then every contact flag flips.
        auto run = [&](int from, int to) {
            for (int n = from; n <= to; ++n) {
                in.tick = n;
                step(fast, in);
                plain_step(plain, in);
                ASSERT_EQ(difference(fast, plain), "") << "seed " << seed << ", step " << n;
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
            ASSERT_EQ(difference(fast, plain), "") << "seed " << seed << ", step " << n;
        }
        EXPECT_GT(flips, 1000) << "seed " << seed;
        EXPECT_GT(most_known, 1000) << "seed " << seed;
    }
}

}  // namespace

namespace {

constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Zero-length bones clicked at one point: Execute chains them through their
// ends, so every joint of the run sits at that point.
Model knot(int bones, bool contact, bool edge_bounce)
{
    Model m;
    m.settings.edge_bounce = edge_bounce;
    for (int b = 1; b <= bones; ++b)
        test::add_bone(m, {300, 200, 300, 200, false, false, contact});
    execute(m);
    return m;
}

// Bones of 100 px and more, some across the whole window.
Model long_bones(std::uint32_t seed)
{
    auto rnd = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    Model m;
    m.settings.gravity = 2;
    m.settings.edge_bounce = true;
    for (int b = 1; b <= 160; ++b) {
        const float x = rnd(0, 800);
        const float y = rnd(0, 600);
        const float len = b % 10 == 0 ? 900.0f : rnd(100, 300);
        const float angle = rnd(0, 6.2831853f);
        test::add_bone(m, {x, y, x + len * std::cos(angle), y + len * std::sin(angle), b % 17 == 0, false, b % 3 != 0});
    }
    execute(m);
    return m;
}

using Edit = std::function<void(Model&, int step, StepInput&)>;

struct Family {
    const char* name;
    std::function<Model(std::uint32_t seed)> scene;
    Edit between;  // before each step, the same on both sides
    int steps;
};

// Joint j's position, set by hand.
void place(Model& m, int j, float x, float y)
{
    if (j >= 1 && j <= m.joint_count) {
        m.joints[j].x = x;
        m.joints[j].y = y;
    }
}

// The points in order onto joints first, first + stride, ...
void place_spread(Model& m, int first, int stride, std::initializer_list<std::array<float, 2>> points)
{
    int j = first;
    for (const auto& p : points) {
        place(m, j, p[0], p[1]);
        j += stride;
    }
}

}  // namespace

// Ends placed a few float steps either side of contact circles, where the
// fast step's squared-length bounds hand over to the exact root: three circles
// of radius 100 (contact bones 200 long, lying flat), probed from ten
// directions whose distances are exact in float ((0, 100), (60, 80), (80, 60)
// and their mirrors), each probe moved 0 to 8 float steps (2^-15 here) in y.
// With 16 far bones the crowd in each circle's box makes every end be
// measured from the end table; with 60 the grid gathers them.
TEST(StepEquivalence, EndsAtTheEdgeOfAContactCircleMatchThePlainLoops)
{
    const float ulp = 0x1p-15f;
    const int offsets[] = {-8, -6, -4, -3, -2, -1, 0, 1, 2, 3, 4, 6, 8};
    const float directions[][2] = {{0, 100}, {0, -100}, {60, 80}, {60, -80}, {-60, 80},
                                   {-60, -80}, {80, 60}, {80, -60}, {-80, 60}, {-80, -60}};
    const float centres[][2] = {{300, 300}, {700, 300}, {300, 700}};
    for (const int far_bones : {16, 60}) {
        Model fast;
        fast.settings.gravity = 0;
        int probe = 0;
        for (const auto& c : centres) {
            test::add_bone(fast, {c[0] - 100, c[1], c[0] + 100, c[1], false, false, true});
            for (const auto& d : directions) {
                // The far end 1.2 times as far out: outside the circle, mostly inside its box.
                const float y = c[1] + d[1] + static_cast<float>(offsets[probe++ % 13]) * ulp;
                test::add_bone(fast, {c[0] + d[0], y, c[0] + d[0] * 1.2f, c[1] + d[1] * 1.2f});
            }
        }
        for (int b = 0; b < far_bones; ++b) {
            const float x = 900 + static_cast<float>(b % 20) * 30;
            const float y = 500 + static_cast<float>(b / 20) * 30;
            test::add_bone(fast, {x, y, x + 8, y});
        }
        execute(fast);
        Model plain = fast;
        for (int n = 1; n <= 2; ++n) {
            StepInput in = StepInput::for_client(1600, 900);
            in.tick = n;
            step(fast, in);
            plain_step(plain, in);
            ASSERT_EQ(difference(fast, plain), "") << far_bones << " far bones, step " << n;
        }
        // The probes inside were answered (their sides known), those outside forgotten.
        int inside = 0;
        for (int m = 2; m <= 1 + 3 * 11; ++m)
            inside += plain.contact_memory->side_memo(1, m, 1) != 2;
        EXPECT_GT(inside, 0) << far_bones << " far bones";
        EXPECT_LT(inside, 10) << far_bones << " far bones";
    }
}

// The families of scenes where a shortcut of the fast step could part from
// the plain loops: crowds near the bone limit, long bones, coincident joints,
// values far outside the window or not finite at all, the walls moving, the
// tick count wrapping, and edits between steps.
TEST(StepEquivalence, FamiliesWhereAShortcutCouldPartFromThePlainLoops)
{
    auto crowd = [](int bones, int w, int h, bool friction) {
        return [=](std::uint32_t seed) {
            return random_scene({"", bones - 2, friction, true, 5, w, h, false, false, 1.0f, false}, seed);
        };
    };
    auto walls = [](int w, int h) {
        return [=](Model&, int, StepInput& in) {
            const StepInput walls = StepInput::for_client(w, h);
            in.W = walls.W;
            in.H = walls.H;
        };
    };
    const Family families[] = {
        {"499 bones, all contact, friction", crowd(max_bones, 640, 480, true), walls(640, 480), 40},
        {"499 bones in 160 x 120", crowd(max_bones, 160, 120, false), walls(160, 120), 40},
        {"long bones across the window", long_bones, walls(800, 600), 120},
        {"499 coincident joints, repulsion", [](std::uint32_t) { return knot(max_bones, false, true); }, walls(640, 480), 30},
        {"coincident contact bones, some pulled apart",
         [](std::uint32_t) { return knot(120, true, true); },
         [](Model& m, int n, StepInput& in) {
             in.W = 640;
             in.H = 479;
             if (n == 3)
                 for (int j = 2; j <= m.joint_count; j += 7)
                     place(m, j, 300.0f + static_cast<float>(j % 5), 200.0f - static_cast<float>(j % 3));
         },
         60},
        {"joints far outside the window",
         crowd(150, 640, 480, true),
         [](Model& m, int n, StepInput& in) {
             in.W = 640;
             in.H = 479;
             if (n == 5)
                 place_spread(m, 4, 11, {{1e6f, 300}, {-1e6f, 300}, {300, 1e6f}, {300, -1e6f},
                                         {3e38f, 3e38f}, {-3e38f, 200}, {200, -3e38f}, {1e6f, -1e6f}});
         },
         60},
        {"NaN and infinite coordinates",
         crowd(150, 640, 480, false),
         [](Model& m, int n, StepInput& in) {
             in.W = 640;
             in.H = 479;
             if (n == 4)
                 place_spread(m, 3, 13, {{not_a_number, 100}, {100, not_a_number}, {not_a_number, not_a_number},
                                         {inf, 100}, {-inf, 100}, {100, inf}, {-inf, -inf}});
         },
         40},
        {"NaN, infinite and far joints in a crowd that every circle sees",
         crowd(max_bones, 160, 120, true),
         [](Model& m, int n, StepInput& in) {
             in.W = 160;
             in.H = 119;
             if (n == 6 || n == 20)
                 place_spread(m, n, 17, {{not_a_number, 60}, {80, not_a_number}, {inf, 60}, {-inf, -inf},
                                         {3e38f, 60}, {80, -3e38f}, {80.0f, 60.0f}, {80.0f, 60.0f}});
         },
         40},
        {"the window resized between steps",
         crowd(200, 640, 480, false),
         [](Model&, int n, StepInput& in) {
             const int sizes[][2] = {{640, 480}, {200, 150}, {1600, 900}, {1, 1}, {0, 0}, {3000, 40}, {40, 2000}};
             const auto& size = sizes[(n / 6) % 7];
             const StepInput walls = StepInput::for_client(size[0], size[1]);
             in.W = walls.W;
             in.H = walls.H;
         },
         90},
        {"ticks wrapping past INT32_MAX",
         crowd(200, 300, 200, false),
         [](Model&, int n, StepInput& in) {
             in.W = 300;
             in.H = 199;
             in.tick = static_cast<std::int32_t>(static_cast<std::uint32_t>(INT32_MAX) - 40u + static_cast<std::uint32_t>(n / 2));
         },
         120},
        {"contact flags, pins and joints edited between steps",
         crowd(200, 400, 300, true),
         [](Model& m, int n, StepInput& in) {
             in.W = 400;
             in.H = 299;
             if (n % 10 == 0)
                 for (int b = n / 10; b <= m.bone_count; b += 7)
                     m.bones[b].contact = !m.bones[b].contact;
             if (n % 15 == 0) {
                 // A bone moves its end to another joint, and a joint is dragged.
                 const int b = 1 + n % m.bone_count;
                 m.bones[b].joint[2] = 1 + (n * 7) % m.joint_count;
                 place(m, 1 + (n * 3) % m.joint_count, 150, 100);
                 m.joints[1 + (n * 5) % m.joint_count].fixed ^= true;
             }
             if (n == 40)
                 m.settings.edge_bounce = false;
             if (n == 50)
                 m.settings.friction = false;
         },
         90},
    };
    for (const Family& f : families) {
        for (std::uint32_t seed : {11u, 12u}) {
            Model fast = f.scene(seed);
            Model plain = fast;
            StepInput in;
            for (int n = 1; n <= f.steps; ++n) {
                in.tick = n / 3;
                f.between(fast, n, in);
                StepInput same_in = in;
                f.between(plain, n, same_in);
                step(fast, in);
                plain_step(plain, same_in);
                ASSERT_EQ(difference(fast, plain), "") << f.name << ", seed " << seed << ", step " << n;
            }
        }
    }
}

// The fast step trusts what it noted about the memory only while nobody wrote
// to it: a write through side_memo() withdraws that trust, a read (even
// through a non-const memory, as a window inspecting the run does) keeps it.
TEST(StepEquivalence, ReadingTheMemoryKeepsTheStepsNotesWritingDropsThem)
{
    Model m = random_scene({"", 60, false, false, 1, 300, 200, false}, 9);
    step(m, StepInput::for_client(300, 200));
    ContactMemory& cm = *m.contact_memory;
    ASSERT_TRUE(cm.rows_listed);
    int sum = 0;
    for (int i = 1; i <= m.bone_count; ++i)
        sum += cm.side_memo(i, 1, 1);
    EXPECT_TRUE(cm.rows_listed) << sum;
    EXPECT_TRUE(cm.sharers_clean);
    cm.side_memo(3, 1, 1) = cm.side_memo(3, 1, 1);
    EXPECT_FALSE(cm.rows_listed);
    EXPECT_FALSE(cm.sharers_clean);
}

// The repulsion alone on hand-placed joints among a sparse scatter (so that
// the fast path lists pairs rather than running the plain loop): exact
// distances of 5, signed zeros, pushes that send a joint into a third one
// later in the order, across many columns, or out of the float range.
TEST(StepEquivalence, RepulsionOnHandPlacedJointsMatchesThePlainLoop)
{
    struct Layout {
        const char* name;
        std::vector<std::array<float, 2>> joints;
    };
    const Layout layouts[] = {
        {"a lattice 5 apart", {{100, 100}, {105, 100}, {100, 105}, {105, 105}, {110, 100}, {103, 104}}},
        {"signed zeros", {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f}, {3.0f, -0.0f}}},
        {"a row 4 apart, each push into the next", {{200, 50}, {204, 50}, {208, 50}, {212, 50}, {216, 50}, {220, 50}}},
        {"the same row, later joints first", {{220, 60}, {216, 60}, {212, 60}, {208, 60}, {204, 60}, {200, 60}}},
        // 1 and 2 land 200 px apart, beside 3 and 4.
        {"pushes 200 px and 10,000 px away",
         {{600, 300}, {600.05f, 300}, {401, 300}, {799, 300.5f}, {0, 300}, {0.001f, 300}, {600, 301}}},
        {"a push out of the float range", {{0, 10}, {1e-39f, 10}, {0, 11}, {3.4e38f, 10}, {3.4e38f, 12}}},
        {"a knot beside a lone joint", {{500, 500}, {500, 500}, {500, 500}, {502, 500}, {500, 500}}},
    };
    for (const Layout& layout : layouts) {
        Model fast;
        std::uint32_t seed = 7;
        int j = 0;
        for (const auto& p : layout.joints) {
            ++j;
            fast.joints[j].x = p[0];
            fast.joints[j].y = p[1];
        }
        // The scatter, interleaved in number with the placed joints' partners.
        for (; j < 400; ++j) {
            seed = seed * 1664525u + 1013904223u;
            fast.joints[j + 1].x = static_cast<float>(seed >> 16) * (2000.0f / 65536.0f);
            seed = seed * 1664525u + 1013904223u;
            fast.joints[j + 1].y = static_cast<float>(seed >> 16) * (900.0f / 65536.0f);
        }
        fast.joint_count = j;
        Model plain = fast;
        const StepInput in = StepInput::for_client(1600, 900);
        for (int n = 1; n <= 3; ++n) {
            repel_ends_fast(fast, in);
            repel_ends(plain);
            ASSERT_EQ(difference(fast, plain), "") << layout.name << ", pass " << n;
        }
    }
}
