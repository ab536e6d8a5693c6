#pragma once
// Faults made by the system itself, for tests of writers: a forked child
// whose file size limit stands in for a full disk (writes past it fail with
// EFBIG; SIGXFSZ is ignored) and that can drop to an unprivileged user, so
// that folder permissions bind even when the tests run as root.

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zolt::testing_support {

// The user a root test run drops to.
constexpr uid_t unprivileged_uid = 65534;

// Runs `body` in the child and returns its result as the child's exit code
// (keep it below 100), or 100 + the signal that ended the child. The child
// ends with _exit: nothing of the parent's test state is torn down twice.
template <typename Body>
int run_in_limited_child(rlim_t size_limit, bool unprivileged, Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{size_limit, size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
            ::_exit(98);
        if (unprivileged && ::geteuid() == 0 &&
            (::setgid(unprivileged_uid) != 0 || ::setuid(unprivileged_uid) != 0))
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace zolt::testing_support
