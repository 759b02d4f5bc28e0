// One program per user: a second start's arguments and folder reach the first over the socket, and a
// socket folder that another user owns, or that others may enter, is never used.

#include "Windows/SingleInstance.h"

#include "State/StateTestSupport.h"

#include "TemporaryDirectory.h"

#include <QDir>
#include <QSignalSpy>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace brindlemoor {
namespace {

using test::TemporaryDirectory;

using test::eventually;

TEST(SingleInstance, ASecondStartForwardsItsRequest)
{
    const TemporaryDirectory folder(QStringLiteral("instance"));
    const QString socketFolder = folder.filePath(QStringLiteral("run"));
    SingleInstance first(socketFolder);
    ASSERT_TRUE(first.listen());
    EXPECT_EQ(QFileInfo(socketFolder).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup), 0);
    QSignalSpy received(&first, &SingleInstance::requestReceived);

    // The second start blocks on its answer, so it runs beside the event loop of the first.
    const QStringList arguments{QStringLiteral("repo"), QStringLiteral("brindlemoor://open?path=/x")};
    std::future<bool> forwarded = std::async(std::launch::async, [&] {
        return SingleInstance(socketFolder).forward(arguments, QStringLiteral("/work"));
    });
    ASSERT_TRUE(eventually([&] { return forwarded.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(forwarded.get());
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().at(0).toStringList(), arguments);
    EXPECT_EQ(received.first().at(1).toString(), QStringLiteral("/work"));
}

TEST(SingleInstance, FoldersNotPrivatelyOursAreRefused)
{
    const TemporaryDirectory folder(QStringLiteral("instance"));
    const QString socketFolder = folder.filePath(QStringLiteral("run"));
    SingleInstance first(socketFolder);
    ASSERT_TRUE(first.listen());

    ::chmod(QFile::encodeName(socketFolder).constData(), 0755);
    EXPECT_FALSE(SingleInstance(socketFolder).forward({}, QStringLiteral("/")));
    EXPECT_FALSE(SingleInstance(socketFolder).listen());

    ::chmod(QFile::encodeName(socketFolder).constData(), 0700);
    if (::getuid() == 0) {
        // Only root can hand the folder to another user.
        ASSERT_EQ(::chown(QFile::encodeName(socketFolder).constData(), 65534, 65534), 0);
        EXPECT_FALSE(SingleInstance(socketFolder).forward({}, QStringLiteral("/")));
        EXPECT_FALSE(SingleInstance(socketFolder).listen());
    }
}

TEST(SingleInstance, PeerUserIdOfAConnectedSocket)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(peerUserId(pair[0]), static_cast<long long>(::getuid()));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(peerUserId(-1), -1);
}

} // namespace
} // namespace brindlemoor
