// The conflict resolver on real conflicts: a text file of two hunks chosen, reset and saved, the
// marker question, a CRLF file edited by hand, a file that is not UTF-8, binary, deleted-on-one-side
// and executable-bit conflicts resolved through the sheet, and a failed save that keeps every choice.

#include "MainWindow/MainWindowController.h"
#include "Commands/CommitCommands.h"
#include "MainWindow/OperationBanner.h"
#include "Commands/SheetPresenter.h"
#include "Sheets/ConflictResolverSheet.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Theme/PlainTextView.h"

#include "Git/GitRunner.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using Choice = ConflictHunkChoice;

// Ends each part with `ending`, the last one too, so {"a", "b"} with "\r\n" gives "a\r\nb\r\n".
// Expected file contents are built with it as well, which means a lost or doubled final line
// ending fails the comparison.
QByteArray lines(std::initializer_list<const char *> parts, const QByteArray &ending = "\n")
{
    QByteArray text;
    for (const char *part : parts)
        text += QByteArray(part) + ending;
    return text;
}

// Builds a real merge conflict in a temporary repository and opens the resolver on it. `conflict`
// must run before `open`, since it is what creates the window whose commands present the sheet.
// After a save, tests wait with `sheetEnded` before they read the file or the index.
class ConflictResolver : public test::WindowFixture {
protected:
    // Commits `base`, then `theirs` on a branch and `ours` here, and merges; a null side deletes the file.
    void conflict(const QString &path, const QByteArray &base, const std::optional<QByteArray> &ours,
                  const std::optional<QByteArray> &theirs, bool oursExecutable = false)
    {
        // The base is committed before the branch exists, so both sides descend from it and the
        // merge has a common version to compare them with.
        repository.commitFile(path, base, QStringLiteral("base"));
        const QString here = repository.currentBranch();
        repository.createBranch(QStringLiteral("incoming"));
        repository.checkout(QStringLiteral("incoming"));
        commitSide(path, theirs, false, QStringLiteral("theirs"));
        repository.checkout(here);
        // A commit on this side as well makes the histories diverge. Without it the merge would
        // fast-forward, exit with 0 and leave nothing to resolve.
        commitSide(path, ours, oursExecutable, QStringLiteral("ours"));
        // git merge exits with a code other than 0 when it stops on a conflict, so here that is
        // the wanted result.
        ASSERT_NE(repository.gitAtNextDate({QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("incoming")}).exitCode, 0);
        // The window opens only after the merge has stopped, so it starts on a repository that is
        // already in conflict.
        openWindow();
    }
    void commitSide(const QString &path, const std::optional<QByteArray> &content, bool executable, const QString &message)
    {
        // `git rm` removes the file and stages the removal in one step, so the commit below works
        // the same way for both branches.
        if (!content) {
            repository.git({QStringLiteral("rm"), QStringLiteral("-q"), path});
        } else {
            repository.writeFile(path, *content);
            repository.git({QStringLiteral("add"), path});
            // Sets the mode in the index, so the commit records the file as executable without
            // relying on the permissions on disk.
            if (executable)
                repository.git({QStringLiteral("update-index"), QStringLiteral("--chmod=+x"), path});
        }
        repository.gitAtNextDate({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
        // Brings the file on disk in line with the mode just committed. Otherwise git could see a
        // mode change in the working copy before the merge.
        if (executable)
            QFile::setPermissions(repository.filePath(path), QFile::permissions(repository.filePath(path)) | QFile::ExeOwner);
    }
    // Opens the sheet through the command and waits until it has loaded, because loading finishes
    // later than the call. The checks here are EXPECT, as a fatal assertion cannot be used in a
    // function that returns a value. Callers therefore assert the pointer themselves before using
    // it.
    ConflictResolverSheet *open(const QString &path)
    {
        CommitCommands::resolveConflict(window->commands(), path);
        auto *sheet = qobject_cast<ConflictResolverSheet *>(window->sheets()->activeSheet());
        EXPECT_TRUE(sheet);
        EXPECT_TRUE(sheet && eventually([&] { return sheet->isLoaded(); }));
        return sheet;
    }
    // Asks git's index rather than the app which paths are still in conflict. An empty answer
    // means that the resolution was really staged.
    [[nodiscard]] QString unmerged() const
    {
        return repository.gitText({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")});
    }
    // Polls, because a save runs git and the sheet goes only when that has succeeded. A sheet that
    // stays open makes this return false.
    [[nodiscard]] bool sheetEnded() const
    {
        return eventually([&] { return window->sheets()->activeSheet() == nullptr; });
    }

};

const QByteArray tenLines = lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});

TEST_F(ConflictResolver, TextHunksAreChosenResetAndSavedAfterTheMarkerQuestion)
{
    conflict(QStringLiteral("f.txt"), tenLines, lines({"1", "2 ours", "3", "4", "5", "6", "7", "8", "9 ours", "10"}),
             lines({"1", "2 theirs", "3", "4", "5", "6", "7", "8", "9 theirs", "10"}));
    ConflictResolverSheet *sheet = open(QStringLiteral("f.txt"));
    ASSERT_TRUE(sheet);
    // Fatal, because the cards are indexed with 0 and 1 from here on.
    ASSERT_EQ(sheet->hunkCards().size(), 2);
    EXPECT_EQ(sheet->progressLine()->text(), QStringLiteral("2 of 2 conflicts open"));
    // The markers are labelled "ours" and "theirs", where git's own merge would write HEAD and the
    // branch name. With no choice made yet, the result shows each hunk with both sides.
    EXPECT_TRUE(sheet->resultEditor()->text().contains(QStringLiteral("<<<<<<< ours\n2 ours\n=======\n2 theirs\n>>>>>>> theirs\n")));
    // Pane 0 holds the base, the text before either side changed it.
    EXPECT_EQ(sheet->sourcePane(0)->text(), QString::fromUtf8(tenLines));
    EXPECT_EQ(sheet->hunkCards()[0]->oursPreview(), QStringLiteral("2 ours\n"));
    EXPECT_EQ(sheet->mergeToolButton()->text(), QStringLiteral("Open in Merge Tool (git mergetool)…"));

    // Saving with open hunks asks first; keeping on editing writes nothing.
    harness.confirmer->answers = {1};
    // Return on the sheet acts as Save. The queued answer 1 picks the button that goes back to
    // editing.
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts[0].message, QStringLiteral("The result still contains conflict markers"));
    EXPECT_EQ(harness.confirmer->alerts[0].informativeText,
              QStringLiteral("Lines starting with <<<<<<< or >>>>>>> remain. Saving marks 'f.txt' as resolved as-is "
                             "(undoable via Ctrl+Alt+Z)."));
    EXPECT_EQ(window->sheets()->activeSheet(), sheet);
    // The path is still unmerged in the index, so the declined save staged nothing.
    EXPECT_EQ(unmerged(), QStringLiteral("f.txt"));

    // The two hunks get opposite orders to show that each is built from its own choice: "2 ours"
    // then "2 theirs" in the first, "9 theirs" then "9 ours" in the second.
    sheet->hunkCards()[0]->segment(Choice::bothOursFirst)->click();
    sheet->hunkCards()[1]->segment(Choice::bothTheirsFirst)->click();
    EXPECT_EQ(sheet->progressLine()->text(), QStringLiteral("All 2 conflicts chosen"));
    EXPECT_TRUE(sheet->resultEditor()->text().startsWith(QStringLiteral("1\n2 ours\n2 theirs\n3\n")));
    EXPECT_TRUE(sheet->resultEditor()->text().endsWith(QStringLiteral("9 theirs\n9 ours\n10\n")));
    // Reset opens a hunk again; "All…" chooses for every hunk.
    sheet->hunkCards()[1]->resetButton()->click();
    EXPECT_EQ(sheet->progressLine()->text(), QStringLiteral("1 of 2 conflicts open"));
    EXPECT_FALSE(sheet->hunkCards()[1]->isChosen());
    // The enum value serves as the position in the menu, so the order of the menu's actions has to
    // match the order of `ConflictHunkChoice`.
    sheet->applyAllButton()->menu()->actions()[int(Choice::theirs)]->trigger();
    EXPECT_TRUE(sheet->hunkCards()[0]->segment(Choice::theirs)->isChecked());
    sheet->hunkCards()[1]->segment(Choice::ours)->click();

    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(harness.confirmer->alerts.size(), 1) << "nothing left to ask about";
    ASSERT_TRUE(sheetEnded());
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Resolve f.txt")), QStringLiteral("Resolve f.txt succeeded"));
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")),
              lines({"1", "2 theirs", "3", "4", "5", "6", "7", "8", "9 ours", "10"}));
    EXPECT_TRUE(unmerged().isEmpty());
}

