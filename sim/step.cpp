// The step with pruned loops. It must give the floats of plain_step
// (phases.cpp) bit for bit, so the mathematics is the plain step's, and every
// shortcut below only skips work that provably changes nothing.
//
// The step (all values float; one formula evaluated in double, rounded once
// where stored; dst(a, b) = float(sqrt(a*a + b*b))):
//   1. lengths, 5 passes, bones in order, A, B the joints of bone b:
//        d = A - B, len = dst(d), diff = len - len0, len 0 -> 1,
//        A -= d / len * diff * 0.5 unless fixed, B += the same unless fixed
//   2. torques (apply_torques), 3. walls, pins and Verlet integration
//      (move_joints): both are one loop over few items and run as written.
//   4. contacts, for every contact bone i in order, M its midpoint:
//        len_i = dst(A - B), r = len_i * 0.5; for every bone m not i and
//        sharing no joint with i, ends k = 1, 2 measured first:
//        r > dst(M - P_mk) ? kousa2(i, m, k) (sim/kousa2.h) : memo[i][m][k] = 2
//   5. consistency, for i < m both contact bones, with a1 a2 = memo[i][m][1,2],
//      b1 b2 = memo[m][i][1,2] and their times, the first rule that holds
//      flips the later-recorded entry (on equal times the second), and the
//      pass goes on with the next i:
//        a1 a2 = -1 | b1 b2 = -1 | a2 b1 = 1 | a1 b2 = 1 | a1 b1 = -1 | a2 b2 = -1
//   6. repulsion when on, joints i < m in order: d = dst(P_i - P_m);
//        0 < d < 5: P_i += (P_i - P_m) / d^2 * 10, P_m -= the same
//
// Why each shortcut is exact:
// - Lengths: bones sharing no joint touch disjoint joints, so they commute.
//   Passes run in waves (a bone goes one wave after the last one that touched
//   either of its joints), which keeps every joint's sequence of corrections;
//   two bones of a wave share the SSE2 instructions, lane by lane the scalar
//   operations (IEEE division, root and rounding are exact per lane).
// - Distances: dst(dx, dy) >= |dx| and >= |dy| (the squares are exact in
//   double, the sum and both roundings never fall below |dx|), so a test
//   d < R needs |dx| < R and |dy| < R: a grid box of half-side R holds every
//   candidate. Within a thin band around R (tuning::circle_band) the root is
//   taken; outside it the squared length decides (Circle).
// - Contacts: a joint moves only in a kousa2 answer, and only the contact
//   bone's joints and an end inside its circle move; so the ends inside a
//   circle, gathered before the bone's turn, are all that can be inside at
//   it; an end whose joint this turn pushed is measured again. The grid follows
//   every joint moved. Entries of ends outside become 2: the row's list
//   names every bone whose entries may differ from 2 (kept true while only
//   the passes write the memory; a write through side_memo() drops it and
//   the row is swept). Where most ends are near, step 1 measures every end
//   from a table of end positions (kept true after every push) instead of
//   the grid; the rest of the turn is the same.
// - Consistency: a rule needs a product of +-1 entries; flips only change a
//   sign, so the candidates are fixed before the pass. A pair's rules read
//   and flip only its own four entries, so the plain order matters only as
//   "the lowest m whose rule holds" per i, which is found in any order.
// - Repulsion: see sim/repel.cpp.
// - Between steps the constraint order and the ends of each joint are kept
//   while the bones' joints, contact flags and joint count stay the same.
//
// Tuning constants are in sim/tuning.h; none of them changes a result.
#include "sim/grid.h"
#include "sim/kousa2.h"
#include "sim/repel.h"
#include "sim/sorting.h"
#include "sim/tuning.h"
#include "sim/step.h"
#include "sim/vec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <functional>
#include <limits>
#include <vector>

namespace zolt {

namespace {

using namespace tuning;

// radius > dst(mx - p.x, my - p.y), deciding most cases on the squared
// length that dst takes the root of. The bounds sit 2^-20 (relative) either
// side of the radius, far more than the float rounding of the root.
struct Circle {
    float mx, my;
    double radius;
    double inner2, outer2;

    Circle(float x, float y, double r) : mx(x), my(y), radius(r)
    {
        inner2 = r * (1.0 - circle_band) * (r * (1.0 - circle_band));
        outer2 = r * (1.0 + circle_band) * (r * (1.0 + circle_band));
    }

    bool inside(const TJoint& p) const { return inside(p.x, p.y); }

    // q as gathered: the squared distance of (px, py).
    bool inside(float px, float py, double q) const
    {
        if (q < inner2)
            return true;
        if (q >= outer2)
            return false;
        return radius > D(dst(mx - px, my - py));
    }

    bool inside(float px, float py) const
    {
        const float dx = mx - px;
        const float dy = my - py;
        const double q = D(dx) * D(dx) + D(dy) * D(dy);
        if (q < inner2)
            return true;
        if (q >= outer2)
            return false;
        return radius > D(dst(dx, dy));
    }
};

// End k of bone m, as the contact pass sees it from the joint it sits on.
struct EndRef {
    int code;   // 2m + k - 1, so codes sort by bone, then end
    int other;  // the joint at bone m's other end
};

// The first two ends on a joint (as in Scratch::ends), for branch-free gathering.
struct JointEnds {
    int code[2] = {0, 0};
    int other[2] = {0, 0};
    int count = 0;  // all ends on the joint
};

struct Scratch {
    Grid grid;
    std::vector<int> end_start;   // per joint: its ends in `ends`, codes rising
    std::vector<EndRef> ends;
    std::vector<int> bone_ja, bone_jb;        // per bone: the joints of its ends 1 and 2
    std::vector<char> bone_contact;           // per bone: its contact flag
    std::vector<int> ends_near;               // codes of the ends inside one contact circle
    std::vector<std::pair<std::size_t, std::int8_t>> kept;  // memo entries kept across a row fill
    std::vector<int> stamp;                   // per bone: last contact bone it was near
    std::vector<int> order, wave, joint_wave, wave_start;  // constraint order
    std::vector<int> wave_end;                // per wave: its end in `order`
    std::vector<std::uint64_t> indexed_for;   // per bone: the joints index_ends worked from
    int indexed_joints = -1;                  // and the joint count
    std::vector<std::uint64_t> ordered_for;   // per bone: the joints `order` was made for
    std::vector<int> pushed_ends;             // joints a contact bone pushed this turn
    std::vector<int> pushed_in;               // per joint: the last contact bone that pushed it
    std::vector<float> end_x, end_y;          // per end code: where its joint is, NaN if none
    std::vector<JointEnds> joint_ends;        // per joint: its first two ends
    std::vector<int> found;                   // Grid::gather output
    std::vector<double> found_q;
    std::vector<int> candidates;              // contact pairs pair_key(lo, hi) a consistency rule may match
    std::vector<int> first_match;             // per bone i: lowest candidate m whose rule holds
    std::vector<int> matched;                 // bones i with one
    std::vector<int> fill;                    // index_ends: next free slot per joint

