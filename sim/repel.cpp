// The bone-end repulsion of the fast step: the plain pair loop's pushes, in
// its order, over the pairs a grid lists, or four pairs at a time where
// joints crowd. Bit-identical to repel_ends (phases.cpp).
//
// Why it is exact: a push needs 0 < d < 5 with d = dst(dx, dy) >= |dx| and
// >= |dy| (the squares are exact in double and neither rounding falls below
// either), so only pairs with |dx| < 5 and |dy| < 5 can push; a pair of
// joints that both stay put keeps its answer, and after a push the partners
// of the two moved joints are found again.
#include "sim/repel.h"

#include "sim/grid.h"
#include "sim/sorting.h"
#include "sim/tuning.h"
#include "sim/vec.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <functional>
#include <limits>
#include <vector>

namespace zolt {

namespace {

using namespace tuning;

struct RepelScratch {
    Grid grid;
    std::vector<int> pairs;     // close pairs pair_key(i, m), i < m, sorted
    std::vector<int> noted;     // heap of joint pairs met by a moved joint
    std::vector<int> near;      // partners of the joint whose turn it is
    std::vector<int> bucket, sorted;  // sort_keys
    std::vector<float> px, py;  // repel_ends_dense: joint positions, padded

    // Every list at the most the tables can ask of it, so that no step after
    // the first allocates, but the note heap: it has no bound short of the
    // pairs times the joints and keeps the largest size it reached.
    RepelScratch()
    {
        constexpr std::size_t joints = joint_slots + 2;
        constexpr std::size_t cells = static_cast<std::size_t>(max_cells_per_axis) * max_cells_per_axis;
        grid.reserve(joints, cells);
        bucket.reserve(std::max<std::size_t>(joints, key_base + 1));
        near.reserve(4 * joints);
        pairs.reserve(joints * joints / 2);
        sorted.reserve(joints * joints / 2);
        noted.reserve(note_room);
        px.reserve(joints + 8);
        py.reserve(joints + 8);
    }
};

RepelScratch& repel_scratch()
{
    thread_local RepelScratch s;
    return s;
}

// Sorts keys pair_key(hi, lo): a stable counting pass on lo, then one on hi
// (below `buckets`). Linear however many keys share a hi.
void sort_keys(std::vector<int>& keys, int buckets, RepelScratch& s)
{
    const std::size_t n = keys.size();
    if (n < 2)
        return;
    s.sorted.resize(n);
    s.bucket.resize(std::max<std::size_t>(key_base, static_cast<std::size_t>(buckets)) + 1);
    int* const count = s.bucket.data();
    auto pass = [&](const int* in, int* out, int shift, int range) {
        std::fill(count, count + range + 1, 0);
        for (std::size_t k = 0; k < n; ++k)
            ++count[key_lo(in[k] >> shift) + 1];
        for (int b = 1; b <= range; ++b)
            count[b] += count[b - 1];
        for (std::size_t k = 0; k < n; ++k)
            out[count[key_lo(in[k] >> shift)]++] = in[k];
    };
    pass(keys.data(), s.sorted.data(), 0, key_base);
    pass(s.sorted.data(), keys.data(), key_bits, buckets);
}


// One push of the repulsion, exactly as repel_ends does it; true if a and b
// were closer than 5 and apart.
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

// The plain pair loop where joints crowd so that no grid prunes much (a knot
// of coincident joints, a crowd in a tiny window). Four pairs at a time go
// through a float test that every push passes: d >= |dx| and d >= |dy| (see
// repel_ends_fast), and d > 0 needs dx or dy non-zero; NaN fails every test
// as it fails d < 5. Only pairs that pass are computed as the plain loop does,
// in its order, and a push makes the scan go on from the pair after it with
// the moved joint.
void repel_ends_dense(Model& md, RepelScratch& s)
{
    const int jc = md.joint_count;
    TJoint* const joints = md.joints.data();
    // Joint j at index j - 1; the tail padded with NaN, which no test passes.
    const std::size_t padded = (static_cast<std::size_t>(jc) + 3) / 4 * 4 + 4;
    s.px.assign(padded, std::numeric_limits<float>::quiet_NaN());
    s.py.assign(padded, std::numeric_limits<float>::quiet_NaN());
    float* const xs = s.px.data();
    float* const ys = s.py.data();
    for (int j = 1; j <= jc; ++j) {
        xs[j - 1] = joints[j].x;
        ys[j - 1] = joints[j].y;
    }
    const __m128 reach = _mm_set1_ps(repel_reach);
    const __m128 zero = _mm_setzero_ps();
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (int i = 1; i < jc; ++i) {
        TJoint& a = joints[i];
        __m128 ax = _mm_set1_ps(a.x);
        __m128 ay = _mm_set1_ps(a.y);
        for (int m = i + 1; m <= jc;) {
            const __m128 dx = _mm_sub_ps(ax, _mm_loadu_ps(xs + m - 1));
            const __m128 dy = _mm_sub_ps(ay, _mm_loadu_ps(ys + m - 1));
            const __m128 near = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(dx, magnitude), reach),
                                           _mm_cmplt_ps(_mm_and_ps(dy, magnitude), reach));
            const __m128 apart = _mm_or_ps(_mm_cmpneq_ps(dx, zero), _mm_cmpneq_ps(dy, zero));
            int lanes = _mm_movemask_ps(_mm_and_ps(near, apart));
            int next = m + 4;
            for (; lanes != 0; lanes &= lanes - 1) {
                const int b = m + __builtin_ctz(static_cast<unsigned>(lanes));
                if (b > jc)
                    break;
                if (push_apart(a, joints[b])) {
                    xs[i - 1] = a.x;
                    ys[i - 1] = a.y;
                    xs[b - 1] = joints[b].x;
                    ys[b - 1] = joints[b].y;
                    ax = _mm_set1_ps(a.x);
                    ay = _mm_set1_ps(a.y);
                    next = b + 1;
                    break;
                }
            }
            m = next;
        }
    }
}

