#include "Platform/AllocatorTuning.h"

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <cstdlib>
#include <thread>
#include <vector>

#include <malloc.h>

using namespace brindlemoor;

// A long list dropped on one thread leaves its small blocks merged, not waiting in fast bins for the
// next large request on their arena to merge them all at once.
TEST(AllocatorTuningTest, FreedSmallBlocksAreNotLeftForALaterRequestToMerge)
{
    tuneAllocator();
    // On a thread of its own, as a worker's parse is. Counted before the list of blocks itself is
    // freed: a free that large merges the fast bins anyway.
    std::size_t waiting = 0;
    std::thread([&waiting] {
        std::vector<void *> blocks(20000);
        for (void *&block : blocks)
            block = std::malloc(48);
        for (void *block : blocks)
            std::free(block);
        waiting = mallinfo2().fsmblks;
    }).join();
    EXPECT_EQ(waiting, 0u);
}
#endif
