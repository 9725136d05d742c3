#include "dirroll/viewers/view_gate.h"

namespace dr::roll {

void ViewGate::request(const std::string& path, const Show& show) {
    if (running_) {
        pending_ = path;
        return;
    }
    running_ = true;
    std::string next = path;
    for (;;) {
        pending_.reset();
        try {
            show(next);
        } catch (...) {
            running_ = false;
            pending_.reset();
            throw;
        }
        if (!pending_) break;
        next = *pending_;
    }
    running_ = false;
}

ViewGate& viewGate() {
    static ViewGate gate;
    return gate;
}

} // namespace dr::roll
