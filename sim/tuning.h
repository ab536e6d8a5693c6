#pragma once
// The tuning constants of the fast step, each with what it bounds and why it
// has this value. None of them changes a result: every choice they steer
// ends in the same floats as the plain loops, and only the time differs.
// Values were set on the step benchmark's scenes (bench/scenes.h).

#include <cstddef>
#include <cstdint>

namespace zolt::tuning {

// Contact grid cell, px. The usual bones (15-50 px) have circles of radius
// 8-25, so a circle's box spans two or three cells a side: smaller cells
// mean more empty cells per query, larger ones more joints outside the circle.
inline constexpr double contact_cell = 32.0;

// How far the contact grid and the repulsion columns reach beyond the
// window, px. Joints further out share the border cells or columns (queries
// stay exact, only slower); joints bouncing off a wall overshoot by far less
// than this.
inline constexpr double grid_margin = 256.0;

// Cells per axis at most: bounds the cell tables (512 x 512, 1 MB each,
// reserved once) for huge windows; beyond it cells only get fuller.
inline constexpr int max_cells_per_axis = 512;

// Up to this many bones the plain contact and repulsion loops cost less than
// indexing the ends and building a grid (30 bones: about a third less).
inline constexpr int small_model_bones = 48;

// Lists of at least this many numbers are sorted through a bit per number
// (16 words cleared and read whatever the length); shorter ones by insertion,
// which wins while the list is a handful.
inline constexpr std::size_t bitmap_sort_from = 24;

// A contact bone's turn measures every end from the end table (four at a
// time, no grid, no sort) instead of gathering from the grid when the joints
// in its circle's box times this exceed the bone count: the scan costs about
// a quarter of a grid entry per end, the grid path a few more steps per
// joint in the box (the walk, the ends of each joint, the sort). 2 and 8 cost
// more on the crowded scenes.
inline constexpr double scan_share = 4.0;

// Relative band around a contact radius inside which the exact root decides;
// outside it the squared distance does. dst rounds to float (2^-24 relative),
// so 2^-20 leaves sixteen times that.
inline constexpr double circle_band = 0x1p-20;

// Room the repulsion's pool of listed partners has beyond the sweep's pairs,
// for the pairs that pushes make close; they have no bound short of pairs
// times joints, and the pool keeps the largest size it reached.
inline constexpr std::size_t note_room = 1 << 16;

}  // namespace zolt::tuning

namespace zolt {

// Two numbers below 1024 (bones <= 500, joints <= 1000, bone end codes
// 2m + k - 1 <= 1001) packed as hi * 1024 + lo, so pairs sort as one int.
inline constexpr int key_bits = 10;
inline constexpr int key_base = 1 << key_bits;
inline constexpr int pair_key(int hi, int lo) { return hi * key_base + lo; }
inline constexpr int key_hi(int key) { return key >> key_bits; }
inline constexpr int key_lo(int key) { return key & (key_base - 1); }

// The reach of the bone-end repulsion: joints closer than this push apart.
inline constexpr float repel_reach = 5.0f;

}  // namespace zolt

namespace zolt::tuning {

// Repulsion column width, px: joints are bucketed by x, and a close pair
// (|dx| < 5) must lie in one column or two neighbouring ones whatever the
// rounding of the column number, so the width stays well above 5. Wider
// columns mean more pairs tested, narrower ones more columns to walk.
inline constexpr double repel_column = 8.0;

// Columns at most: bounds the column table for huge windows; beyond it the
// columns only get fuller.
inline constexpr int max_repel_columns = 4096;

// The repulsion lists pairs from the columns unless the pairs they test times
// the first, plus the last step's pushes times the second, pass all pairs;
// then the four-at-a-time plain loop, which tests a pair for about a quarter
// of what the sweep spends on one and needs nothing after a push but to go
// on, costs less (a knot of coincident joints, a crowd in a tiny window, a
// row of joints pushing each other step after step). A push in the listed
// path costs two entry moves, two look-ups and the notes, some 400 pairs' worth.
inline constexpr std::uint64_t sweep_pair_cost = 4;
inline constexpr std::uint64_t sweep_push_cost = 400;

}  // namespace zolt::tuning
