// Runs a test's body in a child process, so that what it changes of the
// process (its user, its limits) or a crash stays with the child.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace vemora::engine::test_process {

// How long a child may take before its test gives up on it: far more than
// any child takes, so that one that hangs fails its test rather than
// hanging it (the runner waits for the test's output, which a child holds
// open too).
inline constexpr std::chrono::seconds kChildLimit{120};

// First thing in a child just forked from `parent`: the child is killed
// when the test process ends, whatever way it ends, so that none outlives
// its test.
inline void end_with(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);  // the test ended before the call
}

// Reaps child `pid`: its status as in_child gives it, after killing it
// when it has not ended within kChildLimit.
inline int reap(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + kChildLimit;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until `fd` has something to read or its writers are all gone, for
// at most kChildLimit; false when the time ran out.
inline bool wait_readable(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kChildLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return true;  // the read reports it
    }
}

// Runs `body` in a child process and returns its exit status (what it
// passes to _exit; 99 when it threw; 128 + the signal that ended it; -1
// when no child could be made).
template <class Body>
int in_child(Body&& body) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        end_with(parent);
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return reap(pid);
}

// in_child, with the child allowed `extra` bytes of address space past
// what the process holds; 2 when the limit cannot be set.
template <class Body>
int in_child_within(rlim_t extra, Body&& body) {
    return in_child([&] {
        long pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        if (pages <= 0) return 2;
        const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extra;
        const struct rlimit limit {held, held};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
        return body();
    });
}

}  // namespace vemora::engine::test_process
