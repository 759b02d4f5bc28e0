#pragma once
// Process-wide settings of the C library's allocator, made once at start-up before any thread runs.

namespace brindlemoor {

// Large blocks come from the heap rather than from fresh mappings, and freed memory stays with
// the process up to a bound, so the next large read (a blame, a status of many files) reuses
// pages already touched instead of faulting in new zeroed ones. Freed small blocks are merged as
// they are freed, not all at once in a later request.
void tuneAllocator();

// Hands the memory freed since back to the system, from every thread's arena: what the settings
// above keep for reuse, and what short-lived work on worker threads left behind. Any thread; it
// holds each arena's lock while it walks it, so it belongs off the GUI thread.
void returnFreedMemory();

} // namespace brindlemoor
