#pragma once
// Waiting in tests for a condition that another thread or process brings about, with a deadline.

#include <chrono>
#include <thread>

namespace brindlemoor::test {

// Polls until `condition` holds; false when it did not within the deadline.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace brindlemoor::test
