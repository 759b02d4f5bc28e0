#include "Platform/AllocatorTuning.h"

#include <malloc.h>

namespace brindlemoor {

void tuneAllocator()
{
#if defined(__GLIBC__)
    // Fixed values also end glibc's own adjustment, which otherwise gives the first large block of a
    // kind a mapping of its own and every later one a copy on growth.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // glibc's largest
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace brindlemoor
