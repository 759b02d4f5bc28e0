// The application tests run with a widgets application on the offscreen platform, so no display is
// needed, under the same isolated environment as the engine tests.

#include "TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // Line by line, so a test that hangs until ctest kills it still shows what it printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    brindlemoor::test::installIsolatedEnvironment();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Engine calls a test left running (a refresh, a sync check) may still be finishing on pool
    // threads; a quick exit (which still removes the test root) keeps them from meeting the teardown
    // of Qt's and our statics.
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(result);
}
