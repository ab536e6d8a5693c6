/*
 * Drives a shown main window with synthesized mouse events on its client view and checks the
 * editor's behaviour: hit tests, drawing and dragging bones, right-button selection and popups,
 * the caption, and runs started by Execute. Mouse builds and shows the window in a member
 * initializer, so it calls SetUp itself during construction, and its SetUp skips the base setup
 * once a form exists. Run adds a manual clock shared by the timer and mm_clock, and ticks advances
 * that clock 20 per idle pass, so runs step in a fixed way. Popups and messages are answered from
 * the scripted prompts queue.
 */
#include <QElapsedTimer>
#include <QTest>
#include <cmath>

#include "editor/client_view.h"
#include "form_fixture.h"
#include "scene.h"
#include "sim/run_control.h"

namespace {

using namespace zolt;
using namespace zolt::testing_support;
using zolt::test::add_bone;

struct Mouse : FormFixture {
    // f is initialised during construction, before gtest calls SetUp, which is why start_shown
    // runs SetUp itself.
    TForm1& f = start_shown();

    TForm1& start_shown()
    {
        SetUp();
        TForm1& form = start();
        form.show();
        return form;
    }
    void SetUp() override
    {
        // The framework calls SetUp again after construction; once a form exists, the base setup
        // is not repeated.
        if (!form)
            FormFixture::SetUp();
    }
    void press(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(f.client_view(), b, Qt::NoModifier, QPoint(x, y));
    }
    void release(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(f.client_view(), b, Qt::NoModifier, QPoint(x, y));
    }
    void click(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        press(x, y, b);
        release(x, y, b);
    }
    void move(int x, int y) { QTest::mouseMove(f.client_view(), QPoint(x, y)); }
    const TBone& bone(int i) const { return f.model.bones[std::size_t(i)]; }
};

TEST_F(Mouse, TwoClicksDrawABone)
{
    // The first click starts a bone and leaves dragging on; the second ends it at the second
    // point, with white color and width 5.
    click(100, 120);
    EXPECT_TRUE(f.dragging);
    move(220, 170);
    click(220, 170);
    EXPECT_FALSE(f.dragging);
    ASSERT_EQ(f.model.bone_count, 1);
    EXPECT_EQ(bone(1).x[1], 100.0f);
    EXPECT_EQ(bone(1).y[1], 120.0f);
    EXPECT_EQ(bone(1).x[2], 220.0f);
    EXPECT_EQ(bone(1).y[2], 170.0f);
    EXPECT_EQ(bone(1).color, 0xFFFFFFu);
    EXPECT_EQ(bone(1).width, 5);
}

TEST_F(Mouse, AnEndIsPickedOnlyWithinFivePixels)
{
    struct Case {
        float end_y;
        bool picked;
    };
    // An end counts as picked only when the press is strictly closer than 5 pixels; end y 100.1
    // puts it inside that distance and end y 100 puts it exactly on it.
    for (const Case c : {Case{100.1f, true}, Case{100.0f, false}}) {
        f.file1_new_click();
        add_bone(f.model, {100, c.end_y, 200, 100});
        press(100, 105);  // 4.9 and 5.0 pixels below end 1, off the body
        release(100, 105);
        EXPECT_TRUE(f.dragging);
        if (c.picked) {
            EXPECT_EQ(f.model.bone_count, 1);
            EXPECT_EQ(f.drag_mode, 1);
            EXPECT_EQ(f.model.selection.hit_bone, 1);
        } else {
            EXPECT_EQ(f.model.bone_count, 2) << "a press beside the end starts a new bone";
        }
        // A click far away ends the drag begun by the press, so the next case starts idle.
        click(300, 300);  // drop
    }
}

// The body is hit when d1 + d2 - length < 1. The bone from (101.25, 100)
// to (198.75, 100) is 97.5 long; from (150, 107) both ends are
// sqrt(48.75^2 + 7^2) = sqrt(2425.5625) = 49.25 away, a detour of exactly 1;
// from (150, 106) they are sqrt(2412.5625) = 49.1178, a detour of 0.7357.
TEST_F(Mouse, ABodyIsHitOnlyWithADetourBelowOnePixel)
{
    struct Case {
        int y;
        Qt::MouseButton button;
        bool hit;
    };
    // Both buttons use the same body test: a left hit starts body drag mode 3, and a right hit
    // selects bone 1.
    for (const Case c : {Case{106, Qt::LeftButton, true}, Case{107, Qt::LeftButton, false},
                         Case{106, Qt::RightButton, true}, Case{107, Qt::RightButton, false}}) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << (c.button == Qt::LeftButton ? " left" : " right"));
        f.file1_new_click();
        add_bone(f.model, {101.25f, 100, 198.75f, 100});
        press(150, c.y, c.button);
        release(150, c.y, c.button);
        if (c.button == Qt::LeftButton) {
            EXPECT_EQ(f.model.bone_count, c.hit ? 1 : 2) << "a miss starts a new bone";
            if (c.hit) {
                EXPECT_EQ(f.drag_mode, 3);
            }
        } else {
            EXPECT_EQ(f.model.selection.sel_bone1, c.hit ? 1 : 0);
        }
    }
}

