// The blame sheet over real repositories: a file with uncommitted lines and a whitespace-only change
// (the gutter, heat, tooltips, menus, clicks, hover and syntax colours), "Ignore Whitespace" with its
// superseded loads, a failed load, a 10,000-line file whose rows are laid out only as they come into
// view, the sheet opened and ended from the real window, and the screens rendered.

#include "HistoryViews/BlameSheet.h"
#include "HistoryViews/BlameView.h"
#include "HistoryViews/HistorySheetHeader.h"
#include "HistoryViews/HistoryViewStyle.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "Theme/RowMetrics.h"
#include "Theme/SharedWidgets.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "HistoryViews/HistoryViewsTestSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include "Git/GitRunner.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Each test gets src/app.cpp in three layers: a first commit, a second that changes one indent and
// adds a line, and a fifth line that is only in the working tree. From top to bottom the lines
// belong to first, second, first, second and no commit, and the row numbers in the tests rest on
// that order.
class Blame : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        first = repository.commitFile(QStringLiteral("src/app.cpp"), "int main() {\n    return 0;\n}\n",
                                      QStringLiteral("First version"));
        // Line 2 changes its indent only; line 4 is new.
        second = repository.commitFile(QStringLiteral("src/app.cpp"), "int main() {\n  return 0;\n}\n// tail\n",
                                       QStringLiteral("Indent and tail"));
        repository.writeFile(QStringLiteral("src/app.cpp"), "int main() {\n  return 0;\n}\n// tail\nint extra;\n");
        // Comes last, so that both commits and the uncommitted line are in place before the
        // repository is shown.
        ShownRepositoryFixture::show();
    }
    // Without a revision the sheet blames the working tree, uncommitted lines included. The caller
    // owns the sheet, so it stays valid after its signals ask for it to be closed.
    std::unique_ptr<BlameSheet> open(const QString &path, const std::optional<QString> &revision = std::nullopt)
    {
        auto sheet = std::make_unique<BlameSheet>(*state, path, revision);
        sheet->show();
        return sheet;
    }
    [[nodiscard]] static bool loaded(const BlameSheet &sheet)
    {
        // Both conditions are needed: a failed load also stops loading but leaves no document, and
        // the tests read the document straight after this.
        return eventually([&] { return !sheet.isLoading() && sheet.lines()->document(); });
    }
    // Dereferences the document, so call it only after loaded() has returned true.
    [[nodiscard]] static QStringList oids(const BlameSheet &sheet)
    {
        QStringList list;
        for (const BlameLine &line : sheet.lines()->document()->lines)
            list.append(line.oid);
        return list;
    }

    QString first;
    QString second;
};

// Git blame gives lines that are not committed yet an id of forty zeros.
const QString uncommitted(40, QLatin1Char('0'));