// Whether joints crowd so that the grid prunes too little: the pairs that
// share a cell (sum of squared cell counts) measure what the sweep would list.
bool joints_crowd(const Grid& g, int jc)
{
    std::uint64_t crowd = 0;
    const std::size_t cells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
    for (std::size_t c = 0; c < cells; ++c) {
        const std::uint64_t k = static_cast<std::uint64_t>(g.start[c + 1] - g.start[c]);
        crowd += k * k;
    }
    return crowd * dense_repel_share > static_cast<std::uint64_t>(jc) * static_cast<std::uint64_t>(jc);
}

// Sorts each row's flat entries by x; a column never falls as x rises, so
// every cell keeps its slice of the row. Rows are nearly sorted already
// (cells in order), so insertion moves an entry by a few places at most.
void sort_rows_by_x(Grid& g)
{
    for (int r = 0; r < g.ny; ++r) {
        const int lo = g.start[static_cast<std::size_t>(r) * static_cast<std::size_t>(g.nx)];
        const int hi = g.start[static_cast<std::size_t>(r + 1) * static_cast<std::size_t>(g.nx)];
        for (int e = lo + 1; e < hi; ++e) {
            const float x = g.ex[static_cast<std::size_t>(e)];
            if (!(x < g.ex[static_cast<std::size_t>(e - 1)]))
                continue;
            const float y = g.ey[static_cast<std::size_t>(e)];
            const int j = g.ej[static_cast<std::size_t>(e)];
            int f = e;
            for (; f > lo && x < g.ex[static_cast<std::size_t>(f - 1)]; --f) {
                g.ex[static_cast<std::size_t>(f)] = g.ex[static_cast<std::size_t>(f - 1)];
                g.ey[static_cast<std::size_t>(f)] = g.ey[static_cast<std::size_t>(f - 1)];
                g.ej[static_cast<std::size_t>(f)] = g.ej[static_cast<std::size_t>(f - 1)];
                g.pos[static_cast<std::size_t>(g.ej[static_cast<std::size_t>(f)])] = f;
            }
            g.ex[static_cast<std::size_t>(f)] = x;
            g.ey[static_cast<std::size_t>(f)] = y;
            g.ej[static_cast<std::size_t>(f)] = j;
            g.pos[static_cast<std::size_t>(j)] = f;
        }
    }
}

