// Line discard and conflict actions on real repositories: the discard's silent cases, its refusal of
// a diff whose index moved on, and its success; what the resolver loads for text and binary
// conflicts; settling files with ours, theirs, a saved resolution or as they stand; and the merge
// tool's name and its refusal when none is configured.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/Operations/OperationsState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using test::finishes;

// Drives the state's asynchronous actions on a test repository, then checks the result twice: in
// what the state reports and in what git and the files hold. An action takes a completion
// callback, and the tests wait for it before reading the status message, the last error or the
// index. Conflicts come from conflictOn(), which leaves a real merge unfinished, and load() turns
// the resolver's callback into a return value. Tests that stage or edit outside the state must
// refresh it or show the diff again before it can know of the change.
class ConflictActions : public test::ShownRepositoryFixture {
protected:
    // The counter is attached after the repository is shown, so status changes made while opening
    // it are not counted.
    void SetUp() override
    {
        show();
        test::countStatusBarChanges(*state, statusBarCalls);
    }
    bool refresh()
    {
        return test::refreshes(*state);
    }
    // Starts the load and waits for its callback. A function that returns a value cannot use
    // ASSERT, so a load that never answers is recorded by EXPECT and a default outcome comes back;
    // callers therefore assert succeeded() before they read the value.
    EngineOutcome<OperationsState::ConflictLoad> load(const QString &path)
    {
        std::optional<EngineOutcome<OperationsState::ConflictLoad>> outcome;
        state->operations().loadConflict(path, [&](const EngineOutcome<OperationsState::ConflictLoad> &o) { outcome = o; });
        EXPECT_TRUE(eventually([&] { return outcome.has_value(); }));
        return outcome.value_or(EngineOutcome<OperationsState::ConflictLoad>{});
    }
    // Both branches change every file; the merge leaves them all conflicted.
    void conflictOn(const QStringList &paths)
    {
        for (const QString &path : paths)
            repository.writeFile(path, "base\n");
        repository.commitAll(QStringLiteral("base"));
        repository.commitOnNewBranch(QStringLiteral("theirs"), paths, "theirs\n", QStringLiteral("theirs"));
        for (const QString &path : paths)
            repository.writeFile(path, "ours\n");
        repository.commitAll(QStringLiteral("ours"));
        ASSERT_NE(repository.gitAtNextDate({QStringLiteral("merge"), QStringLiteral("theirs")}).exitCode, 0);
    }
    // Asks git rather than the state which paths still have conflict entries in the index; an
    // empty answer means that all are settled.
    [[nodiscard]] QString unmerged() const
    {
        return repository.gitText({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")});
    }

    // Raised by the observer attached in SetUp(); a test sets it to zero just before the call it
    // wants to measure.
    int statusBarCalls = 0;
};

// Each case breaks one condition of an otherwise valid discard, and completion must still be
// signalled although nothing is changed or reported.
TEST_F(ConflictActions, LineDiscardChangesNothingWhereItDoesNotApply)
{
    repository.commitFile(QStringLiteral("f.txt"), "one\ntwo\n", QStringLiteral("f"));
    repository.writeFile(QStringLiteral("f.txt"), "one\ntwo\nthree\n");
    ASSERT_TRUE(test::showWorkingDiff(*state, QStringLiteral("f.txt")));
    const DiffDocument diff = *state->workingCopy().currentDiff.get();
    // Covers the whole small diff, so an unlucky choice of lines cannot be the reason that nothing
    // is discarded.
    const std::set<qint64> all{0, 1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        const char *name;
        std::function<void()> arrange;
        // The diff has a single chunk with index 0, so 1 and -1 lie just outside the range on
        // either side.
        qint64 hunk;
    } cases[] = {
        {"the staged side", [&] { state->workingCopy().selectedEntryIsStaged = true; }, 0},
        {"a chunk past the last", [] {}, 1},
        {"a negative chunk", [] {}, -1},
        {"no diff", [&] { state->workingCopy().currentDiff = std::nullopt; }, 0},
        {"the home", [&] { state->appMode = AppViewMode::repositoriesHome; }, 0},
    };
    for (const auto &c : cases) {
        // The arrangements overwrite these three values, so they are put back first; otherwise a
        // case could pass because of what the one before it left behind.
        state->workingCopy().currentDiff = diff;
        state->workingCopy().selectedEntryIsStaged = false;
        state->appMode = AppViewMode::repositoryWorkspace;
        c.arrange();
        // Cleared after the arrangement, so that only the discard itself can raise it.
        statusBarCalls = 0;
        ASSERT_TRUE(finishes([&](auto done) { state->workingCopy().discardLinesInCurrentDiff(c.hunk, all, done); }));
        EXPECT_EQ(statusBarCalls, 0) << c.name;
        EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready")) << c.name;
        EXPECT_FALSE(state->lastError->has_value()) << c.name;
    }
    // Checked once after all the cases: the unstaged third line must have survived every one of
    // them.
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "one\ntwo\nthree\n");
}

// A discard carries the blob id that the index had when the diff was read. If the index holds
// another blob by then, the line numbers no longer fit and the action must fail before it touches
// the file.
TEST_F(ConflictActions, LineDiscardRefusesADiffWhoseIndexMovedOnAndOtherwiseRefreshes)
{
    repository.commitFile(QStringLiteral("f.txt"), "one\ntwo\n", QStringLiteral("f"));
    repository.writeFile(QStringLiteral("f.txt"), "one\ntwo\nthree\n");
    ASSERT_TRUE(test::showWorkingDiff(*state, QStringLiteral("f.txt")));
    // Taken before the file is staged, because the error text must name this older blob beside the
    // one found.
    const QString expected = *state->workingCopy().currentDiffExpectedIndexOID.get();
    // The chunk reads header, "one", "two", "+three", so the added line is three places after the
    // header.
    const qint64 added = state->workingCopy().currentDiff.get()->hunks[0].headerLineIndex + 3;
    // Staged behind the window's back: the diff on screen no longer describes the file against the index.
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    // The colon form names the blob in the index, which is now the one holding three lines.
    const QString current = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral(":f.txt")});
    // A fourth line gives the file an unstaged change again, which the second half of the test can
    // discard.
    repository.writeFile(QStringLiteral("f.txt"), "one\ntwo\nthree\nfour\n");
    // Emptied as a marker: a refresh would fill it again, so finding it still empty below shows
    // that none ran.
    state->session().status = std::nullopt;

    ASSERT_TRUE(finishes([&](auto done) { state->workingCopy().discardLinesInCurrentDiff(0, {added}, done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Discard Lines failed"));
    EXPECT_TRUE(state->lastError->value_or(QString()).contains(QStringLiteral("Expected index blob ") + expected +
                                                               QStringLiteral(", found ") + current + QLatin1Char('.')))
        << state->lastError->value_or(QString()).toStdString();
    EXPECT_FALSE(state->session().status->has_value()) << "no refresh after a failure";
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "one\ntwo\nthree\nfour\n");

    // Read afresh, the same kind of discard goes through, refreshes and leaves the history alone.
    ASSERT_TRUE(test::showWorkingDiff(*state, QStringLiteral("f.txt")));
    ASSERT_TRUE(finishes([&](auto done) {
        // The index now holds three lines, so "+four" comes after the header and three context
        // lines, at header + 4.
        state->workingCopy().discardLinesInCurrentDiff(0, {state->workingCopy().currentDiff.get()->hunks[0].headerLineIndex + 4}, done);
    }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Discard Lines succeeded"))
        << state->lastError->value_or(QString()).toStdString();
    // Only the fourth line goes; the third is in the index by now and so is not part of this diff.
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "one\ntwo\nthree\n");
    EXPECT_EQ(state->operations().latestUndoLabel.get(), QStringLiteral("Discard chunk in f.txt")) << "refreshed";
    // A discard makes no commit, so its refresh has no reason to load a history page.
    EXPECT_FALSE(state->history().historyPageContext->has_value());
}

// A binary conflict is still a successful load, so callers must test for the document separately
// from the outcome.
TEST_F(ConflictActions, LoadingGivesADocumentOnlyForTextConflicts)
{
    ASSERT_NO_FATAL_FAILURE(conflictOn({QStringLiteral("t.txt"), QStringLiteral("ok.txt")}));
    const EngineOutcome<OperationsState::ConflictLoad> text = load(QStringLiteral("t.txt"));
    ASSERT_TRUE(text.succeeded()) << text.error.value_or(QString()).toStdString();
    EXPECT_EQ(text.value->versions.ours, "ours\n");
    EXPECT_EQ(text.value->versions.theirs, "theirs\n");
    EXPECT_TRUE(text.value->document.has_value());

    // A side holding a zero byte is binary: the versions come without a document.
    repository.git({QStringLiteral("merge"), QStringLiteral("--abort")});
    // The lengths are given because QByteArray would otherwise end at the zero byte: "base" and
    // the zero make 5, "theirs" and the zero make 7.
    repository.commitFile(QStringLiteral("bin.dat"), QByteArray("base\0", 5), QStringLiteral("bin"));
    repository.checkout(QStringLiteral("theirs"));
    // The branch "theirs" split off before bin.dat existed, so each side adds the file on its own
    // and the merge has no common version of it to start from.
    repository.commitFile(QStringLiteral("bin.dat"), QByteArray("theirs\0", 7), QStringLiteral("bin theirs"));
    // The dash takes git back to the branch that was checked out before, whatever its name is.
    repository.checkout(QStringLiteral("-"));
    repository.commitFile(QStringLiteral("bin.dat"), QByteArray("ours\0", 5), QStringLiteral("bin ours"));
    ASSERT_NE(repository.gitAtNextDate({QStringLiteral("merge"), QStringLiteral("theirs")}).exitCode, 0);
    const EngineOutcome<OperationsState::ConflictLoad> binary = load(QStringLiteral("bin.dat"));
    ASSERT_TRUE(binary.succeeded()) << binary.error.value_or(QString()).toStdString();
    EXPECT_EQ(binary.value->versions.ours, QByteArray("ours\0", 5));
    EXPECT_FALSE(binary.value->document.has_value());

    // Both refusals arrive as the error of the outcome, not through a missing callback.
    EXPECT_EQ(load(QStringLiteral("base.txt")).error, QStringLiteral("'base.txt' is not conflicted."));
    // bin.dat is still conflicted here, so the missing service alone explains the different error.
    state->session().activeService = nullptr;
    EXPECT_EQ(load(QStringLiteral("bin.dat")).error, QStringLiteral("No repository is open."));
}

// Four files conflict in one merge and are settled one after another, each by another action.
// Every action must write the file, stage the same bytes and leave the remaining conflicts to the
// later cases.
TEST_F(ConflictActions, FilesAreSettledWithOneSideASavedResolutionOrAsTheyStand)
{
    ASSERT_NO_FATAL_FAILURE(conflictOn({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"),
                                        QStringLiteral("d.txt")}));
    // The merge ran outside the state, which learns of the conflicts only through this refresh.
    ASSERT_TRUE(refresh());
    // Mixes a CRLF with a missing final newline, so any tidying of line ends on the way to the
    // file or the index would show.
    const QByteArray resolved("mine\r\nno final break");
    // Replaces the conflict markers that git left, because marking as resolved takes the file just
    // as it is.
    repository.writeFile(QStringLiteral("d.txt"), "edited by hand\n");
    const struct {
        const char *title;
        std::function<void(std::function<void()>)> run;
        const char *path;
        QByteArray content;
    } cases[] = {
        {"Resolve using Ours", [&](auto done) { state->operations().resolveConflictUsing(QStringLiteral("a.txt"), ConflictResolutionSide::ours, done); },
         "a.txt", "ours\n"},
        {"Resolve using Theirs", [&](auto done) { state->operations().resolveConflictUsing(QStringLiteral("b.txt"), ConflictResolutionSide::theirs, done); },
         "b.txt", "theirs\n"},
        {"Resolve c.txt", [&](auto done) { state->operations().saveConflictResolution(QStringLiteral("c.txt"), resolved, done); },
         "c.txt", resolved},
        {"Stage d.txt", [&](auto done) { state->operations().markConflictResolved(QStringLiteral("d.txt"), done); }, "d.txt",
         "edited by hand\n"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(finishes(c.run));
        EXPECT_EQ(state->statusMessage.get(), QString::fromUtf8(c.title) + QStringLiteral(" succeeded"))
            << state->lastError->value_or(QString()).toStdString();
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(repository.readFile(path), c.content) << c.title;
        // The form ":path" reads the normal index entry, which a conflicted path lacks, so this
        // also shows that the conflict itself is gone.
        EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral(":") + path}), c.content) << c.title;
    }
    EXPECT_EQ(unmerged(), QString());
    // The state's own status must agree with git without a further refresh by the test.
    EXPECT_TRUE(state->session().status.get()->conflictedEntries().isEmpty());
    EXPECT_FALSE(state->history().historyPageContext->has_value());
}

// The display name is built from the preference alone, so the first half needs no conflict.
TEST_F(ConflictActions, TheMergeToolIsNamedFromThePreferenceAndRefusedWhenNoneIsSet)
{
    // An empty preference and the exact word "None" both give the general name. The comparison
    // heeds case, so "none" counts as a tool of that name.
    const struct {
        const char *preference;
        const char *shown;
    } names[] = {
        {"", "Merge Tool (git mergetool)"},
        {"None", "Merge Tool (git mergetool)"},
        {"none", "none"},
        {"meld", "meld"},
    };
    for (const auto &c : names) {
        state->updatePreferences([&](AppPreferences &p) { p.externalMergeTool = QString::fromUtf8(c.preference); });
        EXPECT_EQ(state->operations().externalMergeToolDisplayName(), QString::fromUtf8(c.shown));
    }

    ASSERT_NO_FATAL_FAILURE(conflictOn({QStringLiteral("src/a.c")}));
    // The table above ended with "meld", so the preference must be set back before the refusal can
    // be tested.
    state->updatePreferences([](AppPreferences &p) { p.externalMergeTool = QStringLiteral("None"); });
    ASSERT_TRUE(finishes([&](auto done) { state->operations().openInExternalMergeTool(QStringLiteral("src/a.c"), done); }));
    EXPECT_EQ(state->statusMessage.get(),
              QStringLiteral("Waiting for Merge Tool (git mergetool) on src/a.c failed"));
    EXPECT_TRUE(state->lastError->value_or(QString()).startsWith(QStringLiteral("No merge tool is configured.")))
        << state->lastError->value_or(QString()).toStdString();
    // A refused tool must leave the conflict in place, still waiting to be resolved.
    EXPECT_EQ(unmerged(), QStringLiteral("src/a.c"));
}

} // namespace
} // namespace brindlemoor
