// The working copy's diff pane on real repositories: the options menu giving git's own output for
// each context size and whitespace mode, the footer and the staging note, the staged and unstaged
// sides, staging chosen lines through git (never for a conflicted file), the split view's titles and
// the image comparison with its raw-diff escape; and the screen rendered light and dark.

#include "CommitViews/CommitComposerView.h"
#include "DiffViews/CoreTextDiffView.h"
#include "DiffViews/ImageDiffView.h"
#include "DiffViews/SideBySideDiffView.h"
#include "MainWindow/DiffModeController.h"
#include "MainWindow/DiffPane.h"
#include "MainWindow/WorkingCopyScreen.h"
#include "MainWindow/WorkingCopyTable.h"
#include "Theme/SharedWidgets.h"
#include "Models/WorkingCopyModel.h"
#include "Repository/GitRepositoryService.h"
#include "State/AppState.h"
#include "State/CommitComposerState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/Operations/OperationsState.h"

#include "DiffViews/DiffViewTestSupport.h"
#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// The part of a diff from its first chunk on, which does not depend on how the header was asked for.
QByteArray fromFirstChunk(const QByteArray &diff)
{
    // Searching for the newline as well keeps an "@@" in the middle of a line from counting, and
    // at + 1 then drops that newline: in "+++ b/x\n@@ -1 +1 @@" the match is at 7 and the result
    // starts at 8.
    const qsizetype at = diff.startsWith("@@") ? 0 : diff.indexOf("\n@@");
    // Without a chunk the answer is empty, not the header, so a diff that holds only a header
    // compares equal to no diff.
    return at < 0 ? QByteArray() : diff.mid(at == 0 ? 0 : at + 1);
}

// A test writes its files to the repository first, then calls open() and show(). The state, the
// repository and the harness come from the base class; this class adds the screen over them and
// the lookups by path and by menu text.
class WorkingCopyDiff : public test::RepositoryStateFixture {
protected:
    void SetUp() override { state = harness.started(); }
    void open()
    {
        // The refresh has to finish before the screen is built, because it fills the status
        // entries that entryOf() searches. A failed ASSERT in this helper ends open() only, and
        // the calling test runs on.
        test::showRepository(*state, repository.path());
        state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
        ASSERT_TRUE(test::refreshes(*state));
        screen = std::make_unique<WorkingCopyScreen>(*state, harness.confirmer);
        screen->resize(1200, 700);
        screen->show();
        // Delivers the pending show and layout events, so that sizes and visibility can be read as
        // soon as open() returns.
        QCoreApplication::processEvents();
    }
    [[nodiscard]] WorkingTreeEntry entryOf(const QString &path) const
    {
        // The entries are those of the last refresh. A test that changes the index or the files
        // after open() must refresh again before it asks for an entry here.
        for (const WorkingTreeEntry &e : state->session().status.get()->entries) {
            if (e.path == path)
                return e;
        }
        // The test fails but is not stopped: the caller goes on with a default entry, so later
        // failures may only follow from this one.
        ADD_FAILURE() << "no entry " << path.toStdString();
        return {};
    }
    // Loads the entry's diff and waits until the pane shows it.
    void show(const QString &path, bool staged)
    {
        // loadDiff() reports through its callback, and finishes() waits for that callback. The
        // callback tells that the state has the diff, not yet that the widgets have drawn it,
        // hence the event rounds after it.
        ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->workingCopy().loadDiff(entryOf(path), staged, std::move(done)); }));
        QCoreApplication::processEvents();
        // The second round delivers what handlers in the first one posted.
        QCoreApplication::processEvents();
    }
    // Valid only after open(), since the screen does not exist before it.
    [[nodiscard]] DiffPane &pane() const { return *screen->diffPane(); }
    [[nodiscard]] QAction *menuItem(QMenu &menu, const QString &text) const
    {
        // Only the menu's top level is searched, not its submenus. The action found belongs to the
        // menu, so the caller has to keep the menu alive while using it.
        for (QAction *action : menu.actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }

    // Declared in the derived class, so it is destroyed before the inherited state that it holds a
    // reference to.
    std::unique_ptr<WorkingCopyScreen> screen;
};

