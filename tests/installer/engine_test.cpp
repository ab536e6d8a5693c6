// The installer's jobs on the in-memory platform.

#include "engine.h"
#include "rigup/fake_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace rigup;
using Texts = std::vector<std::string>;

// Every section the engine reads is present: a RunLast with its parameters after the first comma,
// a start menu item in a sub-folder with extra comma-separated fields, one Registry line with an
// upper-case root and one with a lower-case root. FinishOpensTheListedFiles edits the Open line by
// its exact text and length, so changing that line changes that test.
const char* const setup_text =
    "[Program]\n"
    "Title=Zolt\n"
    "[Install]\n"
    "Folder=Quill\\Zolt\n"
    "RunLast=Setup\\after.exe,-q now\n"
    "Open=Read me.txt\n"
    "[Startmenu]\n"
    "Group=Quillwork\n"
    "Item=Zolt,Zolt.exe\n"
    "Item=Tools\\Viewer,Viewer.exe,-a,-b\n"
    "[Startup]\n"
    "Item=Watch,Zolt.exe\n"
    "[Desktop]\n"
    "Item=Zolt,Zolt.exe\n"
    "[Sendto]\n"
    "Item=Zolt,Zolt.exe\n"
    "[Uninstall]\n"
    "RunFirst=Zolt.exe,/cleanup\n"
    "Registry=HKEY_CURRENT_USER\\Software\\Quill\\Zolt\n"
    "Registry=hkey_current_user\\Software\\Other\n";

const std::string src = "/media/setup/";
// Folder=Quill\Zolt, with the backslash turned into a slash, is joined to the fake's default
// programs folder. The trailing slash matters because the engine compares folders in this form.
const std::string dest = "/home/u/.local/opt/Quill/Zolt/";
// The Startmenu group folder is made under this folder. It exists before the install, so the
// uninstall tests expect it to stay.
const std::string apps = "/home/u/.local/share/applications/";
// Install writes the uninstall entry under this LocalMachine key, and Startup reads an existing
// entry from it to detect an update.
const std::string entry_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zolt";

// Members are built in the order they are declared, so p and prompts exist before the engine e is
// bound to them. Keep e declared last.
class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        p.AddFile(src + "Rigup", "installer");
        p.AddFile(src + "Rigup.ini", setup_text);
        // The extra true flag is set only on Zolt.exe, and the install test expects the copy of
        // that file not to be read-only.
        p.AddFile(src + "Zolt.exe", "zolt", true);
        p.AddFile(src + "Viewer.exe", "viewer");
        p.AddFile(src + "Read me.txt", "hello");
        p.AddFile(src + "Setup/after.exe", "after");
        p.AddFile(src + "Samples/walk.qdf", "walk");
        // This .svn folder is there to be skipped: the collection ignores dot folders at any
        // depth.
        p.AddFile(src + "Samples/.svn/entries", "svn");
        // Desktop and applications exist before any job runs, so the uninstall must leave them.
        // /tmp is where the fake makes its numbered private folders (rigup-fake01, rigup-fake02,
        // ...).
        p.AddFolder("/home/u/Desktop");
        p.AddFolder(apps);
        p.AddFolder("/tmp");
    }

    // AddFile on an existing path replaces its text. The engine reads the setup file only in
    // Startup, so call this before Start.
    void SetSetup(const std::string& text) { p.AddFile(src + "Rigup.ini", text); }

    // Startup can be called again on the same engine. Each call rereads the setup file and the
    // registry, so tests restart it after changing either one.
    bool Start(const std::string& arguments = "") { return e.Startup(arguments); }

    // These calls follow the order the engine needs. An ASSERT failing inside this void helper
    // returns only from the helper, so the calling test goes on and shows its own failures too.
    void Install()
    {
        ASSERT_TRUE(Start());
        ASSERT_TRUE(e.PrepareInstall());
        ASSERT_TRUE(e.CheckInstallFolder(e.state().install_folder));
        e.RunInstallSteps();
    }

    // Leaves an installed product behind, as a fresh engine would find it.
    void Installed()
    {
        Install();
        // Clearing the run log, the started programs and the prompts means the next job's checks
        // see only what that job did.
        p.log.clear();
        p.runs.clear();
        prompts.shown.clear();
    }

    FakePlatform p;
    RecordingPrompts prompts;
    Engine e{p, prompts};
};

// --- Start-up ---

TEST_F(EngineTest, StartupSplitsTheProgramPathAndReadsTheSetupFile)
{
    ASSERT_TRUE(Start());
    const SetupState& s = e.state();
    // With the fake's default program path /media/setup/Rigup, the path splits at the last slash,
    // and the folder keeps its trailing slash.
    EXPECT_EQ(s.program_folder, src);
    EXPECT_EQ(s.program_file, "Rigup");
    // The setup file is the program path with ".ini" added.
    EXPECT_EQ(s.setup_file, src + "Rigup.ini");
    EXPECT_EQ(s.title, "Zolt");
    // The caption is the title followed by the install suffix. Uninstall jobs use the other
    // suffix, as OneCharacterSelectsTheJob shows.
    EXPECT_EQ(s.caption, "Zolt のインストール");
    EXPECT_EQ(s.install_folder, dest);
    EXPECT_TRUE(s.fresh_install);
    // The group folder is the applications folder, then Group, then a slash.
    EXPECT_EQ(s.group_folder, apps + "Quillwork/");
    EXPECT_EQ(s.startup_folder, "/home/u/.config/autostart/");
    EXPECT_TRUE(s.has_startup && s.use_startmenu && s.use_desktop && s.use_sendto && s.has_uninstall);
}

