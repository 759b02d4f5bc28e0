#pragma once
// Waits for a condition that another thread or process makes true, polling it until a deadline, so a
// test never sleeps for a fixed time nor hangs for ever.

#include <chrono>
#include <thread>

namespace brindlemoor::test {

template <typename Condition>
[[nodiscard]] bool eventually(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(10))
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
