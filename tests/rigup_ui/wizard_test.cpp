// The installer's wizards on the real pages, driven through their buttons,
// over the in-memory platform with scripted prompts.

#include "engine.h"
#include "rigup/fake_platform.h"
#include "ui/pages.h"
#include "ui/run.h"
#include "ui/sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rigup;
using namespace rigup::ui;
using Numbers = std::vector<int>;

// RecordingPrompts behind the owner-aware interface the sheet uses.
class TestPrompts : public OwnedPrompts {
public:
    // Every prompt is forwarded to this recorder, so the tests read the shown errors, the
    // folder-chooser calls and the scripted folder answers from it.
    RecordingPrompts record;
    // Holds one owner per error, in the same order as record.shown; folder choices add no entry,
    // so the two lists line up only for errors.
    std::vector<QWidget*> owners;
    void ShowError(const std::string& caption, const std::string& text) override
    {
        // Owner() is read before forwarding, so it captures the widget that owns the prompt when
        // the error appears; the refused-folder test expects the folder page here.
        owners.push_back(Owner());
        record.ShowError(caption, text);
    }
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& instruction,
                                            const std::string& root, const std::string& selected) override
    {
        // No owner is recorded for folder choices; the next scripted answer in record decides the
        // result, and nullopt acts as a cancel.
        return record.ChooseFolder(caption, instruction, root, selected);
    }
};

// Has every shortcut section, so the options page offers all three check boxes; its Open entry
// names the file that Finish opens in the installed folder.
const char* const full_setup =
    "[Program]\nTitle=Zolt\n"
    "[Install]\nFolder=Quill\\Zolt\nOpen=Read me.txt\n"
    "[Startmenu]\nGroup=Quillwork\nItem=Zolt,Zolt.exe\n"
    "[Desktop]\nItem=Zolt,Zolt.exe\n"
    "[Sendto]\nItem=Zolt,Zolt.exe\n"
    "[Uninstall]\n";

// Has no Startmenu, Desktop or Sendto section, so the options page has nothing to offer and the
// wizard skips it.
const char* const bare_setup =
    "[Program]\nTitle=Zolt\n"
    "[Install]\nFolder=Quill\\Zolt\n"
    "[Uninstall]\n";

const std::string src = "/media/setup/";
// The destination the folder page proposes, with a trailing separator; the browse test strips that
// slash to get the chooser's preselection.
const std::string dest = "/home/u/.local/opt/Quill/Zolt/";
// Values under this key make Startup treat the run as an update, and a finished uninstall removes
// the key.
const std::string entry_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zolt";

class WizardTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fake medium holds the installer, its setup text and the payload; /home/u and /tmp
        // exist so the default destination and the temporary copy seen in the unattended test have
        // parent folders.
        p.AddFile(src + "Rigup", "installer");
        p.AddFile(src + "Rigup.ini", full_setup);
        p.AddFile(src + "Zolt.exe", "zolt");
        p.AddFile(src + "Read me.txt", "hello");
        p.AddFile(src + "Samples/walk.qdf", "walk");
        p.AddFolder("/home/u");
        p.AddFolder("/tmp");
    }

    void TearDown() override
    {
        // Hides the sheet if a test opened one, so no window outlives the test; the unique_ptr
        // then destroys it along with the fixture.
        if (sheet)
            sheet->hide();
    }

    // Overwrites the setup text written in SetUp, so it must be called before Open.
    void Setup(const char* text) { p.AddFile(src + "Rigup.ini", text); }

    // An earlier installation, as its uninstall entry records it.
    void Installed(const std::string& folder, const std::string& group)
    {
        // Both values mark an earlier installation: the folder and group pages then show them
        // disabled and warn that the target cannot change.
        p.SetValue(RegRoot::LocalMachine, entry_key, "InstallDir", folder);
        p.SetValue(RegRoot::LocalMachine, entry_key, "StartmenuGroup", group);
    }

    // An empty argument builds the install sheet, "/r" the confirmation and "/x" the uninstall, as
    // the tests show; install and uninstall need their prepare step before the sheet is built.
    void Open(const std::string& arguments = "")
    {
        ASSERT_TRUE(e.Startup(arguments));
        switch (e.job()) {
        case Job::Install:
            ASSERT_TRUE(e.PrepareInstall());
            sheet = MakeInstallSheet(e, prompts);
            break;
        case Job::StartUninstall:
            sheet = MakeConfirmSheet(e, prompts);
            break;
        case Job::Uninstall:
            ASSERT_TRUE(e.PrepareUninstall());
            sheet = MakeUninstallSheet(e, prompts);
            break;
        }
        // The sheet must be shown for the visibility checks and for its position to be centred on
        // the screen.
        sheet->show();
    }

    // Install pages are numbered 101 to 105, the confirmation 106, and the uninstall pages 107 and
    // 108.
    int Page() const { return sheet->CurrentPage()->Number(); }
    // A bit set of kBack, kNext and kFinish; zero means no button is enabled, as on a work page.
    int Buttons() const { return sheet->EnabledButtons(); }
    // Clicking the real button runs the same handlers as a user click, including the page's checks
    // before it can be left.
    void Press(QWizard::WizardButton which) { sheet->button(which)->click(); }
    template <typename T>
    T* Control(const char* name) const
    {
        // Searches only the current page, so a control that lives on another page counts as
        // missing, and the failure names both the control and the page.
        T* control = sheet->CurrentPage()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name << " on page " << Page();
        return control;
    }
    QString Text(const char* name) const { return Control<QLabel>(name)->text(); }
    // isVisibleTo the sheet ignores whether the top-level window is shown, so only the control's
    // own hidden state inside the sheet counts.
    bool Shown(const char* name) const { return Control<QWidget>(name)->isVisibleTo(sheet.get()); }
    // Only valid while the current page is a work page, because static_cast does not check the
    // type.
    WorkPage& Work() const { return *static_cast<WorkPage*>(sheet->CurrentPage()); }

    // Presses Next and lets the work page's timer fire, until `last` or a stop.
    Numbers WalkTo(int last)
    {
        // The starting page is included, so walking from 101 to 105 returns every page visited, in
        // order.
        Numbers seen{Page()};
        // The cap of ten entries ends the loop if the pages cycle without ever reaching last.
        while (Page() != last && seen.size() < 10) {
            // Next takes priority; a work page enables no buttons, so firing its timer by hand
            // replaces the event loop and advances the page.
            if (Buttons() & kNext)
                Press(QWizard::NextButton);
            else if (Work().Timer().isActive())
                Work().TimerFired();
            else
                break;
            // A press that leaves the page unchanged, such as a refused folder, ends the walk
            // instead of repeating the press.
            if (Page() == seen.back())
                break;
            seen.push_back(Page());
        }
        return seen;
    }

    FakePlatform p;
    TestPrompts prompts;
    // Declared after p and prompts so both already exist when the engine is constructed from them.
    Engine e{p, prompts};
    // Members are destroyed in reverse order, so the sheet goes before the engine it was built
    // from.
    std::unique_ptr<Sheet> sheet;
};

QString U(const char* text)
{
    // The literals are UTF-8 in the source; converting them this way lets them compare equal to
    // the widget texts.
    return QString::fromUtf8(text);
}

// --- The install wizard ---