TEST_F(ConflictResolver, ACRLFFileEditedByHandIsSavedWithCRLF)
{
    conflict(QStringLiteral("w.txt"), lines({"a", "b", "c"}, "\r\n"), lines({"a", "b ours", "c"}, "\r\n"),
             lines({"a", "b theirs", "c"}, "\r\n"));
    ConflictResolverSheet *sheet = open(QStringLiteral("w.txt"));
    ASSERT_TRUE(sheet);
    // Chooses the hunk first, so the typed text is added to a result without markers and the later
    // save has nothing to ask about.
    sheet->applyAll(Choice::bothOursFirst);
    PlainTextView *result = sheet->resultEditor();
    // The result ends with a line ending, so the end of the text is an empty last line and the
    // typing starts there instead of lengthening "c".
    result->moveCursor(QTextCursor::End);
    QTest::keyClicks(result, QStringLiteral("typed"));
    EXPECT_TRUE(sheet->isResultEdited());
    // `isVisibleTo` asks whether the note would show if the sheet did, so the check doesn't depend
    // on the sheet being on screen.
    EXPECT_TRUE(sheet->editedNote()->isVisibleTo(sheet));
    // A choice again throws the typed text away.
    sheet->hunkCards()[0]->segment(Choice::ours)->click();
    EXPECT_FALSE(sheet->isResultEdited());
    EXPECT_FALSE(sheet->editedNote()->isVisibleTo(sheet));
    EXPECT_FALSE(result->text().contains(QStringLiteral("typed")));
    // The choice has rebuilt the result, so the cursor is placed at the end again before typing.
    result->moveCursor(QTextCursor::End);
    QTest::keyClicks(result, QStringLiteral("d"));
    // Sent to the editor, Return adds a line ending to the text. Only on the sheet itself does it
    // save.
    QTest::keyClick(result, Qt::Key_Return);
    sheet->saveButton()->click();
    ASSERT_TRUE(sheetEnded());
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Resolve w.txt")), QStringLiteral("Resolve w.txt succeeded"));
    // The typed line ends in CRLF like the loaded ones: "d" and Return become "d\r\n" in the file,
    // though the editor's text uses plain "\n".
    EXPECT_EQ(repository.readFile(QStringLiteral("w.txt")), lines({"a", "b ours", "c", "d"}, "\r\n"));
}

