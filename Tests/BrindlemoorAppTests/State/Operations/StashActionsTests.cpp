// The undoable stash actions on real repositories: chunks of the diff on screen, chosen files, one
// file brought back from a stash and several stashes dropped, with their titles and texts; a success
// text that follows the action's own outcome whatever another action left in the last error.

#include "State/StateTestSupport.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Repository/GitRepositoryService.h"

#include "TestRepository.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

namespace brindlemoor {
namespace {

using test::eventually;
using test::finishes;

// Runs each stash action on a test repository and checks its running text, its final text, the
// stash list and the files left behind. The fixture records status texts as they change, so a test
// can read the running text after the action has finished. Final texts of undoable actions end in
// this hint. One test also stops a refresh halfway with two semaphores, to let another action fail
// in between.
const QString hint = QString::fromUtf8(OperationsState::undoHint);

// Builds forty numbered lines in which the given ones read "changed N" instead of "line N";
// numbered({5}) differs from numbered({}) in its fifth line only. Changes far enough apart become
// separate chunks of a diff.
QByteArray numbered(const QList<int> &changed)
{
    QByteArray text;
    for (int line = 1; line <= 40; ++line)
        text += (changed.contains(line) ? "changed " : "line ") + QByteArray::number(line) + '\n';
    return text;
}

class StashActions : public ::testing::Test {
protected:
    // The hook goes into the setup before the state is made from it. The text recorder is
    // connected only after the repository is shown, so the texts of opening it are not recorded.
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("f.txt"), numbered({}), QStringLiteral("first"));
        AppStateSetup setup = harness.setup();
        setup.beforeRefreshReads = [this](quint64) {
            // The exchange clears the flag as it reads it, so exactly one refresh stops here. It
            // first signals the test that it has arrived and then waits for permission to go on.
            if (holdNextRefresh.exchange(false)) {
                refreshHeld.release();
                releaseRefresh.acquire();
            }
        };
        state = harness.make(std::move(setup));
        test::showRepository(*state, repository.path());
        // Every status text in order, the running ones included.
        QObject::connect(state.get(), &TrackedObject::changed, [this](int key) {
            if (key == int(StateKey::statusMessage))
                texts.append(state->statusMessage.get());
        });
    }
    // If a test ends early on a failed assertion, a refresh may still be waiting; the permits let
    // it finish so that it cannot block the teardown.
    void TearDown() override { releaseRefresh.release(100); }
    // Clears the record first, so that texts.first() is the running text of this action and an
    // empty list means that it set no status at all.
    bool ran(const std::function<void(std::function<void()>)> &action)
    {
        texts.clear();
        return finishes(action);
    }
    bool refresh()
    {
        return test::refreshes(*state);
    }
    // Reads the subject of the stash's own commit. Index 0 is the newest stash.
    QString stashMessage(int index) const
    {
        return repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"),
                                   QStringLiteral("stash@{") + QString::number(index) + QLatin1Char('}')});
    }

    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    // Declared after the harness and the repository, so it is destroyed before them.
    std::unique_ptr<AppState> state;
    QStringList texts;
    // Set by the test and read by the refresh hook, which may run on another thread, hence atomic.
    std::atomic<bool> holdNextRefresh{false};
    // Gains a permit when a refresh has reached the hook.
    QSemaphore refreshHeld;
    // The held refresh waits on this until the test or TearDown() adds a permit.
    QSemaphore releaseRefresh;
};

// Each case stashes some of four chunks and expects the other changes to stay in the file.
TEST_F(StashActions, ChunksAreCountedOnceAndTheDiffIsReloadedOnTheSideTheyCameFrom)
{
    const struct {
        QList<qint64> indices;
        const char *title;
        const char *done;
        QList<int> left; // the changed lines still in the file
    } cases[] = {
        {{2, 2}, "Stash chunk", "Stashed 1 chunk", {1, 12, 36}},
        {{0, 3}, "Stash 2 chunks", "Stashed 2 chunks", {12, 24}},
    };
    for (const auto &c : cases) {
        // Writes all four changes again, since the case before has stashed some of them.
        repository.writeFile(QStringLiteral("f.txt"), numbered({1, 12, 24, 36}));
        ASSERT_TRUE(test::showWorkingDiff(*state, QStringLiteral("f.txt")));
        // With three lines of context the changes at 1, 12, 24 and 36 do not touch, so each is a
        // chunk of its own and the indices above hold.
        ASSERT_EQ(state->workingCopy().currentDiff.get()->hunks.size(), 4);
        const QString title = QString::fromUtf8(c.title);
        ASSERT_TRUE(ran([&](auto done) { state->operations().stashHunksOfCurrentDiff(c.indices, std::nullopt, done); }));
        EXPECT_EQ(texts.first(), title + QStringLiteral("…"));
        EXPECT_EQ(state->statusMessage.get(), QString::fromUtf8(c.done) + hint);
        EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), numbered(c.left));
        // The diff on screen is the one of the file as it is now.
        EXPECT_EQ(state->workingCopy().currentDiff.get()->hunks.size(), c.left.size()) << c.title;
        EXPECT_FALSE(state->workingCopy().selectedEntryIsStaged.get());
    }
    // No message was given, so the title serves as one, with the file name added. The second case
    // ran last and is therefore at index 0.
    EXPECT_EQ(stashMessage(0), QStringLiteral("On ") + repository.currentBranch() + QStringLiteral(": Stash 2 chunks of f.txt"));
}