TEST_F(EngineTest, SetupFileIsNamedAfterTheProgram)
{
    // "Setup.bin" leads to "Setup.ini", so the extension is replaced rather than appended to.
    p.program_path = "/media/setup/Setup.bin";
    p.AddFile(src + "Setup.ini", "[Program]\nTitle=Other\n[Install]\nFolder=O\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(e.state().title, "Other");
    // There is no [Startup] section here, so has_startup is false.
    EXPECT_FALSE(e.state().has_startup);
}

TEST_F(EngineTest, UnusableSetupFileEndsTheRun)
{
    // The three texts are an empty file, a Title without an [Install] Folder, and a Folder without
    // a [Program] Title. Each one must fail.
    const char* bad[] = {"", "[Program]\nTitle=Zolt\n", "[Install]\nFolder=Z\n"};
    for (const char* text : bad) {
        prompts.shown.clear();
        SetSetup(text);
        EXPECT_FALSE(Start());
        ASSERT_EQ(prompts.shown.size(), 1u);
        // The caption is the program file name, not a title.
        EXPECT_EQ(prompts.shown[0].caption, "Rigup");
        EXPECT_EQ(prompts.shown[0].text,
                  "セットアップ情報ファイル /media/setup/Rigup.ini が正しく読込できませんでした");
        // A run that fails at startup leaves exit_code at 0.
        EXPECT_EQ(e.state().exit_code, 0);
    }
}

TEST_F(EngineTest, ProgramFilesFolderAndExistingEntryComeFromTheRegistry)
{
    // The ProgramFilesDir value replaces the default programs folder, and Folder is still joined
    // to it.
    p.SetValue(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
               "/opt/programs");
    ASSERT_TRUE(Start());
    EXPECT_EQ(e.state().install_folder, "/opt/programs/Quill/Zolt/");

    // An existing entry marks an update. Its InstallDir is used as it stands, and its
    // StartmenuGroup overrides Group from the setup file.
    p.SetValue(RegRoot::LocalMachine, entry_key, "InstallDir", "/srv/zolt/");
    p.SetValue(RegRoot::LocalMachine, entry_key, "StartmenuGroup", "Old group");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(e.state().fresh_install);
    EXPECT_EQ(e.state().install_folder, "/srv/zolt/");
    EXPECT_EQ(e.state().group, "Old group");
    EXPECT_EQ(e.state().group_folder, apps + "Old group/");
}

TEST_F(EngineTest, OneCharacterSelectsTheJob)
{
    // The cases show how the job is picked from one character. A single leading slash is skipped,
    // case does not matter, and any text after the letter is ignored. 'r' starts the uninstall
    // copy and 'x' uninstalls. Any other character gives Install, including the 'r' in "-r" and in
    // "//r".
    const std::pair<const char*, Job> cases[] = {
        {"", Job::Install},          {"/r", Job::StartUninstall}, {"/R", Job::StartUninstall},
        {"r", Job::StartUninstall},  {"/Remove all", Job::StartUninstall},
        {"-r", Job::Install},        {"/x", Job::Uninstall},      {"X", Job::Uninstall},
        {"//r", Job::Install},
    };
    for (const auto& [arguments, job] : cases) {
        ASSERT_TRUE(Start(arguments));
        EXPECT_EQ(e.job(), job) << arguments;
        // Both uninstall jobs use the uninstall caption.
        EXPECT_EQ(e.state().caption, job == Job::Install ? "Zolt のインストール" : "Zolt のアンインストール");
    }
}

// --- Collection and the folder check ---

TEST_F(EngineTest, CollectionKeepsListOrderAndSkipsDotFolders)
{
    // A dot file at the top level is kept, because only dot folders are skipped. The link is
    // listed as an entry and not followed into /home/u.
    p.AddFile(src + ".hidden", "dot file");
    p.AddLink(src + "Linked", "/home/u");
    p.AddFolder(src + "Locked");
    p.AddFile(src + "Locked/secret", "s");
    // The unreadable folder adds nothing, neither itself nor its file, and the collection does not
    // fail because of it.
    p.unreadable.insert(src + "Locked");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(e.PrepareInstall());
    Texts paths;
    for (const FileEntry& f : e.state().files)
        paths.push_back(f.path);
    // The entries keep the order in which the fake listed them.
    EXPECT_EQ(paths, (Texts{"Rigup", "Rigup.ini", "Zolt.exe", "Viewer.exe", "Read me.txt",
                            "Setup/after.exe", "Samples/walk.qdf", ".hidden", "Linked"}));
}

TEST_F(EngineTest, NothingToCollectEndsTheInstall)
{
    ASSERT_TRUE(Start());
    // Making the source folder unreadable after Startup leaves nothing to collect, so
    // PrepareInstall returns false after exactly one message.
    p.unreadable.insert("/media/setup");
    EXPECT_FALSE(e.PrepareInstall());
    EXPECT_EQ(prompts.Texts(), Texts{"インストールすべきファイルがありません"});
}

TEST_F(EngineTest, CheckInstallFolderRefusesRootNoDriveAndAnOccupiedFolderOnce)
{
    p.AddFile("/srv/used/file");
    p.AddFile("/srv/dotted/.svn/x");
    p.AddFile("/srv/hidden/.profile");
    ASSERT_TRUE(Start());
    // "", "/" and "/tmp/.." all resolve to the root folder. A relative path gets the drive
    // message. A folder holding only a dot file counts as occupied, and the message names it with
    // a trailing slash.
    const std::pair<const char*, const char*> refused[] = {
        {"/", "ルートディレクトリにはインストールできません"},
        {"", "ルートディレクトリにはインストールできません"},
        {"/tmp/..", "ルートディレクトリにはインストールできません"},
        {"relative/zolt", "ドライブ名を指定して下さい"},
        {"/srv/hidden", "/srv/hidden/ には、既に別のプログラムがインストール済です。別のフォルダを選択して下さい"},
    };
    for (const auto& [text, message] : refused) {
        prompts.shown.clear();
        // fresh_install is set again each round because the occupied-folder check is made only
        // while it is true, and a refusal clears it.
        e.state().fresh_install = true;
        EXPECT_FALSE(e.CheckInstallFolder(text)) << text;
        EXPECT_EQ(prompts.Texts(), Texts{message});
        EXPECT_EQ(prompts.shown[0].caption, "Zolt のインストール");
    }

    prompts.shown.clear();
    e.state().fresh_install = true;
    // A folder whose only content is a dot folder is not occupied.
    EXPECT_TRUE(e.CheckInstallFolder("/srv/dotted"));
    EXPECT_TRUE(e.CheckInstallFolder("/srv/new"));
    // An accepted folder is stored with a trailing slash.
    EXPECT_EQ(e.state().install_folder, "/srv/new/");
    EXPECT_TRUE(prompts.shown.empty());

    // The first refusal of an occupied folder clears fresh_install, so the same folder passes the
    // second time without a new prompt.
    EXPECT_FALSE(e.CheckInstallFolder("/srv/used/"));
    EXPECT_FALSE(e.state().fresh_install);
    EXPECT_TRUE(e.CheckInstallFolder("/srv/used/"));  // warned once
    EXPECT_EQ(prompts.shown.size(), 1u);
}

TEST_F(EngineTest, BrowseButtonsGoThroughTheFolderChooser)
{
    ASSERT_TRUE(Start());
    // The answers are used in order, one per chooser call, and nullopt stands for a cancelled
    // chooser.
    prompts.folder_answers = {"/srv/chosen", std::nullopt, apps + "Games/Puzzles/", apps, "/elsewhere"};
    EXPECT_EQ(e.BrowseInstallFolder("/srv/old/"), "/srv/chosen/");
    EXPECT_EQ(e.BrowseInstallFolder("/srv/old/"), std::nullopt);
    // The group comes back relative to the applications folder, without a trailing slash. Choosing
    // that folder itself, or a folder outside it, gives an empty group.
    EXPECT_EQ(e.BrowseGroup("Quillwork"), "Games/Puzzles");
    EXPECT_EQ(e.BrowseGroup("Quillwork"), "");
    EXPECT_EQ(e.BrowseGroup("Quillwork"), "");
    ASSERT_EQ(prompts.choosers.size(), 5u);
    EXPECT_EQ(prompts.choosers[0].caption, "Zolt のインストール");
    EXPECT_EQ(prompts.choosers[0].instruction, "インストール先の選択");
    // The install-folder chooser gets an empty root, and the current folder without its trailing
    // slash as the selection.
    EXPECT_EQ(prompts.choosers[0].root, "");
    EXPECT_EQ(prompts.choosers[0].selected, "/srv/old");
    EXPECT_EQ(prompts.choosers[2].root, apps);
    // The group chooser is rooted at the applications folder, with the current group selected
    // inside it.
    EXPECT_EQ(prompts.choosers[2].selected, apps + "Quillwork");
}

// --- Install steps ---

TEST_F(EngineTest, InstallCopiesShortcutsEntryAndRunLast)
{
    Install();
    // gtest evaluates the streamed text only when the check fails, so shown[0] is read only when a
    // prompt exists.
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown[0].text;
    for (const char* f : {"Rigup", "Rigup.ini", "Zolt.exe", "Viewer.exe", "Setup/after.exe", "Samples/walk.qdf"})
        EXPECT_EQ(p.FileText(dest + f), p.FileText(src + f)) << f;
    EXPECT_FALSE(p.IsReadOnly(dest + "Zolt.exe"));
    // The skipped .svn folder must not appear in the install folder.
    EXPECT_FALSE(p.Exists(dest + "Samples/.svn"));

    std::vector<std::string> links;
    // The shortcuts are made in this order: startup, start menu, desktop, sendto. Each gets
    // ".lnk". The working folder is the install folder without its trailing slash. The fields
    // after the target are joined with commas into one argument string, and the item's sub-folder
    // (Tools) is kept under the group.
    for (const ShellLink& l : p.shortcuts)
        links.push_back(l.link_path + " -> " + l.target + " [" + l.arguments + "] in " + l.working_folder);
    EXPECT_EQ(links, (Texts{
                         "/home/u/.config/autostart/Watch.lnk -> " + dest + "Zolt.exe [] in " + dest.substr(0, dest.size() - 1),
                         apps + "Quillwork/Zolt.lnk -> " + dest + "Zolt.exe [] in " + dest.substr(0, dest.size() - 1),
                         apps + "Quillwork/Tools/Viewer.lnk -> " + dest + "Viewer.exe [-a,-b] in " + dest.substr(0, dest.size() - 1),
                         "/home/u/Desktop/Zolt.lnk -> " + dest + "Zolt.exe [] in " + dest.substr(0, dest.size() - 1),
                         "/home/u/.local/share/rigup/sendto/Zolt.lnk -> " + dest + "Zolt.exe [] in " + dest.substr(0, dest.size() - 1),
                     }));

    EXPECT_EQ(p.Value(RegRoot::LocalMachine, entry_key, "DisplayName"), "Zolt");
    // The quoted installed program plus " /r" makes the entry start job R.
    EXPECT_EQ(p.Value(RegRoot::LocalMachine, entry_key, "UninstallString"), "\"" + dest + "Rigup\" /r");
    EXPECT_EQ(p.Value(RegRoot::LocalMachine, entry_key, "InstallDir"), dest);
    EXPECT_EQ(p.Value(RegRoot::LocalMachine, entry_key, "StartmenuGroup"), "Quillwork");

    ASSERT_EQ(p.runs.size(), 1u);
    // The RunLast target is resolved inside the install folder, with the backslash turned into a
    // slash. The parameters are everything after the first comma, and the working folder is the
    // target's own folder.
    EXPECT_EQ(p.runs[0].file, dest + "Setup/after.exe");
    EXPECT_EQ(p.runs[0].parameters, "-q now");
    EXPECT_EQ(p.runs[0].folder, dest + "Setup/");
    // Running RunLast is the last logged step of the install.
    EXPECT_EQ(p.log.back(), "run " + dest + "Setup/after.exe");
    EXPECT_FALSE(e.state().restart_needed);
}

TEST_F(EngineTest, OptionsDecideTheShortcutsAndTheGroupIsKeptEvenWhenUnused)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(e.PrepareInstall());
    // With the first two options false and the third true, only the Startup item and the Sendto
    // item are made.
    e.SetOptions(false, false, true, "Other\\");
    e.RunInstallSteps();
    Texts links;
    for (const ShellLink& l : p.shortcuts)
        links.push_back(l.link_path);
    EXPECT_EQ(links, (Texts{"/home/u/.config/autostart/Watch.lnk", "/home/u/.local/share/rigup/sendto/Zolt.lnk"}));
    // The group is stored without its trailing backslash, even though no start menu item was made.
    EXPECT_EQ(p.Value(RegRoot::LocalMachine, entry_key, "StartmenuGroup"), "Other");
}

