// Hostile folders on the real Linux layer: links, "..", folders that cannot
// be listed, special files and names that climb out. The user's files (the
// trap) must come through every case byte for byte.

#include "engine.h"
#include "rigup/fake_platform.h"
#include "platform/linux/linux_platform.h"

#include "sandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace rigup;
using namespace rigup_test;

// The backslash Folder value lands under the home folder's .local/opt (see dest), with one
// start-menu group and item and an empty Uninstall section.
const char* const setup_text =
    "[Program]\nTitle=Zolt\n"
    "[Install]\nFolder=Quill\\Zolt\n"
    "[Startmenu]\nGroup=Quillwork\nItem=Zolt,zolt\n"
    "[Uninstall]\n";

// Builds install media and a home folder under the sandbox root, then records the user's files so
// every test can demand they come through unchanged.
class Containment : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        media = root / "media";
        home = root / "home";
        dest = home / ".local/opt/Quill/Zolt";
        // The installer and the program are stub shell scripts that exit 0; the sample has known
        // bytes to compare after copying.
        Write(media / "rigup", "#!/bin/sh\nexit 0\n", exec);
        Write(media / "rigup.ini", setup_text);
        Write(media / "zolt", "#!/bin/sh\nexit 0\n", exec);
        Write(media / "Samples/walk.qdf", "walk");
        // The trap: the user's own files, some with the names of installed ones.
        trap = home / "Documents";
        Write(trap / "letter.txt", "precious");
        Write(trap / "walk.qdf", "the user's walk");
        Write(trap / "Samples/walk.qdf", "the user's sample");
        // A file named like the installed program, sitting directly in the home folder.
        Write(home / "zolt", "the user's zolt");
        // Taken before any Engine runs, so it is the baseline every later Snapshot must equal.
        trap_tree = Snapshot();
    }

    // Every file under the home folder outside what Rigup installs, with its bytes.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& path : Tree(home)) {
            if (path.starts_with(".local/opt") || path.starts_with(".local/share") || path.starts_with(".local/state"))
                continue;
            // symlink_status keeps links out: a link is neither followed nor recorded, so only
            // real regular files and their bytes are compared.
            if (fs::is_regular_file(fs::symlink_status(home / path)))
                files[path] = Slurp(home / path);
        }
        return files;
    }

    void ExpectTrapWhole() const { EXPECT_EQ(Snapshot(), trap_tree); }

    // Adds the trailing slash that folder paths carry in messages and as CheckInstallFolder input,
    // e.g. D(media) + "pipe" reads ".../media/pipe".
    std::string D(const fs::path& path) const { return path.string() + "/"; }

    // The call order the engine needs: Startup, PrepareInstall, CheckInstallFolder on the folder
    // now held in state, then the steps; a failed ASSERT only leaves this helper.
    void Install(Engine& e)
    {
        ASSERT_TRUE(e.Startup(""));
        ASSERT_TRUE(e.PrepareInstall());
        ASSERT_TRUE(e.CheckInstallFolder(e.state().install_folder));
        e.RunInstallSteps();
    }

    // The uninstall entry as a tampered registry would hold it.
    void RecordInstallDir(const std::string& folder)
    {
        // A LinuxPlatform without a program path is enough to write registry values, which land as
        // files under root/registry (see the checks at the end of
        // NamesThatClimbOutAreRefusedWithTheirStepsMessage).
        LinuxPlatform p;
        ASSERT_EQ(p.RegWriteValues(RegRoot::LocalMachine, uninstall_key_prefix + std::string("Zolt"),
                                   {{"InstallDir", folder}, {"StartmenuGroup", "Quillwork"}}),
                  reg_ok);
    }

    // Job X runs from a copy of the installed program and its setup file.
    std::string JobXCopy(const fs::path& from = {}) const
    {
        // Defaults to dest; the Shift-JIS test passes its own install folder.
        const fs::path installed = from.empty() ? dest : from;
        // Running from root/jobx keeps the removing program outside the folder it removes;
        // overwrite lets a test make the copy more than once.
        fs::create_directories(root / "jobx");
        fs::copy_file(installed / "rigup", root / "jobx/rigup", fs::copy_options::overwrite_existing);
        fs::copy_file(installed / "rigup.ini", root / "jobx/rigup.ini", fs::copy_options::overwrite_existing);
        return (root / "jobx/rigup").string();
    }

    fs::path media, home, dest, trap;
    std::map<std::string, std::string> trap_tree;
    RecordingPrompts prompts;
};

