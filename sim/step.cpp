#include "sim/step.h"

namespace zolt {

void step(Model& md, const StepInput& in)
{
    plain_step(md, in);
}

}  // namespace zolt
