#pragma once
// Bytes made from runs of rows on both cores, handed on in the rows' order:
// for writers of long files whose lines take longer to make than to write.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace dr {

// A growing byte buffer whose room is not cleared first: it is written over
// at once.
struct RunBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0, capacity = 0;
    // Room for n more bytes after size.
    char* room(size_t n);
    std::string_view view() const { return std::string_view(data.get(), size); }
};

// Each thread takes the next run to make, and the calling thread hands the
// made runs to the sink in their order. At most kSlots runs wait at once.
// What a make or the sink throws ends both threads and is thrown on to the
// caller.
class RunsInOrder {
public:
    using Make = std::function<void(size_t from, size_t to, RunBytes& out)>;
    using Sink = std::function<void(std::string_view)>;
    static constexpr size_t kRows = 16384, kSlots = 4;

    static void run(size_t rows, const Make& make, const Sink& sink);

private:
    RunsInOrder(size_t rows, size_t runs, const Make& make) : rows_(rows), runs_(runs), make_(make) {}
    // With a sink: also writes, and returns once every run is written.
    void work(const Sink* sink);
    // work, ending both threads when one fails.
    void guarded(const Sink* sink);

    // A line of its own each: the two threads write different slots.
    struct alignas(64) Slot {
        RunBytes bytes;
        bool ready = false;
    };
    const size_t rows_, runs_;
    const Make& make_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Slot, kSlots> slots_;
    size_t taken_ = 0, written_ = 0;
    std::exception_ptr error_; // the first failure; both threads stop
};

} // namespace dr
