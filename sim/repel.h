#pragma once
// The fast step's bone-end repulsion (repel.cpp).

#include "sim/model.h"
#include "sim/step.h"
#include "sim/tuning.h"
#include "sim/vec.h"

namespace zolt {

// One push of the repulsion, for the plain pair loop and the fast one; true
// if a and b were closer than the reach and apart.
inline bool push_apart(TJoint& a, TJoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float d = dst(dx, dy);
    if (!(d > 0.0f && d < repel_reach))
        return false;
    const double d2 = D(d) * D(d);
    a.x = static_cast<float>(D(a.x) + D(dx) / d2 * 10.0);
    a.y = static_cast<float>(D(a.y) + D(dy) / d2 * 10.0);
    b.x = static_cast<float>(D(b.x) - D(dx) / d2 * 10.0);
    b.y = static_cast<float>(D(b.y) - D(dy) / d2 * 10.0);
    return true;
}

// repel_ends, bit for bit, on the model as the contact passes left it.
void repel_ends_fast(Model& model, const StepInput& in);

}  // namespace zolt
