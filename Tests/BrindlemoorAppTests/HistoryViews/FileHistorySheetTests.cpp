// The file-history sheet over a real repository whose file was renamed twice, changed on two merged
// branches, copied and the copy deleted: the rows newest first with their badges and path notes, the
// counts, the blame of an old name, a file without history, the diffs that a quick change of the
// selection or of the diff options supersedes, the sheet opened from the real window and handing
// over to the blame, and the screens rendered.

#include "HistoryViews/FileHistorySheet.h"
#include "HistoryViews/HistorySheetHeader.h"
#include "HistoryViews/HistoryViewStyle.h"
#include "HistoryViews/BlameSheet.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "State/History/HistoryState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Theme/SharedWidgets.h"

#include "DiffViews/DiffViewTestSupport.h"
#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "HistoryViews/HistoryViewsTestSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include "Git/GitRunner.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// SetUp gives one file three names, a.txt, b.txt and d.txt, with a merge between the renames, and
// c.txt as a copy that is later deleted. Each commit that the tests look for keeps its id in a
// field, so rows are compared by id and not by subject.
class FileHistory : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        created = repository.commitFile(QStringLiteral("a.txt"), test::numberedLines(30), QStringLiteral("Create"));
        // A changed line within thirty gives the diff tests room: with the full file shown there
        // are at least 30 lines, with the usual context far fewer.
        changed = repository.commitFile(QStringLiteral("a.txt"), test::numberedLines(30).replace("line 5\n", "line five\n"), QStringLiteral("Change"));
        repository.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        renamed = repository.commitAll(QStringLiteral("First rename"));
        const QString trunk = repository.currentBranch();
        repository.createBranch(QStringLiteral("side"));
        repository.checkout(QStringLiteral("side"));
        QByteArray side = repository.readFile(QStringLiteral("b.txt"));
        sideCommit = repository.commitFile(QStringLiteral("b.txt"), side.replace("line 25\n", "line twenty-five\n"), QStringLiteral("Side change"));
        // The trunk has to be checked out before b.txt is read again, or the main change would be
        // built on the side's text and carry it along.
        repository.checkout(trunk);
        QByteArray main = repository.readFile(QStringLiteral("b.txt"));
        mainCommit = repository.commitFile(QStringLiteral("b.txt"), main.replace("line 2\n", "line two\n"), QStringLiteral("Main change"));
        (void)repository.gitAtNextDate({QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("side")});
        // The copy is made byte for byte while b.txt stays in place, so its commit can be followed
        // back to b.txt.
        repository.writeFile(QStringLiteral("c.txt"), repository.readFile(QStringLiteral("b.txt")));
        copied = repository.commitAll(QStringLiteral("Copy"));
        repository.git({QStringLiteral("mv"), QStringLiteral("b.txt"), QStringLiteral("d.txt")});
        renamedAgain = repository.commitAll(QStringLiteral("Second rename"));
        // The newest commit touches c.txt alone, so the history of d.txt begins at the second
        // rename although HEAD is further on.
        repository.removeFile(QStringLiteral("c.txt"));
        deleted = repository.commitAll(QStringLiteral("Delete the copy"));
        ShownRepositoryFixture::show();
    }
    // Without a revision the history starts at HEAD. The pane's maker holds `this`, so the sheet
    // has to end before the fixture does; the tests keep it as a local.
    std::unique_ptr<FileHistorySheet> open(const QString &path, const std::optional<QString> &revision = std::nullopt)
    {
        auto sheet = std::make_unique<FileHistorySheet>(*state, path, revision, [this] { return makeCommitDiffPane(*state, nullptr); });
        sheet->show();
        return sheet;
    }
    [[nodiscard]] static bool diffShown(const FileHistorySheet &sheet, int loads)
    {
        // The diff on show stays until a newer load's answer replaces it, so its load is what counts.
        return eventually([&] { return sheet.shownDiffLoad() >= quint64(loads) && sheet.diff().has_value(); });
    }
    // Keeps the sheet's own order, so a comparison with these ids checks the order of the rows
    // too.
    [[nodiscard]] static QStringList oids(const FileHistorySheet &sheet)
    {
        QStringList list;
        for (const FileHistoryEntry &entry : sheet.entries())
            list.append(entry.commit.oid);
        return list;
    }

    // Listed in the order SetUp commits them, oldest first; the rows show them the other way
    // round.
    QString created, changed, renamed, sideCommit, mainCommit, copied, renamedAgain, deleted;
};