// Right presses: an end within 5 opens the hinge popup; two ends closer
// than 5 make a pair. Exactly 5 is a miss in both (3-4-5 triangles).
TEST_F(Mouse, RightPressEndsAndPairsMeetBelowFivePixels)
{
    struct Case {
        QPoint press;
        bool hinge;
    };
    // (103,103) is sqrt(18), about 4.24, from the end at (100,100); (103,104) is exactly 5.
    for (const Case c : {Case{{103, 103}, true}, Case{{103, 104}, false}}) {
        SCOPED_TRACE(testing::Message() << c.press.x() << "," << c.press.y());
        f.file1_new_click();
        prompts.shown.clear();
        add_bone(f.model, {100, 100, 200, 100});
        if (c.hinge)
            prompts.expect(PromptKind::Popup);
        click(c.press.x(), c.press.y(), Qt::RightButton);
        EXPECT_EQ(prompts.shown.size(), c.hinge ? 1u : 0u);
        EXPECT_EQ(f.model.selection.sel_bone1, 0);
    }
    struct Pair {
        float y;  // end 1 of bone 2 at (203, y); bone 1's end 2 at (200, 100)
        bool paired;
    };
    // From (203,103.9) to (200,100) the distance is sqrt(24.21), about 4.92, so the ends pair; at
    // y 104 it is exactly 5, so they do not.
    for (const Pair c : {Pair{103.9f, true}, Pair{104, false}}) {
        SCOPED_TRACE(testing::Message() << "y " << c.y);
        f.file1_new_click();
        add_bone(f.model, {100, 100, 200, 100});
        add_bone(f.model, {203, c.y, 203, 200});
        click(150, 100, Qt::RightButton);
        click(203, 150, Qt::RightButton);
        EXPECT_EQ(f.model.selection.sel_bone1, 2);
        EXPECT_EQ(f.model.selection.sel_bone2, c.paired ? 1 : 0);
    }
}

TEST_F(Mouse, BodyDragKeepsLengthAndAngleWithWholeNumberEnds)
{
    add_bone(f.model, {100, 100, 160, 180});  // length 100
    click(130, 140);
    ASSERT_EQ(f.drag_mode, 3);
    move(301, 207);
    // d1 = 50 and the direction (cos, sin) = (-0.6, -0.8): end 1 goes to
    // (301 - 30, 207 - 40) = (271, 167), end 2 to (271 + 60, 167 + 80).
    const TBone& b = bone(1);
    EXPECT_EQ(b.x[1], 271.0f);
    EXPECT_EQ(b.y[1], 167.0f);
    EXPECT_EQ(b.x[2], 331.0f);
    EXPECT_EQ(b.y[2], 247.0f);
}

