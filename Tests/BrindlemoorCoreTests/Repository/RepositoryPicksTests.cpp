/*
 * Runs cherry-picks and reverts through the service and checks the git commands issued, the undo
 * record and the repository afterwards. A successful pick is journaled and can be undone. A pick
 * that fails is aborted within the same step, and the caller gets the error of the pick, not that
 * of the abort. The exception is a pick that was already stopped before the call, which must be
 * left exactly as it was. Tests note the transcript size before a call so that they look at that
 * call's commands alone.
 */
#include "RefsFixture.h"

#include <QFileInfo>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Git keeps CHERRY_PICK_HEAD or REVERT_HEAD while a single commit is stopped, and the sequencer
// directory while a series is. Any one of them means an operation is still open.
bool stoppedPick(const RefsFixture &f)
{
    const QString gitDir = f.service->context().gitDir;
    return QFileInfo::exists(gitDir + QStringLiteral("/CHERRY_PICK_HEAD")) ||
           QFileInfo::exists(gitDir + QStringLiteral("/REVERT_HEAD")) ||
           QFileInfo::exists(gitDir + QStringLiteral("/sequencer"));
}

// A commit on branch side that changes a.txt in a way the default branch's own later edit conflicts with.
QString makeConflictingSideCommit(RefsFixture &f)
{
    // The branch has to be created before the main edit, so that both commits change a.txt from
    // the same starting text. The helper ends on the default branch with a.txt holding "main" and
    // returns the id of the side commit.
    f.repository.createBranch(QStringLiteral("side"));
    f.repository.checkout(QStringLiteral("side"));
    const QString side = f.repository.commitFile(QStringLiteral("a.txt"), "side\n", QStringLiteral("side edit"));
    f.repository.checkout(f.main);
    f.repository.commitFile(QStringLiteral("a.txt"), "main\n", QStringLiteral("main edit"));
    return side;
}

} // namespace

TEST(GitRepositoryServicePicksTest, CherryPickIsLabelledByTheTrimmedCommitAndUndoesBack)
{
    RefsFixture f;
    const QString head = f.repository.headOid();
    // The blank and the newline around the id must be gone from both the git argument and the
    // label, which shows the first seven characters.
    const UndoJournalingResult journal =
        f.service->picks().cherryPick(QStringLiteral(" ") + f.topicCommit + QStringLiteral("\n"));
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("cherry-pick"), f.topicCommit}));
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Cherry-pick ") + f.topicCommit.left(7));
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    // On a branch, the branch ref is what moves, so that ref is the one recorded. The index tree
    // is recorded too, and undo must leave a clean status.
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/") + f.main);
    EXPECT_TRUE(journal.record->indexTreeBefore);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("t.txt")), "topic\n");

    f.undo();
    EXPECT_EQ(f.repository.headOid(), head);
    EXPECT_EQ(f.statusText(), QString());
    EXPECT_FALSE(QFileInfo::exists(f.repository.filePath(QStringLiteral("t.txt"))));
}

TEST(GitRepositoryServicePicksTest, RevertOnDetachedHeadJournalsHeadAndUndoesBack)
{
    RefsFixture f;
    const QString second = f.repository.commitFile(QStringLiteral("a.txt"), "two\n", QStringLiteral("second"));
    // With a detached HEAD there is no branch ref to restore, so the snapshot names HEAD itself.
    f.repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach")});
    const UndoJournalingResult journal = f.service->picks().revertCommit(QStringLiteral("HEAD"));
    // The --no-edit flag keeps git from opening an editor for the message. The revision is passed
    // on as written, which is why the label reads "Revert HEAD" and shows no id.
    EXPECT_EQ(f.lastArguments(),
              (QStringList{QStringLiteral("revert"), QStringLiteral("--no-edit"), QStringLiteral("HEAD")}));
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Revert HEAD"));
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("HEAD"));
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "one\n");

    f.undo();
    EXPECT_EQ(f.repository.headOid(), second);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "two\n");
    EXPECT_EQ(f.statusText(), QString());
}