TEST_F(EngineTest, WithoutUninstallSectionNoEntryIsWritten)
{
    // The setup file has only [Program] and [Install], so no entry is written and no options page
    // is wanted.
    SetSetup("[Program]\nTitle=Zolt\n[Install]\nFolder=Z\n");
    Install();
    EXPECT_FALSE(p.HasKey(RegRoot::LocalMachine, entry_key));
    EXPECT_FALSE(e.OptionsPageWanted());
}

TEST_F(EngineTest, FileInUseWaitsInTheTemporaryFolderAndIsScheduled)
{
    // A preset InstallDir turns this run into an update of dest.
    p.SetValue(RegRoot::LocalMachine, entry_key, "InstallDir", dest);  // an update
    p.AddFile(dest + "Samples/walk.qdf", "old");
    p.in_use.insert(dest + "Samples/walk.qdf");
    // The new line for the waiting file must be appended after these existing lines.
    p.AddFile("/state/rigup/WININIT.INI", "[Rename]\nNUL=/tmp/one\nNUL=/tmp/two\n");
    Install();
    EXPECT_TRUE(prompts.shown.empty());
    // A file in use is not reported as a failure: it only sets restart_needed.
    EXPECT_TRUE(e.state().restart_needed);
    // It waits in a private folder, not at a path anybody could plant.
    const std::string waiting = "/tmp/rigup-fake01/Samples/walk.qdf";
    EXPECT_EQ(p.FileText(waiting), "walk");
    // The old file stays in place until the restart; the scheduled line moves the waiting copy
    // over it.
    EXPECT_EQ(p.FileText(dest + "Samples/walk.qdf"), "old");
    EXPECT_EQ(p.FileText("/state/rigup/WININIT.INI"),
              "[Rename]\nNUL=/tmp/one\nNUL=/tmp/two\n" + dest + "Samples/walk.qdf=" + waiting + "\n");

    // With a restart pending, FinishInstall restarts once and skips the Open files. An attended
    // run ends with exit code 1.
    e.FinishInstall();
    EXPECT_EQ(p.restarts, 1);
    EXPECT_TRUE(p.opened.empty());
    EXPECT_EQ(e.state().exit_code, 1);
}

