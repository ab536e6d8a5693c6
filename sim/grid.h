#pragma once
// A uniform grid over the joints for the fast step's neighbour queries.
//
// Joints are bucketed by cell in flat arrays rebuilt once a step, so a query
// reads coordinates in order. Cells cover the joints within a margin around
// the window (tuning::grid_margin); joints beyond share the border cells, as
// row and column clamp. Both never fall as the coordinate rises, so a box
// query visits every joint inside the box, whatever the clamping.

#include "sim/model.h"
#include "sim/tuning.h"
#include "sim/vec.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <emmintrin.h>
#include <limits>
#include <vector>

namespace zolt {

// Joints bucketed by cell in flat arrays rebuilt once a step, so a query
// reads coordinates in order. A joint that later moves to another cell has
// its flat entry made NaN (which no distance test accepts) and joins a short
// linked list of its new cell.
struct Grid {
    double x0 = 0, y0 = 0;
    double cell_size = 16.0, inv_cell = 1.0 / 16.0;
    int nx = 1, ny = 1;
    const TJoint* joints = nullptr;
    std::vector<int> start;      // per cell: first flat entry; one extra at the end
    std::vector<float> ex, ey;   // flat entries
    std::vector<int> ej;
    std::vector<int> pos;        // per joint: its flat entry, -1 once moved out
    std::vector<int> cell;       // per joint: current cell, -1 = not finite
    std::vector<int> extra;      // per cell: first joint moved in, 0 = none
    std::vector<int> row_extra;  // per row: joints moved in
    std::vector<int> next, prev; // per joint, for the moved-in lists

    void reserve(std::size_t joint_room, std::size_t cell_room)
    {
        start.reserve(cell_room + 1);
        extra.reserve(cell_room);
        row_extra.reserve(tuning::max_cells_per_axis);
        for (auto* v : {&ex, &ey})
            v->reserve(joint_room);
        for (auto* v : {&ej, &pos, &cell, &next, &prev})
            v->reserve(joint_room);
    }