TEST_F(Blame, TheWorkingTreesLinesNameTheirCommitsAndUncommittedLinesSaySo)
{
    auto sheet = open(QStringLiteral("src/app.cpp"));
    // Checked before anything waits, while the load is still running; once loaded() has returned,
    // the rows have taken the place of the progress content.
    EXPECT_EQ(sheet->shownContent(), sheet->progressContent());
    EXPECT_FALSE(sheet->countsLabel()->isVisible());
    ASSERT_TRUE(loaded(*sheet));
    BlameView &view = *sheet->lines();
    EXPECT_EQ(sheet->shownContent(), &view);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Blame of src/app.cpp"));
    EXPECT_EQ(sheet->header()->title()->text(), QStringLiteral("Blame — app.cpp"));
    EXPECT_EQ(sheet->header()->subtitle()->text(), QStringLiteral("src/app.cpp @ Working Tree"));
    // The uncommitted line counts as a commit of its own: first, second and the zero id make
    // three.
    EXPECT_EQ(sheet->countsLabel()->text(), QStringLiteral("5 lines · 3 commits"));
    EXPECT_EQ(oids(*sheet), (QStringList{first, second, first, second, uncommitted}));

    const QString firstShort = first.left(7);
    struct Row {
        int row;
        QStringList gutter;
        QString number;
        double heat;
        QStringList menu;
    };
    const QStringList committedMenu{QStringLiteral("Show Commit ") + firstShort + QStringLiteral(" in History"),
                                    QStringLiteral("Copy Commit SHA"), QStringLiteral("Copy Line")};
    // Heat runs from 0.0 for the oldest commit, which wrote row 0, to 1.0 for the uncommitted row
    // 4. The date is taken from the view itself, since it depends on when the test runs; a
    // separate check below makes sure it is not empty. Line numbers are padded to three characters
    // here, although five lines need only one digit.
    const QList<Row> rows{
        {0, {firstShort, QStringLiteral("Test Author"), view.gutterTexts(0).at(2)}, QStringLiteral("  1"), 0.0, committedMenu},
        {4, {QStringLiteral("———"), QStringLiteral("Not Committed Yet"), QString()}, QStringLiteral("  5"), 1.0,
         {QStringLiteral("Copy Line")}},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(view.gutterTexts(r.row), r.gutter) << r.row;
        EXPECT_EQ(view.lineNumberText(r.row), r.number) << r.row;
        EXPECT_EQ(view.heatColor(r.row), HistoryViewStyle::heatColor(r.heat)) << r.row;
        QMenu menu;
        view.fillRowMenu(menu, r.row);
        EXPECT_EQ(test::menuTitles(menu), r.menu) << r.row;
    }
    EXPECT_FALSE(view.gutterTexts(0).at(2).isEmpty()) << "a committed line has its date";
    EXPECT_EQ(view.tooltip(4), QStringLiteral("Not committed yet"));
    // The tooltip is split into lines because only some have a fixed text; the line at index 2 is
    // left unchecked.
    const QStringList tip = view.tooltip(0).split(QLatin1Char('\n'));
    EXPECT_EQ(tip.first(), firstShort + QStringLiteral(" — First version"));
    EXPECT_EQ(tip.at(1), QStringLiteral("Test Author <author@example.com>"));
    EXPECT_EQ(tip.last(), QStringLiteral("Click to open in History"));
    EXPECT_EQ(tip.at(3), QStringLiteral("Boundary (root) commit")) << "the first commit is git's boundary";

    // Copies put the full id and the raw line on the clipboard.
    QMenu menu;
    // Row 1 belongs to the second commit, so its id cannot be mistaken for that of row 0. The
    // actions are taken by position: 1 copies the id and 2 the line, in the order the menu check
    // above has settled.
    view.fillRowMenu(menu, 1);
    menu.actions().at(1)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), second);
    menu.actions().at(2)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("  return 0;"));

    // A click opens a committed line's commit and does nothing on an uncommitted one.
    QSignalSpy opened(sheet.get(), &BlameSheet::openCommitRequested);
    // The uncommitted row is clicked first, while the count is still zero; the click on row 2 must
    // then bring exactly one signal, with the first commit's id.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.rowRect(4).center());
    EXPECT_EQ(opened.size(), 0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.rowRect(2).center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().toString(), first);

    // Hover lights the commit of the row under the pointer; leaving clears it.
    QTest::mouseMove(view.viewport(), view.rowRect(3).center());
    EXPECT_EQ(view.hoveredOID(), second);
    QEvent leave(QEvent::Leave);
    // The leave event goes to the view itself, not to its viewport as the mouse events do.
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.hoveredOID(), std::nullopt);

    // The keyboard does what the pointer does: a current row that lights its commit, Return opens it.
    view.setFocus();
    // Home goes to row 0 and Down to row 1, so the result does not depend on which row was current
    // after the clicks above.
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentRow(), 1);
    EXPECT_EQ(view.hoveredOID(), second);
    QTest::keyClick(&view, Qt::Key_Return);
    // The spy still holds the signal from the mouse click, so Return makes it two.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last().first().toString(), second);

    // The spans arrive after the rows: "return" takes the theme's keyword colour, the space after it the plain one.
    ASSERT_TRUE(eventually([&] { return view.hasSpans(); }));
    const ResolvedDiffTheme theme =
        ResolvedDiffTheme::from(DiffThemePalette::resolved(DiffThemePalette::automaticThemeId, false));
    // In "  return 0;" the keyword covers units 2 to 7, and unit 8 is the space after it.
    EXPECT_EQ(view.colorAt(1, 2), theme.keyword);
    EXPECT_EQ(view.colorAt(1, 8), theme.plainText);

    QSignalSpy history(sheet.get(), &BlameSheet::showHistoryRequested);
    QSignalSpy cancelled(sheet.get(), &SheetDialog::cancelRequested);
    sheet->fileHistoryButton()->click();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().first().toString(), QStringLiteral("src/app.cpp"));
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    sheet->doneButton()->click();
    // Escape and the Done button each ask once for the sheet to end. Nothing presents the sheet
    // here, so it is still there for the second request and for the check of its names.
    EXPECT_EQ(cancelled.size(), 2);
    EXPECT_TRUE(test::unnamedControls(*sheet).isEmpty()) << test::unnamedControls(*sheet).join(QLatin1Char('\n')).toStdString();
}