TEST_F(WorkingCopyDiff, OptionsGiveGitsOwnOutput)
{
    const QByteArray before = test::numberedLines(80);
    repository.commitFile("long.txt", before, "long");
    QByteArray after = before;
    after.replace("line 40\n", "line  40 changed\n");
    after.replace("line 10\n", "line  10\n"); // whitespace only
    repository.writeFile("long.txt", after);
    open();
    show("long.txt", false);

    struct Case {
        QString menuText;
        QStringList gitOptions;
    };
    // The order matters because the settings carry over from case to case. "3 Lines" brings the
    // context back from the full file before the whitespace cases, which expect --unified=3, and
    // the last case switches whitespace changes on again after -w.
    const Case cases[] = {
        {"8 Lines", {"--unified=8"}},
        {"25 Lines", {"--unified=25"}},
        {"Full File", {"--unified=100000"}},
        {"3 Lines", {"--unified=3"}},
        {"Ignore Whitespace Amount (-b)", {"--unified=3", "-b"}},
        {"Ignore All Whitespace (-w)", {"--unified=3", "-w"}},
        {"Show Whitespace Changes", {"--unified=3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menuText.toStdString());
        // Git is asked directly for the same unstaged change, and its bytes are the expected
        // value. The "--" makes git take long.txt as a path and not as a revision.
        const QByteArray git =
            fromFirstChunk(repository.git(QStringList{"diff", "--no-color"} + c.gitOptions + QStringList{"--", "long.txt"}));
        // The menu must outlive the trigger below, because the item belongs to it.
        const std::unique_ptr<QMenu> menu = pane().makeDiffOptionsMenu();
        QAction *item = menuItem(*menu, c.menuText);
        ASSERT_NE(item, nullptr);
        item->trigger();
        // Both ends are compared: the state's diff must equal git's, and the view's document must
        // hold the same bytes as the state's. Checking the state alone would pass while the pane
        // still showed the previous case.
        EXPECT_TRUE(eventually([&] {
            return state->workingCopy().currentDiff->has_value() && fromFirstChunk(state->workingCopy().currentDiff.get()->rawBuffer) == git &&
                   pane().diffView()->document() &&
                   pane().diffView()->document()->rawBuffer == state->workingCopy().currentDiff.get()->rawBuffer;
        }, 10000)) << state->workingCopy().currentDiff.get()->rawBuffer.toStdString();
        EXPECT_TRUE(pane().makeDiffOptionsMenu()->actions().at(0)->text() == "Context Lines");
    }

    // Ignoring whitespace: the footer and the menu say staging is off, and line buttons stay hidden.
    state->workingCopy().setDiffWhitespaceMode(DiffWhitespaceMode::ignoreAll);
    // The flag changes when the new diff has arrived, so waiting for it keeps the checks below
    // from reading the diff of the mode before.
    ASSERT_TRUE(eventually([&] { return !state->workingCopy().currentDiffAllowsPatching.get(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(pane().footerLabel()->text(), "1 chunk, 1 insertion, 1 deletion · Whitespace ignored — staging disabled");
    // The menu is a temporary that dies with this statement, so its item may be compared with null
    // but not kept.
    EXPECT_NE(menuItem(*pane().makeDiffOptionsMenu(), "Staging lines is disabled while whitespace is ignored"), nullptr);
    EXPECT_FALSE(pane().diffView()->stagingReview().canStageHunks());
    pane().diffView()->selectLineFromAccessibility(pane().diffView()->document()->hunks[0].firstContentLineIndex + 3);
    EXPECT_FALSE(pane().stageLinesButton()->isVisible());
    // The mode is also written to the defaults, under this key, and not just held in the state.
    EXPECT_EQ(harness.defaults().string("BrindlemoorDiffWhitespaceMode").value_or(QString()), "ignoreAll");
}

TEST_F(WorkingCopyDiff, FooterCountsChunksAndLines)
{
    // footerText() works from its arguments alone, so this test opens neither a repository nor a
    // screen.
    DiffDocument none; // a binary file: no chunks
    EXPECT_EQ(DiffPane::footerText(none, true, DiffWhitespaceMode::showAll), "0 chunks, 0 insertions, 0 deletions");
    DiffDocument cut;
    // The false passed below says that patching is not allowed, yet the mode is showAll. The note
    // therefore has to follow from the mode and not from the flag.
    cut.truncatedAtBytes = 10;
    // Cut at the cap: not patchable, but no whitespace note.
    EXPECT_EQ(DiffPane::footerText(cut, false, DiffWhitespaceMode::showAll), "0 chunks, 0 insertions, 0 deletions");
}

TEST_F(WorkingCopyDiff, SidesAndLineStagingThroughGit)
{
    repository.commitFile("a.txt", "one\ntwo\nthree\n", "a");
    // One chunk with two independent changes: "two" becomes "TWO" and "four" is added. Counted as
    // lines that is two insertions and one deletion.
    repository.writeFile("a.txt", "one\nTWO\nthree\nfour\n");
    repository.writeFile("new.txt", "untracked\n");
    open();
    show("new.txt", false);
    // Button 0 is the staged side and button 1 the unstaged one. An untracked file has nothing in
    // the index, so the staged side cannot be chosen.
    EXPECT_FALSE(pane().stagedButton(0)->isEnabled());
    EXPECT_TRUE(pane().stagedButton(1)->isChecked());
    EXPECT_FALSE(pane().diffView()->stagingReview().canStageHunks()); // untracked: whole-file staging only

    show("a.txt", false);
    EXPECT_EQ(pane().titleLabel()->text(), "a.txt");
    EXPECT_EQ(pane().footerLabel()->text(), "1 chunk, 2 insertions, 1 deletion");
    CoreTextDiffView &view = *pane().diffView();
    ASSERT_TRUE(view.stagingReview().canStageHunks());
    // Finds the first line with exactly these bytes, the leading "+" or "-" included, or gives -1
    // when there is none or no document. It asks the view for its document on each call, so it
    // follows the reloads that staging causes.
    const auto lineOf = [&view](const QByteArray &bytes) {
        for (qint64 i = 0; view.document() && i < view.document()->lineCount(); ++i) {
            if (view.document()->rawBytes(i) == bytes)
                return i;
        }
        return qint64(-1);
    };
    // Choose the added "four" line alone.
    ASSERT_GE(lineOf("+four"), 0);
    view.selectLineFromAccessibility(lineOf("+four"));
    ASSERT_TRUE(pane().stageLinesButton()->isVisible());
    EXPECT_EQ(pane().stageLinesButton()->text(), "Stage 1 Line");
    pane().stageLinesButton()->click();
    // The command runs on after click() returns. Waiting for the activities to empty as well as
    // for the message makes sure that git is done before the index is read.
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == "Stage Lines succeeded" && state->activeActivities->isEmpty(); }));
    // ":a.txt" is the version in the index. "two" is still in lower case there, because its change
    // was not among the chosen lines, while "four" was added at the end.
    EXPECT_EQ(repository.git({"show", ":a.txt"}), "one\ntwo\nthree\nfour\n");
    // A selection kept after staging would point at line numbers of a document that has been
    // replaced.
    EXPECT_TRUE(eventually([&] { return view.selectedLines().empty(); }));

    // Partly staged now: both sides offered; the staged side unstages.
    ASSERT_TRUE(eventually([&] { return pane().stagedButton(0)->isEnabled(); }));
    // click() does nothing on a disabled button, so the wait above has to come first.
    pane().stagedButton(0)->click();
    // The staged diff holds "four" as an addition; the unstaged one no longer does.
    ASSERT_TRUE(eventually([&] { return view.stagingReview().isStagedMode() && lineOf("+four") >= 0; }));
    EXPECT_TRUE(pane().stagedButton(0)->isChecked());
    view.selectLineFromAccessibility(lineOf("+four"));
    // The same button serves both directions and takes its wording from the shown side. Discarding
    // concerns the working file, so its button stays away here.
    EXPECT_EQ(pane().stageLinesButton()->text(), "Unstage 1 Line");
    EXPECT_FALSE(pane().discardLinesButton()->isVisible());
    // Called directly this time instead of through the button; on the staged side it takes the
    // chosen line out of the index.
    pane().stageSelectedLines();
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == "Unstage Lines succeeded"; }, 10000))
        << state->statusMessage.get().toStdString() << " " << state->lastError.get().value_or(QString()).toStdString();
    // The index is back at the committed text, while the file on disk still has "TWO" and "four".
    // That remaining difference gives the document the chunk used below.
    EXPECT_EQ(repository.git({"show", ":a.txt"}), "one\ntwo\nthree\n");

    // The chunk's review pill marks it in the store and the state, and a second press clears it.
    ASSERT_TRUE(eventually([&] { return view.document() && !view.document()->hunks.isEmpty(); }));
    // The mark is keyed by the chunk's content hash, and in the store also by the common git
    // directory. The hash is copied because the document can be replaced later.
    const QString hash = view.document()->hunks[0].contentHash;
    const QString commonDir = state->session().activeService.get()->context().commonGitDir;
    view.stagingReview().requestToggleReviewed(hash);
    EXPECT_TRUE(state->workingCopy().reviewedContentHashes->contains(hash));
    EXPECT_TRUE(state->store()->reviewedContentHashes(commonDir).contains(hash));
    view.stagingReview().requestToggleReviewed(hash);
    EXPECT_FALSE(state->workingCopy().reviewedContentHashes->contains(hash));
    EXPECT_FALSE(state->store()->reviewedContentHashes(commonDir).contains(hash));
}

