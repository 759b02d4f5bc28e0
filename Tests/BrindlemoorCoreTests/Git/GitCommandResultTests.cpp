#include "Git/GitCommandResult.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brindlemoor;

namespace {

GitCommandResult resultWith(qint32 exitCode, const QByteArray &stderrBytes)
{
    GitCommandResult result;
    result.arguments = {QStringLiteral("push"), QStringLiteral("https://user:secret@example.com/r.git")};
    result.workingDirectory = QStringLiteral("/tmp");
    result.exitCode = exitCode;
    result.stderrBytes = stderrBytes;
    return result;
}

} // namespace

TEST(GitCommandResultTest, SuccessAndDecoding)
{
    GitCommandResult result = resultWith(0, QByteArray("bad \xff byte"));
    result.stdoutTruncated = true;
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(result.stderrString().contains(QChar::ReplacementCharacter));
    EXPECT_EQ(result.stdoutString(), QString());
    result.terminationSignal = 9;
    result.exitCode = -1;
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.terminationText(), QStringLiteral("killed by signal 9"));
}

TEST(GitCommandResultTest, CommandFailedTextIsRedacted)
{
    const GitError failed = GitError::commandFailed(resultWith(128, "fatal: https://user:secret@example.com denied\n"));
    EXPECT_EQ(failed.kind(), GitError::Kind::commandFailed);
    EXPECT_EQ(failed.errorDescription(),
              QStringLiteral("git push https://***@example.com/r.git failed (exit 128): fatal: https://***@example.com denied"));
    EXPECT_FALSE(failed.errorDescription().contains(QStringLiteral("secret")));
    EXPECT_EQ(GitError::commandFailed(resultWith(1, "  \n ")).errorDescription(),
              QStringLiteral("git push https://***@example.com/r.git failed (exit 1)"));
}

TEST(GitCommandResultTest, DescriptionsOfTheOtherCases)
{
    struct Case {
        GitError error;
        QString text;
    };
    const Case cases[] = {
        {GitError::executableNotFound("/x/git"), "Git executable not found at /x/git."},
        {GitError::unsupportedGitVersion("2.39.5", "2.44.0"), "Git 2.39.5 is older than the required minimum 2.44.0."},
        {GitError::invalidRepository("/r"), "Not a valid Git repository: /r"},
        {GitError::staleIndex("a.txt", "moved"), "Index changed before staging a.txt: moved"},
        {GitError::undoPreconditionFailed("HEAD moved"), "Undo precondition failed: HEAD moved"},
        {GitError::invalidPatch("empty"), "Invalid patch: empty"},
        {GitError::invalidBranchName("-x"), "Invalid Git branch name: '-x'."},
        {GitError::operationFailed("As is."), "As is."},
        {GitError::timedOut({"status"}, 300), "git status did not finish within 300 s and was stopped."},
        {GitError::timedOut({"status"}, 2.9), "git status did not finish within 2 s and was stopped."},
        {GitError::timedOut({"status"}, 0), "git status did not finish within 0 s and was stopped."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.error.errorDescription(), c.text);
    const GitError lock = GitError::lockFileExists("/r/.git/index.lock", {"commit"});
    EXPECT_EQ(lock.errorDescription().count(QStringLiteral("/r/.git/index.lock")), 2);
    EXPECT_TRUE(lock.errorDescription().endsWith(QStringLiteral("' and retry.")));
    EXPECT_STREQ(lock.what(), lock.errorDescription().toStdString().c_str());
}

TEST(GitTimeoutTest, Resolution)
{
    EXPECT_EQ(GitTimeout::seconds(5).resolved(false), 5.0);
    EXPECT_EQ(GitTimeout::seconds(0).resolved(true), std::nullopt);
    EXPECT_EQ(GitTimeout::seconds(-5).resolved(true), std::nullopt);
    EXPECT_EQ(GitTimeout::seconds(std::nan("")).resolved(true), std::nullopt);
    EXPECT_EQ(GitTimeout::automatic().resolved(true), 300.0);
    EXPECT_EQ(GitTimeout::automatic().resolved(false), std::nullopt);
    EXPECT_EQ(GitTimeout::unlimited().resolved(true), std::nullopt);
}
