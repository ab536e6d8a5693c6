#pragma once
// Sorting of the small integers the fast step lists: bone end codes and
// joint numbers, all below key_base.

#include "sim/tuning.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolt {

// Sorts v[0..n) of numbers below key_base (bone end codes, joint numbers) and
// drops repeats; returns the new count. A handful goes by insertion; from
// `bitmap_sort_from` on, a bit per number is set and read back in order,
// which costs the same for 30 numbers as for 1,000 (a joint in a knot of
// coincident joints has hundreds of neighbours).
inline std::size_t sort_unique(int* v, std::size_t n)
{
    if (n < tuning::bitmap_sort_from) {
        std::size_t out = 0;
        for (std::size_t a = 0; a < n; ++a) {
            const int x = v[a];
            std::size_t b = out;
            for (; b > 0 && v[b - 1] > x; --b)
                v[b] = v[b - 1];
            if (b > 0 && v[b - 1] == x) {
                // A repeat: close the gap again.
                for (; b < out; ++b)
                    v[b] = v[b + 1];
                continue;
            }
            v[b] = x;
            ++out;
        }
        return out;
    }
    constexpr int words = key_base / 64;
    std::uint64_t bits[words] = {};
    for (std::size_t a = 0; a < n; ++a)
        bits[static_cast<unsigned>(v[a]) >> 6 & (words - 1)] |= std::uint64_t{1} << (v[a] & 63);
    std::size_t out = 0;
    for (int w = 0; w < words; ++w)
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            v[out++] = w * 64 + __builtin_ctzll(word);
    return out;
}

inline void sort_unique(std::vector<int>& v)
{
    v.resize(sort_unique(v.data(), v.size()));
}

}  // namespace zolt
