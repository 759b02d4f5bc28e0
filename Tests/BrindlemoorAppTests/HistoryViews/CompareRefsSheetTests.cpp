// The compare sheet on real repositories: two diverged branches (one of them past the commit cap),
// a tag against a branch, swapping and switching the mode, the file list and its diffs, refusals,
// the loads a newer one overtakes, and how the sheet looks.

#include "DiffViews/CoreTextDiffView.h"
#include "HistoryViews/CompareRefField.h"
#include "HistoryViews/CompareRefsSheet.h"
#include "HistoryViews/CompareRows.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "Git/GitRunner.h"
#include "TestRepository.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using Tab = CompareRefsSheet::Tab;

QByteArray numbered(int count, const QByteArray &prefix)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += prefix + QByteArray::number(i) + "\n";
    return text;
}

// SetUp builds one history that the tests count against: a base commit tagged v1, two more commits
// on feature and one more on the starting branch. Changing a file or a commit there changes the
// expected counts, rows and selections below.
class CompareSheet : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        repository.writeFile(QStringLiteral("notes.txt"), numbered(10, "line "));
        repository.writeFile(QStringLiteral("old.txt"), numbered(20, "kept "));
        repository.writeFile(QStringLiteral("tool.sh"), "echo tool\n");
        repository.writeFile(QStringLiteral("spaces.txt"), "a\nb\n");
        // The id is kept for the merge-base text and as the parent of the long branch that one
        // test imports.
        baseOID = repository.commitAll(QStringLiteral("base"));
        // The tag is set before the branches part, so v1 names their merge base.
        repository.git({QStringLiteral("tag"), QStringLiteral("v1")});
        // The branch's name is read from git, because the default name depends on its
        // configuration.
        main = repository.currentBranch();
        repository.createBranch(QStringLiteral("feature"));
        repository.checkout(QStringLiteral("feature"));
        // One line becomes two, which git counts as 2 additions and 1 deletion.
        repository.writeFile(QStringLiteral("notes.txt"), numbered(10, "line ").replace("line 5\n", "five\nsix\n"));
        repository.writeFile(QStringLiteral("added.txt"), "new\n");
        // Only a blank at the end of the first line changes: 1 addition and 1 deletion normally,
        // and no text at all once whitespace is ignored.
        repository.writeFile(QStringLiteral("spaces.txt"), "a \nb\n");
        repository.commitAll(QStringLiteral("edit notes"));
        // The file moves with its content untouched, so it is listed as a rename with 0 additions
        // and 0 deletions.
        repository.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("moved.txt")});
        // The execute bit is added to the permissions the file has. With the content unchanged
        // this makes a change of mode alone, listed as modified with no lines counted.
        QFile::setPermissions(repository.filePath(QStringLiteral("tool.sh")),
                              QFile::permissions(repository.filePath(QStringLiteral("tool.sh"))) | QFile::ExeOwner);
        repository.commitAll(QStringLiteral("move and mode"));
        // The next commit has to start from the base and not from feature, or the two branches
        // would not diverge.
        repository.checkout(main);
        repository.commitFile(QStringLiteral("main.txt"), "main\n", QStringLiteral("on main"));
        ShownRepositoryFixture::show();
        refresh();
    }
    // Tests that add refs after SetUp call this again before they open a sheet. ASSERT leaves only
    // this helper: a failure is recorded, but the calling test runs on.
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
    }
    // With `immediately` the sheet compares without a click; otherwise it waits for Return, a
    // chosen ref, a mode or a button. The caller owns the sheet, and as a local it ends before the
    // fixture's state.
    std::unique_ptr<CompareRefsSheet> opened(const QString &base, const QString &head, bool immediately)
    {
        auto sheet = std::make_unique<CompareRefsSheet>(*state, base, head, immediately);
        sheet->show();
        return sheet;
    }
    // Until the sheet shows the comparison of that range with its diff loaded, or its error.
    static bool shows(const CompareRefsSheet &sheet, const QString &range)
    {
        // The range is part of the condition because a finished earlier comparison would otherwise
        // satisfy the wait before the new one has begun.
        return eventually([&] {
            return !sheet.isComparing() && !sheet.isLoadingDiff() && sheet.comparison() &&
                   sheet.comparison()->rangeDescription() == range;
        });
    }
    static bool failsWith(const CompareRefsSheet &sheet, const QString &error)
    {
        // The error is optional, and an absent one never equals a text, so this also waits for the
        // error to be set.
        return eventually([&] { return !sheet.isComparing() && sheet.errorText() == error; });
    }
    // Reads the rows' display text, which is the sentence with status, path and counts.
    static QStringList fileRows(const CompareRefsSheet &sheet)
    {
        QStringList rows;
        for (int row = 0; row < sheet.filesList()->model()->rowCount(); ++row)
            rows.append(sheet.filesList()->model()->index(row, 0).data().toString());
        return rows;
    }
    static void selectFile(CompareRefsSheet &sheet, const QString &path)
    {
        QAbstractItemModel *model = sheet.filesList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // The role hands over the whole file record, so the match is on the exact path and
            // does not depend on the row's wording.
            if (index.data(CompareFileListModel::fileRole).value<CommitFileStat>().path == path) {
                sheet.filesList()->setCurrentIndex(index);
                return;
            }
        }
        // A path that is not listed fails the test but does not stop it, and the selection stays
        // as it was.
        ADD_FAILURE() << "no file " << path.toStdString();
    }

    QString main;
    QString baseOID;
};

