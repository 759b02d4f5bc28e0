/*
 * Prints each milestone to standard error; the first mark() call creates the shared trace and so
 * fixes the zero point of all times.
 */
#include "Support/OpeningTrace.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdio>

namespace brindlemoor {

namespace {

struct Trace {
    // A variable set to an empty value leaves the trace off, like an unset one.
    bool enabled = !qgetenv("BRINDLEMOOR_OPENING_TRACE").isEmpty();
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
};

const Trace &trace()
{
    static const Trace instance;
    return instance;
}

} // namespace

void OpeningTrace::mark(const char *milestone)
{
    const Trace &current = trace();
    if (!current.enabled)
        return;
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - current.began);
    const QCoreApplication *application = QCoreApplication::instance();
    // Before the application object exists there is no thread to compare with, so a mark goes out
    // unlabelled.
    const bool onWorker = application && QThread::currentThread() != application->thread();
    std::fprintf(stderr, "opening-trace %8.2f ms %s%s\n", elapsed.count(), milestone, onWorker ? " (worker)" : "");
}

} // namespace brindlemoor
