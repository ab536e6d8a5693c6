#pragma once
// The small float helpers shared by the step, the contact pass and run control.
//
// Convention for every formula in sim/: the operands are the stored 32-bit
// floats, one formula is evaluated in double and rounded to float once, when
// its result is stored. Single operations (a - b, a / b) therefore give the
// plain float result.

#include <cmath>
#include <cstdint>

namespace zolt {

inline double D(float v) { return static_cast<double>(v); }

// The one distance function: sqrt(a*a + b*b) rounded to float.
inline float dst(float a, float b)
{
    return static_cast<float>(std::sqrt(D(a) * D(a) + D(b) * D(b)));
}

// Two comparisons instead of branches: the sign of a crossing is not predictable.
inline std::int8_t sgn(float a)
{
    return static_cast<std::int8_t>(static_cast<int>(a > 0) - static_cast<int>(a < 0));
}

struct TVec {
    float x = 0, y = 0;
    float ux = 0, uy = 0;
    float len = 0;
};

// A zero vector gets length 1 and keeps its (zero) unit vector.
inline void vset(TVec& v, float a, float b)
{
    v.x = a;
    v.y = b;
    v.len = dst(a, b);
    if (v.len == 0.0f) {
        v.len = 1.0f;
        return;
    }
    v.ux = a / v.len;
    v.uy = b / v.len;
}

}  // namespace zolt
