/*
 * Checks thumbs::area_average against hand-worked sums, uniform pictures and literal_area_average,
 * a slow pixel-by-pixel oracle. Every size is run twice: once on the default banded path, and once
 * with a last argument of 0 for the sequential path. Both must match exactly, channel by channel.
 * Random sizes come from a fixed seed, so any failure can be reproduced.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <QImage>

#include "mDialogs/pages/area_average.h"

namespace {

// The resampler written out the slow way, one target pixel at a time, with
// the weight cases spelt out: the oracle for the fast version.
QImage literal_area_average(const QImage& src, int w, int h)
{
    const int W = src.width();
    const int H = src.height();
    // These give source pixels per target pixel. For a 3-wide source shrunk to 2, sx is 1.5, and
    // for 2 enlarged to 4 it is 0.5.
    const long double sx = static_cast<long double>(W) / w;
    const long double sy = static_cast<long double>(H) / h;
    // This is sx times sy, the total weight of one target pixel's footprint and the divisor for
    // its sums. For 3x1 to 2x1 it is 1.5.
    const long double area = static_cast<long double>(W) * H / w / h;
    QImage out(w, h, QImage::Format_RGB32);
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u < w; ++u) {
            const long double x0 = u * sx;
            // The 0.000001 pull keeps a footprint that ends exactly on a pixel edge out of the
            // next pixel. It also trims the weight of the footprint's last pixel, so for 3x1 to
            // 2x1 at u 0, x1 is 1.499999 and column 1 weighs 0.499999.
            const long double x1 = (u + 1) * sx - 0.000001L;
            const long double y0 = v * sy;
            const long double y1 = (v + 1) * sy - 0.000001L;
            long double sb = 0, sg = 0, sr = 0;
            for (long row = std::lround(std::floor(y0)); row <= std::lround(std::floor(y1)); ++row) {
                for (long col = std::lround(std::floor(x0)); col <= std::lround(std::floor(x1)); ++col) {
                    long double wx, wy;
                    // There are four weight cases. Either the pixel lies wholly inside the
                    // footprint (weight 1), the footprint starts in it, the footprint ends in it,
                    // or both ends fall in the same pixel. The last case is the usual one when
                    // enlarging: for 2 to 4 at u 1, the weight is 0.999999 minus 0.5, giving
                    // 0.499999.
                    if (col > x0 && col + 1 < x1)
                        wx = 1;
                    else if (col <= x0 && col + 1 < x1)
                        wx = (col + 1) - x0;
                    else if (col > x0 && col + 1 >= x1)
                        wx = x1 - col;
                    else
                        wx = x1 - x0;
                    if (row > y0 && row + 1 < y1)
                        wy = 1;
                    else if (row <= y0 && row + 1 < y1)
                        wy = (row + 1) - y0;
                    else if (row > y0 && row + 1 >= y1)
                        wy = y1 - row;
                    else
                        wy = y1 - y0;
                    const QRgb p = src.pixel(int(col), int(row));
                    sb += wx * wy * qBlue(p);
                    sg += wx * wy * qGreen(p);
                    sr += wx * wy * qRed(p);
                }
            }
            // std::nearbyint uses the current rounding mode, which rounds halves to even by
            // default. The offsets push most sums just below a half, so 1.4999975 becomes 1.
            const auto even = [&](long double s) { return int(std::nearbyint(s / area)); };
            out.setPixel(u, v, qRgb(even(sr), even(sg), even(sb)));
        }
    }
    return out;
}

QImage picture_from(int w, int h, const std::vector<QRgb>& pixels)
{
    // The pictures use Format_RGB888, and pixels are read row by row from the vector, y times w
    // plus x.
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, pixels[std::size_t(y * w + x)]);
    return img;
}

std::vector<QRgb> pixels_of(const QImage& img)
{
    std::vector<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.push_back(img.pixel(x, y) & 0xFFFFFF);
    return out;
}

struct HandCase {
    const char* what;
    int W, H;
    std::vector<QRgb> source;
    int w, h;
    std::vector<QRgb> expected;
};

// Sums worked by hand with the 0.000001 offsets.
const HandCase hand_cases[] = {
    // u0: (1 * 0 + 0.499999 * 255) * 0.999999 / 1.5 = 84.99975;
    // u1: (0.5 * 255 + 0.999999 * 0) * 0.999999 / 1.5 = 84.99992
    {"3x1 to 2x1", 3, 1, {0x000000, 0xFF0000, 0x000000}, 2, 1, {0x550000, 0x550000}},
    // (0.999999 * 1 + 0.999999 * 0.999999 * 2) / 2 = 1.4999975: 1, where
    // an exact average would be 1.5
    {"offset keeps a half below", 2, 1, {0x010101, 0x020202}, 1, 1, {0x010101}},
    // 0.499999 * 0.999999 * c / 0.5: 9.99997 and 249.99925
    {"2x1 enlarged to 4x1", 2, 1, {0x0A0A0A, 0xFAFAFA}, 4, 1, {0x0A0A0A, 0x0A0A0A, 0xFAFAFA, 0xFAFAFA}},
    // 0.499999^2 * 200 / 0.25 = 199.9992
    {"1x1 enlarged to 2x2", 1, 1, {0xC864FF}, 2, 2, {0xC864FF, 0xC864FF, 0xC864FF, 0xC864FF}},
    // channels apart: (0.999999 * 10 + 0.999998 * 20) / 2 = 14.99997 -> 15
    {"channels kept apart", 2, 1, {0x0A141E, 0x140A28}, 1, 1, {0x0F0F23}},
};

// The oracle also runs on each hand case, so a wrong hand sum would fail on all three paths at
// once.
TEST(AreaAverage, HandWorkedCases)
{
    for (const HandCase& c : hand_cases) {
        const QImage src = picture_from(c.W, c.H, c.source);
        EXPECT_EQ(pixels_of(thumbs::area_average(src, c.w, c.h)), c.expected) << c.what;
        EXPECT_EQ(pixels_of(thumbs::area_average(src, c.w, c.h, 0)), c.expected) << c.what << " (sequential)";
        EXPECT_EQ(pixels_of(literal_area_average(src, c.w, c.h)), c.expected) << c.what << " (oracle)";
    }
}

TEST(AreaAverage, UniformPictureGivesItsColourEverywhere)
{
    const QRgb colours[] = {0x000000, 0xFFFFFF, 0x808080, 0x01FE7F};
    // The sizes cover a very wide strip squeezed to one row, two enlargements and an uneven
    // shrink.
    const struct { int W, H, w, h; } sizes[] = {{4000, 3, 90, 1}, {7, 5, 90, 64}, {1, 1, 240, 240}, {333, 777, 38, 90}};
    for (QRgb colour : colours) {
        for (const auto& s : sizes) {
            QImage src(s.W, s.H, QImage::Format_RGB888);
            src.fill(colour);
            const QImage out = thumbs::area_average(src, s.w, s.h);
            ASSERT_EQ(out.size(), QSize(s.w, s.h));
            for (QRgb p : pixels_of(out))
                ASSERT_EQ(p, colour) << s.W << "x" << s.H << " to " << s.w << "x" << s.h;
        }
    }
}

TEST(AreaAverage, EqualsTheLiteralVersionOnRandomPictures)
{
    std::mt19937 rng(20261213);
    const struct { int W, H, w, h; } fixed[] = {
        {1, 1, 1, 1}, {1, 50, 1, 7}, {50, 1, 9, 1}, {3, 1, 2, 1}, {7, 7, 90, 90},   // enlargement
        {100, 75, 90, 67}, {97, 61, 13, 11}, {640, 480, 90, 67}, {5, 3, 240, 144}, // non-integer ratios
        {90, 90, 90, 90}, {180, 90, 90, 45}, {1, 300, 1, 90},
    };
    std::vector<std::array<int, 4>> sizes;
    for (const auto& f : fixed)
        sizes.push_back({f.W, f.H, f.w, f.h});
    // Sides of 1 to 300 against targets of 1 to 120 produce both shrinking and enlarging, and
    // often ratios that are not whole numbers.
    std::uniform_int_distribution<int> side(1, 300);
    std::uniform_int_distribution<int> target(1, 120);
    for (int i = 0; i < 40; ++i)
        sizes.push_back({side(rng), side(rng), target(rng), target(rng)});
    std::uniform_int_distribution<int> byte(0, 255);
    for (const auto& s : sizes) {
        QImage src(s[0], s[1], QImage::Format_RGB888);
        // Half the pictures smooth, so sums land near halves more often.
        const bool smooth = (rng() & 1) != 0;
        const int base = byte(rng);
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x)
                src.setPixel(x, y, smooth ? qRgb((base + x) & 255, (base + y) & 255, base)
                                          : qRgb(byte(rng), byte(rng), byte(rng)));
        // The oracle is computed once per size and shared by the banded and sequential
        // comparisons.
        const auto oracle = pixels_of(literal_area_average(src, s[2], s[3]));
        // Banded (the usual way) and sequential (no room for a band's rows).
        ASSERT_EQ(pixels_of(thumbs::area_average(src, s[2], s[3])), oracle)
            << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3];
        ASSERT_EQ(pixels_of(thumbs::area_average(src, s[2], s[3], 0)), oracle)
            << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3] << " sequential";
    }
}

// A null source, a zero target width and a zero target height each give a null image.
TEST(AreaAverage, RefusesEmptyInputOrTarget)
{
    QImage src(4, 4, QImage::Format_RGB888);
    src.fill(Qt::red);
    EXPECT_TRUE(thumbs::area_average(QImage(), 2, 2).isNull());
    EXPECT_TRUE(thumbs::area_average(src, 0, 2).isNull());
    EXPECT_TRUE(thumbs::area_average(src, 2, 0).isNull());
}

}  // namespace
