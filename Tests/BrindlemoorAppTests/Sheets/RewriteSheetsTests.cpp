// The plain text editor and the reword and interactive-rebase sheets on their own: what counts as an
// edit, line endings kept, what enables the confirming button, what the plan, its message editor
// and its preview show, and how the sheets look.

#include "Sheets/InteractiveRebaseSheet.h"
#include "Sheets/RewordCommitSheet.h"
#include "Theme/RowMetrics.h"
#include "Theme/PlainTextView.h"
#include "Workspaces/HookScriptTextView.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using Action = InteractiveRebaseAction;

// Setting the size and showing the sheet again means the two walks judge its layout at the size
// the caller named. It is hidden at the end so that a caller can render the same sheet a second
// time at another size.
void render(QDialog &sheet, const QString &name, QSize size)
{
    EXPECT_EQ(test::saveScreens(sheet, name, size).size(), 2) << name.toStdString();
    sheet.resize(size);
    sheet.show();
    // The streamed text is evaluated only when the expectation fails, so the second walk runs just
    // to print its list of faults.
    EXPECT_TRUE(test::layoutFaults(sheet).isEmpty()) << test::layoutFaults(sheet).join('\n').toStdString();
    EXPECT_TRUE(test::unnamedControls(sheet).isEmpty()) << test::unnamedControls(sheet).join('\n').toStdString();
    sheet.hide();
}

TEST(PlainTextView, TypingIsAnEditAndTextFromTheProgramIsNot)
{
    // The constructor's flag makes the view editable; the read-only test below passes false.
    PlainTextView view(true);
    QSignalSpy edits(&view, &PlainTextView::userEdited);
    view.resize(300, 120);
    view.show();
    view.setText(QStringLiteral("one\ntwo\n"));
    EXPECT_EQ(edits.count(), 0);
    QTextCursor cursor = view.textCursor();
    // Position 3 lies between "one" and its line feed, so the typed "!" gives "one!" and leaves
    // the caret at 4.
    cursor.setPosition(3);
    view.setTextCursor(cursor);
    QTest::keyClicks(&view, QStringLiteral("!"));
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.last().first().toString(), QStringLiteral("one!\ntwo\n"));
    EXPECT_EQ(view.textCursor().position(), 4);
    // The same text again touches nothing; typed quotes and dashes stay as typed.
    view.setText(view.text());
    EXPECT_EQ(view.textCursor().position(), 4);
    // These four characters go in at the caret, between "one!" and the line feed. That makes the
    // text 13 characters long, which the selection below counts on.
    QTest::keyClicks(&view, QStringLiteral("\"--\""));
    EXPECT_EQ(view.text(), QStringLiteral("one!\"--\"\ntwo\n"));

    // A text from the program keeps the undo history and a selection cut at the new end.
    edits.clear();
    // The selection runs from 2 to 12, the end of "two". The new text has six characters, so the
    // anchor at 2 still fits and stays, while the position is cut from 12 to 6.
    cursor.setPosition(2);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    view.setText(QStringLiteral("abcdef"));
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(view.textCursor().anchor(), 2);
    EXPECT_EQ(view.textCursor().position(), 6);
    EXPECT_TRUE(view.document()->isUndoAvailable());
    // A single undo must bring back the whole old text, so replacing it has to be one step in the
    // document's history.
    view.undo();
    EXPECT_EQ(view.text(), QStringLiteral("one!\"--\"\ntwo\n"));
    EXPECT_EQ(edits.count(), 1) << "an undo by the user is the user's edit";
}