    // The end table, filled when a contact pass first measures every end and
    // kept true after every push: +inf (outside every circle) for codes 0 and
    // 1, for ends on no joint and for the padding.
    void fill_end_table(const TJoint* joints, int bone_count, int joint_count)
    {
        const std::size_t size = static_cast<std::size_t>(2 * bone_count + 2 + 4);
        end_x.assign(size, std::numeric_limits<float>::infinity());
        end_y.assign(size, std::numeric_limits<float>::infinity());
        for (int m = 1; m <= bone_count; ++m) {
            for (int k = 0; k < 2; ++k) {
                const int j = (k == 0 ? bone_ja : bone_jb)[static_cast<std::size_t>(m)];
                if (j >= 1 && j <= joint_count) {
                    end_x[static_cast<std::size_t>(2 * m + k)] = joints[j].x;
                    end_y[static_cast<std::size_t>(2 * m + k)] = joints[j].y;
                }
            }
        }
    }

    // Every list at the most the tables can ask of it, so that no step after
    // the first allocates.
    Scratch()
    {
        constexpr std::size_t bones = bone_slots + 2;
        constexpr std::size_t joints = joint_slots + 2;
        constexpr std::size_t cells = static_cast<std::size_t>(max_cells_per_axis) * max_cells_per_axis;
        grid.reserve(joints, cells);
        for (auto* v : {&end_start, &order, &wave, &joint_wave, &wave_start, &wave_end, &pushed_in})
            v->reserve(std::max<std::size_t>(joints, 1025));
        for (auto* v : {&bone_ja, &bone_jb, &stamp, &first_match, &matched})
            v->reserve(bones);
        bone_contact.reserve(bones);
        indexed_for.reserve(bones);
        ordered_for.reserve(bones);
        ends.reserve(2 * bones);
        joint_ends.reserve(joints);
        for (auto* v : {&ends_near, &pushed_ends})
            v->reserve(2 * bones + 8);
        end_x.reserve(2 * bones + 8);
        end_y.reserve(2 * bones + 8);
        kept.reserve(4 * bones + 8);
        found.reserve(2 * joints);
        found_q.reserve(2 * joints);
        fill.reserve(joints);
        // Two lists per pair of bones at most: the contact pass notes a pair
        // once per row, the sharers once more.
        candidates.reserve(2 * bones * bones + 4 * bones);
    }
};

inline std::uint64_t joint_pair(const TBone& bone)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(bone.joint[1])) << 32 |
           static_cast<std::uint32_t>(bone.joint[2]);
}

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

// Bones that share no joint commute: each reads and writes only its own two
// joints. Ordering a pass by wave (one more than the latest wave that touched
// either joint) keeps every pair sharing a joint in bone order, and puts
// independent bones side by side where their long divisions and roots overlap.
// The order depends only on the bones' joint numbers, which a run keeps, so it
// is rebuilt only when they differ from the ones it was made for.
void order_bones(const Model& md, Scratch& s)
{
    const int bc = md.bone_count;
    std::uint64_t changed = static_cast<std::uint64_t>(s.ordered_for.size() != static_cast<std::size_t>(bc) + 1);
    if (!changed) {
        for (int b = 1; b <= bc; ++b)
            changed |= s.ordered_for[static_cast<std::size_t>(b)] ^ joint_pair(md.bones[static_cast<std::size_t>(b)]);
        if (!changed)
            return;
    }
    s.ordered_for.resize(static_cast<std::size_t>(bc) + 1);
    for (int b = 1; b <= bc; ++b)
        s.ordered_for[static_cast<std::size_t>(b)] = joint_pair(md.bones[static_cast<std::size_t>(b)]);
    s.order.resize(static_cast<std::size_t>(bc));
    s.wave.resize(static_cast<std::size_t>(bc) + 1);
    s.joint_wave.assign(joint_slots + 1, 0);
    int waves = 0;
    for (int b = 1; b <= bc; ++b) {
        const TBone& bone = md.bones[static_cast<std::size_t>(b)];
        const int j1 = bone.joint[1];
        const int j2 = bone.joint[2];
        if (j1 < 0 || j1 > joint_slots || j2 < 0 || j2 > joint_slots) {
            // Damaged joint numbers: bone order, one bone at a time.
            s.wave_end.resize(static_cast<std::size_t>(bc));
            for (int c = 1; c <= bc; ++c) {
                s.order[static_cast<std::size_t>(c - 1)] = c;
                s.wave_end[static_cast<std::size_t>(c - 1)] = c;
            }
            return;
        }
        const int w = std::max(s.joint_wave[static_cast<std::size_t>(j1)], s.joint_wave[static_cast<std::size_t>(j2)]) + 1;
        s.wave[static_cast<std::size_t>(b)] = w;
        s.joint_wave[static_cast<std::size_t>(j1)] = w;
        s.joint_wave[static_cast<std::size_t>(j2)] = w;
        waves = std::max(waves, w);
    }
    s.wave_start.assign(static_cast<std::size_t>(waves) + 2, 0);
    for (int b = 1; b <= bc; ++b)
        ++s.wave_start[static_cast<std::size_t>(s.wave[static_cast<std::size_t>(b)]) + 1];
    for (std::size_t w = 1; w < s.wave_start.size(); ++w)
        s.wave_start[w] += s.wave_start[w - 1];
    for (int b = 1; b <= bc; ++b)
        s.order[static_cast<std::size_t>(s.wave_start[static_cast<std::size_t>(s.wave[static_cast<std::size_t>(b)])]++)] = b;
    // wave_start[w] now ends wave w.
    s.wave_end.assign(s.wave_start.begin() + 1, s.wave_start.begin() + waves + 1);
}

