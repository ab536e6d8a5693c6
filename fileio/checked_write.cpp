#include "fileio/checked_write.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {
namespace {

// Link hops followed before giving up, the same bound the kernel uses.
constexpr int kMaxLinkHops = 40;
// Attempts at a fresh temporary name; a clash needs someone guessing 64 bits.
constexpr int kMaxNameTries = 16;
// Room left in a file name for the temporary prefix and suffix.
constexpr std::size_t kTempNameExtra = 24;

bool fail(WriteError* err, int code, const char* what)
{
    if (err) {
        err->code = code;
        err->what = std::string(what) + ": " + std::strerror(code);
    }
    return false;
}

std::string folder_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the path that is finally written. A dangling link
// resolves to the file it names, which is then created.
bool resolve_target(std::string path, std::string* out, int* code)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = path;
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0) {
            *code = errno;
            return false;
        }
        if (static_cast<std::size_t>(n) >= sizeof buf) {
            *code = ENAMETOOLONG;
            return false;
        }
        std::string link(buf, static_cast<std::size_t>(n));
        path = (link.empty() || link[0] == '/') ? link : folder_of(path) + "/" + link;
    }
    *code = ELOOP;
    return false;
}

std::string random_suffix()
{
    unsigned char raw[8] = {};
    std::size_t got = 0;
    while (got < sizeof raw) {
        const ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break;
    }
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : raw) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

bool write_all(int fd, std::string_view bytes, int* code)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *code = errno;
            return false;
        }
        if (n == 0) {
            *code = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool write_file(const std::string& path, std::string_view bytes, WriteError* err)
{
    if (path.empty())
        return fail(err, ENOENT, "empty path");

    std::string target;
    int code = 0;
    if (!resolve_target(path, &target, &code))
        return fail(err, code, "cannot follow link");

    struct stat old {};
    bool exists = false;
    if (::stat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return fail(err, EISDIR, "target is a folder");
        if (!S_ISREG(old.st_mode))
            return fail(err, EINVAL, "target is not a regular file");
        exists = true;
    } else if (errno != ENOENT) {
        return fail(err, errno, "cannot examine target");
    }

    const std::string folder = folder_of(target);
    std::string base = name_of(target);
    if (base.size() + kTempNameExtra > NAME_MAX)
        base.resize(NAME_MAX - kTempNameExtra);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < kMaxNameTries && fd < 0; ++attempt) {
        temp = folder + "/." + base + ".tmp-" + random_suffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return fail(err, errno, "cannot create temporary file");
    }
    if (fd < 0)
        return fail(err, EEXIST, "cannot create temporary file");

    auto abandon = [&](int c, const char* what) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        return fail(err, c, what);
    };

    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0)
        return abandon(errno, "cannot keep permissions");
    if (!write_all(fd, bytes, &code))
        return abandon(code, "write failed");
    if (::fsync(fd) != 0)
        return abandon(errno, "flush to disk failed");
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0 && errno != EINTR)
        return abandon(errno, "close failed");
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(errno, "cannot replace target");

    // The new name is in place; syncing the folder makes the rename itself
    // durable. Some file systems refuse fsync on a folder, which changes
    // nothing about the bytes already written, so its result is not a failure.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (err)
        *err = WriteError{};
    return true;
}

} // namespace fileio
