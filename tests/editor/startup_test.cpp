/*
 * Checks the main form straight after start(). This covers the default menu checks and timer
 * state, the edit-state menus and caption, the window size relative to the screen, loading of the
 * default background picture, file new during a run, help and about-box handling, and the menu
 * captions. Shell, help and prompt requests are not carried out but recorded by the fixture's
 * shell, help and prompts objects, and the tests read those records back. Tests that script a
 * prompt call prompts.expect before the action that shows it.
 */
#include <QPointer>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include "editor/client_view.h"

#include "editor/about.h"
#include "form_fixture.h"

namespace {

using namespace zolt;
using namespace zolt::testing_support;

using StartUp = FormFixture;

TEST_F(StartUp, ShowsTheDefaultsInTheMenus)
{
    TForm1& f = start();
    // The defaults match the settings table: speed item 4 gives an interval of 2, width item 3
    // gives width 5, and gravity item 1 gives gravity 1.
    EXPECT_TRUE(f.cpu_items[4]->isChecked());
    EXPECT_TRUE(f.bswid_items[3]->isChecked());
    EXPECT_TRUE(f.gravity_items[1]->isChecked());
    for (int i : {1, 2, 3, 5})
        EXPECT_FALSE(f.cpu_items[std::size_t(i)]->isChecked()) << i;
    EXPECT_EQ(f.DXTimer1.Interval(), 2u);
    EXPECT_FALSE(f.DXTimer1.Enabled());
    EXPECT_FALSE(f.DXTimer1.ActiveOnly());
    EXPECT_EQ(f.model.settings.base_width, 5);
    EXPECT_EQ(f.model.settings.speed, 4);
    EXPECT_FALSE(f.set1_friction->isChecked());
    EXPECT_FALSE(f.set1_resistance->isChecked());
    EXPECT_FALSE(f.set1_edge->isChecked());
}

TEST_F(StartUp, IsInTheEditStateWithTheEditCaption)
{
    TForm1& f = start();
    EXPECT_TRUE(f.disp->menuAction()->isEnabled());
    EXPECT_TRUE(f.exe->menuAction()->isEnabled());
    EXPECT_TRUE(f.exe_exe->isEnabled());
    EXPECT_FALSE(f.exe_stop->isEnabled());
    EXPECT_FALSE(f.exe_exit->isEnabled());
    const QSize c = f.client_size();
    // The caption includes the client area size, so the expected text is built from client_size()
    // rather than fixed numbers.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Quillwork\u3000[新規] %1x%2 ⇒ 編集中  骨数=0本 トルク設定数=0個 骨長=0")
                                   .arg(c.width())
                                   .arg(c.height()));
    EXPECT_TRUE(f.bg_present);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(StartUp, TakesThreeQuartersOfTheScreenCentred)
{
    // Three quarters of 1283 x 962 is 962.25 x 721.5, truncated to 962 x 721. Centring then gives
    // (160, 120).
    shell.screen = QSize(1283, 962);
    TForm1& f = start();
    EXPECT_EQ(f.frameGeometry().size(), QSize(962, 721));
    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint((1283 - 962) / 2, (962 - 721) / 2));
    // Both drawing surfaces are sized to the whole screen, not to the window.
    EXPECT_EQ(f.DXDraw1.Surface().Width(), 1283);
    EXPECT_EQ(f.DXDraw2.Surface().Height(), 962);
}

TEST_F(StartUp, NewSizesTheWindowWhereTheUserPutIt)
{
    shell.screen = QSize(1283, 962);
    TForm1& f = start();
    f.show();
    const QPoint placed(37, 51);
    f.move(placed);
    f.resize(400, 300);

    f.file1_new->trigger();

    // File new restores the three-quarter size but keeps the position the user chose instead of
    // centring again.
    EXPECT_EQ(f.frameGeometry().size(), QSize(962, 721));
    EXPECT_EQ(f.pos(), placed);
}

TEST_F(StartUp, MissingDefaultPictureIsReportedOnceAndLeavesBlack)
{
    // Removing the picture from shell.dir before start() forces the load to fail, and the message
    // prompt is expected in advance.
    QFile::remove(shell.dir + "Default.jpg");
    prompts.expect(PromptKind::Message);
    TForm1& f = start();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0], QStringLiteral("背景ファイルを開けませんでした。"));
    EXPECT_FALSE(f.bg_present);
    EXPECT_EQ(f.doc_name, QStringLiteral("新規"));
    f.DXDraw1.Surface().Canvas().Release();
    // With no picture, the client area is expected to be black.
    EXPECT_EQ(f.DXDraw1.Surface().image().pixel(10, 10) & 0xFFFFFF, 0u);
}

TEST_F(StartUp, DefaultPictureIsStretchedOverTheClientArea)
{
    TForm1& f = start();
    f.DXDraw1.Surface().Canvas().Release();
    const QImage& shown = f.DXDraw1.Surface().image();
    // Our default picture is a dark blue-green: never black, never white.
    const QRgb p = shown.pixel(f.client_size().width() - 2, f.client_size().height() - 2);
    EXPECT_GT(qBlue(p), 20);
    EXPECT_LT(qRed(p), 200);
    EXPECT_GT(f.presented_frames, 0);
}