TEST_F(ConflictResolver, AFileThatIsNotUTF8IsResolvedBySidesAndSavedByteForByte)
{
    // The bytes 0xE9 and 0xEF would each have to be followed by continuation bytes in UTF-8. Here
    // a newline, a space or a letter follows, so decoding fails on all three versions.
    conflict(QStringLiteral("l.txt"), "caf\xe9\nna\xefve\n", QByteArray("caf\xe9 ours\nna\xefve\n"),
             QByteArray("caf\xe9 theirs\nna\xefve\n"));
    ConflictResolverSheet *sheet = open(QStringLiteral("l.txt"));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isUTF8());
    EXPECT_TRUE(sheet->notUTF8Note()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->resultEditor()->isEditable());
    // The shown text has lost the original bytes to replacement characters. Saving it would write
    // those characters into the file, which is why the editor is read-only and the saved bytes
    // must come from the sides.
    EXPECT_TRUE(sheet->resultEditor()->text().contains(QChar::ReplacementCharacter));
    sheet->resultEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(sheet->resultEditor(), QStringLiteral("x"));
    // The key press before this leaves no trace, so the file can only be resolved by choosing
    // sides.
    EXPECT_FALSE(sheet->isResultEdited());
    sheet->hunkCards()[0]->segment(Choice::theirs)->click();
    sheet->saveButton()->click();
    ASSERT_TRUE(sheetEnded());
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Resolve l.txt")), QStringLiteral("Resolve l.txt succeeded"));
    // The second line was in no conflict, yet its 0xEF must come through unchanged too.
    EXPECT_EQ(repository.readFile(QStringLiteral("l.txt")), QByteArray("caf\xe9 theirs\nna\xefve\n"));
}

