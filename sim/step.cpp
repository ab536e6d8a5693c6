// The step with pruned loops. Every shortcut only skips work that provably
// changes nothing, so the results equal plain_step bit for bit:
// - contacts and end repulsion look only at joints that a uniform grid puts
//   near enough (a float distance is never below either coordinate difference);
// - the grid follows every joint a contact or a push moves, and a joint only
//   moves when it was near, so the sets gathered up front stay complete;
// - the consistency rules need a +-1 entry, so only pairs with one are tested.
#include "sim/step.h"
#include "sim/vec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zolt {

namespace {

constexpr double cell_size = 16.0;
constexpr double grid_margin = 256.0;
constexpr int max_cells_per_axis = 1024;

struct Grid {
    double x0 = 0, y0 = 0;
    int nx = 1, ny = 1;
    std::vector<int> head;      // first joint of each cell, 0 = none
    std::vector<int> next;      // per joint
    std::vector<int> prev;
    std::vector<int> cell;      // per joint, -1 = not finite, in no cell

    void reset(int W, int H, int joint_count)
    {
        x0 = -grid_margin;
        y0 = -grid_margin;
        nx = std::clamp(static_cast<int>((std::max(W, 0) + 2 * grid_margin) / cell_size) + 1, 1, max_cells_per_axis);
        ny = std::clamp(static_cast<int>((std::max(H, 0) + 2 * grid_margin) / cell_size) + 1, 1, max_cells_per_axis);
        head.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0);
        const std::size_t n = static_cast<std::size_t>(joint_count) + 1;
        if (next.size() < n) {
            next.resize(n);
            prev.resize(n);
            cell.resize(n);
        }
    }

    int column(double x) const { return static_cast<int>(std::clamp(std::floor((x - x0) / cell_size), 0.0, nx - 1.0)); }
    int row(double y) const { return static_cast<int>(std::clamp(std::floor((y - y0) / cell_size), 0.0, ny - 1.0)); }

    int cell_of(const TJoint& j) const
    {
        if (!std::isfinite(j.x) || !std::isfinite(j.y))
            return -1;
        return row(j.y) * nx + column(j.x);
    }

    void link(int j, int c)
    {
        cell[static_cast<std::size_t>(j)] = c;
        if (c < 0)
            return;
        const int h = head[static_cast<std::size_t>(c)];
        next[static_cast<std::size_t>(j)] = h;
        prev[static_cast<std::size_t>(j)] = 0;
        if (h != 0)
            prev[static_cast<std::size_t>(h)] = j;
        head[static_cast<std::size_t>(c)] = j;
    }

    void unlink(int j)
    {
        const int c = cell[static_cast<std::size_t>(j)];
        if (c < 0)
            return;
        const int p = prev[static_cast<std::size_t>(j)];
        const int n = next[static_cast<std::size_t>(j)];
        if (p != 0)
            next[static_cast<std::size_t>(p)] = n;
        else
            head[static_cast<std::size_t>(c)] = n;
        if (n != 0)
            prev[static_cast<std::size_t>(n)] = p;
    }

    void moved(int j, const TJoint& joint)
    {
        const int c = cell_of(joint);
        if (c == cell[static_cast<std::size_t>(j)])
            return;
        unlink(j);
        link(j, c);
    }

    // Calls f(j) for every joint in the cells covering [xa, xb] x [ya, yb],
    // with one cell of slack on every side.
    template <typename F>
    void visit(double xa, double xb, double ya, double yb, F&& f) const
    {
        const int c0 = std::max(column(xa) - 1, 0);
        const int c1 = std::min(column(xb) + 1, nx - 1);
        const int r0 = std::max(row(ya) - 1, 0);
        const int r1 = std::min(row(yb) + 1, ny - 1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                for (int j = head[static_cast<std::size_t>(r * nx + c)]; j != 0; j = next[static_cast<std::size_t>(j)])
                    f(j);
            }
        }
    }
};