// A joint's x and y, which lie side by side, as the two low lanes.
inline __m128 load_xy(const TJoint& j)
{
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&j.x)));
}

inline void store_xy(TJoint& j, __m128 v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&j.x), _mm_castps_si128(v));
}

// dx*dx + dy*dy in double from (dx, dy), summed as dst sums it.
inline __m128d squared_length(__m128d d)
{
    const __m128d sq = _mm_mul_pd(d, d);
    return _mm_add_sd(sq, _mm_unpackhi_pd(sq, sq));
}

// The rest of one bone's constraint once its length is known, x in the low
// lane and y in the high one. Each lane does the double operations of
// constrain_lengths in its order; SSE2 division and the rounding to float are
// IEEE-exact per lane, so the floats are the scalar ones.
inline void constrain_apply(TBone& bone, TJoint& a, TJoint& c, __m128 pa, __m128 pc, __m128d d, float len)
{
    const float diff = len - bone.len0;
    const float l = len == 0.0f ? 1.0f : len;
    bone.len = l;
    const __m128d q = _mm_mul_pd(_mm_mul_pd(_mm_div_pd(d, _mm_set1_pd(l)), _mm_set1_pd(diff)), _mm_set1_pd(0.5));
    if (!a.fixed)
        store_xy(a, _mm_cvtpd_ps(_mm_sub_pd(_mm_cvtps_pd(pa), q)));
    if (!c.fixed)
        store_xy(c, _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(pc), q)));
}

void constrain_bone(TBone& bone, TJoint* joints)
{
    TJoint& a = joints[bone.joint[1]];
    TJoint& c = joints[bone.joint[2]];
    if (&a == &c) {
        // Both ends on one joint (only a damaged model): the second update
        // reads the first, as in the plain loop.
        const float dx = a.x - c.x;
        const float dy = a.y - c.y;
        const float len = dst(dx, dy);
        const float diff = len - bone.len0;
        bone.len = len == 0.0f ? 1.0f : len;
        const double qx = D(dx) / bone.len * diff * 0.5;
        const double qy = D(dy) / bone.len * diff * 0.5;
        if (!a.fixed) {
            a.x = static_cast<float>(D(a.x) - qx);
            a.y = static_cast<float>(D(a.y) - qy);
            a.x = static_cast<float>(D(a.x) + qx);
            a.y = static_cast<float>(D(a.y) + qy);
        }
        return;
    }
    const __m128 pa = load_xy(a);
    const __m128 pc = load_xy(c);
    const __m128d d = _mm_cvtps_pd(_mm_sub_ps(pa, pc));
    const float len = static_cast<float>(std::sqrt(_mm_cvtsd_f64(squared_length(d))));
    constrain_apply(bone, a, c, pa, pc, d, len);
}

void constrain_lengths_fast(Model& md, Scratch& s)
{
    order_bones(md, s);
    TJoint* const joints = md.joints.data();
    TBone* const bones = md.bones.data();
    const int* const order = s.order.data();
    for (int pass = 0; pass < 5; ++pass) {
        int k = 0;
        for (const int end : s.wave_end) {
            // Two bones of one wave share no joint: one instruction takes
            // both roots. An odd bone out goes alone.
            for (; k + 1 < end; k += 2) {
                TBone& b1 = bones[order[k]];
                TBone& b2 = bones[order[k + 1]];
                TJoint& a1 = joints[b1.joint[1]];
                TJoint& c1 = joints[b1.joint[2]];
                TJoint& a2 = joints[b2.joint[1]];
                TJoint& c2 = joints[b2.joint[2]];
                if (&a1 == &c1 || &a2 == &c2) {
                    constrain_bone(b1, joints);
                    constrain_bone(b2, joints);
                    continue;
                }
                const __m128 pa1 = load_xy(a1);
                const __m128 pc1 = load_xy(c1);
                const __m128 pa2 = load_xy(a2);
                const __m128 pc2 = load_xy(c2);
                const __m128d d1 = _mm_cvtps_pd(_mm_sub_ps(pa1, pc1));
                const __m128d d2 = _mm_cvtps_pd(_mm_sub_ps(pa2, pc2));
                const __m128 len = _mm_cvtpd_ps(_mm_sqrt_pd(_mm_unpacklo_pd(squared_length(d1), squared_length(d2))));
                constrain_apply(b1, a1, c1, pa1, pc1, d1, _mm_cvtss_f32(len));
                constrain_apply(b2, a2, c2, pa2, pc2, d2, _mm_cvtss_f32(_mm_shuffle_ps(len, len, 1)));
            }
            if (k < end)
                constrain_bone(bones[order[k++]], joints);
        }
    }
}