TEST_F(WizardTest, InstallWalksThroughFivePagesWithTheirTextsAndButtons)
{
    Open();
    EXPECT_EQ(sheet->windowTitle(), U("Zolt のインストール"));
    EXPECT_FALSE(sheet->windowIcon().isNull());
    // Centred means half of the leftover space on each side: a 1920-wide screen and a 500-wide
    // sheet give x = (1920 - 500) / 2 = 710.
    const QRect screen = sheet->screen()->geometry();
    EXPECT_EQ(sheet->pos(), QPoint((screen.width() - sheet->width()) / 2,
                                   (screen.height() - sheet->height()) / 2));

    ASSERT_EQ(Page(), 101);
    EXPECT_EQ(Text("label1000"), U("Zolt のインストールを開始します"));
    EXPECT_EQ(Buttons(), kNext);
    EXPECT_TRUE(sheet->CancelEnabled());

    Press(QWizard::NextButton);
    ASSERT_EQ(Page(), 102);
    EXPECT_EQ(Text("label1001"), U("Zolt のインストール先を指定して下さい"));
    EXPECT_EQ(Control<QLineEdit>("edit1002")->text(), QString::fromStdString(dest));
    // The folder edit accepts at most 258 characters; the group edit below accepts at most 127.
    EXPECT_EQ(Control<QLineEdit>("edit1002")->maxLength(), 258);
    EXPECT_TRUE(Control<QLineEdit>("edit1002")->isEnabled());
    EXPECT_FALSE(Shown("label1004"));
    EXPECT_EQ(Buttons(), kBack | kNext);

    Press(QWizard::NextButton);
    ASSERT_EQ(Page(), 103);
    EXPECT_EQ(Buttons(), kBack | kNext);
    for (const char* box : {"check1004", "check1007", "check1008"}) {
        EXPECT_TRUE(Control<QCheckBox>(box)->isChecked()) << box;
        EXPECT_TRUE(Control<QCheckBox>(box)->isEnabled()) << box;
    }
    EXPECT_EQ(Control<QLineEdit>("edit1006")->text(), U("Quillwork"));
    EXPECT_EQ(Control<QLineEdit>("edit1006")->maxLength(), 127);
    // The trailing slash typed here is dropped: after the work, the engine state holds "Tools".
    Control<QLineEdit>("edit1006")->setText(U("Tools/"));

    Press(QWizard::NextButton);
    ASSERT_EQ(Page(), 104);
    EXPECT_EQ(Buttons(), 0);
    // Nothing is copied until the single-shot timer fires; the copying happens inside TimerFired,
    // as the checks after it show.
    EXPECT_TRUE(Work().Timer().isActive());
    EXPECT_EQ(Work().Timer().interval(), 300);
    EXPECT_TRUE(Work().Timer().isSingleShot());
    EXPECT_FALSE(p.Exists(dest + "Zolt.exe"));

    Work().TimerFired();
    ASSERT_EQ(Page(), 105);
    EXPECT_FALSE(static_cast<WorkPage*>(sheet->PageAt(3))->Timer().isActive());
    auto* progress = sheet->PageAt(3)->findChild<QProgressBar*>(QStringLiteral("progress1009"));
    EXPECT_EQ(progress->value(), 5);  // every file beside the program
    EXPECT_EQ(progress->maximum(), 5);
    EXPECT_TRUE(p.Exists(dest + "Samples/walk.qdf"));
    EXPECT_EQ(e.state().group, "Tools");
    EXPECT_TRUE(p.HasKey(RegRoot::LocalMachine, entry_key));

    EXPECT_EQ(Buttons(), kFinish);
    EXPECT_FALSE(sheet->CancelEnabled());
    EXPECT_FALSE(Shown("label1011"));
    EXPECT_EQ(sheet->button(QWizard::FinishButton)->text(), U("完了"));  // as the restart note says
    EXPECT_EQ(e.state().exit_code, 0);
    // Cancel is disabled here, so the click does nothing and the sheet stays open.
    Press(QWizard::CancelButton);  // not offered
    EXPECT_TRUE(sheet->isVisible());

    Press(QWizard::FinishButton);
    EXPECT_FALSE(sheet->isVisible());
    // Finish sets exit code 1, while every cancel in these tests leaves it at 0.
    EXPECT_EQ(e.state().exit_code, 1);
    // Finish opens the setup's Open file inside the installed folder and, with no file in use,
    // asks for no restart.
    EXPECT_EQ(p.opened, std::vector<std::string>{dest + "Read me.txt"});
    EXPECT_EQ(p.restarts, 0);
    EXPECT_TRUE(prompts.record.shown.empty());
}

TEST_F(WizardTest, WithoutShortcutSectionsTheOptionsPageIsSkipped)
{
    Setup(bare_setup);
    Open();
    // Page 103 never appears between the folder page and the work page.
    EXPECT_EQ(WalkTo(105), (Numbers{101, 102, 104, 105}));
}

