/*
 * Provides the Linux file operations as functions that return 0 or an errno. Writes go to a
 * randomly named sibling that is synced, given its mode and renamed over the target, so the target
 * holds either its old or its new content. The Below functions walk a relative path from the root
 * one name at a time with openat and O_NOFOLLOW, so no link on the way is followed, then act on
 * the last name inside the folder reached. Sources are opened without blocking until they prove to
 * be regular files.
 */
#include "platform/linux/posix_files.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

namespace rigup {
namespace {

// The limit for ReadPosixFile is 16 MiB. A larger file, or one that grows past the limit while
// read, fails with EFBIG.
constexpr off_t max_read = 16 * 1024 * 1024;

std::string NoSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
std::string FolderPart(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Retries short writes and EINTR until every byte is out; the first other failure returns its
// errno.
int WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// A new file beside `path`, to be renamed over it.
int OpenSibling(const std::string& path, std::string& temp, int& fd)
{
    temp = FolderPart(path) + "/.rigup-XXXXXX";
    // mkostemp fills in the X's and creates the file exclusively with owner-only access. O_CLOEXEC
    // keeps it out of spawned programs.
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

// Always closes fd. The mode is set, the file closed, and only then renamed over `path`. The first
// failure skips the later steps and removes the temporary file, so `path` keeps its old content.
int Finish(int fd, const std::string& temp, const std::string& path, mode_t mode, int error)
{
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.c_str());
    return error;
}

// Lists and closes an open folder.
int ListOpenFolder(int fd, std::vector<PosixEntry>& entries)
{
    entries.clear();
    // fdopendir takes over fd on success, so closedir closes it. On failure fd is closed here, so
    // the caller never has to.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int error = errno;
        ::close(fd);
        return error;
    }
    // readdir also yields "." and "..", and they are listed like any other folder.
    while (dirent* d = ::readdir(dir)) {
        PosixEntry e{d->d_name, d->d_type == DT_DIR};
        // Some file systems give no type. Then fstatat without following links decides, so a link
        // to a folder is not marked as a folder.
        if (d->d_type == DT_UNKNOWN) {
            struct stat st {};
            e.folder = ::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    // Sorting by the bytes of the name gives the same order on every file system.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return 0;
}

// Owns one descriptor and closes it on destruction or Reset; release hands it off without closing.
// It cannot be copied, so a descriptor is never closed twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(-1); }
    int get() const { return fd_; }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// O_NOFOLLOW makes opening a link fail with ELOOP, and O_DIRECTORY makes opening a non-folder fail
// with ENOTDIR.
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens `relative` (a folder path, '/' between names) below `root` without
// following any link on the way; with `create` the missing folders are made.
// The open descriptor in `out`, or an errno.
int OpenBelow(const std::string& root, std::string_view relative, bool create, Fd& out)
{
    // Only the root's last name is guarded against links. Each later name is opened relative to
    // the previous folder's descriptor.
    Fd fd(::open(NoSlash(root).c_str(), folder_flags));
    if (fd.get() < 0)
        return errno;
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
        // Empty names from doubled or trailing slashes are skipped, so "a//b/" walks a, then b.
        if (name.empty())
            continue;
        if (name == "." || name == "..")
            return EINVAL;  // the walk never climbs
        int next = ::openat(fd.get(), name.c_str(), folder_flags);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST is accepted, since another process may have made the folder in between. The
            // reopen with the same flags still refuses a link or a file.
            if (::mkdirat(fd.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
                return errno;
            next = ::openat(fd.get(), name.c_str(), folder_flags);
        }
        if (next < 0)
            return errno;
        // Reset closes the parent before keeping the child, so at most two folder descriptors are
        // open at once.
        fd.Reset(next);
    }
    out.Reset(fd.release());
    return 0;
}

// "a/b/c.txt" gives folder "a/b" and name "c.txt"; "c.txt" gives an empty folder, meaning the root
// itself.
void SplitLast(const std::string& relative, std::string& folder, std::string& name)
{
    const std::size_t slash = relative.rfind('/');
    folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    name = slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// Opens a source for copying: a regular file only, and never waits on a
// FIFO or device to get there.
int OpenSource(const std::string& from, Fd& in, struct stat& st)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. It is cleared once the
    // file is known to be regular, so reads block normally.
    in.Reset(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return errno;
    if (::fstat(in.get(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    // FIFOs, devices and sockets end here.
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

// Copies in 64 KiB pieces until end of file, retrying EINTR.
int CopyData(int in, int out)
{
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (int error = WriteAll(out, buffer, static_cast<std::size_t>(n)))
            return error;
    }
}

// A new file in an open folder, named ".rigup-" and random letters.
int CreateSiblingAt(int folder, std::string& name, Fd& out)
{
    // Each of the eight letters is letters[r % 62], e.g. byte 200 gives letters[14], 'o'. After
    // 100 names that all exist, it gives up with EEXIST.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = ".rigup-";
        unsigned char random[8];
        if (::getentropy(random, sizeof random) != 0)
            return errno;
        for (unsigned char r : random)
            candidate.push_back(letters[r % (sizeof letters - 1)]);
        // O_EXCL with O_NOFOLLOW means a file or link already holding the name is never opened;
        // the new file starts owner-only.
        int fd = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            name = candidate;
            out.Reset(fd);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Copies an open source into `name` of an open folder through a sibling
// that is renamed over it, so whatever stood there is replaced.
int CopyInto(int in, const struct stat& source, int folder, const std::string& name)
{
    struct stat dest {};
    // Same device and inode means `name` is the source file itself, also when reached through a
    // hard link.
    if (::fstatat(folder, name.c_str(), &dest, AT_SYMLINK_NOFOLLOW) == 0 && dest.st_dev == source.st_dev &&
        dest.st_ino == source.st_ino) {
        return 0;  // already in place; copying would empty it
    }
    std::string temp;
    Fd out;
    if (int error = CreateSiblingAt(folder, temp, out))
        return error;
    int error = CopyData(in, out.get());
    // fsync runs before the rename, so the new content is on disk before it takes the name.
    if (error == 0 && ::fsync(out.get()) != 0)
        error = errno;
    // The source's permission bits are copied without setuid and setgid.
    if (error == 0 && ::fchmod(out.get(), source.st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID}) != 0)
        error = errno;
    if (::close(out.release()) != 0 && error == 0)
        error = errno;
    // renameat replaces whatever holds `name`, a link included, without following it. On any
    // failure the sibling is unlinked and the old file stays.
    if (error == 0 && ::renameat(folder, temp.c_str(), folder, name.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(folder, temp.c_str(), 0);
    return error;
}

}  // namespace

int ListPosixFolder(const std::string& folder, std::vector<PosixEntry>& entries)
{
    entries.clear();
    // A folder that is itself a link fails with ELOOP; ListOpenFolder takes over the descriptor.
    int fd = ::open(NoSlash(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return ListOpenFolder(fd, entries);
}

bool MakePosixPath(const std::string& folder)
{
    std::error_code ec;
    // Errors of create_directories are ignored, and success is whether a folder stands there
    // afterwards, so an existing folder counts. Both calls follow links.
    std::filesystem::create_directories(NoSlash(folder), ec);
    return std::filesystem::is_directory(NoSlash(folder), ec);
}

int ReadPosixFile(const std::string& path, std::string& bytes)
{
    // Non-blocking until the type is known: a FIFO must not hold the run.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode) || st.st_size > max_read)
        error = EFBIG;
    else if (int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    std::string text;
    char buffer[65536];
    while (error == 0) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            break;
        else if (text.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(max_read))
            error = EFBIG;
        else
            text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // bytes is replaced only on success; on error the caller's string is untouched.
    if (error == 0)
        bytes = std::move(text);
    return error;
}

int ReplacePosixFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    std::string temp;
    int fd = -1;
    // The folder of `path` is reached by its text, so links in it are followed. The last name is
    // replaced by the rename rather than written through.
    if (int error = OpenSibling(path, temp, fd))
        return error;
    int error = WriteAll(fd, bytes.data(), bytes.size());
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    return Finish(fd, temp, path, mode, error);
}

int CopyPosixFile(const std::string& from, const std::string& to)
{
    Fd in;
    struct stat source {};
    if (int error = OpenSource(from, in, source))
        return error;
    // The destination folder is opened by name, following links. A `to` without '/' lands in the
    // current folder under its whole name.
    Fd folder(::open(FolderPart(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return errno;
    return CopyInto(in.get(), source, folder.get(), to.substr(to.rfind('/') + 1));
}

int ListPosixFolderBelow(const std::string& root, const std::string& relative,
                         std::vector<PosixEntry>& entries)
{
    entries.clear();
    Fd fd;
    if (int error = OpenBelow(root, relative, false, fd))
        return error;
    return ListOpenFolder(fd.release(), entries);
}

int CopyPosixFileBelow(const std::string& from, const std::string& root, const std::string& relative)
{
    std::string folder_path;
    std::string name;
    SplitLast(relative, folder_path, name);
    // A relative path ending in '/' leaves no name and is refused, as are "." and "..".
    if (name.empty() || name == "." || name == "..")
        return EINVAL;
    Fd in;
    struct stat source {};
    if (int error = OpenSource(from, in, source))
        return error;
    Fd folder;
    // Missing folders between root and the name are created with mode 0755, less the umask.
    if (int error = OpenBelow(root, folder_path, true, folder))
        return error;
    return CopyInto(in.get(), source, folder.get(), name);
}

int DeletePosixFileBelow(const std::string& root, const std::string& relative)
{
    std::string folder_path;
    std::string name;
    SplitLast(relative, folder_path, name);
    if (name.empty() || name == "." || name == "..")
        return EINVAL;
    Fd folder;
    if (int error = OpenBelow(root, folder_path, false, folder))
        return error;
    // Flag 0 makes unlinkat refuse folders; a link with this name is removed itself, not its
    // target.
    return ::unlinkat(folder.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

int RemovePosixFolderBelow(const std::string& root, const std::string& relative)
{
    std::string folder_path;
    std::string name;
    // "" or "/" leaves no name after trimming and selects the root itself.
    SplitLast(NoSlash(relative), folder_path, name);
    if (name.empty()) {
        // The root itself: rmdir takes only an empty folder and never a link.
        return ::rmdir(NoSlash(root).c_str()) == 0 ? 0 : errno;
    }
    if (name == "." || name == "..")
        return EINVAL;
    Fd folder;
    if (int error = OpenBelow(root, folder_path, false, folder))
        return error;
    return ::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int CopyPosixFileExclusive(const std::string& from, const std::string& to)
{
    Fd in;
    struct stat source {};
    if (int error = OpenSource(from, in, source))
        return error;
    // O_EXCL makes the copy fail with EEXIST when anything, even a link, already has the name.
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return errno;
    int error = CopyData(in.get(), out.get());
    if (error == 0 && ::fsync(out.get()) != 0)
        error = errno;
    // Only the owner's permission bits are kept.
    if (error == 0 && ::fchmod(out.get(), source.st_mode & 0700) != 0)
        error = errno;
    if (::close(out.release()) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return error;
    // What lies at `to` now must be what was read from `from`.
    std::string a;
    std::string b;
    // Both files are read back in full through ReadPosixFile, so its size limit and type checks
    // apply to this comparison; a mismatch gives EIO.
    if (int e = ReadPosixFile(from, a))
        return e;
    if (int e = ReadPosixFile(to, b))
        return e;
    return a == b ? 0 : EIO;
}

}  // namespace rigup
