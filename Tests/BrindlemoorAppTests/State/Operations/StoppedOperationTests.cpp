// Stopped operations driven from the state on real repositories: a rebase that stops again on
// continue, is told as stopped with its conflict count and never as a success, and is then aborted;
// a pause without conflicts; the refusals with nothing in progress and during a merge.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/Operations/OperationsState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::finishes;

// Runs the continue, skip and abort commands against real repositories that git has stopped
// midway, and checks the texts the state then shows. A test first builds its history and the stop
// with git directly, then calls refresh() so that the state learns of it. step() runs one command
// through the state and waits for its completion, while the handler connected in SetUp() records
// the messages in `shown`. The asserts then compare the status, the error and the recorded texts
// with what the repository holds.
class StoppedOperation : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        show();
        // Every status text and completion message shown, in order.
        QObject::connect(state.get(), &TrackedObject::changed, [this](int key) {
            // A status text is recorded on each change, but a transient one only while it holds a
            // value: its withdrawal is a change too, and there would be nothing to dereference.
            if (key == int(StateKey::statusMessage))
                shown.append(state->statusMessage.get());
            else if (key == int(StateKey::transientStatusMessage) && state->transientStatusMessage->has_value())
                shown.append(*state->transientStatusMessage.get());
        });
    }
    bool refresh()
    {
        return test::refreshes(*state);
    }
    // True means that the command called its completion, not that git succeeded: the refused
    // commands below return true as well. Callers must check the status text and lastError for the
    // outcome.
    bool step(void (OperationsState::*command)(std::function<void()>))
    {
        // Cleared before the command starts, so that `shown` holds the texts of this step alone
        // and an earlier success cannot reach anySuccessShown().
        shown.clear();
        return finishes([&](std::function<void()> done) { (state->operations().*command)(std::move(done)); });
    }
    [[nodiscard]] bool anySuccessShown() const
    {
        // Looks through all recorded texts, not just the last, so a success that was shown briefly
        // and then replaced still counts. The leading space makes it match a whole last word, as
        // in "Abort Rebase succeeded".
        return std::any_of(shown.cbegin(), shown.cend(),
                           [](const QString &text) { return text.endsWith(QLatin1String(" succeeded")); });
    }
    void resolve(const QStringList &paths)
    {
        for (const QString &path : paths) {
            // Overwriting the file removes the conflict markers, and the `git add` after it is
            // what marks the path as resolved in the index.
            repository.writeFile(path, "resolved\n");
            repository.git({QStringLiteral("add"), QStringLiteral("--"), path});
        }
    }

    QStringList shown;
};

TEST_F(StoppedOperation, ARebaseStopsAgainOnContinueAndIsAborted)
{
    // Four files give two stops of different size: w.txt alone conflicts in the first replayed
    // commit, and x.txt, y.txt and z.txt conflict together in the second.
    const QStringList files{QStringLiteral("w.txt"), QStringLiteral("x.txt"), QStringLiteral("y.txt"),
                            QStringLiteral("z.txt")};
    for (const QString &file : files)
        repository.writeFile(file, "base\n");
    repository.commitAll(QStringLiteral("base"));
    repository.commitOnNewBranch(QStringLiteral("upstream"), files, "theirs\n", QStringLiteral("theirs"));
    repository.commitFile(QStringLiteral("w.txt"), "ours\n", QStringLiteral("one conflict"));
    for (const QString &file : files.mid(1))
        repository.writeFile(file, "ours\n");
    repository.commitAll(QStringLiteral("three conflicts"));
    // The tip before the rebase, which the abort at the end has to restore.
    const QString before = repository.headOid();
    // Git exits with a nonzero code when a replayed commit conflicts, so this confirms that the
    // rebase really stopped.
    ASSERT_NE(repository.gitAtNextDate({QStringLiteral("rebase"), QStringLiteral("upstream")}).exitCode, 0);
    ASSERT_TRUE(refresh());
    ASSERT_EQ(state->operations().operationState()->kind, RepositoryOperationKind::rebase);

    // Unresolved: refused before git runs.
    ASSERT_TRUE(step(&OperationsState::continueOperation));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Continue Rebase failed"));
    EXPECT_EQ(state->lastError.get(), QStringLiteral("Resolve and mark 'w.txt' as resolved before continuing."));

    resolve({QStringLiteral("w.txt")});
    ASSERT_TRUE(step(&OperationsState::continueOperation));
    ASSERT_TRUE(state->operations().operationState().has_value());
    // Taken after the step and from the state itself, so the expected text follows the operation
    // as it now stands and the test does not fix the summary's wording.
    const QString summary = state->operations().operationState()->summary();
    EXPECT_EQ(state->statusMessage.get(), summary + QStringLiteral(" stopped: resolve 3 conflicted files, then Continue"));
    EXPECT_FALSE(anySuccessShown()) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(state->lastError->has_value());
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_TRUE(state->history().historyPageContext->has_value()) << "a stopped step still reloads the history";

    ASSERT_TRUE(step(&OperationsState::abortOperation));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Abort Rebase succeeded"));
    EXPECT_FALSE(state->operations().operationState().has_value());
    EXPECT_EQ(repository.headOid(), before);
    // The content of the first "ours" commit is back, not the "resolved" text written during the
    // rebase.
    EXPECT_EQ(repository.readFile(QStringLiteral("w.txt")), "ours\n");
}