TEST_F(ConflictResolver, BinaryAndDeletedFilesAreResolvedWholeWithOneSide)
{
    // The length is given because a QByteArray made from a plain C string stops at the first NUL:
    // 3 bytes, the NUL and 6 more make 10. The NUL is also what makes git treat the file as
    // binary.
    const QByteArray theirsBinary("bin\0theirs", 10);
    repository.commitFile(QStringLiteral("keep.txt"), "k\n", QStringLiteral("start"));
    conflict(QStringLiteral("b.bin"), QByteArray("bin\0base", 8), QByteArray("bin\0ours", 8), theirsBinary);
    // Opened as the window opens it: from the banner over the working copy.
    window->resize(1200, 800);
    // `isVisible` on the banner's button below is true only while the window and all parents in
    // between are shown.
    window->show();
    state->selectSection(WorkspaceSection::of(WorkspaceSection::Kind::workingCopy));
    OperationBanner *banner = window->workingCopyOperationBanner();
    ASSERT_TRUE(banner);
    // The banner learns of the stopped merge from a status read that finishes later, so its button
    // is awaited.
    ASSERT_TRUE(eventually([&] { return banner->resolveButton()->isVisible(); }));
    banner->resolveButton()->click();
    // This way in bypasses `open`, so the cast and the wait for loading are repeated here.
    auto *sheet = qobject_cast<ConflictResolverSheet *>(window->sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(eventually([&] { return sheet->isLoaded(); }));
    EXPECT_EQ(sheet->messageLine()->text(), QString());
    // A binary conflict has no merged text to save. The sheet offers whole sides in place of Save.
    EXPECT_FALSE(sheet->saveButton()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->useTheirsButton()->isVisibleTo(sheet));
    test::saveScreens(*sheet, QStringLiteral("conflict-resolver-binary"),
                      QSize(ConflictResolverSheet::minimumWidth, ConflictResolverSheet::minimumHeight));
    sheet->useTheirsButton()->click();
    ASSERT_TRUE(sheetEnded());
    // Taking a whole side is recorded under the name of the side, while a text save is recorded
    // under the name of the file.
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Resolve using Theirs")),
              QStringLiteral("Resolve using Theirs succeeded"));
    EXPECT_EQ(repository.readFile(QStringLiteral("b.bin")), theirsBinary);
    EXPECT_TRUE(unmerged().isEmpty());
}