// Reads the rows as a screen reader does, through the accessible children of the list, and checks
// that child and parent lead back to each other.
TEST_F(Blame, AReaderFindsEachLineWithItsCommitAuthorDateAndText)
{
    auto sheet = open(QStringLiteral("src/app.cpp"));
    ASSERT_TRUE(loaded(*sheet));
    QCoreApplication::processEvents();
    BlameView &view = *sheet->lines();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 5);
    QStringList names;
    for (int index = 0; index < list->childCount(); ++index) {
        QAccessibleInterface *line = list->child(index);
        ASSERT_TRUE(line);
        // The index must survive the round trip, or a reader would lose its place when it moves
        // from line to line.
        EXPECT_EQ(list->indexOfChild(line), index);
        EXPECT_EQ(line->parent(), list);
        EXPECT_FALSE(line->state().invisible) << index;
        names.append(line->text(QAccessible::Name));
    }
    // Every line names its commit, also one that continues its commit's group.
    const QString date = view.gutterTexts(1).at(2);
    // Of the three spaces after the colon, one separates and two are the line's own indent.
    EXPECT_EQ(names.at(1), QStringLiteral("Line 2, ") + second.left(7) + QStringLiteral(", Test Author, ") + date +
                               QStringLiteral(":   return 0;"));
    EXPECT_TRUE(names.at(2).startsWith(QStringLiteral("Line 3, ") + first.left(7))) << names.at(2).toStdString();
    EXPECT_EQ(names.at(4), QStringLiteral("Line 5, Not Committed Yet: int extra;"));
    // Off the screen, the lines are not showing.
    sheet->hide();
    // The child is asked again after the hide, so its state has to follow the widget and not be
    // fixed when the child is made.
    EXPECT_TRUE(list->child(0)->state().invisible);
}

TEST_F(Blame, RowsFollowTheTabWidthAndColouringPreferences)
{
    repository.commitFile(QStringLiteral("tabs.c"), "\treturn 1;\n", QStringLiteral("tabs"));
    // A width of 1 is shown as two spaces and one of 12 as eight, so extreme preferences do not
    // reach the text as they are; 4 is used unchanged.
    const struct {
        qint64 tabWidth;
        bool coloring;
        QString text;
        bool keywordColoured;
    } cases[] = {
        {1, true, QStringLiteral("  return 1;"), true},
        {12, true, QStringLiteral("        return 1;"), true},
        {4, false, QStringLiteral("    return 1;"), false},
    };
    const ResolvedDiffTheme theme =
        ResolvedDiffTheme::from(DiffThemePalette::resolved(DiffThemePalette::automaticThemeId, false));
    for (const auto &c : cases) {
        AppPreferences preferences = state->preferences.get();
        preferences.tabWidth = c.tabWidth;
        preferences.enableSyntaxColoring = c.coloring;
        // Set before the sheet is opened, and each case opens a new one, so the test says nothing
        // about a sheet that is already on show.
        state->preferences = preferences;
        auto sheet = open(QStringLiteral("tabs.c"), repository.headOid());
        ASSERT_TRUE(loaded(*sheet));
        // The spans are reported as there with colouring off too, so this wait also ends in the
        // last case.
        ASSERT_TRUE(eventually([&] { return sheet->lines()->hasSpans(); }));
        BlameView &view = *sheet->lines();
        EXPECT_EQ(view.codeText(0), c.text) << c.tabWidth;
        // A span after the tab still colours the keyword where the expanded text has it.
        const qint64 keyword = c.text.indexOf(QLatin1Char('r'));
        // The first r is the start of "return": unit 2, 8 or 4 in the three cases. In the raw line
        // it is at unit 1, so a span that was not moved along with the expanded tab would colour
        // the spaces before it.
        EXPECT_EQ(view.colorAt(0, keyword) == theme.keyword, c.keywordColoured) << c.tabWidth;
        EXPECT_EQ(view.colorAt(0, keyword - 1), theme.plainText) << c.tabWidth;
    }
}

