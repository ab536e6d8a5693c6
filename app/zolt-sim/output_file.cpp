/*
 * Writes a byte span to a path as one whole file, replacing any old contents, using POSIX calls.
 * On any failure it deletes the file and returns a message naming the path and the reason.
 */
#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zolt::cli {

bool write_output_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // A file-size limit must come back as an error, not end the program.
    struct sigaction ignore {};
    // The old SIGXFSZ disposition is kept so that it can be restored after the loop, leaving the
    // caller's signal setup unchanged.
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    std::size_t done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns zero sets no errno, so ENOSPC is reported in its place.
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
    // A close error is used only when no write failed, so the first reason is the one reported.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    // The file was opened with O_TRUNC, so a failed write would leave an emptied or partial file;
    // it is removed.
    if (failure != 0) {
        ::unlink(path.c_str());
        error = "cannot write " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace zolt::cli
