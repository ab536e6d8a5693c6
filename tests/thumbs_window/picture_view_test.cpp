// The two sizing rules of the dialog's windows, worked out by hand.
#include <gtest/gtest.h>

#include "mDialogs/windows/picture_view.h"

namespace zolt {
namespace {

TEST(PanelPreviewSize, FitsTheFrameWithTheScaleRoundedTo10000ths)
{
    const struct {
        QSize picture;
        int fw, fh;
        QSize shown;
    } cases[] = {
        {{100, 80}, 164, 150, {99, 79}},     // smaller both ways: own size, less 1
        {{400, 300}, 164, 150, {163, 122}},  // s = 4100: 300 * 4100 / 10000 = 123
        {{300, 400}, 164, 150, {111, 149}},  // s = 3750: 300 * 3750 / 10000 = 112.5 -> 112
        {{200, 200}, 164, 150, {149, 149}},  // not wider than high: the height rules
        {{1000, 999}, 164, 100, {163, 99}},  // 163 high after scaling, then capped at 100
        {{164, 10}, 164, 150, {163, 9}},     // as wide as the frame is not narrower
        {{163, 149}, 164, 150, {162, 148}},  // one less each way: own size
    };
    for (const auto& c : cases)
        EXPECT_EQ(panel_preview_size(c.picture, c.fw, c.fh), c.shown) << c.picture.width() << "x" << c.picture.height();
}

TEST(PreviewFitToScreen, ShrinksWideThenTallAndCentres)
{
    const struct {
        QSize picture;
        QSize screen;
        QPoint at;
        QSize size;
    } cases[] = {
        {{800, 600}, {1024, 768}, {112, 44}, {800, 600}},  // fits: centred above the 80-pixel band
        // 5000 -> 1024 x 768; then 678 high with factor 8828: 1024 * 0.8828 = 903.99 -> 904
        {{2048, 1536}, {1024, 768}, {60, 5}, {904, 678}},
        // factor 9686: 968.6 -> 969; (1024 - 969) / 2 = 27.5 truncated
        {{1000, 700}, {1024, 768}, {27, 5}, {969, 678}},
        // factor 9000: 4.5 rounds away from zero to 5
        {{5, 1000}, {1024, 990}, {509, 5}, {5, 900}},
    };
    for (const auto& c : cases) {
        const FitPlacement got = fit_to_screen(c.picture, c.screen);
        EXPECT_EQ(got.size, c.size) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(got.at, c.at) << c.picture.width() << "x" << c.picture.height();
    }
}

}  // namespace
}  // namespace zolt