TEST_F(Blame, IgnoringWhitespaceReloadsAndOnlyTheNewestLoadIsShown)
{
    {
        // Spans lexed from another document never colour the one on show.
        auto sheet = open(QStringLiteral("src/app.cpp"));
        ASSERT_TRUE(loaded(*sheet));
        ASSERT_TRUE(eventually([&] { return sheet->lines()->hasSpans(); }));
        // The sheet's own spans have to go first, or hasSpans() would stay true whatever
        // setSpans() did with the foreign ones.
        sheet->lines()->clearSpans();
        // The copy has equal lines but is another object, so equal content must not be enough for
        // its spans to be accepted.
        auto other = std::make_shared<const BlameDocument>(*sheet->lines()->document());
        sheet->lines()->setSpans(other, {{SyntaxTokenSpan{{0, 3}, SyntaxTokenKind::keyword}}});
        EXPECT_FALSE(sheet->lines()->hasSpans());
    }
    const struct {
        const char *name;
        QList<bool> toggles; // the check box's values after the first load started
        QString secondLine;
    } cases[] = {
        {"checked while the first load runs", {true}, first},
        {"checked and unchecked while loads run", {true, false}, second},
    };
    for (const auto &c : cases) {
        // The first blame hangs until it is cancelled; every later one pauses, so superseded loads overlap.
        test::TemporaryDirectory folder(QStringLiteral("git"));
        state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(folder, R"(*" blame "*)", "-"),
                                                    std::nullopt, {});
        auto sheet = open(QStringLiteral("src/app.cpp"));
        const qint64 hung = test::hungGitChild(folder);
        // Waits until the first blame is really running. Toggling the box earlier might replace a
        // load that had not started its process, and nothing would be superseded.
        ASSERT_GT(hung, 0) << c.name;
        for (const bool value : c.toggles)
            sheet->ignoreWhitespaceBox()->setChecked(value);
        ASSERT_TRUE(loaded(*sheet)) << c.name << sheet->errorText().toStdString();
        EXPECT_EQ(oids(*sheet).at(1), c.secondLine) << c.name;
        // Dropping the old result is not enough: the process of the superseded load has to end as
        // well.
        EXPECT_TRUE(eventually([&] { return test::processIsGone(hung); })) << c.name;
        EXPECT_EQ(sheet->shownContent(), sheet->lines()) << c.name;
        EXPECT_TRUE(eventually([&] { return sheet->lines()->hasSpans(); })) << c.name;
    }

}

TEST_F(Blame, AFailedLoadShowsItsErrorAndARepeatedLoadReplacesIt)
{
    // HEAD does not have this file, so the blame itself fails.
    auto sheet = open(QStringLiteral("missing.txt"), repository.headOid());
    // Does not use loaded(), which also asks for a document and could not succeed after a failed
    // load.
    ASSERT_TRUE(eventually([&] { return !sheet->isLoading(); }));
    EXPECT_EQ(sheet->shownContent(), sheet->errorContent());
    EXPECT_FALSE(sheet->errorText().isEmpty());
    EXPECT_FALSE(sheet->countsLabel()->isVisible());

    repository.commitFile(QStringLiteral("missing.txt"), "now\n", QStringLiteral("add it"));
    // A second sheet, opened at the new HEAD where the file exists; the first one keeps its
    // revision. The subtitle shortens the id to eight characters, whereas the window title and the
    // gutter use seven.
    auto later = open(QStringLiteral("missing.txt"), repository.headOid());
    ASSERT_TRUE(loaded(*later));
    EXPECT_EQ(later->header()->subtitle()->text(), QStringLiteral("missing.txt @ ") + repository.headOid().left(8));
    EXPECT_EQ(later->countsLabel()->text(), QStringLiteral("1 lines · 1 commits"));
}

