#pragma once
// Which came first, the watches of a watcher started in the background or the reads of a refresh:
// reads made before the tree is watched may miss a change that no event will ever report, so the
// watcher's readiness then asks for one more refresh, after the one under way has landed.

#include <atomic>

namespace brindlemoor {

class WatcherStartRace final {
public:
    // From a refresh's reads as they begin, on any thread.
    void readsBegin()
    {
        Side expected = Side::none;
        m_first.compare_exchange_strong(expected, Side::reads);
    }

    // From the watcher once it watches; true when reads began before.
    bool watching()
    {
        Side expected = Side::none;
        return !m_first.compare_exchange_strong(expected, Side::watches) && expected == Side::reads;
    }

private:
    enum class Side { none, reads, watches };
    std::atomic<Side> m_first{Side::none};
};

} // namespace brindlemoor