TEST_F(WorkingCopyDiff, ChunkDiscardAndChunkStashAreOneUndoableStepEach)
{
    const QByteArray original = test::numberedLines(20);
    repository.commitFile("a.txt", original, "a");
    QByteArray changed = original;
    changed.replace("line 2\n", "line two\n");
    changed.replace("line 18\n", "line eighteen\n");
    QByteArray onlyLast = original;
    onlyLast.replace("line 18\n", "line eighteen\n");
    repository.writeFile("a.txt", changed);
    open();
    show("a.txt", false);
    CoreTextDiffView &view = *pane().diffView();
    ASSERT_EQ(view.document()->hunks.size(), 2);
    ASSERT_TRUE(view.stagingReview().canDiscardHunks());

    // The chunk pill asks first; cancelling keeps the file.
    harness.confirmer->answers = {1};
    // Answers are button positions in the alert: 1 is "Cancel" and 0 is "Discard Chunk", in the
    // order of the list checked below.
    view.stagingReview().request(DiffStagingReview::Request::discardHunk, 0);
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts[0].message, "Discard this chunk in 'a.txt'?");
    EXPECT_EQ(harness.confirmer->alerts[0].buttons, (QStringList{"Discard Chunk", "Cancel"}));
    EXPECT_EQ(repository.readFile("a.txt"), changed);

    // Only the chunk's changed lines go; undo brings the bytes back exactly.
    harness.confirmer->answers = {0};
    view.stagingReview().request(DiffStagingReview::Request::discardHunk, 0);
    // A chunk discard reports as "Discard Lines", since it runs as a discard of the chunk's lines;
    // only the undo message below names the chunk.
    ASSERT_TRUE(eventually([&] {
        return state->statusMessage.get() == "Discard Lines succeeded" && state->activeActivities->isEmpty();
    })) << state->statusMessage.get().toStdString();
    EXPECT_EQ(repository.readFile("a.txt"), onlyLast);
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->operations().performUndo(std::move(done)); }));
    ASSERT_EQ(state->statusMessage.get(), "Undid: Discard chunk in a.txt") << state->lastError.get().value_or(QString()).toStdString();
    EXPECT_EQ(repository.readFile("a.txt"), changed);

    // Stashing a chunk asks for a message; one of blanks stashes under the default one.
    show("a.txt", false);
    // The undo brought back both changes, so the reloaded diff has two chunks again and 0 and 1
    // are its valid positions.
    ASSERT_EQ(view.document()->hunks.size(), 2);
    QList<Alert> prompts;
    QString shownPlaceholder;
    // One answer is taken for each prompt. The first cancels although a text was typed, the second
    // accepts with blanks only; there is none for a third prompt.
    QList<std::pair<int, QString>> answers{{1, "kept"}, {0, "   "}};
    // The pane keeps this function, and it writes to the locals above, so it may only be called
    // while the test body runs.
    pane().setTextPrompt([&](const Alert &alert, const QString &placeholder, auto answered) {
        prompts.append(alert);
        shownPlaceholder = placeholder;
        const auto [button, text] = answers.takeFirst();
        answered(button, text);
    });
    pane().promptAndStashHunk(2); // beyond the chunks: no prompt
    EXPECT_TRUE(prompts.isEmpty());
    pane().promptAndStashHunk(0);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].message, "Stash this chunk of “a.txt”?");
    EXPECT_EQ(prompts[0].buttons, (QStringList{"Stash Chunk", "Cancel"}));
    EXPECT_EQ(shownPlaceholder, "e.g. WIP: experiment");
    // The stash list is still empty, so cancelling wins over the typed "kept".
    EXPECT_EQ(repository.gitText({"stash", "list"}), QString());
    // This goes through the review's request, as the chunk's own control does, where the prompt
    // before was opened on the pane directly. Both end in the same prompt function.
    view.stagingReview().request(DiffStagingReview::Request::stashHunk, 0);
    ASSERT_TRUE(eventually([&] {
        return state->statusMessage.get() == "Stashed 1 chunk — Ctrl+Alt+Z to undo" && state->activeActivities->isEmpty();
    })) << state->statusMessage.get().toStdString() << " " << state->lastError.get().value_or(QString()).toStdString();
    EXPECT_TRUE(repository.gitText({"stash", "list"}).contains("Stash chunk of a.txt"));
    EXPECT_EQ(repository.readFile("a.txt"), onlyLast);

    // With the warning turned off a line discard runs at once.
    state->preferences.mutate([](AppPreferences &preferences) { preferences.warnWhenDiscardingChanges = false; });
    show("a.txt", false);
    // The search starts at the chunk's first content line and ends at the document's last, so a
    // missing line is caught by the ASSERT below instead of being selected.
    const qint64 added = view.document()->hunks[0].firstContentLineIndex;
    qint64 line = added;
    while (line < view.document()->lineCount() && view.document()->rawBytes(line) != "+line eighteen")
        ++line;
    ASSERT_LT(line, view.document()->lineCount());
    view.selectLineFromAccessibility(line);
    ASSERT_TRUE(pane().discardLinesButton()->isVisible());
    EXPECT_EQ(pane().discardLinesButton()->text(), "Discard 1 Line…");
    const qsizetype alertsBefore = harness.confirmer->alerts.size();
    pane().discardLinesButton()->click();
    // The added line goes; the removal, not chosen, stays.
    QByteArray withoutEighteen = original;
    withoutEighteen.replace("line 18\n", "");
    // Read once git is done: it replaces the file while it writes it.
    ASSERT_TRUE(eventually([&] {
        return state->statusMessage.get() == "Discard Lines succeeded" && state->activeActivities->isEmpty();
    })) << state->statusMessage.get().toStdString();
    EXPECT_EQ(repository.readFile("a.txt"), withoutEighteen);
    // Compared with the count taken before the click, as the earlier questions of this test are
    // still in the list.
    EXPECT_EQ(harness.confirmer->alerts.size(), alertsBefore);
}

