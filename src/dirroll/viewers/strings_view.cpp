#include "dirroll/viewers/strings_view.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/runtime.h"
#include "common/user_file.h"
#include "dirroll/viewers/view_gate.h"

namespace dr::roll {

namespace {

constexpr std::array<uint8_t, 256> kPrintable = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 31; b <= 127; ++b) t[static_cast<size_t>(b)] = 1;
    return t;
}();

// Restores the normal pointer on every way out.
struct BusyPointer {
    BusyPointer() { host().setBusy(true); }
    ~BusyPointer() { host().setBusy(false); }
};

} // namespace

// One pass with the run length kept branch-free; the rare branch is a run
// that ends long enough to be written, which then is appended in one piece.
void StringsScanner::feed(const uint8_t* p, size_t n, std::string& out) {
    const uint64_t startRun = run_;
    uint64_t run = run_;
    // Takes the run by value: captured by reference it would live in memory,
    // and every byte would wait for its store.
    auto emit = [this, p, &out](size_t i, uint64_t run) { // the run ends before byte i
        if (run > i) { // it began in an earlier block
            if (!writing_) out += carry_;
            out.append(reinterpret_cast<const char*>(p), i);
        } else {
            out.append(reinterpret_cast<const char*>(p + i - run), static_cast<size_t>(run));
        }
        out += "\r\n";
        writing_ = false;
    };
    for (size_t i = 0; i < n; ++i) {
        const uint64_t printable = kPrintable[p[i]];
        // Bitwise, not logical: random bytes would make a branch on printable miss half the time.
        if ((run > 3) & (printable == 0)) [[unlikely]]
            emit(i, run);
        run = (run + 1) & (0 - printable);
    }
    if (run != startRun + n) allPrintable_ = false;
    const size_t inBlock = static_cast<size_t>(std::min<uint64_t>(run, n));
    const char* tail = reinterpret_cast<const char*>(p + n - inBlock);
    if (run > 3) {
        // Written now, so a run as long as the file costs no memory.
        if (run > n && writing_) {
            out.append(tail, inBlock);
        } else {
            if (run > n) out += carry_;
            out.append(tail, inBlock);
            writing_ = true;
        }
        carry_.clear();
    } else if (run > n) {
        carry_.append(tail, inBlock);
    } else {
        carry_.assign(tail, inBlock);
    }
    run_ = run;
}

void StringsScanner::finish(std::string& out) {
    if (allPrintable_) {
        out += carry_; // the whole file, however short, without a line end
    } else if (writing_) {
        out += "\r\n";
    }
    carry_.clear();
    writing_ = false;
    run_ = 0;
}

StringsEnd ExtractStrings(const std::string& source, const StringsSink& sink, const StringsOptions& opts) {
    BusyPointer busy;
    Host& h = host();
    if (source.empty()) {
        h.message("No file selected to view strings on");
        return StringsEnd::NoFile;
    }
    UserFile in;
    if (!in.open(source)) return StringsEnd::Unreadable;
    if (in.size() > kStringsLargeFile) {
        Answer a = h.message("This file is " + formatInt(static_cast<int64_t>(in.size()), "###,###,###") +
                                 " bytes long, and it may take a LONG time to process. Are you sure you want to "
                                 "continue?",
                             "Strings on Large File Warning", Buttons::YesNo);
        if (a != Answer::Yes) return StringsEnd::Declined;
    }
    // A Halt pressed before this view began is no reason to stop it.
    h.setHalt(false);
    const size_t block = opts.blockSize ? opts.blockSize : 1;
    std::unique_ptr<uint8_t[]> buf(new uint8_t[block]);
    StringsScanner scan;
    std::string out;
    out.reserve(block + 4);
    bool first = true;
    for (;;) {
        int64_t got = in.read(buf.get(), block);
        if (got < 0) return StringsEnd::Unreadable;
        out.clear();
        if (got == 0) {
            scan.finish(out);
            if (!out.empty() && !sink(out)) return StringsEnd::WriteFailed;
            return StringsEnd::Done;
        }
        scan.feed(buf.get(), static_cast<size_t>(got), out);
        if (!out.empty() && !sink(out)) return StringsEnd::WriteFailed;
        if (first && opts.firstBlock) opts.firstBlock();
        first = false;
        h.doEvents();
        if (viewGate().stale()) return StringsEnd::Stale;
        if (h.halted()) {
            h.setHalt(false);
            return StringsEnd::Halted;
        }
    }
}

StringsFile ExtractStringsToFile(const std::string& source, const StringsOptions& opts) {
    StringsFile res;
    auto folder = std::make_shared<WorkFolder>("dirroll-strings");
    int fd = folder->create("strings.txt");
    if (fd < 0) {
        res.end = StringsEnd::WriteFailed;
        return res;
    }
    res.end = ExtractStrings(
        source, [fd](std::string_view piece) { return writeAll(fd, piece); }, opts);
    ::close(fd);
    if (res.end == StringsEnd::Done || res.end == StringsEnd::Halted) {
        res.folder = std::move(folder);
        res.path = res.folder->file("strings.txt");
    }
    return res;
}

} // namespace dr::roll