TEST_F(StartUp, NewDuringARunEndsItAndEmptiesTheModel)
{
    TForm1& f = start();
    // Puts the form into a running state by hand, with bones, a torque, resistance on, run menus
    // and the timer enabled.
    f.model.bone_count = 2;
    f.model.bones[1].x[1] = 5;
    f.model.torque_count = 1;
    f.model.torques[1] = {1, 1, 2, 2, 3};
    f.set1_resistanceClick();
    f.set_run_menus();
    f.DXTimer1.SetEnabled(true);

    f.file1_new->trigger();

    EXPECT_FALSE(f.DXTimer1.Enabled());
    EXPECT_EQ(f.model.bone_count, 0);
    EXPECT_EQ(f.model.torque_count, 0);
    EXPECT_EQ(f.model.bones[1].x[1], 0.0f);
    EXPECT_EQ(f.model.torques[1].level, 0);
    EXPECT_TRUE(f.exe_exe->isEnabled());
    EXPECT_FALSE(f.exe_stop->isEnabled());
    EXPECT_TRUE(f.disp->menuAction()->isEnabled());
    EXPECT_FALSE(f.model.settings.resistance);
    EXPECT_EQ(f.model.settings.damping, 1.0f);
    EXPECT_FALSE(f.set1_resistance->isChecked());
    // The timer interval is expected to keep its default of 2 after file new.
    EXPECT_EQ(f.DXTimer1.Interval(), 2u);
}

TEST_F(StartUp, F1ReachesTheHelpAlsoWhileRunning)
{
    TForm1& f = start();
    f.show();
    QTest::keyClick(f.client_view(), Qt::Key_F1);
    f.set_run_menus();
    f.DXTimer1.SetEnabled(true);
    QTest::keyClick(f.client_view(), Qt::Key_F1);
    f.DXTimer1.SetEnabled(false);
    f.help_help->trigger();
    // Three requests are expected: F1 while editing, F1 while the timer runs, and the help menu
    // item.
    EXPECT_EQ(help.requests, QStringList({"Zolt.hlp", "Zolt.hlp", "Zolt.hlp"}));
}

TEST_F(StartUp, AboutBoxIsAFreshDialogEachTime)
{
    TForm1& f = start();
    for (int i = 0; i < 2; ++i) {
        // Each about box needs its own scripted modal answer.
        prompts.expect(PromptKind::Modal);
        f.help_version->trigger();
    }
    ASSERT_EQ(prompts.modal_titles.size(), 2);
    EXPECT_EQ(prompts.modal_titles[0], QStringLiteral("バージョン情報"));
    EXPECT_EQ(prompts.modal_titles[1], QStringLiteral("バージョン情報"));
    // After both boxes close, no TForm2 remains as a child of the form.
    EXPECT_TRUE(f.findChildren<TForm2*>().isEmpty()) << "each box is freed when it closes";
}

TEST(AboutBox, HasTheFixedLayout)
{
    // Constructed with no parent, so the box is tested as a standalone dialog.
    TForm2 box(nullptr);
    EXPECT_EQ(box.size(), QSize(258, 109));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(box.Button1->geometry(), QRect(88, 80, 81, 25));
    EXPECT_EQ(box.Button1->text(), QStringLiteral("OK"));
    auto* title = box.findChild<QLabel*>("Label1");
    auto* version = box.findChild<QLabel*>("Label2");
    ASSERT_TRUE(title && version);
    EXPECT_EQ(title->text(), QStringLiteral("Quillwork"));
    EXPECT_EQ(title->pos(), QPoint(16, 16));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(version->text(), QStringLiteral("Version 3.28"));
    EXPECT_EQ(version->pos(), QPoint(176, 24));
    box.show();
    QTest::mouseClick(box.Button1, Qt::LeftButton);
    // The OK button accepts the dialog and hides it.
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(StartUp, LatestVersionOpensTheDownloadPage)
{
    TForm1& f = start();
    f.Update1->trigger();
    ASSERT_EQ(shell.opened.size(), 1u);
    // Only the scheme of the single opened URL is checked.
    EXPECT_EQ(shell.opened[0].scheme(), QStringLiteral("https"));
}

TEST_F(StartUp, MenuTreeHasTheCaptions)
{
    TForm1& f = start();
    struct Item {
        const char* name;
        const char* caption;
    };
    // Each entry pairs an action's object name with its expected caption, and the lookup fails if
    // any name is missing.
    const Item items[] = {
        {"file1_new", "新規作成"}, {"file1_open", "開く"}, {"file1_bg_open", "背景を開く"}, {"file1_save", "保存"},
        {"file1_exit", "終了"}, {"disp_kousa", "接触判定"}, {"disp_trque", "トルク"}, {"exe_exe", "実行"},
        {"exe_stop", "中断"}, {"exe_exit", "終了"}, {"set1_bscol", "基本色"}, {"set1_friction", "摩擦力"},
        {"set1_resistance", "抵抗力"}, {"set1_edge", "骨端反発"}, {"set1_onTop", "最前面表示"},
        {"help_help", "ヘルプ"}, {"help_version", "バージョン情報"}, {"Update1", "最新版"},
        {"hinge_stay", "位置固定"}, {"arm_color", "色"}, {"arm_delete", "削除"}, {"arm_kousa", "接触判定"},
        {"arm_cancel", "キャンセル"}, {"trq1_trq_m5", "-5"}, {"set1_gravity_0", "0"}, {"arm_width_5", "5"},
    };
    for (const Item& it : items) {
        auto* a = f.findChild<QAction*>(QString::fromLatin1(it.name));
        ASSERT_TRUE(a) << it.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(it.caption)) << it.name;
    }
    // The menu bar's top-level captions must appear in this exact order.
    const QStringList bar = {"ファイル", "表示", "実行", "設定", "ヘルプ"};
    QStringList shown;
    for (QAction* a : f.menuBar()->actions())
        shown << a->text();
    EXPECT_EQ(shown, bar);
}

}  // namespace