// The ends of every joint depend only on the bones' joints, their contact
// flags and the joint count, which a run keeps; rebuilt only when they change
// (then true).
bool index_ends(const Model& md, Scratch& s)
{
    const int bc = md.bone_count;
    std::uint64_t changed = static_cast<std::uint64_t>(s.indexed_for.size() != static_cast<std::size_t>(bc) + 1 ||
                                                       s.indexed_joints != md.joint_count);
    if (!changed) {
        for (int m = 1; m <= bc; ++m) {
            const TBone& bone = md.bones[static_cast<std::size_t>(m)];
            changed |= s.indexed_for[static_cast<std::size_t>(m)] ^ joint_pair(bone);
            changed |= static_cast<std::uint64_t>(s.bone_contact[static_cast<std::size_t>(m)] != static_cast<char>(bone.contact));
        }
        if (!changed)
            return false;
    }
    s.indexed_joints = md.joint_count;
    s.indexed_for.resize(static_cast<std::size_t>(bc) + 1);
    for (int m = 1; m <= bc; ++m)
        s.indexed_for[static_cast<std::size_t>(m)] = joint_pair(md.bones[static_cast<std::size_t>(m)]);
    const std::size_t n = static_cast<std::size_t>(md.joint_count) + 2;
    s.end_start.assign(n, 0);
    s.bone_ja.resize(static_cast<std::size_t>(bc) + 1);
    s.bone_jb.resize(static_cast<std::size_t>(bc) + 1);
    s.bone_contact.resize(static_cast<std::size_t>(bc) + 1);
    auto valid = [&](int j) { return j >= 1 && j <= md.joint_count; };
    for (int m = 1; m <= bc; ++m) {
        const TBone& bone = md.bones[static_cast<std::size_t>(m)];
        s.bone_ja[static_cast<std::size_t>(m)] = bone.joint[1];
        s.bone_jb[static_cast<std::size_t>(m)] = bone.joint[2];
        s.bone_contact[static_cast<std::size_t>(m)] = bone.contact;
        for (int k = 1; k <= 2; ++k)
            if (const int j = bone.joint[k]; valid(j))
                ++s.end_start[static_cast<std::size_t>(j) + 1];
    }
    for (std::size_t j = 1; j < n; ++j)
        s.end_start[j] += s.end_start[j - 1];
    s.ends.resize(static_cast<std::size_t>(s.end_start[n - 1]));
    std::vector<int>& fill = s.fill;
    fill.assign(s.end_start.begin(), s.end_start.end());
    for (int m = 1; m <= bc; ++m)
        for (int k = 1; k <= 2; ++k)
            if (const int j = md.bones[static_cast<std::size_t>(m)].joint[k]; valid(j))
                s.ends[static_cast<std::size_t>(fill[static_cast<std::size_t>(j)]++)] =
                    EndRef{2 * m + k - 1, md.bones[static_cast<std::size_t>(m)].joint[3 - k]};
    s.joint_ends.resize(n);
    for (std::size_t j = 0; j + 1 < n; ++j) {
        JointEnds& je = s.joint_ends[j];
        const int first = s.end_start[j];
        je.count = s.end_start[j + 1] - first;
        for (int k = 0; k < 2; ++k) {
            const EndRef end = k < je.count ? s.ends[static_cast<std::size_t>(first + k)] : EndRef{0, 0};
            je.code[k] = end.code;
            je.other[k] = end.other;
        }
    }
    return true;
}

// True when every entry between two bones that share a joint is 2, as the
// fast consistency pass assumes while `sharers_clean`. Edited joints can make
// two bones share a joint while their entries still hold sides from before.
bool sharer_entries_unknown(const Model& md, const Scratch& s)
{
    const ContactMemory& cm = *md.contact_memory;
    for (std::size_t j = 1; j + 1 < s.end_start.size(); ++j) {
        const int first = s.end_start[j];
        const int last = s.end_start[j + 1];
        for (int x = first; x < last; ++x)
            for (int y = first; y < last; ++y) {
                const int i = s.ends[static_cast<std::size_t>(x)].code / 2;
                const int m = s.ends[static_cast<std::size_t>(y)].code / 2;
                if (i != m && (cm.side_memo(i, m, 1) != 2 || cm.side_memo(i, m, 2) != 2))
                    return false;
            }
    }
    return true;
}

// direction_of with one root: u as vset makes it, and n^ = (-u^y, u^x),
// exact because n = (-u.y, u.x) sums the same squares as u and rounding
// commutes with negation; a zero u leaves all four 0.
inline BoneDirection direction_fast(const TJoint& a, const TJoint& b, float len)
{
    if (len == 0.0f)
        return {};
    const float ux = (b.x - a.x) / len;
    const float uy = (b.y - a.y) / len;
    return {ux, uy, -uy, ux};
}

// The direction of a contact bone, kept while its ends stay where they are,
// and its normal as two doubles for side_distance.
struct Frame {
    bool valid = false;
    BoneDirection d;
    __m128d nu = _mm_setzero_pd();

    Frame() = default;
    explicit Frame(const BoneDirection& dir) { set(dir); }

    void set(const BoneDirection& dir)
    {
        d = dir;
        nu = _mm_set_pd(D(dir.nuy), D(dir.nux));
        valid = true;
    }
};

// side_distance with x in the low lane and y in the high one: each lane
// subtracts and multiplies in double as the scalar line does, and the lanes
// are summed x + y, so s is the same float.
inline float side_distance(const TJoint& a, const TJoint& p, __m128d nu)
{
    const __m128d ap = _mm_sub_pd(_mm_cvtps_pd(load_xy(a)), _mm_cvtps_pd(load_xy(p)));
    const __m128d terms = _mm_mul_pd(ap, nu);
    return static_cast<float>(_mm_cvtsd_f64(_mm_add_sd(terms, _mm_unpackhi_pd(terms, terms))));
}

// kousa2 for end P against the bone from A to B of length len; true when it
// moved the joints, which makes the direction stale.
inline __attribute__((always_inline)) bool kousa2_fast(std::int8_t& memo, std::int32_t& time, TJoint& a, TJoint& b,
                                                       TJoint& p, float len, bool friction, std::int32_t tick,
                                                       Frame& fr)
{
    if (!fr.valid)
        fr.set(direction_fast(a, b, dst(b.x - a.x, b.y - a.y)));
    if (!kousa2_respond(memo, time, a, b, p, fr.d, len, friction, tick, side_distance(a, p, fr.nu)))
        return false;
    fr.valid = false;
    return true;
}

// How many of the two entries from `at` are +-1.
inline int unit_entries(const std::int8_t* memo, std::size_t at)
{
    return (memo[at] == 1 || memo[at] == -1) + (memo[at + 1] == 1 || memo[at + 1] == -1);
}

template <typename F>
void for_each_end(const Scratch& s, int joint, int joint_count, F&& f)
{
    if (joint < 1 || joint > joint_count)
        return;
    for (int e = s.end_start[static_cast<std::size_t>(joint)]; e < s.end_start[static_cast<std::size_t>(joint) + 1]; ++e)
        f(s.ends[static_cast<std::size_t>(e)].code);
}

