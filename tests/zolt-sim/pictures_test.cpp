// zolt-sim's pictures: thumbnails and animations, read back by Qt's PNG
// reader and libwebp's demuxer and decoder.

#include "cli_fixture.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/demux.h>

#include <fstream>

namespace {

// Writes m.json and packs it into m.qdf, adding --background only when a path is given; each call
// replaces the previous model.
struct Pictures : zolt::testing_support::CliFolder {
    std::string pack(const std::string& json, const std::string& background = {})
    {
        std::ofstream(path("m.json")) << json;
        std::vector<std::string> args{"pack", path("m.json"), path("m.qdf")};
        if (!background.empty())
            args.insert(args.end(), {"--background", background});
        EXPECT_EQ(cli(args), 0) << err.str();
        return path("m.qdf");
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Tolerant per-channel bounds, so (220, 40, 40) counts as red and (25, 25, 25) as black.
bool is_red(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool is_black(QRgb c)
{
    return qRed(c) < 30 && qGreen(c) < 30 && qBlue(c) < 30;
}

// Colours are stored red in the low byte: 255 is red.
// A red bone across the middle of the window, and a black one (not drawn in
// a run frame) a quarter from the bottom. Gravity pulls the loose end, but
// the first frame shows the bones as drawn.
std::string across(int w, int h, int width)
{
    // Both bones span the full width, at y = h/2 and 3h/4; for 400 x 200 that is y 100 for the red
    // bone and y 150 for the black one.
    return "{\"client\": [" + std::to_string(w) + ", " + std::to_string(h) + "], \"bones\": [" +
           "{\"x1\": 0, \"y1\": " + std::to_string(h / 2) + ", \"x2\": " + std::to_string(w) +
           ", \"y2\": " + std::to_string(h / 2) + ", \"width\": " + std::to_string(width) +
           ", \"color\": 255, \"fixed1\": true}, " + "{\"x1\": 0, \"y1\": " + std::to_string(3 * h / 4) +
           ", \"x2\": " + std::to_string(w) + ", \"y2\": " + std::to_string(3 * h / 4) +
           ", \"width\": " + std::to_string(width) + ", \"color\": 0, \"fixed1\": true, \"fixed2\": true}]}";
}

TEST_F(Pictures, ThumbnailIsTheFirstFrameFittedInTheSquare)
{
    const struct {
        int w, h, width, size;
        QSize expected;  // the larger side is the size, the other kept in proportion
    } cases[] = {
        {400, 200, 10, 100, {100, 50}},
        {200, 400, 10, 64, {32, 64}},
        {960, 690, 15, 256, {256, 184}},  // 690 * 256 / 960 = 184
        {50, 50, 4, 128, {128, 128}},
        // Larger than any screen: drawn smaller first, still fitted exactly.
        {30000, 15000, 700, 128, {128, 64}},
    };
    for (const auto& c : cases) {
        const std::string qdf = pack(across(c.w, c.h, c.width));
        ASSERT_EQ(cli({"thumbnail", qdf, path("t.png"), "--size", std::to_string(c.size)}), 0) << err.str();
        EXPECT_EQ(out.str(), "");
        const QImage t(QString::fromStdString(path("t.png")), "PNG");
        ASSERT_EQ(t.size(), c.expected) << c.w << "x" << c.h;
        // Sample points: half height lies on the red bone, an eighth down is empty window, black
        // with no background, and three quarters down is where the black bone lies.
        const int mx = t.width() / 2;
        EXPECT_TRUE(is_red(t.pixel(mx, t.height() / 2))) << c.w << "x" << c.h;
        EXPECT_TRUE(is_black(t.pixel(mx, t.height() / 8))) << c.w << "x" << c.h;
        EXPECT_TRUE(is_black(t.pixel(mx, 3 * t.height() / 4))) << "black bones are not drawn in a run frame";
    }
}

// A 30 x 10 blue picture is stretched over the whole 300 x 300 window; the 150-pixel thumbnail
// halves it, so the red bone at y 150 lands on row 75 while corners and row 20 stay blue.
TEST_F(Pictures, ThumbnailShowsTheBackgroundStretchedUnderTheBones)
{
    const std::string qdf = pack(across(300, 300, 9), picture(30, 10, 0, 0, 220));
    ASSERT_EQ(cli({"thumbnail", qdf, path("t.png"), "--size", "150"}), 0) << err.str();
    const QImage t(QString::fromStdString(path("t.png")), "PNG");
    ASSERT_EQ(t.size(), QSize(150, 150));
    for (const QPoint p : {QPoint(2, 2), QPoint(147, 147), QPoint(75, 20)}) {
        EXPECT_GT(qBlue(t.pixel(p)), 180) << p.x() << "," << p.y();
        EXPECT_LT(qRed(t.pixel(p)), 40) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(is_red(t.pixel(75, 75)));
}

// Each refused thumbnail must exit 2, put the given word on stderr and leave no t.png; sizes 0 and
// 2049 are out of range, and the last case targets the test folder itself.
TEST_F(Pictures, ThumbnailRefusesBadArgumentsAndLeavesNoFile)
{
    const std::string qdf = pack(across(100, 100, 5));
    // 13000 bytes of text, longer than a record, so it is refused for its content; the message
    // names the file.
    std::ofstream(path("junk.qdf")) << std::string(13000, 'x');
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"thumbnail", qdf, path("t.png")}, "usage"},
        {{"thumbnail", qdf, "--size", "64"}, "usage"},
        {{"thumbnail", qdf, path("t.png"), "--size", "0"}, "--size"},
        {{"thumbnail", qdf, path("t.png"), "--size", "2049"}, "--size"},
        {{"thumbnail", qdf, path("t.png"), "--size", "64px"}, "--size"},
        {{"thumbnail", qdf, path("t.png"), "--size"}, "--size"},
        {{"thumbnail", qdf, path("t.png"), "--size", "64", "--fast"}, "unknown option"},
        {{"thumbnail", path("missing.qdf"), path("t.png"), "--size", "64"}, "cannot read"},
        {{"thumbnail", path("junk.qdf"), path("t.png"), "--size", "64"}, "junk.qdf"},
        {{"thumbnail", qdf, path("no/such/t.png"), "--size", "64"}, "cannot write"},
        {{"thumbnail", qdf, dir.path().toStdString(), "--size", "64"}, "cannot write"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli(c.args), 2) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path("t.png")))) << c.says;
    }
}

