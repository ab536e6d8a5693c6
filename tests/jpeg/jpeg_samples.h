#pragma once
// Small JPEG pictures made on the spot.

#include <cstdint>
#include <string>
#include <vector>

#include "documents/jpeg/jpeg_picture.h"

namespace zolt::testing_support {

// A w x h picture of soft gradients (varied enough for real entropy data).
inline std::vector<std::uint8_t> sample_jpeg(int w, int h, int seed = 1, int quality = 85)
{
    DecodedPicture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = &p.rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            px[0] = std::uint8_t(x * 4 + seed * 40);
            px[1] = std::uint8_t(y * 5 + seed * 17);
            px[2] = std::uint8_t((x ^ y) * 3 + seed);
        }
    std::vector<std::uint8_t> out;
    std::string error;
    encode_jpeg(p, quality, out, error);
    return out;
}

// A w x h picture of one colour (quality 95: decodes to that colour within a step).
inline std::vector<std::uint8_t> one_colour_jpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    DecodedPicture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i)
        p.rgb.insert(p.rgb.end(), {r, g, b});
    std::vector<std::uint8_t> out;
    std::string error;
    encode_jpeg(p, 95, out, error);
    return out;
}

// Rewrites the height and width of the first frame header (baseline or
// progressive) of a JPEG file held in a vector or a QByteArray; false when
// there is none.
template <class Bytes>
bool set_frame_size(Bytes& bytes, int w, int h)
{
    using Byte = typename Bytes::value_type;
    for (std::size_t i = 0; i + 8 < std::size_t(bytes.size()); ++i) {
        const auto marker = std::uint8_t(bytes[i + 1]);
        if (std::uint8_t(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[i + 5] = Byte(std::uint8_t(h >> 8));
            bytes[i + 6] = Byte(std::uint8_t(h));
            bytes[i + 7] = Byte(std::uint8_t(w >> 8));
            bytes[i + 8] = Byte(std::uint8_t(w));
            return true;
        }
    }
    return false;
}

}  // namespace zolt::testing_support