TEST(PlainTextView, KeepsCRLFAndNoBreakSpacesThroughAnEdit)
{
    // The hook editor saves what it reports, so a CRLF script is saved with CRLF.
    HookScriptTextView hook(true);
    QSignalSpy hookEdits(&hook, &HookScriptTextView::scriptEdited);
    hook.show();
    hook.setScript(QStringLiteral("#!/bin/sh\r\necho one\r\n"));
    // The script ends in CRLF, so the end of the document is the empty line after it. The typed
    // "exit 0" therefore forms a third line with no line end of its own.
    hook.moveCursor(QTextCursor::End);
    QTest::keyClicks(&hook, QStringLiteral("exit 0"));
    // This stops the test when nothing was reported, because last() on an empty list is undefined.
    ASSERT_FALSE(hookEdits.isEmpty());
    EXPECT_EQ(hookEdits.last().first().toString(), QStringLiteral("#!/bin/sh\r\necho one\r\nexit 0"));

    PlainTextView view(true);
    QSignalSpy edits(&view, &PlainTextView::userEdited);
    view.show();
    // QTextDocument keeps lines as blocks without their original line ends, and its toPlainText()
    // turns U+00A0 into a plain space. The view has to preserve both itself, which is why one text
    // here holds the two together.
    const QString nbsp(QChar(0x00A0));
    view.setText(QStringLiteral("a\r\nb") + nbsp + QStringLiteral("c\r\n"));
    EXPECT_EQ(view.text(), QStringLiteral("a\r\nb") + nbsp + QStringLiteral("c\r\n"));
    view.moveCursor(QTextCursor::End);
    QTest::keyClicks(&view, QStringLiteral("d"));
    // Return adds a block, not characters of its own. The reported text must give the new line end
    // the form the rest of the text has, so "d" is followed by CRLF.
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().first().toString(), QStringLiteral("a\r\nb") + nbsp + QStringLiteral("c\r\nd\r\n"));

    // A text of line feeds goes back to line feeds.
    view.setText(QStringLiteral("x\ny"));
    EXPECT_EQ(view.text(), QStringLiteral("x\ny"));
}

TEST(PlainTextView, ReadOnlyNeverReportsAndLongLinesScrollSideways)
{
    PlainTextView view(false);
    QSignalSpy edits(&view, &PlainTextView::userEdited);
    view.resize(200, 100);
    view.show();
    // Five characters of "echo " and 400 of "x" make 405, far wider than the 200 pixels of the
    // view.
    view.setText(QStringLiteral("echo ") + QString(400, QLatin1Char('x')));
    QTest::keyClicks(&view, QStringLiteral("typed"));
    EXPECT_EQ(edits.count(), 0);
    // The document counts laid-out lines, so one line means the text was not wrapped, and the
    // scroll bar's range below shows that the rest can be reached sideways.
    EXPECT_EQ(view.document()->lineCount(), 1);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
    // Made editable later, the same text is kept and typing reports.
    view.setEditable(true);
    // A length of 405 also proves that the "typed" sent while the view was read-only left nothing
    // behind.
    EXPECT_EQ(view.text().size(), 405);
    QTest::keyClicks(&view, QStringLiteral("z"));
    EXPECT_EQ(edits.count(), 1);
}

TEST(RewordCommitSheet, RewordStaysOffForABlankMessageAndHandsBackTheTextAsTyped)
{
    struct Case {
        QString message;
        bool enabled;
    };
    // A message counts as blank when it holds nothing but white space: the empty one and the one
    // of spaces, tabs and line feeds. Blank lines around visible text do not make it blank and
    // must survive into the request.
    for (const Case &c : {Case{QString(), false}, Case{QStringLiteral(" \n\t\n "), false},
                          Case{QStringLiteral("x"), true}, Case{QStringLiteral("\n\nSubject\n\nBody\n\n"), true}}) {
        RewordCommitSheet sheet(QStringLiteral("abc1234"), c.message);
        QSignalSpy rewords(&sheet, &RewordCommitSheet::rewordRequested);
        sheet.show();
        EXPECT_EQ(sheet.confirmButton()->isEnabled(), c.enabled) << c.message.toStdString();
        // The key goes to the sheet, not to its editor, so here Return stands for confirming. With
        // the button off it must request nothing.
        QTest::keyClick(&sheet, Qt::Key_Return);
        // The first request is read below, so a wrong count has to end the test here.
        ASSERT_EQ(rewords.size(), c.enabled ? 1 : 0) << c.message.toStdString();
        if (c.enabled) {
            EXPECT_EQ(rewords[0][0].toString(), c.message) << "the message is not trimmed";
        }
    }

    RewordCommitSheet sheet(QStringLiteral("abc1234"), QString());
    QSignalSpy cancels(&sheet, &SheetDialog::cancelRequested);
    sheet.show();
    // Return in the editor is a line break; one visible character turns Reword on.
    QTest::keyClick(sheet.editor(), Qt::Key_Return);
    // The editor now holds a single line feed, which is still a blank message.
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    QTest::keyClicks(sheet.editor(), QStringLiteral("y"));
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
    // The line break typed first stays in front of the "y", as the sheet hands back what was
    // typed.
    EXPECT_EQ(sheet.message(), QStringLiteral("\ny"));
    QTest::keyClick(sheet.editor(), Qt::Key_Escape);
    // Escape must reach the sheet even while the editor has the focus. The sheet then only asks to
    // be cancelled and stays open.
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_TRUE(sheet.isVisible()) << "the window ends the sheet";
}