TEST_F(WizardTest, OptionsUncheckedOnTheWayBackSkipTheOptionsPage)
{
    struct Case {
        bool uncheck_all;
        Numbers pages;
    };
    // Clearing all boxes makes Next from 102 jump to 104; clearing only one still lands on 103.
    for (const Case& c : {Case{true, {102, 104}}, Case{false, {102, 103}}}) {
        SCOPED_TRACE(c.uncheck_all);
        // Resetting the sheet and the engine state lets one fixture run several cases; the fake
        // platform keeps its files across them.
        sheet.reset();
        e.state() = {};
        Open();
        EXPECT_EQ(WalkTo(103), (Numbers{101, 102, 103}));
        if (c.uncheck_all) {
            for (const char* box : {"check1004", "check1007", "check1008"})
                Control<QCheckBox>(box)->setChecked(false);
        } else {
            Control<QCheckBox>("check1007")->setChecked(false);
        }
        Press(QWizard::BackButton);
        ASSERT_EQ(Page(), 102);
        Press(QWizard::NextButton);
        // The pair {102, Page()} is compared so a failure shows where Next from the folder page
        // landed.
        EXPECT_EQ((Numbers{102, Page()}), c.pages);
    }
}

TEST_F(WizardTest, UpdateShowsTheStoredFolderAndGroupDisabled)
{
    Installed("/opt/old/Zolt/", "Old group");
    Open();
    Press(QWizard::NextButton);
    ASSERT_EQ(Page(), 102);
    EXPECT_EQ(Control<QLineEdit>("edit1002")->text(), U("/opt/old/Zolt/"));
    // In an update the folder cannot be edited or browsed, and label1004 explains why.
    EXPECT_FALSE(Control<QLineEdit>("edit1002")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>("browse1003")->isEnabled());
    EXPECT_TRUE(Shown("label1004"));
    EXPECT_EQ(Text("label1004"), U("このプログラムは、インストール済です。\n"
                                   "インストール先を変更する場合は、プログラムを一旦削除し、\n"
                                   "改めてインストールし直して下さい"));
    Press(QWizard::NextButton);
    ASSERT_EQ(Page(), 103);
    EXPECT_EQ(Control<QLineEdit>("edit1006")->text(), U("Old group"));
    EXPECT_FALSE(Control<QLineEdit>("edit1006")->isEnabled());
    // The options page's group browse button shares the name browse1003 with the folder page's
    // button.
    EXPECT_FALSE(Control<QPushButton>("browse1003")->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>("check1004")->isEnabled());
}

TEST_F(WizardTest, FileInUseEndsWithTheRestartNote)
{
    // When finish is false, Cancel is pressed, which is enabled here only because a restart is
    // pending; the exit code and the restart count follow the chosen button.
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish);
        sheet.reset();
        e.state() = {};
        p.restarts = 0;
        p.opened.clear();
        // Marking the installed program as in use makes the copy leave a pending restart.
        p.in_use = {dest + "Zolt.exe"};
        Open();
        EXPECT_EQ(WalkTo(105).back(), 105);
        EXPECT_TRUE(e.state().restart_needed);
        EXPECT_TRUE(Shown("label1011"));
        EXPECT_EQ(Buttons(), kFinish);
        EXPECT_TRUE(sheet->CancelEnabled());
        Press(finish ? QWizard::FinishButton : QWizard::CancelButton);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(e.state().exit_code, finish ? 1 : 0);
        EXPECT_EQ(p.restarts, finish ? 1 : 0);
        // With a restart pending, neither button opens the read-me file.
        EXPECT_TRUE(p.opened.empty());
    }
}

TEST_F(WizardTest, RefusedFolderKeepsThePageAndReportsWithTheCaption)
{
    Open();
    Press(QWizard::NextButton);
    // Both the root and a relative path are refused; each keeps page 102 and shows one error
    // captioned with the install title.
    Control<QLineEdit>("edit1002")->setText(U("/"));
    Press(QWizard::NextButton);
    EXPECT_EQ(Page(), 102);
    Control<QLineEdit>("edit1002")->setText(U("relative/place"));
    Press(QWizard::NextButton);
    EXPECT_EQ(Page(), 102);
    ASSERT_EQ(prompts.record.shown.size(), 2u);
    EXPECT_EQ(prompts.record.shown[0].caption, "Zolt のインストール");
    EXPECT_EQ(prompts.record.Texts(),
              (std::vector<std::string>{"ルートディレクトリにはインストールできません",
                                        "ドライブ名を指定して下さい"}));
    // The first error is owned by the folder page, not by the sheet.
    EXPECT_EQ(prompts.owners[0], sheet->PageAt(1));
}