TEST_F(Mouse, RightClicksBuildAPairAndOpenTheTorquePopup)
{
    add_bone(f.model, {100, 100, 200, 100});
    // The ends at (200,100) and (200,102) are 2 apart, so the two bones count as connected.
    add_bone(f.model, {200, 102, 200, 200});  // shares end 1 with bone 1's end 2
    click(150, 100, Qt::RightButton);
    EXPECT_EQ(f.model.selection.sel_bone1, 1);
    click(200, 150, Qt::RightButton);
    EXPECT_EQ(f.model.selection.sel_bone1, 2);
    EXPECT_EQ(f.model.selection.sel_bone2, 1);
    // The ends recorded are the ones that touch: end 1 of the newer selection, bone 2, and end 2
    // of bone 1.
    EXPECT_EQ(f.model.selection.sel_end1, 1);
    EXPECT_EQ(f.model.selection.sel_end2, 2);

    prompts.expect(PromptKind::Popup, "trq1_trq_3");
    click(400, 400, Qt::RightButton);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("trq1"));
    EXPECT_EQ(prompts.shown[0].where, f.client_view()->mapToGlobal(QPoint(400, 400)));
    // The popup checks the pair's current level, which is 0 for a pair without a torque; choosing
    // level 3 creates the torque and clears the selection.
    EXPECT_EQ(prompts.shown[0].checked, QStringList{"trq1_trq_0"}) << "a new torque shows level 0";
    ASSERT_EQ(f.model.torque_count, 1);
    const TTorque& t = f.model.torques[1];
    EXPECT_EQ(std::vector<int>({t.bone1, t.end1, t.bone2, t.end2, t.level}), std::vector<int>({2, 1, 1, 2, 3}));
    EXPECT_EQ(f.model.selection.sel_bone1, 0);

    // The same pair again finds the torque and shows its level.
    click(150, 100, Qt::RightButton);
    click(200, 150, Qt::RightButton);
    prompts.expect(PromptKind::Popup, "trq1_trq_0");
    click(400, 400, Qt::RightButton);
    EXPECT_EQ(prompts.shown.back().checked, QStringList{"trq1_trq_3"});
    EXPECT_EQ(f.model.torque_count, 0) << "level 0 deletes it";
}

TEST_F(Mouse, RightClickUnselectsAndOpensTheBonePopupForOneBone)
{
    add_bone(f.model, {100, 100, 200, 100});
    add_bone(f.model, {200, 102, 200, 200});
    add_bone(f.model, {400, 100, 500, 100});
    click(150, 100, Qt::RightButton);
    click(200, 150, Qt::RightButton);
    // Clicking the newest bone again drops it from the selection and moves the earlier bone back
    // to sel_bone1.
    click(200, 150, Qt::RightButton);  // the first of the pair again
    EXPECT_EQ(f.model.selection.sel_bone1, 1);
    EXPECT_EQ(f.model.selection.sel_bone2, 0);
    click(450, 100, Qt::RightButton);  // not connected: selected alone
    EXPECT_EQ(f.model.selection.sel_bone1, 3);
    EXPECT_EQ(f.model.selection.sel_bone2, 0);
    prompts.expect(PromptKind::Popup, "arm_cancel");
    click(600, 400, Qt::RightButton);
    EXPECT_EQ(prompts.shown.back().text, QStringLiteral("arm"));
    // Width 5 shows as item 3, the same numbering the base-width menu uses.
    EXPECT_EQ(prompts.shown.back().checked, QStringList{"arm_width_3"});
    EXPECT_EQ(f.model.selection.sel_bone1, 0);
}

TEST_F(Mouse, HingePopupFollowsAndSetsThePin)
{
    add_bone(f.model, {100, 100, 200, 100});
    add_bone(f.model, {202, 100, 300, 100});
    add_bone(f.model, {200, 103, 200, 200});
    add_bone(f.model, {100, 300, 200, 300});
    prompts.expect(PromptKind::Popup, "hinge_stay");
    // (201,101) lies within 5 of bone 1's end 2, bone 2's end 1 and bone 3's end 1. Nothing is
    // checked because those ends are free, and choosing stay pins all three.
    click(201, 101, Qt::RightButton);
    EXPECT_TRUE(prompts.shown.back().checked.isEmpty());
    EXPECT_TRUE(bone(1).fixed[2] && bone(2).fixed[1] && bone(3).fixed[1]) << "the whole hinge is pinned";
    EXPECT_FALSE(bone(1).fixed[1] || bone(4).fixed[1]);

    prompts.expect(PromptKind::Popup);  // dismissed
    // (200,200) is bone 3's free end 2.
    click(200, 200, Qt::RightButton);
    EXPECT_TRUE(prompts.shown.back().checked.isEmpty()) << "end 2 of bone 3 is free";
    prompts.expect(PromptKind::Popup, "hinge_stay");
    // The same hinge now shows stay checked, and choosing it again releases every pin at that
    // hinge.
    click(199, 99, Qt::RightButton);
    EXPECT_EQ(prompts.shown.back().checked, QStringList{"hinge_stay"});
    EXPECT_FALSE(bone(1).fixed[2] || bone(2).fixed[1] || bone(3).fixed[1]) << "and released again";
}