TEST(RewordCommitSheet, Screens)
{
    RewordCommitSheet sheet(QStringLiteral("abc1234"),
                            QStringLiteral("Fix the parser for quoted paths\n\nGit quotes paths with tabs and "
                                           "newlines; read them back the way git wrote them.\n"));
    // The height follows from the content while the width must come out as the sheet's fixed one,
    // so the picture is taken at the size the sheet gives itself.
    sheet.adjustSize();
    EXPECT_EQ(sheet.width(), RewordCommitSheet::sheetWidth);
    render(sheet, QStringLiteral("reword-commit-sheet"), sheet.size());
}

// Makes a commit whose id is one digit forty times over, so the number must stay between 0 and 9.
// Number 2 with "Commit B" gives the short id 2222222 and the message "Commit B", a blank line,
// then "Body of Commit B"; tests below compare against exactly these.
InteractiveRebaseCommit commit(int number, const QString &subject)
{
    const QString oid = QString(40, QLatin1Char('0' + number));
    return {oid, oid.left(7), QStringLiteral("Ada Lovelace"), QDateTime(), subject, subject + QStringLiteral("\n\nBody of ") + subject};
}

// Builds a range with the oldest commit first: range(3) holds Commit A, B and C with ids of ones,
// twos and threes, and its head is C. With no commits the head id is empty.
InteractiveRebaseRange range(int commits, bool fromRoot = false)
{
    InteractiveRebaseRange made;
    // A range from the root has no commit below it, so its base stays unset; the sheet's caption
    // tells the two kinds apart.
    if (!fromRoot)
        made.base = QStringLiteral("abcdef0123456789abcdef0123456789abcdef01");
    made.branchRef = QStringLiteral("refs/heads/feature");
    for (int number = 1; number <= commits; ++number)
        made.commits.append(commit(number, QStringLiteral("Commit ") + QChar('A' + number - 1)));
    made.headOID = made.commits.isEmpty() ? QString() : made.commits.last().oid;
    return made;
}

// Writes each preview row as its text, a bar and the note kept under Qt::UserRole + 1. A commit
// without a note thus ends in the bare bar, as in "Commit A | ".
QStringList previewRows(const InteractiveRebaseSheet &sheet)
{
    QStringList rows;
    for (int row = 0; row < sheet.previewList()->count(); ++row) {
        const QListWidgetItem *item = sheet.previewList()->item(row);
        rows.append(item->text() + QStringLiteral(" | ") + item->data(Qt::UserRole + 1).toString());
    }
    return rows;
}

TEST(InteractiveRebaseSheet, OpensUnchangedWithTheFirstRowSelectedAndSaysWhereTheRangeSits)
{
    InteractiveRebaseSheet sheet(range(3));
    EXPECT_TRUE(sheet.isUnchanged());
    EXPECT_EQ(sheet.selectedIndex(), 0);
    EXPECT_EQ(sheet.planList()->currentRow(), 0);
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    EXPECT_TRUE(sheet.problemLine()->text().isEmpty());
    // The caption cuts the base id to its first eight characters. Its start and its end are
    // compared apart, so the wording between them is free to change.
    EXPECT_TRUE(sheet.captionLine()->text().startsWith(QStringLiteral("3 commits on top of abcdef01 — oldest first")));
    EXPECT_TRUE(sheet.captionLine()->text().endsWith(QStringLiteral("(Ctrl+Alt+Z).")));
    EXPECT_FALSE(sheet.moveEarlierButton()->isEnabled());
    EXPECT_TRUE(sheet.moveLaterButton()->isEnabled());
    EXPECT_EQ(previewRows(sheet), (QStringList{QStringLiteral("Commit A | "), QStringLiteral("Commit B | "),
                                               QStringLiteral("Commit C | ")}));

    // With one commit the row is both first and last, so neither move may be offered.
    InteractiveRebaseSheet root(range(1, true));
    EXPECT_TRUE(root.captionLine()->text().startsWith(QStringLiteral("1 commit from the root commit — ")));
    root.selectStep(0);
    EXPECT_FALSE(root.moveEarlierButton()->isEnabled());
    EXPECT_FALSE(root.moveLaterButton()->isEnabled());

    // An empty range has no row to select, so the buttons that act on a row must be off and the
    // plan is refused with its own text.
    InteractiveRebaseSheet empty(range(0));
    EXPECT_FALSE(empty.selectedIndex().has_value());
    EXPECT_FALSE(empty.actionButton(Action::drop)->isEnabled());
    EXPECT_FALSE(empty.moveLaterButton()->isEnabled());
    EXPECT_EQ(empty.problemLine()->text(), QStringLiteral("The rebase plan is empty."));
}

