#pragma once
// Time as the state objects see it: the current moment and sleeps that end in a call on the GUI
// thread. The program uses the system clock; tests move a manual clock by hand.

#include "Concurrency/CancellationToken.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace brindlemoor {

class Clock {
public:
    Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;
    virtual ~Clock() = default;

    [[nodiscard]] virtual QDateTime now() const = 0;
    // Calls `fire` on the context's thread once `delay` has passed. Never calls it once the token is
    // cancelled or the context is gone; a cancelled sleep ends without a call.
    virtual void sleep(std::chrono::milliseconds delay, const CancellationToken &token, QObject *context,
                       std::function<void()> fire) = 0;

    // Wall time and Qt timers on the context's event loop.
    [[nodiscard]] static std::shared_ptr<Clock> system();
};

} // namespace brindlemoor