// Every pair with |dx| < 5 and |dy| < 5 on the grid as built, as sorted keys
// pair_key(i, m), i < m. Rows are taller than 5: a close pair lies in one row
// or two neighbouring ones; within sorted x, a float difference reaching 5
// only grows further on.
void list_close_pairs(Grid& g, int jc, RepelScratch& s)
{
    sort_rows_by_x(g);
    s.pairs.clear();
    const float* xs = g.ex.data();
    const float* ys = g.ey.data();
    const int* ids = g.ej.data();
    for (int r = 0; r < g.ny; ++r) {
        const int lo = g.start[static_cast<std::size_t>(r) * static_cast<std::size_t>(g.nx)];
        const int hi = g.start[static_cast<std::size_t>(r + 1) * static_cast<std::size_t>(g.nx)];
        const int next_hi = r + 1 < g.ny ? g.start[static_cast<std::size_t>(r + 2) * static_cast<std::size_t>(g.nx)] : hi;
        int below = hi;
        for (int e = lo; e < hi; ++e) {
            const float x = xs[e];
            const float y = ys[e];
            const int j = ids[e];
            auto test = [&](int f) {
                if (std::fabs(y - ys[f]) < repel_reach) {
                    const int k = ids[f];
                    s.pairs.push_back(pair_key(std::min(j, k), std::max(j, k)));
                }
            };
            for (int f = e + 1; f < hi && xs[f] - x < repel_reach; ++f)
                test(f);
            while (below < next_hi && x - xs[below] >= repel_reach)
                ++below;
            for (int f = below; f < next_hi && xs[f] - x < repel_reach; ++f)
                test(f);
        }
    }
    sort_keys(s.pairs, jc + 1, s);
}

inline bool close_enough(float ax, float ay, float bx, float by)
{
    return std::fabs(ax - bx) < repel_reach && std::fabs(ay - by) < repel_reach;
}

// Calls f(m, x, y) for every joint m of the grid close enough to joint j.
template <typename F>
void visit_close(const Grid& g, const TJoint& a, F&& f)
{
    if (!std::isfinite(a.x) || !std::isfinite(a.y))
        return;
    const double gx = repel_reach + slack(a.x, repel_reach);
    const double gy = repel_reach + slack(a.y, repel_reach);
    g.visit(a.x - gx, a.x + gx, a.y - gy, a.y + gy, [&](int m, float mx, float my) {
        if (close_enough(a.x, a.y, mx, my))
            f(m);
    });
}

// The plain pair loop over the listed pairs, in its order: the turn of joint
// i tests its partners m > i rising. A pair of joints that both stay put
// keeps its answer; when a push moves i and m, the grid follows, i's partners
// after m are gathered again around its new place, and every joint close to
// where m landed is noted for the turn of the lower of the two (y < x: y's
// turn, or x's own), kept in a min-heap of keys. The later of two moves notes
// a pair, so every close pair is in the lists at its turn.
void push_listed_pairs(Model& md, RepelScratch& s)
{
    TJoint* const joints = md.joints.data();
    Grid& g = s.grid;
    s.noted.clear();
    auto add_note = [&](int y, int x) {
        s.noted.push_back(pair_key(y, x));
        std::push_heap(s.noted.begin(), s.noted.end(), std::greater<>());
    };
    std::size_t p = 0;
    for (;;) {
        int i = std::numeric_limits<int>::max();
        if (p < s.pairs.size())
            i = key_hi(s.pairs[p]);
        if (!s.noted.empty())
            i = std::min(i, key_hi(s.noted.front()));
        if (i == std::numeric_limits<int>::max())
            break;
        s.near.clear();
        for (; p < s.pairs.size() && key_hi(s.pairs[p]) == i; ++p)
            s.near.push_back(key_lo(s.pairs[p]));
        while (!s.noted.empty() && key_hi(s.noted.front()) == i) {
            s.near.push_back(key_lo(s.noted.front()));
            std::pop_heap(s.noted.begin(), s.noted.end(), std::greater<>());
            s.noted.pop_back();
        }
        sort_unique(s.near);
        TJoint& a = joints[i];
        for (std::size_t e = 0; e < s.near.size(); ++e) {
            const int m = s.near[e];
            if (!push_apart(a, joints[m]))
                continue;
            g.moved(i);
            g.moved(m);
            visit_close(g, joints[m], [&](int y) {
                if (y > i && y != m)
                    y < m ? add_note(y, m) : add_note(m, y);
            });
            s.near.clear();
            visit_close(g, a, [&](int y) {
                if (y > m)
                    s.near.push_back(y);
            });
            sort_unique(s.near);
            e = static_cast<std::size_t>(-1);
        }
    }
}

}  // namespace

// Joint pairs that a push can touch: |dx| < 5 and |dy| < 5, since a float
// distance is never below either coordinate difference. Listed once on a
// fresh grid, then walked in the plain order; where joints crowd, the plain
// loop four pairs at a time instead.
void repel_ends_fast(Model& md, const StepInput& in)
{
    RepelScratch& s = repel_scratch();
    const int jc = md.joint_count;
    s.grid.build(md.joints.data(), jc, in.W, in.H, repel_cell);
    if (joints_crowd(s.grid, jc)) {
        repel_ends_dense(md, s);
        return;
    }
    list_close_pairs(s.grid, jc, s);
    push_listed_pairs(md, s);
}

}  // namespace zolt
