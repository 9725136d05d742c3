#pragma once
// The views that let window events run while they work (the strings loop, the
// history run) must not be re-entered from those events: a click during the
// wait would start a second view inside the first, and the first one's output
// would then land under the second file's name.
#include <functional>
#include <optional>
#include <string>

namespace dr::roll {

class ViewGate {
public:
    using Show = std::function<void(const std::string&)>;
    // Shows path now; when a show is already running (this call comes from the
    // events its wait lets run), remembers path and show and returns at once.
    // The running call makes the last request remembered after its own, with
    // that request's show (a click may ask for another pane than the running
    // one), so a click during a wait is handled after it and the latest wins.
    void request(const std::string& path, const Show& show);
    // True inside a show when a newer request has come: its result is stale.
    bool stale() const { return pending_.has_value(); }
    bool running() const { return running_; }

private:
    bool running_ = false;
    std::optional<std::string> pending_;
    Show pendingShow_;
};

// The main window's gate.
ViewGate& viewGate();

} // namespace dr::roll