// Tells two refusals apart: without a diff no action is started, while an empty choice starts one
// that fails under its own title.
TEST_F(StashActions, ChunkStashRefusalsAndTheLastChangeGone)
{
    // Without a diff on screen: only the error, the status keeps its text.
    ASSERT_TRUE(ran([&](auto done) { state->operations().stashHunksOfCurrentDiff({0}, std::nullopt, done); }));
    EXPECT_EQ(state->lastError.get(),
              QStringLiteral("Chunks can only be stashed from an exact diff (whitespace changes shown, not truncated)."));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
    EXPECT_TRUE(state->activeActivities->isEmpty());

    repository.writeFile(QStringLiteral("f.txt"), numbered({12}));
    ASSERT_TRUE(test::showWorkingDiff(*state, QStringLiteral("f.txt")));
    ASSERT_TRUE(ran([&](auto done) { state->operations().stashHunksOfCurrentDiff({}, std::nullopt, done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stash 0 chunks failed"));
    EXPECT_TRUE(state->lastError->value_or(QString()).contains(QStringLiteral("No chunk selected.")));

    // The only chunk goes: the file leaves the status, so no diff is loaded for it.
    const quint64 diffLoads = state->workingCopy().diffLoadGeneration.get();
    ASSERT_TRUE(ran([&](auto done) { state->operations().stashHunksOfCurrentDiff({0}, QStringLiteral("mine"), done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stashed 1 chunk") + hint);
    EXPECT_EQ(state->workingCopy().diffLoadGeneration.get(), diffLoads);
    // The message passed by the caller replaces the one made from the title.
    EXPECT_EQ(stashMessage(0), QStringLiteral("On ") + repository.currentBranch() + QStringLiteral(": mine"));
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), numbered({}));
}

// One path is named by its last part only, while several are given as a number.
TEST_F(StashActions, FilesAreNamedOrCountedAndTheStashIsUndoable)
{
    repository.commitFile(QStringLiteral("docs/guide/intro.md"), "intro\n", QStringLiteral("docs"));
    repository.writeFile(QStringLiteral("docs/guide/intro.md"), "intro, edited\n");
    ASSERT_TRUE(ran([&](auto done) { state->operations().stashPathsUndoable({QStringLiteral("docs/guide/intro.md")}, std::nullopt, done); }));
    EXPECT_EQ(texts.first(), QStringLiteral("Stash intro.md…"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stashed intro.md") + hint);
    EXPECT_EQ(state->session().stashes->size(), 1);
    EXPECT_EQ(repository.readFile(QStringLiteral("docs/guide/intro.md")), "intro\n");

    // Undoing must do both halves: put the edit back into the file and take the stash off the
    // list.
    ASSERT_TRUE(finishes([&](auto done) { state->operations().performUndo(done); }));
    EXPECT_TRUE(state->statusMessage->startsWith(QStringLiteral("Undid: "))) << state->statusMessage->toStdString();
    EXPECT_TRUE(state->session().stashes->isEmpty());
    EXPECT_EQ(repository.readFile(QStringLiteral("docs/guide/intro.md")), "intro, edited\n");

    // A path given twice counts twice in the texts; an untracked file goes with it.
    repository.writeFile(QStringLiteral("new.txt"), "new\n");
    ASSERT_TRUE(ran([&](auto done) {
        state->operations().stashPathsUndoable({QStringLiteral("new.txt"), QStringLiteral("new.txt")}, std::nullopt, done);
    }));
    EXPECT_EQ(texts.first(), QStringLiteral("Stash 2 files…"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stashed 2 files") + hint);
    EXPECT_FALSE(QFile::exists(repository.filePath(QStringLiteral("new.txt"))));

    // Nothing to stash is the service's failure; an empty list does nothing at all.
    ASSERT_TRUE(ran([&](auto done) { state->operations().stashPathsUndoable({QStringLiteral("f.txt")}, std::nullopt, done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stash f.txt failed"));
    EXPECT_TRUE(state->lastError->has_value());
    ASSERT_TRUE(ran([&](auto done) { state->operations().stashPathsUndoable({}, std::nullopt, done); }));
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stash f.txt failed"));
}

// The same stash is applied twice, one file at a time: first where nothing stands in the way, then
// where the committed line has changed.
TEST_F(StashActions, ApplyingOneFileSaysWhetherItConflicted)
{
    repository.commitFile(QStringLiteral("g.txt"), "g\n", QStringLiteral("g"));
    repository.writeFile(QStringLiteral("f.txt"), numbered({5}));
    repository.writeFile(QStringLiteral("g.txt"), "g stashed\n");
    repository.git({QStringLiteral("stash"), QStringLiteral("push")});
    ASSERT_TRUE(refresh());
    // Kept as a copy, so it does not depend on the state's list, which may be replaced by later
    // refreshes.
    const StashInfo stash = state->session().stashes->first();

    ASSERT_TRUE(ran([&](auto done) { state->operations().applyStashFile(stash, QStringLiteral("g.txt"), done); }));
    EXPECT_EQ(texts.first(), QStringLiteral("Apply g.txt from stash@{0}…"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Applied g.txt from stash@{0}") + hint);
    EXPECT_EQ(repository.readFile(QStringLiteral("g.txt")), "g stashed\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), numbered({})) << "only the chosen file";

    repository.commitFile(QStringLiteral("f.txt"), numbered({}).replace("line 5\n", "other 5\n"), QStringLiteral("clash"));
    ASSERT_TRUE(ran([&](auto done) { state->operations().applyStashFile(stash, QStringLiteral("f.txt"), done); }));
    // This text carries no undo hint; it sends the user to the conflicts instead.
    EXPECT_EQ(state->statusMessage.get(),
              QStringLiteral("Applied f.txt with conflicts — resolve them in Working Copy"));
}

// The running text counts what was asked for, and the final text counts what was really dropped.
TEST_F(StashActions, DroppingCountsWhatTheServiceDropped)
{
    for (const char *name : {"one", "two", "three"}) {
        // The name at the end gives each stash a content of its own. Pushing restores the file, so
        // each round starts from the committed text.
        repository.writeFile(QStringLiteral("f.txt"), numbered({1}) + name);
        repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-m"), QString::fromLatin1(name)});
    }
    ASSERT_TRUE(refresh());
    const QList<StashInfo> all = state->session().stashes.get();
    ASSERT_EQ(all.size(), 3);
    // One of them goes behind the window's back.
    repository.git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("stash@{2}")});

    // The list still holds three entries although git has only two, hence "Drop 3 stashes…"
    // followed by "Dropped 2 stashes".
    ASSERT_TRUE(ran([&](auto done) { state->operations().dropStashesUndoable(all, done); }));
    EXPECT_EQ(texts.first(), QStringLiteral("Drop 3 stashes…"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Dropped 2 stashes") + hint);
    EXPECT_TRUE(state->session().stashes->isEmpty());

    ASSERT_TRUE(finishes([&](auto done) { state->operations().performUndo(done); }));
    // Undo brings back the two that this action dropped, not the one removed directly through git.
    ASSERT_EQ(state->session().stashes->size(), 2);
    // A single stash is named by its position instead of being counted.
    ASSERT_TRUE(ran([&](auto done) { state->operations().dropStashesUndoable({state->session().stashes->first()}, done); }));
    EXPECT_EQ(texts.first(), QStringLiteral("Drop stash@{0}…"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Dropped 1 stash") + hint);
    // An empty list sets no status text, but completion is still signalled.
    ASSERT_TRUE(ran([&](auto done) { state->operations().dropStashesUndoable({}, done); }));
    EXPECT_TRUE(texts.isEmpty());
}

// Two actions overlap here: the stash has done its work but waits in its refresh while a second
// action fails. The last error is shared by both, so the stash must take its final text from its
// own outcome.
TEST_F(StashActions, SuccessTextFollowsTheActionNotAnotherActionsError)
{
    repository.writeFile(QStringLiteral("f.txt"), numbered({3}));
    // Must be set before the action starts, or its refresh could pass the hook without stopping.
    holdNextRefresh = true;
    bool stashed = false;
    state->operations().stashPathsUndoable({QStringLiteral("f.txt")}, std::nullopt, [&] { stashed = true; });
    // While the stash's refresh is held, another action fails and leaves its error.
    ASSERT_TRUE(eventually([&] { return refreshHeld.tryAcquire(); }));
    ASSERT_TRUE(finishes([&](std::function<void()> done) {
        state->runAction(
            QStringLiteral("Fetch"), false,
            [](GitRepositoryService &, const CancellationToken &) {
                throw GitError::operationFailed(QStringLiteral("no remote"));
            },
            [done](const ActionOutcome &) { done(); });
    }));
    // Makes sure that the foreign error is in place before the stash may finish; without it the
    // checks below would prove nothing.
    ASSERT_TRUE(state->lastError->has_value());
    // One permit is enough, as only one refresh was told to stop.
    releaseRefresh.release();
    ASSERT_TRUE(eventually([&] { return stashed; }));

    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stashed f.txt") + hint);
    EXPECT_EQ(state->lastError.get(), QStringLiteral("no remote")) << "the other action's error stays shown";
}

} // namespace
} // namespace brindlemoor