TEST_F(WizardTest, OccupiedFolderWarnsOnceAndLeavesTheGroupEditable)
{
    // A foreign file in the destination makes the first Next warn and stay on the page; a second
    // Next goes through, and the group stays editable because this is not an update.
    p.AddFile(dest + "other.txt", "x");
    Open();
    Press(QWizard::NextButton);
    Press(QWizard::NextButton);
    EXPECT_EQ(Page(), 102);
    ASSERT_EQ(prompts.record.shown.size(), 1u);
    Press(QWizard::NextButton);
    ASSERT_EQ(Page(), 103);
    EXPECT_TRUE(Control<QLineEdit>("edit1006")->isEnabled());
}

TEST_F(WizardTest, BrowseButtonsUseTheFolderChooser)
{
    Open();
    Press(QWizard::NextButton);
    // The answers are used in order: the folder comes back without a trailing slash and is shown
    // with one added; nullopt cancels and leaves the text as it was.
    prompts.record.folder_answers = {std::string("/data/apps"), std::nullopt};
    Control<QPushButton>("browse1003")->click();
    EXPECT_EQ(Control<QLineEdit>("edit1002")->text(), U("/data/apps/"));
    Control<QPushButton>("browse1003")->click();  // cancelled
    EXPECT_EQ(Control<QLineEdit>("edit1002")->text(), U("/data/apps/"));
    ASSERT_EQ(prompts.record.choosers.size(), 2u);
    // The chooser preselects the current folder without its trailing slash.
    EXPECT_EQ(prompts.record.choosers[0].selected, dest.substr(0, dest.size() - 1));
    EXPECT_EQ(prompts.record.choosers[0].instruction, "インストール先の選択");

    Press(QWizard::NextButton);
    ASSERT_EQ(Page(), 103);
    const std::string programs = "/home/u/.local/share/applications/";
    // The group chooser is rooted at the applications folder; its answer is shown relative to that
    // root, and it preselects the root plus the current group.
    prompts.record.folder_answers = {programs + "Games/Quill"};
    Control<QPushButton>("browse1003")->click();
    EXPECT_EQ(Control<QLineEdit>("edit1006")->text(), U("Games/Quill"));
    // Index 2 because the two folder choosers came first.
    EXPECT_EQ(prompts.record.choosers[2].root, programs);
    EXPECT_EQ(prompts.record.choosers[2].selected, programs + "Quillwork");
}

TEST_F(WizardTest, CancelBeforeTheWorkEndsWithExitCodeZero)
{
    // Cancel on every page up to the work page: nothing is copied, the exit code stays 0, and a
    // running work timer is stopped.
    for (int page : {101, 102, 103, 104}) {
        SCOPED_TRACE(page);
        sheet.reset();
        e.state() = {};
        Open();
        WalkTo(page);
        ASSERT_EQ(Page(), page);
        // dynamic_cast gives null on pages that are not work pages, so the timer check runs only
        // for page 104.
        auto* work = dynamic_cast<WorkPage*>(sheet->CurrentPage());
        Press(QWizard::CancelButton);
        EXPECT_FALSE(sheet->isVisible());
        if (work) {
            EXPECT_FALSE(work->Timer().isActive());
        }
        EXPECT_EQ(e.state().exit_code, 0);
        EXPECT_FALSE(p.Exists(dest + "Zolt.exe"));
    }
}

// --- Confirmation and uninstall ---

