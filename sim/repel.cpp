// The bone-end repulsion of the fast step: the plain pair loop's pushes, in
// its order, over the pairs that columns of the joints list, or four pairs at
// a time where joints crowd. Bit-identical to repel_ends (phases.cpp).
//
// Why it is exact: a push needs 0 < d < 5 with d = dst(dx, dy) >= |dx| and
// >= |dy| (the squares are exact in double and neither rounding falls below
// either), so only pairs with |dx| < 5 and |dy| < 5 can push. Columns are
// wider than 5, so such a pair lies in one column or two neighbouring ones.
// A pair of joints that both stay put keeps its answer, and after a push the
// partners of the two moved joints are found again. NaN fails every test, as
// it fails d < 5 in the plain loop; so does an infinite difference.
#include "sim/repel.h"

#include "sim/sorting.h"
#include "sim/tuning.h"
#include "sim/vec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <limits>
#include <vector>

namespace zolt {

namespace {

using namespace tuning;

// A listed partner: joint `partner` for the turn of the list's joint, then
// the link at `next` (-1 ends the list).
struct Link {
    int partner;
    int next;
};

constexpr int turn_words = (joint_slots + 64) / 64;

struct RepelScratch {
    std::vector<int> start;        // Columns: per column its first entry; two extra at the end
    std::vector<int> count;        // Columns: joints per column while building
    std::vector<float> sx, sy;     // Columns: entries' positions, padded with NaN
    std::vector<int> sj;           // Columns: entries' joints
    std::vector<int> col, slot;    // per joint: its column and entry, -1 = none
    std::vector<int> head;         // per joint: its first listed partner, -1 = none
    std::vector<Link> links;       // listed partners, pooled
    std::uint64_t turns[turn_words] = {};  // joints with listed partners
    std::vector<int> near;         // partners of the joint whose turn it is
    std::vector<float> px, py;     // repel_ends_dense: joint positions, padded
    std::uint64_t pushes = 0;      // pushes of the last step, either path

    // Lists the higher of joints j and m for the turn of the lower.
    void note(int j, int m)
    {
        const int lo = std::min(j, m);
        links.push_back(Link{std::max(j, m), head[static_cast<std::size_t>(lo)]});
        head[static_cast<std::size_t>(lo)] = static_cast<int>(links.size() - 1);
        turns[lo >> 6] |= std::uint64_t{1} << (lo & 63);
    }

