#pragma once
// Work that can wait until the desktop has something to show: it runs right after a window's first
// paint, or after a limit when the window is not painted (hidden, or never exposed).

#include <chrono>
#include <functional>

class QWidget;

namespace brindlemoor::FirstPaint {

inline constexpr std::chrono::milliseconds defaultLimit{750};

// Runs `run` once, on the event loop's next turn after `window` has painted for the first time, or
// when `limit` has passed without a paint. Nothing runs when the window goes first.
void runAfter(QWidget &window, std::function<void()> run, std::chrono::milliseconds limit = defaultLimit);

} // namespace brindlemoor::FirstPaint
