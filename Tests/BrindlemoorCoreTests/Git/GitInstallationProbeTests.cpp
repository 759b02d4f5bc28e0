#include "Git/GitInstallationProbe.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/GitVersionCheck.h"

#include "FakeExecutable.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

GitVersion gitVersion(qint64 major, qint64 minor, qint64 patch)
{
    return GitVersion{major, minor, patch, std::nullopt};
}

QString homeGit()
{
    return QDir::homePath() + QStringLiteral("/.local/bin/git");
}

} // namespace

TEST(GitInstallationProbeTest, KindsCodeAsTheirRawValues)
{
    const std::vector<std::tuple<GitInstallationKind, QString, QString>> rows{
        {GitInstallationKind::distributionPackage, "distributionPackage", "Distribution package"},
        {GitInstallationKind::localBuild, "localBuild", "Local build"},
        {GitInstallationKind::userInstall, "userInstall", "User install"},
        {GitInstallationKind::linuxbrew, "linuxbrew", "Linuxbrew"},
        {GitInstallationKind::custom, "custom", "Custom"},
        {GitInstallationKind::missing, "missing", "Not installed"},
    };
    for (const auto &[kind, raw, display] : rows) {
        EXPECT_EQ(rawValue(kind), raw);
        EXPECT_EQ(displayName(kind), display);
        EXPECT_EQ(gitInstallationKindFromRawValue(raw), kind);
        EXPECT_EQ(gitInstallationKindFromJson(toJson(kind)), kind);
    }
    EXPECT_EQ(gitInstallationKindFromRawValue(QStringLiteral("Custom")), std::nullopt);
    EXPECT_EQ(gitInstallationKindFromRawValue(QStringLiteral("homebrew")), std::nullopt);
    EXPECT_EQ(gitInstallationKindFromJson(QJsonValue(4)), std::nullopt);
}

TEST(GitInstallationProbeTest, ClassifiesByLocation)
{
    const std::vector<std::pair<QString, GitInstallationKind>> rows{
        {"/usr/bin/git", GitInstallationKind::distributionPackage},
        {"/usr/bin/GIT", GitInstallationKind::custom},
        {"/usr/local/bin/git", GitInstallationKind::localBuild},
        {"/usr/local/git/bin/git", GitInstallationKind::custom},
        {homeGit(), GitInstallationKind::userInstall},
        {"/home/linuxbrew/.linuxbrew/bin/git", GitInstallationKind::linuxbrew},
        {"/home/linuxbrew/.linuxbrew/Cellar/git/2.47.0/bin/git", GitInstallationKind::linuxbrew},
        {"/opt/git/bin/git", GitInstallationKind::custom},
        {"", GitInstallationKind::custom},
    };
    for (const auto &[path, kind] : rows)
        EXPECT_EQ(GitInstallationProbe::classifyKind(path), kind) << path.toStdString();
}

TEST(GitInstallationProbeTest, EvaluatesTheRulesInOrder)
{
    const QString path = QStringLiteral("/opt/git/bin/git");
    struct Row {
        bool executable;
        std::optional<QString> output;
        GitInstallationStatus expected;
    };
    const std::vector<Row> rows{
        {false, QStringLiteral("git version 2.47.0"),
         {path, GitInstallationKind::missing, std::nullopt, GitInstallationIssue::missing(path)}},
        {true, std::nullopt, {path, GitInstallationKind::custom, std::nullopt, GitInstallationIssue::unreadableVersion()}},
        {true, QStringLiteral("hello"), {path, GitInstallationKind::custom, std::nullopt, GitInstallationIssue::unreadableVersion()}},
        {true, QStringLiteral("git version 2.39.5\n"),
         {path, GitInstallationKind::custom, gitVersion(2, 39, 5), GitInstallationIssue::outdated(gitVersion(2, 39, 5))}},
        {true, QStringLiteral("git version 2.43.99"),
         {path, GitInstallationKind::custom, gitVersion(2, 43, 99), GitInstallationIssue::outdated(gitVersion(2, 43, 99))}},
        {true, QStringLiteral("git version 2.44.0"), {path, GitInstallationKind::custom, gitVersion(2, 44, 0), std::nullopt}},
    };
    for (const Row &row : rows) {
        const GitInstallationStatus status = GitInstallationProbe::evaluate(path, row.executable, row.output);
        EXPECT_EQ(status, row.expected) << row.output.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(status.isUsable(), !row.expected.issue.has_value());
    }
}