struct Scratch {
    Grid grid;
    std::vector<int> end_start;   // per joint: its ends in `ends` (code 2m + k - 1, rising)
    std::vector<int> ends;
    std::vector<int> joints_near;
    std::vector<int> ends_near;
    std::vector<std::pair<int, std::int8_t>> kept;  // memo entries kept across a row fill
    std::vector<std::vector<int>> known;    // per contact bone: bones with a +-1 entry in its row
    std::vector<std::vector<int>> known_by; // per bone: contact bones with a +-1 entry for it
    std::vector<int> pairs;
    std::vector<int> near;
};

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

void constrain_lengths_fast(Model& md)
{
    TJoint* joints = md.joints.data();
    for (int pass = 0; pass < 5; ++pass) {
        for (int b = 1; b <= md.bone_count; ++b) {
            TBone& bone = md.bones[static_cast<std::size_t>(b)];
            TJoint& a = joints[bone.joint[1]];
            TJoint& c = joints[bone.joint[2]];
            const float dx = a.x - c.x;
            const float dy = a.y - c.y;
            const float len = dst(dx, dy);
            const float diff = len - bone.len0;
            bone.len = len == 0.0f ? 1.0f : len;
            // The same expression serves both ends.
            const double qx = D(dx) / bone.len * diff * 0.5;
            const double qy = D(dy) / bone.len * diff * 0.5;
            if (!a.fixed) {
                a.x = static_cast<float>(D(a.x) - qx);
                a.y = static_cast<float>(D(a.y) - qy);
            }
            if (!c.fixed) {
                c.x = static_cast<float>(D(c.x) + qx);
                c.y = static_cast<float>(D(c.y) + qy);
            }
        }
    }
}

void index_ends(const Model& md, Scratch& s)
{
    const std::size_t n = static_cast<std::size_t>(md.joint_count) + 2;
    s.end_start.assign(n, 0);
    auto valid = [&](int j) { return j >= 1 && j <= md.joint_count; };
    for (int m = 1; m <= md.bone_count; ++m)
        for (int k = 1; k <= 2; ++k)
            if (const int j = md.bones[static_cast<std::size_t>(m)].joint[k]; valid(j))
                ++s.end_start[static_cast<std::size_t>(j) + 1];
    for (std::size_t j = 1; j < n; ++j)
        s.end_start[j] += s.end_start[j - 1];
    s.ends.resize(static_cast<std::size_t>(s.end_start[n - 1]));
    std::vector<int>& fill = s.near;
    fill.assign(s.end_start.begin(), s.end_start.end());
    for (int m = 1; m <= md.bone_count; ++m)
        for (int k = 1; k <= 2; ++k)
            if (const int j = md.bones[static_cast<std::size_t>(m)].joint[k]; valid(j))
                s.ends[static_cast<std::size_t>(fill[static_cast<std::size_t>(j)]++)] = 2 * m + k - 1;
}

void build_grid(const Model& md, Scratch& s, const StepInput& in)
{
    s.grid.reset(in.W, in.H, md.joint_count);
    for (int j = md.joint_count; j >= 1; --j)
        s.grid.link(j, s.grid.cell_of(md.joints[static_cast<std::size_t>(j)]));
}

bool shares_joint(const TBone& a, const TBone& b)
{
    return b.joint[1] == a.joint[1] || b.joint[1] == a.joint[2] || b.joint[2] == a.joint[1] ||
           b.joint[2] == a.joint[2];
}