TEST_F(EngineTest, RestartMovesAreUsedWhereOffered)
{
    // When the platform offers restart moves, the (waiting copy, target) pair goes there, and
    // WININIT.INI is not created.
    p.offers_restart_moves = true;
    p.in_use.insert(dest + "Zolt.exe");
    Install();
    ASSERT_EQ(p.restart_moves.size(), 1u);
    EXPECT_EQ(p.restart_moves[0].first, "/tmp/rigup-fake01/Zolt.exe");
    EXPECT_EQ(p.restart_moves[0].second, dest + "Zolt.exe");
    EXPECT_FALSE(p.Exists("/state/rigup/WININIT.INI"));
}

TEST_F(EngineTest, FailedRewriteLeavesWininitAsItWas)
{
    const std::string old = "[Rename]\nNUL=/tmp/one\n";
    p.AddFile("/state/rigup/WININIT.INI", old);
    ASSERT_TRUE(Start());
    // A write that fails, and a file that cannot be read, both make ScheduleAtRestart return false
    // and leave the old text unchanged.
    p.failing.insert("/state/rigup/WININIT.INI");
    EXPECT_FALSE(e.ScheduleAtRestart("/tmp/x"));
    p.failing.clear();
    p.unreadable.insert("/state/rigup/WININIT.INI");
    EXPECT_FALSE(e.ScheduleAtRestart("/tmp/x"));
    p.unreadable.clear();
    EXPECT_EQ(p.FileText("/state/rigup/WININIT.INI"), old);

    EXPECT_TRUE(e.ScheduleAtRestart("/tmp"));
    // The one-argument form schedules a deletion: a folder gets a DIRNUL line, and a file gets a
    // NUL line, as the uninstall test shows.
    EXPECT_EQ(p.FileText("/state/rigup/WININIT.INI"), old + "DIRNUL=/tmp\n");
}

