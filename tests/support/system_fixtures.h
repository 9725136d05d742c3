#pragma once
// Real failures for tests: running as an unprivileged user, and a private
// mount namespace for small, full or bind-mounted file systems.
#include <sys/types.h>

#include <functional>
#include <string>

#include "support/child_process.h"

namespace drtest {

constexpr uid_t kNobody = 65534;

// runUnprivileged (a child without root's privileges) is in child_process.h.

// Puts this test process in a mount namespace of its own, so mounts made
// here are seen by nobody else and vanish with it. False, with the reason in
// why, where the kernel refuses.
bool privateMounts(std::string& why);

// Skips the test where the kernel gives no private mounts.
#define NEED_PRIVATE_MOUNTS()                                                              \
    do {                                                                                   \
        std::string why_;                                                                  \
        if (!drtest::privateMounts(why_)) GTEST_SKIP() << "no private mounts here: " << why_; \
    } while (0)

// A mount for one scope (tmpfs of `size`, e.g. "64k", or a bind of `source`),
// detached afterwards. ok() false when the mount failed (error() tells).
class ScopedMount {
public:
    static ScopedMount tmpfs(const std::string& where, const std::string& size);
    static ScopedMount bind(const std::string& source, const std::string& where);
    ScopedMount(ScopedMount&& o) noexcept : where_(std::move(o.where_)), error_(std::move(o.error_)) { o.where_.clear(); }
    ~ScopedMount();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    ScopedMount() = default;
    std::string where_, error_;
};

} // namespace drtest