    void build(const TJoint* js, int joint_count, int W, int H, double size)
    {
        cell_size = size;
        inv_cell = 1.0 / size;
        joints = js;
        // Cover the joints, within a margin around the window.
        double lx = W + tuning::grid_margin, hx = -tuning::grid_margin, ly = H + tuning::grid_margin, hy = -tuning::grid_margin;
        for (int j = 1; j <= joint_count; ++j) {
            const TJoint& p = js[j];
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            lx = std::min(lx, D(p.x));
            hx = std::max(hx, D(p.x));
            ly = std::min(ly, D(p.y));
            hy = std::max(hy, D(p.y));
        }
        lx = std::max(lx, -tuning::grid_margin);
        ly = std::max(ly, -tuning::grid_margin);
        hx = std::min(hx, std::max(W, 0) + tuning::grid_margin);
        hy = std::min(hy, std::max(H, 0) + tuning::grid_margin);
        x0 = std::floor(lx);
        y0 = std::floor(ly);
        nx = hx >= x0 ? std::clamp(static_cast<int>((hx - x0) / cell_size) + 1, 1, tuning::max_cells_per_axis) : 1;
        ny = hy >= y0 ? std::clamp(static_cast<int>((hy - y0) / cell_size) + 1, 1, tuning::max_cells_per_axis) : 1;
        const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
        const std::size_t n = static_cast<std::size_t>(joint_count) + 1;
        start.assign(cells + 1, 0);
        extra.assign(cells, 0);
        row_extra.assign(static_cast<std::size_t>(ny), 0);
        pos.resize(n);
        cell.resize(n);
        next.resize(n);
        prev.resize(n);
        // Counts into start[c], summed to cell ends, then filled downwards so
        // each start[c] ends at its cell's first entry, joints rising within.
        for (int j = 1; j <= joint_count; ++j) {
            const int c = cell_of(js[j]);
            cell[static_cast<std::size_t>(j)] = c;
            if (c >= 0)
                ++start[static_cast<std::size_t>(c)];
        }
        // Running sums, four cells per step (most cells are empty, and a
        // one-by-one sum is a chain of dependent additions).
        {
            int* const sums = start.data();
            __m128i carry = _mm_setzero_si128();
            std::size_t c = 0;
            for (; c + 4 <= cells; c += 4) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + c));
                v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
                v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
                v = _mm_add_epi32(v, carry);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + c), v);
                carry = _mm_shuffle_epi32(v, 0xFF);
            }
            for (int run = _mm_cvtsi128_si32(carry); c < cells; ++c)
                run = sums[c] += run;
        }
        const std::size_t used = static_cast<std::size_t>(start[cells - 1]);
        start[cells] = static_cast<int>(used);
        ex.resize(used);
        ey.resize(used);
        ej.resize(used);
        for (int j = joint_count; j >= 1; --j) {
            const int c = cell[static_cast<std::size_t>(j)];
            if (c < 0) {
                pos[static_cast<std::size_t>(j)] = -1;
                continue;
            }
            const int e = --start[static_cast<std::size_t>(c)];
            ex[static_cast<std::size_t>(e)] = js[j].x;
            ey[static_cast<std::size_t>(e)] = js[j].y;
            ej[static_cast<std::size_t>(e)] = j;
            pos[static_cast<std::size_t>(j)] = e;
        }
    }

    // Truncation after clamping to >= 0 is floor. Both never fall as their
    // argument rises, which is all a box query needs.
    int column(double x) const { return static_cast<int>(std::clamp((x - x0) * inv_cell, 0.0, nx - 1.0)); }
    int row(double y) const { return static_cast<int>(std::clamp((y - y0) * inv_cell, 0.0, ny - 1.0)); }

    int cell_of(const TJoint& j) const
    {
        if (!std::isfinite(j.x) || !std::isfinite(j.y))
            return -1;
        return row(j.y) * nx + column(j.x);
    }

    void link(int j, int c)
    {
        ++row_extra[static_cast<std::size_t>(c / nx)];
        const int h = extra[static_cast<std::size_t>(c)];
        next[static_cast<std::size_t>(j)] = h;
        prev[static_cast<std::size_t>(j)] = 0;
        if (h != 0)
            prev[static_cast<std::size_t>(h)] = j;
        extra[static_cast<std::size_t>(c)] = j;
    }

    void unlink(int j, int c)
    {
        --row_extra[static_cast<std::size_t>(c / nx)];
        const int p = prev[static_cast<std::size_t>(j)];
        const int n = next[static_cast<std::size_t>(j)];
        if (p != 0)
            next[static_cast<std::size_t>(p)] = n;
        else
            extra[static_cast<std::size_t>(c)] = n;
        if (n != 0)
            prev[static_cast<std::size_t>(n)] = p;
    }

    // Keeps the grid true after joint j changed position.
    void moved(int j)
    {
        const TJoint& joint = joints[j];
        const int c = cell_of(joint);
        const std::size_t sj = static_cast<std::size_t>(j);
        const int old = cell[sj];
        const int e = pos[sj];
        if (e >= 0) {
            if (c == old) {
                ex[static_cast<std::size_t>(e)] = joint.x;
                ey[static_cast<std::size_t>(e)] = joint.y;
                return;
            }
            ex[static_cast<std::size_t>(e)] = std::numeric_limits<float>::quiet_NaN();
            ey[static_cast<std::size_t>(e)] = std::numeric_limits<float>::quiet_NaN();
            pos[sj] = -1;
        } else if (c == old) {
            return;
        } else if (old >= 0) {
            unlink(j, old);
        }
        cell[sj] = c;
        if (c >= 0)
            link(j, c);
    }

    // The cells covering [xa, xb] x [ya, yb]: columns c0..c1, rows r0..r1.
    struct Cells {
        int c0, c1, r0, r1;
    };
    Cells cells(double xa, double xb, double ya, double yb) const { return {column(xa), column(xb), row(ya), row(yb)}; }

    // Writes to out the joint of every entry in the cells whose squared
    // distance q from (cx, cy), taken as Circle does, is below bound, and q
    // to qs; returns the count. Branch-free over the flat entries (stale NaN
    // entries never pass); out and qs need room for every entry and every
    // joint.
    std::size_t gather(const Cells& box, float cx, float cy, double bound, int* out, double* qs) const
    {
        const int c0 = box.c0;
        const int c1 = box.c1;
        const int r0 = box.r0;
        const int r1 = box.r1;
        const float* xs = ex.data();
        const float* ys = ey.data();
        const int* ids = ej.data();
        std::size_t n = 0;
        for (int r = r0; r <= r1; ++r) {
            const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(r) * nx;
            for (int e = start[static_cast<std::size_t>(base + c0)], stop = start[static_cast<std::size_t>(base + c1 + 1)]; e < stop; ++e) {
                const float dx = cx - xs[e];
                const float dy = cy - ys[e];
                const double q = D(dx) * D(dx) + D(dy) * D(dy);
                out[n] = ids[e];
                qs[n] = q;
                n += q < bound;
            }
            if (row_extra[static_cast<std::size_t>(r)] == 0)
                continue;
            for (int c = c0; c <= c1; ++c) {
                for (int j = extra[static_cast<std::size_t>(base + c)]; j != 0; j = next[static_cast<std::size_t>(j)]) {
                    const float dx = cx - joints[j].x;
                    const float dy = cy - joints[j].y;
                    const double q = D(dx) * D(dx) + D(dy) * D(dy);
                    out[n] = j;
                    qs[n] = q;
                    n += q < bound;
                }
            }
        }
        return n;
    }

    // How many flat entries the cells hold.
    int count(const Cells& box) const
    {
        int total = 0;
        for (int r = box.r0; r <= box.r1; ++r)
            total += start[static_cast<std::size_t>(r * nx + box.c1 + 1)] - start[static_cast<std::size_t>(r * nx + box.c0)];
        return total;
    }
};

// A little more than the rounding of a box edge computed in double.
inline double slack(double centre, double half)
{
    return 1e-3 + 1e-9 * (std::fabs(centre) + half);
}

}  // namespace zolt
