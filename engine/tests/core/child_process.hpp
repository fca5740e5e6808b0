// Runs a test's body in a child process, so that what it changes of the
// process (its user, its limits) or a crash stays with the child.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

namespace vemora::engine::test_process {

// Runs `body` in a child process and returns its exit status (what it
// passes to _exit; 99 when it threw; 128 + the signal that ended it).
template <class Body>
int in_child(Body&& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vemora::engine::test_process