TEST_F(Mouse, DeletingBoneTwoOfFourRenumbersTheTorques)
{
    add_bone(f.model, {100, 100, 200, 100});
    add_bone(f.model, {200, 100, 300, 100});
    add_bone(f.model, {300, 100, 400, 100});
    add_bone(f.model, {400, 100, 500, 100});
    f.model.torque_count = 2;
    f.model.torques[1] = {1, 2, 2, 1, 2};
    // Torque 1 uses bone 2, so deleting bone 2 removes it; torque 2 uses bones 3 and 4, which
    // shift to 2 and 3.
    f.model.torques[2] = {3, 2, 4, 1, -1};
    // The right click on bone 2's body selects it, and the next right click on empty space opens
    // the bone popup.
    click(250, 100, Qt::RightButton);
    prompts.expect(PromptKind::Popup, "arm_delete");
    click(250, 300, Qt::RightButton);
    EXPECT_EQ(f.model.bone_count, 3);
    ASSERT_EQ(f.model.torque_count, 1);
    EXPECT_EQ(f.model.torques[1].bone1, 2);
    EXPECT_EQ(f.model.torques[1].bone2, 3);
    EXPECT_EQ(f.model.torques[1].level, -1);
    // Bones after the deleted one move down a slot, so old bone 3 now starts at (300,100).
    EXPECT_EQ(bone(2).x[1], 300.0f);
    EXPECT_EQ(bone(4).width, 0) << "the freed slot is empty";
}

TEST_F(Mouse, CaptionsReadAsDocumented)
{
    f.set_client_size(960, 690);
    for (int i = 0; i < 12; ++i)
        add_bone(f.model, {10, float(10 + 20 * i), 40, float(10 + 20 * i)});
    // Bone 12 becomes 57.4 long, which the caption shows rounded as 57.
    f.model.bones[12].x[2] = 10 + 57.4f;
    f.model.torque_count = 2;
    f.model.selection.hit_bone = 12;
    f.draw1(false);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Quillwork\u3000[新規] 960x690 ⇒ 編集中  骨数=12本 トルク設定数=2個 骨長=57"));
    move(312, 140);
    EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("骨長=57  [312,140]"))) << f.windowTitle().toStdString();

    f.doc_name = QStringLiteral("run %2 of 100%");
    f.draw1(false);
    EXPECT_TRUE(f.windowTitle().startsWith(QStringLiteral("Quillwork\u3000[run %2 of 100%] 960x690 ⇒ 編集中")))
        << "a '%' in the name is shown as it is";
    f.doc_name = QStringLiteral("新規");

    f.model.torque_count = 0;
    std::uint32_t now = 1000;
    f.DXTimer1.SetClock([&] { return now; });
    f.mm_clock = [&] { return now; };
    f.exe_exe_click();
    // Eighty-five passes 11 apart reach 1935, still inside the first second; the jump to 2000 adds
    // the 86th tick.
    for (int i = 0; i < 85; ++i) {
        now += 11;
        f.DXTimer1.IdlePass();
    }
    now = 2000;
    f.DXTimer1.IdlePass();  // 86 ticks in 1000 ms, shown from the next tick
    f.DXTimer1.IdlePass();
    EXPECT_EQ(f.windowTitle().toStdString(), QStringLiteral("Quillwork\u3000[新規] 960x690 ⇒ 実行中  骨数=12本  86PPS").toStdString());
    f.exe_exit_click();
}

TEST_F(Mouse, CaptionLengthRoundsHalvesToEven)
{
    struct Case {
        float length;
        int shown;
    };
    // Halves go to the even neighbour: 57.5 shows 58, 56.5 shows 56, 0.5 shows 0 and 1.5 shows 2;
    // other values round to the nearest.
    for (const Case c : {Case{57.4f, 57}, Case{57.5f, 58}, Case{56.5f, 56}, Case{57.6f, 58}, Case{0.5f, 0},
                         Case{1.5f, 2}}) {
        f.file1_new_click();
        add_bone(f.model, {10, 10, 10 + c.length, 10});  // horizontal: the length is exact
        f.model.selection.hit_bone = 1;
        f.draw1(false);
        EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("骨長=%1").arg(c.shown)))
            << c.length << ": " << f.windowTitle().toStdString();
    }
}