TEST(InteractiveRebaseSheet, ARewordIsAChangeOnlyOnceItsMessageDiffers)
{
    InteractiveRebaseSheet sheet(range(2));
    sheet.show();
    sheet.selectStep(1);
    sheet.actionButton(Action::reword)->click();
    // Rewording to the same message would change nothing, so choosing the action alone does not
    // count as a change.
    EXPECT_TRUE(sheet.isUnchanged());
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    EXPECT_EQ(sheet.messageTitle()->text(), QStringLiteral("New message for 2222222"));
    EXPECT_EQ(sheet.messageEditor()->text(), sheet.steps()[1].commit.message);
    EXPECT_FALSE(sheet.steps()[1].message.has_value()) << "showing the message is no edit";
    EXPECT_FALSE(sheet.messageHint()->isVisible());

    // Two line breaks and "New " go in front of the old message, so its first two lines are blank
    // and the third reads "New Commit B".
    sheet.messageEditor()->moveCursor(QTextCursor::Start);
    QTest::keyClick(sheet.messageEditor(), Qt::Key_Return);
    QTest::keyClick(sheet.messageEditor(), Qt::Key_Return);
    QTest::keyClicks(sheet.messageEditor(), QStringLiteral("New "));
    EXPECT_FALSE(sheet.isUnchanged());
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
    // The row and the preview show the first line that is not blank.
    EXPECT_EQ(InteractiveRebaseSheet::displaySubject(sheet.steps()[1]), QStringLiteral("New Commit B"));
    EXPECT_EQ(previewRows(sheet).last(), QStringLiteral("New Commit B | new message"));

    // The commit's own message typed back is unchanged again.
    sheet.messageEditor()->selectAll();
    QTest::keyClicks(sheet.messageEditor(), QStringLiteral("Commit B"));
    QTest::keyClick(sheet.messageEditor(), Qt::Key_Return);
    QTest::keyClick(sheet.messageEditor(), Qt::Key_Return);
    QTest::keyClicks(sheet.messageEditor(), QStringLiteral("Body of Commit B"));
    EXPECT_TRUE(sheet.isUnchanged());
}

TEST(InteractiveRebaseSheet, ASquashWithNothingBeforeItIsRefusedUntilAPickMovesAbove)
{
    InteractiveRebaseSheet sheet(range(3));
    sheet.show();
    // The sheet opens with the first row selected, so this squashes Commit A, which has nothing
    // above it.
    sheet.actionButton(Action::squash)->click();
    EXPECT_EQ(sheet.problemLine()->text(),
              QStringLiteral("'Commit A' cannot be squashed or fixed up: there is no earlier commit in the plan to fold it into."));
    EXPECT_TRUE(sheet.problemLine()->isVisible());
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    QSignalSpy starts(&sheet, &InteractiveRebaseSheet::startRequested);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(starts.size(), 0);

    // Dropping the row above does not help; a pick above does.
    sheet.moveLaterButton()->click();
    EXPECT_EQ(sheet.selectedIndex(), 1) << "the selection follows the commit";
    sheet.selectStep(0);
    // A dropped B leaves nothing for A to be folded into, so the problem has to stay until B is a
    // pick again.
    sheet.actionButton(Action::drop)->click();
    EXPECT_FALSE(sheet.problemLine()->text().isEmpty());
    sheet.actionButton(Action::pick)->click();
    EXPECT_TRUE(sheet.problemLine()->text().isEmpty());
    EXPECT_FALSE(sheet.problemLine()->isVisible());
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_EQ(starts.size(), 1);
    // The signal carries the whole plan in its new order: B as a pick, A as a squash, then C.
    const auto started = starts[0][0].value<QList<InteractiveRebaseStep>>();
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[0].commit.subject, QStringLiteral("Commit B"));
    EXPECT_EQ(started[1].action, Action::squash);
}

