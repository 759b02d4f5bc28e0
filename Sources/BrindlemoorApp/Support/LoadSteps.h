#pragma once
// The small steps the topics' loads share: ending a caller's wait, taking a new generation and
// replacing a running load by a newer one. Reached by their qualified names, so that the batches of
// the unity build never see two sources define them.

#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include <functional>

namespace brindlemoor::LoadSteps {

inline void finish(const std::function<void()> &done)
{
    if (done)
        done();
}

inline quint64 bump(Tracked<quint64> &generation)
{
    return generation.mutate([](quint64 &value) { return ++value; });
}

// Cancels the load `slot` holds and starts the one that supersedes it.
inline TaskHandle supersede(TaskHandle &slot)
{
    slot.cancel();
    slot = TaskHandle::start();
    return slot;
}

} // namespace brindlemoor::LoadSteps
