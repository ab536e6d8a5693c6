#pragma once
// Rewrites one scrambled 16-bit word of a skeleton record in place of its
// stored value, for tests that damage one field of a valid file. Works on
// any contiguous byte container (std::vector<std::uint8_t>, QByteArray).

#include "documents/skeleton_codec.h"

#include <cstddef>
#include <cstdint>

namespace zolt::test {

template <class Bytes>
Bytes with_word(Bytes bytes, std::size_t at, std::uint16_t value)
{
    auto* b = reinterpret_cast<std::uint8_t*>(bytes.data());
    auto u32 = [&](std::size_t p) {
        return std::uint32_t{b[p]} | std::uint32_t{b[p + 1]} << 8 | std::uint32_t{b[p + 2]} << 16 |
               std::uint32_t{b[p + 3]} << 24;
    };
    const std::uint16_t w = xorword(value, file_key(u32(10028), u32(10032)));
    b[at] = static_cast<std::uint8_t>(w & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(w >> 8);
    return bytes;
}

}  // namespace zolt::test