void contact_pass_fast(Model& md, std::int32_t tick, Scratch& s)
{
    ContactMemory& cm = *md.contact_memory;
    const int bc = md.bone_count;
    s.known.resize(static_cast<std::size_t>(bc) + 1);
    s.known_by.resize(static_cast<std::size_t>(bc) + 1);
    for (int i = 0; i <= bc; ++i) {
        s.known[static_cast<std::size_t>(i)].clear();
        s.known_by[static_cast<std::size_t>(i)].clear();
    }
    for (int i = 1; i <= bc; ++i) {
        TBone& bi = md.bones[static_cast<std::size_t>(i)];
        if (!bi.contact)
            continue;
        const int ja = bi.joint[1];
        const int jb = bi.joint[2];
        const TJoint& a = md.joints[static_cast<std::size_t>(ja)];
        const TJoint& b = md.joints[static_cast<std::size_t>(jb)];
        const float mx = static_cast<float>((D(a.x) + D(b.x)) * 0.5);
        const float my = static_cast<float>((D(a.y) + D(b.y)) * 0.5);
        bi.len = dst(a.x - b.x, a.y - b.y);
        const double radius = D(bi.len) * 0.5;

        // Ends that are inside now; no other end can be inside at its turn.
        s.ends_near.clear();
        if (radius > 0 && std::isfinite(mx) && std::isfinite(my)) {
            s.grid.visit(mx - radius, mx + radius, my - radius, my + radius, [&](int j) {
                if (j == ja || j == jb)
                    return;
                const TJoint& p = md.joints[static_cast<std::size_t>(j)];
                if (!(radius > D(dst(mx - p.x, my - p.y))))
                    return;
                for (int e = s.end_start[static_cast<std::size_t>(j)]; e < s.end_start[static_cast<std::size_t>(j) + 1]; ++e) {
                    const int code = s.ends[static_cast<std::size_t>(e)];
                    const int m = code >> 1;
                    if (m != i && !shares_joint(bi, md.bones[static_cast<std::size_t>(m)]))
                        s.ends_near.push_back(code);
                }
            });
        }
        std::sort(s.ends_near.begin(), s.ends_near.end());

        // Every end outside is forgotten: fill the row, keeping the entries
        // of bone i itself, of bones it shares a joint with, and of ends inside.
        s.kept.clear();
        auto keep = [&](int m, int k) {
            s.kept.emplace_back(m * 3 + k, cm.side_memo(i, m, k));
        };
        keep(i, 1);
        keep(i, 2);
        for (int j : {ja, jb}) {
            if (j < 1 || j > md.joint_count)
                continue;
            for (int e = s.end_start[static_cast<std::size_t>(j)]; e < s.end_start[static_cast<std::size_t>(j) + 1]; ++e) {
                const int m = s.ends[static_cast<std::size_t>(e)] >> 1;
                keep(m, 1);
                keep(m, 2);
            }
        }
        for (int code : s.ends_near)
            keep(code >> 1, (code & 1) + 1);
        if (bc >= 1) {
            std::int8_t* row = &cm.side_memo(i, 1, 0);
            std::memset(row, 2, static_cast<std::size_t>(bc) * 3);
        }
        std::int8_t* base = &cm.side_memo(i, 0, 0);
        for (const auto& [offset, value] : s.kept)
            base[offset] = value;

        std::vector<int>& known = s.known[static_cast<std::size_t>(i)];
        for (std::size_t e = 0; e < s.ends_near.size();) {
            const int m = s.ends_near[e] >> 1;
            const TBone& bm = md.bones[static_cast<std::size_t>(m)];
            const TJoint& p1 = md.joints[static_cast<std::size_t>(bm.joint[1])];
            const TJoint& p2 = md.joints[static_cast<std::size_t>(bm.joint[2])];
            const float d[3] = {0, dst(mx - p1.x, my - p1.y), dst(mx - p2.x, my - p2.y)};
            for (; e < s.ends_near.size() && (s.ends_near[e] >> 1) == m; ++e) {
                const int k = (s.ends_near[e] & 1) + 1;
                if (radius > D(d[k])) {
                    kousa2(md, i, m, k, tick);
                    s.grid.moved(bm.joint[k], md.joints[static_cast<std::size_t>(bm.joint[k])]);
                    s.grid.moved(ja, md.joints[static_cast<std::size_t>(ja)]);
                    s.grid.moved(jb, md.joints[static_cast<std::size_t>(jb)]);
                } else {
                    cm.side_memo(i, m, k) = 2;
                }
            }
            const std::int8_t m1 = cm.side_memo(i, m, 1);
            const std::int8_t m2 = cm.side_memo(i, m, 2);
            if (m1 == 1 || m1 == -1 || m2 == 1 || m2 == -1) {
                known.push_back(m);
                s.known_by[static_cast<std::size_t>(m)].push_back(i);
            }
        }
    }
}

