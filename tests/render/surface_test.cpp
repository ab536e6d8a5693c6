/*
 * Checks the drawing surface, its canvas and the frame presenter on small pictures whose pixels
 * are read back one at a time. Every read goes through px, which releases the canvas first, so the
 * canvas's drawing shows in the surface's image when it is checked. Colours given to Fill and to
 * the pen are in model order, with red in the low byte, while px returns them as 0xRRGGBB.
 */
#include "render/dxdraw.h"
#include "render/surface.h"

#include "documents/jpeg/jpeg_picture.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using zolt::TDirectDrawSurface;

// Releasing the canvas first lets drawn pixels show in image(); the mask drops the alpha byte so
// results compare as plain 0xRRGGBB.
QRgb px(TDirectDrawSurface& s, int x, int y)
{
    s.Canvas().Release();
    return s.image().pixel(x, y) & 0xFFFFFF;
}

TEST(Surface, CopyStretchAndFill)
{
    TDirectDrawSurface src, dst;
    src.SetSize(2, 1);
    src.image().setPixel(0, 0, qRgb(255, 0, 0));
    src.image().setPixel(1, 0, qRgb(0, 0, 255));
    dst.SetSize(8, 4);
    dst.Fill(0x00FF00);  // green in model colour order
    EXPECT_EQ(px(dst, 7, 3), 0x00FF00u);

    // Draw copies src at its own 2 x 1 size with its top-left at (3, 2), so (5, 2) keeps the fill.
    dst.Draw(3, 2, src);
    EXPECT_EQ(px(dst, 3, 2), 0xFF0000u);
    EXPECT_EQ(px(dst, 4, 2), 0x0000FFu);
    EXPECT_EQ(px(dst, 5, 2), 0x00FF00u);

    // Stretching 2 x 1 over 8 x 4 makes the left half red and the right half blue, checked at
    // opposite corners.
    dst.StretchDraw(QRect(0, 0, 8, 4), src);
    EXPECT_EQ(px(dst, 0, 0), 0xFF0000u);
    EXPECT_EQ(px(dst, 7, 3), 0x0000FFu);
}

TEST(Surface, RasterAndThenXorStampsThroughAMask)
{
    TDirectDrawSurface s;
    s.SetSize(4, 1);
    s.Fill(0x808080);
    QImage mask(4, 1, QImage::Format_RGB32), image(4, 1, QImage::Format_RGB32);
    // pixel 0: outline (mask black, image black); 1: arrow (black, white); 2, 3: outside (white, black)
    const QRgb m[] = {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 255, 255)};
    const QRgb im[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0)};
    for (int x = 0; x < 4; ++x) {
        mask.setPixel(x, 0, m[x]);
        image.setPixel(x, 0, im[x]);
    }
    auto& c = s.Canvas();
    // AND with the mask turns grey to black under black mask pixels. XOR with the image then gives
    // pixel 0 black, pixel 1 black XOR white = white, and pixels 2 and 3 grey XOR black = grey.
    c.CopyRect(QRect(0, 0, 4, 1), mask, QRect(0, 0, 4, 1), zolt::CopyMode::SrcAnd);
    c.CopyRect(QRect(0, 0, 4, 1), image, QRect(0, 0, 4, 1), zolt::CopyMode::SrcInvert);
    EXPECT_EQ(px(s, 0, 0), 0x000000u);
    EXPECT_EQ(px(s, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(px(s, 2, 0), 0x808080u);
    EXPECT_EQ(px(s, 3, 0), 0x808080u);
}

TEST(Canvas, PenSettingsPersistAcrossReleases)
{
    TDirectDrawSurface s;
    s.SetSize(20, 10);
    auto& c = s.Canvas();
    // 0x0000FF in model order reads back as 0xFF0000.
    c.pen.color = 0x0000FF;  // red
    c.pen.width = 3;
    c.MoveTo(2, 5);
    c.LineTo(12, 5);
    c.Release();
    c.MoveTo(2, 8);
    c.LineTo(12, 8);
    EXPECT_EQ(px(s, 5, 5), 0xFF0000u);
    EXPECT_EQ(px(s, 5, 8), 0xFF0000u) << "pen survives the release";
    // With flat caps the line covers x from 2 up to but not including 12, so (12, 5) keeps the
    // surface's starting black.
    EXPECT_EQ(px(s, 12, 5), 0u) << "flat caps end at the end point";
    EXPECT_EQ(s.Canvas().PenPos(), QPoint(12, 8));
}

TEST(Surface, LoadsJpegFilesAndRaisesOnBadOnes)
{
    QTemporaryDir dir;
    zolt::DecodedPicture pic;
    pic.width = 6;
    pic.height = 3;
    // Every sample is 200, a flat grey 6 x 3 picture.
    pic.rgb.assign(6 * 3 * 3, 200);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(zolt::encode_jpeg(pic, 90, bytes, error)) << error;
    const QString good = dir.filePath("good.jpg");
    const QString cut = dir.filePath("cut.jpg");
    std::ofstream(good.toStdString(), std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream(cut.toStdString(), std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size() / 2));

    TDirectDrawSurface s;
    s.LoadFromFile(good);
    EXPECT_EQ(s.Width(), 6);
    EXPECT_EQ(s.Height(), 3);
    EXPECT_THROW(s.LoadFromFile(cut), zolt::PictureError);
    EXPECT_THROW(s.LoadFromFile(dir.filePath("missing.jpg")), zolt::PictureError);
    EXPECT_EQ(s.Width(), 6) << "a failed load keeps the old picture";
}

TEST(DXDraw, CanDrawOnlyWithASurfaceAndPresentsThroughTheHook)
{
    zolt::TDXDraw d;
    // Before SetSize and Initialize there is no surface, so Flip does not call on_present.
    EXPECT_FALSE(d.CanDraw());
    int presented = 0;
    d.on_present = [&](TDirectDrawSurface&) { ++presented; };
    d.Flip();
    EXPECT_EQ(presented, 0);
    d.SetSize(10, 10);
    d.Initialize();
    EXPECT_TRUE(d.CanDraw());
    d.Flip();
    EXPECT_EQ(presented, 1);
    d.Finalize();
    EXPECT_FALSE(d.CanDraw());
}

}  // namespace