TEST_F(FileHistory, FollowsTwoRenamesAndBothSidesOfAMergeAndNotesEachOldName)
{
    auto sheet = open(QStringLiteral("d.txt"));
    // Checked straight after show(), before any wait could let the history arrive.
    EXPECT_EQ(sheet->shownListContent()->findChild<BusyIndicator *>() != nullptr, true) << "the sheet opens loading";
    ASSERT_TRUE(diffShown(*sheet, 1));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("File History of d.txt"));
    EXPECT_EQ(sheet->header()->title()->text(), QStringLiteral("File History — d.txt"));
    EXPECT_EQ(sheet->header()->subtitle()->text(), QStringLiteral("d.txt · following renames from HEAD"));
    // Six of the commits touch the file under one of its names. The merge, the copy and the
    // deletion of the copy are not listed, and the main change stands above the side's as the
    // later one.
    EXPECT_EQ(oids(*sheet), (QStringList{renamedAgain, mainCommit, sideCommit, renamed, changed, created}));
    EXPECT_EQ(sheet->countsLabel()->text(), QStringLiteral("6 commits · 2 renames"));
    EXPECT_EQ(sheet->selectedOID(), renamedAgain) << "the newest commit is selected";

    // An entry that renames says what it renamed from; another one says "as" when its path is not
    // d.txt. Row 3 carried out the first rename, so it names a.txt, not b.txt.
    const QStringList notes{QStringLiteral("Renamed from b.txt"), QStringLiteral("as b.txt"), QStringLiteral("as b.txt"),
                            QStringLiteral("Renamed from a.txt"), QStringLiteral("as a.txt"), QStringLiteral("as a.txt")};
    for (qsizetype row = 0; row < notes.size(); ++row)
        EXPECT_EQ(sheet->pathNote(sheet->entries().at(row)), notes.at(row)) << row;
    // A pure move has the status R100. The 18 characters are "R100, " and the first 12 of the
    // subject; what follows them is not checked here.
    EXPECT_EQ(sheet->commitList()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString().left(18),
              QStringLiteral("R100, Second renam"));

    // The blame of an entry older than a rename names the file as it was then.
    QSignalSpy blamed(sheet.get(), &FileHistorySheet::blameRequested);
    QMenu menu;
    // Entry 4 is the change made while the file was still a.txt, two renames back.
    sheet->fillEntryMenu(menu, sheet->entries().at(4));
    // The separator takes a place among the actions and is written as a dash here, so Blame is
    // action 1 and Copy is action 3.
    EXPECT_EQ(test::menuTitles(menu), (QStringList{QStringLiteral("Show Commit in History"),
                                                   QStringLiteral("Blame at ") + changed.left(7) + QStringLiteral("…"),
                                                   QStringLiteral("—"), QStringLiteral("Copy Commit SHA")}));
    menu.actions().at(1)->trigger();
    ASSERT_EQ(blamed.size(), 1);
    EXPECT_EQ(blamed.first(), (QVariantList{QStringLiteral("a.txt"), changed}));
    menu.actions().at(3)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), changed);

    // Choosing a row by keyboard shows its change; the toolbar names it.
    sheet->commitList()->setFocus();
    QTest::keyClick(sheet->commitList(), Qt::Key_Down);
    // Row 0 was selected on opening, so one step down reaches the main change.
    EXPECT_EQ(sheet->selectedOID(), mainCommit);
    ASSERT_TRUE(diffShown(*sheet, 2));
    EXPECT_FALSE(sheet->toolbarText()->isVisible());
    // Tab goes on from the list through the toolbar's controls, then to the diff.
    QStringList tabbed;
    // The key goes to whichever widget has the focus at that step, so each Tab starts where the
    // last one ended. The names prove both the order and that no further control lies between.
    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(sheet->focusWidget(), Qt::Key_Tab);
        tabbed.append(sheet->focusWidget()->accessibleName());
    }
    EXPECT_EQ(tabbed, (QStringList{QStringLiteral("Unified"), QStringLiteral("Diff Options"), QStringLiteral("Blame"),
                                   QStringLiteral("Open in History"), QStringLiteral("Diff")}));
    sheet->commitList()->setFocus();
    QSignalSpy opened(sheet.get(), &FileHistorySheet::openCommitRequested);
    sheet->openInHistoryButton()->click();
    ASSERT_EQ(opened.size(), 1);
    // The toolbar's buttons act on the selected row, not on the entry whose menu was filled
    // before.
    EXPECT_EQ(opened.first().first().toString(), mainCommit);
    sheet->blameButton()->click();
    // At the main change the file was called b.txt, so the blame asks for that name and not for
    // the sheet's d.txt.
    EXPECT_EQ(blamed.last(), (QVariantList{QStringLiteral("b.txt"), mainCommit}));

    QSignalSpy cancelled(sheet.get(), &SheetDialog::cancelRequested);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(test::unnamedControls(*sheet).isEmpty()) << test::unnamedControls(*sheet).join(QLatin1Char('\n')).toStdString();
}

