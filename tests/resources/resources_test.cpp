/*
 * Checks the built-in pictures: the two 20 x 20 one-bit cursor bitmaps, the program icons and the
 * default background JPEG. The cursor tests treat csr1 as the arrow image, white where the arrow
 * is, and csr2 as its mask, black over the arrow and a one-pixel outline. The fixture converts
 * both to RGB32, so pixels compare exactly against opaque white and black. The stamping test
 * replays an AND-then-XOR drawing onto grey and predicts every resulting pixel from the two
 * bitmaps.
 */
#include "resources/bitmap_resources.h"
#include "resources/rigup_icon.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Opaque ARGB values, as pixel() returns them from an RGB32 image.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey = 0xFF808080;

QImage as_rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Coordinates outside the picture count as not white, so neighbourhood checks at the border need
// no special case.
bool is_white(const QImage& rgb, int x, int y)
{
    return x >= 0 && y >= 0 && x < rgb.width() && y < rgb.height() && rgb.pixel(x, y) == kWhite;
}

class CursorBitmaps : public testing::Test {
protected:
    void SetUp() override
    {
        image = as_rgb(zolt::load_bitmap_resource("csr1"));
        mask = as_rgb(zolt::load_bitmap_resource("csr2"));
        ASSERT_FALSE(image.isNull());
        ASSERT_FALSE(mask.isNull());
    }
    QImage image;
    QImage mask;
};

TEST_F(CursorBitmaps, AreTwentyByTwentyBlackAndWhite)
{
    // Depth is checked on the raw resources before conversion, which would make them 32-bit.
    EXPECT_EQ(zolt::load_bitmap_resource("csr1").depth(), 1);
    EXPECT_EQ(zolt::load_bitmap_resource("csr2").depth(), 1);
    for (const QImage* bitmap : {&image, &mask}) {
        EXPECT_EQ(bitmap->size(), QSize(20, 20));
        for (int y = 0; y < bitmap->height(); ++y)
            for (int x = 0; x < bitmap->width(); ++x) {
                const QRgb p = bitmap->pixel(x, y);
                EXPECT_TRUE(p == kWhite || p == kBlack) << "pixel " << x << "," << y;
            }
    }
}

TEST_F(CursorBitmaps, ArrowTipIsAtOneOne)
{
    // The tip pixel is white in the image and black in the mask, so stamping covers it.
    EXPECT_TRUE(is_white(image, 1, 1));
    EXPECT_EQ(mask.pixel(1, 1), kBlack);
    // Nothing of the arrow above or left of the tip; the outline is there.
    for (int x = 0; x < 20; ++x)
        EXPECT_FALSE(is_white(image, x, 0));
    for (int y = 0; y < 20; ++y)
        EXPECT_FALSE(is_white(image, 0, y));
    EXPECT_FALSE(is_white(image, 2, 1));
    EXPECT_EQ(mask.pixel(0, 0), kBlack);
}

TEST_F(CursorBitmaps, IsAnArrowPointerOfClassicSize)
{
    // arrow is the bounding box of the white pixels; uniting an empty QRect with a pixel's rect
    // gives that rect.
    QRect arrow;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (is_white(image, x, y))
                arrow |= QRect(x, y, 1, 1);
    // The outlined pointer spans about 12 x 19 pixels from the top-left corner.
    const QRect outlined = arrow.adjusted(-1, -1, 1, 1);
    // Growing the box by one pixel on each side adds the outline, so its top-left must be the
    // corner.
    EXPECT_EQ(outlined.topLeft(), QPoint(0, 0));
    EXPECT_GE(outlined.width(), 10);
    EXPECT_LE(outlined.width(), 14);
    EXPECT_GE(outlined.height(), 17);
    EXPECT_LE(outlined.height(), 20);
    // The left edge runs straight down from the tip; the slanted edge widens row by row.
    for (int y = 1; y <= 10; ++y) {
        // For row y, columns 1 and y are white but y + 1 is not, so the slanted edge runs along
        // the diagonal.
        EXPECT_TRUE(is_white(image, 1, y)) << "row " << y;
        EXPECT_TRUE(is_white(image, y, y)) << "row " << y;
        EXPECT_FALSE(is_white(image, y + 1, y)) << "row " << y;
    }
}

