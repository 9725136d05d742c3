/*
 * Makes a long output in runs of kRows rows on the calling thread and one helper, and hands the
 * runs to the sink strictly in order. Both threads share one mutex, the counters taken_ and
 * written_, and a ring of kSlots slots in which run k waits in slot k % kSlots until it is
 * written.
 */
#include "common/runs_in_order.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace dr {

char* RunBytes::room(size_t n) {
    if (size + n > capacity) {
        // Doubles, or grows to exactly what is needed: capacity 100, size 90 and n 20 give 200.
        // Size is left for the caller to advance after writing.
        const size_t grown = std::max(capacity * 2, size + n);
        std::unique_ptr<char[]> more(new char[grown]);
        if (size > 0) std::memcpy(more.get(), data.get(), size);
        data = std::move(more);
        capacity = grown;
    }
    return data.get() + size;
}

void RunsInOrder::run(size_t rows, const Make& make, const Sink& sink) {
    // Rounds up: 40000 rows give 3 runs, the last covering rows 32768 to 40000; 0 rows give no
    // runs and no sink call.
    const size_t runs = (rows + kRows - 1) / kRows;
    if (runs < 2 || std::thread::hardware_concurrency() < 2) {
        RunBytes out;
        for (size_t k = 0; k < runs; ++k) {
            out.size = 0;
            make(k * kRows, std::min(rows, (k + 1) * kRows), out);
            sink(out.view());
        }
        return;
    }
    RunsInOrder r(rows, runs, make);
    std::thread helper([&r] { r.guarded(nullptr); });
    r.guarded(&sink);
    helper.join();
    if (r.error_) std::rethrow_exception(r.error_);
}

void RunsInOrder::guarded(const Sink* sink) {
    try {
        work(sink);
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
        changed_.notify_all();
    }
}

void RunsInOrder::work(const Sink* sink) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (error_) return;
        Slot& next = slots_[written_ % kSlots];
        if (sink && written_ < runs_ && next.ready) {
            lock.unlock();
            (*sink)(next.bytes.view());
            lock.lock();
            next.ready = false;
            ++written_;
            changed_.notify_all();
        } else if (taken_ < runs_ && taken_ < written_ + kSlots) {
            const size_t k = taken_++;
            Slot& slot = slots_[k % kSlots];
            lock.unlock();
            slot.bytes.size = 0;
            make_(k * kRows, std::min(rows_, (k + 1) * kRows), slot.bytes);
            lock.lock();
            slot.ready = true;
            changed_.notify_all();
        } else if (sink ? written_ == runs_ : taken_ == runs_) {
            return;
        } else {
            changed_.wait(lock);
        }
    }
}

} // namespace dr