// Each way of starting a comparison uses another ref in A (the branch, HEAD, then v1), so the
// awaited range proves that this very step compared.
TEST_F(CompareSheet, StartsEmptyAndComparesOnReturnOnAChosenRefAndOnTheButton)
{
    const auto sheet = opened(QString(), QStringLiteral("feature"), false);
    // Lets anything the sheet queued while opening run first, so the empty state below is the
    // settled one.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->summaryTexts(),
              QStringList{QStringLiteral("Pick two refs — branches, tags or commit SHAs — and press Compare.")});
    EXPECT_EQ(sheet->tabSegment(Tab::commits)->text(), QStringLiteral("Commits"));
    EXPECT_EQ(sheet->tabSegment(Tab::files)->text(), QStringLiteral("Files"));
    EXPECT_FALSE(sheet->tabSegment(Tab::commits)->isEnabled());
    EXPECT_FALSE(sheet->tabSegment(Tab::files)->isEnabled());
    EXPECT_TRUE(sheet->copyRangeButton()->isHidden());
    EXPECT_FALSE(sheet->compareButton()->isEnabled());

    // Only blanks in A: the button stays off, and Return in B starts nothing.
    QTest::keyClicks(sheet->baseField()->lineEdit(), QStringLiteral(" \t "));
    EXPECT_FALSE(sheet->compareButton()->isEnabled());
    QTest::keyClick(sheet->headField()->lineEdit(), Qt::Key_Return);
    // A comparison wrongly started by that Return would get its turn here, before the two checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->isComparing());
    EXPECT_FALSE(sheet->comparison());

    // Return in a field compares what it holds, trimmed.
    sheet->baseField()->lineEdit()->clear();
    // The blanks are typed with the name; the range awaited below has none, so trimming happens
    // before the comparison.
    QTest::keyClicks(sheet->baseField()->lineEdit(), QStringLiteral(" ") + main + QStringLiteral(" "));
    EXPECT_TRUE(sheet->compareButton()->isEnabled());
    QTest::keyClick(sheet->baseField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("...feature")));

    // A ref chosen from A's menu goes into the field and compares at once.
    QAction *head = nullptr;
    // The menu holds HEAD twice, first as a separator's title and then as the ref. The loop has no
    // break, so the later one, the ref itself, is what remains.
    for (QAction *action : sheet->baseField()->menu()->actions())
        if (action->text() == QStringLiteral("HEAD"))
            head = action;
    ASSERT_TRUE(head);
    head->trigger();
    // Checked without waiting: the field already holds the ref when trigger returns, while the
    // comparison still runs its course.
    EXPECT_EQ(sheet->baseRef(), QStringLiteral("HEAD"));
    ASSERT_TRUE(shows(*sheet, QStringLiteral("HEAD...feature")));

    sheet->baseField()->setText(QStringLiteral("v1"));
    sheet->compareButton()->click();
    ASSERT_TRUE(shows(*sheet, QStringLiteral("v1...feature")));
}