// A file-size limit below the picture's size: the write fails, the program
// says so and leaves no file behind.
TEST_F(Pictures, ThumbnailWriteFailureIsReportedAndLeavesNoPartialFile)
{
    const std::string qdf = pack(across(400, 400, 9), picture(64, 64, 10, 200, 30));
    const std::string errors = path("err.txt");
    // Forked so the 64-byte file-size limit applies only to the child running the real program; a
    // 256-pixel picture cannot be written under it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // stderr goes to err.txt so the parent can read the message; exit 127 marks a failed
        // redirect or exec.
        if (!std::freopen(errors.c_str(), "w", stderr))
            ::_exit(127);
        ::execl(ZOLT_SIM_BINARY, "zolt-sim", "thumbnail", qdf.c_str(), path("t.png").c_str(), "--size", "256",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(read("err.txt").find("cannot write " + path("t.png") + ": File too large"), std::string::npos)
        << read("err.txt");
    // The folder also holds m.json, m.qdf, bg.jpg and err.txt, which match neither pattern, so the
    // list is empty only if no png or dot-named file remains.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.png", ".*"}, QDir::Files | QDir::Hidden), QStringList{})
        << "neither the picture nor a temporary file";
}

// What libwebp's demuxer and decoder make of a file.
struct Animation {
    // loops starts at -1 and the sizes at 0, so a file the demuxer rejects cannot pass for a valid
    // one; a loop count of 0 means the animation repeats forever.
    int width = 0, height = 0, loops = -1, frames = 0;
    std::vector<int> durations;
    std::vector<QImage> pictures;
};

// Two passes over the same bytes: the demuxer gives canvas size, loop count, frame count and each
// frame's duration, and the animation decoder then yields each frame composed over the whole
// canvas in RGBA.
Animation read_animation(const std::string& bytes)
{
    Animation a;
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux)
        return a;
    a.width = int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
    a.height = int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
    a.loops = int(WebPDemuxGetI(demux, WEBP_FF_LOOP_COUNT));
    a.frames = int(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
    WebPIterator it;
    // Frames are numbered from 1 here, so this starts at the first frame and walks to the last.
    if (WebPDemuxGetFrame(demux, 1, &it)) {
        do
            a.durations.push_back(it.duration);
        while (WebPDemuxNextFrame(&it));
        WebPDemuxReleaseIterator(&it);
    }
    // data still points into bytes, which outlives both the demuxer and the decoder.
    WebPDemuxDelete(demux);

    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return a;
    std::uint8_t* rgba = nullptr;
    int timestamp = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder) && WebPAnimDecoderGetNext(decoder, &rgba, &timestamp))
        a.pictures.push_back(QImage(rgba, a.width, a.height, QImage::Format_RGBA8888).copy());
    WebPAnimDecoderDelete(decoder);
    return a;
}

