#pragma once
// Milestones of the program's start and of opening a repository, written to standard error with the
// milliseconds since the first one when BRINDLEMOOR_OPENING_TRACE is set; nothing otherwise. For
// finding where the time to the first history rows goes.

namespace brindlemoor::OpeningTrace {

// Any thread. Costs one read of a flag when the trace is off.
void mark(const char *milestone);

} // namespace brindlemoor::OpeningTrace