// Runs `check` as a user who may not read what root made, when the test runs
// as root; as the same user otherwise. Returns what `check` returned.
bool AsOtherUserIfRoot(const std::function<bool()>& check)
{
    // Root bypasses file permissions, so an unreadable folder can only be tested under another
    // user; without root the check runs here directly.
    if (::geteuid() != 0)
        return check();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Group first, since after setuid the process may no longer change its group; exit 3 marks
        // a failed drop, _exit skips the copied framework's exit handlers, and 1 or 2 carry true
        // or false.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        ::_exit(check() ? 1 : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Any other outcome, exit 3 or a signal, fails here and counts as false.
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 2)) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(Containment, OccupiedFolderCheckCountsWhatItCannotSeeAsOccupied)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool occupied;
    };
    // A missing folder, an empty one or one holding only a dot folder counts as free; a visible
    // entry, a link inside, the folder itself being a link even to an empty folder, or a path
    // reaching home through ".." counts as occupied.
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, false},
        {"empty", [](const fs::path& f) { fs::create_directories(f); }, false},
        {"only a dot folder", [](const fs::path& f) { fs::create_directories(f / ".git"); }, false},
        {"only a sub-folder", [](const fs::path& f) { fs::create_directories(f / "sub"); }, true},
        {"a file", [](const fs::path& f) { Write(f / "a", "a"); }, true},
        {"a link inside", [this](const fs::path& f) {
             fs::create_directories(f);
             fs::create_directory_symlink(trap, f / "docs");
         }, true},
        {"the folder is a link to an empty folder", [this](const fs::path& f) {
             fs::create_directories(root / "empty");
             fs::create_directory_symlink(root / "empty", f);
         }, true},
        {"the folder is a link to the home folder", [this](const fs::path& f) {
             fs::create_directory_symlink(home, f);
         }, true},
        {"x/.. of the home folder", [](const fs::path&) {}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own target0, target1, … so no case sees another's folder.
        const fs::path folder = root / ("target" + std::to_string(n++));
        c.make(folder);
        std::string text = D(folder);
        // Here the made folder is unused: home/x does not exist, and the text reaches the home
        // folder only through "..".
        if (std::string(c.name).starts_with("x/.."))
            text = D(home / "x/..");
        LinuxPlatform p((media / "rigup").string());
        RecordingPrompts shown;
        Engine e(p, shown);
        ASSERT_TRUE(e.Startup(""));
        // Accepted exactly when free; an occupied folder also shows one message naming the folder
        // as typed.
        EXPECT_EQ(e.CheckInstallFolder(text), !c.occupied);
        const Texts expected = c.occupied ? Texts{text + " には、既に別のプログラムがインストール済です。別のフォルダを選択して下さい"}
                                          : Texts{};
        EXPECT_EQ(shown.Texts(), expected);
    }
    ExpectTrapWhole();
}

TEST_F(Containment, UnreadableFolderIsOccupied)
{
    const fs::path folder = root / "closed";
    Write(folder / "secret", "s");
    // Owner-only rights on the folder and search rights for others on the root let the other user
    // reach the folder's path but not list it.
    fs::permissions(folder, fs::perms::owner_all);
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    LinuxPlatform p((media / "rigup").string());
    Engine e(p, prompts);
    // Startup runs before the rights are taken and before any fork, so only the folder check meets
    // the closed folder.
    ASSERT_TRUE(e.Startup(""));
    if (::geteuid() != 0)
        fs::permissions(folder, fs::perms::none);
    const bool accepted = AsOtherUserIfRoot([&] {
        // Counts as accepted if the check passes or if the prompts differ from the single occupied
        // message, so a refusal for another reason fails too.
        return e.CheckInstallFolder(D(folder)) ||
               prompts.Texts() != Texts{D(folder) + " には、既に別のプログラムがインストール済です。別のフォルダを選択して下さい"};
    });
    // Rights are restored so the folder can be listed and removed again after the test.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_FALSE(accepted);
}