// A white bone held at both ends and a red one hanging from its left end
// that falls under gravity 5, in a 200 x 100 window over blue. It moves by
// less than a pixel in the first steps (frames that look the same are
// merged by the encoder), by tens of pixels after twenty.
const char* falling = R"({"client": [200, 100], "gravity": 5, "speed": SPEED, "bones": [
  {"x1": 20, "y1": 20, "x2": 180, "y2": 20, "width": 5, "color": 16777215, "fixed1": true, "fixed2": true},
  {"x1": 100, "y1": 20, "x2": 190, "y2": 20, "width": 5, "color": 255, "fixed1": true}]})";

std::string with_speed(int speed)
{
    std::string json = falling;
    // Replaces the single SPEED marker, e.g. 4 gives "speed": 4.
    json.replace(json.find("SPEED"), 5, std::to_string(speed));
    return json;
}

// Each frame lasts until the next frame, and the last for a full K steps. Speed 1 is 20 ms a step:
// frames at 20, 40 and 50 last 20, 10 and 20 steps, giving 400, 200 and 400 ms. Speed 4 gives 30 x
// 2 = 60 ms, and speed 5 counts its 0 interval as 1 ms.
TEST_F(Pictures, AnimationHasAFrameEveryKStepsAtTheFilesSpeed)
{
    const struct {
        int speed;
        std::string steps, every;
        std::vector<int> durations;  // ms: K steps of the speed's interval, 1 ms for interval 0
    } cases[] = {
        {1, "50", "20", {400, 200, 400}},  // frames of steps 20, 40 and 50; 20 ms a step
        {4, "60", "30", {60, 60}},         // 2 ms a step
        {5, "30", "10", {10, 10, 10}},     // interval 0 counts as 1 ms
    };
    const std::string background = picture(20, 10, 0, 0, 200);
    for (const auto& c : cases) {
        const std::string qdf = pack(with_speed(c.speed), background);
        ASSERT_EQ(cli({"render", qdf, "--steps", c.steps, "--every", c.every, "--animation", path("a.webp")}), 0)
            << err.str();
        EXPECT_EQ(out.str(), "");
        const std::string bytes = read("a.webp");
        ASSERT_GT(bytes.size(), 30u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 8), "WEBPVP8X");
        // Byte 20 is the first flags byte of the VP8X chunk, after the RIFF header and the chunk's
        // tag and size.
        EXPECT_NE(bytes[20] & 0x02, 0) << "the animation flag of the extended header";
        const Animation a = read_animation(bytes);
        EXPECT_EQ(a.width, 200);
        EXPECT_EQ(a.height, 100);
        EXPECT_EQ(a.loops, 0) << "plays again and again";
        EXPECT_EQ(a.durations, c.durations) << "speed " << c.speed;
        ASSERT_EQ(a.pictures.size(), c.durations.size());
        const QImage& last = a.pictures.back();
        // (50, 20) lies on the white bone, which is fixed at both ends and so stays put; (100, 80)
        // lies below every bone, where the blue background shows.
        EXPECT_GT(qRed(last.pixel(50, 20)), 200);
        EXPECT_GT(qGreen(last.pixel(50, 20)), 200) << "the white bone";
        EXPECT_GT(qBlue(last.pixel(100, 80)), 150) << "the background";
        EXPECT_LT(qRed(last.pixel(100, 80)), 60);
    }
}