// The ends inside `circle` through the grid, unsorted: ends of bones that
// share a joint with the contact bone (joints ja, jb) left out.
std::size_t gather_ends(const Grid& grid, const Grid::Cells& box, const Circle& circle, int ja, int jb, int* found,
                        double* found_q, int* near, const Scratch& s)
{
    const TJoint* const joints = grid.joints;
    const float mx = circle.mx;
    const float my = circle.my;
    const double radius = circle.radius;
    const int* const end_start = s.end_start.data();
    const EndRef* const ends = s.ends.data();
    const JointEnds* const joint_ends = s.joint_ends.data();
    std::size_t n = 0;
    const std::size_t count = grid.gather(box, mx, my, circle.outer2, found, found_q);
    // Branch-free per joint and per end: which joints are i's own and
    // how many ends they carry follows no pattern.
    for (std::size_t f = 0; f < count; ++f) {
        const int j = found[f];
        bool in = (j != ja) & (j != jb);
        // Only the thin band around the radius needs the exact root.
        if ((found_q[f] >= circle.inner2) & in)
            in = radius > D(dst(mx - joints[j].x, my - joints[j].y));
        // j is neither of i's joints, so m shares one only through its other end.
        const JointEnds& je = joint_ends[j];
        near[n] = je.code[0];
        n += in & (je.count > 0) & (je.other[0] != ja) & (je.other[0] != jb);
        near[n] = je.code[1];
        n += in & (je.count > 1) & (je.other[1] != ja) & (je.other[1] != jb);
        if ((je.count > 2) & in) {
            for (int e = end_start[j] + 2, stop = end_start[j + 1]; e < stop; ++e) {
                const EndRef end = ends[e];
                near[n] = end.code;
                n += end.other != ja && end.other != jb;
            }
        }
    }
    return n;
}

// What one contact pass shares between its bones.
struct ContactPass {
    Model& md;
    Scratch& s;
    const StepInput& in;
    bool listed;              // the rows' lists were true when the pass began
    bool grid_built = false;  // at the first circle that pays for it, then kept true
    bool end_table = false;   // s.end_x, s.end_y filled and kept true
    double spread = 0;        // area of the box around all joints, once asked for
    std::size_t noted = 0;    // pairs in s.candidates
};

// One contact bone i at its turn: its joints, length, circle and direction.
struct ContactBone {
    int i, ja, jb;
    TJoint& a;
    TJoint& b;
    float len;
    Circle circle;
    Frame frame;
};

// The box around all joints, for how many a circle may hold before there is
// a grid to count them.
double joint_spread(const TJoint* joints, int jc)
{
    double lx = std::numeric_limits<double>::infinity(), ly = lx, hx = -lx, hy = -lx;
    for (int j = 1; j <= jc; ++j) {
        lx = std::min(lx, D(joints[j].x));
        hx = std::max(hx, D(joints[j].x));
        ly = std::min(ly, D(joints[j].y));
        hy = std::max(hy, D(joints[j].y));
    }
    return std::max((hx - lx) * (hy - ly), 1.0);
}

// Writes code + lane at near[n] for every lane set in the four bits of mask,
// in lane order, without a branch; returns the new count.
inline std::size_t append_lanes(int* near, std::size_t n, int code, int mask)
{
    near[n] = code;
    n += static_cast<std::size_t>(mask & 1);
    near[n] = code + 1;
    n += static_cast<std::size_t>(mask >> 1 & 1);
    near[n] = code + 2;
    n += static_cast<std::size_t>(mask >> 2 & 1);
    near[n] = code + 3;
    return n + static_cast<std::size_t>(mask >> 3 & 1);
}

// Step 1 when most ends are near: every end measured from the end table, two
// at a time in double as Circle measures them (float differences, squares
// summed in double; the thin band around the radius through the root), so
// the codes come out rising, as step 1 gives them. The ends of bones that
// share a joint with i (i's own among them) are hidden from the scan behind
// infinity, which no circle holds, and shown again after it. The circle is
// finite with a positive radius (ends_inside, the only caller, checked).
std::size_t ends_inside_by_scan(ContactPass& pass, const ContactBone& cb)
{
    Scratch& s = pass.s;
    const Circle& circle = cb.circle;
    const int jc = pass.md.joint_count;
    if (!pass.end_table) {
        s.fill_end_table(pass.md.joints.data(), pass.md.bone_count, jc);
        pass.end_table = true;
    }
    float* const xs = s.end_x.data();
    float* const ys = s.end_y.data();
    const float far = std::numeric_limits<float>::infinity();
    auto sharers = [&](auto&& f) {
        const bool valid = cb.ja >= 1 && cb.ja <= jc && cb.jb >= 1 && cb.jb <= jc;
        if (valid) {
            for (const int j : {cb.ja, cb.jb})
                for_each_end(s, j, jc, [&](int code) {
                    f(code & ~1);
                    f(code | 1);
                });
            return;
        }
        // A damaged joint number has no ends listed; sharing goes by number.
        for (int m = 1; m <= pass.md.bone_count; ++m) {
            const int j1 = s.bone_ja[static_cast<std::size_t>(m)];
            const int j2 = s.bone_jb[static_cast<std::size_t>(m)];
            if (j1 == cb.ja || j1 == cb.jb || j2 == cb.ja || j2 == cb.jb) {
                f(2 * m);
                f(2 * m + 1);
            }
        }
    };
    sharers([&](int code) { xs[code] = ys[code] = far; });

    int* const near = s.ends_near.data();
    const __m128 mx = _mm_set1_ps(circle.mx);
    const __m128 my = _mm_set1_ps(circle.my);
    const __m128d inner = _mm_set1_pd(circle.inner2);
    const __m128d outer = _mm_set1_pd(circle.outer2);
    // Most ends are decided on the float sum of squares, which is within
    // 2^-22 of the double one: below `surely_in` it is below inner2, from
    // `surely_out` on at least outer2 (a float overflow to infinity included).
    // Tiny or huge circles, where that would not hold, go the double way for
    // every end: no float compares true with 0 below or NaN above.
    const bool float_decides = circle.inner2 > 1e-30 && circle.outer2 < 1e37;
    const __m128 surely_in = _mm_set1_ps(float_decides ? static_cast<float>(circle.inner2 * (1.0 - circle_band)) : 0.0f);
    const __m128 surely_out = _mm_set1_ps(float_decides ? static_cast<float>(circle.outer2 * (1.0 + circle_band))
                                                        : std::numeric_limits<float>::quiet_NaN());
    const int last = 2 * pass.md.bone_count + 1;
    std::size_t n = 0;
    for (int code = 0; code <= last; code += 4) {
        const __m128 dx = _mm_sub_ps(mx, _mm_loadu_ps(xs + code));
        const __m128 dy = _mm_sub_ps(my, _mm_loadu_ps(ys + code));
        const __m128 qf = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        const int sure_in = _mm_movemask_ps(_mm_cmplt_ps(qf, surely_in));
        const int sure_out = _mm_movemask_ps(_mm_cmpge_ps(qf, surely_out));
        if ((sure_in | sure_out) == 15) {
            n = append_lanes(near, n, code, sure_in);
            continue;
        }
        const __m128d xl = _mm_cvtps_pd(dx);
        const __m128d yl = _mm_cvtps_pd(dy);
        const __m128d xh = _mm_cvtps_pd(_mm_movehl_ps(dx, dx));
        const __m128d yh = _mm_cvtps_pd(_mm_movehl_ps(dy, dy));
        const __m128d ql = _mm_add_pd(_mm_mul_pd(xl, xl), _mm_mul_pd(yl, yl));
        const __m128d qh = _mm_add_pd(_mm_mul_pd(xh, xh), _mm_mul_pd(yh, yh));
        int in = _mm_movemask_pd(_mm_cmplt_pd(ql, inner)) | _mm_movemask_pd(_mm_cmplt_pd(qh, inner)) << 2;
        const int maybe = _mm_movemask_pd(_mm_cmplt_pd(ql, outer)) | _mm_movemask_pd(_mm_cmplt_pd(qh, outer)) << 2;
        for (int band = maybe & ~in; band != 0; band &= band - 1) {
            const int lane = __builtin_ctz(static_cast<unsigned>(band));
            if (circle.inside(xs[code + lane], ys[code + lane]))
                in |= 1 << lane;
        }
        n = append_lanes(near, n, code, in);
    }

    const TJoint* const joints = pass.md.joints.data();
    const int* const bone_joint[2] = {s.bone_ja.data(), s.bone_jb.data()};
    sharers([&](int code) {
        const int j = bone_joint[code & 1][code >> 1];
        const bool on_joint = j >= 1 && j <= jc;
        xs[code] = on_joint ? joints[j].x : far;
        ys[code] = on_joint ? joints[j].y : far;
    });
    return n;
}

