/*
 * Checks the streaming JPEG decoder against sample files written to the test's temporary folder.
 * Each test builds bytes with sample_jpeg, writes them through the fixture's file_with and passes
 * the path to stream_jpeg_file with a sink. The decoder calls the sink's begin with the file's
 * size, then start with the chosen output size, then row once for each output row. The fixture
 * deletes every file it wrote in TearDown, so a test may write several files.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "documents/jpeg/jpeg_picture.h"
#include "jpeg_samples.h"

namespace {

using zolt::testing_support::sample_jpeg;

// Records what the decoder hands to the sink.
class Recorder final : public zolt::JpegRowSink {
public:
    Recorder(int cover_w, int cover_h) : cover_w_(cover_w), cover_h_(cover_h) {}
    // Records the picture's full size and hands back the cover size given to the constructor
    // through the reference parameters; returning true lets decoding go on.
    bool begin(int width, int height, int& cover_w, int& cover_h, std::string&) override
    {
        width_ = width;
        height_ = height;
        cover_w = cover_w_;
        cover_h = cover_h_;
        return true;
    }
    // Records the output size after scaling; the tests compare rows_ against out_h_.
    bool start(int out_w, int out_h, std::string&) override
    {
        out_w_ = out_w;
        out_h_ = out_h;
        return true;
    }
    void row(const std::uint8_t*) override { ++rows_; }

    int cover_w_, cover_h_;
    int width_ = 0, height_ = 0, out_w_ = 0, out_h_ = 0, rows_ = 0;
};

class JpegStream : public ::testing::Test {
protected:
    std::string file_with(const std::vector<std::uint8_t>& bytes)
    {
        // The name comes from the running test, so every call in one test writes the same path,
        // truncating the earlier file; paths_ may then list that path more than once.
        const std::string path = ::testing::TempDir() + "stream_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jpg";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        paths_.push_back(path);
        return path;
    }
    void TearDown() override
    {
        for (const auto& p : paths_)
            std::remove(p.c_str());
    }
    std::vector<std::string> paths_;
};

// The output side is ceil(side * n / 8) for the smallest n in 1..8 that
// covers both asked sides, worked by hand.
TEST_F(JpegStream, ShrinksToTheSmallestScaleThatStillCovers)
{
    // The fourth case: 1600 / 8 = 200 and 1200 / 8 = 150 already cover 90 x 67, so the 1/8 scale
    // is chosen.
    const struct {
        int w, h, cover_w, cover_h, out_w, out_h;
    } cases[] = {
        {713, 500, 90, 63, 90, 63},    // 1/8: 89.125 -> 90, 62.5 -> 63
        {712, 500, 90, 63, 178, 125},  // 1/8 gives 89: 2/8
        {100, 80, 90, 72, 100, 80},    // 7/8 gives 88: full size
        {1600, 1200, 90, 67, 200, 150},
        {1600, 1200, 0, 0, 1600, 1200},  // no cover asked: full size
        {30, 20, 90, 60, 30, 20},        // smaller than the cover: full size
    };
    for (const auto& c : cases) {
        const std::string path = file_with(sample_jpeg(c.w, c.h));
        Recorder sink(c.cover_w, c.cover_h);
        std::string error;
        ASSERT_TRUE(zolt::stream_jpeg_file(path, sink, error)) << error;
        EXPECT_EQ(sink.width_, c.w);
        EXPECT_EQ(sink.height_, c.h);
        EXPECT_EQ(sink.out_w_, c.out_w) << c.w << "x" << c.h;
        EXPECT_EQ(sink.out_h_, c.out_h) << c.w << "x" << c.h;
        // row is called once per output row, not once per source row.
        EXPECT_EQ(sink.rows_, c.out_h);
    }
}

TEST_F(JpegStream, FullSizeRowsEqualTheWholeDecode)
{
    // Sides of 61 and 37 are not multiples of 8, so the right and bottom edges end in partial
    // blocks.
    const auto bytes = sample_jpeg(61, 37, 3);
    zolt::DecodedPicture whole;
    std::string error;
    ASSERT_TRUE(zolt::decode_jpeg(bytes.data(), bytes.size(), whole, error)) << error;

    struct Collect final : zolt::JpegRowSink {
        bool begin(int, int, int&, int&, std::string&) override { return true; }
        bool start(int w, int, std::string&) override { width = w; return true; }
        // Each row holds width RGB triples, so appending rows in order rebuilds the packed layout
        // of DecodedPicture::rgb.
        void row(const std::uint8_t* rgb) override { pixels.insert(pixels.end(), rgb, rgb + width * 3); }
        int width = 0;
        std::vector<std::uint8_t> pixels;
    } sink;
    ASSERT_TRUE(zolt::stream_jpeg_file(file_with(bytes), sink, error)) << error;
    // Equality means the full-size streamed path matches the whole-file decode byte for byte.
    EXPECT_EQ(sink.pixels, whole.rgb);
}

TEST_F(JpegStream, DamageSizeAndStopAreFailures)
{
    auto bytes = sample_jpeg(64, 64);
    // Cutting the file at half its length leaves its entropy data unfinished.
    const std::vector<std::uint8_t> half(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
    std::string error;
    Recorder sink(0, 0);

    EXPECT_FALSE(zolt::stream_jpeg_file(file_with(half), sink, error));
    EXPECT_FALSE(error.empty());

    zolt::JpegStreamOptions small;
    // The limit is compared with width times height, 64 * 64 = 4096 pixels here.
    small.max_pixels = 64 * 64 - 1;  // one pixel short
    EXPECT_FALSE(zolt::stream_jpeg_file(file_with(bytes), sink, error, small));
    EXPECT_EQ(error, "picture size out of range");
    small.max_pixels = 64 * 64;  // the bound is inclusive
    EXPECT_TRUE(zolt::stream_jpeg_file(file_with(bytes), sink, error, small)) << error;

    // The flag is set before the call begins, so the call fails with "stopped" even though the
    // file is whole.
    std::atomic<bool> stop{true};
    zolt::JpegStreamOptions stopping;
    stopping.stop = &stop;
    EXPECT_FALSE(zolt::stream_jpeg_file(file_with(bytes), sink, error, stopping));
    EXPECT_EQ(error, "stopped");

    // A path with no file behind it must also fail.
    EXPECT_FALSE(zolt::stream_jpeg_file(::testing::TempDir() + "no_such.jpg", sink, error));
}

}  // namespace