// The history of a path that HEAD no longer has, started at the commit that deleted it, follows
// the copy back into the file it was taken from.
TEST_F(FileHistory, ACopyCountsAsARenameAndADeletionCannotBeBlamed)
{
    auto sheet = open(QStringLiteral("c.txt"), deleted);
    ASSERT_TRUE(eventually([&] { return !sheet->isLoading(); }));
    EXPECT_EQ(sheet->header()->subtitle()->text(), QStringLiteral("c.txt · following renames from ") + deleted.left(8));
    ASSERT_GE(sheet->entries().size(), 2);
    EXPECT_EQ(sheet->entries().at(0).commit.oid, deleted);
    EXPECT_EQ(sheet->entries().at(1).commit.oid, copied);
    EXPECT_EQ(sheet->pathNote(sheet->entries().at(1)), QStringLiteral("Renamed from b.txt"));
    // The deletion, the copy, both side changes, the first rename, the change and the creation
    // make 7. The copy and the first rename are counted as the 2 renames.
    EXPECT_EQ(sheet->countsLabel()->text(), QStringLiteral("7 commits · 2 renames"));

    QMenu menu;
    sheet->fillEntryMenu(menu, sheet->entries().at(0));
    EXPECT_TRUE(menu.actions().at(0)->isEnabled());
    // After the deletion c.txt has no content at that commit, yet the commit can still be opened
    // and its id copied.
    EXPECT_FALSE(menu.actions().at(1)->isEnabled()) << "nothing is left to blame";
    EXPECT_TRUE(menu.actions().at(3)->isEnabled());
    ASSERT_EQ(sheet->selectedOID(), deleted);
    EXPECT_FALSE(sheet->blameButton()->isEnabled());
    EXPECT_TRUE(sheet->openInHistoryButton()->isEnabled());

    // Only the letter of a status counts, not the similarity behind it: R087 shows R. An empty
    // status gets a dot and gray. These hues belong to the history views; the compare sheet has
    // its own, where M is orange and not blue.
    const struct {
        const char *status;
        QString letter;
        StatusHue hue;
    } badges[] = {
        {"A", QStringLiteral("A"), StatusHue::green},     {"D", QStringLiteral("D"), StatusHue::red},
        {"R087", QStringLiteral("R"), StatusHue::purple}, {"C100", QStringLiteral("C"), StatusHue::purple},
        {"", QStringLiteral("•"), StatusHue::gray},       {"M", QStringLiteral("M"), StatusHue::blue},
        {"T", QStringLiteral("T"), StatusHue::blue},
    };
    for (const auto &b : badges) {
        EXPECT_EQ(HistoryViewStyle::fileStatusLetter(QString::fromUtf8(b.status)), b.letter) << b.status;
        EXPECT_EQ(HistoryViewStyle::fileStatusHue(QString::fromUtf8(b.status)), b.hue) << b.status;
    }
}