TEST_F(CursorBitmaps, MaskIsTheArrowWithAOnePixelOutline)
{
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // near_arrow is true when the pixel or any of its eight neighbours is white in the
            // image, which is exactly where the mask must be black.
            bool near_arrow = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    near_arrow = near_arrow || is_white(image, x + dx, y + dy);
            EXPECT_EQ(mask.pixel(x, y) == kBlack, near_arrow) << "pixel " << x << "," << y;
        }
}

TEST_F(CursorBitmaps, StampingAndThenXorDrawsAnOutlinedArrowOverTheBackground)
{
    const QPoint at(5, 7);
    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(kGrey);
    {
        QPainter p(&canvas);
        // AND with the mask blackens the grey under the arrow and outline and leaves it under
        // white. XOR then turns black under white arrow pixels into white and leaves pixels under
        // black image pixels unchanged.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.drawImage(at, mask);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawImage(at, image);
    }
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const int cx = x - at.x();
            const int cy = y - at.y();
            const bool inside = cx >= 0 && cy >= 0 && cx < 20 && cy < 20;
            // White on the arrow, black on its outline, grey elsewhere, including the parts of the
            // 20 x 20 cell under white mask pixels.
            QRgb expected = kGrey;
            if (inside && is_white(image, cx, cy))
                expected = kWhite;
            else if (inside && mask.pixel(cx, cy) == kBlack)
                expected = kBlack;
            ASSERT_EQ(canvas.pixel(x, y), expected) << "pixel " << x << "," << y;
        }
    EXPECT_EQ(canvas.pixel(at + QPoint(1, 1)), kWhite);
    EXPECT_EQ(canvas.pixel(at), kBlack);
}

TEST(BitmapResource, UnknownOrPathLikeNamesGiveANullImage)
{
    // Each name here differs from csr1 by being empty, unknown, differently cased, path-like or
    // given an extension, and each gives a null image.
    for (const char* name : {"", "csr3", "CSR1", "../csr1", "/bitmaps/csr1", "csr1.pbm"})
        EXPECT_TRUE(zolt::load_bitmap_resource(name).isNull()) << name;
}

TEST(ProgramIcons, OfferSmallAndLargeSizes)
{
    for (const QIcon& icon : {zolt::zolt_program_icon(), zolt::rigup_program_icon()}) {
        ASSERT_FALSE(icon.isNull());
        EXPECT_FALSE(icon.pixmap(QSize(64, 64)).isNull());
        // availableSizes lists the sizes the icon holds pictures for, so both 64 and 256 must be
        // there, not just scaled to.
        EXPECT_TRUE(icon.availableSizes().contains(QSize(64, 64)));
        EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
    }
}

TEST(DefaultBackground, IsAModestBaselineJpeg)
{
    QFile file(ZOLT_RESOURCES_DIR "/Default.jpg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_LT(bytes.size(), 150 * 1024);
    // FF D8 is the JPEG start-of-image marker.
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    // Baseline: a SOF0 frame header and no progressive (SOF2) one.
    EXPECT_TRUE(bytes.contains(QByteArray("\xFF\xC0", 2)));
    EXPECT_FALSE(bytes.contains(QByteArray("\xFF\xC2", 2)));

    const QImage picture = QImage::fromData(bytes, "JPEG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1024, 768));
    // Dark enough that white bones stand out everywhere.
    for (const QPoint& p : {QPoint(0, 0), QPoint(1023, 0), QPoint(512, 384), QPoint(0, 767), QPoint(1023, 767)})
        EXPECT_LT(qGray(picture.pixel(p)), 128) << p.x() << "," << p.y();
}

}  // namespace
