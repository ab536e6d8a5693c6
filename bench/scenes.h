#pragma once
// Deterministic skeleton scenes for the step benchmark and its checks.

#include "sim/model.h"
#include "sim/run_control.h"
#include "sim/step.h"

#include <cmath>
#include <cstdint>

namespace zolt::bench {

struct SceneSpec {
    const char* name;
    int bones;
    int contact_bones;  // the first ones of every chain get the flag
    bool edge_bounce;
    int gravity;
    int width;
    int height;
    int warmup_steps;
};

inline constexpr SceneSpec scenes[] = {
    {"30_bones", 30, 5, false, 1, 960, 690, 50},
    {"200_bones_40_contact", 200, 40, false, 1, 1280, 800, 100},
    {"499_all_contact_repulsion_g5", 499, 499, true, 5, 1600, 900, 200},
};

// Chains of four bones with random lengths and angles, a torque at every
// other hinge, the first bone of a few chains pinned.
inline Model make_scene(const SceneSpec& spec)
{
    std::uint32_t state = 12345;
    auto rnd = [&state](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    };
    Model m;
    m.settings.gravity = spec.gravity;
    m.settings.edge_bounce = spec.edge_bounce;
    const int contact_every = spec.contact_bones > 0 ? spec.bones / spec.contact_bones : 0;
    int contacts = 0;
    float x = 0;
    float y = 0;
    for (int b = 1; b <= spec.bones; ++b) {
        if ((b - 1) % 4 == 0) {
            x = static_cast<float>(static_cast<int>(rnd(20, static_cast<float>(spec.width - 20))));
            y = static_cast<float>(static_cast<int>(rnd(20, static_cast<float>(spec.height) * 0.7f)));
        }
        const float len = rnd(15, 50);
        const float angle = rnd(0, 6.2831853f);
        TBone& bone = m.bones[b];
        bone.x[1] = x;
        bone.y[1] = y;
        x = static_cast<float>(static_cast<int>(x + len * std::cos(angle)));
        y = static_cast<float>(static_cast<int>(y + len * std::sin(angle)));
        bone.x[2] = x;
        bone.y[2] = y;
        bone.width = 5;
        bone.color = 0xFFFFFF;
        if (contact_every > 0 && contacts < spec.contact_bones && (b - 1) % contact_every == 0) {
            bone.contact = true;
            ++contacts;
        }
        if ((b - 1) % 40 == 0 && spec.gravity < 5)
            bone.fixed[1] = true;
        m.bone_count = b;
        if ((b - 1) % 4 != 0 && b % 2 == 0 && m.torque_count < 249) {
            ++m.torque_count;
            m.torques[m.torque_count] = TTorque{b - 1, 2, b, 1, static_cast<int>(rnd(-5, 6)) % 6};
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
