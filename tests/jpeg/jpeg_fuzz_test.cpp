// Truncated and mutated pictures are refused or decoded, never a crash or an
// exit; a decoded one is always consistent with its reported size.
#include <gtest/gtest.h>

#include <random>

#include "documents/jpeg/jpeg_picture.h"
#include "jpeg_samples.h"

namespace {

using namespace zolt;
using Bytes = std::vector<std::uint8_t>;

// A refused load must leave the fresh picture empty; an accepted one must keep the input bytes
// unchanged and give positive dimensions within max_picture_pixels and exactly three RGB bytes per
// pixel, the product taken in 64 bits so large sizes cannot overflow.
void expect_consistent(const Bytes& bytes, const char* what, std::size_t round)
{
    JpegPicture p;
    std::string error;
    DecodedPicture d;
    if (!p.load(bytes, error, &d)) {
        ASSERT_TRUE(p.empty()) << what << " " << round;
        return;
    }
    ASSERT_EQ(p.bytes(), bytes) << what << " " << round;
    ASSERT_GT(d.width, 0);
    ASSERT_GT(d.height, 0);
    ASSERT_LE(std::uint64_t(d.width) * std::uint64_t(d.height), max_picture_pixels);
    ASSERT_EQ(d.rgb.size(), std::size_t(d.width) * std::size_t(d.height) * 3) << what << " " << round;
}

TEST(JpegFuzz, EveryTruncationIsRefused)
{
    const Bytes whole = testing_support::sample_jpeg(40, 24);
    // Every strict prefix, from zero bytes up to one short of the whole, must fail to load.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        JpegPicture p;
        std::string error;
        ASSERT_FALSE(p.load(cut, error)) << "prefix of " << n << " bytes";
        int w = 0, h = 0;
        read_jpeg_size(cut.data(), cut.size(), w, h, error);  // must not crash either
    }
}

TEST(JpegFuzz, MutatedPicturesAreRefusedOrConsistent)
{
    // A fixed seed makes each run mutate the same bytes, so a failing round can be replayed.
    std::mt19937 rng(7031);
    const Bytes seeds[] = {testing_support::sample_jpeg(40, 24), testing_support::sample_jpeg(17, 33, 2, 40)};
    for (const Bytes& seed : seeds)
        for (std::size_t round = 0; round < 1500; ++round) {
            Bytes bytes = seed;
            const int flips = 1 + int(rng() % 6);
            for (int f = 0; f < flips; ++f) {
                // Half the time in the headers, where sizes and tables live.
                const std::size_t at = rng() % 2 ? rng() % std::min<std::size_t>(bytes.size(), 200) : rng() % bytes.size();
                switch (rng() % 3) {
                case 0: bytes[at] = std::uint8_t(rng()); break;
                case 1: bytes[at] ^= std::uint8_t(1u << (rng() % 8)); break;
                // 0xFF is the byte every JPEG marker starts with.
                default: bytes[at] = 0xFF; break;
                }
            }
            // One round in eight also cuts the result to a random length, possibly zero.
            if (rng() % 8 == 0)
                bytes.resize(rng() % bytes.size());
            expect_consistent(bytes, "mutation", round);
        }
}

}  // namespace
