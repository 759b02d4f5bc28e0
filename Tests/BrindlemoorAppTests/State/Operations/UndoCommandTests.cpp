// The undo command on real repositories: a journaled commit and a line discard taken back exactly,
// the texts of a clean undo, of one that had to move bytes aside and of a failure, and nothing at all
// outside a repository workspace.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/Operations/OperationsState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "State/Stash/StashState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Repository/GitRepositoryService.h"

#include "TestRepository.h"

#include <QDir>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::finishes;

// Makes a change that can be undone, takes it back through the state's undo command, and compares
// the repository's bytes and the shown texts with those from before. discard() produces such a
// change by way of the shown working copy diff; other tests commit or stash instead. undo() waits
// for the command's completion, which comes on failure too, so the tests read the status and
// lastError to learn the outcome. Labels and contents to compare are captured before undo() runs,
// since it changes them.
class UndoCommand : public test::ShownRepositoryFixture {
protected:
    bool undo()
    {
        return finishes([&](std::function<void()> done) { state->operations().performUndo(std::move(done)); });
    }
    // Discards the lines of the first chunk of `path`'s unstaged diff that begin with `start`.
    void discard(const QString &path, const QByteArray &start)
    {
        // A failed ASSERT here returns from this helper alone, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(test::showWorkingDiff(*state, path));
        const DiffDocument &document = *state->workingCopy().currentDiff.get();
        std::set<qint64> selected;
        // The first hunk, which must stay the same one as the index 0 passed to the discard below.
        const DiffHunkDescriptor &hunk = document.hunks[0];
        // Indices count lines of the whole document, and lineCount is measured from the header
        // line. With the header at 4 and a lineCount of 5, the last index tested is 8.
        for (qint64 k = hunk.firstContentLineIndex; k < hunk.headerLineIndex + hunk.lineCount; ++k) {
            // Compared as raw bytes, with the diff's sign in front: "+TWO" matches an added line,
            // and the text need not be valid UTF-8.
            if (document.rawBytes(k).startsWith(start))
                selected.insert(k);
        }
        // Stops here if no line matched, as the discard would then have nothing to take away and
        // the undo nothing to prove.
        ASSERT_FALSE(selected.empty());
        ASSERT_TRUE(finishes([&](std::function<void()> done) {
            state->workingCopy().discardLinesInCurrentDiff(0, selected, std::move(done));
        }));
        ASSERT_EQ(state->statusMessage.get(), QStringLiteral("Discard Lines succeeded")) << state->lastError->value_or(QString()).toStdString();
    }
};

TEST_F(UndoCommand, TakesBackAJournaledCommitAndReloadsTheHistory)
{
    const QString before = repository.headOid();
    repository.writeFile(QStringLiteral("a.txt"), "a\nsecond\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    // Committed through runAction() and the service rather than by the repository helper, so that
    // the step leaves an undo label behind.
    ASSERT_TRUE(finishes([&](std::function<void()> done) {
        state->runAction(
            QStringLiteral("Commit"), true,
            [](GitRepositoryService &service, const CancellationToken &token) {
                (void)service.commits().commit(CommitOptions{QStringLiteral("second")}, token);
            },
            [done](const ActionOutcome &) { done(); });
    }));
    ASSERT_NE(repository.headOid(), before);
    ASSERT_TRUE(state->operations().latestUndoLabel->has_value());
    // Copied, because the undo withdraws the label and the expected status text still needs it.
    const QString label = *state->operations().latestUndoLabel.get();

    // Shown elsewhere, the history is reloaded all the same.
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
    // Emptied first, so that a value found after the undo proves a reload.
    state->history().historyPageContext = std::nullopt;
    ASSERT_TRUE(undo());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Undid: ") + label);
    EXPECT_FALSE(state->lastError->has_value());
    EXPECT_FALSE(state->transientStatusMessage->has_value()) << "the refresh withdrew the completion message";
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_TRUE(state->history().historyPageContext->has_value());
    EXPECT_EQ(repository.headOid(), before);
    // The commit's change is back in the index, as before it.
    EXPECT_EQ(repository.gitText({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
              QStringLiteral("a.txt"));
    // The commit was the one step to take back, so no label is left.
    EXPECT_EQ(state->operations().latestUndoLabel.get(), std::nullopt);
}

TEST_F(UndoCommand, TakesBackALineDiscardByteForByte)
{
    // Carriage returns, no final line break and bytes that are not UTF-8 all come back as they were.
    repository.commitFile(QStringLiteral("f.txt"), "one\r\ntwo\r\nthree", QStringLiteral("f"));
    // The byte 0xff cannot occur in UTF-8. The added line sits between two committed ones, so
    // discarding it must give back the committed content exactly.
    const QByteArray edited("one\r\nTWO \xff\r\ntwo\r\nthree");
    repository.writeFile(QStringLiteral("f.txt"), edited);
    ASSERT_NO_FATAL_FAILURE(discard(QStringLiteral("f.txt"), "+TWO"));
    // Confirms that the line is really gone; otherwise the comparison after the undo would hold
    // without any undo.
    ASSERT_EQ(repository.readFile(QStringLiteral("f.txt")), "one\r\ntwo\r\nthree");

    ASSERT_TRUE(undo());
    // Only the start is compared, which leaves the rest of the label free to change.
    EXPECT_TRUE(state->statusMessage->startsWith(QStringLiteral("Undid: Discard"))) << state->statusMessage->toStdString();
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), edited);
}

TEST_F(UndoCommand, KeepsAnEditMadeAfterTheStepAndRecoversTheBytesAside)
{
    repository.commitFile(QStringLiteral("f.txt"), "one\ntwo\n", QStringLiteral("f"));
    repository.writeFile(QStringLiteral("f.txt"), "one\ntwo\nthree\n");
    ASSERT_NO_FATAL_FAILURE(discard(QStringLiteral("f.txt"), "+three"));
    const QString label = *state->operations().latestUndoLabel.get();
    // The file now matches neither the bytes from before the discard nor those after it, so the
    // undo cannot write the old bytes back without losing this edit.
    repository.writeFile(QStringLiteral("f.txt"), "edited later\n");

    ASSERT_TRUE(undo());
    const QString prefix = QStringLiteral("Undid '") + label +
                           QStringLiteral("' — external edit preserved (f.txt); original bytes recovered to ");
    ASSERT_TRUE(state->statusMessage->startsWith(prefix)) << state->statusMessage->toStdString();
    // What follows the prefix is the path of the folder that received the recovered bytes.
    const QString folder = state->statusMessage->mid(prefix.size());
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "edited later\n");
    // The recovered copy keeps the file's name and holds the content from before the discard, with
    // the line "three". It is opened without text translation, so the bytes are compared as
    // stored.
    QFile recovered(QDir(folder).filePath(QStringLiteral("f.txt")));
    ASSERT_TRUE(recovered.open(QIODevice::ReadOnly));
    EXPECT_EQ(recovered.readAll(), "one\ntwo\nthree\n");
    EXPECT_FALSE(state->lastError->has_value());
}

