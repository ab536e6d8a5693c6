/*
 * Tests the render command's PNG frames. Each test packs a model with or without a background and
 * renders it with --steps, --every and --out. It then reads frames back with Qt and checks pixels,
 * the printed lines and what the output folder holds.
 */
#include "cli_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using Render = zolt::testing_support::CliFolder;

// A fixed white bone and a fixed black bone in a 200 x 100 window.
const char* two_bones = R"({"client": [200, 100], "gravity": 0, "bones": [
  {"x1": 20, "y1": 30, "x2": 180, "y2": 30, "width": 5, "color": 16777215, "fixed1": true, "fixed2": true, "contact": false},
  {"x1": 20, "y1": 70, "x2": 180, "y2": 70, "width": 5, "color": 0, "fixed1": true, "fixed2": true, "contact": false}],
  "torques": []})";

TEST_F(Render, WritesFramesOverTheBackgroundWithoutBlackBones)
{
    std::ofstream(path("m.json")) << two_bones;
    ASSERT_EQ(cli({"pack", path("m.json"), path("m.qdf"), "--background", picture(50, 20, 0, 0, 200)}), 0) << err.str();
    ASSERT_EQ(cli({"render", path("m.qdf"), "--steps", "5", "--every", "2", "--out", path("frames")}), 0) << err.str();
    // Frames come at steps 2 and 4 and at the final step 5, each reported by the file name inside
    // the --out folder.
    EXPECT_EQ(out.str(), "{\"step\": 2, \"frame\": \"frame_000002.png\"}\n"
                         "{\"step\": 4, \"frame\": \"frame_000004.png\"}\n"
                         "{\"step\": 5, \"frame\": \"frame_000005.png\"}\n");
    const QImage frame(dir.filePath("frames/frame_000005.png"));
    ASSERT_EQ(frame.size(), QSize(200, 100));
    // Alpha is masked off; the white bone at y 30 must be pure white.
    EXPECT_EQ(frame.pixel(100, 30) & 0xFFFFFF, 0xFFFFFFu);
    const QRgb where_black_bone_lies = frame.pixel(100, 70);
    EXPECT_GT(qBlue(where_black_bone_lies), 150) << "the stretched background shows through";
    EXPECT_LT(qRed(where_black_bone_lies), 40);
}

TEST_F(Render, WithoutBackgroundFramesAreOverBlack)
{
    std::ofstream(path("m.json")) << two_bones;
    ASSERT_EQ(cli({"pack", path("m.json"), path("m.qdf")}), 0) << err.str();
    ASSERT_EQ(cli({"render", path("m.qdf"), "--steps", "1", "--every", "1", "--out", path("f")}), 0) << err.str();
    const QImage frame(dir.filePath("f/frame_000001.png"));
    // (5, 5) is away from both bones, so with no background it must be exactly black.
    EXPECT_EQ(frame.pixel(5, 5) & 0xFFFFFF, 0u);
}

TEST_F(Render, AFrameThatCannotBeWrittenStopsTheRunAndKeepsWhatWasThere)
{
    // The second frame's name is taken by a folder: the first frame is
    // written, the second is refused whole, and the run reports it.
    std::ofstream(path("m.json")) << two_bones;
    ASSERT_EQ(cli({"pack", path("m.json"), path("m.qdf")}), 0) << err.str();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("f/frame_000002.png/inside")));
    EXPECT_EQ(cli({"render", path("m.qdf"), "--steps", "3", "--every", "1", "--out", path("f")}), 2);
    EXPECT_NE(err.str().find("cannot write frames"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "{\"step\": 1, \"frame\": \"frame_000001.png\"}\n");
    // Only the first frame and the blocking folder may be listed, so the refused frame left no
    // partial or temporary file.
    EXPECT_EQ(QDir(dir.filePath("f")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"frame_000001.png", "frame_000002.png"}));
    EXPECT_TRUE(QFileInfo(dir.filePath("f/frame_000002.png/inside")).isDir());
}

// Each call must exit 2 with a message, whether the fault is the file, a missing argument or
// --every 0.
TEST_F(Render, RefusesBadArgumentsAndFiles)
{
    std::ofstream(path("junk.qdf")) << "not a skeleton";
    const std::vector<std::vector<std::string>> bad = {
        {"render"},
        {"render", path("junk.qdf"), "--steps", "1", "--every", "1", "--out", path("o")},
        {"render", path("missing.qdf"), "--steps", "1", "--every", "1", "--out", path("o")},
        {"render", path("junk.qdf"), "--steps", "1", "--every", "0", "--out", path("o")},
        {"render", path("junk.qdf"), "--steps", "1", "--every", "1"},
    };
    for (const auto& args : bad) {
        EXPECT_EQ(cli(args), 2) << args.size();
        EXPECT_FALSE(err.str().empty());
    }
}

}  // namespace
