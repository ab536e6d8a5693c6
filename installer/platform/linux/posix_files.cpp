#include "platform/linux/posix_files.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace rigup {
namespace {

constexpr off_t max_read = 16 * 1024 * 1024;

std::string NoSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string FolderPart(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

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

}  // namespace

int ListPosixFolder(const std::string& folder, std::vector<PosixEntry>& entries)
{
    entries.clear();
    int fd = ::open(NoSlash(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int error = errno;
        ::close(fd);
        return error;
    }
    while (dirent* d = ::readdir(dir)) {
        PosixEntry e{d->d_name, d->d_type == DT_DIR};
        if (d->d_type == DT_UNKNOWN) {
            struct stat st {};
            e.folder = ::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return 0;
}

bool MakePosixPath(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(NoSlash(folder), ec);
    return std::filesystem::is_directory(NoSlash(folder), ec);
}

int ReadPosixFile(const std::string& path, std::string& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    if (error == 0)
        bytes = std::move(text);
    return error;
}

int ReplacePosixFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    std::string temp;
    int fd = -1;
    if (int error = OpenSibling(path, temp, fd))
        return error;
    int error = WriteAll(fd, bytes.data(), bytes.size());
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    return Finish(fd, temp, path, mode, error);
}

int CopyPosixFile(const std::string& from, const std::string& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat source {};
    if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        ::close(in);
        return EISDIR;
    }
    struct stat dest {};
    if (::stat(to.c_str(), &dest) == 0 && dest.st_dev == source.st_dev && dest.st_ino == source.st_ino) {
        ::close(in);
        return 0;  // already in place; copying would empty it
    }
    std::string temp;
    int out = -1;
    if (int error = OpenSibling(to, temp, out)) {
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    while (error == 0) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            break;
        else
            error = WriteAll(out, buffer, static_cast<std::size_t>(n));
    }
    ::close(in);
    return Finish(out, temp, to, source.st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID}, error);
}

}  // namespace rigup