TEST_F(FileHistory, CountsAndAFileWithoutHistory)
{
    // The entries get a status and nothing else, as the text is expected to depend on how many
    // there are and on their statuses.
    const auto entry = [](const char *status) {
        FileHistoryEntry e;
        e.status = QString::fromUtf8(status);
        return e;
    };
    // A status C075 counts as a rename just as R100 does. An entry with an empty status still
    // counts as a commit, one is written in the singular, and without renames that part is left
    // out.
    const struct {
        QList<FileHistoryEntry> entries;
        QString text;
    } counts[] = {
        {{entry("A")}, QStringLiteral("1 commit")},
        {{entry("M"), entry("R100"), entry("A")}, QStringLiteral("3 commits · 1 rename")},
        {{entry("R100"), entry("C075")}, QStringLiteral("2 commits · 2 renames")},
        {{entry("M"), entry("")}, QStringLiteral("2 commits")},
    };
    for (const auto &c : counts)
        EXPECT_EQ(FileHistorySheet::countText(c.entries), c.text);

    auto sheet = open(QStringLiteral("never-there.txt"));
    ASSERT_TRUE(eventually([&] { return !sheet->isLoading(); }));
    EXPECT_EQ(sheet->emptyText()->text(), QStringLiteral("No commits touch this file"));
    // With no commits the label is hidden rather than reading "0 commits".
    EXPECT_FALSE(sheet->countsLabel()->isVisible());
    EXPECT_TRUE(sheet->toolbarText()->isVisible());
    EXPECT_EQ(sheet->toolbarText()->text(), QStringLiteral("Select a commit to see this file's change"));
    // A change of the diff options with nothing selected shows no diff.
    state->workingCopy().setDiffWhitespaceMode(DiffWhitespaceMode::ignoreAll);
    // The change of options has to reach the sheet before the check, or the missing diff would
    // prove nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->diff().has_value());

    // Without a repository open the answer is at hand before the sheet is built.
    const std::unique_ptr<AppState> closed = harness.make();
    // `closed` is declared first and therefore outlives this sheet, whose pane maker refers to it.
    FileHistorySheet without(*closed, QStringLiteral("a.txt"), std::nullopt, [&] { return makeCommitDiffPane(*closed, nullptr); });
    ASSERT_TRUE(eventually([&] { return !without.isLoading(); }));
    EXPECT_EQ(without.emptyText()->text(), QStringLiteral("No commits touch this file"));
}

