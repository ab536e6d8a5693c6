// The real Linux layer, end to end in a sandbox: HOME, XDG folders, the
// registry, TMPDIR and the reboot command all point into a temporary folder.

#include "engine.h"
#include "rigup/fake_platform.h"
#include "platform/linux/file_registry.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/shell_words.h"

#include "sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

using namespace rigup;
using namespace rigup_test;

// --- Pieces of the layer ---

TEST(ShellWords, SplitLikeAShell)
{
    const std::pair<const char*, Texts> cases[] = {
        {"", {}},
        {"  -a   -b ", {"-a", "-b"}},
        {"-q \"two words\" 'single $x' a\\ b", {"-q", "two words", "single $x", "a b"}},
        {"\"a\\\"b\\\\c\\d\" ''", {"a\"b\\c\\d", ""}},
        {"x\"y\"'z'", {"xyz"}},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(SplitShellWords(text), words) << text;
}

TEST(DesktopEntry, QuotesExecArgumentsAndEscapesValues)
{
    // The first four fields are the link path, the target, the arguments and the working folder.
    ShellLink link{"/apps/My Tool.lnk", "/opt/p q/run", "-a \"50%\" $HOME", "/opt/p q", 1, "", 0};
    // ".lnk" is replaced by ".desktop".
    EXPECT_EQ(LinuxPlatform::DesktopEntryPath(link.link_path), "/apps/My Tool.desktop");
    // Name is the link's file name without its extension. The target and each shell word of the
    // arguments are double-quoted, % is doubled, and $ gets two backslashes in the file text.
    EXPECT_EQ(LinuxPlatform::DesktopEntryText(link),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=My Tool\n"
              "Exec=\"/opt/p q/run\" \"-a\" \"50%%\" \"\\\\$HOME\"\n"
              "Path=/opt/p q\n");
}

TEST(RegistryValues, RoundTripAnyByte)
{
    // The values contain separators, backslashes, line breaks and an empty name. The length
    // argument keeps the NUL byte inside the last value.
    const RegValues values{{"Name=with\\odd", "line\nnext\r=\\end"}, {"", std::string("nul\0x", 5)}};
    EXPECT_EQ(ParseRegValues(FormatRegValues(values)), values);
}

TEST_F(Sandbox, RegistryKeysAreFoldersWithNamesWithoutCase)
{
    LinuxPlatform p;
    // Backslash separates keys, while '/' stays inside a name and is stored as %2F.
    ASSERT_EQ(p.RegWriteValues(RegRoot::CurrentUser, "Software\\Quill/Zolt\\b", {{"Size", "1"}}), reg_ok);
    ASSERT_EQ(p.RegWriteValues(RegRoot::CurrentUser, "SOFTWARE\\quill/zolt\\A", {{"x", "2"}}), reg_ok);
    ASSERT_EQ(p.RegWriteValues(RegRoot::CurrentUser, "software\\QUILL/ZOLT\\B", {{"size", "3"}}), reg_ok);
    // Keys are folders under registry/<root name>. The three writes differ only in case, so they
    // reach the same keys, and the first spelling is kept as the folder name.
    EXPECT_TRUE(fs::is_directory(root / "registry/HKEY_CURRENT_USER/Software/Quill%2FZolt/b"));

    std::string value;
    // Reading the value name SIZE returns 3, the last write.
    ASSERT_TRUE(p.RegReadValue(RegRoot::CurrentUser, "software\\quill/zolt\\B", "SIZE", value));
    EXPECT_EQ(value, "3");
    Texts names;
    std::string name;
    for (std::size_t i = 0; p.RegEnumKey(RegRoot::CurrentUser, "Software\\Quill/Zolt", i, name); ++i)
        names.push_back(name);
    // A is listed before b, although b was made first.
    EXPECT_EQ(names, (Texts{"A", "b"}));

    // A key that still has sub-keys cannot be deleted. A leaf can.
    EXPECT_EQ(p.RegDeleteKey(RegRoot::CurrentUser, "Software\\Quill/Zolt"), reg_access_denied);
    EXPECT_EQ(p.RegDeleteKey(RegRoot::CurrentUser, "Software\\Quill/Zolt\\A"), reg_ok);
    EXPECT_EQ(p.RegOpenKey(RegRoot::CurrentUser, "Software\\Quill/Zolt\\a"), reg_not_found);
    // The names refused are: empty, a trailing separator, "..", a leading separator and a doubled
    // separator.
    for (const char* bad : {"", "Software\\", "Software\\..", "\\Software", "Software\\\\Quill/Zolt"})
        EXPECT_EQ(p.RegOpenKey(RegRoot::CurrentUser, bad), reg_bad_name) << bad;
    EXPECT_EQ(p.RegDeleteKey(RegRoot::CurrentUser, "Software\\.."), reg_bad_name);
    // The refused ".." delete left Software in place.
    EXPECT_TRUE(fs::exists(root / "registry/HKEY_CURRENT_USER/Software"));
}

TEST_F(Sandbox, FailedValueWriteIsReportedAndKeepsTheOldValues)
{
    LinuxPlatform p;
    ASSERT_EQ(p.RegWriteValues(RegRoot::LocalMachine, "Software\\Quill", {{"Size", "1"}}), reg_ok);
    const fs::path values = root / "registry/HKEY_LOCAL_MACHINE/Software/Quill/%values";
    const std::string before = Slurp(values);
    // A file-size limit below the new text makes the write itself fail.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int result = p.RegWriteValues(RegRoot::LocalMachine, "Software\\Quill", {{"Big", std::string(4096, 'b')}});
        ::_exit(result == reg_ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the failed write was reported as success";
    // The failed write left the old values file unchanged.
    EXPECT_EQ(Slurp(values), before);
    EXPECT_EQ(Tree(values.parent_path()), Texts{"%values"});  // no temporary file left
}

TEST_F(Sandbox, FilesNeverFollowLinksAtTheEnd)
{
    LinuxPlatform p;
    Write(root / "outside/keep.txt", "keep");
    Write(root / "box/victim", "old");
    fs::create_directory_symlink(root / "outside", root / "box/dir-link");
    fs::create_symlink(root / "outside/keep.txt", root / "box/file-link");

    std::vector<FolderEntry> entries;
    ASSERT_EQ(p.ListFolder((root / "box/").string(), entries), FileError::None);
    Texts listed;
    for (const FolderEntry& e : entries)
        listed.push_back(e.name + (e.folder ? "/" : ""));
    // "." and ".." are listed, and the links are listed as non-folders even when they point at
    // folders.
    EXPECT_EQ(listed, (Texts{"./", "../", "dir-link", "file-link", "victim"}));
    // Listing or removing through a link to a folder fails with Other rather than following it.
    EXPECT_EQ(p.ListFolder((root / "box/dir-link/").string(), entries), FileError::Other);
    EXPECT_EQ(p.RemoveFolder((root / "box/dir-link/").string()), FileError::Other);
    // A missing folder gives PathNotFound.
    EXPECT_EQ(p.ListFolder((root / "box/none/").string(), entries), FileError::PathNotFound);

    // Copying onto a link replaces the link, not what it points to.
    ASSERT_EQ(p.CopyFile((root / "box/victim").string(), (root / "box/file-link").string()), FileError::None);
    EXPECT_EQ(Slurp(root / "outside/keep.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(root / "box/file-link"));
    // Copying a file onto itself leaves it whole.
    ASSERT_EQ(p.CopyFile((root / "box/victim").string(), (root / "box/victim").string()), FileError::None);
    EXPECT_EQ(Slurp(root / "box/victim"), "old");

    // Deleting a folder link removes only the link.
    EXPECT_EQ(p.DeleteFile((root / "box/dir-link").string()), FileError::None);
    EXPECT_EQ(Slurp(root / "outside/keep.txt"), "keep");
    // A missing file in an existing folder gives NotFound, and a missing parent folder gives
    // PathNotFound.
    EXPECT_EQ(p.DeleteFile((root / "box/gone").string()), FileError::NotFound);
    EXPECT_EQ(p.DeleteFile((root / "nothing/gone").string()), FileError::PathNotFound);
}

// --- A whole product, installed and removed ---

class EndToEnd : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        media = root / "media";
        const std::string trace = (root / "trace").string();
        // The installer itself only records how it was started.
        Write(media / "rigup", "#!/bin/sh\necho \"$0 $*\" >> '" + (root / "started").string() + "'\n", exec);
        // CRLF line endings and backslash paths, as in a setup file written elsewhere.
        Write(media / "rigup.ini",
              "[Program]\r\nTitle=Zolt\r\n"
              "[Install]\r\nFolder=Quill\\Zolt\r\nRunLast=tools\\after.sh,-q \"two words\"\r\n"
              "Open=tools\\opened.sh\r\n"
              "[Startmenu]\r\nGroup=Quillwork\r\nItem=Zolt,zolt\r\nItem=Tools\\Viewer,zolt,-a,-b\r\n"
              "[Startup]\r\nItem=Watch,zolt\r\n"
              "[Desktop]\r\nItem=Zolt,zolt\r\n"
              "[Sendto]\r\nItem=Zolt,zolt\r\n"
              "[Uninstall]\r\nRunFirst=tools\\before.sh,x\r\nRegistry=HKEY_CURRENT_USER\\Software\\Quill\\Zolt\r\n");
        Write(media / "zolt", "#!/bin/sh\nexit 0\n", exec);
        Write(media / "tools/after.sh",
              "#!/bin/sh\nfor a in \"$@\"; do echo \"after [$a] in $PWD\"; done >> '" + trace + "'\n", exec);
        // before.sh logs only while zolt still exists one level up, which proves RunFirst runs
        // before the files go.
        Write(media / "tools/before.sh",
              "#!/bin/sh\ntest -e ../zolt && echo \"before $* with files\" >> '" + trace + "'\n", exec);
        Write(media / "tools/opened.sh", "#!/bin/sh\necho opened >> '" + (root / "opened").string() + "'\n", exec);
        // readme.txt has no owner write permission on the media.
        Write(media / "readme.txt", "read me", fs::perms::owner_read | fs::perms::group_read);
        Write(media / "Samples/walk.qdf", "walk");
        Write(media / "Samples/deep/more.qdf", "more");
        Write(media / ".svn/entries", "svn");
        // .svn folders at the top level and below Samples, both to be skipped.
        Write(media / "Samples/.svn/entries", "svn");

        dest = root / "home/.local/opt/Quill/Zolt";
        apps = root / "home/.local/share/applications";
    }

    fs::path media, dest, apps;
    RecordingPrompts prompts;
};

TEST_F(EndToEnd, InstallsAndRemovesThroughBothJobs)
{
    // --- Install ---
    {
        // Each job gets its own platform and engine, as separate runs would.
        LinuxPlatform p((media / "rigup").string());
        Engine e(p, prompts);
        ASSERT_TRUE(e.Startup(""));
        EXPECT_EQ(e.state().install_folder, dest.string() + "/");
        ASSERT_TRUE(e.PrepareInstall());
        ASSERT_TRUE(e.CheckInstallFolder(e.state().install_folder));
        e.RunInstallSteps();
        e.FinishInstall();
        EXPECT_EQ(e.state().exit_code, 1);
    }
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown[0].text;

    // Neither .svn folder was copied.
    EXPECT_EQ(Tree(dest), (Texts{"Samples", "Samples/deep", "Samples/deep/more.qdf", "Samples/walk.qdf",
                                 "readme.txt", "rigup", "rigup.ini", "tools", "tools/after.sh",
                                 "tools/before.sh", "tools/opened.sh", "zolt"}));
    for (const char* f : {"rigup", "rigup.ini", "zolt", "readme.txt", "Samples/walk.qdf", "Samples/deep/more.qdf"})
        EXPECT_EQ(Slurp(dest / f), Slurp(media / f)) << f;
    // The copy gains owner write but keeps group read.
    EXPECT_EQ(fs::status(dest / "readme.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The executable bit of zolt survives the copy.
    EXPECT_EQ(fs::status(dest / "zolt").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    const std::string d = dest.string();
    // Builds an expected desktop entry. The comma-joined "-a,-b" has no spaces, so it becomes one
    // quoted word.
    auto entry = [&](const std::string& name, const std::string& args) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + d + "/zolt\"" + args +
               "\nPath=" + d + "\n";
    };
    EXPECT_EQ(Slurp(apps / "Quillwork/Zolt.desktop"), entry("Zolt", ""));
    EXPECT_EQ(Slurp(apps / "Quillwork/Tools/Viewer.desktop"), entry("Viewer", " \"-a,-b\""));
    EXPECT_EQ(Slurp(root / "home/Desktop/Zolt.desktop"), entry("Zolt", ""));
    EXPECT_EQ(Slurp(root / "home/.config/autostart/Watch.desktop"), entry("Watch", ""));
    EXPECT_EQ(Slurp(root / "home/.local/share/rigup/sendto/Zolt.desktop"), entry("Zolt", ""));

    const fs::path key = root / "registry/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Zolt";
    // The folders the install made, outermost first, one a line ("\n" in the values file).
    std::string created;
    // Builds the CreatedFolders value: each folder the install made, with the line break stored as
    // the two characters backslash and n.
    for (const char* f : {".local/", ".local/opt/", ".local/opt/Quill/", ".local/opt/Quill/Zolt/", ".config/",
                          ".config/autostart/", ".local/share/", ".local/share/applications/",
                          ".local/share/applications/Quillwork/", ".local/share/applications/Quillwork/Tools/",
                          "Desktop/", ".local/share/rigup/", ".local/share/rigup/sendto/"})
        created += (root / "home").string() + "/" + f + "\\n";
    EXPECT_EQ(Slurp(key / "%values"), "DisplayName=Zolt\n"
                                      "UninstallString=\"" + d + "/rigup\" /r\n"
                                      "InstallDir=" + d + "/\n"
                                      "StartmenuGroup=Quillwork\n"
                                      "CreatedFolders=" + created + "\n");
    // The RunLast parameters are split by shell rules into two words, and the program runs in
    // dest/tools.
    EXPECT_EQ(Slurp(root / "trace"), "after [-q] in " + d + "/tools\nafter [two words] in " + d + "/tools\n");
    // Read through WaitForFile rather than Slurp, as for the start of job X below.
    EXPECT_EQ(WaitForFile(root / "opened"), "opened\n");

    // What the user and the product leave in the folder and the registry.
    LinuxPlatform user;
    ASSERT_EQ(user.RegWriteValues(RegRoot::CurrentUser, "Software\\Quill\\Zolt\\Recent", {{"1", "a.qdf"}}), reg_ok);
    ASSERT_EQ(user.RegWriteValues(RegRoot::CurrentUser, "Software\\Quill\\Other", {{"k", "v"}}), reg_ok);
    Write(dest / "Samples/mine.qdf", "the user's own");
    Write(dest / ".cache/data", "dot folder");
    Write(root / "home/Documents/letter.txt", "precious");
    // Links to the home folder and to Documents inside dest, which the removal must not follow.
    fs::create_directory_symlink(root / "home", dest / "Home");
    fs::create_directory_symlink(root / "home/Documents", dest / "Samples/Documents");

    // --- Job R, from the entry's command ---
    const std::string temp = (root / "tmp").string() + "/";
    {
        LinuxPlatform p(d + "/rigup");
        Engine e(p, prompts);
        ASSERT_TRUE(e.Startup("/r"));
        e.state().exit_code = 1;
        e.StartUninstallCopy();
        EXPECT_EQ(e.state().exit_code, 1);
    }
    // The copy lies alone in a new folder that only this user may enter.
    const Texts copies = Tree(temp);
    ASSERT_EQ(copies.size(), 3u);
    const std::string own = temp + copies[0] + "/";
    // The private folder's name is "rigup-" followed by six characters.
    EXPECT_TRUE(copies[0].starts_with("rigup-") && copies[0].size() == 12) << copies[0];
    EXPECT_EQ(copies[1], copies[0] + "/rigup");
    EXPECT_EQ(copies[2], copies[0] + "/rigup.ini");
    // Only the owner has any permission on the private folder.
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
    // The copy was started with /x.
    EXPECT_EQ(WaitForFile(root / "started"), own + "rigup /x\n");
    EXPECT_EQ(Slurp(own + "rigup"), Slurp(media / "rigup"));
    EXPECT_EQ(Slurp(own + "rigup.ini"), Slurp(media / "rigup.ini"));
    EXPECT_FALSE(fs::exists(root / "home/.local/state/rigup/WININIT.INI"));  // nothing would carry it out

    // --- Job X, as the temporary copy ---
    {
        LinuxPlatform p(own + "rigup");
        Engine e(p, prompts);
        ASSERT_TRUE(e.Startup("/x"));
        ASSERT_TRUE(e.PrepareUninstall());
        e.RunRemovalSteps();
        // After removal, the copy deletes itself, leaving the temporary folder empty.
        e.RemoveOwnCopy();
    }
    EXPECT_EQ(Tree(temp), Texts{});
    EXPECT_EQ(prompts.Texts(), Texts{d + "/ は削除できませんでした"});  // the dot folder stays
    EXPECT_EQ(Tree(dest), (Texts{".cache", ".cache/data"}));
    EXPECT_EQ(Slurp(root / "home/Documents/letter.txt"), "precious");
    // What the install made and left empty is gone; the user's and the dot folder stay.
    EXPECT_EQ(Tree(root / "home"), (Texts{".local", ".local/opt", ".local/opt/Quill", ".local/opt/Quill/Zolt",
                                          ".local/opt/Quill/Zolt/.cache", ".local/opt/Quill/Zolt/.cache/data",
                                          "Documents", "Documents/letter.txt"}));
    EXPECT_FALSE(fs::exists(key));
    EXPECT_FALSE(fs::exists(root / "registry/HKEY_CURRENT_USER/Software/Quill/Zolt"));
    EXPECT_TRUE(fs::exists(root / "registry/HKEY_CURRENT_USER/Software/Quill/Other/%values"));
    // The HKEY_LOCAL_MACHINE folder itself goes once its last key is removed.
    EXPECT_FALSE(fs::exists(root / "registry/HKEY_LOCAL_MACHINE"));  // held only the entry
    // before.sh ran with its parameter x while zolt still existed.
    EXPECT_TRUE(Slurp(root / "trace").ends_with("before x with files\n")) << Slurp(root / "trace");
}

TEST_F(EndToEnd, RestartRunsTheConfiguredCommand)
{
    LinuxPlatform p((media / "rigup").string());
    Engine e(p, prompts);
    ASSERT_TRUE(e.Startup(""));
    // Forcing restart_needed lets the restart path run without any file in use.
    e.state().restart_needed = true;
    e.FinishInstall();
    // The sandbox's reboot command logs each call to "reboots".
    EXPECT_EQ(Slurp(root / "reboots"), "reboot\n");
    // A pending restart skips the Open files.
    EXPECT_FALSE(fs::exists(root / "opened"));
}

TEST_F(EndToEnd, PathsTooLongAreReportedNotShortened)
{
    LinuxPlatform p((media / "rigup").string());
    Engine e(p, prompts);
    ASSERT_TRUE(e.Startup(""));
    ASSERT_TRUE(e.PrepareInstall());
    // Twenty names of 250 characters each give a path over 5000 characters, beyond the usual Linux
    // limit of 4096.
    std::string deep = root.string();
    for (int i = 0; i < 20; ++i)
        deep += "/" + std::string(250, 'd');
    ASSERT_TRUE(e.CheckInstallFolder(deep));
    e.CopyFiles();
    // Every file fails, with one message each. None is written under a shortened path.
    ASSERT_EQ(prompts.shown.size(), e.state().files.size());
    EXPECT_EQ(prompts.shown[0].text, media.string() + "/Samples/deep/more.qdf はコピーできませんでした");
    // Whatever the copy created under the deep path consists of folders only, never a partial
    // file.
    for (const std::string& path : Tree(root / std::string(250, 'd')))
        EXPECT_TRUE(fs::is_directory(root / std::string(250, 'd') / path)) << path;
}

}  // namespace
