/*
 * Runs one show at a time. A request made during a show only replaces the single pending request,
 * and the running loop then shows that pending one next.
 */
#include "dirroll/viewers/view_gate.h"

namespace dr::roll {

void ViewGate::request(const std::string& path, const Show& show) {
    if (running_) {
        pending_ = path;
        pendingShow_ = show;
        return;
    }
    running_ = true;
    std::string next = path;
    Show nextShow = show;
    for (;;) {
        // Cleared before each show, so stale() inside it reflects only requests made during that
        // show.
        pending_.reset();
        pendingShow_ = nullptr;
        try {
            nextShow(next);
        } catch (...) {
            running_ = false;
            pending_.reset();
            pendingShow_ = nullptr;
            throw;
        }
        if (!pending_) break;
        next = *pending_;
        nextShow = std::move(pendingShow_);
    }
    running_ = false;
}

ViewGate& viewGate() {
    static ViewGate gate;
    return gate;
}

} // namespace dr::roll