TEST_F(FileHistory, OnlyTheNewestDiffLoadIsShown)
{
    // Each case's first diff run of the commit hangs until it is cancelled; later ones pause.
    {
        // Another row chosen before the first diff came.
        test::TemporaryDirectory folder(QStringLiteral("git"));
        // The commit's id is the pattern, so the log still runs and just the diff of the newest
        // commit is held.
        state->runner()->updateRuntimeConfiguration(
            test::writeGitThatHangs(folder, "*" + renamedAgain.toUtf8() + "*", "-"), std::nullopt, {});
        // Declared after the folder, the sheet is destroyed before the folder that holds its git.
        auto sheet = open(QStringLiteral("d.txt"));
        const qint64 hung = test::hungGitChild(folder);
        ASSERT_GT(hung, 0);
        sheet->selectCommit(changed);
        ASSERT_TRUE(eventually([&] { return sheet->diff().has_value(); }));
        // Only the older commit has the file as a.txt; the diff that was held up would name d.txt.
        EXPECT_EQ(sheet->diff()->files.first().newPath, QStringLiteral("a.txt"));
        EXPECT_TRUE(eventually([&] { return test::processIsGone(hung); })) << "the cancelled run is ended";
    }
    {
        // Two quick option changes for the same commit: the later options win.
        test::TemporaryDirectory folder(QStringLiteral("git"));
        state->runner()->updateRuntimeConfiguration(
            test::writeGitThatHangs(folder, "*" + mainCommit.toUtf8() + "*", "-"), std::nullopt, {});
        auto sheet = open(QStringLiteral("d.txt"));
        // Opening is load 1 and the side change load 2. The main change is load 3, the one that
        // hangs.
        ASSERT_TRUE(diffShown(*sheet, 1));
        sheet->selectCommit(sideCommit);
        ASSERT_TRUE(diffShown(*sheet, 2));
        sheet->selectCommit(mainCommit);
        const qint64 hung = test::hungGitChild(folder);
        ASSERT_GT(hung, 0);
        state->workingCopy().setDiffWhitespaceMode(DiffWhitespaceMode::ignoreAll);
        // Waits for load 4 to start before the options change again, so that the two changes make
        // two loads and the later one has something to overtake.
        ASSERT_TRUE(eventually([&] { return sheet->diffLoadCount() == 4; }));
        state->workingCopy().setDiffContextSize(DiffContextSize::fullFile);
        // Load 5 wants the whole file, at least its 30 lines. A diff with the usual three lines
        // around a single change would be much shorter, so the count tells which options won.
        ASSERT_TRUE(eventually([&] { return sheet->diffLoadCount() == 5 && sheet->diff().has_value() &&
                                            sheet->diff()->lines.size() >= 30; }))
            << "the full file, not three lines of context";
        EXPECT_TRUE(eventually([&] { return test::processIsGone(hung); })) << "the cancelled run is ended";
    }
}

// Follows the hand-over between sheets in a real window: history to blame, blame back to history,
// and history to the commit in the main view.
TEST_F(FileHistory, TheWindowOpensItAndItsBlameReplacesIt)
{
    MainWindowController window(state.get());
    window.commands().setConfirmer(harness.confirmer);
    window.resize(1300, 860);
    window.show();
    state->history().requestFileHistory(QStringLiteral("d.txt"), std::nullopt);
    // The request opens the sheet before it returns, so no wait is needed to find it.
    auto *sheet = qobject_cast<FileHistorySheet *>(window.sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->minimumSize(), FileHistorySheet::minimumSheetSize);
    ASSERT_TRUE(eventually([&] { return !sheet->isLoading(); }));
    // A QPointer turns null when its object is destroyed, so the wait further down proves that the
    // sheet is gone and not merely hidden.
    QPointer<QDialog> shown(sheet);
    // Sends the signal directly, with an old name and commit, as if Blame had been pressed on that
    // entry.
    emit sheet->blameRequested(QStringLiteral("a.txt"), changed);
    auto *blame = qobject_cast<BlameSheet *>(window.sheets()->activeSheet());
    ASSERT_TRUE(blame);
    EXPECT_EQ(blame->windowTitle(), QStringLiteral("Blame of a.txt at ") + changed.left(7));
    EXPECT_TRUE(eventually([&] { return shown.isNull(); }));

    // The blame's "File History…" comes back to the history of the same path and revision.
    blame->fileHistoryButton()->click();
    sheet = qobject_cast<FileHistorySheet *>(window.sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("File History of a.txt at ") + changed.left(7));
    // The pointer now watches the second history sheet; the first one has already turned it null.
    shown = sheet;
    emit sheet->openCommitRequested(created);
    // Both have to come true: the sheet is destroyed and the main view has selected the commit, in
    // whichever order.
    ASSERT_TRUE(eventually([&] {
        const std::optional<CommitGraphRow> &row = state->history().selectedCommit.get();
        return shown.isNull() && row && row->commit.oid() == created;
    }));
}

