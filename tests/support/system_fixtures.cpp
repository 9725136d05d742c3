/*
 * Gives the test process a private mount namespace and makes tmpfs or bind mounts that are
 * detached when their ScopedMount is destroyed. privateMounts keeps its outcome and reason in
 * statics, so only the first call asks the kernel and later calls repeat that answer. A mount's
 * path is stored only on success, and moving a ScopedMount clears the source's path, so each mount
 * is detached once, by its last owner.
 */
#include "support/system_fixtures.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace drtest {

bool privateMounts(std::string& why) {
    static int state = 0; // 0 not tried, 1 done, -1 refused
    static std::string reason;
    if (state == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            reason = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
            state = -1;
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason = std::string("making mounts private: ") + std::strerror(errno);
            state = -1;
        } else {
            state = 1;
        }
    }
    why = reason;
    return state == 1;
}

ScopedMount ScopedMount::tmpfs(const std::string& where, const std::string& size) {
    ScopedMount m;
    const std::string opts = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, opts.c_str()) == 0) m.where_ = where;
    else m.error_ = std::string("mount tmpfs: ") + std::strerror(errno);
    return m;
}

ScopedMount ScopedMount::bind(const std::string& source, const std::string& where) {
    ScopedMount m;
    if (::mount(source.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) == 0) m.where_ = where;
    else m.error_ = std::string("bind mount: ") + std::strerror(errno);
    return m;
}

ScopedMount::~ScopedMount() {
    // MNT_DETACH unmounts lazily, so the detach goes ahead even while files under the mount are
    // still open; its result is not checked.
    if (!where_.empty()) ::umount2(where_.c_str(), MNT_DETACH);
}

} // namespace drtest
