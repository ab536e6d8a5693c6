/*
 * Implements the installer's platform operations on Linux by turning each request into POSIX calls
 * or into the file, registry and shell-word helpers. The user's folders are rebuilt from the
 * environment on every call through Home and XdgHome, so no folder is cached. File helpers return
 * errno values, and FromErrno checks the disk to tell a missing file from a missing folder. Each
 * registry call builds a FileRegistry on RegistryFolder, and shortcuts become .desktop files.
 * Every program start goes through Command and Spawn, which learn through a pipe whether exec
 * succeeded.
 */
#include "platform/linux/linux_platform.h"

#include "platform/linux/file_registry.h"
#include "platform/linux/posix_files.h"
#include "platform/linux/shell_words.h"

#include "fileio/checked_write.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rigup {
namespace {

// An unset variable and one set to the empty string both give an empty string, and callers treat
// that as unset.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Drops trailing slashes but keeps a lone root: "/a//" gives "/a", and "/" stays "/".
std::string NoSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Adds a slash only when there is none at the end; the empty string becomes "/".
std::string WithSlashText(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

// HOME wins when set, then the password entry for the real user id, and "/" when neither is
// available.
std::string Home()
{
    std::string home = Env("HOME");
    if (!home.empty())
        return NoSlash(home);
    if (const passwd* pw = ::getpwuid(::getuid()))
        return pw->pw_dir;
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path.
std::string XdgHome(const char* variable, const char* fallback)
{
    std::string v = Env(variable);
    if (!v.empty() && v.front() == '/')
        return NoSlash(v);
    // A relative or empty value is ignored, and the fallback is appended to the home folder, e.g.
    // "/.config" gives "/home/u/.config".
    return Home() + fallback;
}

std::string DataHome()
{
    return XdgHome("XDG_DATA_HOME", "/.local/share");
}

std::string ConfigHome()
{
    return XdgHome("XDG_CONFIG_HOME", "/.config");
}

// XDG_DESKTOP_DIR from user-dirs.dirs, which is written as shell text.
std::string DesktopFolder()
{
    std::string text;
    // A missing or unreadable file falls straight to ~/Desktop. Lines are taken in turn, and only
    // a line starting exactly with the key counts, so an indented or commented line is skipped.
    if (ReadPosixFile(ConfigHome() + "/user-dirs.dirs", text) == 0) {
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t lf = text.find('\n', pos);
            std::string line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
            pos = lf == std::string::npos ? text.size() : lf + 1;
            const std::string key = "XDG_DESKTOP_DIR=";
            if (line.rfind(key, 0) != 0)
                continue;
            // Only the first shell word of the value is used. A leading $HOME is replaced by
            // Home(), so $HOME/Bureau becomes /home/u/Bureau.
            auto words = SplitShellWords(line.substr(key.size()));
            if (words.empty())
                continue;
            std::string value = words.front();
            if (value.rfind("$HOME", 0) == 0)
                value = Home() + value.substr(5);
            // A value that is still not absolute is skipped, and the search goes on with later
            // lines.
            if (!value.empty() && value.front() == '/')
                return NoSlash(value);
        }
    }
    return Home() + "/Desktop";
}

// lstat does not follow a final link, so a dangling link counts as existing.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(NoSlash(path).c_str(), &st) == 0;
}

// ENOENT is split by testing the parent. For "/a/b/c" the text "/a/b/" is checked: if it exists,
// only the file is missing (NotFound); otherwise a folder on the way is (PathNotFound). A path
// without a slash tests the empty string, which lstat never finds. For ENOTDIR, a full path that
// still exists gives Other.
FileError FromErrno(int error, const std::string& path)
{
    switch (error) {
    case 0:
        return FileError::None;
    case ENOENT:
        return Exists(path.substr(0, NoSlash(path).rfind('/') + 1)) ? FileError::NotFound
                                                                   : FileError::PathNotFound;
    case ENOTDIR:
        return Exists(path) ? FileError::Other : FileError::PathNotFound;
    case ETXTBSY:
    case EBUSY:
        return FileError::InUse;
    default:
        return FileError::Other;
    }
}

// Starts argv in `folder`. When `wait` is false the program is started
// through a short-lived middle process, so nothing is left to reap.
// False when the program could not be started.
bool Spawn(const std::vector<std::string>& args, const std::string& folder, bool wait,
           int* exit_status = nullptr)
{
    // argv points into `args`, which outlives every use here; the final null ends the list that
    // exec expects.
    if (args.empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A name without a slash is looked up on PATH by execvp; any slash makes it a path for execv.
    const bool search = args.front().find('/') == std::string::npos;

    int report[2];
    // The pipe is close-on-exec. A successful exec closes the child's write end without writing,
    // so the parent reads end of file; a failed fork, chdir or exec writes its errno instead.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {
        // setsid puts the child in a new session. After the second fork the middle process exits
        // at once and only the grandchild goes on to chdir and exec. A failed second fork is
        // reported through the pipe like a failed exec.
        if (!wait) {
            ::setsid();
            pid_t inner = ::fork();
            if (inner < 0) {
                int error = errno;
                ssize_t ignored = ::write(report[1], &error, sizeof error);
                (void)ignored;
                ::_exit(127);
            }
            if (inner > 0)
                ::_exit(0);
        }
        // Runs in the process that becomes the program. Only _exit is used after fork, so the
        // parent's stdio buffers and exit handlers never run twice.
        int error = 0;
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            error = errno;
        if (error == 0) {
            if (search)
                ::execvp(argv[0], argv.data());
            else
                ::execv(argv[0], argv.data());
            error = errno;
        }
        ssize_t ignored = ::write(report[1], &error, sizeof error);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t n;
    // The read returns only when every write end is closed or an errno arrives. It therefore waits
    // for the exec in the final process, even in the grandchild. EINTR is retried.
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // The direct child is the program itself, or the middle process.
    int status = 0;
    // When waiting, this blocks until the program ends. When detached, it reaps only the middle
    // process, which exits at once.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (exit_status)
        *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // n is 0 only at end of file, meaning the exec succeeded. n > 0 carries the child's errno, and
    // n < 0 means the read failed.
    return n == 0;
}

}  // namespace

LinuxPlatform::LinuxPlatform(std::string program_path) : program_path_(std::move(program_path)) {}

std::string LinuxPlatform::ProgramPath()
{
    // A path given at construction wins; otherwise the link /proc/self/exe names the running
    // executable.
    if (!program_path_.empty())
        return program_path_;
    char buffer[PATH_MAX];
    // readlink does not terminate the text, so the length n builds the string; a failure gives an
    // empty path.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

FileError LinuxPlatform::ListFolder(const std::string& folder, std::vector<FolderEntry>& entries)
{
    std::vector<PosixEntry> found;
    int error = ListPosixFolder(folder, found);
    entries.clear();
    // ListPosixFolder opens with O_NOFOLLOW, so ELOOP here means the folder itself is a link.
    if (error == ELOOP)
        return FileError::Other;  // a link: never listed through
    if (error == ENOENT || error == ENAMETOOLONG)
        return FileError::PathNotFound;
    // Remaining errors such as EACCES or ENOTDIR go through FromErrno, which checks the disk to
    // pick the kind.
    if (error != 0)
        return FromErrno(error, NoSlash(folder));
    for (PosixEntry& e : found)
        entries.push_back({std::move(e.name), e.folder});
    return FileError::None;
}

bool LinuxPlatform::MakePath(const std::string& folder)
{
    return MakePosixPath(folder);
}

FileError LinuxPlatform::CopyFile(const std::string& from, const std::string& to)
{
    int error = CopyPosixFile(from, to);
    // ENOENT can come from either side. When the source is gone it is classified against `from`;
    // otherwise against `to`, whose folder may be missing.
    if (error == ENOENT && !Exists(from))
        return FromErrno(error, from);
    return FromErrno(error, to);
}

bool LinuxPlatform::SetNormalAttributes(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Keeps the permission bits and adds owner write, so a read-only file becomes writable. Links
    // and non-regular files are refused.
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

FileError LinuxPlatform::DeleteFile(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        return FileError::None;
    return FromErrno(errno, path);
}

FileError LinuxPlatform::RemoveFolder(const std::string& folder)
{
    // rmdir removes only an empty folder; trailing slashes are trimmed first.
    if (::rmdir(NoSlash(folder).c_str()) == 0)
        return FileError::None;
    return FromErrno(errno, NoSlash(folder));
}

bool LinuxPlatform::IsFolder(const std::string& path)
{
    struct stat st {};
    // A link to a folder is not a folder here, since lstat does not follow it.
    return ::lstat(NoSlash(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileError LinuxPlatform::ReadFile(const std::string& path, std::string& bytes)
{
    return FromErrno(ReadPosixFile(path, bytes), path);
}

bool LinuxPlatform::ReplaceFile(const std::string& path, const std::string& bytes)
{
    return fileio::write_file(path, bytes);
}

FileError LinuxPlatform::ListFolderBelow(const std::string& root, const std::string& relative,
                                         std::vector<FolderEntry>& entries)
{
    std::vector<PosixEntry> found;
    int error = ListPosixFolderBelow(root, relative, found);
    entries.clear();
    // ENOENT anywhere along root or relative counts as a missing folder.
    if (error == ENOENT)
        return FileError::PathNotFound;
    if (error != 0)
        return FileError::Other;  // a link on the way, or unreadable
    for (PosixEntry& e : found)
        entries.push_back({std::move(e.name), e.folder});
    return FileError::None;
}

FileError LinuxPlatform::CopyFileBelow(const std::string& from, const std::string& root,
                                       const std::string& relative)
{
    int error = CopyPosixFileBelow(from, root, relative);
    if (error == ENOENT && !Exists(from))
        return FromErrno(error, from);
    // Destination errors are classified against root joined to relative: root "/opt/app" with
    // "bin/x" gives "/opt/app/bin/x".
    return FromErrno(error, WithSlashText(root) + relative);
}

FileError LinuxPlatform::DeleteFileBelow(const std::string& root, const std::string& relative)
{
    return FromErrno(DeletePosixFileBelow(root, relative), WithSlashText(root) + relative);
}

FileError LinuxPlatform::RemoveFolderBelow(const std::string& root, const std::string& relative)
{
    return FromErrno(RemovePosixFolderBelow(root, relative), NoSlash(WithSlashText(root) + relative));
}

std::string LinuxPlatform::RealPath(const std::string& path)
{
    // Only absolute paths are accepted. `real` always holds a resolved folder ending in '/'. Any
    // lstat or realpath failure other than a missing or overlong name gives an empty string.
    if (path.empty() || path.front() != '/')
        return "";
    std::string real = "/";
    std::size_t start = 0;
    // For "/usr/../tmp/new/x" on a system where usr and tmp are not links: usr gives "/usr/", ..
    // cuts back to "/", and tmp gives "/tmp/". The missing new is kept as "/tmp/new/", x likewise,
    // and the result is "/tmp/new/x".
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string name = path.substr(start, slash - start);
        start = slash + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // `real` holds no link, so its parent is found in the text.
            real = real.size() > 1 ? real.substr(0, real.rfind('/', real.size() - 2) + 1) : real;
            continue;
        }
        const std::string next = real + name;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            // A name too long to reach cannot be there either.
            if (errno != ENOENT && errno != ENAMETOOLONG)
                return "";
            real = next + "/";  // not there yet: kept as written
            continue;
        }
        char buffer[PATH_MAX];
        // realpath resolves every link in the existing prefix. Since `real` is already resolved,
        // only the newest name can add a link.
        if (!::realpath(next.c_str(), buffer))
            return "";
        real = buffer;
        if (real.back() != '/')
            real += '/';
    }
    return NoSlash(real);
}

bool LinuxPlatform::ProtectedFolder(const std::string& real_path)
{
    const std::string path = NoSlash(real_path);
    // True marks a folder that must not be removed as a whole: the root, the home folder and every
    // folder above it, and the user's base folders. When the home folder cannot be resolved,
    // everything counts as protected.
    if (path.empty() || path == "/")
        return true;
    const std::string home = RealPath(Home());
    if (home.empty() || home == path || home.rfind(path + "/", 0) == 0)
        return true;  // the home folder or one above it
    const char* variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                               "XDG_RUNTIME_DIR"};
    // Bases are taken both as XdgHome resolves them, with fallbacks, and as the raw variables. A
    // raw relative value gives an empty RealPath and so never matches the non-empty `path`.
    std::vector<std::string> bases{DataHome(), ConfigHome(), XdgHome("XDG_STATE_HOME", "/.local/state"),
                                   XdgHome("XDG_CACHE_HOME", "/.cache"), DesktopFolder(),
                                   NoSlash(TempFolder())};
    for (const char* variable : variables) {
        if (std::string v = Env(variable); !v.empty())
            bases.push_back(v);
    }
    for (const std::string& base : bases) {
        // Each base is resolved here, so a base reached through a link still matches the real path
        // given.
        if (RealPath(base) == path)
            return true;
    }
    return false;
}

std::string LinuxPlatform::MakePrivateFolder()
{
    // mkdtemp replaces the six X's and creates the folder with owner-only access. The result ends
    // in '/', or is empty when creation failed.
    std::string pattern = TempFolder() + private_folder_prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return "";
    return pattern + "/";
}

bool LinuxPlatform::CopyFileChecked(const std::string& from, const std::string& to)
{
    // Fails when `to` already exists. Succeeds only after the written copy reads back equal to the
    // source.
    return CopyPosixFileExclusive(from, to) == 0;
}

std::string LinuxPlatform::TempFolder()
{
    // TMPDIR wins when set, else /tmp; the result always ends in '/'.
    std::string temp = Env("TMPDIR");
    if (temp.empty())
        temp = "/tmp";
    return NoSlash(temp) + "/";
}

std::string LinuxPlatform::WindowsFolder()
{
    // A rigup folder in the XDG state folder, e.g. /home/u/.local/state/rigup/.
    return XdgHome("XDG_STATE_HOME", "/.local/state") + "/rigup/";
}

std::string LinuxPlatform::DefaultProgramFilesFolder()
{
    return Home() + "/.local/opt";
}

std::string LinuxPlatform::RegistryFolder()
{
    // Reread at every call, so a change to RIGUP_REGISTRY takes effect at once.
    std::string root = Env("RIGUP_REGISTRY");
    if (!root.empty())
        return NoSlash(root);
    return DataHome() + "/rigup/registry";
}

int LinuxPlatform::RegOpenKey(RegRoot root, const std::string& key)
{
    // Each registry call builds a FileRegistry on the current folder and passes its result on
    // unchanged; nothing is kept between calls.
    return FileRegistry(RegistryFolder()).Open(root, key);
}

bool LinuxPlatform::RegReadValue(RegRoot root, const std::string& key, const std::string& name,
                                 std::string& value)
{
    return FileRegistry(RegistryFolder()).Read(root, key, name, value);
}

int LinuxPlatform::RegWriteValues(RegRoot root, const std::string& key, const RegValues& values)
{
    return FileRegistry(RegistryFolder()).Write(root, key, values);
}

bool LinuxPlatform::RegEnumKey(RegRoot root, const std::string& key, std::size_t index, std::string& name)
{
    return FileRegistry(RegistryFolder()).Enum(root, key, index, name);
}

int LinuxPlatform::RegDeleteKey(RegRoot root, const std::string& key)
{
    return FileRegistry(RegistryFolder()).Delete(root, key);
}

void LinuxPlatform::RegRemoveEmptyKeysAbove(RegRoot root, const std::string& key)
{
    FileRegistry(RegistryFolder()).RemoveEmptyKeysAbove(root, key);
}

std::string LinuxPlatform::SpecialFolderPath(SpecialFolder which)
{
    // Programs, and any value not named in the switch, get the applications folder.
    switch (which) {
    case SpecialFolder::Startup:
        return ConfigHome() + "/autostart";
    case SpecialFolder::Desktop:
        return DesktopFolder();
    case SpecialFolder::SendTo:
        return DataHome() + "/rigup/sendto";
    case SpecialFolder::Programs:
        break;
    }
    return DataHome() + "/applications";
}

std::string LinuxPlatform::DesktopEntryPath(const std::string& link_path)
{
    // "/d/App.lnk" gives "/d/App.desktop". A path without the suffix just gains ".desktop", so
    // "/d/App" gives the same entry.
    const std::string suffix = ".lnk";
    if (link_path.size() >= suffix.size() &&
        link_path.compare(link_path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return link_path.substr(0, link_path.size() - suffix.size()) + ".desktop";
    }
    return link_path + ".desktop";
}

std::string LinuxPlatform::DesktopEntryText(const ShellLink& link)
{
    // The target and each shell word of the arguments are escaped one by one and joined by spaces.
    std::string exec = DesktopExecArgument(link.target);
    for (const std::string& word : SplitShellWords(link.arguments)) {
        exec += ' ';  // not " " + word: GCC 12 -O3 warns falsely (-Wrestrict) about that
        exec += DesktopExecArgument(word);
    }
    // The name is the entry's file name without its suffix: "/d/App.lnk" gives "App".
    std::string name = DesktopEntryPath(link.link_path);
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.size() - std::string(".desktop").size());
    // Appended piece by piece: a chain of operator+ here trips GCC 12's
    // -Wrestrict at -O3.
    std::string text = "[Desktop Entry]\nType=Application\n";
    text.append("Name=").append(DesktopEntryValue(name)).append("\n");
    text.append("Exec=").append(DesktopEntryValue(exec)).append("\n");
    text.append("Path=").append(DesktopEntryValue(link.working_folder)).append("\n");
    return text;
}

bool LinuxPlatform::CreateShortcut(const ShellLink& link)
{
    // Launchers on a desktop must be executable to be trusted. A link at the
    // entry's path is replaced, never written through.
    return ReplacePosixFile(DesktopEntryPath(link.link_path), DesktopEntryText(link), 0755) == 0;
}

FileError LinuxPlatform::DeleteShortcut(const std::string& link_path)
{
    // Removes the .desktop file that CreateShortcut wrote for the same link path.
    return DeleteFile(DesktopEntryPath(link_path));
}

bool LinuxPlatform::RestartReplacementAvailable()
{
    // Nothing on Linux works through WININIT.INI or delayed moves. A copy
    // goes through a new file renamed over the old one and a running program
    // may be deleted, so a file in use is rare here; it is reported instead.
    return false;
}

bool LinuxPlatform::MoveAtRestart(const std::string&, const std::optional<std::string>&)
{
    // Nothing is ever scheduled, in line with RestartReplacementAvailable.
    return false;
}

namespace {

// A program is executed with its parameters; anything else is a document
// handed to the desktop's opener.
std::vector<std::string> Command(const std::string& file, const std::string& parameters)
{
    struct stat st {};
    // stat follows links, so a link to a program runs that program. A missing file gives an empty
    // argument list, which Spawn refuses.
    if (::stat(file.c_str(), &st) != 0)
        return {};
    // Needs a regular file that this process may execute. The parameters are split into shell
    // words and passed as separate arguments.
    if (S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) {
        std::vector<std::string> args{file};
        for (std::string& word : SplitShellWords(parameters))
            args.push_back(std::move(word));
        return args;
    }
    // Folders and non-executable files go to xdg-open, found on PATH, and the parameters are
    // dropped.
    return {"xdg-open", file};
}

}  // namespace

bool LinuxPlatform::RunAndWait(const std::string& file, const std::string& parameters,
                               const std::string& folder)
{
    // Waits for the program to end. Only whether it started is reported; its exit code is not
    // looked at.
    return Spawn(Command(file, parameters), folder, true);
}

bool LinuxPlatform::Open(const std::string& file, const std::string& folder)
{
    // Detached. Open passes no parameters, so a program is started bare.
    return Spawn(Command(file, ""), folder, false);
}

bool LinuxPlatform::StartCommand(const std::string& command_line)
{
    // The first word is the program, and the words go straight to exec without a shell.
    return Spawn(SplitShellWords(command_line), "", false);
}

std::optional<int> LinuxPlatform::RunCommand(const std::string& command_line)
{
    int status = -1;
    // Gives no value when the program did not start, exec failures included, or did not exit
    // normally, e.g. when killed by a signal.
    if (!Spawn(SplitShellWords(command_line), "", true, &status) || status < 0)
        return std::nullopt;
    return status;
}

bool LinuxPlatform::RestartMachine()
{
    // RIGUP_REBOOT_COMMAND replaces the default. The command is waited for, but only whether it
    // started is checked.
    std::string command = Env("RIGUP_REBOOT_COMMAND");
    if (command.empty())
        command = "systemctl reboot";
    return Spawn(SplitShellWords(command), "", true);
}

}  // namespace rigup