TEST(GitInstallationProbeTest, IssuesCarryTheirTextsAndCompareByPayload)
{
    const GitInstallationIssue missing = GitInstallationIssue::missing(QStringLiteral("/x/git"));
    EXPECT_EQ(missing.title(), QStringLiteral("Git is not installed"));
    EXPECT_EQ(missing.advice(), QStringLiteral("Install Git (sudo apt-get install git), or choose a Git binary."));

    const GitInstallationIssue outdated = GitInstallationIssue::outdated(gitVersion(2, 39, 2));
    EXPECT_EQ(outdated.title(), QStringLiteral("Git 2.39.2 is too old"));
    EXPECT_EQ(outdated.advice(), QStringLiteral("Brindlemoor needs Git 2.44.0 or newer. Install a current Git "
                                                "(scripts/bootstrap builds one) or choose a newer binary."));

    const GitInstallationIssue unreadable = GitInstallationIssue::unreadableVersion();
    EXPECT_EQ(unreadable.title(), QStringLiteral("Git could not be started"));
    EXPECT_EQ(unreadable.advice(),
              QStringLiteral("The selected binary did not report a Git version. Choose a different Git binary."));

    EXPECT_NE(missing, GitInstallationIssue::missing(QStringLiteral("/y/git")));
    EXPECT_NE(outdated, GitInstallationIssue::outdated(gitVersion(2, 39, 3)));
    // Versions compare without their vendor note.
    EXPECT_EQ(outdated, GitInstallationIssue::outdated(GitVersion{2, 39, 2, QStringLiteral("Debian")}));
    EXPECT_NE(missing, unreadable);
}

TEST(GitInstallationProbeTest, ProbesFakeExecutables)
{
    TemporaryDirectory folder;
    const QString missingPath = folder.filePath(QStringLiteral("absent/git"));
    const QString notExecutable = writeFakeExecutable(folder.path(), "plain", "echo 'git version 2.47.0'", false);
    const QString silent = writeFakeExecutable(folder.path(), "silent", "exit 0");
    const QString old = writeFakeExecutable(folder.path(), "old", "echo 'git version 2.39.2'; exit 1");
    const QString current = writeFakeExecutable(folder.path(), "current", "echo 'git version 2.47.1 (Debian)'");

    EXPECT_EQ(GitInstallationProbe::probe(missingPath),
              (GitInstallationStatus{missingPath, GitInstallationKind::missing, std::nullopt,
                                     GitInstallationIssue::missing(missingPath)}));
    EXPECT_EQ(GitInstallationProbe::probe(notExecutable).kind, GitInstallationKind::missing);
    EXPECT_EQ(GitInstallationProbe::probe(silent).issue, GitInstallationIssue::unreadableVersion());

    // The exit status does not matter: what the binary printed is its version.
    const GitInstallationStatus oldStatus = GitInstallationProbe::probe(old);
    EXPECT_EQ(oldStatus.issue, GitInstallationIssue::outdated(gitVersion(2, 39, 2)));
    EXPECT_EQ(oldStatus.version, gitVersion(2, 39, 2));

    const GitInstallationStatus currentStatus = GitInstallationProbe::probe(current);
    EXPECT_TRUE(currentStatus.isUsable());
    EXPECT_EQ(currentStatus.kind, GitInstallationKind::custom);
    ASSERT_TRUE(currentStatus.version);
    EXPECT_EQ(currentStatus.version->displayString(), QStringLiteral("2.47.1 (Debian)"));

    EXPECT_TRUE(GitInstallationProbe::probe(gitExecutablePath()).isUsable());
}

TEST(GitInstallationProbeTest, RunsTheChildInTheTemporaryFolderWithPromptsOff)
{
    TemporaryDirectory folder;
    const QString git = writeRecordingExecutable(folder.path(), QStringLiteral("git"),
                                                 "$LC_ALL|$GIT_TERMINAL_PROMPT|$(pwd -P)|$*", "echo 'git version 2.45.0'");
    EXPECT_TRUE(GitInstallationProbe::probe(git).isUsable());
    // `read` fails at once on /dev/null; an inherited standard input could block it.
    const QString temp = QFileInfo(QDir::tempPath()).canonicalFilePath();
    EXPECT_EQ(recordedRun(git), ("1|C|0|" + temp + "|--version\n").toUtf8());
}

TEST(GitInstallationProbeTest, StopsAChildAtItsTimeLimitAndKeepsWhatItPrinted)
{
    TemporaryDirectory folder;
    const QString git = writeFakeExecutable(folder.path(), "git", "echo 'git version 2.45.1'; exec sleep 30");
    QElapsedTimer timer;
    timer.start();
    const GitInstallationStatus status = GitInstallationProbe::probe(git, 0.3);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(status.isUsable());
    EXPECT_EQ(status.version, gitVersion(2, 45, 1));
}