TEST_F(EngineTest, CopyFailuresAreReportedAndTheRestGoesOn)
{
    // The long name plus dest is one character over max_path, so only this copy fails the length
    // check.
    const std::string long_name = "Samples/" + std::string(60, 'n');
    p.AddFile(src + long_name);
    p.failing.insert(dest + "Viewer.exe");
    p.max_path = (dest + long_name).size() - 1;
    Install();
    // Each failure names the source path, in collection order. The other files are still copied
    // and RunLast still runs.
    EXPECT_EQ(prompts.Texts(), (Texts{src + "Viewer.exe はコピーできませんでした",
                                      src + long_name + " はコピーできませんでした"}));
    EXPECT_TRUE(p.IsFile(dest + "Read me.txt"));
    EXPECT_EQ(p.runs.size(), 1u);
}

TEST_F(EngineTest, FinishTellsFailuresAndRestartsApartOnlyWhenUnattended)
{
    struct Case {
        const char* name;
        bool unattended;
        // A plain function pointer is enough because dest is at namespace scope, so the lambdas
        // capture nothing.
        void (*spoil)(FakePlatform&);
        int exit_code;
        int restarts;
    };
    // When unattended, nothing is restarted. Exit code 1 means clean, 3 means a restart is needed,
    // and 2 means a copy failed, which wins over a file in use. When attended, the exit code stays
    // 1 and a file in use causes a restart.
    const Case cases[] = {
        {"clean", true, [](FakePlatform&) {}, 1, 0},
        {"a copy failed", true, [](FakePlatform& f) { f.failing.insert(dest + "Viewer.exe"); }, 2, 0},
        {"a file in use", true, [](FakePlatform& f) { f.in_use.insert(dest + "Viewer.exe"); }, 3, 0},
        {"in use and a copy failed", true,
         [](FakePlatform& f) {
             f.in_use.insert(dest + "Viewer.exe");
             f.failing.insert(dest + "Zolt.exe");
         },
         2, 0},
        {"in use, attended", false, [](FakePlatform& f) { f.in_use.insert(dest + "Viewer.exe"); }, 1, 1},
        {"a copy failed, attended", false, [](FakePlatform& f) { f.failing.insert(dest + "Viewer.exe"); }, 1, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh platform, prompts and engine, so no state carries over
        // between cases.
        FakePlatform fake;
        RecordingPrompts shown;
        Engine run(fake, shown);
        fake.AddFile(src + "Rigup", "installer");
        fake.AddFile(src + "Rigup.ini", setup_text);
        fake.AddFile(src + "Zolt.exe", "zolt");
        fake.AddFile(src + "Viewer.exe", "viewer");
        fake.AddFile(src + "Setup/after.exe", "after");
        fake.AddFile(src + "Read me.txt", "hello");
        // The spoiling is done before Startup, so it is in place for the whole run.
        c.spoil(fake);
        run.SetUnattended(c.unattended);
        ASSERT_TRUE(run.Startup("")) << c.name;
        ASSERT_TRUE(run.PrepareInstall());
        ASSERT_TRUE(run.CheckInstallFolder(run.state().install_folder));
        run.RunInstallSteps();
        run.FinishInstall();
        EXPECT_EQ(run.state().exit_code, c.exit_code) << c.name;
        EXPECT_EQ(fake.restarts, c.restarts) << c.name;
        if (c.exit_code == 3) {
            // Only an unattended run that needs a restart tells the user so, in this single
            // message.
            EXPECT_EQ(shown.Texts(), Texts{"インストールを完了するには再起動が必要です"}) << c.name;
        }
    }
}

TEST_F(EngineTest, ProgressCountsEveryFile)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(e.PrepareInstall());
    std::vector<std::size_t> seen;
    e.RunInstallSteps([&](std::size_t done) { seen.push_back(done); });
    // The progress callback gets the running count, one call per collected file. SetUp's seven
    // files count here; Samples/.svn is left out.
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(EngineTest, FinishOpensTheListedFiles)
{
    std::string text = setup_text;
    // 17 is the length of "Open=Read me.txt\n": 5 + 11 + 1.
    text.replace(text.find("Open=Read me.txt\n"), 17,
                 "Open=Read me.txt\nOpen=Missing.txt\nOpen=\nOpen=Never.txt\n");
    SetSetup(text);
    Install();
    e.FinishInstall();
    // A missing file is reported and the next one is tried. The empty value ends the list, so
    // Never.txt is never opened.
    EXPECT_EQ(p.opened, Texts{dest + "Read me.txt"});
    EXPECT_EQ(prompts.Texts(), Texts{"指定されたﾌｧｲﾙ " + dest + "Missing.txt は実行できませんでした"});
    EXPECT_EQ(p.restarts, 0);
    EXPECT_EQ(e.state().exit_code, 1);
}

// --- Setup-file lines seen through the engine ---

TEST_F(EngineTest, MalformedLinesAreReportedPerLookup)
{
    SetSetup("[Program]\nTitle=Zolt\n[Install]\nFolder=Z\n"
             "[Desktop]\nItem=Zolt,Zolt.exe\nItem broken\nItem=NoComma\nItem=Viewer,Viewer.exe\n");
    ASSERT_TRUE(Start());
    prompts.shown.clear();
    // Here the shortcut section is processed directly, outside a full install.
    e.ProcessShortcutSection("Desktop", "/home/u/Desktop/", true);
    // Four lookups pass the broken line; the item without a comma is skipped.
    EXPECT_EQ(prompts.Texts(), (Texts{"書式に不備あり", "書式に不備あり",
                                      "セットアップ情報ファイルの書式に不備があります", "書式に不備あり",
                                      "書式に不備あり"}));
    // Both well-formed items still get their shortcuts despite the messages.
    EXPECT_EQ(p.shortcuts.size(), 2u);
    EXPECT_EQ(prompts.shown[0].caption, "Zolt のインストール");
}

TEST_F(EngineTest, EmptyValueEndsTheListAndFailedStartsAreReported)
{
    // In RunLast, a.exe runs with "x", and gone.exe is missing and reported. The empty value ends
    // the list, so b.exe never runs although it exists.
    SetSetup("[Program]\nTitle=Zolt\n[Install]\nFolder=Z\nRunLast=a.exe,x\nRunLast=gone.exe\n"
             "RunLast=\nRunLast=b.exe\n");
    ASSERT_TRUE(Start());
    // The install folder is known only after Startup, so the programs are placed afterwards.
    p.AddFile(e.state().install_folder + "a.exe");
    p.AddFile(e.state().install_folder + "b.exe");
    e.RunListedPrograms("Install", "RunLast");
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0].parameters, "x");
    EXPECT_EQ(prompts.Texts(),
              Texts{"指定されたﾌｧｲﾙ " + e.state().install_folder + "gone.exe は実行できませんでした"});
}

