#pragma once
// The server window's one-shot timer (Timer1): 20 seconds after the window
// opens the lists are updated, unless someone stopped it. Measured on the
// runtime clock, so the window only asks and tests move the clock.
#include <cstdint>
#include <string>

namespace dr::roll {

class ServerCountdown {
public:
    static constexpr int64_t kIntervalMs = 20000;

    void start(int64_t nowMs) {
        enabled_ = true;
        startMs_ = nowMs;
    }
    void stop() { enabled_ = false; }
    bool enabled() const { return enabled_; }
    // Whole seconds left, rounded up: 20 at the start, 1 in the last second.
    int secondsLeft(int64_t nowMs) const {
        const int64_t left = kIntervalMs - (nowMs - startMs_);
        return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
    }
    bool due(int64_t nowMs) const { return enabled_ && nowMs - startMs_ >= kIntervalMs; }

private:
    bool enabled_ = false;
    int64_t startMs_ = 0;
};

// The label while the timer runs: "... in 20 seconds and exit" at the start.
inline std::string ServerCountdownText(int secondsLeft) {
    return "This will automatically update all Dirrolls in " + std::to_string(secondsLeft) +
           (secondsLeft == 1 ? " second" : " seconds") + " and exit";
}

} // namespace dr::roll
