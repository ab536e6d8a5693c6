#pragma once
// Deterministic skeleton scenes for the step benchmark and its checks: three
// that suit a grid (short chains spread over a wide window) and the ones users
// build that do not (a long fixed floor, long bones, a knot of coincident
// joints, a crowd in a tiny window).

#include "sim/model.h"
#include "sim/run_control.h"
#include "sim/step.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace zolt::bench {

enum class Layout {
    chains,      // chains of four bones, 15-50 px, torques at every other hinge
    floor,       // a fixed contact floor and two walls, short single bones above
    long_bones,  // chains of four bones, 100-250 px
    knot,        // zero-length bones chained at one point
};

struct SceneSpec {
    const char* name;
    Layout layout;
    int bones;
    int contact_bones;  // chains: the first ones of every chain get the flag; others: all or none
    bool edge_bounce;
    int gravity;
    int width;
    int height;
    int warmup_steps;
};

inline constexpr SceneSpec scenes[] = {
    {"30_bones", Layout::chains, 30, 5, false, 1, 960, 690, 50},
    {"200_bones_40_contact", Layout::chains, 200, 40, false, 1, 1280, 800, 100},
    {"499_all_contact_repulsion_g5", Layout::chains, 499, 499, true, 5, 1600, 900, 200},
    {"floor_496_plain_bones", Layout::floor, 499, 0, false, 1, 1600, 900, 200},
    {"floor_496_contact_bones", Layout::floor, 499, 499, false, 1, 1600, 900, 200},
    {"499_long_contact_bones", Layout::long_bones, 499, 499, false, 1, 1600, 900, 100},
    {"499_bones_one_point_repulsion", Layout::knot, 499, 0, true, 1, 1600, 900, 20},
    {"499_short_contact_160x120_g5", Layout::chains, 499, 499, true, 5, 160, 120, 200},
};

class Random {
public:
    float operator()(float lo, float hi)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state_ >> 8) / 16777216.0f;
    }

private:
    std::uint32_t state_ = 12345;
};

inline TBone& add_bone(Model& m, float x1, float y1, float x2, float y2, bool contact)
{
    TBone& bone = m.bones[static_cast<std::size_t>(++m.bone_count)];
    bone.x[1] = x1;
    bone.y[1] = y1;
    bone.x[2] = x2;
    bone.y[2] = y2;
    bone.width = 5;
    bone.color = 0xFFFFFF;
    bone.contact = contact;
    return bone;
}

// Chains of four bones with random lengths and angles inside the window, a
// torque at every other hinge, the first bone of a few chains pinned.
inline void add_chains(Model& m, const SceneSpec& spec, float shortest, float longest)
{
    Random rnd;
    const int contact_every = spec.contact_bones > 0 ? spec.bones / spec.contact_bones : 0;
    // Small windows: keep the chains' starting points inside.
    const float margin = std::fmin(20.0f, static_cast<float>(spec.width) * 0.1f);
    int contacts = 0;
    float x = 0;
    float y = 0;
    for (int b = 1; b <= spec.bones; ++b) {
        if ((b - 1) % 4 == 0) {
            x = static_cast<float>(static_cast<int>(rnd(margin, static_cast<float>(spec.width) - margin)));
            y = static_cast<float>(static_cast<int>(rnd(margin, static_cast<float>(spec.height) * 0.7f)));
        }
        const float len = rnd(shortest, longest);
        const float angle = rnd(0, 6.2831853f);
        const float x1 = x;
        const float y1 = y;
        x = static_cast<float>(static_cast<int>(x + len * std::cos(angle)));
        y = static_cast<float>(static_cast<int>(y + len * std::sin(angle)));
        const bool contact = contact_every > 0 && contacts < spec.contact_bones && (b - 1) % contact_every == 0;
        contacts += contact;
        TBone& bone = add_bone(m, x1, y1, x, y, contact);
        if ((b - 1) % 40 == 0 && spec.gravity < 5)
            bone.fixed[1] = true;
        if ((b - 1) % 4 != 0 && b % 2 == 0 && m.torque_count < 249) {
            ++m.torque_count;
            m.torques[static_cast<std::size_t>(m.torque_count)] = TTorque{b - 1, 2, b, 1, static_cast<int>(rnd(-5, 6)) % 6};
        }
    }
}

// A floor 1,400 px long near the bottom and two walls 750 px high at its
// ends, all fixed contact bones, and short single bones (6-20 px) scattered
// above to fall onto the floor.
inline void add_floor(Model& m, const SceneSpec& spec)
{
    Random rnd;
    const float left = 100;
    const float right = 1500;
    const float bottom = static_cast<float>(spec.height) - 20;
    const float top = bottom - 750;
    for (auto [x1, y1, x2, y2] : {std::array{left, bottom, right, bottom}, std::array{left, bottom, left, top},
                                  std::array{right, bottom, right, top}}) {
        TBone& bone = add_bone(m, x1, y1, x2, y2, true);
        bone.fixed[1] = bone.fixed[2] = true;
    }
    while (m.bone_count < spec.bones) {
        const float x = static_cast<float>(static_cast<int>(rnd(left + 20, right - 20)));
        const float y = static_cast<float>(static_cast<int>(rnd(top, bottom - 40)));
        const float len = rnd(6, 20);
        const float angle = rnd(0, 6.2831853f);
        add_bone(m, x, y, static_cast<float>(static_cast<int>(x + len * std::cos(angle))),
                 static_cast<float>(static_cast<int>(y + len * std::sin(angle))), spec.contact_bones > 0);
    }
}

inline Model make_scene(const SceneSpec& spec)
{
    Model m;
    m.settings.gravity = spec.gravity;
    m.settings.edge_bounce = spec.edge_bounce;
    switch (spec.layout) {
    case Layout::chains:
        add_chains(m, spec, 15, 50);
        break;
    case Layout::long_bones:
        add_chains(m, spec, 100, 250);
        break;
    case Layout::floor:
        add_floor(m, spec);
        break;
    case Layout::knot: {
        // Two clicks at one point, again and again: Execute chains the bones
        // through their ends, one joint more per bone, all at the same place.
        const float cx = static_cast<float>(spec.width / 2);
        const float cy = static_cast<float>(spec.height / 2);
        while (m.bone_count < spec.bones)
            add_bone(m, cx, cy, cx, cy, spec.contact_bones > 0);
        break;
    }
    }
    execute(m);
    return m;
}

inline StepInput input_for(const SceneSpec& spec, std::int32_t tick)
{
    StepInput in = StepInput::for_client(spec.width, spec.height + 1);
    in.tick = tick;
    return in;
}

}  // namespace zolt::bench