// --- Job R ---

TEST_F(EngineTest, JobRCopiesItselfIntoAPrivateFolderAndStartsOnlyThatCopy)
{
    Installed();
    // Job R runs from the installed program.
    p.program_path = dest + "Rigup";
    ASSERT_TRUE(Start("/r"));
    e.state().exit_code = 1;
    e.StartUninstallCopy();
    EXPECT_EQ(p.FileText("/tmp/rigup-fake01/Rigup"), "installer");
    EXPECT_EQ(p.FileText("/tmp/rigup-fake01/Rigup.ini"), setup_text);
    // The quoted private copy plus " /x" is started as one command line.
    EXPECT_EQ(p.commands, Texts{"\"/tmp/rigup-fake01/Rigup\" /x"});
    EXPECT_FALSE(p.Exists("/state/rigup/WININIT.INI"));  // job X removes its own copy
    // An attended job R does not wait for the copy, so it leaves exit_code as it was.
    EXPECT_EQ(e.state().exit_code, 1);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(EngineTest, JobRStartsNothingWhenAStepFails)
{
    struct Case {
        const char* what;
        void (*spoil)(FakePlatform&);
    };
    // Each case breaks one step of job R: making the private folder, copying either file, or
    // starting the copy.
    const Case cases[] = {
        {"no private folder", [](FakePlatform& f) { f.private_folder_fails = true; }},
        {"program not copied", [](FakePlatform& f) { f.failing.insert("/tmp/rigup-fake01/Rigup"); }},
        {"setup file not copied", [](FakePlatform& f) { f.failing.insert("/tmp/rigup-fake01/Rigup.ini"); }},
        {"start fails", [](FakePlatform& f) { f.start_command_fails = true; }},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        RecordingPrompts shown;
        Engine job(fake, shown);
        fake.AddFile("/media/setup/Rigup.ini", setup_text);
        fake.AddFile(dest + "Rigup", "installer");
        fake.AddFile(dest + "Rigup.ini", setup_text);
        fake.SetValue(RegRoot::LocalMachine, entry_key, "InstallDir", dest);
        fake.program_path = dest + "Rigup";
        c.spoil(fake);
        ASSERT_TRUE(job.Startup("/r")) << c.what;
        job.state().exit_code = 1;
        job.StartUninstallCopy();
        // Every failure ends the same way: one message with the uninstall caption, exit code 0, no
        // command started, and the private folder removed.
        EXPECT_EQ(shown.Texts(), Texts{"アンインストール用のプログラムの実行に失敗しました"}) << c.what;
        EXPECT_EQ(shown.shown[0].caption, "Zolt のアンインストール");
        EXPECT_EQ(job.state().exit_code, 0) << c.what;
        EXPECT_TRUE(fake.commands.empty()) << c.what;
        EXPECT_FALSE(fake.Exists("/tmp/rigup-fake01")) << c.what;  // nothing left behind
    }
}

TEST_F(EngineTest, UnattendedJobRWaitsForJobXAndReturnsItsResult)
{
    Installed();
    p.program_path = dest + "Rigup";
    // An unattended job R waits for job X and takes its result as the exit code.
    e.SetUnattended(true);
    ASSERT_TRUE(Start("/r"));
    for (int result : {1, 0, 2}) {
        p.command_result = result;
        e.state().exit_code = 1;
        e.StartUninstallCopy();
        EXPECT_EQ(e.state().exit_code, result);
    }
    // Each StartUninstallCopy makes a new private folder, so the third call uses rigup-fake03.
    EXPECT_EQ(p.log.back(), "run \"/tmp/rigup-fake03/Rigup\" /x");
}

// --- Job X ---

class UninstallTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The product is installed first. Then the product's own registry key gets a sub-key, a
        // user file and a dot folder are added to dest, and the program runs from /tmp, as the job
        // R copy would.
        Installed();
        p.SetValue(RegRoot::CurrentUser, "Software\\Quill\\Zolt\\Recent\\Files", "1", "a.qdf");
        p.SetValue(RegRoot::CurrentUser, "Software\\Quill\\Zolt\\Window", "x", "1");
        // This key matches the lower-case Registry line but must survive.
        p.SetValue(RegRoot::CurrentUser, "Software\\Other", "keep", "1");
        p.AddFile(dest + "Samples/mine.qdf", "user's file");
        p.AddFile(dest + ".cache/data", "dot");
        p.program_path = "/tmp/Rigup";
        p.AddFile("/tmp/Rigup", "installer");
        p.AddFile("/tmp/Rigup.ini", setup_text);
    }

    void Uninstall()
    {
        ASSERT_TRUE(Start("/x"));
        ASSERT_TRUE(e.PrepareUninstall());
        e.RunRemovalSteps();
    }
};