TEST_F(CompareSheet, ShowsBothSidesOfDivergedBranchesAndTheirFiles)
{
    const auto sheet = opened(main, QStringLiteral("feature"), true);
    // Polled rather than checked at once, as the comparison may begin only after a turn of the
    // event loop.
    ASSERT_TRUE(eventually([&] { return sheet->isComparing(); }));
    EXPECT_EQ(sheet->summaryTexts(), QStringList{QStringLiteral("Comparing…")});
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("...feature")));
    // This refers into the sheet's current result, so it must not be read once the sheet compares
    // again. Its last use is the short id below, before the mode changes.
    const RefComparison &comparison = *sheet->comparison();
    // The merge base is the base commit cut to 8 characters. Three dots diff from there, so the
    // five files are feature's alone and main.txt is not among them. The line totals are taken
    // from the comparison itself, so here only their form is checked; by the rows below they are 4
    // and 2.
    EXPECT_EQ(sheet->summaryTexts(),
              (QStringList{main + QStringLiteral("...feature"), QStringLiteral("merge-base ") + baseOID.left(8),
                           QStringLiteral("2 only in B · 1 only in A"), QStringLiteral("5 files"),
                           QStringLiteral("+") + QString::number(comparison.totalAdditions()),
                           QStringLiteral("−") + QString::number(comparison.totalDeletions())}));
    // Counts the commits of both sides, 2 + 1, without the two header rows.
    EXPECT_EQ(sheet->tabTitle(Tab::commits), QStringLiteral("Commits (3)"));
    EXPECT_EQ(sheet->tabTitle(Tab::files), QStringLiteral("Files (5)"));
    EXPECT_EQ(sheet->tab(), Tab::commits);
    EXPECT_EQ(sheet->shownContent(), sheet->commitsList());

    // Headers and notes read as their texts, commits by their subjects here.
    QStringList rows;
    const QAbstractItemModel *commits = sheet->commitsList()->model();
    for (int row = 0; row < commits->rowCount(); ++row) {
        const QModelIndex index = commits->index(row, 0);
        // Commit rows carry a record under their own role, other rows just a text, so the kind
        // decides which one is read.
        const bool isCommit = index.data(CompareCommitListModel::kindRole).toInt() ==
                              int(CompareCommitListModel::RowKind::commit);
        rows.append(isCommit ? index.data(CompareCommitListModel::commitRole).value<CompareCommit>().subject
                             : index.data().toString());
    }
    // B's side stands first and each side lists its newest commit on top: the move came after the
    // edit.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Only in B · feature"), QStringLiteral("move and mode"),
                                 QStringLiteral("edit notes"), QStringLiteral("Only in A · ") + main,
                                 QStringLiteral("on main")}));

    // The list selects nothing, but Copy takes the focused commit's short id.
    sheet->commitsList()->setCurrentIndex(commits->index(1, 0));
    // Row 0 is B's header, so row 1 is the first commit of commitsOnlyInHead.
    QTest::keySequence(sheet->commitsList(), QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), comparison.commitsOnlyInHead.first().shortOID);

    // The files, each read by a screen reader with its status and counts; the first is selected.
    sheet->tabSegment(Tab::files)->click();
    // The files tab shows a container around the list, unlike the commits tab, where the list
    // itself is the content.
    EXPECT_EQ(sheet->shownContent(), sheet->filesList()->parentWidget());
    EXPECT_EQ(fileRows(*sheet), (QStringList{QStringLiteral("added added.txt, 1 additions, 0 deletions"),
                                            QStringLiteral("renamed moved.txt, 0 additions, 0 deletions"),
                                            QStringLiteral("modified notes.txt, 2 additions, 1 deletions"),
                                            QStringLiteral("modified spaces.txt, 1 additions, 1 deletions"),
                                            QStringLiteral("modified tool.sh, 0 additions, 0 deletions")}));
    EXPECT_EQ(sheet->selectedFilePath(), QStringLiteral("added.txt"));
    // No wait is needed: the first file was selected and its diff loaded while the commits tab was
    // up, and shows() had already waited for that.
    ASSERT_TRUE(sheet->fileDiff());
    EXPECT_EQ(sheet->diffView()->document()->rawBuffer, sheet->fileDiff()->rawBuffer);

    selectFile(*sheet, QStringLiteral("notes.txt"));
    // Waiting for "+five" matters, because the diff of added.txt may still be held when the first
    // look is taken.
    ASSERT_TRUE(eventually([&] { return !sheet->isLoadingDiff() && sheet->fileDiff() &&
                                        sheet->fileDiff()->rawBuffer.contains("+five"); }));
    EXPECT_TRUE(sheet->diffPaneMessage().isEmpty());
    // The diff follows the window's options: with whitespace ignored, a change of spaces has no text.
    state->workingCopy().setDiffWhitespaceMode(DiffWhitespaceMode::ignoreAll);
    selectFile(*sheet, QStringLiteral("spaces.txt"));
    ASSERT_TRUE(eventually([&] { return !sheet->isLoadingDiff() && sheet->fileDiff(); }));
    // The load succeeds and yields a diff, but one without text, so the pane says so instead of
    // staying blank.
    EXPECT_EQ(sheet->diffPaneMessage(), QStringLiteral("No textual changes for this file in this comparison."));
    selectFile(*sheet, QStringLiteral("tool.sh"));
    ASSERT_TRUE(eventually([&] { return !sheet->isLoadingDiff() && sheet->fileDiff(); }));

    // Comparing again keeps the selected file where the new result has it, and reloads its diff.
    sheet->modeSegment(RefCompareMode::twoDot)->click();
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("..feature")));
    EXPECT_EQ(sheet->selectedFilePath(), QStringLiteral("tool.sh"));
    EXPECT_EQ(sheet->tab(), Tab::files) << "a new comparison keeps the tab";
    // Two dots also see what main added, as a deletion.
    EXPECT_TRUE(fileRows(*sheet).contains(QStringLiteral("deleted main.txt, 0 additions, 1 deletions")));

    // A result without the selected file selects its first one.
    sheet->headField()->setText(QStringLiteral("v1"));
    // Return in B starts a comparison just as it does in A.
    QTest::keyClick(sheet->headField()->lineEdit(), Qt::Key_Return);
    // Against v1 the branch differs by main.txt alone, so tool.sh is gone and the selection has
    // one place to go.
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("..v1")));
    EXPECT_EQ(sheet->selectedFilePath(), QStringLiteral("main.txt"));

    // The range goes to the clipboard alone.
    sheet->copyRangeButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), main + QStringLiteral("..v1"));
}

