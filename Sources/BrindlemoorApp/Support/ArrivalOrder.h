#pragma once
// Which of two sides, on any threads, reached its point first: decided once, by the first to arrive.

#include <atomic>

namespace brindlemoor {

class ArrivalOrder final {
public:
    enum class Side { left, right };

    // True when `side` arrived first; a later arrival of either side changes nothing.
    bool arrive(Side side)
    {
        State expected = State::none;
        const State mine = side == Side::left ? State::left : State::right;
        return m_first.compare_exchange_strong(expected, mine) || expected == mine;
    }

private:
    enum class State { none, left, right };
    std::atomic<State> m_first{State::none};
};

} // namespace brindlemoor