// What the sheet held the first time its list painted rows.
class FirstRowsPaint final : public QObject {
public:
    // `panesMade` counts the diff panes the sheet has asked for.
    FirstRowsPaint(const FileHistorySheet &sheet, const int &panesMade) : m_sheet(sheet), m_panesMade(panesMade)
    {
        // A list view paints on its viewport, so the paint events arrive there and not at the list
        // itself.
        sheet.commitList()->viewport()->installEventFilter(this);
    }
    // Empty until rows have been painted, which also marks that the snapshot is still to be taken.
    // The values below mean something only once this is set.
    std::optional<qsizetype> rows;
    quint64 diffLoads = 0;
    bool toolbarShown = false;
    int panes = -1;
    int currentRow = -1;
    // Of the rows at that paint: whether the last reaches the list's bottom, and whether the one
    // before it does already.
    bool lastReachesBottom = false;
    bool oneBeforeReachesBottom = false;

protected:
    // Only watches: the base class's answer lets the event go on to the list, so the painting is
    // not disturbed. The filter runs before the paint does and records what is about to be drawn.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Paints of the still empty list are passed over, and after the first one with rows
        // nothing is recorded any more.
        if (event->type() == QEvent::Paint && !rows && !m_sheet.entries().isEmpty()) {
            rows = m_sheet.entries().size();
            diffLoads = m_sheet.diffLoadCount();
            // The button may not exist yet at that moment, so it is asked for before its
            // visibility.
            toolbarShown = m_sheet.openInHistoryButton() && m_sheet.openInHistoryButton()->isVisible();
            panes = m_panesMade;
            currentRow = m_sheet.commitList()->currentIndex().row();
            const QListView &list = *m_sheet.commitList();
            // QRect's bottom is its last pixel row, so in a viewport 400 high the bottom is
            // reached at 399. A row below 0 gives false, which covers a list with a single row,
            // where the one before the last does not exist.
            const auto reachesBottom = [&](qsizetype row) {
                return row >= 0 && list.visualRect(list.model()->index(int(row), 0)).bottom() >= list.viewport()->height() - 1;
            };
            lastReachesBottom = reachesBottom(*rows - 1);
            oneBeforeReachesBottom = reachesBottom(*rows - 2);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const FileHistorySheet &m_sheet;
    const int &m_panesMade;
};

TEST_F(FileHistory, AHistoryLongerThanAPageShowsThatPageFirstThenAllOfItShownOrNot)
{
    // Two commits past the first page, so the page alone cannot complete the history and a second
    // answer has to extend it.
    const qsizetype commits = FileHistorySheet::firstPageCount + 2;
    // Each content is a new number, so every commit really changes the file. Counting starts at 0,
    // which makes commits - 1 the newest subject.
    for (qsizetype i = 0; i < commits; ++i)
        repository.commitFile(QStringLiteral("long.txt"), QByteArray::number(i) + '\n',
                              QStringLiteral("Step ") + QString::number(i));
    // A sheet that is never shown gets no paint, so loading must not wait for one to go on to the
    // rest of the history.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "never shown");
        int panesMade = 0;
        auto sheet = std::make_unique<FileHistorySheet>(*state, QStringLiteral("long.txt"), std::nullopt, [&] {
            ++panesMade;
            return makeCommitDiffPane(*state, nullptr);
        });
        // Set up before show(), or the first paint could pass unseen.
        const FirstRowsPaint painted(*sheet, panesMade);
        if (shown)
            sheet->show();
        ASSERT_TRUE(eventually([&] { return sheet->entries().size() == commits && !sheet->isLoading(); }));
        EXPECT_EQ(sheet->entries().first().commit.subject, QStringLiteral("Step ") + QString::number(commits - 1));
        // The newest commit is chosen and its change shown after the first rows, shown or not.
        EXPECT_EQ(sheet->selectedOID(), sheet->entries().first().commit.oid);
        EXPECT_TRUE(diffShown(*sheet, 1));
        // The first page and the rest of the history share one diff pane.
        EXPECT_EQ(panesMade, 1);
        if (shown) {
            // A screenful of the page, or all of it: never the whole history.
            ASSERT_TRUE(painted.rows);
            // At most the first page was on show at that paint, although the sheet goes on to hold
            // two rows more.
            EXPECT_LE(*painted.rows, FileHistorySheet::firstPageCount);
            // The paint that shows them is the rows' alone, the newest already highlighted.
            EXPECT_EQ(painted.currentRow, 0);
            EXPECT_EQ(painted.diffLoads, 0U);
            EXPECT_FALSE(painted.toolbarShown);
            EXPECT_EQ(painted.panes, 0) << "the diff pane is made after the first rows";
            EXPECT_TRUE(sheet->openInHistoryButton()->isVisible());
        }
    }
}