TEST_F(Blame, ATenThousandLineFileLaysOutOnlyTheRowsInView)
{
    QByteArray content;
    for (int i = 1; i <= 10000; ++i)
        content += "int value" + QByteArray::number(i) + " = " + QByteArray::number(i) + ";\n";
    // One commit writes the whole file, so all its rows form a single group.
    const QString big = repository.commitFile(QStringLiteral("big.cpp"), content, QStringLiteral("big"));
    auto sheet = open(QStringLiteral("big.cpp"), big);
    sheet->resize(BlameSheet::idealSheetSize);
    ASSERT_TRUE(loaded(*sheet));
    BlameView &view = *sheet->lines();
    ASSERT_TRUE(eventually([&] { return view.hasSpans() && view.laidOutRowCount() > 0; }));
    // The rows that fit in the viewport, plus two for those cut off at its top and bottom edges.
    const int screenful = view.viewport()->height() / RowMetrics::blame.rowHeight + 2;
    EXPECT_LE(view.laidOutRowCount(), screenful);
    // Five characters wide, because the last line number, 10000, has five digits.
    EXPECT_EQ(view.lineNumberText(0), QStringLiteral("    1"));
    EXPECT_EQ(view.gutterTexts(1), (QStringList{QString(), QString(), QString()})) << "a group names its commit once";

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // Rows count from 0, so 9999 is the last one; it is looked up ten pixels above the lower edge
    // of the viewport.
    ASSERT_TRUE(eventually([&] { return view.rowAt(QPoint(0, view.viewport()->height() - 10)) == 9999; }));
    // Twice the screenful leaves room for rows laid out at the top before the jump, yet stays far
    // below 10,000.
    EXPECT_LE(view.laidOutRowCount(), 2 * screenful);
}

TEST_F(Blame, TheWindowOpensItFromTheInspectorsCommandAndItsCommitGoesToTheHistory)
{
    MainWindowController window(state.get());
    window.commands().setConfirmer(harness.confirmer);
    window.resize(1200, 800);
    window.show();
    state->history().requestBlame(QStringLiteral("src/app.cpp"), second);
    // The request has to open the sheet at once, since nothing waits between it and this line.
    auto *sheet = qobject_cast<BlameSheet *>(window.sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Blame of src/app.cpp at ") + second.left(7));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->minimumSize(), BlameSheet::minimumSheetSize);
    ASSERT_TRUE(loaded(*sheet));
    // Becomes null when the sheet is deleted, which is how the test sees that it has ended. The
    // plain `sheet` pointer must not be used after the wait below.
    QPointer<QDialog> shown(sheet);
    // Sent from the rows' own signal, so it takes the whole way through the sheet and the window
    // to the history, as a click would.
    emit sheet->lines()->openCommitRequested(first);
    ASSERT_TRUE(eventually([&] {
        const std::optional<CommitGraphRow> &row = state->history().selectedCommit.get();
        // Waits for both effects, the sheet gone and the commit selected, without asking which
        // comes first.
        return shown.isNull() && row && row->commit.oid() == first;
    }));
    EXPECT_TRUE(state->activeSection->isHistory());

    state->history().requestBlame(QStringLiteral("src/app.cpp"), std::nullopt);
    // Read only after the first sheet is gone, so this is the sheet of the second request.
    shown = window.sheets()->activeSheet();
    ASSERT_TRUE(qobject_cast<BlameSheet *>(shown.data()));
    QTest::keyClick(shown.data(), Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return shown.isNull(); }));
}

TEST_F(Blame, Screens)
{
    auto sheet = open(QStringLiteral("src/app.cpp"));
    ASSERT_TRUE(loaded(*sheet));
    // The spans arrive later than the rows; without this wait the pictures could be taken before
    // the syntax colours are there.
    ASSERT_TRUE(eventually([&] { return sheet->lines()->hasSpans(); }));
    // Puts the pointer on a row of the second commit, so that the pictures also show how its lines
    // light up.
    QTest::mouseMove(sheet->lines()->viewport(), sheet->lines()->rowRect(1).center());
    // Each size has to give two pictures.
    for (const QSize size : {BlameSheet::minimumSheetSize, BlameSheet::idealSheetSize})
        EXPECT_EQ(test::saveScreens(*sheet, QStringLiteral("blame-sheet"), size).size(), 2);
}

} // namespace
} // namespace brindlemoor
