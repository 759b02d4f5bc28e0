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
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace brindlemoor
