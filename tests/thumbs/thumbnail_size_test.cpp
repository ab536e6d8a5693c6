#include <gtest/gtest.h>

#include "mDialogs/pages/thumbnail_pipeline.h"

namespace {

struct SizeCase {
    int picture_w, picture_h, size;
    int w, h;
};

// Worked by hand: s = round(size / side * 10000) with ties to even, the other
// side = side * s / 10000 truncated.
const SizeCase size_cases[] = {
    {300, 100, 90, 90, 30},     // wide
    {100, 300, 90, 30, 90},     // tall: s' = 3000
    {45, 45, 90, 90, 90},       // small pictures are enlarged
    {4000, 3000, 90, 90, 67},   // s = 225, 67.5 truncated
    {3000, 4000, 90, 67, 90},   // h = 120 > 90, s' = 225
    {13, 13, 90, 90, 90},       // s = 69230.77 rounds up to 69231: 90.0003
    {13, 26, 90, 44, 90},       // s' = 34615.38 -> 34615: 44.9995 truncated
    {7, 3, 90, 90, 38},         // s = 128571
    {200000, 10000, 90, 90, 4}, // s = 4.5 exactly: to even 4 (not 5)
    {72000, 30000, 90, 90, 36}, // s = 12.5: 12 (13 would give 39)
    {30000, 72000, 90, 36, 90}, // same tie on the tall side
    {240, 240, 240, 240, 240},
    {1, 1, 70, 70, 70},
    {90, 1, 90, 90, 1},
    {1000000, 1, 90, 90, 0},    // s = 0.9 -> 1: 1 * 1 / 10000 truncates to 0
    {1, 3000, 90, 0, 90},       // h = 3000 * 900000 / 10000 (past 32 bits) > 90; s' = 300: 0.03 -> 0
    {2, 3000, 90, 0, 90},       // s' = 300: 2 * 300 / 10000 = 0.06 -> 0
    {40, 3000, 90, 1, 90},      // 40 * 300 / 10000 = 1.2
};

TEST(ThumbnailSize, FollowsTheRuleWithItsRounding)
{
    for (const SizeCase& c : size_cases) {
        const thumbs::ThumbSize got = thumbs::thumbnail_size(c.picture_w, c.picture_h, c.size);
        EXPECT_EQ(got.w, c.w) << c.picture_w << "x" << c.picture_h << " at " << c.size;
        EXPECT_EQ(got.h, c.h) << c.picture_w << "x" << c.picture_h << " at " << c.size;
    }
}

TEST(ThumbnailSize, EmptyPictureGivesNoThumbnail)
{
    EXPECT_EQ(thumbs::thumbnail_size(0, 10, 90).w, 0);
    EXPECT_EQ(thumbs::thumbnail_size(10, -1, 90).h, 0);
}

}  // namespace
