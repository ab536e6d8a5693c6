#pragma once
// One simulation step on the run-time tables. No clock and no window: the
// walls, the grab position and the tick count come in as arguments, so a step
// is a pure function of the model and its input.

#include "sim/model.h"

#include <cstdint>

namespace zolt {

struct StepInput {
    int W = 0;                // right wall: the client width
    int H = 0;                // bottom wall: the client height - 1
    int grab_x = 0;           // where joints with `held` set are pinned
    int grab_y = 0;
    std::int32_t tick = 0;    // millisecond tick count stored in side_time

    // Walls where a client area of w x h pixels puts them.
    static StepInput for_client(int w, int h)
    {
        StepInput in;
        in.W = w;
        in.H = h - 1;
        return in;
    }
};

// Constraints, torques, walls and integration, contacts, end repulsion.
// Allocation-free once warm; results are bit-identical to plain_step.
void step(Model& model, const StepInput& in);

// The copy made when a frame is presented: joint positions into `pose`
// for bones 1..bone_count.
void copy_pose(Model& model);

// The same step as straightforward loops; the definition `step` is checked
// against and the benchmark's reference.
void plain_step(Model& model, const StepInput& in);

// The phases, in step order. Exposed for tests and the benchmark.
void constrain_lengths(Model& model);
void apply_torques(Model& model);
void move_joints(Model& model, const StepInput& in);
void contact_pass(Model& model, std::int32_t tick);
void kousa2(Model& model, int i, int m, int k, std::int32_t tick);
void consistency_pass(Model& model);
// One pair i < m of the consistency pass: the first rule that holds flips
// one entry; true if one did.
bool reconcile_pair(ContactMemory& memory, int i, int m);
void repel_ends(Model& model);

}  // namespace zolt
