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

}  // namespace zolt::testing_support
