/*
 * Checks thumbs::make_thumbnail against picture files written into a temporary folder: hand-built
 * WMF and BMP bytes, JPEGs patched to declare other sizes, and JPEG, BMP and ICO files saved by
 * Qt. The Pictures fixture writes raw bytes or a QImage under a name in a QTemporaryDir that lasts
 * for one test. Each test asks for a 90-pixel thumbnail in one or both zoom modes over a
 * background colour, then checks ok, error, the picture's own size and sampled pixels. Failure
 * cases require ok false, a non-empty error and a null thumbnail together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QImage>
#include <QTemporaryDir>

#include "mDialogs/pages/thumbnail_pipeline.h"
#include "tests/jpeg/jpeg_samples.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using thumbs::ZoomMode;

// Appends the low byte first, so 0x020B is written as 0B 02.
void put16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v & 0xFF));
    b.push_back(std::uint8_t((v >> 8) & 0xFF));
}
void put32(Bytes& b, std::uint32_t v)
{
    // Low half first, so every 32-bit field also comes out little-endian.
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A placeable WMF, 100 x 50 units at 96 units per inch (100 x 50 pixels):
// a red rectangle over its left half, no pen, nothing drawn on the right.
Bytes left_half_red_wmf()
{
    Bytes records;
    auto record = [&](unsigned function, std::initializer_list<unsigned> words) {
        // Record size counts 16-bit words: two for this size field, one for the function and one
        // per parameter, so SetWindowOrg with two parameters is 5.
        put32(records, std::uint32_t(3 + words.size()));
        put16(records, function);
        for (unsigned w : words)
            put16(records, w);
    };
    record(0x020B, {0, 0});                // SetWindowOrg y, x
    record(0x020C, {50, 100});             // SetWindowExt y, x
    record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect solid, COLORREF 0x000000FF (red)
    record(0x012D, {0});                   // SelectObject 0
    record(0x02FA, {5, 0, 0, 0, 0});       // CreatePenIndirect PS_NULL
    record(0x012D, {1});                   // SelectObject 1
    record(0x041B, {50, 50, 0, 0});        // Rectangle bottom, right, top, left
    record(0x0000, {});                    // EOF

    Bytes b;
    put32(b, 0x9AC6CDD7);  // placeable key
    put16(b, 0);           // handle
    for (unsigned v : {0u, 0u, 100u, 50u})
        put16(b, v);       // bounding box left, top, right, bottom
    put16(b, 96);          // units per inch
    put32(b, 0);           // reserved
    // XOR of the ten 16-bit words written so far (key 2, handle 1, box 4, units 1, reserved 2);
    // the size is even, so b[i + 1] stays in range.
    unsigned checksum = 0;
    for (std::size_t i = 0; i < b.size(); i += 2)
        checksum ^= unsigned(b[i] | (b[i + 1] << 8));
    put16(b, checksum);
    put16(b, 1);           // memory metafile type: disk
    put16(b, 9);           // header words
    put16(b, 0x0300);      // version
    // File size in words: the 9 header words plus the records, whose byte count is always even.
    put32(b, std::uint32_t(9 + records.size() / 2));
    // One brush and one pen are created.
    put16(b, 2);           // objects
    // CreatePenIndirect has five parameters, 3 + 5 = 8; the brush and rectangle records have 7.
    put32(b, 8);           // largest record in words
    put16(b, 0);
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

// A baseline JPEG of 16 x 16 grey made by Qt, with its frame header's
// height and width (SOF0: FF C0, length, precision, height, width) patched.
Bytes jpeg_declaring(int width, int height, const QString& scratch)
{
    QImage img(16, 16, QImage::Format_RGB888);
    img.fill(Qt::gray);
    // Qt saves only to a file here, so the bytes are read back from the scratch path.
    EXPECT_TRUE(img.save(scratch, "JPG"));
    std::ifstream in(scratch.toStdString(), std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), {});
    // A missing marker records a test failure but still returns the unpatched bytes.
    if (!zolt::testing_support::set_frame_size(b, width, height))
        ADD_FAILURE() << "no SOF0 marker";
    return b;
}

// A BMP header (BITMAPINFOHEADER, 24-bit) declaring width x height with no
// pixel data behind it.
Bytes bmp_declaring(int width, int height)
{
    Bytes b{'B', 'M'};
    // File size and pixel offset are both 54: 14 file-header bytes plus the 40-byte info header.
    put32(b, 54);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, std::uint32_t(width));
    put32(b, std::uint32_t(height));
    put16(b, 1);
    put16(b, 24);
    // Compression, image size, both resolutions and both colour counts are left zero.
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    return b;
}

// A 2 x 1 bitmap with a BITMAPV4HEADER and an alpha mask: red with alpha 0
// on the left, opaque blue on the right.
Bytes bmp_with_clear_alpha()
{
    Bytes b{'B', 'M'};
    // 14 file-header bytes, the 108-byte V4 header and 8 pixel bytes (two pixels of four).
    put32(b, 14 + 108 + 8);
    put32(b, 0);
    put32(b, 14 + 108);
    put32(b, 108);
    put32(b, 2);
    put32(b, 1);
    put16(b, 1);
    put16(b, 32);
    put32(b, 3);  // BI_BITFIELDS
    put32(b, 8);
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        put32(b, mask);
    put32(b, 0x73524742);  // 'sRGB'
    // 36 bytes of endpoints and 12 of gamma fill the header out to 108: 40 + 16 mask + 4
    // colour-space + 36 + 12.
    b.resize(b.size() + 36 + 12, 0);
    for (std::uint8_t v : {0, 0, 255, 0, 255, 0, 0, 255})  // B G R A
        b.push_back(v);
    return b;
}

// Fixture giving each test its own folder, removed with the fixture.
class Pictures : public ::testing::Test {
protected:
    std::string write(const QString& name, const Bytes& bytes)
    {
        const std::string path = dir.filePath(name).toStdString();
        // The stream is a temporary, so it is flushed and closed before the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::string save(const QString& name, const QImage& img, const char* format)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, format));
        return path.toStdString();
    }
    QTemporaryDir dir;
};

TEST_F(Pictures, MetafileIsPlayedAtItsOwnSizeOverTheBackgroundForBiLinear)
{
    const std::string path = write("shape.wmf", left_half_red_wmf());
    // 100 x 50 at size 90 gives 90 x 45; x = 10 falls in the red half, x = 80 in the undrawn half,
    // which must show the white background.
    const auto t = thumbs::make_thumbnail(path, 90, ZoomMode::BiLinear, Qt::white);
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(t.picture_width, 100);
    EXPECT_EQ(t.picture_height, 50);
    ASSERT_EQ(t.thumb.size(), QSize(90, 45));
    // Alpha is masked off; only the colour is compared here.
    EXPECT_EQ(t.thumb.pixel(10, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(t.thumb.pixel(80, 20) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Pictures, MetafileIsPlayedIntoTheThumbnailForReSampling)
{
    const std::string path = write("shape.WMF", left_half_red_wmf());
    const auto t = thumbs::make_thumbnail(path, 90, ZoomMode::ReSampling, Qt::white);
    ASSERT_TRUE(t.ok) << t.error;
    ASSERT_EQ(t.thumb.size(), QSize(90, 45));
    // The whole ARGB value is compared, so the red must be opaque.
    EXPECT_EQ(t.thumb.pixel(10, 20), 0xFFFF0000u);
}

TEST_F(Pictures, IconIsLaidOnTheBackgroundForBiLinearAndKeepsItsClearPartsForReSampling)
{
    // Left half opaque blue, right half fully transparent.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            icon.setPixel(x, y, 0xFF0000FF);
    const std::string path = save("app.ico", icon, "ICO");

    // Green background: BiLinear must show it through the clear half, ReSampling must leave that
    // half transparent.
    const auto flat = thumbs::make_thumbnail(path, 90, ZoomMode::BiLinear, QColor(0, 255, 0));
    ASSERT_TRUE(flat.ok) << flat.error;
    EXPECT_EQ(flat.picture_width, 32);
    ASSERT_EQ(flat.thumb.size(), QSize(90, 90));
    EXPECT_EQ(flat.thumb.pixel(10, 45) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(flat.thumb.pixel(80, 45) & 0xFFFFFF, 0x00FF00u);

    const auto stretched = thumbs::make_thumbnail(path, 90, ZoomMode::ReSampling, QColor(0, 255, 0));
    ASSERT_TRUE(stretched.ok) << stretched.error;
    EXPECT_EQ(qAlpha(stretched.thumb.pixel(80, 45)), 0);
    EXPECT_EQ(stretched.thumb.pixel(10, 45), 0xFF0000FFu);
}

TEST_F(Pictures, JpegAndBmpGiveTheirSizeAndThumbnail)
{
    QImage img(300, 100, QImage::Format_RGB888);
    img.fill(QColor(200, 100, 50));
    // Two JPEG names differing in extension and case, plus a BMP; 300 x 100 must give 90 x 30 in
    // both modes.
    for (const auto& [name, format] : {std::pair{"a.jpg", "JPG"}, std::pair{"b.bmp", "BMP"}, std::pair{"c.JPEG", "JPG"}}) {
        const std::string path = save(name, img, format);
        for (ZoomMode mode : {ZoomMode::ReSampling, ZoomMode::BiLinear}) {
            const auto t = thumbs::make_thumbnail(path, 90, mode, Qt::white);
            ASSERT_TRUE(t.ok) << name << ": " << t.error;
            EXPECT_EQ(t.picture_width, 300);
            EXPECT_EQ(t.picture_height, 100);
            EXPECT_EQ(t.thumb.size(), QSize(90, 30)) << name;
        }
    }
}

TEST_F(Pictures, UnloadablePicturesGiveAnErrorNotAThumbnail)
{
    QImage img(64, 48, QImage::Format_RGB888);
    img.fill(Qt::blue);
    const std::string good = save("good.jpg", img, "JPG");
    std::ifstream in(good, std::ios::binary);
    Bytes jpeg((std::istreambuf_iterator<char>(in)), {});
    // Keeps only the first half of a valid JPEG.
    Bytes truncated(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));

    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing file", dir.filePath("none.jpg").toStdString()},
        {"empty jpeg", write("empty.jpg", {})},
        {"truncated jpeg", write("half.jpg", truncated)},
        {"bmp bytes named jpg", write("wrong.jpg", bmp_declaring(4, 4))},
        {"text named bmp", write("text.bmp", Bytes{'h', 'e', 'l', 'l', 'o'})},
        {"damaged icon", write("bad.ico", Bytes{0, 0, 1, 0, 1, 0, 255, 255})},
        {"not a metafile", write("bad.wmf", Bytes(40, 0x41))},
        {"enhanced metafile", write("any.emf", Bytes(100, 0))},
        {"jpeg declaring 60000 x 60000", write("huge.jpg", jpeg_declaring(60000, 60000, dir.filePath("s.jpg")))},
        {"bmp declaring 100000 x 100000", write("huge.bmp", bmp_declaring(100000, 100000))},
        {"bmp declaring 6000 x 6000 with no pixels", write("short.bmp", bmp_declaring(6000, 6000))},
        {"jpeg declaring 60000 x 1", write("thin.jpg", jpeg_declaring(60000, 1, dir.filePath("s2.jpg")))},
        {"not a picture extension", write("notes.txt", Bytes{'x'})},
    };
    for (const auto& c : cases) {
        for (ZoomMode mode : {ZoomMode::ReSampling, ZoomMode::BiLinear}) {
            const auto t = thumbs::make_thumbnail(c.path, 90, mode, Qt::white);
            EXPECT_FALSE(t.ok) << c.what;
            EXPECT_FALSE(t.error.empty()) << c.what;
            EXPECT_TRUE(t.thumb.isNull()) << c.what;
        }
    }
}

TEST_F(Pictures, StopEndsAJpegDecodeBetweenScanlines)
{
    QImage img(64, 64, QImage::Format_RGB888);
    img.fill(Qt::red);
    const std::string path = save("p.jpg", img, "JPG");
    // Stop is already set before the call, so the decode must end with the error "stopped".
    std::atomic<bool> stop{true};
    const auto t = thumbs::make_thumbnail(path, 90, ZoomMode::BiLinear, Qt::white, &stop);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.error, "stopped");
}

// Damaged metafiles reach libwmf from any folder: flipped bytes and cut
// files must end as pictures that cannot be loaded or as some drawing,
// never as a crash.
TEST_F(Pictures, DamagedMetafilesAreRefusedOrDrawn)
{
    const Bytes good = left_half_red_wmf();
    // Fixed seed, so the same 150 damaged files are made on every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 150; ++i) {
        Bytes b = good;
        // Every third file is cut to a random length, possibly zero; the rest get one to five
        // random bytes overwritten.
        if (i % 3 == 0) {
            b.resize(rng() % b.size());
        } else {
            for (int k = 0; k < 1 + i % 5; ++k)
                b[rng() % b.size()] = std::uint8_t(rng());
        }
        const std::string path = write("fuzz.wmf", b);
        for (ZoomMode mode : {ZoomMode::ReSampling, ZoomMode::BiLinear}) {
            const auto t = thumbs::make_thumbnail(path, 90, mode, Qt::white);
            // Whatever happens, ok, a non-null thumbnail and an empty error must agree.
            EXPECT_EQ(t.ok, !t.thumb.isNull()) << i;
            EXPECT_EQ(t.ok, t.error.empty()) << i;
        }
    }
}

TEST_F(Pictures, BitmapAlphaIsIgnored)
{
    const std::string path = write("alpha.bmp", bmp_with_clear_alpha());
    for (ZoomMode mode : {ZoomMode::ReSampling, ZoomMode::BiLinear}) {
        const auto t = thumbs::make_thumbnail(path, 90, mode, Qt::white);
        ASSERT_TRUE(t.ok) << t.error;
        ASSERT_EQ(t.thumb.size(), QSize(90, 45));
        EXPECT_EQ(t.thumb.pixel(10, 20), 0xFFFF0000u);
        EXPECT_EQ(t.thumb.pixel(80, 20), 0xFF0000FFu);
    }
}

}  // namespace