TEST(GitRepositoryServicePicksTest, ConflictsAreAbortedInsideTheStepAndTheFirstErrorIsThrown)
{
    RefsFixture f;
    const QString side = makeConflictingSideCommit(f);
    // A commit whose inverse no longer applies: revert of "second" after "third" rewrote the line.
    const QString second = f.repository.commitFile(QStringLiteral("a.txt"), "two\n", QStringLiteral("second"));
    // Reverting "second" would turn "two" back into "main", but the line now says "three", so git
    // stops with a conflict. Cherry-picking the side commit conflicts on the same line.
    f.repository.commitFile(QStringLiteral("a.txt"), "three\n", QStringLiteral("third"));
    const QString head = f.repository.headOid();

    struct Case {
        std::function<UndoJournalingResult()> call;
        QString command;
        QString label;
    };
    // The lambdas only run inside the loop, after the transcript size has been noted. The command
    // text serves twice, as the start of the expected error and as the command that must be
    // aborted.
    const QList<Case> cases{
        {[&] { return f.service->picks().cherryPick(side); }, QStringLiteral("cherry-pick"),
         QStringLiteral("Cherry-pick ") + side.left(7)},
        {[&] { return f.service->picks().revertCommit(second); }, QStringLiteral("revert"),
         QStringLiteral("Revert ") + second.left(7)},
    };
    for (const Case &c : cases) {
        const std::size_t before = f.transcript().size();
        const GitError error = thrownGitError([&] { (void)c.call(); });
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("git ") + c.command))
            << error.what();
        const QList<QStringList> runs = f.argumentsSince(before);
        ASSERT_FALSE(runs.isEmpty());
        // The abort is the last command run, yet the error checked above names the pick itself, so
        // a later command must not replace the first error.
        EXPECT_EQ(runs.last(), (QStringList{c.command, QStringLiteral("--abort")}));
        EXPECT_FALSE(stoppedPick(f));
        EXPECT_EQ(f.repository.headOid(), head);
        EXPECT_EQ(f.statusText(), QString());
        EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "three\n");
        // There may be no record, or one from another step. What must not remain is a record with
        // this pick's label, since the abort left nothing to undo.
        const std::optional<UndoJournalRecord> latest = f.latestRecord();
        if (latest) {
            EXPECT_FALSE(latest->label.startsWith(c.label)) << "a step that changed nothing was kept";
        }
    }
}

TEST(GitRepositoryServicePicksTest, UnknownAndOptionLikeCommits)
{
    RefsFixture f;
    const std::size_t before = f.transcript().size();
    // Git would read "-n" as an option, so the value is refused before any command starts. The
    // unchanged transcript size shows that.
    const GitError refused = thrownGitError([&] { (void)f.service->picks().cherryPick(QStringLiteral("-n")); });
    EXPECT_EQ(QString::fromUtf8(refused.what()), QStringLiteral("Invalid Git branch name: 'Invalid commit: '-n'.'."));
    EXPECT_EQ(f.transcript().size(), before);

    // The abort of a revert that never started fails too; the revert's own error is the one thrown.
    const GitError error =
        thrownGitError([&] { (void)f.service->picks().revertCommit(QStringLiteral("no-such-commit")); });
    EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("git revert --no-edit no-such-commit")))
        << error.what();
    const QList<QStringList> runs = f.argumentsSince(before);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs.last(), (QStringList{QStringLiteral("revert"), QStringLiteral("--abort")}));
    EXPECT_FALSE(f.latestRecord());
}

TEST(GitRepositoryServicePicksTest, APickTheUserLeftStoppedIsNotAborted)
{
    RefsFixture f;
    const QString side = makeConflictingSideCommit(f);
    // Git is run directly here, so the stopped pick belongs to the user and not to the service.
    // The nonzero exit is the expected conflict.
    ASSERT_NE(f.repository.gitAllowingFailure({QStringLiteral("cherry-pick"), side}).exitCode, 0);
    ASSERT_TRUE(stoppedPick(f));
    const QByteArray conflicted = f.repository.readFile(QStringLiteral("a.txt"));

    // The std::function wrappers give both lambdas one type, which the braced list needs.
    for (const auto &call :
         {std::function<void()>([&] { (void)f.service->picks().cherryPick(f.topicCommit); }),
          std::function<void()>([&] { (void)f.service->picks().revertCommit(QStringLiteral("HEAD")); })}) {
        const std::size_t before = f.transcript().size();
        EXPECT_EQ(thrownGitError(call).kind(), GitError::Kind::commandFailed);
        // An abort here would throw away the user's half-finished pick and any conflict edits. The
        // service must therefore tell a pick it started from one it found, even though its own
        // command fails in both cases.
        for (const QStringList &run : f.argumentsSince(before))
            EXPECT_FALSE(run.contains(QStringLiteral("--abort"))) << run.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(stoppedPick(f));
        EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), conflicted);
    }
    // The user's pick is still theirs to finish or abort.
    EXPECT_EQ(f.repository.gitAllowingFailure({QStringLiteral("cherry-pick"), QStringLiteral("--abort")}).exitCode, 0);
}