TEST_F(WizardTest, NextOnTheConfirmationPageActsAsFinish)
{
    // "/r" opens confirmation page 106, and Next closes the sheet with exit code 1.
    Open("/r");
    EXPECT_EQ(sheet->windowTitle(), U("Zolt のアンインストール"));
    ASSERT_EQ(Page(), 106);
    EXPECT_EQ(Text("label1010"), U("Zolt のアンインストールを開始します"));
    EXPECT_EQ(Buttons(), kNext);
    Press(QWizard::NextButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(e.state().exit_code, 1);
}

TEST_F(WizardTest, UninstallRemovesFromItsTimerAndFinishes)
{
    Installed("/opt/Zolt/", "Quillwork");
    p.AddFile("/opt/Zolt/Zolt.exe", "zolt");
    // "/x" starts at page 107, where the removal waits for the work timer.
    Open("/x");
    EXPECT_EQ(sheet->windowTitle(), U("Zolt のアンインストール"));
    ASSERT_EQ(Page(), 107);
    EXPECT_EQ(Text("label1010"), U("アンインストールしています"));
    EXPECT_EQ(Buttons(), 0);
    EXPECT_EQ(Work().Timer().interval(), 300);
    ASSERT_TRUE(Work().Timer().isActive());
    EXPECT_TRUE(p.Exists("/opt/Zolt/Zolt.exe"));
    Work().TimerFired();
    ASSERT_EQ(Page(), 108);
    // The folder itself is removed along with its file, and so is the uninstall key.
    EXPECT_FALSE(p.Exists("/opt/Zolt/"));
    EXPECT_FALSE(p.HasKey(RegRoot::LocalMachine, entry_key));
    EXPECT_EQ(Text("label1010"), U("アンインストールを完了しました"));
    EXPECT_EQ(Buttons(), kFinish);
    EXPECT_FALSE(sheet->CancelEnabled());
    Press(QWizard::FinishButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(e.state().exit_code, 1);
    EXPECT_EQ(p.restarts, 0);
}

// --- Unattended runs ---

TEST_F(WizardTest, UnattendedRunsTakeTheDefaults)
{
    struct Case {
        const char* arguments;
        int exit_code;
    };
    Installed("/opt/Zolt/", "Quillwork");
    p.AddFile("/opt/Zolt/Zolt.exe", "zolt");
    // Each run is unattended, so no pages are shown; across the three runs exactly one command is
    // recorded, launching an installer copy under /tmp with /x.
    for (const Case& c : {Case{"", 1}, Case{"/r", 1}, Case{"/x", 1}}) {
        SCOPED_TRACE(c.arguments);
        Engine run(p, prompts);
        EXPECT_EQ(RunInstaller(run, prompts, c.arguments, true), c.exit_code);
    }
    EXPECT_EQ(p.commands, std::vector<std::string>{"\"/tmp/rigup-fake01/Rigup\" /x"});
    EXPECT_FALSE(p.Exists("/opt/Zolt/"));
    EXPECT_TRUE(prompts.record.shown.empty());
}

TEST_F(WizardTest, UnattendedRefusedNextEndsWithExitCodeZero)
{
    // Unattended, the occupied-folder warning ends the run with exit code 0 instead of waiting for
    // a second Next, and nothing is copied.
    p.AddFile(dest + "other.txt", "x");
    Engine run(p, prompts);
    EXPECT_EQ(RunInstaller(run, prompts, "", true), 0);
    EXPECT_EQ(prompts.record.Texts(),
              std::vector<std::string>{dest + " には、既に別のプログラムがインストール済です。別のフォルダを選択して下さい"});
    EXPECT_FALSE(p.Exists(dest + "Zolt.exe"));
}

TEST(StderrPromptsTest, WritesCaptionAndText)
{
    // A temporary file receives the output so it can be read back; the expected line is the
    // caption and the text joined by ": ", ending in a newline, and the folder chooser returns no
    // answer.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    StderrPrompts prompts(out);
    prompts.ShowError("Zolt のインストール", "ドライブ名を指定して下さい");
    EXPECT_FALSE(prompts.ChooseFolder("c", "i", "", "/x").has_value());
    std::rewind(out);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_STREQ(line, "Zolt のインストール: ドライブ名を指定して下さい\n");
    std::fclose(out);
}

}  // namespace