// No step: one frame, that of Execute, which the encoder stores as a still
// picture.
TEST_F(Pictures, AnimationOfNoStepIsTheStillFirstFrame)
{
    const std::string qdf = pack(with_speed(2));
    ASSERT_EQ(cli({"render", qdf, "--steps", "0", "--every", "4", "--animation", path("a.webp")}), 0) << err.str();
    const std::string bytes = read("a.webp");
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // Only the WEBP tag is checked, since a single frame need not carry the extended animation
    // header.
    EXPECT_EQ(bytes.substr(8, 4), "WEBP");
    const Animation a = read_animation(bytes);
    EXPECT_EQ(a.frames, 1);
    ASSERT_EQ(a.pictures.size(), 1u);
    // (150, 20) lies on the red bone before it has moved.
    EXPECT_GT(qRed(a.pictures[0].pixel(150, 20)), 200);
    EXPECT_LT(qGreen(a.pictures[0].pixel(150, 20)), 60) << "the red bone, still level";
}

// The PNG frames and the animation come from the same run; 100 ms for 20 steps means speed 3 steps
// every 5 ms.
TEST_F(Pictures, AnimationShowsTheRunAsThePngFramesDo)
{
    const std::string qdf = pack(with_speed(3), picture(40, 20, 30, 90, 160));
    ASSERT_EQ(cli({"render", qdf, "--steps", "40", "--every", "20", "--out", path("f"), "--animation", path("a.webp")}),
              0)
        << err.str();
    EXPECT_EQ(out.str(), "{\"step\": 20, \"frame\": \"frame_000020.png\"}\n"
                         "{\"step\": 40, \"frame\": \"frame_000040.png\"}\n");
    const Animation a = read_animation(read("a.webp"));
    ASSERT_EQ(a.pictures.size(), 2u);
    EXPECT_EQ(a.durations, (std::vector<int>{100, 100}));
    // Stored without loss: every frame is exactly its PNG, with no trace of
    // where the bones were before.
    for (int i = 0; i < 2; ++i) {
        const QImage png(dir.filePath(i == 0 ? "f/frame_000020.png" : "f/frame_000040.png"));
        ASSERT_EQ(png.size(), QSize(200, 100));
        // Both are converted to RGB888 so alpha and pixel format do not affect the comparison.
        EXPECT_EQ(a.pictures[std::size_t(i)].convertToFormat(QImage::Format_RGB888),
                  png.convertToFormat(QImage::Format_RGB888))
            << i;
    }
    // The bone fell between the two frames.
    EXPECT_NE(QImage(dir.filePath("f/frame_000020.png")), QImage(dir.filePath("f/frame_000040.png")));
}

// 20001 steps every 2 give frames at steps 2 to 20000 plus the last step, 10001 in all. At 20 ms a
// step, 900000 steps make one frame last 18,000,000 ms, which is refused as too long.
TEST_F(Pictures, AnimationRefusesWhatItCannotStoreAndLeavesNoFile)
{
    const std::string qdf = pack(with_speed(1));
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"render", qdf, "--steps", "20001", "--every", "2", "--animation", path("a.webp")}, "at most 10000 frames"},
        {{"render", qdf, "--steps", "1000000", "--every", "900000", "--animation", path("a.webp")}, "lasts longer"},
        {{"render", qdf, "--steps", "5", "--every", "1", "--animation", path("no/such/a.webp")}, "cannot write"},
        {{"render", qdf, "--steps", "5", "--every", "1", "--animation"}, "usage"},
        {{"render", qdf, "--steps", "5", "--every", "0", "--animation", path("a.webp")}, "--every"},
    };
    // Each refusal must exit 2, name its cause on stderr and leave no a.webp.
    for (const auto& c : cases) {
        EXPECT_EQ(cli(c.args), 2) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path("a.webp")))) << c.says;
    }
}

}  // namespace
