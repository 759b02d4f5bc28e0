#include "Platform/AllocatorTuning.h"

#include <malloc.h>

namespace brindlemoor {

void tuneAllocator()
{
#if defined(__GLIBC__)
    // Set values also end glibc's own adjustment of them, which lets the first large blocks of a run
    // each map fresh pages and hands the memory back as soon as it is freed.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // glibc's largest
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // Small blocks freed into fast bins wait there unmerged, and the next large request on their arena
    // merges them all at once: after a long history was dropped, that took milliseconds from the next
    // git start on the worker and from the next sheet's build on the GUI thread. Without fast bins a
    // free merges its block at once, and the per-thread cache still serves the most frequent sizes.
    mallopt(M_MXFAST, 0);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace brindlemoor
