// The launcher installer: the user's own folder is made and used, the message writes the home as "~"
// and names the shell's start-up file when the folder is not on PATH, a link to our own launcher is
// replaced while someone else's file or link is left alone and reported,
// and the login-shell probe reads only between its markers and gives up on a shell that hangs.

#include "Windows/BrindlemoorCLIInstaller.h"

#include "System/CommandLineLauncher.h"

#include "TemporaryDirectory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::TemporaryDirectory;

QString fakeShell(const TemporaryDirectory &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString launcherText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(BrindlemoorCLIInstaller, InstallsIntoTheUsersOwnFolder)
{
    const TemporaryDirectory home(QStringLiteral("home"));
    const QString installed = home.filePath(QStringLiteral(".local/bin/brindlemoor"));

    const CLIInstallResult offPath = BrindlemoorCLIInstaller::install(QStringLiteral("/opt/Brindlemoor"), home.path(),
                                                                      QStringLiteral("/usr/bin:/bin"),
                                                                      QStringLiteral("/bin/bash"));
    EXPECT_TRUE(offPath.succeeded);
    EXPECT_TRUE(CommandLineLauncher::isBrindlemoorLauncher(launcherText(installed)));
    EXPECT_EQ(QFileInfo(installed).permissions() & QFile::ExeOther, QFile::ExeOther);
    EXPECT_EQ(offPath.message,
              QStringLiteral("Installed at ~/.local/bin/brindlemoor, but ~/.local/bin is not on your PATH. Add `") +
                  CommandLineLauncher::pathInstruction(home.filePath(QStringLiteral(".local/bin")), home.path()) +
                  QStringLiteral("` to ~/.bashrc, then open a new terminal window."));

    // On PATH (or no probe result): the plain message. A link to a launcher of ours is replaced.
    const QString elsewhere = home.filePath(QStringLiteral("older-brindlemoor"));
    ASSERT_TRUE(QFile::rename(installed, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, installed));
    const CLIInstallResult onPath = BrindlemoorCLIInstaller::install(
        QStringLiteral("/opt/Brindlemoor"), home.path(), home.filePath(QStringLiteral(".local/bin")) + QStringLiteral(":/bin"),
        QStringLiteral("/bin/zsh"));
    EXPECT_EQ(onPath.message, QStringLiteral("Installed at ~/.local/bin/brindlemoor. Run `brindlemoor .` in any repository."));
    EXPECT_FALSE(QFileInfo(installed).isSymLink());
    EXPECT_TRUE(CommandLineLauncher::isBrindlemoorLauncher(launcherText(installed)));
}

TEST(BrindlemoorCLIInstaller, LeavesSomeoneElsesFileOrLinkAloneAndSaysSo)
{
    const TemporaryDirectory home(QStringLiteral("home"));
    const QString first = home.filePath(QStringLiteral(".local/bin"));
    const QString second = home.filePath(QStringLiteral("system-bin"));
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    const QString target = QDir(first).filePath(QStringLiteral("brindlemoor"));
    const auto install = [&](const QStringList &folders) {
        return BrindlemoorCLIInstaller::install(QStringLiteral("/opt/Brindlemoor"), home.path(), std::nullopt,
                                                QStringLiteral("/bin/bash"), folders);
    };
    const QString refusal = QStringLiteral("Could not install the command. ") + target +
                            QStringLiteral(" already exists and was not created by Brindlemoor; remove it first.");

    // A link to another program, and one that leads nowhere: both stay.
    for (const QString &to : {QStringLiteral("/bin/true"), home.filePath(QStringLiteral("missing"))}) {
        QFile::remove(target);
        ASSERT_TRUE(QFile::link(to, target));
        EXPECT_EQ(install({first}), (CLIInstallResult{false, refusal}));
        EXPECT_EQ(QFileInfo(target).symLinkTarget(), to);
    }

    // A file of someone else's: left as it was, also when the next folder takes the command.
    QFile::remove(target);
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho mine\n");
    }
    const CLIInstallResult elsewhere = install({first, second});
    EXPECT_TRUE(elsewhere.succeeded);
    EXPECT_EQ(elsewhere.message, QStringLiteral("Installed at ~/system-bin/brindlemoor. Run `brindlemoor .` in any "
                                                "repository. ~/.local/bin/brindlemoor was not created by Brindlemoor "
                                                "and was left alone."));
    EXPECT_EQ(launcherText(target), QStringLiteral("#!/bin/sh\necho mine\n"));
    EXPECT_TRUE(CommandLineLauncher::isBrindlemoorLauncher(launcherText(QDir(second).filePath(QStringLiteral("brindlemoor")))));
}

TEST(BrindlemoorCLIInstaller, ShellStartupFiles)
{
    EXPECT_EQ(BrindlemoorCLIInstaller::shellStartupFile(QStringLiteral("/usr/bin/zsh")), QStringLiteral("~/.zshrc"));
    EXPECT_EQ(BrindlemoorCLIInstaller::shellStartupFile(QStringLiteral("/bin/bash")), QStringLiteral("~/.bashrc"));
    EXPECT_EQ(BrindlemoorCLIInstaller::shellStartupFile(QStringLiteral("/usr/bin/fish")),
              QStringLiteral("~/.config/fish/config.fish"));
    EXPECT_EQ(BrindlemoorCLIInstaller::shellStartupFile(QStringLiteral("/bin/dash")), QStringLiteral("~/.profile"));
}

TEST(BrindlemoorCLIInstaller, LoginShellProbe)
{
    const TemporaryDirectory folder(QStringLiteral("shells"));
    // A banner before the path, a path with spaces kept as it is.
    const QString banner = fakeShell(folder, QStringLiteral("banner"),
                                     "echo 'Welcome back!'\nPATH='/a b/bin:/usr/bin '\nexport PATH\nexec /bin/sh -c \"$2\"\n");
    EXPECT_EQ(BrindlemoorCLIInstaller::userShellPath(banner), QStringLiteral("/a b/bin:/usr/bin "));
    const QString silent = fakeShell(folder, QStringLiteral("silent"), "echo no markers here\n");
    EXPECT_EQ(BrindlemoorCLIInstaller::userShellPath(silent), std::nullopt);
    EXPECT_EQ(BrindlemoorCLIInstaller::userShellPath(folder.filePath(QStringLiteral("missing"))), std::nullopt);

    const QString hang = fakeShell(folder, QStringLiteral("hang"), "exec sleep 30\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(BrindlemoorCLIInstaller::userShellPath(hang, 0.5), std::nullopt);
    EXPECT_LT(timer.elapsed(), 10000);
}

} // namespace
} // namespace brindlemoor