TEST_F(WorkingCopyDiff, ConflictedFileOffersNoLineStaging)
{
    repository.makeMergeConflict("clash.txt");
    open();
    show("clash.txt", false);
    ASSERT_TRUE(state->workingCopy().currentDiff->has_value());
    CoreTextDiffView &view = *pane().diffView();
    EXPECT_FALSE(view.stagingReview().canStageHunks());
    // Selects each line in turn, so that no line of the conflict, marker or content, is left
    // untried before the button is checked.
    for (qint64 i = 0; i < view.document()->lineCount(); ++i)
        view.selectLineFromAccessibility(i);
    EXPECT_FALSE(pane().stageLinesButton()->isVisible());
    // The hidden button is not the only guard: the command itself must start nothing for a
    // conflicted file.
    pane().stageSelectedLines();
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->activeActivities->isEmpty());
    // "ls-files -u" lists unmerged entries. Staging the file would have removed them and with that
    // marked the conflict as resolved.
    EXPECT_TRUE(repository.gitText({"ls-files", "-u"}).contains("clash.txt"));
}

TEST_F(WorkingCopyDiff, SplitTitlesAndImageComparison)
{
    // Three files for three cases: text.txt gets a staged change, logo.png an unstaged one, and
    // fresh.txt is untracked.
    repository.commitFile("text.txt", "a\n", "text");
    repository.commitFile("logo.png", test::pngBytes({4, 4}, Qt::red), "logo");
    repository.writeFile("text.txt", "b\n");
    repository.git({"add", "text.txt"});
    repository.writeFile("logo.png", test::pngBytes({4, 4}, Qt::blue));
    repository.writeFile("fresh.txt", "new\n");
    open();
    DiffModeController &modes = *pane().modeController();

    // No file: the unified area, no layout control.
    state->workingCopy().setDiffLayoutMode(DiffLayoutMode::sideBySide);
    pane().reloadDiffUI();
    // The split layout is already set, but without a file the pane shows the unified view all the
    // same.
    EXPECT_EQ(pane().shownContent(), pane().diffView());
    EXPECT_FALSE(modes.layoutSegment()->isVisible());

    show("fresh.txt", false);
    EXPECT_EQ(pane().shownContent(), modes.sideBySideView());
    // An untracked file has no earlier version to name, so its old side gets a dash.
    EXPECT_EQ(modes.sideBySideView()->oldTitle(), "—");
    EXPECT_EQ(modes.sideBySideView()->newTitle(), "Working Copy");
    show("text.txt", true);
    // The staged side compares the last commit with the index, and the titles change accordingly.
    EXPECT_EQ(modes.sideBySideView()->oldTitle(), "HEAD");
    EXPECT_EQ(modes.sideBySideView()->newTitle(), "Index");
    modes.layoutButton(0)->click();
    EXPECT_EQ(state->workingCopy().diffLayoutMode.get(), DiffLayoutMode::unified);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane().shownContent(), pane().diffView());

    // A changed image shows the comparison until its text diff is asked for.
    show("logo.png", false);
    ASSERT_NE(modes.imageHost(), nullptr);
    EXPECT_EQ(pane().shownContent(), modes.imageHost());
    EXPECT_FALSE(modes.layoutSegment()->isVisible());
    // The host is there at once, but the pictures are loaded later, so the comparison has to be
    // waited for.
    ASSERT_TRUE(eventually([&] { return modes.imageHost()->comparison() != nullptr; }));
    EXPECT_TRUE(modes.imageHost()->comparison()->payload().oldSide.has_value());
    // Kept by value, to compare with the identity of the staged side at the end.
    const QString identity = *modes.imageIdentity();
    modes.showRawDiff();
    EXPECT_EQ(pane().shownContent(), pane().diffView());
    // The same diff again keeps the override; another side of the file clears it.
    pane().reloadDiffUI();
    EXPECT_EQ(pane().shownContent(), pane().diffView());
    // Moves the change to the index. Without the refresh that follows, entryOf() would hand out
    // the entry from before the add.
    repository.git({"add", "logo.png"});
    ASSERT_TRUE(test::refreshes(*state));
    show("logo.png", true);
    EXPECT_EQ(pane().shownContent(), modes.imageHost());
    EXPECT_NE(*modes.imageIdentity(), identity);
}