// Keeps the end table true for a joint that moved.
void end_table_moved(Scratch& s, const TJoint* joints, int joint)
{
    if (joint < 1 || static_cast<std::size_t>(joint) + 1 >= s.end_start.size())
        return;
    const TJoint& p = joints[joint];
    for (int e = s.end_start[static_cast<std::size_t>(joint)]; e < s.end_start[static_cast<std::size_t>(joint) + 1]; ++e) {
        const int code = s.ends[static_cast<std::size_t>(e)].code;
        s.end_x[static_cast<std::size_t>(code)] = p.x;
        s.end_y[static_cast<std::size_t>(code)] = p.y;
    }
}

// Step 1 of a bone's turn: the codes of the ends inside its circle now,
// rising, in s.ends_near; returns their count. A joint moves only when it is
// inside some circle, so an end outside now cannot be inside at its turn.
// Where the joints in the circle's box are so many that gathering them from
// the grid costs more than measuring every end, every end is measured
// (ends_inside_by_scan); before the grid exists, the box's share of the
// joints' spread stands for its count.
std::size_t ends_inside(ContactPass& pass, const ContactBone& cb)
{
    Scratch& s = pass.s;
    const Circle& circle = cb.circle;
    if (!(circle.radius > 0 && std::isfinite(circle.mx) && std::isfinite(circle.my)))
        return 0;
    const double gx = circle.radius + slack(circle.mx, circle.radius);
    const double gy = circle.radius + slack(circle.my, circle.radius);
    const int bc = pass.md.bone_count;
    const int jc = pass.md.joint_count;
    if (!pass.grid_built) {
        if (pass.spread == 0)
            pass.spread = joint_spread(pass.md.joints.data(), jc);
        if (jc * std::min(1.0, 4.0 * gx * gy / pass.spread) * scan_share > bc)
            return ends_inside_by_scan(pass, cb);
        s.grid.build(pass.md.joints.data(), jc, pass.in.W, pass.in.H, contact_cell);
        pass.grid_built = true;
    }
    const Grid::Cells box = s.grid.cells(circle.mx - gx, circle.mx + gx, circle.my - gy, circle.my + gy);
    if (s.grid.count(box) * scan_share > bc)
        return ends_inside_by_scan(pass, cb);
    const std::size_t n =
        gather_ends(s.grid, box, circle, cb.ja, cb.jb, s.found.data(), s.found_q.data(), s.ends_near.data(), s);
    return sort_unique(s.ends_near.data(), n);
}

// Step 2: every entry of row i for a bone with no end inside becomes 2. The
// row's list names every bone whose entries may differ from 2; without it
// (entries written by hand) the whole row is swept, keeping the entries the
// plain pass would not touch (i itself, bones sharing a joint) and those of
// ends inside, which step 3 answers. Returns how many listed bones beyond
// the count stay at the front of the list.
std::size_t forget_ends_outside(ContactPass& pass, const ContactBone& cb, std::size_t n)
{
    Scratch& s = pass.s;
    ContactMemory& cm = *pass.md.contact_memory;
    std::int8_t* const memo = cm.memo.data();
    const int bc = pass.md.bone_count;
    const int i = cb.i;
    int* const stamp = s.stamp.data();
    const int* const near = s.ends_near.data();
    for (std::size_t e = 0; e < n; ++e)
        stamp[near[e] >> 1] = i;
    std::uint16_t* const row = cm.listed.data() + static_cast<std::size_t>(i) * ContactMemory::n;
    std::size_t kept = 0;
    if (pass.listed) {
        const std::size_t old = cm.listed_count[static_cast<std::size_t>(i)];
        for (std::size_t r = 0; r < old; ++r) {
            const int m = row[r];
            if (m > bc) {
                row[kept++] = static_cast<std::uint16_t>(m);
            } else if (stamp[m] != i) {
                memo[ContactMemory::at(i, m, 1)] = 2;
                memo[ContactMemory::at(i, m, 2)] = 2;
            }
        }
    } else if (bc >= 1) {
        s.kept.clear();
        auto keep = [&](int m, int k) {
            s.kept.emplace_back(ContactMemory::at(i, m, k), memo[ContactMemory::at(i, m, k)]);
        };
        keep(i, 1);
        keep(i, 2);
        for (int j : {cb.ja, cb.jb})
            for_each_end(s, j, pass.md.joint_count, [&](int code) {
                keep(code >> 1, 1);
                keep(code >> 1, 2);
            });
        for (std::size_t e = 0; e < n; ++e)
            keep(near[e] >> 1, (near[e] & 1) + 1);
        std::memset(memo + ContactMemory::at(i, 1, 0), 2, static_cast<std::size_t>(bc) * 3);
        for (const auto& [offset, value] : s.kept)
            memo[offset] = value;
    }
    return kept;
}

