#pragma once
// The test and response of one bone end against the line of a contact bone
// (`kousa2`), written once for the plain contact pass and the fast one.
//
// With A, B the joints of contact bone i and P the joint of the end:
//   u = vset(B - A), n = vset(-u.y, u.x)           direction and normal
//   s = (A - P) . n^                                signed distance of P
//   unknown memo: memo = sgn(s), time = tick        the side is recorded once
//   sgn(s) == memo: nothing to do                   P is on its side
//   f = 0, or with friction: dv = (A.v - P.v) . u^, f = |s| dv 0.03,
//       limited to sgn(f) |dv| when |f| > |dv| or |s| > 0.8 |dv|
//   N = n^ s, U = u^ f, t = dst(A - P) / len        t before P moves
//   P += N + U;  A -= (1 - t) N + U;  B -= t N + U
// Each line is one formula in double rounded to float where it is stored,
// as everywhere in sim/.

#include "sim/model.h"
#include "sim/vec.h"

#include <cmath>

namespace zolt {

// The unit vectors of u = B - A and of its normal n.
struct BoneDirection {
    float ux = 0, uy = 0;
    float nux = 0, nuy = 0;
};

// As kousa2 computes them: two vsets. A zero u leaves every unit vector 0.
inline BoneDirection direction_of(const TJoint& a, const TJoint& b)
{
    TVec u;
    TVec n;
    vset(u, b.x - a.x, b.y - a.y);
    vset(n, -u.y, u.x);
    return {u.ux, u.uy, n.ux, n.uy};
}

// s, the signed distance of P from the line of A and B.
inline float side_distance(const TJoint& a, const TJoint& p, const BoneDirection& d)
{
    return static_cast<float>((D(a.x) - D(p.x)) * d.nux + (D(a.y) - D(p.y)) * d.nuy);
}

// kousa2 once the direction and s = side_distance(a, p, d) are known, on the
// entries [i][m][k] of the memory; true when it moved the three joints.
inline __attribute__((always_inline)) bool kousa2_respond(std::int8_t& memo, std::int32_t& time, TJoint& a, TJoint& b, TJoint& p,
                                                       const BoneDirection& d, float len, bool friction,
                                                       std::int32_t tick, float s)
{
    const std::int8_t side = sgn(s);
    if (memo > 1 || memo < -1) {
        memo = side;
        time = tick;
    }
    if (side == memo)
        return false;

    float f = 0;
    if (friction) {
        const float wa = static_cast<float>(D(a.vx) * d.ux + D(a.vy) * d.uy);
        const float wp = static_cast<float>(D(p.vx) * d.ux + D(p.vy) * d.uy);
        const float dv = wa - wp;
        f = static_cast<float>(std::fabs(D(s)) * D(dv) * 0.03);
        if (std::fabs(f) > std::fabs(dv) || std::fabs(D(s)) > 0.8 * std::fabs(D(dv)))
            f = static_cast<float>(sgn(f)) * std::fabs(dv);
    }
    const float nx = d.nux * s;
    const float ny = d.nuy * s;
    const float ux = d.ux * f;
    const float uy = d.uy * f;
    const float t = dst(a.x - p.x, a.y - p.y) / len;
    p.x = static_cast<float>(D(p.x) + (D(nx) + D(ux)));
    p.y = static_cast<float>(D(p.y) + (D(ny) + D(uy)));
    a.x = static_cast<float>(D(a.x) - ((1.0 - D(t)) * D(nx) + D(ux)));
    a.y = static_cast<float>(D(a.y) - ((1.0 - D(t)) * D(ny) + D(uy)));
    b.x = static_cast<float>(D(b.x) - (D(t) * D(nx) + D(ux)));
    b.y = static_cast<float>(D(b.y) - (D(t) * D(ny) + D(uy)));
    return true;
}

}  // namespace zolt
