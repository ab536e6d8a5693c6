/*
 * Drives the main form through a FormFixture and checks the colours of the pixels it draws. Each
 * test adds bones with add_bone, triggers a draw, a view switch or a timer tick, and then reads
 * pixels back from the DXDraw1 surface. Scene::at releases the canvas before each read and masks
 * off the alpha byte, so results compare directly with rgb() values. Run-frame tests replace
 * mm_clock with a lambda that returns a local variable. They reset last_present to 0 so the first
 * tick presents, and they end the run with exe_exit_click.
 */
#include "editor/client_view.h"
#include "form_fixture.h"
#include "scene.h"

namespace {

using namespace zolt;
using namespace zolt::testing_support;
using zolt::test::add_bone;

// Packs the channels as 0xRRGGBB with the alpha byte zero, so rgb(255, 0, 0) is 0xFF0000, which
// matches at() after masking.
constexpr QRgb rgb(int r, int g, int b)
{
    return QRgb((r << 16) | (g << 8) | b);
}

// Each test starts with a fresh form from start(), and f points into the fixture for the length of
// the test.
struct Scene : FormFixture {
    TForm1* f = nullptr;
    void SetUp() override
    {
        FormFixture::SetUp();
        f = &start();
    }
    QRgb at(int x, int y)
    {
        // Releases the canvas before the image is read, the same order the startup tests use
        // before reading image().
        f->DXDraw1.Surface().Canvas().Release();
        // Masking with 0xFFFFFF drops the alpha byte, so a black pixel reads as 0u whatever its
        // alpha.
        return f->DXDraw1.Surface().image().pixel(x, y) & 0xFFFFFF;
    }
    // Pixels of one colour along a horizontal row.
    std::vector<bool> row(int y, int x0, int x1, QRgb colour)
    {
        // Holds one entry per x in [x0, x1), so entry i stands for x0 + i; callers that pass x0 =
        // 0 can index it by x.
        std::vector<bool> out;
        for (int x = x0; x < x1; ++x)
            out.push_back(at(x, y) == colour);
        return out;
    }
};

// Kind 3 at 96 pixels per inch and width 5: dashes of 96 * 5 / 72 * 5 =
// 33.33 pixels, gaps of 96 * 3 / 72 * 5 = 20, a pen of 96 * 5 / 72 = 6.67,
// drawn 7 wide. From x = 20 the pieces end at 53.33, 73.33, 106.67, 126.67,
// 160, 180, 213.33, 233.33, 266.67, 286.67 and 320, each rounded.
TEST_F(Scene, SelectedBoneIsRedAndDashedThenSolidAgain)
{
    add_bone(f->model, {20, 50, 320, 50}, 0xFFFFFF, 5);
    f->model.selection.sel_bone1 = 1;
    f->draw1(false);
    std::vector<std::pair<int, int>> dashes;  // [first, past-last) of red
    const auto red = row(50, 0, 400, rgb(255, 0, 0));
    for (int x = 0; x < int(red.size()); ++x) {
        if (!red[std::size_t(x)])
            continue;
        // Groups the red pixels into runs: a pixel right after the current run's end extends it,
        // and any other pixel starts a new run. Red at x = 20 through 52 becomes {20, 53}.
        if (!dashes.empty() && dashes.back().second == x)
            dashes.back().second = x + 1;
        else
            dashes.emplace_back(x, x + 1);
    }
    // These are the rounded dash ends from the comment above. The gaps 53 to 73, 107 to 127 and so
    // on must stay non-red, and the last dash ends exactly at the bone's end x = 320.
    const std::vector<std::pair<int, int>> want = {{20, 53}, {73, 107}, {127, 160}, {180, 213}, {233, 267}, {287, 320}};
    EXPECT_EQ(dashes, want);
    int thickness = 0;
    // Column x = 30 lies inside the first dash, so counting red pixels between y = 40 and 59
    // measures the pen width across the line.
    for (int y = 40; y < 60; ++y)
        thickness += at(30, y) == rgb(255, 0, 0);
    EXPECT_EQ(thickness, 7);

    f->model.selection.sel_bone1 = 0;
    f->draw1(false);
    // After the selection is cleared, the bone is expected solid white again. The row skips 2
    // pixels at each end.
    for (bool white : row(50, 22, 318, rgb(255, 255, 255)))
        ASSERT_TRUE(white);
}

TEST_F(Scene, BlackBonesShowWhileEditingAndRepaintingButNotInRunFrames)
{
    add_bone(f->model, {50, 80, 250, 80}, 0, 5);
    add_bone(f->model, {50, 120, 250, 120}, 0xFFFFFF, 5);
    f->draw1(false);
    EXPECT_EQ(at(150, 80), 0u);

    // now is captured by reference, so later assignments to it change what mm_clock returns on
    // each tick.
    std::uint32_t now = 5000;
    f->mm_clock = [&] { return now; };
    // The settings test shows that gravity_items[g] sets gravity g, so this chooses gravity 0
    // before the run starts.
    f->set1_gravity_click(f->gravity_items[0]);
    f->exe_exe_click();
    // With last_present at 0, the first tick is more than 10 ms after it, so the tick presents a
    // frame.
    f->last_present = 0;
    f->DXTimer1Timer(1);
    // The expected value is the DXDraw2 pixel at the same spot, which is what shows through where
    // the black bone is not drawn.
    EXPECT_EQ(at(150, 80), f->DXDraw2.Surface().image().pixel(150, 80) & 0xFFFFFF)
        << "a run frame leaves black bones out: the background shows";
    EXPECT_EQ(at(150, 120), rgb(255, 255, 255));

    f->draw2();
    EXPECT_EQ(at(150, 80), 0u) << "a repaint during the run draws them";
    f->exe_exit_click();
}

TEST_F(Scene, FramesArePresentedAtMostEveryTenMilliseconds)
{
    add_bone(f->model, {50, 80, 250, 80}, 0xFFFFFF, 5);
    std::uint32_t now = 5000;
    f->mm_clock = [&] { return now; };
    f->exe_exe_click();
    f->last_present = 0;
    const int before = f->presented_frames;
    // Each step sets the clock to at and then expects presented_frames to have grown by presented
    // since the run began.
    struct Step {
        std::uint32_t at;
        int presented;
    };
    // The first tick presents; later ones only once more than 10 ms passed.
    for (const Step s : {Step{5000, 1}, Step{5005, 1}, Step{5010, 1}, Step{5011, 2}, Step{5015, 2}, Step{5022, 3}}) {
        now = s.at;
        f->DXTimer1Timer(1);
        EXPECT_EQ(f->presented_frames - before, s.presented) << s.at;
    }
    f->exe_exit_click();
}

TEST_F(Scene, ContactViewShowsAquaAndWhiteOnBlack)
{
    add_bone(f->model, {50, 80, 250, 80}, 0x00FF00, 5);
    add_bone(f->model, {50, 120, 250, 120}, 0x00FF00, 5);
    // Bones are numbered from 1, so this marks the second bone, the one at y = 120.
    f->model.bones[2].contact = true;
    f->model.selection.sel_bone1 = 1;
    f->disp_kousa_click();
    // Switching to the contact view clears the bone selection.
    EXPECT_EQ(f->model.selection.sel_bone1, 0);
    EXPECT_EQ(at(150, 80), rgb(255, 255, 255));
    EXPECT_EQ(at(150, 120), rgb(0, 255, 255));
    EXPECT_EQ(at(10, 10), 0u) << "no background";
}

TEST_F(Scene, TorqueViewPaintsTorqueBonesRedOverTheLastFrame)
{
    add_bone(f->model, {50, 80, 250, 80}, 0x00FF00, 5);
    add_bone(f->model, {250, 80, 250, 280}, 0x00FF00, 5);
    add_bone(f->model, {50, 300, 250, 300}, 0x00FF00, 5);
    f->model.torque_count = 1;
    // With this single torque entry, the test expects bones 1 and 2 to be drawn red and bone 3 to
    // stay white.
    f->model.torques[1] = {1, 2, 2, 1, 2};
    f->draw1(false);
    // Samples the background before the view switch, to show that the torque view paints over the
    // last frame rather than clearing it.
    const QRgb background = at(10, 10);
    f->disp_trque_click();
    EXPECT_EQ(at(150, 80), rgb(255, 0, 0));
    EXPECT_EQ(at(250, 180), rgb(255, 0, 0));
    EXPECT_EQ(at(150, 300), rgb(255, 255, 255));
    EXPECT_EQ(at(10, 10), background);
}

TEST_F(Scene, PointerStampIsAWhiteArrowWithABlackOutline)
{
    // The fake shell reports a cursor in global coordinates, so the client point (100, 100) is
    // mapped to global before drawing.
    shell.cursor = f->client_view()->mapToGlobal(QPoint(100, 100));
    f->draw1(true);
    EXPECT_EQ(at(101, 101), rgb(255, 255, 255)) << "the tip lies one pixel right of and below the pointer";
    EXPECT_EQ(at(100, 100), 0u) << "outline";
    // Drawing with false leaves the arrow out, so the tip pixel is no longer white.
    f->draw1(false);
    EXPECT_NE(at(101, 101), rgb(255, 255, 255));
}

}  // namespace
