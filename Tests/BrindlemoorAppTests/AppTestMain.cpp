// The application tests run with a widgets application on the offscreen platform, so no display is
// needed, under the same isolated environment as the engine tests.

#include "TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    brindlemoor::test::installIsolatedEnvironment();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
