#pragma once
// Process-wide settings of the C library's allocator, made once at start-up before any thread runs.

namespace brindlemoor {

// Large blocks come from the heap rather than from fresh mappings, and freed memory stays with
// the process up to a bound, so the next large read (a blame, a status of many files) reuses
// pages already touched instead of faulting in new zeroed ones.
void tuneAllocator();

} // namespace brindlemoor
