#include "dirroll/viewers/strings_view.h"

#include <unistd.h>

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

constexpr std::array<bool, 256> kPrintable = [] {
    std::array<bool, 256> t{};
    for (int b = 31; b <= 127; ++b) t[static_cast<size_t>(b)] = true;
    return t;
}();

// Restores the normal pointer on every way out.
struct BusyPointer {
    BusyPointer() { host().setBusy(true); }
    ~BusyPointer() { host().setBusy(false); }
};

} // namespace

void StringsScanner::feed(const uint8_t* p, size_t n, std::string& out) {
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        while (j < n && kPrintable[p[j]]) ++j;
        if (j > i) {
            const char* run = reinterpret_cast<const char*>(p + i);
            if (writing_) {
                out.append(run, j - i);
            } else if (pending_.size() + (j - i) > 3) {
                out += pending_;
                out.append(run, j - i);
                pending_.clear();
                writing_ = true;
            } else {
                pending_.append(run, j - i);
            }
        }
        if (j < n) {
            allPrintable_ = false;
            if (writing_) out += "\r\n";
            writing_ = false;
            pending_.clear();
            ++j;
        }
        i = j;
    }
}

void StringsScanner::finish(std::string& out) {
    if (allPrintable_) {
        out += pending_; // the whole file, however short, without a line end
    } else if (writing_) {
        out += "\r\n";
    }
    pending_.clear();
    writing_ = false;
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