TEST_F(ConflictResolver, AFileDeletedByTheirsGoesWhenTheirsIsChosen)
{
    // No content for theirs means that the incoming branch deletes the file while this one changes
    // it.
    conflict(QStringLiteral("d.txt"), tenLines, lines({"changed"}), std::nullopt);
    ConflictResolverSheet *sheet = open(QStringLiteral("d.txt"));
    ASSERT_TRUE(sheet);
    // With one side gone there are no two texts to split into hunks, so no document is made and
    // Save stays hidden, as for binary files.
    EXPECT_FALSE(sheet->document().has_value());
    EXPECT_FALSE(sheet->saveButton()->isVisibleTo(sheet));
    sheet->useTheirsButton()->click();
    ASSERT_TRUE(sheetEnded());
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Resolve using Theirs")),
              QStringLiteral("Resolve using Theirs succeeded"));
    EXPECT_FALSE(QFile::exists(repository.filePath(QStringLiteral("d.txt"))));
    EXPECT_TRUE(unmerged().isEmpty());
    // Checks the index too, since a file removed only from disk would still be tracked.
    EXPECT_TRUE(repository.gitText({QStringLiteral("ls-files"), QStringLiteral("d.txt")}).isEmpty());
}

TEST_F(ConflictResolver, TheExecutableBitOfOurSideSurvivesTheSave)
{
    // Only our side gets the executable bit. Base and theirs are ordinary files, so the bit can
    // come from nowhere else.
    conflict(QStringLiteral("run.sh"), lines({"#!/bin/sh", "echo base"}), lines({"#!/bin/sh", "echo ours"}),
             lines({"#!/bin/sh", "echo theirs"}), true);
    ConflictResolverSheet *sheet = open(QStringLiteral("run.sh"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->document().has_value());
    // The content is taken from theirs on purpose: choosing their text must not bring their file
    // mode with it.
    sheet->applyAll(Choice::theirs);
    sheet->saveButton()->click();
    ASSERT_TRUE(sheetEnded());
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Resolve run.sh")), QStringLiteral("Resolve run.sh succeeded"));
    EXPECT_EQ(repository.readFile(QStringLiteral("run.sh")), lines({"#!/bin/sh", "echo theirs"}));
    // The staged mode and, below, the permissions on disk are checked apart, since a save could
    // keep one and lose the other.
    EXPECT_TRUE(repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("run.sh")})
                    .startsWith(QStringLiteral("100755 ")));
    EXPECT_TRUE(QFileInfo(repository.filePath(QStringLiteral("run.sh"))).isExecutable());
}

TEST_F(ConflictResolver, AFailedSaveKeepsTheSheetWithItsChoicesAndEditsAndSaysWhy)
{
    conflict(QStringLiteral("f.txt"), tenLines, lines({"1", "2 ours", "3", "4", "5", "6", "7", "8", "9 ours", "10"}),
             lines({"1", "2 theirs", "3", "4", "5", "6", "7", "8", "9 theirs", "10"}));
    ConflictResolverSheet *sheet = open(QStringLiteral("f.txt"));
    ASSERT_TRUE(sheet);
    sheet->applyAll(Choice::ours);
    // The hunks get different choices and the text is then edited, so losing any of the three
    // would change `contentToSave`.
    sheet->hunkCards()[1]->segment(Choice::theirs)->click();
    sheet->resultEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(sheet->resultEditor(), QStringLiteral("11"));
    // Taken before the failure and used twice: to show that the failed save changed nothing, and
    // as the file expected from the second one.
    const QByteArray expected = sheet->contentToSave();
    test::TemporaryDirectory folder(QStringLiteral("failing-git"));
    // Swapped in after loading, so the sheet read its conflict with the working git. The pattern
    // picks out commands with the argument "add", the step that stages the result.
    state->runner()->updateRuntimeConfiguration(test::writeGitThatFails(folder, R"(*" add "*)", false), std::nullopt, {});
    sheet->saveButton()->click();
    ASSERT_TRUE(eventually([&] { return sheet->saveErrorLine()->isVisibleTo(sheet); }));
    EXPECT_FALSE(sheet->saveErrorLine()->text().isEmpty());
    EXPECT_EQ(window->sheets()->activeSheet(), sheet);
    EXPECT_EQ(sheet->choices().size(), 2);
    EXPECT_TRUE(sheet->isResultEdited());
    EXPECT_EQ(sheet->contentToSave(), expected);

    // With the working git back, the same sheet saves as it stands. No choice or typing is
    // repeated.
    state->runner()->updateRuntimeConfiguration(test::gitExecutablePath(), std::nullopt, {});
    sheet->saveButton()->click();
    ASSERT_TRUE(sheetEnded());
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), expected);
    EXPECT_TRUE(unmerged().isEmpty());
}

