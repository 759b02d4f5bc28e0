#pragma once
// What the tests of the pull-request sheets that send a request share: Escape while the request is
// held cancels it, and the reply let through afterwards changes nothing.

#include "State/PullRequests/PullRequestsTestSupport.h"
#include "State/StateTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace brindlemoor::test {

// Escape on the sheet asks once to cancel (`cancels` counts the asks since before the request), the
// request `running` tells of ends, and the reply `held` lets through then finishes nothing and
// shows no error.
template <class Sheet>
void expectEscapeDropsTheHeldRequest(Sheet &sheet, HeldReply &held, const QSignalSpy &cancels, const QSignalSpy &finished,
                                     const std::function<bool()> &running)
{
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(cancels.size(), 1);
    ASSERT_TRUE(eventually([&] { return !running(); })) << "the cancelled request ends";
    held.release();
    EXPECT_FALSE(eventually([&] { return finished.size() > 0; }, 300));
    EXPECT_EQ(sheet.errorText(), std::nullopt) << "a cancellation is no error";
}

} // namespace brindlemoor::test
