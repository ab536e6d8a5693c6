/*
 * Drives StyleLineInit, StyleLineMoveTo and StyleLineTo on a 100 by 25 surface filled grey, then
 * reads the pixels back to see what was drawn. Each test resets the surface, starts a red line of
 * a given width, moves and draws, then checks one of these: runs of non-grey pixels on a scanline,
 * red counts down a column, single pixels, or the line's Phase and Rest fields. Phase and Rest
 * carry the pattern position from one StyleLineTo call to the next. Every pixel helper releases
 * the canvas before reading, so the drawing has reached the image.
 */
#include "editor/styleline/style_line.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

namespace {

using zolt::StyleLineInit;
using zolt::StyleLineMoveTo;
using zolt::StyleLineTo;
using zolt::TDirectDrawSurface;
using zolt::TStyleLine;

using Runs = std::vector<std::pair<int, int>>;  // [first, past-last) of drawn pixels

// Background colour of every test. Any pixel that still has it counts as not drawn.
constexpr std::uint32_t kGrey = 0x808080;
constexpr QRgb kGreyRgb = 0x808080;
// The model colour keeps red in the low byte, and QRgb keeps it in the high byte. So 255 here
// reads back as 0xFF0000, and the blue edge test below depends on the same swap.
constexpr std::uint32_t kRed = 255;  // model colour order
constexpr QRgb kRedRgb = 0xFF0000;
// Row 12 sits in the middle of the 25-pixel surface, so the 4-pixel-thick lines and marks reaching
// 10 pixels either side stay on it.
constexpr int kY = 12;  // scanline of the horizontal test lines

class StyleLineTest : public ::testing::Test {
protected:
    // Loops over cases call reset again, so each case starts from a plain grey surface.
    void SetUp() override { reset(); }

    void reset()
    {
        surface.SetSize(100, 25);
        surface.Fill(kGrey);
    }

    // StyleLineInit resets Color and Width to their defaults (see the first test), so both have to
    // be set after it. The reference returned is the fixture's own line.
    TStyleLine& start(std::uint8_t kind, double width = 3.0)
    {
        StyleLineInit(surface.Canvas(), kind, line);
        line.Color = kRed;
        line.Width = width;
        return line;
    }

    // Every read goes through here, and the tests expect drawn pixels to show in the image only
    // after Release.
    const QImage& image()
    {
        surface.Canvas().Release();
        return surface.image();
    }

    // The alpha byte is masked off so that pixels compare as plain RGB.
    QRgb at(int x, int y) { return image().pixel(x, y) & 0xFFFFFF; }

    // Red at x 0 to 19 and 32 to 51 gives {{0,20},{32,52}}. Any non-grey pixel extends a run,
    // white band pixels and edge pixels included.
    Runs runs(int y = kY)
    {
        Runs out;
        const QImage& img = image();
        for (int x = 0; x < img.width(); ++x) {
            if ((img.pixel(x, y) & 0xFFFFFF) == kGreyRgb)
                continue;
            if (!out.empty() && out.back().second == x)
                out.back().second = x + 1;
            else
                out.emplace_back(x, x + 1);
        }
        return out;
    }

    // Counts over the full height of one column. The tests use it for line thickness and for the
    // pixels above and below a band.
    int count_in_column(int x, QRgb colour)
    {
        int n = 0;
        for (int y = 0; y < image().height(); ++y)
            n += at(x, y) == colour;
        return n;
    }

    bool untouched()
    {
        const QImage& img = image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != kGreyRgb)
                    return false;
        return true;
    }

    TDirectDrawSurface surface;
    TStyleLine line;
};

// Sets stale values first, to show that Init overwrites them. MoveTo then clears a pattern
// position in progress and draws nothing.
TEST_F(StyleLineTest, InitGivesTheDefaultsAndMoveToRestartsThePattern)
{
    line.Phase = 3;
    line.Rest = 7;
    line.Width = 9;
    StyleLineInit(surface.Canvas(), 4, line);
    EXPECT_EQ(line.Canvas, &surface.Canvas());
    EXPECT_EQ(line.Kind, 4);
    EXPECT_EQ(line.X, 0);
    EXPECT_EQ(line.Y, 0);
    EXPECT_EQ(line.Phase, 0);
    // Both Init and MoveTo leave Rest at -1, before any piece has started.
    EXPECT_EQ(line.Rest, -1.0);
    EXPECT_EQ(line.Width, 1.0);
    // An EdgeWidth of -1, like 0, gives bands without edges; see the band tests below.
    EXPECT_EQ(line.EdgeWidth, -1.0);
    EXPECT_EQ(line.Color, 0u);
    EXPECT_EQ(line.EdgeColor, 0u);

    line.Phase = 2;
    line.Rest = 5.5;
    StyleLineMoveTo(line, 7, 8);
    EXPECT_EQ(line.X, 7);
    EXPECT_EQ(line.Y, 8);
    EXPECT_EQ(line.Phase, 0);
    EXPECT_EQ(line.Rest, -1.0);
    EXPECT_TRUE(untouched());
}

