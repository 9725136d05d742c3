#pragma once
// Keeps a copy of a process-wide value and puts it back at the end of the
// scope, also when a failed assertion ends the test early.
#include <utility>

namespace drtest {

template <class T>
class ScopedRestore {
public:
    explicit ScopedRestore(T& value) : value_(value), saved_(value) {}
    ~ScopedRestore() { value_ = std::move(saved_); }
    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;

private:
    T& value_;
    T saved_;
};

} // namespace drtest