TEST_F(ConflictResolver, Screens)
{
    conflict(QStringLiteral("src/parser.cpp"),
             lines({"int parse() {", "    return 0;", "}", "", "", "", "", "int other() {", "    return 1;", "}"}),
             lines({"int parse() {", "    return read(0);", "}", "", "", "", "", "int other() {", "    return 2;", "}"}),
             lines({"int parse() {", "    return scan(0, true);", "}", "", "", "", "", "int other() {", "    return 3;", "}"}));
    ConflictResolverSheet *sheet = open(QStringLiteral("src/parser.cpp"));
    ASSERT_TRUE(sheet);
    // One hunk is chosen and one left open, so the pictures show a card in each state.
    sheet->hunkCards()[0]->segment(Choice::theirs)->click();
    // The minimum size is where cut-off or overlapping controls would appear first.
    for (const QSize size : {QSize(ConflictResolverSheet::idealWidth, ConflictResolverSheet::idealHeight),
                             QSize(ConflictResolverSheet::minimumWidth, ConflictResolverSheet::minimumHeight)}) {
        EXPECT_EQ(test::saveScreens(*sheet, QStringLiteral("conflict-resolver-sheet"), size).size(), 2);
        // Gives the sheet the size just pictured before its layout is measured.
        sheet->resize(size);
        EXPECT_TRUE(test::layoutFaults(*sheet).isEmpty()) << test::layoutFaults(*sheet).join('\n').toStdString();
    }
    sheet->show();
    EXPECT_TRUE(test::unnamedControls(*sheet).isEmpty()) << test::unnamedControls(*sheet).join('\n').toStdString();
}

// Uses the sheet on its own, with a state in which no repository was opened. `isLoaded` turns true
// here too, so it means that loading has ended, not that it worked.
TEST(ConflictResolverSheet, WithoutARepositoryTheLoadErrorShows)
{
    test::StateHarness harness;
    auto state = harness.make();
    ConflictResolverSheet sheet(*state, QStringLiteral("f.txt"), harness.confirmer);
    ASSERT_TRUE(eventually([&] { return sheet.isLoaded(); }));
    EXPECT_EQ(sheet.messageLine()->text(), QStringLiteral("No repository is open."));
    EXPECT_FALSE(sheet.saveButton()->isVisibleTo(&sheet));
    // Escape only asks to be closed. No presenter owns this sheet, so the request is counted and
    // nothing acts on it.
    QSignalSpy closes(&sheet, &ConflictResolverSheet::closeRequested);
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(closes.size(), 1);
}

TEST(ConflictResolverSheet, SnippetsShowSixLinesAndSayWhenMoreFollow)
{
    struct Case {
        QByteArray bytes;
        QString shown;
    };
    // An empty side reads "(nothing)", a short snippet keeps its final newline, and seven ended
    // lines give the first six with "…" on a line of its own.
    const QList<Case> cases{
        {QByteArray(), QStringLiteral("(nothing)")},
        {lines({"1", "2", "3", "4", "5", "6"}), QStringLiteral("1\n2\n3\n4\n5\n6")},
        {lines({"1", "2", "3", "4", "5", "6", "7"}), QStringLiteral("1\n2\n3\n4\n5\n6\n…")},
        {QByteArray("1\n2\n3\n4\n5\n6\n7"), QStringLiteral("1\n2\n3\n4\n5\n6")},
        {QByteArray("one\n"), QStringLiteral("one\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConflictResolverSheet::snippetText(c.bytes), c.shown) << c.bytes.toStdString();
}

} // namespace
} // namespace brindlemoor