// One horizontal line from x = 0 across the surface; lengths scale with
// dpi / 72 * Width, and each piece end is rounded only on the canvas.
TEST_F(StyleLineTest, PatternsAlongAHorizontalLine)
{
    // At width 3 one point is 4 pixels. Kind 3's 5-point dash and 3-point gap therefore give runs
    // of 20 with gaps of 12, and the last dash is cut at 100 where the line ends. Width 1.5 halves
    // every length and the thickness (10, 6, 2), and width 0.75 halves them again (5, 3, 1).
    // Thickness is the red count in column 0, where every case starts.
    const struct {
        std::uint8_t kind;
        double width;
        int x1;
        Runs drawn;
        int thickness;
    } cases[] = {
        {3, 3.0, 100, {{0, 20}, {32, 52}, {64, 84}, {96, 100}}, 4},
        {3, 1.5, 40, {{0, 10}, {16, 26}, {32, 40}}, 2},
        {3, 0.75, 30, {{0, 5}, {8, 13}, {16, 21}, {24, 29}}, 1},
        {4, 0.75, 30, {{0, 5}, {7, 8}, {10, 15}, {17, 18}, {20, 25}, {27, 28}}, 1},
        {5, 0.75, 30, {{0, 5}, {7, 8}, {10, 11}, {13, 18}, {20, 21}, {23, 24}, {26, 30}}, 1},
        // pieces of 4/3 pixel: ends at thirds, rounded one by one
        {2, 1.0, 13, {{0, 1}, {3, 4}, {5, 7}, {8, 9}, {11, 12}}, 1},
        // pieces of half a pixel after the first, raised one: ties go to even
        {2, 0.375, 9, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}}, 1},
        {1, 3.0, 37, {{0, 37}}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " width " << c.width);
        reset();
        start(c.kind, c.width);
        // Every case starts at x 0, so column 0 always lies inside the first drawn piece.
        StyleLineMoveTo(line, 0, kY);
        StyleLineTo(line, c.x1, kY);
        EXPECT_EQ(runs(), c.drawn);
        EXPECT_EQ(count_in_column(0, kRedRgb), c.thickness);
        // StyleLineTo leaves the pen at the end point, ready for the next segment.
        EXPECT_EQ(line.X, c.x1);
        EXPECT_EQ(line.Y, kY);
    }
}

// The second call has to resume mid-dash, not restart the pattern.
TEST_F(StyleLineTest, LineShorterThanAPieceIsFinishedByTheNextCall)
{
    start(3);
    StyleLineMoveTo(line, 0, kY);
    StyleLineTo(line, 14, kY);
    EXPECT_EQ(line.Phase, 0);
    // 14 of the 20-pixel dash are drawn, so 6 remain and the line is still in phase 0.
    EXPECT_EQ(line.Rest, 6.0);
    StyleLineTo(line, 50, kY);
    // 6 more pixels finish the dash at 20. A 12-pixel gap follows up to 32, and the next dash is
    // cut at 50.
    EXPECT_EQ(runs(), (Runs{{0, 20}, {32, 50}}));
    EXPECT_EQ(line.Phase, 0);
    // 18 of the second dash's 20 pixels are drawn, leaving 2.
    EXPECT_EQ(line.Rest, 2.0);
}

// A polyline along one straight line must look exactly like the single line:
// the pattern runs on across the joint and a cut piece's mark is drawn once.
TEST_F(StyleLineTest, JoinedLinesCarryThePatternAcrossTheJoint)
{
    // Kinds 2 to 12 are covered here. Each is drawn once whole, then again split at each joint in
    // the inner loop.
    for (std::uint8_t kind = 2; kind <= 12; ++kind) {
        reset();
        start(kind);
        StyleLineMoveTo(line, 0, kY);
        StyleLineTo(line, 90, kY);
        // The image is copied because image() returns the surface's own image, which the next
        // reset overwrites.
        const QImage whole = image().copy();
        const TStyleLine after_whole = line;
        for (int joint : {7, 20, 33, 50}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " joint at " << joint);
            reset();
            start(kind);
            StyleLineMoveTo(line, 0, kY);
            StyleLineTo(line, joint, kY);
            StyleLineTo(line, 90, kY);
            // The whole picture must match pixel for pixel, marks and band edges included, not
            // just the scanline.
            EXPECT_EQ(image(), whole);
            EXPECT_EQ(line.Phase, after_whole.Phase);
            EXPECT_EQ(line.Rest, after_whole.Rest);
        }
    }
}