TEST_F(Containment, InstallFolderIsUsedByItsRealPath)
{
    fs::create_directories(root / "real/place");
    fs::create_directory_symlink(root / "real", home / "via");
    LinuxPlatform p((media / "rigup").string());
    Engine e(p, prompts);
    ASSERT_TRUE(e.Startup(""));
    // "via" links to root/real; the text walks through it and through "." and "new/..", all of
    // which resolve away, and the last part need not exist yet.
    ASSERT_TRUE(e.CheckInstallFolder(D(home / "via/place/./new/../Zolt")));
    EXPECT_EQ(e.state().install_folder, D(root / "real/place/Zolt"));
}

TEST_F(Containment, CopiesNeverGoThroughALinkInsideTheInstallFolder)
{
    // An update into a folder whose Samples folder has become a link to the user's.
    fs::create_directories(dest);
    fs::create_directory_symlink(trap / "Samples", dest / "Samples");
    // The uninstall entry names dest, as an earlier install would have left it.
    RecordInstallDir(D(dest));
    LinuxPlatform p((media / "rigup").string());
    Engine e(p, prompts);
    Install(e);
    // Only the file under the link fails, with one message naming its source; the rest, the
    // program included, is still copied.
    EXPECT_EQ(prompts.Texts(), Texts{D(media) + "Samples/walk.qdf はコピーできませんでした"});
    EXPECT_EQ(Slurp(dest / "zolt"), Slurp(media / "zolt"));
    ExpectTrapWhole();
}

TEST_F(Containment, SpecialFilesAreReportedAndNeverBlock)
{
    // A FIFO among the media files is reported once and skipped while the sample and the rest are
    // copied.
    ASSERT_EQ(::mkfifo((media / "pipe").c_str(), 0644), 0);
    LinuxPlatform p((media / "rigup").string());
    Engine e(p, prompts);
    Install(e);
    EXPECT_EQ(prompts.Texts(), Texts{D(media) + "pipe はコピーできませんでした"});
    EXPECT_EQ(Slurp(dest / "Samples/walk.qdf"), "walk");
    EXPECT_FALSE(fs::exists(dest / "pipe"));

    // A setup file that is a FIFO is unreadable, not a wait for a writer.
    fs::remove(media / "rigup.ini");
    ASSERT_EQ(::mkfifo((media / "rigup.ini").c_str(), 0644), 0);
    RecordingPrompts shown;
    Engine again(p, shown);
    // Opening a FIFO for reading would block until a writer appears; Startup fails with the
    // read-error message instead.
    EXPECT_FALSE(again.Startup(""));
    EXPECT_EQ(shown.Texts(), Texts{"セットアップ情報ファイル " + D(media) + "rigup.ini が正しく読込できませんでした"});
}

TEST_F(Containment, JobXRefusesARecordedFolderThatIsNotItsOwnRealPath)
{
    fs::create_directory_symlink(trap, home / "Link");
    fs::create_directory_symlink("/", home / "Root");
    fs::create_directories(trap / "X");
    // Each recorded folder either differs from its own real path (through links, "." or ".."), is
    // the root, the home folder, its parent, .local/share or .config, or is relative; each is
    // refused with the nothing-to-uninstall message and exit code 0.
    const std::string cases[] = {
        D(trap / "X/.."),  D(home / "Link/."),  D(home / "Link"), D(home / "Root/./"), "/",
        D(home),           D(home / ".."),      D(home / ".local/share"), D(home / ".config"),
        D(home / "Root") + "." + D(home), "relative/",
    };
    for (const std::string& folder : cases) {
        SCOPED_TRACE(folder);
        RecordInstallDir(folder);
        LinuxPlatform p((media / "rigup").string());
        RecordingPrompts shown;
        Engine e(p, shown);
        ASSERT_TRUE(e.Startup("/x"));
        EXPECT_FALSE(e.PrepareUninstall());
        EXPECT_EQ(shown.Texts(), Texts{"アンインストールすべきファイルがありません"});
        EXPECT_EQ(e.state().exit_code, 0);
    }
    ExpectTrapWhole();
}

