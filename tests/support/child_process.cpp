/*
 * Runs a callable in a forked child under another identity and turns the child's end into an int.
 * runUnprivileged makes a root caller give up its groups and take kNobody as both user and group
 * id, while other callers stay as they are. runWithoutAccount has the child enter a new user
 * namespace that maps the caller to an id from unusedUid, which getpwuid does not know. Both reap
 * the child through waitFor, so only the low eight bits of fn's result reach the caller.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace drtest {

namespace {

constexpr uid_t kNobody = 65534;

// A pid of -1 (a failed fork) and a child ended by a signal both give -1; waitpid is retried only
// while it fails with EINTR.
int waitFor(pid_t pid) {
    if (pid < 0) return -1;
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool writeProcFile(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

} // namespace

int runUnprivileged(const std::function<int()>& fn) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            ::setgroups(0, nullptr);
            // Groups are cleared first, while still root; after setuid they could no longer be
            // cleared. A failed drop ends the child with 250.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(250);
        }
        ::_exit(fn() & 0xff);
    }
    return waitFor(pid);
}

int runWithoutAccount(const std::function<int()>& fn) {
    // The caller's ids are read before fork; the child still has them before unshare.
    const uint32_t stray = unusedUid();
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWUSER) != 0) ::_exit(kNoUserNamespace);
        const std::string id = std::to_string(stray);
        // An unprivileged process must write "deny" here before it may write gid_map; the result
        // is not checked.
        writeProcFile("/proc/self/setgroups", "deny");
        // Each map holds one line: id stray inside, the caller's id outside, a range of 1. The
        // final geteuid check proves the mapping took effect.
        if (!writeProcFile("/proc/self/uid_map", id + " " + std::to_string(uid) + " 1\n") ||
            !writeProcFile("/proc/self/gid_map", id + " " + std::to_string(gid) + " 1\n") || ::geteuid() != stray)
            ::_exit(kNoUserNamespace);
        ::_exit(fn() & 0xff);
    }
    return waitFor(pid);
}

uint32_t unusedUid() {
    // Counts up from 54321 and returns the first id that getpwuid does not find.
    for (uint32_t uid = 54321;; ++uid)
        if (!::getpwuid(uid)) return uid;
}

std::string accountOf(uint32_t uid) {
    const passwd* pw = ::getpwuid(uid);
    // The name is copied into the returned string before any later getpwuid call can reuse the
    // same buffer.
    return pw ? pw->pw_name : "";
}

} // namespace drtest
