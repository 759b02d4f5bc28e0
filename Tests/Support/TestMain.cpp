#include "TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    brindlemoor::test::installIsolatedEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    // Event loops on worker threads (the web client's) need an application object.
    const QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