TEST_F(UndoCommand, AfterAnApplyThatIsNotJournaledKeepsTheStashAndTheLaterEdit)
{
    repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("b"));
    repository.writeFile(QStringLiteral("a.txt"), "a\nchanged\n");
    repository.writeFile(QStringLiteral("b.txt"), "b\nchanged\n");
    ASSERT_TRUE(finishes([&](std::function<void()> done) { state->session().refreshWorkingCopyAndRefs(std::move(done)); }));
    ASSERT_TRUE(finishes([&](std::function<void()> done) {
        // Both files go into one stash, so that after the later edit to a.txt one path differs
        // from the applied content and the other still equals it.
        state->operations().stashPathsUndoable({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, std::nullopt,
                                               std::move(done));
    }));
    const QString label = state->operations().latestUndoLabel->value_or(QString());
    ASSERT_FALSE(label.isEmpty());
    ASSERT_EQ(state->session().stashes->size(), 1);
    // Copied out of the list, since the steps below can replace the list while the oid is needed
    // at the end.
    const StashInfo stash = state->session().stashes->first();
    ASSERT_TRUE(finishes([&](std::function<void()> done) { state->stash().applyStash(stash, false, std::move(done)); }));
    ASSERT_EQ(repository.readFile(QStringLiteral("a.txt")), "a\nchanged\n");
    // The apply is not journaled: the undo still names the stash step it would take back.
    EXPECT_EQ(state->operations().latestUndoLabel.get(), label);
    // From here "a\nchanged\n" is no longer in the working copy, and the stash is what still holds
    // it.
    repository.writeFile(QStringLiteral("a.txt"), "a\nedited after the apply\n");

    ASSERT_TRUE(undo());
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a\nedited after the apply\n");
    // b.txt was not edited after the apply and keeps the applied content.
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), "b\nchanged\n");
    EXPECT_TRUE(repository.gitText({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%H")})
                    .contains(stash.oid))
        << "the stash holds work the working copy no longer has";
    // Only a.txt is named, directly after the bracket, as the file whose edit was kept.
    EXPECT_TRUE(state->statusMessage->contains(QStringLiteral("external edit preserved (a.txt"))) << state->statusMessage->toStdString();
}

TEST_F(UndoCommand, WithNothingToUndoFailsWithoutARefresh)
{
    int statusBarCalls = 0;
    test::countStatusBarChanges(*state, statusBarCalls);
    ASSERT_TRUE(undo());
    EXPECT_EQ(state->lastError.get(), QStringLiteral("Undo precondition failed: Nothing to undo."));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Undo failed"));
    EXPECT_TRUE(state->activeActivities->isEmpty());
    // The test never refreshed the state itself, so a status present here could only come from the
    // undo.
    EXPECT_FALSE(state->session().status->has_value()) << "no refresh after a failure";
    EXPECT_FALSE(state->history().historyPageContext->has_value());
    EXPECT_GE(statusBarCalls, 2);

    for (const AppViewMode mode : {AppViewMode::repositoriesHome, AppViewMode::servicesHub}) {
        state->appMode = mode;
        state->statusMessage = QStringLiteral("Ready");
        state->lastError = std::nullopt;
        // Reset after the assignments above, which may themselves count as status bar changes; the
        // count then covers the undo alone.
        statusBarCalls = 0;
        // The completion still has to arrive although the command changes nothing.
        ASSERT_TRUE(undo());
        EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
        EXPECT_FALSE(state->lastError->has_value());
        EXPECT_EQ(statusBarCalls, 0);
    }
}

} // namespace
} // namespace brindlemoor