TEST_F(WorkingCopyDiff, AnImagesRawDiffShowsGitsNoticeAndLeadsBack)
{
    repository.commitFile("logo.png", test::pngBytes({4, 4}, Qt::red), "logo");
    // Read before the file is overwritten, because it is the old size that the footer must show.
    const qint64 before = repository.readFile("logo.png").size();
    // The 300 extra bytes set the two sizes clearly apart, so a footer that showed one of them
    // twice would fail.
    repository.writeFile("logo.png", test::pngBytes({4, 4}, Qt::blue) + QByteArray(300, '\0'));
    const qint64 after = repository.readFile("logo.png").size();
    open();
    DiffModeController &modes = *pane().modeController();
    state->workingCopy().setDiffLayoutMode(DiffLayoutMode::sideBySide);
    show("logo.png", false);
    ASSERT_TRUE(eventually([&] { return modes.imageHost()->comparison() != nullptr; }));
    QCoreApplication::processEvents();
    // Finds the label by its accessible name among the pane's children; an empty string means that
    // there is none.
    const auto footerText = [&] {
        for (ElidedLabel *label : pane().findChildren<ElidedLabel *>())
            if (label->accessibleName() == QStringLiteral("Diff size"))
                return label->text();
        return QString();
    };
    EXPECT_EQ(footerText(), imageByteCountText(before) + QStringLiteral(" → ") + imageByteCountText(after));
    EXPECT_FALSE(modes.rawImageBar()->isVisible());

    // The raw diff is git's own notice over the unified view, even in the split layout, with the way back.
    modes.showRawDiff();
    QCoreApplication::processEvents();
    // The layout is still side by side, yet the raw diff of an image goes to the unified view.
    EXPECT_EQ(pane().shownContent(), pane().diffView());
    ASSERT_TRUE(modes.rawImageBar()->isVisible());
    EXPECT_EQ(modes.rawImageNotice(), QStringLiteral("Binary files a/logo.png and b/logo.png differ"));
    EXPECT_TRUE(modes.imageDiffButton()->isVisible());
    EXPECT_TRUE(test::layoutFaults(*modes.rawImageBar()).isEmpty()) << test::layoutFaults(*modes.rawImageBar()).join('\n').toStdString();
    test::saveScreens(*screen, "working-copy-image-raw-diff", QSize(1200, 700));
    modes.imageDiffButton()->click();
    EXPECT_EQ(pane().shownContent(), modes.imageHost());
    EXPECT_FALSE(modes.rawImageBar()->isVisible());
    // Back in the comparison the footer must not keep the chunk counts of the raw diff.
    EXPECT_FALSE(footerText().contains(QStringLiteral("chunk")));
}