// Commits and changed files arrive separately. Holding up the count of lines freezes the sheet
// between the two, with the commits on show and the files pending.
TEST_F(CompareSheet, ShowsTheCommitsWhileGitStillCountsTheChangedLines)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    // The pattern matches git runs with --numstat among their arguments, so the runs that list the
    // commits still answer.
    state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(folder, "*--numstat*", "-"), std::nullopt, {});
    const auto sheet = opened(main, QStringLiteral("feature"), true);
    const qint64 hung = test::hungGitChild(folder);
    // A process id above 0 shows that the count has really started and is hanging, which
    // everything below builds on.
    ASSERT_GT(hung, 0);
    ASSERT_TRUE(eventually([&] { return sheet->filesPending(); }));
    // The sheet counts as comparing until the files are in, although it already has a comparison.
    // shows() would therefore wait in vain here.
    EXPECT_TRUE(sheet->isComparing());
    EXPECT_EQ(sheet->summaryTexts(), QStringList{QStringLiteral("Comparing…")});
    ASSERT_TRUE(sheet->comparison());
    EXPECT_EQ(sheet->comparison()->commitsOnlyInHead.size(), 2);
    EXPECT_EQ(sheet->comparison()->commitsOnlyInBase.size(), 1);
    EXPECT_EQ(sheet->shownContent(), sheet->commitsList());
    // Two headers and three commits, the same rows as in a finished comparison.
    EXPECT_EQ(sheet->commitsList()->model()->rowCount(), 5);
    EXPECT_EQ(sheet->tabTitle(Tab::commits), QStringLiteral("Commits (3)"));
    // The title has no number yet: "Files (0)" would claim a result that is not in.
    EXPECT_EQ(sheet->tabTitle(Tab::files), QStringLiteral("Files"));
    EXPECT_EQ(test::saveScreens(*sheet, QStringLiteral("compare-refs-commits-before-files"), QSize(860, 560)).size(), 2);
    // The files tab waits with its progress indicator, not with a message about a file.
    sheet->tabSegment(Tab::files)->click();
    EXPECT_EQ(fileRows(*sheet), QStringList());
    // An empty message differs from "Select a file to see its diff.", which is for a finished
    // comparison with nothing selected.
    EXPECT_EQ(sheet->diffPaneMessage(), QString());
    for (const QSize size : {QSize(860, 560), QSize(1080, 720)}) {
        EXPECT_EQ(test::saveScreens(*sheet, QStringLiteral("compare-refs-files-pending"), size).size(), 2);
        EXPECT_TRUE(test::layoutFaults(*sheet).isEmpty()) << test::layoutFaults(*sheet).join('\n').toStdString();
    }

    // A new comparison ends the one held up; its files come with it.
    sheet->modeSegment(RefCompareMode::twoDot)->click();
    EXPECT_TRUE(eventually([&] { return test::processIsGone(hung); }));
    // The same replaced git serves this comparison and lets it finish: the hang is for the first
    // matching run.
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("..feature")));
    EXPECT_FALSE(sheet->filesPending());
    const QList<CommitFileStat> &files = sheet->comparison()->files;
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(sheet->tabTitle(Tab::files), QStringLiteral("Files (%1)").arg(files.size()));
    EXPECT_EQ(fileRows(*sheet).size(), files.size());
    // Nothing was selected before the files came, so the first one is taken.
    EXPECT_EQ(sheet->selectedFilePath(), files.first().path);
}

