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

// Blocks of 128 KiB and more come from the system and go back to it when
// freed, for the whole process. The C library would otherwise raise that
// bound each time such a block is freed, and the heap then keeps, to the
// end of a scan, the memory its walk freed. Called once, at the start.
void keepLargeBlocksOffTheHeap();

} // namespace dr