    // Every list at the most a step can ask of it, so that no step after the
    // first allocates, but the pool of listed partners: past the sweep's
    // pairs (bounded by the crowd budget) it takes the pairs that pushes make
    // close, which have no bound short of the pairs times the joints, and
    // keeps the largest size it reached.
    RepelScratch()
    {
        constexpr std::size_t joints = joint_slots + 2;
        for (auto* v : {&start, &count})
            v->reserve(static_cast<std::size_t>(max_repel_columns) + 2);
        for (auto* v : {&sj, &col, &slot, &head})
            v->reserve(joints);
        for (auto* v : {&sx, &sy, &px, &py})
            v->reserve(joints + 16);
        near.reserve(4 * joints);
        links.reserve(joints * joints / 2 / sweep_pair_cost + note_room);
    }
};

RepelScratch& repel_scratch()
{
    thread_local RepelScratch s;
    return s;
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
                    ++s.pushes;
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

// The finite joints bucketed by x into columns wider than the reach, each
// column's entries together in flat arrays that always hold where the joints
// are: a push moves its joints' entries at once, to a neighbouring column by
// a swap with that column's edge entry.
//
// A joint whose coordinates stop being finite (a push can overflow a float)
// gets NaN in its entry, which no test passes; a joint that is not finite
// never moves again (every difference with it is infinite or NaN).
class Columns {
public:
    explicit Columns(RepelScratch& s) : s_(s) {}

    // Columns over the joints' x, within a margin around the window; joints
    // further out share the border columns. Returns the pairs a sweep would
    // test: those in one column or two neighbouring ones.
    std::uint64_t build(const TJoint* joints, int jc, int W)
    {
        double lx = W + grid_margin, hx = -grid_margin;
        for (int j = 1; j <= jc; ++j) {
            const TJoint& p = joints[j];
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
                lx = std::min(lx, D(p.x));
                hx = std::max(hx, D(p.x));
            }
        }
        lx = std::max(lx, -grid_margin);
        hx = std::min(hx, std::max(W, 0) + grid_margin);
        x0_ = std::floor(lx);
        nc_ = hx >= x0_ ? std::clamp(static_cast<int>((hx - x0_) / repel_column) + 1, 1, max_repel_columns) : 1;
        s_.count.assign(static_cast<std::size_t>(nc_) + 1, 0);
        s_.col.resize(static_cast<std::size_t>(jc) + 1);
        s_.slot.resize(static_cast<std::size_t>(jc) + 1);
        int* const count = s_.count.data();
        int* const col = s_.col.data();
        for (int j = 1; j <= jc; ++j) {
            const TJoint& p = joints[j];
            const int c = std::isfinite(p.x) && std::isfinite(p.y) ? column(p.x) : -1;
            col[j] = c;
            ++count[c + 1 > 0 ? c : nc_];
        }
        // The tested pairs, from the counts; then the counts become starts.
        std::uint64_t tested = 0;
        s_.start.resize(static_cast<std::size_t>(nc_) + 2);
        int* const start = s_.start.data();
        int run = 0;
        for (int c = 0; c < nc_; ++c) {
            const std::uint64_t k = static_cast<std::uint64_t>(count[c]);
            tested += k * (k - (k > 0)) / 2 + k * static_cast<std::uint64_t>(count[c + 1]);
            start[c] = run;
            run += count[c];
            count[c] = start[c];
        }
        start[nc_] = start[nc_ + 1] = run;
        n_ = run;
        s_.sx.resize(static_cast<std::size_t>(run) + padding);
        s_.sy.resize(static_cast<std::size_t>(run) + padding);
        s_.sj.resize(static_cast<std::size_t>(run) + padding);
        float* const xs = s_.sx.data();
        float* const ys = s_.sy.data();
        int* const ids = s_.sj.data();
        for (int k = run; k < run + padding; ++k) {
            xs[k] = ys[k] = std::numeric_limits<float>::quiet_NaN();
            ids[k] = 0;
        }
        int* const slot = s_.slot.data();
        for (int j = 1; j <= jc; ++j) {
            const int c = col[j];
            if (c < 0) {
                slot[j] = -1;
                continue;
            }
            const int e = count[c]++;
            xs[e] = joints[j].x;
            ys[e] = joints[j].y;
            ids[e] = j;
            slot[j] = e;
        }
        return tested;
    }

    // Calls f(j, m) for every pair of entries with |dx| < 5 and |dy| < 5:
    // each entry against the rest of its column and the next one.
    template <typename F>
    void sweep(F&& f) const
    {
        const int* const start = s_.start.data();
        const int* const col = s_.col.data();
        const float* const xs = s_.sx.data();
        const float* const ys = s_.sy.data();
        const int* const ids = s_.sj.data();
        for (int e = 0; e < n_; ++e) {
            const int stop = start[col[ids[e]] + 2];
            const __m128 x = _mm_set1_ps(xs[e]);
            const __m128 y = _mm_set1_ps(ys[e]);
            // Eight lanes a round, and a first round whatever stop says, so
            // that most entries take one round and no branch: lanes past stop
            // lie two columns on or in the padding, and fail.
            int g = e + 1;
            do {
                int lanes = close_lanes(x, y, xs + g, ys + g) | close_lanes(x, y, xs + g + 4, ys + g + 4) << 4;
                for (; lanes != 0; lanes &= lanes - 1)
                    f(ids[e], ids[g + __builtin_ctz(static_cast<unsigned>(lanes))]);
                g += 8;
            } while (g < stop);
        }
    }

    // Takes joint j's entry (it was finite before its push) to where it is now.
    void moved(const TJoint& joint, int j)
    {
        float* const xs = s_.sx.data();
        float* const ys = s_.sy.data();
        int e = s_.slot[static_cast<std::size_t>(j)];
        int c = s_.col[static_cast<std::size_t>(j)];
        if (!std::isfinite(joint.x) || !std::isfinite(joint.y)) {
            xs[e] = ys[e] = std::numeric_limits<float>::quiet_NaN();
            return;
        }
        xs[e] = joint.x;
        ys[e] = joint.y;
        const int to = column(joint.x);
        int* const start = s_.start.data();
        for (; c < to; ++c) {
            const int edge = --start[c + 1];
            swap_entries(e, edge);
            e = edge;
        }
        for (; c > to; --c) {
            const int edge = start[c]++;
            swap_entries(e, edge);
            e = edge;
        }
        s_.col[static_cast<std::size_t>(j)] = c;
    }

    // Calls f(m) for every joint m other than j with |dx| < 5 and |dy| < 5
    // from joint j: all in j's column or the two beside it.
    template <typename F>
    void visit_close(int j, F&& f) const
    {
        const float* const xs = s_.sx.data();
        const float* const ys = s_.sy.data();
        const int* const ids = s_.sj.data();
        const int e = s_.slot[static_cast<std::size_t>(j)];
        const int c = s_.col[static_cast<std::size_t>(j)];
        const __m128 x = _mm_set1_ps(xs[e]);
        const __m128 y = _mm_set1_ps(ys[e]);
        for (int g = s_.start[static_cast<std::size_t>(std::max(c - 1, 0))], stop = s_.start[static_cast<std::size_t>(c + 2)]; g < stop; g += 4) {
            for (int lanes = close_lanes(x, y, xs + g, ys + g); lanes != 0; lanes &= lanes - 1) {
                const int m = ids[g + __builtin_ctz(static_cast<unsigned>(lanes))];
                if (m != j)
                    f(m);
            }
        }
    }

private:
    // NaN entries after the last, for the lanes of a round that read past it.
    static constexpr int padding = 8;

    // Truncation after clamping to >= 0 is floor; never falls as x rises.
    int column(float x) const
    {
        return static_cast<int>(std::clamp((D(x) - x0_) * (1.0 / repel_column), 0.0, nc_ - 1.0));
    }

    // The lanes of the four entries at xs, ys within |dx| < 5 and |dy| < 5 of (x, y).
    static int close_lanes(__m128 x, __m128 y, const float* xs, const float* ys)
    {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 reach = _mm_set1_ps(repel_reach);
        const __m128 dx = _mm_and_ps(_mm_sub_ps(x, _mm_loadu_ps(xs)), magnitude);
        const __m128 dy = _mm_and_ps(_mm_sub_ps(y, _mm_loadu_ps(ys)), magnitude);
        return _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(dx, reach), _mm_cmplt_ps(dy, reach)));
    }

