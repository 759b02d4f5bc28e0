#include "Git/GitActivityMonitor.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(GitActivityMonitorTest, SubcommandNames)
{
    struct Case {
        QStringList arguments;
        QString name;
    };
    const Case cases[] = {
        {{"-c", "core.quotePath=false", "status"}, "status"},
        {{"-C", "/repo", "commit", "-m", "msg"}, "commit"},
        {{"--no-pager", "log"}, "log"},
        {{"--git-dir", "/repo/.git", "status"}, "/repo/.git"},
        {{}, "git"},
        {{"--version"}, "git"},
        {{"-c"}, "git"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitActivityMonitor::subcommandName(c.arguments), c.name) << c.arguments.join(' ').toStdString();
}

TEST(GitActivityMonitorTest, UnsafeCommandsAndEnding)
{
    GitActivityMonitor monitor;
    const QUuid first = monitor.begin({"commit"});
    const QUuid second = monitor.begin({"commit", "--amend"});
    const QUuid fetch = monitor.begin({"fetch", "origin"});
    EXPECT_EQ(monitor.activeCommandNames(), (QStringList{"commit", "fetch"}));
    EXPECT_EQ(monitor.activeUnsafeCommandNames(), QStringList{"commit"});
    monitor.end(first);
    monitor.end(second);
    monitor.end(second);
    monitor.end(QUuid::createUuid());
    EXPECT_TRUE(monitor.activeUnsafeCommandNames().isEmpty());
    EXPECT_TRUE(monitor.hasActiveMutation());
    monitor.end(fetch);
    EXPECT_FALSE(monitor.hasActiveMutation());
}