// Marks sit at the start of each piece: bars across, ticks to one side
// (left of the direction of travel), crosses, discs.
TEST_F(StyleLineTest, MarksAtThePieceStart)
{
    // Each point in marked must be red and each point in clear must be grey. Clear points sit just
    // past a mark's reach, or on the other side for ticks.
    const struct {
        std::uint8_t kind;
        QPoint from, to;
        std::vector<QPoint> marked, clear;
    } cases[] = {
        {6, {10, kY}, {90, kY}, {{9, kY - 6}, {9, kY + 6}}, {{13, kY - 6}}},
        {7, {10, kY}, {90, kY}, {{9, kY - 10}}, {{9, kY + 6}}},
        {8, {10, kY}, {90, kY}, {{9, kY + 10}}, {{9, kY - 6}}},
        {7, {50, 2}, {50, 24}, {{60, 3}}, {{42, 3}}},  // downwards, left is +x
        {9, {10, kY}, {90, kY}, {{14, kY - 5}, {6, kY - 5}, {14, kY + 5}, {6, kY + 5}}, {{10, kY - 6}}},
        // a disc of radius w = 4 outlined by the 4-pixel pen
        {10, {10, kY}, {90, kY}, {{10, kY - 6}, {10, kY + 5}, {5, kY - 2}}, {{10, kY - 7}, {15, kY - 4}}},
        // the next piece: 5 points (20 pixels) on for kinds 6 to 8, 10 (40) for 9 and 10
        {6, {10, kY}, {90, kY}, {{29, kY - 6}, {49, kY + 6}, {69, kY - 6}}, {{19, kY - 6}, {39, kY - 6}}},
        {7, {10, kY}, {90, kY}, {{29, kY - 10}, {49, kY - 10}}, {{19, kY - 10}, {39, kY - 10}}},
        {8, {10, kY}, {90, kY}, {{29, kY + 10}, {49, kY + 10}}, {{19, kY + 10}, {39, kY + 10}}},
        {9, {10, kY}, {90, kY}, {{54, kY - 5}, {46, kY - 5}, {54, kY + 5}, {46, kY + 5}}, {{34, kY - 5}, {26, kY - 5}}},
        {10, {10, kY}, {90, kY}, {{50, kY - 6}}, {{30, kY - 6}, {70, kY - 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        reset();
        // Width 3 throughout, so a point is 4 pixels and marks scale with it.
        start(c.kind);
        StyleLineMoveTo(line, c.from.x(), c.from.y());
        StyleLineTo(line, c.to.x(), c.to.y());
        for (QPoint p : c.marked)
            EXPECT_EQ(at(p.x(), p.y()), kRedRgb) << p.x() << "," << p.y();
        for (QPoint p : c.clear)
            EXPECT_EQ(at(p.x(), p.y()), kGreyRgb) << p.x() << "," << p.y();
    }
}

// Splitting a marked piece must not add a mark where the second call resumes.
TEST_F(StyleLineTest, CutMarkedPieceGetsNoSecondMark)
{
    for (std::uint8_t kind : {6, 7}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        reset();
        start(kind);
        StyleLineMoveTo(line, 10, kY);
        StyleLineTo(line, 20, kY);  // half of a 20-pixel piece
        // Half of the 20-pixel first piece is left over for the next call.
        EXPECT_EQ(line.Rest, 10.0);
        StyleLineTo(line, 45, kY);
        EXPECT_EQ(at(9, kY - 6), kRedRgb) << "mark where the piece began";
        EXPECT_EQ(at(19, kY - 6), kGreyRgb) << "no mark at the joint";
        EXPECT_EQ(at(29, kY - 6), kRedRgb) << "the next piece's mark";
        // Row kY-2 is inside the 4-pixel-thick line. Only one run there shows that no extra mark
        // crosses it, at the joint or anywhere else.
        EXPECT_EQ(runs(kY - 2), (Runs{{8, 45}})) << "nothing else beside the line";
    }
}

TEST_F(StyleLineTest, KindsOutsideTheTableDrawNothingButMove)
{
    // 0 and 13 lie on either side of kinds 1 to 12, and 255 is the largest uint8_t.
    for (std::uint8_t kind : {0, 13, 255}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        reset();
        start(kind);
        StyleLineMoveTo(line, 5, kY);
        StyleLineTo(line, 60, kY + 3);
        EXPECT_TRUE(untouched());
        EXPECT_EQ(line.X, 60);
        EXPECT_EQ(line.Y, kY + 3);
        // Nothing was drawn, so the pattern state stays as MoveTo left it.
        EXPECT_EQ(line.Phase, 0);
        EXPECT_EQ(line.Rest, -1.0);
    }
}

TEST_F(StyleLineTest, ZeroLengthLineDrawsNothingAndKeepsThePattern)
{
    // 26 pixels leave kind 3 six pixels into its 12-pixel gap. So the repeated point has state
    // worth keeping.
    for (std::uint8_t kind : {1, 3, 7, 11}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        reset();
        start(kind);
        StyleLineMoveTo(line, 0, kY);
        StyleLineTo(line, 26, kY);
        const QImage before = image().copy();
        const TStyleLine was = line;
        // Same point again: a zero-length segment.
        StyleLineTo(line, 26, kY);
        EXPECT_EQ(image(), before);
        EXPECT_EQ(line.Phase, was.Phase);
        EXPECT_EQ(line.Rest, was.Rest);
        EXPECT_EQ(line.X, 26);
    }
}

TEST_F(StyleLineTest, PendingRestBelowOnePixelIsDrawnAsOne)
{
    // Each of these, NaN included, has to draw the same as a pending piece of one pixel.
    for (double rest : {0.0, 0.25, 0.5, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(testing::Message() << "rest " << rest);
        reset();
        start(3);
        StyleLineMoveTo(line, 0, kY);
        line.Rest = rest;
        StyleLineTo(line, 40, kY);
        // One pixel for the pending piece ({0,1}), a 12-pixel gap to 13, and a 20-pixel dash to
        // 33. Then 7 of the next 12-pixel gap are used by x 40, so the line is left in phase 1
        // with 5 to go.
        EXPECT_EQ(runs(), (Runs{{0, 1}, {13, 33}}));
        EXPECT_EQ(line.Phase, 1);
        EXPECT_EQ(line.Rest, 5.0);
    }
}

TEST_F(StyleLineTest, BandsHaveEdgesOnlyWithAPositiveEdgeWidth)
{
    // EdgeColor is 0 after start, so edges, when drawn, are black.
    constexpr QRgb kBlack = 0, kWhite = 0xFFFFFF;
    const struct {
        std::uint8_t kind;
        double edge_width;
        bool edged;
    } cases[] = {
        {11, -1.0, false}, {12, -1.0, false}, {11, 0.0, false}, {12, 0.0, false}, {11, 1.0, true}, {12, 1.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " edge width " << c.edge_width);
        reset();
        start(c.kind);
        line.EdgeWidth = c.edge_width;
        StyleLineMoveTo(line, 0, kY);
        StyleLineTo(line, 80, kY);
        // red band, then white band, 20 pixels each
        for (int x : {10, 50}) {
            EXPECT_EQ(count_in_column(x, kBlack) > 0, c.edged) << "x " << x;
            EXPECT_GT(count_in_column(x, kRedRgb), 0) << "x " << x;
        }
        EXPECT_GT(count_in_column(30, kWhite), 0);
        if (!c.edged) {
            // Without edges a band is exactly as thick as a width-3 line, 4 pixels, and the line
            // forms a single unbroken run.
            EXPECT_EQ(count_in_column(10, kRedRgb), 4);
            EXPECT_EQ(count_in_column(30, kWhite), 4);
            EXPECT_EQ(runs(), (Runs{{0, 80}}));
        }
    }
}

// Bands of 5 points, 20 pixels at width 3: the colour pieces, then white.
TEST_F(StyleLineTest, BandsAlternateEveryFivePoints)
{
    constexpr QRgb kWhite = 0xFFFFFF;
    for (std::uint8_t kind : {11, 12}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        reset();
        start(kind);
        StyleLineMoveTo(line, 0, kY);
        StyleLineTo(line, 80, kY);
        // The first and last pixel of each red band (0 to 19, 40 to 59) and of each white band (20
        // to 39, 60 to 79) are checked.
        for (int x : {0, 19, 40, 59})
            EXPECT_EQ(at(x, kY), kRedRgb) << "x " << x;
        for (int x : {20, 39, 60, 79})
            EXPECT_EQ(at(x, kY), kWhite) << "x " << x;
    }
}

TEST_F(StyleLineTest, RailedBandEdgesRunOnAcrossBands)
{
    start(12);
    line.EdgeWidth = 1.0;
    // Because of the model's byte order, 0xFF0000 reads back as QRgb 0x0000FF.
    line.EdgeColor = 0xFF0000;  // blue
    StyleLineMoveTo(line, 0, kY);
    StyleLineTo(line, 80, kY);
    // Exactly two edge pixels in every column, one above and one below. They run unbroken over the
    // band changes at 20, 40 and 60.
    for (int x = 0; x < 80; ++x)
        ASSERT_EQ(count_in_column(x, 0x0000FF), 2) << "x " << x;
}

}  // namespace