TEST_F(UninstallTest, RemovesEverythingAndReportsWhatStays)
{
    Uninstall();
    ASSERT_FALSE(p.log.empty());
    // RunFirst runs before anything is removed, from the install folder, with the parameters after
    // its comma.
    EXPECT_EQ(p.log.front(), "run " + dest + "Zolt.exe");
    EXPECT_EQ(p.runs[0].parameters, "/cleanup");
    // The user's mine.qdf is removed too. Only dest itself and its dot folder remain, so dest is
    // reported as not removed.
    EXPECT_EQ(p.Below(dest), (Texts{dest.substr(0, dest.size() - 1), dest + ".cache", dest + ".cache/data"}));
    EXPECT_FALSE(p.Exists(apps + "Quillwork"));
    EXPECT_TRUE(p.Exists(apps));
    // Folders the install made go when empty; those that were there stay.
    EXPECT_TRUE(p.Exists("/home/u/Desktop"));
    EXPECT_FALSE(p.Exists("/home/u/.config"));
    EXPECT_FALSE(p.Exists("/home/u/.local/share/rigup"));
    EXPECT_TRUE(p.Exists(dest + ".cache/data"));
    EXPECT_FALSE(p.Exists("/home/u/Desktop/Zolt.lnk"));
    EXPECT_FALSE(p.Exists("/home/u/.config/autostart/Watch.lnk"));
    EXPECT_FALSE(p.Exists("/home/u/.local/share/rigup/sendto/Zolt.lnk"));
    // The Registry key is removed with its sub-keys, while its parent key stays.
    EXPECT_FALSE(p.HasKey(RegRoot::LocalMachine, entry_key));
    EXPECT_FALSE(p.HasKey(RegRoot::CurrentUser, "Software\\Quill\\Zolt"));
    EXPECT_TRUE(p.HasKey(RegRoot::CurrentUser, "Software\\Quill"));
    EXPECT_TRUE(p.HasKey(RegRoot::CurrentUser, "Software\\Other"));
    // The lower-case Registry line is reported as written, and its key stays.
    EXPECT_EQ(prompts.Texts(), (Texts{dest + " は削除できませんでした",
                                      "hkey_current_user\\Software\\Other は削除できませんでした"}));
    EXPECT_EQ(prompts.shown[0].caption, "Zolt のアンインストール");
}

