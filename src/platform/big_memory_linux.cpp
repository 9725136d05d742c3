/*
 * Requests under 2 MiB come from operator new. Larger ones are anonymous mappings aligned to 2 MiB
 * and marked for huge pages where the macro exists. bigFree must get the size given to bigAlloc,
 * which picks both the path and the unmap length.
 */
#include "platform/big_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace dr {

namespace {
constexpr size_t kHuge = size_t(2) << 20;
size_t roundHuge(size_t n) { return (n + kHuge - 1) / kHuge * kHuge; }
} // namespace

void* bigAlloc(size_t bytes) {
    if (bytes < kHuge) return ::operator new(bytes);
    // Map a little more and trim, so the buffer starts on a huge-page boundary.
    const size_t want = roundHuge(bytes);
    char* raw = static_cast<char*>(::mmap(nullptr, want + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (raw == MAP_FAILED) throw std::bad_alloc();
    char* p = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kHuge - 1) & ~(uintptr_t(kHuge) - 1));
    if (p > raw) ::munmap(raw, static_cast<size_t>(p - raw));
    const size_t tail = static_cast<size_t>(raw + want + kHuge - (p + want));
    if (tail) ::munmap(p + want, tail);
#ifdef MADV_HUGEPAGE
    ::madvise(p, want, MADV_HUGEPAGE);
#endif
    return p;
}

void bigRelease(void* p, size_t bytes) noexcept {
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    // The start rounds up and the end rounds down to system pages, so partly covered pages at the
    // edges are kept.
    const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
    if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
}

void bigFree(void* p, size_t bytes) noexcept {
    if (!p) return;
    // The comparison must match the one in bigAlloc, or the wrong release path is taken.
    if (bytes < kHuge) ::operator delete(p);
    else ::munmap(p, roundHuge(bytes));
}

void keepLargeBlocksOffTheHeap() { ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

} // namespace dr