TEST_F(Containment, RemovalDoesNotEnterAFolderSwappedForALink)
{
    {
        // A clean install first, in its own scope so its Engine and platform are destroyed before
        // the removal starts.
        LinuxPlatform p((media / "rigup").string());
        Engine e(p, prompts);
        Install(e);
    }
    ASSERT_TRUE(prompts.shown.empty());
    LinuxPlatform p(JobXCopy());
    Engine e(p, prompts);
    ASSERT_TRUE(e.Startup("/x"));
    ASSERT_TRUE(e.PrepareUninstall());
    // Between the collection and the removal, Samples becomes a link.
    fs::rename(dest / "Samples", root / "moved");
    // The real folder went to root/moved, outside the home snapshot; the link put in its place
    // points at the user's Samples.
    fs::create_directory_symlink(trap / "Samples", dest / "Samples");
    e.RunRemovalSteps();
    // The file reached through the link is not removed, so dest cannot be removed either; each
    // failure gives one message.
    EXPECT_EQ(prompts.Texts(), (Texts{D(dest) + "Samples/walk.qdf は削除できませんでした", D(dest) + " は削除できませんでした"}));
    EXPECT_TRUE(fs::is_symlink(dest / "Samples"));
    // Only the link is left in dest.
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);
    ExpectTrapWhole();
}

TEST_F(Containment, NamesThatClimbOutAreRefusedWithTheirStepsMessage)
{
    // Desktop items climb out with "..", start at the root with a leading backslash, or hide a "."
    // segment; the registry list adds the bare Software key, one with ".." and one with an empty
    // segment.
    Write(media / "rigup.ini",
          "[Program]\nTitle=Zolt\n[Install]\nFolder=Quill\\Zolt\n"
          "[Startmenu]\nGroup=Quillwork\nItem=Zolt,zolt\n"
          "[Desktop]\nItem=..\\Documents\\letter,zolt\nItem=\\evil,zolt\nItem=a\\.\\b,zolt\n"
          "[Uninstall]\n"
          "Registry=HKEY_CURRENT_USER\\Software\n"
          "Registry=HKEY_CURRENT_USER\\Software\\..\\Keep\n"
          "Registry=HKEY_CURRENT_USER\\Software\\\\Keep\n"
          "Registry=HKEY_CURRENT_USER\\Software\\Quill\\Zolt\n");
    LinuxPlatform user;
    ASSERT_EQ(user.RegWriteValues(RegRoot::CurrentUser, "Software\\Keep", {{"k", "v"}}), reg_ok);
    ASSERT_EQ(user.RegWriteValues(RegRoot::CurrentUser, "Software\\Quill\\Zolt", {{"k", "v"}}), reg_ok);
    // A user launcher at the spot "a\.\b" would name, written before the snapshot so it must
    // survive both runs.
    Write(home / "Desktop/a/b.desktop", "the user's launcher");
    trap_tree = Snapshot();

    const std::string desktop = D(home / "Desktop");
    // Refused links are named by their .lnk name under the Desktop folder with forward slashes,
    // once at install and once at removal.
    const Texts refused = {desktop + "../Documents/letter.lnk", desktop + "/evil.lnk", desktop + "a/./b.lnk"};
    {
        LinuxPlatform p((media / "rigup").string());
        Engine e(p, prompts);
        Install(e);
        Texts expected;
        for (const std::string& link : refused)
            expected.push_back(link + " は作成できませんでした");
        EXPECT_EQ(prompts.Texts(), expected);
    }
    prompts.shown.clear();
    {
        LinuxPlatform p(JobXCopy());
        Engine e(p, prompts);
        ASSERT_TRUE(e.Startup("/x"));
        ASSERT_TRUE(e.PrepareUninstall());
        e.RunRemovalSteps();
        Texts expected;
        for (const std::string& link : refused)
            expected.push_back(link + " は削除できませんでした");
        // The three keys are refused at removal; Software\Quill\Zolt raises no message and is
        // removed.
        for (const char* key : {"HKEY_CURRENT_USER\\Software", "HKEY_CURRENT_USER\\Software\\..\\Keep",
                                "HKEY_CURRENT_USER\\Software\\\\Keep"})
            expected.push_back(std::string(key) + " は削除できませんでした");
        EXPECT_EQ(prompts.Texts(), expected);
    }
    // Keep's values survive as a %values file in the registry folder.
    EXPECT_TRUE(fs::exists(root / "registry/HKEY_CURRENT_USER/Software/Keep/%values"));
    EXPECT_FALSE(fs::exists(root / "registry/HKEY_CURRENT_USER/Software/Quill/Zolt"));
    ExpectTrapWhole();
}