// A git whose first page of the file's log stops short of its end until `release` exists.
QString writeGitThatHoldsBackThePageEnd(const test::TemporaryDirectory &folder)
{
    // The page goes to a file first, so the script can measure it and hand it out in two parts.
    // The release file, once it exists, lets the second part go.
    const QByteArray out = folder.filePath(QStringLiteral("page")).toUtf8();
    const QByteArray release = folder.filePath(QStringLiteral("release")).toUtf8();
    const QByteArray git = "\"" + test::gitExecutablePath().toUtf8() + "\"";
    // Only runs with --follow and then -n are held back, the others go straight to the real git.
    // All but the last 100 bytes are printed at once: of 5000 bytes, 4900 come first and 100 after
    // the release. A failing git ends the script with its own exit code.
    return test::writeGitScript(
        folder, "#!/bin/sh\ncase \" $* \" in\n  *\" --follow \"*\" -n \"*)\n    " + git + " \"$@\" > \"" + out
                    + "\" || exit $?\n    size=$(wc -c < \"" + out + "\")\n    head -c $((size - 100)) \"" + out
                    + "\"\n    while [ ! -e \"" + release + "\" ]; do sleep 0.02; done\n    tail -c 100 \"" + out
                    + "\"\n    exit 0 ;;\nesac\nexec " + git + " \"$@\"\n");
}