struct Run : Mouse {
    std::uint32_t now = 1000;
    void SetUp() override
    {
        Mouse::SetUp();
        f.DXTimer1.SetClock([this] { return now; });
        f.mm_clock = [this] { return now; };
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Each idle pass sees 20 more clock units, so a run advances the same way on every
            // machine.
            now += 20;
            f.DXTimer1.IdlePass();
        }
    }
};

TEST_F(Run, StopKeepsThePoseAndEndRestoresSkeletonAndSize)
{
    add_bone(f.model, {100, 100, 200, 100});
    f.exe_exe->trigger();
    EXPECT_TRUE(f.DXTimer1.Enabled());
    EXPECT_FALSE(f.exe_exe->isEnabled());
    EXPECT_TRUE(f.exe_stop->isEnabled() && f.exe_exit->isEnabled());
    EXPECT_FALSE(f.disp->menuAction()->isEnabled());
    ticks(5);
    f.exe_stop->trigger();
    EXPECT_FALSE(f.DXTimer1.Enabled());
    EXPECT_TRUE(f.exe_exe->isEnabled());
    // Screen y grows downward, so a falling bone's y increases; Stop leaves the bone where the
    // pose has it.
    EXPECT_GT(bone(1).y[1], 100.0f) << "the fallen pose is kept";
    EXPECT_EQ(bone(1).y[1], f.model.pose[1].y[1]);

    const TBone before = bone(1);
    const QSize size = f.client_size();
    f.exe_exe->trigger();
    ticks(5);
    // The window is resized during the run; End must bring back both the size and the skeleton
    // from before Execute.
    f.set_client_size(size.width() - 50, size.height() - 40);
    ticks(2);
    f.exe_exit->trigger();
    EXPECT_EQ(f.client_size(), size);
    EXPECT_EQ(bone(1).y[1], before.y[1]) << "End shows the skeleton as before Execute";
    EXPECT_FALSE(f.exe_stop->isEnabled());
}

TEST_F(Mouse, RunAdvancesFromTheIdleEventLoop)
{
    add_bone(f.model, {100, 100, 200, 100});
    f.exe_exe->trigger();
    QElapsedTimer waited;
    waited.start();
    // The real event loop runs with a 10-second cap until joint 1 has fallen 50 pixels.
    // presented_frames above 1 shows that frames were drawn from the idle loop.
    while (f.model.joints[1].y < 150.0f && waited.elapsed() < 10000)
        QCoreApplication::processEvents();
    EXPECT_GE(f.model.joints[1].y, 150.0f) << "the bone falls while the loop idles";
    EXPECT_GT(f.presented_frames, 1);
    f.exe_stop->trigger();
}

TEST_F(Run, PressGrabsTheLowestNumberedJointInReachAndReleaseLetsGo)
{
    add_bone(f.model, {100, 100, 200, 100});
    add_bone(f.model, {300, 100, 306, 100});
    f.exe_exe->trigger();
    ticks(1);
    // Joints 3 and 4 are each exactly 5 away from (303,104); the lower-numbered joint 3 is the one
    // held.
    press(303, 104);  // within 10 pixels of joints 3 and 4
    EXPECT_TRUE(f.grabbing);
    EXPECT_TRUE(f.model.joints[3].held);
    EXPECT_FALSE(f.model.joints[4].held);
    move(350, 150);
    EXPECT_EQ(f.grab_pos, QPoint(350, 150));
    ticks(1);
    // After one tick, the held joint's ox equals the pointer's x.
    EXPECT_EQ(f.model.joints[3].ox, 350.0f) << "the held joint follows the pointer";
    release(350, 150);
    EXPECT_FALSE(f.grabbing);
    EXPECT_FALSE(f.model.joints[3].held);

    // A press beyond reach of every joint grabs nothing.
    press(150, 300);  // far from every joint
    for (int k = 1; k <= f.model.joint_count; ++k)
        EXPECT_FALSE(f.model.joints[std::size_t(k)].held);
    release(150, 300);
    f.exe_stop_click();
}

}  // namespace
