// The JPEG picture object: bytes kept as read, size, failures that keep the
// old picture, the pixel bound and the scan limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "documents/jpeg/jpeg_picture.h"
#include "scripted_jpeg.h"
#include "jpeg_samples.h"

namespace {

using namespace zolt;
using zolt::testing_support::sample_jpeg;
using Bytes = std::vector<std::uint8_t>;

// Grey w x h picture through libjpeg directly, with an optional scan script.
Bytes grey_jpeg(int w, int h, const std::vector<jpeg_scan_info>& scans = {}, bool simple_progression = false)
{
    return zolt::testing_support::scripted_jpeg(
        w, h, 1, [](int x, int y, int) { return x * 7 + y * 3; }, scans, simple_progression);
}

// A legal progression of one component with `per_coefficient` scans for each
// of the 64 coefficients (successive approximation).
std::vector<jpeg_scan_info> many_scans(int per_coefficient)
{
    // For each coefficient the first scan sends the top bit position with Ah 0 and each later one
    // refines by one bit, so per_coefficient 3 gives Al 2, 1, 0 with Ah 0, 2, 1; the list holds 64
    // * per_coefficient scans.
    std::vector<jpeg_scan_info> scans;
    const int top = per_coefficient - 1;
    for (int k = 0; k < 64; ++k)
        for (int al = top; al >= 0; --al) {
            jpeg_scan_info s{};
            s.comps_in_scan = 1;
            s.component_index[0] = 0;
            s.Ss = k;
            s.Se = k;
            s.Ah = al == top ? 0 : al + 1;
            s.Al = al;
            scans.push_back(s);
        }
    return scans;
}

// The frame header's height and width, rewritten.
Bytes with_frame_size(Bytes bytes, int w, int h)
{
    // A missing frame header is recorded as a test failure and the bytes come back unchanged.
    if (!zolt::testing_support::set_frame_size(bytes, w, h))
        ADD_FAILURE() << "no frame header";
    return bytes;
}

TEST(JpegPicture, KeepsTheBytesAsReadAndReportsTheSize)
{
    const Bytes plain = sample_jpeg(37, 21);
    Bytes trailing = plain;
    for (std::uint8_t b : {0x00, 0xFF, 0x12, 0xD9})
        trailing.push_back(b);
    // Junk between the last scan and the end marker: an intact picture.
    Bytes junk = plain;
    junk.insert(junk.end() - 2, {0x11, 0x22, 0x33});

    // Trailing bytes after the end marker must be kept in bytes() too, and a second decode of the
    // kept bytes must give the same pixels.
    for (const Bytes& bytes : {plain, trailing, junk, grey_jpeg(16, 9), grey_jpeg(40, 30, {}, true)}) {
        JpegPicture p;
        std::string error;
        DecodedPicture decoded;
        ASSERT_TRUE(p.load(bytes, error, &decoded)) << error;
        EXPECT_EQ(p.bytes(), bytes);
        EXPECT_EQ(decoded.width, p.width());
        EXPECT_EQ(decoded.height, p.height());
        EXPECT_EQ(decoded.rgb.size(), std::size_t(p.width()) * std::size_t(p.height()) * 3);
        DecodedPicture again;
        ASSERT_TRUE(p.decode(again, error)) << error;
        EXPECT_EQ(again.rgb, decoded.rgb);
    }
    JpegPicture p;
    std::string error;
    ASSERT_TRUE(p.load(plain, error));
    EXPECT_EQ(p.width(), 37);
    EXPECT_EQ(p.height(), 21);
}

TEST(JpegPicture, LoadsFilesWholeAndFailsOnMissingOnes)
{
    // The process id keeps concurrent test processes from sharing the folder; the file name has a
    // space in it.
    const auto dir = std::filesystem::temp_directory_path() / ("zolt_jpeg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Bytes bytes = sample_jpeg(20, 10);
    const auto path = dir / "pic ture.jpg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    JpegPicture p;
    std::string error;
    ASSERT_TRUE(p.load_file(path.string(), error)) << error;
    EXPECT_EQ(p.bytes(), bytes);
    EXPECT_FALSE(p.load_file((dir / "missing.jpg").string(), error));
    // Both failures must leave the bytes of the earlier successful load in place, as the next
    // check shows.
    EXPECT_FALSE(p.load_file(dir.string(), error));  // a folder
    EXPECT_EQ(p.bytes(), bytes);
    std::filesystem::remove_all(dir);
}

TEST(JpegPicture, EveryFailureKeepsThePreviousPicture)
{
    const Bytes good = sample_jpeg(30, 20);
    // A marker a few bytes into the entropy-coded data cuts the scan short.
    Bytes bad_marker = good;
    for (std::size_t i = 0; i + 3 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) {
            // The two bytes after FF DA are the big-endian segment length, which counts
            // themselves, so i + 2 + length is the first byte of entropy-coded data; the marker is
            // written four bytes into it.
            const std::size_t data = i + 2 + std::size_t(good[i + 2] << 8 | good[i + 3]);
            bad_marker[data + 4] = 0xFF;
            bad_marker[data + 5] = 0xC5;
            break;
        }
    // 20000 x 20000 is 400 million pixels.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {0xFF, 0xD8, 0xFF}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D}},
        {"cut in half", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
        {"end marker missing", Bytes(good.begin(), good.end() - 2)},
        {"marker inside the scan", bad_marker},
        {"over 100 megapixels", with_frame_size(good, 20000, 20000)},
        {"zero height", with_frame_size(good, 30, 0)},
    };
    JpegPicture p;
    std::string error;
    // An 8 x 8 picture is loaded first so each case can check that a refused load leaves it, and
    // the caller's DecodedPicture, as they were; width -7 is a sentinel no decode would set.
    const Bytes before = sample_jpeg(8, 8, 3);
    ASSERT_TRUE(p.load(before, error));
    for (const auto& c : cases) {
        error.clear();
        DecodedPicture decoded;
        decoded.width = -7;
        EXPECT_FALSE(p.load(c.bytes, error, &decoded)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(decoded.width, -7) << c.what;
        EXPECT_EQ(p.bytes(), before) << c.what;
        EXPECT_EQ(p.width(), 8) << c.what;
    }
}

TEST(JpegPicture, PixelBoundIsInclusive)
{
    const Bytes bytes = sample_jpeg(64, 48);
    const struct {
        std::uint64_t bound;
        bool ok;
    } cases[] = {{64 * 48, true}, {64 * 48 - 1, false}, {max_picture_pixels, true}};
    for (const auto& c : cases) {
        DecodedPicture d;
        std::string error;
        int w = 0, h = 0;
        EXPECT_EQ(decode_jpeg(bytes.data(), bytes.size(), d, error, JpegLimits{c.bound}), c.ok) << c.bound;
        EXPECT_EQ(read_jpeg_size(bytes.data(), bytes.size(), w, h, error, JpegLimits{c.bound}), c.ok) << c.bound;
        if (c.ok) {
            EXPECT_EQ(std::pair(w, h), std::pair(64, 48));
        }
    }
}

TEST(JpegPicture, RefusesProgressionsBeyondTheScanLimit)
{
    // 64 x 7 = 448 scans decode; 64 x 8 = 512 are over the limit.
    const Bytes within = grey_jpeg(24, 16, many_scans(7));
    const Bytes beyond = grey_jpeg(24, 16, many_scans(8));
    DecodedPicture d;
    std::string error;
    EXPECT_TRUE(decode_jpeg(within.data(), within.size(), d, error)) << error;
    EXPECT_FALSE(decode_jpeg(beyond.data(), beyond.size(), d, error));
}

TEST(JpegPicture, MemoryBudgetCountsOutputAndCoefficientBuffer)
{
    // 64 x 48 grey: 64 * 48 * 3 = 9216 bytes of RGB output. Progressive adds
    // libjpeg's coefficient buffer: 8 x 6 blocks of 64 two-byte values = 6144.
    const Bytes baseline = grey_jpeg(64, 48);
    const Bytes progressive = grey_jpeg(64, 48, {}, true);
    const struct {
        const char* what;
        const Bytes& bytes;
        std::uint64_t budget;
        bool ok;
    } cases[] = {
        {"baseline at the budget", baseline, 9216, true},
        {"baseline one byte over", baseline, 9215, false},
        {"progressive at the budget", progressive, 9216 + 6144, true},
        {"progressive one byte over", progressive, 9216 + 6143, false},
    };
    for (const auto& c : cases) {
        DecodedPicture d;
        std::string error;
        JpegLimits limits;
        // Only max_bytes is changed; the other limits keep their defaults, so the byte budget
        // decides each case.
        limits.max_bytes = c.budget;
        EXPECT_EQ(decode_jpeg(c.bytes.data(), c.bytes.size(), d, error, limits), c.ok) << c.what << ": " << error;
    }
}

TEST(JpegPicture, ScansAreChargedForTheSamplesTheyCover)
{
    // 24 x 16 grey is 3 x 2 blocks = 384 samples; one scan per coefficient
    // makes 64 scans, 64 * 384 = 24576 samples in all.
    const Bytes bytes = grey_jpeg(24, 16, many_scans(1));
    for (const auto& [budget, ok] : {std::pair<std::uint64_t, bool>{24576, true}, {24575, false}}) {
        DecodedPicture d;
        std::string error;
        JpegLimits limits;
        // Only the scan-sample budget is lowered: 24576 lets the picture decode and one sample
        // less refuses it.
        limits.max_scan_samples = budget;
        EXPECT_EQ(decode_jpeg(bytes.data(), bytes.size(), d, error, limits), ok) << budget << ": " << error;
    }
}

TEST(JpegPicture, DeclaredSizeMustBeCoveredByTheData)
{
    // Huffman data spends at least a bit on every block: 8000 x 6000 grey is
    // 1000 x 750 blocks, 93750 bytes at the least, far more than the file has.
    struct Case {
        const char* what;
        Bytes bytes;
        int w, h;
        bool ok;
    };
    const Bytes small = grey_jpeg(64, 48);
    const Case cases[] = {
        {"lying baseline header", with_frame_size(small, 8000, 6000), 8000, 6000, false},
        {"true header", small, 64, 48, true},
    };
    for (const Case& c : cases) {
        DecodedPicture d;
        std::string error;
        int w = 0, h = 0;
        EXPECT_EQ(decode_jpeg(c.bytes.data(), c.bytes.size(), d, error), c.ok) << c.what << ": " << error;
        // The size query must refuse the lying header as well, so no caller gets a size the data
        // cannot support.
        EXPECT_EQ(read_jpeg_size(c.bytes.data(), c.bytes.size(), w, h, error), c.ok) << c.what;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Compiled only without AddressSanitizer. The child exits with 0 when the picture is refused, 1
// when decoded, 2 on an exception, and 3 or 4 when the memory cap cannot be set up.
TEST(JpegPicture, ALyingHeaderCostsNoBigAllocation)
{
    // A few hundred bytes that declare 7000 x 7000 (147 MB of pixels) are
    // refused by a process that may not map even 64 MB more than it has.
    const Bytes bytes = with_frame_size(grey_jpeg(64, 48), 7000, 7000);
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit now{};
        ::getrlimit(RLIMIT_AS, &now);
        // The first field of /proc/self/statm is the process's total mapped size in pages.
        std::FILE* maps = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (maps == nullptr || std::fscanf(maps, "%lu", &pages) != 1)
            ::_exit(3);
        std::fclose(maps);
        // The cap is the current size in bytes plus 64 MiB (64 << 20), well under the roughly 147
        // MB the header claims.
        const rlim_t cap = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (64u << 20);
        rlimit lim{cap, cap};
        if (::setrlimit(RLIMIT_AS, &lim) != 0)
            ::_exit(4);
        DecodedPicture d;
        std::string error;
        // _exit ends the child without running exit handlers or destructors inherited from the
        // parent's test run.
        try {
            ::_exit(decode_jpeg(bytes.data(), bytes.size(), d, error) ? 1 : 0);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal fails here rather than being read as an exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: decoded, 2: ran out of memory";
}
#endif

}  // namespace