    void swap_entries(int a, int b)
    {
        if (a == b)
            return;
        std::swap(s_.sx[static_cast<std::size_t>(a)], s_.sx[static_cast<std::size_t>(b)]);
        std::swap(s_.sy[static_cast<std::size_t>(a)], s_.sy[static_cast<std::size_t>(b)]);
        std::swap(s_.sj[static_cast<std::size_t>(a)], s_.sj[static_cast<std::size_t>(b)]);
        s_.slot[static_cast<std::size_t>(s_.sj[static_cast<std::size_t>(a)])] = a;
        s_.slot[static_cast<std::size_t>(s_.sj[static_cast<std::size_t>(b)])] = b;
    }

    RepelScratch& s_;
    double x0_ = 0;
    int nc_ = 1;
    int n_ = 0;
};

// The plain pair loop over the listed pairs, in its order: the turn of joint
// i tests its partners m > i rising. A pair of joints that both stay put
// keeps its answer; when a push moves i and m, i's partners after m are
// gathered again around its new place, and every joint close to where m
// landed is listed for the turn of the lower of the two (both above i). The
// later of two moves lists a pair, so every close pair is listed at its turn.
// A turn lists partners only for later turns, so the turns set in `turns`
// are taken in rising order as they come.
void push_listed_pairs(Model& md, Columns& cols, RepelScratch& s)
{
    TJoint* const joints = md.joints.data();
    for (int w = 0; w < turn_words; ++w) {
        while (s.turns[w] != 0) {
            const int i = w * 64 + __builtin_ctzll(s.turns[w]);
            s.turns[w] &= s.turns[w] - 1;
            s.near.clear();
            for (int h = s.head[static_cast<std::size_t>(i)]; h >= 0; h = s.links[static_cast<std::size_t>(h)].next)
                s.near.push_back(s.links[static_cast<std::size_t>(h)].partner);
            sort_unique(s.near);
            TJoint& a = joints[i];
            for (std::size_t e = 0; e < s.near.size(); ++e) {
                const int m = s.near[e];
                if (!push_apart(a, joints[m]))
                    continue;
                ++s.pushes;
                cols.moved(a, i);
                cols.moved(joints[m], m);
                cols.visit_close(m, [&](int y) {
                    if (y > i)
                        s.note(y, m);
                });
                s.near.clear();
                cols.visit_close(i, [&](int y) {
                    if (y > m)
                        s.near.push_back(y);
                });
                sort_unique(s.near);
                e = static_cast<std::size_t>(-1);
            }
        }
    }
}

}  // namespace

// Joint pairs that a push can touch: |dx| < 5 and |dy| < 5, since a float
// distance is never below either coordinate difference. Listed once from the
// columns, then walked in the plain order; where joints crowd or push much
// (pushes come back step after step, so the last step's count stands for
// this one's), the plain loop four pairs at a time instead.
void repel_ends_fast(Model& md, const StepInput& in)
{
    RepelScratch& s = repel_scratch();
    const int jc = md.joint_count;
    if (jc < 2)
        return;
    Columns cols(s);
    const std::uint64_t all = static_cast<std::uint64_t>(jc) * static_cast<std::uint64_t>(jc - 1) / 2;
    const std::uint64_t tested = cols.build(md.joints.data(), jc, in.W);
    const bool dense = tested * sweep_pair_cost + s.pushes * sweep_push_cost > all;
    s.pushes = 0;
    if (dense) {
        repel_ends_dense(md, s);
        return;
    }
    s.head.assign(static_cast<std::size_t>(jc) + 1, -1);
    s.links.clear();
    cols.sweep([&](int j, int m) { s.note(j, m); });
    push_listed_pairs(md, cols, s);
}

}  // namespace zolt