TEST_F(StoppedOperation, OneConflictLeftIsCountedWithoutPlural)
{
    repository.writeFile(QStringLiteral("a.txt"), "base\n");
    repository.writeFile(QStringLiteral("b.txt"), "base\n");
    repository.commitAll(QStringLiteral("base"));
    repository.commitOnNewBranch(QStringLiteral("upstream"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}, "theirs\n",
                                 QStringLiteral("theirs"));
    // The two files are changed in separate commits, so the rebase stops once for a.txt and once
    // more for b.txt, with one conflicted file each time.
    repository.commitFile(QStringLiteral("a.txt"), "ours\n", QStringLiteral("first"));
    repository.commitFile(QStringLiteral("b.txt"), "ours\n", QStringLiteral("second"));
    ASSERT_NE(repository.gitAtNextDate({QStringLiteral("rebase"), QStringLiteral("upstream")}).exitCode, 0);
    // Resolved before the refresh, so the continue is not refused and goes on to the stop at
    // b.txt, the one whose count is checked.
    resolve({QStringLiteral("a.txt")});
    ASSERT_TRUE(refresh());

    ASSERT_TRUE(step(&OperationsState::continueOperation));
    ASSERT_TRUE(state->operations().operationState().has_value());
    EXPECT_EQ(state->statusMessage.get(),
              state->operations().operationState()->summary() + QStringLiteral(" stopped: resolve 1 conflicted file, then Continue"));

    // Skipping the last commit completes the rebase.
    ASSERT_TRUE(step(&OperationsState::skipOperation));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Skip Rebase step succeeded"));
    EXPECT_FALSE(state->operations().operationState().has_value());
    // The skipped commit was the one that wrote "ours" to b.txt, so the upstream content remains.
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), "theirs\n");
}

TEST_F(StoppedOperation, AStopWithoutConflictsIsAPause)
{
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    // Two break lines: the rebase pauses at the first, and the continue pauses again at the second.
    ASSERT_EQ(repository
                  .gitAtNextDate({QStringLiteral("-c"), QStringLiteral("sequence.editor=printf 'break\\nbreak\\n' >"),
                                  QStringLiteral("rebase"), QStringLiteral("-i"), QStringLiteral("HEAD")})
                  .exitCode,
              0);
    // A break leaves git with exit code 0, unlike a conflict, so the exit code cannot tell a pause
    // from a finished rebase; the operation state read after this refresh does.
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(state->operations().operationState().has_value());

    ASSERT_TRUE(step(&OperationsState::continueOperation));
    ASSERT_TRUE(state->operations().operationState().has_value());
    EXPECT_EQ(state->statusMessage.get(),
              state->operations().operationState()->summary() + QStringLiteral(" paused — Continue when ready"));
    EXPECT_FALSE(anySuccessShown()) << shown.join(QStringLiteral(" | ")).toStdString();

    // The second break was used up by the previous continue, so this one runs to the end of the
    // list.
    ASSERT_TRUE(step(&OperationsState::continueOperation));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Continue Rebase succeeded"));
    EXPECT_FALSE(state->operations().operationState().has_value());
}

TEST_F(StoppedOperation, RefusalsNameTheKindTheStatusShows)
{
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    ASSERT_TRUE(refresh());
    // Pairs a command with the status it leaves when nothing is in progress. With no kind to name,
    // the text falls back to the word "Operation".
    const struct {
        void (OperationsState::*command)(std::function<void()>);
        const char *status;
    } idle[] = {
        {&OperationsState::continueOperation, "Continue Operation failed"},
        {&OperationsState::skipOperation, "Skip Operation step failed"},
        {&OperationsState::abortOperation, "Abort Operation failed"},
    };
    for (const auto &c : idle) {
        ASSERT_TRUE(step(c.command));
        EXPECT_EQ(state->statusMessage.get(), QString::fromUtf8(c.status));
        EXPECT_EQ(state->lastError.get(), QStringLiteral("No merge, rebase, cherry-pick or revert is in progress."));
    }

    // Leaves a merge in progress, so the skip below is refused for its kind and the status can
    // name "Merge".
    repository.makeMergeConflict(QStringLiteral("m.txt"));
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(step(&OperationsState::skipOperation));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Skip Merge step failed"));
    EXPECT_EQ(state->lastError.get(), QStringLiteral("A merge cannot be skipped; continue or abort it instead."));

    // Outside a repository workspace nothing happens at all.
    state->appMode = AppViewMode::repositoriesHome;
    // Both texts are reset because the refused skip has just set them; an error found after the
    // loop's commands can then come from those commands alone. The merge is still under way, so it
    // is the mode that makes them do nothing.
    state->statusMessage = QStringLiteral("Ready");
    state->lastError = std::nullopt;
    for (const auto &c : idle) {
        // The completion must be called even when the command does nothing, or a caller waiting
        // for it would hang. step() also clears the texts recorded by the resets above.
        ASSERT_TRUE(step(c.command));
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_FALSE(state->lastError->has_value());
    }
}

} // namespace
} // namespace brindlemoor
