#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace dr {

namespace {

// A mapped file that shrinks under its reader would end the process with
// SIGBUS at the first page past its new end. The mappings in use are kept
// here; a fault inside one puts empty memory over the rest of it, so the
// reader sees zeros where the file ended and finishes with what it read.
constexpr int kSlots = 32;
std::atomic<uintptr_t> gBegin[kSlots], gEnd[kSlots];
struct sigaction gPrevious;
uintptr_t gPage = 4096; // set before the handler is installed

void onBusError(int sig, siginfo_t* info, void* ctx) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
    if (info && info->si_code > 0) {
        for (int i = 0; i < kSlots; ++i) {
            uintptr_t b = gBegin[i].load(std::memory_order_acquire), e = gEnd[i].load(std::memory_order_acquire);
            if (b == 0 || a < b || a >= e) continue;
            const uintptr_t from = a & ~(gPage - 1);
            if (::mmap(reinterpret_cast<void*>(from), e - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                       0) != MAP_FAILED)
                return; // the read is retried and finds zeros
        }
    }
    // Not ours: whatever handled it before us, else the default end.
    if (gPrevious.sa_flags & SA_SIGINFO) {
        if (gPrevious.sa_sigaction) return gPrevious.sa_sigaction(sig, info, ctx);
    } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        return gPrevious.sa_handler(sig);
    }
    ::signal(sig, SIG_DFL);
}

void installBusHandler() {
    // Once, and every other caller waits until it is in place.
    static const bool installed = [] {
        gPage = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction sa {};
        sa.sa_sigaction = onBusError;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        return ::sigaction(SIGBUS, &sa, &gPrevious) == 0;
    }();
    (void)installed;
}

// The slot the mapping holds; -1 when all are taken (the file is read instead).
int claimSlot(const void* m, size_t len) {
    installBusHandler();
    const uintptr_t b = reinterpret_cast<uintptr_t>(m);
    for (int i = 0; i < kSlots; ++i) {
        uintptr_t zero = 0;
        if (gBegin[i].load() == 0 && gEnd[i].compare_exchange_strong(zero, b + len)) {
            gBegin[i].store(b, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void releaseSlot(int i) {
    if (i < 0) return;
    gBegin[i].store(0, std::memory_order_release);
    gEnd[i].store(0, std::memory_order_release);
}

} // namespace

MappedFile::~MappedFile() { reset(); }

void MappedFile::reset() {
    if (map_) {
        releaseSlot(slot_);
        ::munmap(map_, mapLen_);
    }
    slot_ = -1;
    map_ = nullptr;
    mapLen_ = 0;
    copy_ = {};
    data_ = nullptr;
    size_ = 0;
}

void MappedFile::release(const char* b, const char* e) {
    if (!map_ || b >= e) return;
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(b) + page - 1) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(e) & ~(page - 1);
    if (from < to) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

bool MappedFile::open(const std::string& path, Access access) { return openImpl(path, true, access); }
bool MappedFile::openRead(const std::string& path) { return openImpl(path, false, Access::Sequential); }

bool MappedFile::openImpl(const std::string& path, bool allowMap, Access access) {
    reset();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = errno;
        if (st.st_mode != 0) err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return false;
    }
    const uint64_t size = uint64_t(st.st_size);
    if (size > uint64_t(SIZE_MAX / 2)) {
        ::close(fd);
        errno = EFBIG;
        return false;
    }
    size_ = size_t(size);
    if (size_ == 0) {
        data_ = "";
        ::close(fd);
        return true;
    }
    if (allowMap) {
        void* m = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED && (slot_ = claimSlot(m, size_)) < 0) ::munmap(m, size_);
        if (m != MAP_FAILED && slot_ >= 0) {
            map_ = m;
            mapLen_ = size_;
            data_ = static_cast<const char*>(m);
            if (access == Access::Sequential) ::madvise(m, size_, MADV_SEQUENTIAL); // read once, front to back
            ::close(fd);
            return true;
        }
    }
    // No mapping (a file system without it, or not asked for): read it, at
    // most its size; a file that shrank meanwhile ends where the reads end.
    copy_.resize(size_);
    size_t have = 0;
    while (have < size_) {
        ssize_t n = ::read(fd, copy_.data() + have, size_ - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            reset();
            errno = err;
            return false;
        }
        if (n == 0) break;
        have += size_t(n);
    }
    ::close(fd);
    copy_.resize(have);
    data_ = copy_.data();
    size_ = have;
    return true;
}

} // namespace dr
