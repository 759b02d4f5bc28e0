// History rewrites run from the state on real repositories: an interactive rebase planned and run, a
// reword of an older commit, the refusal of a detached HEAD, and the full message of a commit, with an
// id that git could read as an option refused.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/Operations/OperationsState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "TestRepository.h"

#include <QFile>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::finishes;

// Runs history rewrites through the state on a branch of three commits and compares the resulting
// log with the plan. A rebase takes two calls: preparing yields the range of commits, and running
// takes that range with one step for each commit in it. Answers come through callbacks, which
// prepare() and message() turn into optionals, where an empty one means refusal. Rewriting gives
// commits new ids, so the ids saved in SetUp() name the commits as they were before.
class RewriteActions : public test::ShownRepositoryFixture {
protected:
    // The commits are made before the repository is shown, so the state knows them from the start
    // and no test has to refresh. Each adds a file of its own, which lets commits be dropped
    // without conflicts.
    void SetUp() override
    {
        first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        second = repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
        repository.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("third"));
        ShownRepositoryFixture::show();
    }
    std::optional<InteractiveRebaseRange> prepare(const QString &from)
    {
        return test::awaitedAnswer<std::optional<InteractiveRebaseRange>>(
            [&](auto answer) { state->operations().prepareInteractiveRebase(from, answer); });
    }
    std::optional<QString> message(const QString &oid)
    {
        return test::awaitedAnswer<std::optional<QString>>(
            [&](auto answer) { state->operations().fullCommitMessage(oid, answer); });
    }
    // Lists subjects from oldest to newest, the order in which the commits were made and in which
    // a rebase plan is written.
    [[nodiscard]] QString subjects() const
    {
        return repository.gitText({QStringLiteral("log"), QStringLiteral("--format=%s"), QStringLiteral("--reverse")});
    }

    QString first;
    QString second;
};

// Rewords one commit and drops the next, then undoes both changes together.
TEST_F(RewriteActions, AnInteractiveRebaseRunsThePlanFromTheState)
{
    const std::optional<InteractiveRebaseRange> range = prepare(second);
    ASSERT_TRUE(range.has_value()) << state->lastError->value_or(QString()).toStdString();
    // The range includes the commit it starts from: beginning at "second" it holds "second" and
    // "third", oldest first. The steps below index into it, so a wrong size must end the test
    // here.
    ASSERT_EQ(range->commits.size(), 2);
    const QList<InteractiveRebaseStep> steps{
        {range->commits[0], InteractiveRebaseAction::reword, QStringLiteral("second, reworded\n")},
        {range->commits[1], InteractiveRebaseAction::drop, std::nullopt},
    };
    const QString branch = repository.currentBranch();
    ASSERT_TRUE(finishes([&](auto done) { state->operations().runInteractiveRebase(*range, steps, done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Interactive Rebase of ") + branch + QStringLiteral(" succeeded"))
        << state->lastError->value_or(QString()).toStdString();
    EXPECT_EQ(subjects(), QStringLiteral("first\nsecond, reworded"));
    // "third" was the commit that added c.txt, so dropping it must also take the file out of the
    // working folder.
    EXPECT_FALSE(QFile::exists(repository.filePath(QStringLiteral("c.txt"))));
    // Unlike a discard or a settled conflict, a rewrite changes the commits themselves, so the
    // history page must have been loaded.
    EXPECT_TRUE(state->history().historyPageContext->has_value());

    // The rewrite is one step of the journal.
    ASSERT_TRUE(finishes([&](auto done) { state->operations().performUndo(done); }));
    EXPECT_EQ(subjects(), QStringLiteral("first\nsecond\nthird"));
}

// The reworded commit is the oldest in the log, so the two after it are rewritten too and must
// keep their subjects and order.
TEST_F(RewriteActions, ARewordOfAnOlderCommitIsTitledByItsShortId)
{
    ASSERT_TRUE(finishes([&](auto done) { state->operations().rewordCommit(first, QStringLiteral("first, reworded"), done); }));
    // The title uses the first seven characters of the id passed in, not those of the new commit.
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Reword ") + first.left(7) + QStringLiteral(" succeeded"))
        << state->lastError->value_or(QString()).toStdString();
    EXPECT_EQ(subjects(), QStringLiteral("first, reworded\nsecond\nthird"));
    EXPECT_TRUE(state->history().historyPageContext->has_value());

    // Spaces and line breaks alone count as an empty message. The id is the old one, which has
    // left the branch, yet the error speaks of the message.
    ASSERT_TRUE(finishes([&](auto done) { state->operations().rewordCommit(first, QStringLiteral(" \n "), done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Reword ") + first.left(7) + QStringLiteral(" failed"));
    EXPECT_EQ(state->lastError.get(), QStringLiteral("The commit message must not be empty."));
}

// A detached HEAD is a refusal with an error and a status text, whereas a missing repository gives
// an empty answer and reports nothing.
TEST_F(RewriteActions, PreparingRefusesADetachedHeadAndNeedsARepository)
{
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    EXPECT_EQ(prepare(second), std::nullopt);
    EXPECT_EQ(state->lastError.get(), QStringLiteral("Interactive rebase needs a checked-out branch (HEAD is detached)."));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Interactive Rebase unavailable"));

    state->session().activeService = nullptr;
    // The first refusal left its texts behind; they are reset so that the silence of the next two
    // calls can be seen.
    state->lastError = std::nullopt;
    state->statusMessage = QStringLiteral("Ready");
    EXPECT_EQ(prepare(second), std::nullopt);
    EXPECT_EQ(message(second), std::nullopt);
    EXPECT_FALSE(state->lastError->has_value());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
}

// Leading spaces and inner blank lines are kept, and only the line break at the end is dropped.
TEST_F(RewriteActions, FullMessageKeepsItsInsideAndRefusesAnOption)
{
    const QString oid = repository.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("  Subject\n\nBody line\nLast\n"));
    EXPECT_EQ(message(oid), QStringLiteral("  Subject\n\nBody line\nLast"));
    // An id that names no commit here gives a present but empty text; the refusal below gives no
    // value at all, and callers can tell the two apart.
    EXPECT_EQ(message(QStringLiteral("0123456789abcdef0123456789abcdef01234567")), QString());

    // Read as an option, this would have git write the log into a file of the caller's choosing.
    const QString written = harness.folder().filePath(QStringLiteral("written.txt"));
    EXPECT_EQ(message(QStringLiteral("--output=") + written), std::nullopt);
    // The missing file shows that git did not act on the text as an option.
    EXPECT_FALSE(QFile::exists(written));
}

} // namespace
} // namespace brindlemoor
