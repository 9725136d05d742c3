#pragma once
// Memory for very large buffers (millions of rows): taken straight from the
// system in huge pages where it offers them, since small pages would cost a
// page fault per 4 KiB; small requests come from the ordinary heap.
#include <cstddef>

namespace dr {

// Throws std::bad_alloc when the system has no room.
void* bigAlloc(size_t bytes);
// Frees what bigAlloc gave for the same size.
void bigFree(void* p, size_t bytes) noexcept;
// Gives the whole pages inside [p, p + bytes) of a bigAlloc buffer back to
// the system while it stays usable; they read as zeros after.
void bigRelease(void* p, size_t bytes) noexcept;

} // namespace dr