TEST_F(UninstallTest, EveryFailureIsReportedAndTheRemovalGoesOn)
{
    p.AddFile(dest + "locked.dat");
    p.failing.insert(dest + "locked.dat");
    p.in_use.insert(dest + "Zolt.exe");
    p.failing.insert(apps + "Quillwork/Zolt.lnk");
    p.failing.insert(apps + "Quillwork");
    p.failing_keys.insert("HKEY_LOCAL_MACHINE\\" + entry_key);
    p.failing_keys.insert("HKEY_CURRENT_USER\\Software\\Quill\\Zolt\\Window");
    p.failing_starts.insert(dest + "Zolt.exe");
    Uninstall();
    // Every failure is reported in step order, and removal goes on after each one. The Registry
    // failure names the key as written in the setup file, not the sub-key that failed.
    EXPECT_EQ(prompts.Texts(), (Texts{
                                   "指定されたﾌｧｲﾙ " + dest + "Zolt.exe は実行できませんでした",
                                   dest + "locked.dat は削除できませんでした",
                                   dest + " は削除できませんでした",
                                   apps + "Quillwork/Zolt.lnk は削除できませんでした",
                                   apps + "Quillwork/ は削除できませんでした",
                                   "アンインストール情報は削除できませんでした",
                                   "HKEY_CURRENT_USER\\Software\\Quill\\Zolt は削除できませんでした",
                                   "hkey_current_user\\Software\\Other は削除できませんでした",
                               }));
    EXPECT_TRUE(e.state().restart_needed);
    // The program in use is scheduled for deletion at restart with a NUL line.
    EXPECT_EQ(p.FileText("/state/rigup/WININIT.INI"), "[Rename]\nNUL=" + dest + "Zolt.exe\n");
    EXPECT_FALSE(p.Exists(dest + "Viewer.exe"));
    EXPECT_FALSE(p.Exists("/home/u/Desktop/Zolt.lnk"));
}

TEST_F(UninstallTest, LinksAreRemovedAsLinks)
{
    p.AddFile("/home/u/notes.txt", "keep");
    p.AddFolder("/home/u/Projects/deep");
    // Links inside dest point at folders holding user data, and their targets must survive.
    p.AddLink(dest + "Home", "/home/u");
    p.AddLink(dest + "Samples/Projects", "/home/u/Projects");
    Uninstall();
    EXPECT_FALSE(p.Exists(dest + "Home"));
    // Samples goes once its files and its link are removed.
    EXPECT_FALSE(p.Exists(dest + "Samples"));
    EXPECT_EQ(p.FileText("/home/u/notes.txt"), "keep");
    EXPECT_TRUE(p.Exists("/home/u/Projects/deep"));
}

TEST_F(UninstallTest, EmptyGroupLeavesTheProgramsFolderAlone)
{
    p.SetValue(RegRoot::LocalMachine, entry_key, "StartmenuGroup", "");
    p.AddFolder(apps + "Empty other");
    p.AddFile(apps + "Zolt.lnk");
    p.AddFile(apps + "Tools/Viewer.lnk");
    ASSERT_TRUE(Start("/x"));
    // An empty stored group makes the group folder the applications folder itself.
    EXPECT_EQ(e.state().group_folder, apps);
    ASSERT_TRUE(e.PrepareUninstall());
    e.RunRemovalSteps();
    EXPECT_FALSE(p.Exists(apps + "Zolt.lnk"));
    EXPECT_FALSE(p.Exists(apps + "Tools"));  // the items' own sub-folder, emptied
    // Only the items and their own emptied sub-folder are removed. Unrelated folders and the
    // applications folder stay.
    EXPECT_TRUE(p.Exists(apps + "Empty other"));
    EXPECT_TRUE(p.IsFolder(apps));
}

TEST_F(UninstallTest, GroupThatClimbsOutIsNotRemoved)
{
    // A group of ".." would point at the applications folder's parent, and this empty folder there
    // must survive.
    p.SetValue(RegRoot::LocalMachine, entry_key, "StartmenuGroup", "..");
    p.AddFolder("/home/u/.local/share/empty");
    Uninstall();
    EXPECT_TRUE(p.Exists("/home/u/.local/share/empty"));
}

TEST_F(UninstallTest, NothingToRemoveEndsTheRun)
{
    // The cases are a folder that does not exist, the root folder and a relative path. Each fails
    // PrepareUninstall with one message and exit code 0.
    const char* folders[] = {"/srv/gone/", "/", "relative/"};
    for (const char* folder : folders) {
        prompts.shown.clear();
        p.SetValue(RegRoot::LocalMachine, entry_key, "InstallDir", folder);
        ASSERT_TRUE(Start("/x"));
        EXPECT_FALSE(e.PrepareUninstall()) << folder;
        EXPECT_EQ(prompts.Texts(), Texts{"アンインストールすべきファイルがありません"});
        EXPECT_EQ(e.state().exit_code, 0);
    }
}

TEST_F(UninstallTest, WithoutEntryTheDefaultFolderIsUsedAndTheEntryReported)
{
    // Deleting the entry before Startup makes Startup fall back to the default folder, which is
    // still dest, so removal goes ahead.
    ASSERT_EQ(e.DeleteRegistryTree(RegRoot::LocalMachine, entry_key), reg_ok);
    Uninstall();
    EXPECT_EQ(e.state().install_folder, dest);
    EXPECT_FALSE(p.Exists(dest + "Zolt.exe"));
    // The missing entry is reported as the second message.
    EXPECT_EQ(prompts.Texts()[1], "アンインストール情報は削除できませんでした");
}

TEST_F(UninstallTest, RegistryTreeRefusesTheWholeRoot)
{
    // An empty key name would mean the whole root, so it is refused and deletes nothing.
    EXPECT_EQ(e.DeleteRegistryTree(RegRoot::CurrentUser, ""), reg_bad_name);
    EXPECT_TRUE(p.HasKey(RegRoot::CurrentUser, "Software\\Other"));
    EXPECT_EQ(e.DeleteRegistryTree(RegRoot::CurrentUser, "Software\\Missing"), reg_not_found);
}

}  // namespace