// v1 is an ancestor of feature, so one side is always empty and swapping the refs turns the counts
// round.
TEST_F(CompareSheet, ATagAgainstABranchSwappedAndInBothModes)
{
    const auto sheet = opened(QStringLiteral("v1"), QStringLiteral("feature"), true);
    ASSERT_TRUE(shows(*sheet, QStringLiteral("v1...feature")));
    EXPECT_EQ(sheet->summaryTexts().at(2), QStringLiteral("2 only in B · 0 only in A"));

    sheet->swapButton()->click();
    // The swap changes both fields at once and then compares by itself, without a press of
    // Compare.
    EXPECT_EQ(sheet->baseRef(), QStringLiteral("feature"));
    EXPECT_EQ(sheet->headRef(), QStringLiteral("v1"));
    ASSERT_TRUE(shows(*sheet, QStringLiteral("feature...v1")));
    EXPECT_EQ(sheet->summaryTexts().at(2), QStringLiteral("0 only in B · 2 only in A"));
    EXPECT_EQ(sheet->summaryTexts().at(3), QStringLiteral("0 files")) << "v1 adds nothing since it branched";
    // The merge base of feature and v1 is v1 itself, so three dots compare v1 with v1: no files,
    // and so no selection.
    EXPECT_EQ(sheet->selectedFilePath(), std::nullopt);
    sheet->tabSegment(Tab::files)->click();
    EXPECT_EQ(sheet->diffPaneMessage(), QStringLiteral("Select a file to see its diff."));

    sheet->modeSegment(RefCompareMode::twoDot)->click();
    ASSERT_TRUE(shows(*sheet, QStringLiteral("feature..v1")));
    // Two dots compare the two trees directly, so the five files are back, now seen from feature
    // towards v1.
    EXPECT_EQ(sheet->summaryTexts().at(3), QStringLiteral("5 files"));
    sheet->copyRangeButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("feature..v1"));
}