TEST_F(WorkingCopyDiff, TheSubjectStaysOneLineHighWhenTheComposerFoldsOrCommits)
{
    repository.commitFile("a.txt", "a\n", "first");
    repository.writeFile("a.txt", "b\n");
    open();
    // A widget gets the keyboard focus only in an active window, and the folding tested here
    // depends on focus.
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    auto *composer = screen->findChild<CommitComposerView *>();
    auto *subject = composer->findChild<QLineEdit *>("subject");
    QWidget *box = subject->parentWidget();
    // The reference height is taken once, at the start. The bound of 50 makes sure that it is
    // itself the height of one line, as all later checks compare with it.
    const int oneLine = box->sizeHint().height();
    ASSERT_LT(oneLine, 50);
    EXPECT_EQ(box->height(), oneLine) << "at first";
    // The height is polled until it equals the preferred one, so the box is measured after the
    // change of size and not during it.
    const auto settled = [&] {
        return eventually([&] { return composer->height() == composer->preferredHeight(); });
    };

    // Folding: the focus leaves the empty composer.
    subject->setFocus();
    ASSERT_TRUE(eventually([&] { return composer->composer().isExpanded(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(box->height(), oneLine);
    screen->table()->view()->setFocus();
    ASSERT_TRUE(eventually([&] { return !composer->composer().isExpanded(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(box->height(), oneLine) << "after the fold";

    // A commit empties and folds the composer: it shrinks back and the field keeps its one line.
    subject->setFocus();
    QTest::keyClicks(subject, "Change a");
    // The file is staged and the state refreshed before canCommit() is asked, since a subject
    // alone is not enough without staged content in the state.
    repository.git({"add", "a.txt"});
    ASSERT_TRUE(test::refreshes(*state));
    ASSERT_TRUE(composer->composer().canCommit());
    // The outcome is dropped here; the subject read from git's log afterwards proves that the
    // commit was made.
    ASSERT_TRUE(test::finishes([&](auto done) { composer->composer().submitCommit([done](const ActionOutcome &) { done(); }); }));
    EXPECT_EQ(repository.gitText({"log", "-1", "--format=%s"}), "Change a");
    ASSERT_TRUE(settled()) << composer->height() << " high where " << composer->preferredHeight() << " is needed";
    EXPECT_EQ(box->height(), oneLine) << "after a commit";
}

TEST_F(WorkingCopyDiff, TheChosenToggleHalvesStandOut)
{
    repository.commitFile("a.txt", "one\ntwo\nthree\nfour\nfive\nsix\n", "first");
    repository.writeFile("a.txt", "one\ntwo\nthree\nFOUR\nfive\nsix\n");
    open();
    show("a.txt", false);
    // A failed ASSERT returns from the test early. The guard puts the light appearance back on
    // that path too, so later tests do not start in the dark one.
    const auto restore = qScopeGuard([] { test::applyScreenAppearance(test::ScreenAppearance::light); });
    const QStringList written = test::saveScreens(*screen, "working-copy-toggles", QSize(1200, 700));
    ASSERT_EQ(written.size(), 2);
    for (const QString &path : written) {
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        // Widget positions are mapped to the screen's coordinates to find them in the picture.
        // That works because the pictures are saved at 1200 by 700, the size open() gave the
        // screen.
        const auto fill = [&](QWidget *widget) {
            return test::dominantColor(image, QRect(widget->mapTo(screen.get(), QPoint(0, 0)), widget->size()));
        };
        struct Pair {
            const char *name;
            QWidget *chosen;
            QWidget *other;
        };
        DiffModeController &modes = *pane().modeController();
        // The chosen half comes first in each pair. It is position 0 for the layout, which is
        // unified here, but 1 for the sides, as the unstaged diff was loaded.
        for (const Pair &pair : {Pair{"Unified/Split", modes.layoutButton(0), modes.layoutButton(1)},
                                 Pair{"Staged/Unstaged", pane().stagedButton(1), pane().stagedButton(0)}}) {
            EXPECT_GE(test::contrastRatio(fill(pair.chosen), fill(pair.other)), 3.0) << pair.name << " " << path.toStdString();
        }
    }
}

TEST_F(WorkingCopyDiff, ScreenWithADiff)
{
    repository.commitFile("src/engine/renderer/very/deep/folder/structure/with_a_long_file_name_that_must_be_cut.cpp",
                          "int main()\n{\n    return 0;\n}\n", "first");
    repository.commitFile("README.md", "# Title\n\nSome text.\n", "readme");
    repository.writeFile("src/engine/renderer/very/deep/folder/structure/with_a_long_file_name_that_must_be_cut.cpp",
                         "int main()\n{\n    int answer = 42;\n    return answer;\n}\n");
    repository.writeFile("README.md", "# Title\n\nSome more text.\n");
    repository.git({"add", "README.md"});
    repository.writeFile("notes.txt", "todo\n");
    // The move takes the staged edit along: the index then has READ.md with "Some more text." and
    // no README.md.
    repository.git({"mv", "README.md", "READ.md"});
    open();
    // Selecting the row makes the screen load the diff itself, unlike show(), so the test waits
    // for the result below. If the path is not listed, the first row is taken.
    screen->table()->view()->selectRow(
        screen->table()->model()->rowOfPath(
            "src/engine/renderer/very/deep/folder/structure/with_a_long_file_name_that_must_be_cut.cpp").value_or(0));
    ASSERT_TRUE(eventually([&] { return state->workingCopy().currentDiff->has_value(); }));
    QCoreApplication::processEvents();
    test::saveScreens(*screen, "working-copy", QSize(1440, 900));
    screen->setMinimumSize(screen->minimumSizeHint());
    // The smallest size the layout allows, but at least 640 by 400: a hint of 500 by 450 would
    // give 640 by 450.
    test::saveScreens(*screen, "working-copy", screen->minimumSizeHint().expandedTo(QSize(640, 400)));
}

} // namespace
} // namespace brindlemoor