// Same outcome as consistency_pass given the rows the contact pass just wrote.
void consistency_pass_fast(Model& md, Scratch& s)
{
    ContactMemory& cm = *md.contact_memory;
    const int bc = md.bone_count;
    for (int i = 1; i <= bc; ++i) {
        const TBone& bi = md.bones[static_cast<std::size_t>(i)];
        if (!bi.contact)
            continue;
        s.pairs.clear();
        for (int m : s.known[static_cast<std::size_t>(i)])
            if (m > i)
                s.pairs.push_back(m);
        for (int m : s.known_by[static_cast<std::size_t>(i)])
            if (m > i)
                s.pairs.push_back(m);
        // Rows are not written for bones sharing a joint: test those always.
        for (int j : {bi.joint[1], bi.joint[2]}) {
            if (j < 1 || j > md.joint_count)
                continue;
            for (int e = s.end_start[static_cast<std::size_t>(j)]; e < s.end_start[static_cast<std::size_t>(j) + 1]; ++e)
                if (const int m = s.ends[static_cast<std::size_t>(e)] >> 1; m > i)
                    s.pairs.push_back(m);
        }
        std::sort(s.pairs.begin(), s.pairs.end());
        s.pairs.erase(std::unique(s.pairs.begin(), s.pairs.end()), s.pairs.end());
        for (int m : s.pairs) {
            if (md.bones[static_cast<std::size_t>(m)].contact && reconcile_pair(cm, i, m))
                break;
        }
    }
}

void repel_ends_fast(Model& md, Scratch& s)
{
    const int jc = md.joint_count;
    TJoint* joints = md.joints.data();
    auto gather = [&](int i, int after) {
        s.near.clear();
        const TJoint& a = joints[i];
        if (!std::isfinite(a.x) || !std::isfinite(a.y))
            return;
        s.grid.visit(a.x, a.x, a.y, a.y, [&](int m) {
            if (m > after)
                s.near.push_back(m);
        });
        std::sort(s.near.begin(), s.near.end());
    };
    for (int i = 1; i <= jc; ++i) {
        TJoint& a = joints[i];
        gather(i, i);
        for (std::size_t e = 0; e < s.near.size(); ++e) {
            const int m = s.near[e];
            TJoint& b = joints[m];
            const float dx = a.x - b.x;
            const float dy = a.y - b.y;
            const float d = dst(dx, dy);
            if (d > 0.0f && d < 5.0f) {
                const double d2 = D(d) * D(d);
                a.x = static_cast<float>(D(a.x) + D(dx) / d2 * 10.0);
                a.y = static_cast<float>(D(a.y) + D(dy) / d2 * 10.0);
                b.x = static_cast<float>(D(b.x) - D(dx) / d2 * 10.0);
                b.y = static_cast<float>(D(b.y) - D(dy) / d2 * 10.0);
                s.grid.moved(i, a);
                s.grid.moved(m, b);
                gather(i, m);  // i moved: look again around its new place
                e = static_cast<std::size_t>(-1);
            }
        }
    }
}

}  // namespace

void step(Model& md, const StepInput& in)
{
    Scratch& s = scratch();
    constrain_lengths_fast(md);
    apply_torques(md);
    move_joints(md, in);
    index_ends(md, s);
    build_grid(md, s, in);
    contact_pass_fast(md, in.tick, s);
    consistency_pass_fast(md, s);
    if (md.settings.edge_bounce)
        repel_ends_fast(md, s);
}

}  // namespace zolt