TEST(InteractiveRebaseSheet, SquashAndFixupGroupsEditTheMessageOfTheCommitTheyMake)
{
    InteractiveRebaseSheet sheet(range(3));
    sheet.show();
    // B is squashed and C fixed up into A, so the three rows make one commit. Whichever row is
    // selected, the message being edited belongs to row 0, the head of the group.
    sheet.selectStep(1);
    sheet.actionButton(Action::squash)->click();
    sheet.selectStep(2);
    sheet.actionButton(Action::fixup)->click();
    for (qsizetype row = 0; row < 3; ++row) {
        sheet.selectStep(row);
        EXPECT_EQ(sheet.editableMessageIndex(), 0) << row;
        EXPECT_EQ(sheet.messageTitle()->text(), QStringLiteral("Message for the squashed commit"));
        EXPECT_TRUE(sheet.messageEditor()->text().isEmpty());
        EXPECT_TRUE(sheet.messageHint()->isVisible());
    }
    EXPECT_EQ(previewRows(sheet), QStringList{QStringLiteral("Commit A | combines 3 commits")});
    // Row 2 is still selected here, yet the typed text has to be stored with step 0.
    QTest::keyClicks(sheet.messageEditor(), QStringLiteral("All three"));
    EXPECT_EQ(sheet.steps()[0].message, QStringLiteral("All three"));
    EXPECT_EQ(previewRows(sheet), QStringList{QStringLiteral("All three | combines 3 commits · new message")});

    // A fixup-only group keeps the head's message: nothing to edit.
    InteractiveRebaseSheet fixups(range(2));
    fixups.show();
    fixups.selectStep(1);
    // Here the group holds a fixup and no squash, so the placeholder takes the editor's place on
    // both of its rows.
    fixups.actionButton(Action::fixup)->click();
    for (qsizetype row = 0; row < 2; ++row) {
        fixups.selectStep(row);
        EXPECT_FALSE(fixups.editableMessageIndex().has_value());
        EXPECT_TRUE(fixups.messagePlaceholder()->isVisible());
        EXPECT_FALSE(fixups.messageEditor()->isVisible());
    }
    EXPECT_EQ(previewRows(fixups), QStringList{QStringLiteral("Commit A | combines 2 commits")});
}

TEST(InteractiveRebaseSheet, DroppingEveryCommitIsAPlanAndTheCountSaysSo)
{
    InteractiveRebaseSheet sheet(range(3));
    sheet.show();
    // Row 0 is selected from the start; the loop below drops the other two. Dropped rows stay in
    // the plan list, so their row numbers do not shift.
    sheet.actionButton(Action::drop)->click();
    EXPECT_EQ(sheet.droppedLine()->text(), QStringLiteral("1 commit dropped"));
    for (qsizetype row : {1, 2}) {
        sheet.selectStep(row);
        sheet.actionButton(Action::drop)->click();
    }
    EXPECT_EQ(sheet.previewList()->count(), 0);
    EXPECT_EQ(sheet.droppedLine()->text(), QStringLiteral("3 commits dropped"));
    // A plan that drops all its commits may be started, unlike the empty plan, which is refused as
    // a problem.
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
}

TEST(InteractiveRebaseSheet, ADragReordersThePlanAndTheSelectionStaysOnItsCommit)
{
    InteractiveRebaseSheet sheet(range(3));
    sheet.show();
    sheet.selectStep(2);
    // What a drop of the last row onto the first does to the list's model.
    ASSERT_TRUE(sheet.planList()->model()->moveRows(QModelIndex(), 2, 1, QModelIndex(), 0));
    // The order is read from the steps and not from the list, to show that the sheet's plan
    // followed the move in the list's model.
    QStringList order;
    for (const InteractiveRebaseStep &step : sheet.steps())
        order.append(step.commit.subject);
    EXPECT_EQ(order, (QStringList{QStringLiteral("Commit C"), QStringLiteral("Commit A"), QStringLiteral("Commit B")}));
    // Commit C was selected as row 2 and is now row 0, so the selected index has to move with it.
    EXPECT_EQ(sheet.selectedIndex(), 0);
    EXPECT_FALSE(sheet.isUnchanged());
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
    EXPECT_EQ(previewRows(sheet).first(), QStringLiteral("Commit C | "));
}

