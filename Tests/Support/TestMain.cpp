#include "TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // Line by line, so a test that hangs until ctest kills it still shows what it printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    brindlemoor::test::installIsolatedEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    // Event loops on worker threads (the web client's) need an application object.
    const QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
