#pragma once
// The fast step's bone-end repulsion (repel.cpp).

#include "sim/model.h"
#include "sim/step.h"

namespace zolt {

// repel_ends, bit for bit, on the model as the contact passes left it.
void repel_ends_fast(Model& model, const StepInput& in);

}  // namespace zolt