TEST(GitInstallationProbeTest, ListsTheInstalledCandidatesInOrder)
{
    const QStringList candidates = GitInstallationProbe::candidatePaths();
    EXPECT_EQ(candidates, (QStringList{"/usr/bin/git", "/usr/local/bin/git", homeGit(),
                                       "/home/linuxbrew/.linuxbrew/bin/git"}));

    // The test HOME is ours, so a git there is the one candidate we can add.
    writeFakeExecutable(QFileInfo(homeGit()).absolutePath(), "git", "echo 'git version 2.46.0'");
    const QStringList installed = GitInstallationProbe::installedCandidates();
    QFile::remove(homeGit());

    QStringList expected;
    for (const QString &path : candidates) {
        const QFileInfo info(path);
        if (path == homeGit() || (info.isFile() && info.isExecutable()))
            expected.append(path);
    }
    EXPECT_EQ(installed, expected);
    EXPECT_TRUE(installed.contains(homeGit()));
}

namespace {

struct FakeGitRunner {
    TemporaryDirectory folder;
    QString git;
    std::shared_ptr<GitTranscriptStore> transcript = std::make_shared<GitTranscriptStore>(50);
    std::unique_ptr<GitRunner> runner;

    explicit FakeGitRunner(const QByteArray &body)
        : git(writeFakeExecutable(folder.path(), "git", body)),
          runner(std::make_unique<GitRunner>(transcript,
                                             GitRunnerConfiguration{git, std::nullopt, std::nullopt, std::nullopt}))
    {
    }
};

} // namespace

TEST(GitVersionCheckTest, ComparesMajorAndMinorWithTheMinimum)
{
    struct Row {
        QByteArray output;
        std::optional<QString> returned; // absent: refused as too old
        QString found;
    };
    const std::vector<Row> rows{
        {"git version 2.43.9", std::nullopt, "2.43.9"},
        {"git version 1.99.0", std::nullopt, "1.99.0"},
        {"git version 2.44.0", "git version 2.44.0", {}},
        {"git version 3.0", "git version 3.0", {}},
        {"  git version 2.45.2 (Debian)  \n\n", "git version 2.45.2 (Debian)", {}},
        {"git version 2", "git version 2", {}},
        {"no numbers here", "no numbers here", {}},
    };
    for (const Row &row : rows) {
        FakeGitRunner fake("printf '%s' '" + row.output + "'");
        if (row.returned) {
            EXPECT_EQ(validateGitVersion(*fake.runner, 2, 44), *row.returned);
            continue;
        }
        try {
            (void)validateGitVersion(*fake.runner, 2, 44);
            ADD_FAILURE() << "accepted " << row.output.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::unsupportedGitVersion);
            EXPECT_EQ(error.found(), row.found);
            EXPECT_EQ(error.minimum(), QStringLiteral("2.44.0"));
        }
    }
}

TEST(GitVersionCheckTest, FailsLikeTheRunnerAndKeepsNoTranscript)
{
    FakeGitRunner failing("echo 'git version 2.47.0'; exit 2");
    try {
        (void)validateGitVersion(*failing.runner, 2, 44);
        ADD_FAILURE() << "a failing git passed";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        ASSERT_TRUE(error.result());
        EXPECT_EQ(error.result()->exitCode, 2);
    }
    EXPECT_TRUE(failing.transcript->snapshot().empty());

    FakeGitRunner missing("exit 0");
    QFile::remove(missing.git);
    try {
        (void)validateGitVersion(*missing.runner, 2, 44);
        ADD_FAILURE() << "a missing git passed";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::executableNotFound);
        EXPECT_EQ(error.path(), missing.git);
    }

    FakeGitRunner fine("echo 'git version 2.47.0'");
    CancellationSource source;
    source.cancel();
    EXPECT_THROW((void)validateGitVersion(*fine.runner, 2, 44, source.token()), CancelledError);
    EXPECT_EQ(validateGitVersion(*fine.runner, 2, 44), QStringLiteral("git version 2.47.0"));
    EXPECT_TRUE(fine.transcript->snapshot().empty());

    GitRunner real(std::make_shared<GitTranscriptStore>(50));
    EXPECT_TRUE(validateGitVersion(real, 2, 44).startsWith(QStringLiteral("git version 2.")));
}