TEST_F(CompareSheet, RefusalsReplaceTheResultAndUnrelatedTreesHaveNoCommonHistory)
{
    // An orphan branch starts without a parent, and emptying the tree leaves its commit with
    // island.txt alone. It shares neither history nor files with main.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--orphan"), QStringLiteral("island")});
    repository.git({QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("--quiet"), QStringLiteral(".")});
    repository.commitFile(QStringLiteral("island.txt"), "alone\n", QStringLiteral("island"));
    repository.checkout(main);
    // The new branch was made after SetUp's refresh, so the state has to read the repository
    // again.
    refresh();

    const auto sheet = opened(main, QStringLiteral("island"), false);
    // The sheet was opened without comparing. With both fields filled, choosing a mode is enough
    // to start.
    sheet->modeSegment(RefCompareMode::twoDot)->click();
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("..island")));
    EXPECT_EQ(sheet->summaryTexts().at(1), QStringLiteral("no common history"));

    // Three dots need a merge base, and these branches have none. The same refs that compared with
    // two dots must therefore be refused, and the result on show has to go.
    sheet->modeSegment(RefCompareMode::threeDot)->click();
    ASSERT_TRUE(failsWith(*sheet, QStringLiteral("\u201C") + main +
                                      QStringLiteral("\u201D and \u201Cisland\u201D share no common ancestor. Use A..B "
                                                     "to diff the trees directly.")));
    // The error is the whole summary: no range, counts or files of the earlier result stay beside
    // it.
    EXPECT_EQ(sheet->summaryTexts(), QStringList{*sheet->errorText()});
    EXPECT_FALSE(sheet->comparison());
    EXPECT_FALSE(sheet->tabSegment(Tab::files)->isEnabled());
    EXPECT_TRUE(sheet->copyRangeButton()->isHidden());

    sheet->headField()->setText(QStringLiteral("nope"));
    sheet->compareButton()->click();
    ASSERT_TRUE(failsWith(*sheet, QStringLiteral("\u201Cnope\u201D does not name a commit in this repository.")));
    EXPECT_FALSE(state->lastError->has_value()) << "the sheet shows its own failures";
}

// One side is far longer than the cap of 2000 while the other has a single commit, which shows how
// the cap is shared and where the summary says so.
TEST_F(CompareSheet, MoreCommitsThanTheCapAreCutAndSaidSo)
{
    QByteArray stream;
    // One fast-import run makes all 2500 commits, instead of a git run for each. "data 7"
    // announces the exact length of the message, so the number is cut to two digits: "step 01" has
    // 7 bytes. The times rise by a second, which keeps the commits in order.
    for (int i = 1; i <= 2500; ++i) {
        // Older than main's own commit, which the log then lists before the long side's.
        stream += "commit refs/heads/long\ncommitter C <c@example.com> " + QByteArray::number(1600000000 + i) +
                  " +0000\ndata 7\nstep " + QByteArray::number(i % 100).rightJustified(2, '0') + "\n";
        // Only the first commit names a parent and adds a file; the later ones continue the same
        // ref and change nothing. "data 5" counts "long" and its newline.
        if (i == 1)
            stream += "from " + baseOID.toUtf8() + "\nM 100644 inline long.txt\ndata 5\nlong\n";
    }
    repository.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    refresh();

    const auto sheet = opened(main, QStringLiteral("long"), true);
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("...long")));
    // The cap holds for both sides together.
    EXPECT_EQ(sheet->comparison()->commitsOnlyInHead.size(), 1999);
    // Main's newer commit takes one of the 2000 places, so 1999 of the 2500 remain and 501 are
    // cut.
    EXPECT_EQ(sheet->summaryTexts().at(2), QStringLiteral("1999 only in B · 1 only in A (truncated)"));
    EXPECT_EQ(sheet->tabTitle(Tab::commits), QStringLiteral("Commits (2000)"));
    // Two headers, 1999 commits and main's one; the cut adds no row of its own.
    EXPECT_EQ(sheet->commitsList()->model()->rowCount(), 2 + 1999 + 1);
    // The long branch adds just long.txt, and its file count does not depend on the commits cut
    // from the list.
    EXPECT_EQ(sheet->summaryTexts().at(3), QStringLiteral("1 files"));
}