TEST_F(Containment, ShiftJisSetupFileKeepsItsNames)
{
    // ソフト = 83 5C 83 74 83 67, 表示 = 95 5C 8E A6: written as the shipped
    // files are, in Shift-JIS, where '\\' is also a second byte.
    const std::string soft = "\x83\x5C\x83\x74\x83\x67";
    const std::string hyouji = "\x95\x5C\x8E\xA6";
    Write(media / "rigup.ini", "[Program]\r\nTitle=" + soft + "\r\n"
                               "[Install]\r\nFolder=" + soft + "\\" + hyouji + "\r\n"
                               "[Startmenu]\r\nGroup=" + soft + "\r\nItem=" + hyouji + "\\" + soft + ",zolt\r\n"
                               "[Desktop]\r\nItem=" + hyouji + ",zolt\r\n"
                               "[Uninstall]\r\nRegistry=HKEY_CURRENT_USER\\Software\\" + soft + "\\" + hyouji + "\r\n");
    // The same names in UTF-8, worked out by hand.
    const std::string soft8 = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88";
    const std::string hyouji8 = "\xE8\xA1\xA8\xE7\xA4\xBA";
    LinuxPlatform user;
    // The key the uninstall section names exists beforehand, with a value, so removal has a real
    // key to delete.
    ASSERT_EQ(user.RegWriteValues(RegRoot::CurrentUser, "Software\\" + soft8 + "\\" + hyouji8, {{"k", "v"}}), reg_ok);

    // Install folder, menu entry, desktop entry and uninstall key are expected under the UTF-8
    // names, laid out as in the other tests.
    const fs::path installed = home / ".local/opt" / soft8 / hyouji8;
    const fs::path menu = home / ".local/share/applications" / soft8 / hyouji8 / (soft8 + ".desktop");
    const fs::path desktop = home / "Desktop" / (hyouji8 + ".desktop");
    const fs::path key = root / "registry/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall" / soft8;
    {
        LinuxPlatform p((media / "rigup").string());
        Engine e(p, prompts);
        Install(e);
        // The caption uses the converted title.
        EXPECT_EQ(e.state().caption, soft8 + " のインストール");
    }
    // The streamed message is evaluated only when the expectation fails, so shown[0] is read only
    // when it exists.
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown[0].text;
    EXPECT_EQ(Slurp(installed / "zolt"), Slurp(media / "zolt"));
    EXPECT_TRUE(fs::is_directory(key));
    for (const fs::path& entry : {menu, desktop}) {
        ASSERT_TRUE(fs::exists(entry)) << entry;
        // desktop-file-validate runs only when found on PATH; otherwise a note goes to stderr and
        // the entries go unchecked.
        if (std::system("command -v desktop-file-validate > /dev/null") == 0)
            EXPECT_EQ(std::system(("desktop-file-validate '" + entry.string() + "'").c_str()), 0) << entry;
        else
            std::cerr << "desktop-file-validate not installed: entries not validated\n";
    }
    // The desktop entry's Name line carries the converted item name.
    EXPECT_NE(Slurp(desktop).find("Name=" + hyouji8 + "\n"), std::string::npos) << Slurp(desktop);

    {
        // The uninstaller copy comes from this test's install folder rather than the default dest.
        LinuxPlatform p(JobXCopy(installed));
        Engine e(p, prompts);
        ASSERT_TRUE(e.Startup("/x"));
        ASSERT_TRUE(e.PrepareUninstall());
        e.RunRemovalSteps();
    }
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown[0].text;
    // Removal takes everything the install created, plus the user-level key the uninstall section
    // named.
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(desktop));
    EXPECT_FALSE(fs::exists(key));
    EXPECT_FALSE(fs::exists(root / "registry/HKEY_CURRENT_USER/Software" / soft8 / hyouji8));
    ExpectTrapWhole();
}

}  // namespace
