/*
 * Prepares the test process before QApplication is constructed, because Qt chooses its platform
 * plugin from the environment at that moment.
 */
#include "TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char **argv)
{
    // Lets a write to a closed pipe fail with an error instead of ending all tests.
    std::signal(SIGPIPE, SIG_IGN);
    brindlemoor::test::installIsolatedEnvironment();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
