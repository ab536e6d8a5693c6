#include "editor/client_view.h"
#include "form_fixture.h"

namespace {

using namespace zolt;
using namespace zolt::testing_support;

constexpr QRgb rgb(int r, int g, int b)
{
    return QRgb((r << 16) | (g << 8) | b);
}

struct Scene : FormFixture {
    TForm1* f = nullptr;
    void SetUp() override
    {
        FormFixture::SetUp();
        f = &start();
    }
    void add_bone(float x1, float y1, float x2, float y2, std::uint32_t colour, int width)
    {
        TBone& b = f->model.bones[std::size_t(++f->model.bone_count)];
        b.x[1] = x1;
        b.y[1] = y1;
        b.x[2] = x2;
        b.y[2] = y2;
        b.color = colour;
        b.width = width;
    }
    QRgb at(int x, int y)
    {
        f->DXDraw1.Surface().Canvas().Release();
        return f->DXDraw1.Surface().image().pixel(x, y) & 0xFFFFFF;
    }
    // Pixels of one colour along a horizontal row.
    std::vector<bool> row(int y, int x0, int x1, QRgb colour)
    {
        std::vector<bool> out;
        for (int x = x0; x < x1; ++x)
            out.push_back(at(x, y) == colour);
        return out;
    }
};

TEST_F(Scene, SelectedBoneIsRedAndDashedThenSolidAgain)
{
    add_bone(20, 50, 320, 50, 0xFFFFFF, 5);
    f->model.selection.sel_bone1 = 1;
    f->draw1(false);
    const auto red = row(50, 20, 320, rgb(255, 0, 0));
    int red_count = 0, runs = 0;
    for (std::size_t i = 0; i < red.size(); ++i) {
        red_count += red[i];
        runs += red[i] && (i == 0 || !red[i - 1]);
    }
    EXPECT_GE(runs, 5) << "dashes, not a solid line";
    EXPECT_GT(red_count, 150);
    EXPECT_LT(red_count, 260);
    EXPECT_EQ(at(20, 50), rgb(255, 0, 0)) << "the pattern starts with a dash at end 1";

    f->model.selection.sel_bone1 = 0;
    f->draw1(false);
    for (bool white : row(50, 22, 318, rgb(255, 255, 255)))
        ASSERT_TRUE(white);
}

TEST_F(Scene, BlackBonesShowWhileEditingAndRepaintingButNotInRunFrames)
{
    add_bone(50, 80, 250, 80, 0, 5);
    add_bone(50, 120, 250, 120, 0xFFFFFF, 5);
    f->draw1(false);
    EXPECT_EQ(at(150, 80), 0u);

    std::uint32_t now = 5000;
    f->mm_clock = [&] { return now; };
    f->set1_gravity_click(f->gravity_items[0]);
    f->exe_exe_click();
    f->last_present = 0;
    f->DXTimer1Timer(1);
    EXPECT_NE(at(150, 80), 0u) << "a run frame leaves black bones out";
    EXPECT_EQ(at(150, 120), rgb(255, 255, 255));

    f->draw2();
    EXPECT_EQ(at(150, 80), 0u) << "a repaint during the run draws them";
    f->exe_exit_click();
}

TEST_F(Scene, FramesArePresentedAtMostEveryTenMilliseconds)
{
    add_bone(50, 80, 250, 80, 0xFFFFFF, 5);
    std::uint32_t now = 5000;
    f->mm_clock = [&] { return now; };
    f->exe_exe_click();
    f->last_present = 0;
    const int before = f->presented_frames;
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
    add_bone(50, 80, 250, 80, 0x00FF00, 5);
    add_bone(50, 120, 250, 120, 0x00FF00, 5);
    f->model.bones[2].contact = true;
    f->model.selection.sel_bone1 = 1;
    f->disp_kousa_click();
    EXPECT_EQ(f->model.selection.sel_bone1, 0);
    EXPECT_EQ(at(150, 80), rgb(255, 255, 255));
    EXPECT_EQ(at(150, 120), rgb(0, 255, 255));
    EXPECT_EQ(at(10, 10), 0u) << "no background";
}

TEST_F(Scene, TorqueViewPaintsTorqueBonesRedOverTheLastFrame)
{
    add_bone(50, 80, 250, 80, 0x00FF00, 5);
    add_bone(250, 80, 250, 280, 0x00FF00, 5);
    add_bone(50, 300, 250, 300, 0x00FF00, 5);
    f->model.torque_count = 1;
    f->model.torques[1] = {1, 2, 2, 1, 2};
    f->draw1(false);
    const QRgb background = at(10, 10);
    f->disp_trque_click();
    EXPECT_EQ(at(150, 80), rgb(255, 0, 0));
    EXPECT_EQ(at(250, 180), rgb(255, 0, 0));
    EXPECT_EQ(at(150, 300), rgb(255, 255, 255));
    EXPECT_EQ(at(10, 10), background);
}

TEST_F(Scene, PointerStampIsAWhiteArrowWithABlackOutline)
{
    shell.cursor = f->client_view()->mapToGlobal(QPoint(100, 100));
    f->draw1(true);
    EXPECT_EQ(at(101, 101), rgb(255, 255, 255)) << "the tip lies one pixel right of and below the pointer";
    EXPECT_EQ(at(100, 100), 0u) << "outline";
    f->draw1(false);
    EXPECT_NE(at(101, 101), rgb(255, 255, 255));
}

}  // namespace
