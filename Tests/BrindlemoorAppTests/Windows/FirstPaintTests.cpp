// Work held until a window's first paint: it runs once, after the paint, not before; a window that
// is never painted still gets it after the limit; a window that goes first takes it along.

#include "Windows/FirstPaint.h"

#include "State/StateTestSupport.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;

class FirstPaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(FirstPaint, RunsOnceRightAfterTheFirstPaint)
{
    QWidget window;
    FirstPaintCounter counter;
    window.installEventFilter(&counter);
    int runs = 0;
    int paintsSeenByRun = -1;
    // A limit far beyond the test's deadline: only the paint can start it.
    FirstPaint::runAfter(window, [&] {
        ++runs;
        paintsSeenByRun = counter.paints;
    }, 10min);
    EXPECT_EQ(runs, 0);
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(test::eventually([&] { return runs == 1; }));
    EXPECT_GE(paintsSeenByRun, 1);
    window.update();
    ASSERT_TRUE(test::eventually([&] { return counter.paints >= 2; }));
    EXPECT_EQ(runs, 1);
}

TEST(FirstPaint, AWindowNeverPaintedGetsItAfterTheLimitAndAGoneOneNever)
{
    QWidget hidden;
    bool ran = false;
    FirstPaint::runAfter(hidden, [&] { ran = true; }, 20ms);
    ASSERT_TRUE(test::eventually([&] { return ran; }));

    auto *gone = new QWidget;
    bool goneRan = false;
    FirstPaint::runAfter(*gone, [&] { goneRan = true; }, 20ms);
    delete gone;
    bool later = false;
    FirstPaint::runAfter(hidden, [&] { later = true; }, 60ms);
    ASSERT_TRUE(test::eventually([&] { return later; }));
    EXPECT_FALSE(goneRan);
}

} // namespace
} // namespace brindlemoor