// Row i's entries for bone m are final for this step: m joins the row's list
// unless both are 2. A consistency rule needs two +-1 entries in one row or
// one in each: the pair is noted when its lower bone's row is final too, or
// row i alone has two. Row m's entries are read only when they decide.
inline void list_and_note(const std::int8_t* memo, std::size_t at, int i, int m, bool contact, std::uint16_t* row,
                          std::size_t& kept, int* candidates, std::size_t& noted)
{
    const int v1 = memo[at];
    const int v2 = memo[at + 1];
    if (v1 == 2 && v2 == 2)
        return;
    row[kept++] = static_cast<std::uint16_t>(m);
    const int ci = (v1 * v1 == 1) + (v2 * v2 == 1);
    if (ci == 0 || !contact)
        return;
    if (ci == 2) {
        candidates[noted++] = m < i ? pair_key(m, i) : pair_key(i, m);
    } else if (m < i) {
        candidates[noted] = pair_key(m, i);
        noted += static_cast<std::size_t>(unit_entries(memo, ContactMemory::at(m, i, 1)) > 0);
    }
}

// Step 3: kousa2 for every end inside, in bone order, both ends of a bone
// measured before either is answered (as the plain loop measures d1 and d2
// first). A push moves only the contact bone's joints and the end's joint,
// so step 1's answer stands for every end but those on a joint this turn
// pushed, which are measured again. Rebuilds row i's list and notes the pairs
// a consistency rule may match. Returns how many joints it pushed, listed
// in s.pushed_ends. Values live in locals and raw pointers: every int8 memo
// write may alias anything, so fields would be read again after it.
std::size_t answer_ends_inside(ContactPass& pass, ContactBone& cb, std::size_t n, std::size_t kept)
{
    Scratch& s = pass.s;
    ContactMemory& cm = *pass.md.contact_memory;
    std::int8_t* const memo = cm.memo.data();
    std::int32_t* const times = cm.time.data();
    TJoint* const joints = pass.md.joints.data();
    const int i = cb.i;
    TJoint& a = cb.a;
    TJoint& b = cb.b;
    const float len = cb.len;
    const Circle circle = cb.circle;
    Frame frame = cb.frame;
    const bool friction = pass.md.settings.friction;
    const std::int32_t tick = pass.in.tick;
    const int* const near = s.ends_near.data();
    const int* const bone_ja = s.bone_ja.data();
    const int* const bone_jb = s.bone_jb.data();
    const char* const bone_contact = s.bone_contact.data();
    int* const pushed_ends = s.pushed_ends.data();
    int* const pushed_in = s.pushed_in.data();
    std::uint16_t* const row = cm.listed.data() + static_cast<std::size_t>(i) * ContactMemory::n;
    std::size_t noted = pass.noted;
    if (s.candidates.size() < noted + n)
        s.candidates.resize(std::max(noted + n, std::min(2 * s.candidates.size(), s.candidates.capacity())));
    int* const candidates = s.candidates.data();

    std::size_t pushes = 0;
    for (std::size_t e = 0; e < n;) {
        const int code = near[e++];
        const int m = code >> 1;
        const bool near1 = (code & 1) == 0;
        const bool near2 = !near1 || (e < n && near[e] == code + 1);
        e += near1 && near2;
        const int j1 = bone_ja[m];
        const int j2 = bone_jb[m];
        // Only a joint this turn pushed has left the place it was gathered at.
        const bool in1 = near1 && (pushed_in[j1] != i || circle.inside(joints[j1]));
        const bool in2 = near2 && (pushed_in[j2] != i || circle.inside(joints[j2]));
        const std::size_t at = ContactMemory::at(i, m, 1);
        if (!in1) {
            memo[at] = 2;
        } else if (kousa2_fast(memo[at], times[at], a, b, joints[j1], len, friction, tick, frame)) {
            pushed_in[j1] = i;
            pushed_ends[pushes++] = j1;
        }
        if (!in2) {
            memo[at + 1] = 2;
        } else if (kousa2_fast(memo[at + 1], times[at + 1], a, b, joints[j2], len, friction, tick, frame)) {
            pushed_in[j2] = i;
            pushed_ends[pushes++] = j2;
        }
        list_and_note(memo, at, i, m, bone_contact[m], row, kept, candidates, noted);
    }
    cm.listed_count[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(kept);
    pass.noted = noted;
    return pushes;
}

// The contact pass of the plain loops: for every contact bone i in order,
// its circle, the ends inside (step 1), forgetting those outside (step 2),
// kousa2 for those inside (step 3), and the grid told of every joint moved,
// as the next bone reads it.
void contact_pass_fast(Model& md, const StepInput& in, Scratch& s)
{
    ContactMemory& cm = *md.contact_memory;
    TJoint* const joints = md.joints.data();
    const int bc = md.bone_count;
    const int jc = md.joint_count;
    s.stamp.assign(static_cast<std::size_t>(bc) + 1, 0);
    s.found.resize(2 * static_cast<std::size_t>(jc) + 2);
    s.found_q.resize(s.found.size());
    s.ends_near.resize(2 * static_cast<std::size_t>(bc) + 8);
    s.pushed_ends.resize(2 * static_cast<std::size_t>(bc) + 4);
    s.pushed_in.assign(static_cast<std::size_t>(jc) + 1, 0);
    ContactPass pass{md, s, in, cm.rows_listed};

    for (int i = 1; i <= bc; ++i) {
        if (!s.bone_contact[static_cast<std::size_t>(i)])
            continue;
        const int ja = s.bone_ja[static_cast<std::size_t>(i)];
        const int jb = s.bone_jb[static_cast<std::size_t>(i)];
        TJoint& a = joints[ja];
        TJoint& b = joints[jb];
        const float mx = static_cast<float>((D(a.x) + D(b.x)) * 0.5);
        const float my = static_cast<float>((D(a.y) + D(b.y)) * 0.5);
        const float len = dst(a.x - b.x, a.y - b.y);
        md.bones[static_cast<std::size_t>(i)].len = len;
        // The direction kousa2 takes first, from the same ends (nothing moves
        // them before), whose |u| is len, the root of the same squares.
        // Computed here, its divisions overlap the gathering.
        ContactBone cb{i, ja, jb, a, b, len, Circle(mx, my, D(len) * 0.5), Frame(direction_fast(a, b, len))};
        const std::size_t n = ends_inside(pass, cb);
        const std::size_t kept = forget_ends_outside(pass, cb, n);
        const std::size_t pushes = answer_ends_inside(pass, cb, n, kept);
        if (pushes > 0) {
            s.pushed_ends[pushes] = ja;
            s.pushed_ends[pushes + 1] = jb;
            for (std::size_t p = 0; p < pushes + 2; ++p) {
                if (pass.end_table)
                    end_table_moved(s, joints, s.pushed_ends[p]);
                if (pass.grid_built)
                    s.grid.moved(s.pushed_ends[p]);
            }
        }
    }
    s.candidates.resize(pass.noted);
    cm.rows_listed = true;
}

// Whether a consistency rule holds for the pair i < m: products of the
// entries, tested all at once.
inline bool some_rule_holds(const std::int8_t* memo, int i, int m)
{
    const std::size_t ia = ContactMemory::at(i, m, 1);
    const std::size_t ib = ContactMemory::at(m, i, 1);
    const int a1 = memo[ia];
    const int a2 = memo[ia + 1];
    const int b1 = memo[ib];
    const int b2 = memo[ib + 1];
    return (a1 * a2 == -1) | (b1 * b2 == -1) | (a2 * b1 == 1) | (a1 * b2 == 1) | (a1 * b1 == -1) | (a2 * b2 == -1);
}

// reconcile_pair on the raw tables; the times are read only when a rule holds.
bool reconcile_pair_fast(std::int8_t* memo, const std::int32_t* times, int i, int m)
{
    const std::size_t ia1 = ContactMemory::at(i, m, 1);
    const std::size_t ia2 = ia1 + 1;
    const std::size_t ib1 = ContactMemory::at(m, i, 1);
    const std::size_t ib2 = ib1 + 1;
    const int a1 = memo[ia1];
    const int a2 = memo[ia2];
    const int b1 = memo[ib1];
    const int b2 = memo[ib2];
    std::size_t e = 0;
    std::size_t g = 0;
    if (a1 * a2 == -1) {
        e = ia1, g = ia2;
    } else if (b1 * b2 == -1) {
        e = ib1, g = ib2;
    } else if (a2 * b1 == 1) {
        e = ia2, g = ib1;
    } else if (a1 * b2 == 1) {
        e = ia1, g = ib2;
    } else if (a1 * b1 == -1) {
        e = ia1, g = ib1;
    } else if (a2 * b2 == -1) {
        e = ia2, g = ib2;
    } else {
        return false;
    }
    std::int8_t& flip = times[e] > times[g] ? memo[e] : memo[g];
    flip = static_cast<std::int8_t>(-flip);
    return true;
}

// Flips only change the sign of a +-1 entry, so which pairs can match is
// settled before the pass: the contact pass noted its candidates; pairs
// sharing a joint are looked at when their entries may have been written by
// hand. A pair noted twice is harmless: a failed test changes nothing.
void consistency_pass_fast(Model& md, Scratch& s, bool sharers_untouched)
{
    ContactMemory& cm = *md.contact_memory;
    std::int8_t* memo = cm.memo.data();
    const std::int32_t* times = cm.time.data();
    const int bc = md.bone_count;
    if (!sharers_untouched) {
        for (int i = 1; i <= bc; ++i) {
            const TBone& bi = md.bones[static_cast<std::size_t>(i)];
            if (!bi.contact)
                continue;
            for (int j : {bi.joint[1], bi.joint[2]})
                for_each_end(s, j, md.joint_count, [&](int code) {
                    const int m = code >> 1;
                    if (m <= i || !md.bones[static_cast<std::size_t>(m)].contact)
                        return;
                    const int ci = unit_entries(memo, ContactMemory::at(i, m, 1));
                    const int cmi = unit_entries(memo, ContactMemory::at(m, i, 1));
                    if (ci == 2 || cmi == 2 || (ci > 0 && cmi > 0))
                        s.candidates.push_back(pair_key(i, m));
                });
        }
    }
    if (s.candidates.empty())
        return;
    // A pair's rules read and flip only the pair's own four entries, so pairs
    // do not affect each other, and the plain order matters only through the
    // one flip per lower bone i: it goes to the lowest m whose rule holds.
    // That m is found per i in any order, without sorting the candidates.
    s.first_match.assign(static_cast<std::size_t>(bc) + 1, std::numeric_limits<int>::max());
    int* const first = s.first_match.data();
    s.matched.clear();
    for (const int key : s.candidates) {
        const int i = key_hi(key);
        const int m = key_lo(key);
        if (m < first[i] && some_rule_holds(memo, i, m)) {
            if (first[i] == std::numeric_limits<int>::max())
                s.matched.push_back(i);
            first[i] = m;
        }
    }
    for (const int i : s.matched)
        reconcile_pair_fast(memo, times, i, first[i]);
}

}  // namespace

void step(Model& md, const StepInput& in)
{
    Scratch& s = scratch();
    constrain_lengths_fast(md, s);
    apply_torques(md);
    move_joints(md, in);
    if (md.bone_count <= small_model_bones) {
        // Too few bones for the grid to pay for itself.
        contact_pass(md, in.tick);
        consistency_pass(md);
        if (md.settings.edge_bounce)
            repel_ends(md);
        return;
    }
    if (index_ends(md, s)) {
        // Bones changed joints or contact flags since the last index: the
        // listed rows may miss a pair that no longer shares a joint, and a
        // pair that now shares one may still hold known sides.
        ContactMemory& cm = *md.contact_memory;
        cm.rows_listed = false;
        if (cm.sharers_clean && !sharer_entries_unknown(md, s))
            cm.sharers_clean = false;
    }
    const bool untouched = md.contact_memory->sharers_clean;
    contact_pass_fast(md, in, s);
    consistency_pass_fast(md, s, untouched);
    if (md.settings.edge_bounce)
        repel_ends_fast(md, in);
}

}  // namespace zolt
