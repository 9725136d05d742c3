#pragma once
// Runs part of a test in a child process as another user, so that every run
// covers every case whoever starts it: root (as in CI) or an ordinary user.
#include <cstdint>
#include <functional>
#include <string>

namespace drtest {

// fn in a child without root's privileges (root becomes nobody, since
// permission checks do not apply to root; others stay who they are). The
// temporary folder must be open to others, as /tmp is.
// Returns fn's result (0 to 255), or -1 when the child failed.
int runUnprivileged(const std::function<int()>& fn);

// fn in a child whose user id has no account, and to which every file of the
// caller belongs (a user namespace maps the caller to that id).
// Returns fn's result, kNoUserNamespace where the system allows no user
// namespace, or -1 when the child failed.
constexpr int kNoUserNamespace = 252;
int runWithoutAccount(const std::function<int()>& fn);

// A user id that no account has.
uint32_t unusedUid();

// The account name of a user id straight from the account database, to
// compare the platform's answers with; "" when none.
std::string accountOf(uint32_t uid);

} // namespace drtest