TEST_F(FileHistory, TheFirstRowsShowBeforeGitHasListedTheWholePage)
{
    const qsizetype commits = FileHistorySheet::firstPageCount + 2;
    for (qsizetype i = 0; i < commits; ++i)
        repository.commitFile(QStringLiteral("long.txt"), QByteArray::number(i) + '\n',
                              QStringLiteral("Step ") + QString::number(i));
    test::TemporaryDirectory folder(QStringLiteral("git"));
    // Replaced after the commits are made and before the sheet exists, so the sheet's first log
    // run already goes through the script.
    state->runner()->updateRuntimeConfiguration(writeGitThatHoldsBackThePageEnd(folder), std::nullopt, {});
    // The watcher wants a count of panes, but this test does not look at it, so it stays 0.
    const int panesMade = 0;
    auto sheet = std::make_unique<FileHistorySheet>(*state, QStringLiteral("long.txt"), std::nullopt,
                                                    [this] { return makeCommitDiffPane(*state, nullptr); });
    const FirstRowsPaint painted(*sheet, panesMade);
    sheet->show();

    // The newest rows are painted while git still holds back the page's end: as soon as they fill
    // the list, and no later.
    ASSERT_TRUE(eventually([&] { return painted.rows.has_value(); }));
    // The page's end is still held back, so fewer rows than a page proves that they came from a
    // partial answer.
    ASSERT_LT(*painted.rows, FileHistorySheet::firstPageCount);
    EXPECT_TRUE(painted.lastReachesBottom);
    // The last row reaches the bottom and the one before it does not: the list was painted with
    // the fewest rows that fill it, not later with more.
    EXPECT_FALSE(painted.oneBeforeReachesBottom);
    EXPECT_EQ(sheet->entries().first().commit.subject, QStringLiteral("Step ") + QString::number(commits - 1));
    EXPECT_EQ(painted.currentRow, 0);
    EXPECT_EQ(painted.diffLoads, 0U);
    // Past the turns that follow the first paint, the rest still waits for the page: no diff, no
    // whole history, still loading.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // The rows that arrived since stay out of the list as long as the page is incomplete.
    EXPECT_EQ(sheet->entries().size(), *painted.rows);
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_EQ(sheet->diffLoadCount(), 0U);

    // The script looks only for the file's existence, so creating it empty is enough.
    QFile(folder.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(eventually([&] { return sheet->entries().size() == commits && !sheet->isLoading(); }));
    // The rows below joined the ones shown, which kept the newest chosen.
    EXPECT_EQ(sheet->commitList()->currentIndex().row(), 0);
    EXPECT_EQ(sheet->selectedOID(), sheet->entries().first().commit.oid);
    EXPECT_TRUE(diffShown(*sheet, 1));
    // The rows appended below leave neither gaps nor doubles: the model has exactly one row for
    // each commit.
    EXPECT_EQ(sheet->commitList()->model()->rowCount(), int(commits));
}

TEST_F(FileHistory, ClosingTheSheetEndsItsGitRun)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    // The raw string keeps the quotes that the shell pattern needs to take the blanks around
    // --follow literally. It holds up the log itself, so the sheet stays in its loading state.
    state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(folder, R"(*" --follow "*)", "-"), std::nullopt, {});
    auto sheet = open(QStringLiteral("d.txt"));
    const qint64 child = test::hungGitChild(folder);
    ASSERT_NE(child, 0);
    // Still loading: a reader finds it, and the shots show it over the list's empty rows.
    ASSERT_NE(sheet->shownListContent()->findChild<BusyIndicator *>(), nullptr);
    EXPECT_TRUE(test::readerFindsShown(*sheet, QStringLiteral("Loading history…")));
    EXPECT_EQ(test::saveScreens(*sheet, QStringLiteral("file-history-sheet-loading"), FileHistorySheet::minimumSheetSize).size(), 2);
    // Destroying the sheet is all that is done to close it. The git run must not outlive it, even
    // though it was still hanging with no answer read.
    sheet.reset();
    EXPECT_TRUE(eventually([&] { return test::processIsGone(child); }));
}

TEST_F(FileHistory, Screens)
{
    auto sheet = open(QStringLiteral("d.txt"));
    ASSERT_TRUE(diffShown(*sheet, 1));
    sheet->selectCommit(changed);
    // Load 2 belongs to the chosen commit; load 1 was the newest one's, made on opening.
    ASSERT_TRUE(diffShown(*sheet, 2));
    // The shots show the chosen commit's change, not the one before it.
    ASSERT_FALSE(sheet->diff()->files.isEmpty());
    // At this commit the file was still a.txt, so the name tells its diff from that of the row
    // selected first.
    EXPECT_EQ(sheet->diff()->files.first().newPath, QStringLiteral("a.txt"));
    for (const QSize size : {FileHistorySheet::minimumSheetSize, FileHistorySheet::idealSheetSize})
        EXPECT_EQ(test::saveScreens(*sheet, QStringLiteral("file-history-sheet"), size).size(), 2);
}

} // namespace
} // namespace brindlemoor