// Git abbreviates ids to more than seven characters in a large repository (and with core.abbrev): the
// row shows the whole id, and the subject after it.
TEST(InteractiveRebaseSheet, ALongAbbreviatedIdIsShownWholeBeforeTheSubject)
{
    // Draws a fresh sheet whose ids are cut to the given length, and returns the list's picture
    // with the rectangle of its second row. The selection sits on the first row when a sheet
    // opens.
    const auto rowImage = [](int idLength, const QString &subject) {
        InteractiveRebaseRange shown = range(2);
        for (InteractiveRebaseCommit &commit : shown.commits) {
            commit.shortOID = commit.oid.left(idLength);
            commit.subject = subject;
        }
        InteractiveRebaseSheet sheet(std::move(shown));
        sheet.resize(InteractiveRebaseSheet::idealWidth, InteractiveRebaseSheet::idealHeight);
        sheet.show();
        QApplication::processEvents();
        QListWidget &plan = *sheet.planList();
        return std::pair(plan.viewport()->grab().toImage(), plan.visualItemRect(plan.item(1)));
    };
    // One rectangle serves all the pictures below, since they come from sheets of the same size
    // with the same number of rows.
    const QRect row = rowImage(7, QString()).second;
    // Without a subject, the only drawing between the picker and the middle of the row is the id.
    const int afterPicker = row.left() + 8 + 12 + 8 + RowMetrics::rebase.pickerWidth + 4;
    // The area ends at half the row's width, which leaves room for twelve characters of id and
    // keeps out what is drawn further right.
    const QRect idArea(afterPicker, row.top(), row.width() / 2 - afterPicker, row.height());
    const auto idInk = [&](int idLength) { return test::inkedColumns(rowImage(idLength, QString()).first, idArea); };
    const auto [sevenStart, sevenEnd] = idInk(7);
    const auto [twelveStart, twelveEnd] = idInk(12);
    ASSERT_GT(sevenEnd, sevenStart);
    EXPECT_EQ(twelveStart, sevenStart);
    // Twelve characters take about 12/7, or 1.7 times, the width of seven; an id cut short would
    // not pass 1.5. If seven took 49 pixels, the limit would be 73 and twelve would take about 84.
    EXPECT_GT(twelveEnd - twelveStart, (sevenEnd - sevenStart) * 3 / 2);

    // These two pictures differ in the subject alone, so the first column where their pixels
    // differ is where the subject begins.
    const QImage withSubject = rowImage(12, QStringLiteral("Commit")).first;
    const QImage withoutSubject = rowImage(12, QString()).first;
    // The -1 stands for no difference found. It ends the outer loop once replaced, and if it
    // remains, the last expectation fails.
    int subjectStart = -1;
    for (int x = afterPicker; x < row.right() && subjectStart < 0; ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (withSubject.pixel(x, y) != withoutSubject.pixel(x, y)) {
                subjectStart = x;
                break;
            }
        }
    }
    EXPECT_GT(subjectStart, twelveEnd + 4);
}

TEST(InteractiveRebaseSheet, Screens)
{
    InteractiveRebaseSheet sheet(range(6));
    // The plan to be drawn is A pick, B squash, C pick, D dropped, E reword and F pick. E stays
    // selected, so its message is the one on show.
    sheet.selectStep(1);
    sheet.setAction(Action::squash);
    sheet.selectStep(3);
    sheet.setAction(Action::drop);
    sheet.selectStep(4);
    sheet.setAction(Action::reword);
    render(sheet, QStringLiteral("interactive-rebase-sheet"),
           QSize(InteractiveRebaseSheet::idealWidth, InteractiveRebaseSheet::idealHeight));
    render(sheet, QStringLiteral("interactive-rebase-sheet"),
           QSize(InteractiveRebaseSheet::minimumWidth, InteractiveRebaseSheet::minimumHeight));
    InteractiveRebaseSheet refused(range(2));
    // A fixup on the first row has nothing before it, which puts the refused state with its
    // problem line on the picture.
    refused.setAction(Action::fixup);
    render(refused, QStringLiteral("interactive-rebase-sheet-refused"),
           QSize(InteractiveRebaseSheet::minimumWidth, InteractiveRebaseSheet::minimumHeight));
}

} // namespace
} // namespace brindlemoor