// Two races are staged with a git that hangs: a comparison overtaken by another, then a file's
// diff overtaken by that of another file.
TEST_F(CompareSheet, OnlyTheLatestComparisonAndTheLatestDiffPublish)
{
    repository.createBranch(QStringLiteral("slowpoke"));
    repository.checkout(QStringLiteral("slowpoke"));
    // The name sorts before b.txt, so the sheet selects this file by itself and its diff is the
    // one that hangs later.
    repository.writeFile(QStringLiteral("a-hang.txt"), "a\n");
    repository.writeFile(QStringLiteral("b.txt"), "b\n");
    repository.commitAll(QStringLiteral("two files"));
    repository.checkout(main);
    refresh();

    // The first comparison's git hangs until the second one's start ends it.
    test::TemporaryDirectory compares(QStringLiteral("git"));
    state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(compares, "*slowpoke*", "-"), std::nullopt, {});
    const auto sheet = opened(main, QStringLiteral("slowpoke"), true);
    const qint64 hung = test::hungGitChild(compares);
    // The first comparison must be under way before the next one starts, or there would be nothing
    // to overtake.
    ASSERT_GT(hung, 0);
    sheet->headField()->setText(QStringLiteral("feature"));
    QTest::keyClick(sheet->headField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return test::processIsGone(hung); })) << "the overtaken comparison's git ended";
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("...feature")));
    // One more turn of the event loop gives a late answer of the ended comparison its chance to
    // show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->comparison()->head, QStringLiteral("feature"));
    // Ending the overtaken run must not look like a failure to the user.
    EXPECT_FALSE(sheet->errorText());

    // The first file's diff hangs; choosing the second shows only the second's.
    test::TemporaryDirectory diffs(QStringLiteral("git"));
    // This replaces the first hanging git. Now the hang depends on the file's name among the
    // arguments, so the comparison gets through and only that file's diff is held.
    state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(diffs, "*a-hang.txt*", "-"), std::nullopt, {});
    sheet->headField()->setText(QStringLiteral("slowpoke"));
    QTest::keyClick(sheet->headField()->lineEdit(), Qt::Key_Return);
    const qint64 hungDiff = test::hungGitChild(diffs);
    ASSERT_GT(hungDiff, 0);
    ASSERT_TRUE(eventually([&] { return sheet->selectedFilePath() == QStringLiteral("a-hang.txt"); }));
    EXPECT_TRUE(sheet->isLoadingDiff());
    sheet->tabSegment(Tab::files)->click();
    selectFile(*sheet, QStringLiteral("b.txt"));
    // Waits for both the comparison and the diff of b.txt, as a loading diff keeps shows() from
    // being true.
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("...slowpoke")));
    EXPECT_TRUE(eventually([&] { return test::processIsGone(hungDiff); }));
    ASSERT_TRUE(sheet->fileDiff());
    EXPECT_TRUE(sheet->fileDiff()->rawBuffer.contains("b.txt"));
    // Both files are in the comparison, so this tells a diff of the chosen file from one that also
    // carries the other.
    EXPECT_FALSE(sheet->fileDiff()->rawBuffer.contains("a-hang.txt"));
}

TEST_F(CompareSheet, CloseAndEscapeAskTheWindowAndTheSheetIsDrawnAtItsSizes)
{
    const auto sheet = opened(main, QStringLiteral("feature"), true);
    ASSERT_TRUE(shows(*sheet, main + QStringLiteral("...feature")));
    QSignalSpy closing(sheet.get(), &CompareRefsSheet::closeRequested);
    sheet->closeButton()->click();
    // Escape asks the same way as the button does: one signal each, two in all, and neither hides
    // the sheet.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closing.count(), 2);
    EXPECT_TRUE(sheet->isVisible()) << "only the window ends the sheet";
    EXPECT_EQ(sheet->minimumSize(), QSize(860, 560));
    EXPECT_EQ(sheet->sizeHint(), QSize(1080, 720));

    for (const QSize size : {QSize(860, 560), QSize(1080, 720)}) {
        sheet->tabSegment(Tab::commits)->click();
        EXPECT_EQ(test::saveScreens(*sheet, QStringLiteral("compare-refs-commits"), size).size(), 2);
        sheet->tabSegment(Tab::files)->click();
        selectFile(*sheet, QStringLiteral("notes.txt"));
        // The picture has to show a loaded diff. On the second pass notes.txt is already the
        // current row.
        ASSERT_TRUE(eventually([&] { return !sheet->isLoadingDiff(); }));
        EXPECT_EQ(test::saveScreens(*sheet, QStringLiteral("compare-refs-files"), size).size(), 2);
        EXPECT_TRUE(test::layoutFaults(*sheet).isEmpty()) << test::layoutFaults(*sheet).join('\n').toStdString();
    }
    EXPECT_TRUE(test::unnamedControls(*sheet).isEmpty()) << test::unnamedControls(*sheet).join('\n').toStdString();

    // A second sheet without refs, since the first can no longer show the empty state.
    const auto empty = opened(QString(), QString(), false);
    EXPECT_EQ(test::saveScreens(*empty, QStringLiteral("compare-refs-empty"), QSize(860, 560)).size(), 2);
    EXPECT_TRUE(test::layoutFaults(*empty).isEmpty()) << test::layoutFaults(*empty).join('\n').toStdString();
}

} // namespace
} // namespace brindlemoor
