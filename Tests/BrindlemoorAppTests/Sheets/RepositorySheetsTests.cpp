// The clone, create-repository and add-worktree sheets filled by key events: the folder each proposes
// and hands on, when its confirm button is enabled, what Return, Escape and the folder chooser do,
// the walk of Tab through the controls, and the screens at their width in light and dark.

#include "Sheets/AddWorktreeSheet.h"
#include "Sheets/CloneRepositorySheet.h"
#include "Sheets/CreateRepositorySheet.h"

#include "ScreenCapture.h"
#include "ShownWindows.h"
#include "State/StateTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Replaces the field's text as a person does: select all, then type (a control character can only
// be pasted).
void fillField(QLineEdit *field, const QString &text)
{
    // Focus stays in the field afterwards, so a pressInSheet call that follows sends its key from
    // here.
    field->setFocus();
    // With the whole text selected, the first character typed overwrites it, and a single
    // Backspace empties the field, which is how an empty text is entered below.
    field->selectAll();
    // QLineEdit::insert also deletes the selection before it inserts, so this branch replaces the
    // old text just as typing does.
    if (text.contains(u'\t'))
        field->insert(text);
    else if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Sends the key to whatever holds the focus, or to the sheet when nothing does. A key that the
// focused widget ignores travels up through its parents, which is how Return or Escape pressed in
// a field can reach the dialog.
void pressInSheet(QWidget *sheet, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : sheet;
    QTest::keyClick(target, key);
}

// Gives the tests a shown parent window for their sheets. The sheets are locals of the test
// bodies, so they are destroyed before this window and have left its list of children by the time
// it goes.
class RepositorySheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(700, 500);
        window.show();
    }
    template <class Sheet>
    void show(Sheet &sheet)
    {
        // ASSERT_TRUE returns from this helper alone: a failure is recorded, but the calling test
        // body carries on.
        ASSERT_TRUE(test::openModal(sheet));
    }
    QWidget window;
};

TEST_F(RepositorySheets, CloneNamesTheFolderAfterTheAddressAndRefusesWhatCannotBeOne)
{
    // Opened without an address, the sheet still shows a target line, with "repository" as the
    // folder name, while Clone stays disabled.
    CloneRepositorySheet sheet(QString(), QStringLiteral("/work/src"), &window);
    QSignalSpy cloned(&sheet, &CloneRepositorySheet::cloneRequested);
    show(sheet);
    EXPECT_EQ(sheet.targetLine(), QStringLiteral("Target: /work/src/repository"));
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    // Return must not get past the disabled button, so the spy has to stay empty.
    pressInSheet(&sheet, Qt::Key_Return);
    EXPECT_TRUE(cloned.isEmpty());

    const struct {
        QString address;
        QString target; // empty: refused
    } cases[] = {
        {QStringLiteral("https://example.com/org/repo.git"), QStringLiteral("/work/src/repo")},
        {QStringLiteral("  git@example.com:org/tool.git  "), QStringLiteral("/work/src/tool")},
        {QStringLiteral("https://example.com/org/repo.GIT/"), QStringLiteral("/work/src/repo.GIT")},
        {QStringLiteral("https://example.com/org/.git"), QString()},
        {QStringLiteral("https://example.com/org/-rf"), QString()},
        {QStringLiteral("https://example.com/org/.."), QString()},
        {QStringLiteral("https://example.com/org/bad\tname"), QString()},
    };
    for (const auto &item : cases) {
        fillField(sheet.addressField(), item.address);
        if (item.target.isEmpty()) {
            // A refusal shows in three ways: the button is off, a reason is displayed, and Return
            // emits nothing.
            EXPECT_FALSE(sheet.confirmButton()->isEnabled()) << item.address.toStdString();
            EXPECT_FALSE(sheet.problemText().isEmpty()) << item.address.toStdString();
            pressInSheet(&sheet, Qt::Key_Return);
            EXPECT_TRUE(cloned.isEmpty()) << item.address.toStdString();
            continue;
        }
        EXPECT_EQ(sheet.targetLine(), QStringLiteral("Target: ") + item.target);
        EXPECT_TRUE(sheet.problemText().isEmpty());
        pressInSheet(&sheet, Qt::Key_Return);
        ASSERT_EQ(cloned.size(), 1) << item.address.toStdString();
        // The address handed on loses its outer spaces but keeps ".git"; the ending is dropped for
        // the folder name only.
        EXPECT_EQ(cloned.first().at(0).toString(), item.address.trimmed());
        EXPECT_EQ(cloned.first().at(1).toString(), item.target);
        EXPECT_TRUE(sheet.isVisible()) << "the presenter ends the sheet, not the sheet itself";
        // Emptying the spy lets the next case expect exactly one signal, or none if it is refused.
        cloned.clear();
    }

    // The parent as typed, spaces included; a relative one lies in the home folder.
    fillField(sheet.addressField(), QStringLiteral("https://example.com/app.git"));
    fillField(sheet.parentField(), QStringLiteral("code "));
    EXPECT_EQ(sheet.targetLine(), QStringLiteral("Target: ") + QDir::homePath() + QStringLiteral("/code /app"));
    // The last address in the table was refused, so the spy is still empty and the one signal
    // counted here comes from this click.
    sheet.confirmButton()->click();
    ASSERT_EQ(cloned.size(), 1);
    EXPECT_EQ(cloned.first().at(1).toString(), QDir::homePath() + QStringLiteral("/code /app"));
    // An empty parent resolves like a relative one with nothing in it, so the target lies directly
    // in the home folder.
    fillField(sheet.parentField(), QString());
    EXPECT_EQ(sheet.targetLine(), QStringLiteral("Target: ") + QDir::homePath() + QStringLiteral("/app"));
    EXPECT_TRUE(sheet.confirmButton()->isEnabled()) << "an empty parent does not disable Clone";

    // The folder chooser: cancelled it changes nothing, chosen it replaces the whole field.
    QList<std::optional<QString>> answers{std::nullopt, QStringLiteral("/srv/picked")};
    // Answers are handed out in order, with nullopt for a cancelled chooser. takeFirst needs a
    // non-empty list, so there must be one answer for each click on the button, and the list must
    // outlive those clicks because it is captured by reference.
    sheet.setFolderChooser([&](QWidget *) { return answers.takeFirst(); });
    fillField(sheet.parentField(), QStringLiteral("/keep"));
    auto *browse = sheet.findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    // The button is picked by its label, ellipsis included; the direct child found above is just a
    // starting value.
    for (QPushButton *button : sheet.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Browse…"))
            browse = button;
    // This click takes the nullopt and must leave "/keep" alone; the next one takes "/srv/picked",
    // which has to replace the old path rather than be added to it.
    browse->click();
    EXPECT_EQ(sheet.parentField()->text(), QStringLiteral("/keep"));
    browse->click();
    EXPECT_EQ(sheet.parentField()->text(), QStringLiteral("/srv/picked"));

    QSignalSpy rejected(&sheet, &QDialog::rejected);
    pressInSheet(&sheet, Qt::Key_Escape);
    EXPECT_EQ(rejected.size(), 1);
}

TEST_F(RepositorySheets, CreateJoinsTheTrimmedNameToTheParentAndFallsBackToMainOnlyForAnEmptyBranch)
{
    CreateRepositorySheet sheet(&window);
    QSignalSpy created(&sheet, &CreateRepositorySheet::createRequested);
    show(sheet);
    // The parent proposed before anything is typed: the workspace folder in the home folder.
    const QString workspace = QDir::homePath() + QStringLiteral("/workspace");
    EXPECT_EQ(sheet.parentField()->text(), workspace);
    EXPECT_EQ(sheet.branchField()->text(), QStringLiteral("main"));
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    // Spaces alone trim to an empty name, so the button stays disabled as it does for an untouched
    // field.
    fillField(sheet.nameField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());

    // The name is trimmed, the branch is not: "  demo  " gives the folder demo, but a branch of
    // one space is handed on as that space, and only an empty one becomes main. The parent
    // "projects/new" is taken from the home folder, and an empty parent is the home folder itself.
    const struct {
        QString name;
        QString parent;
        QString branch;
        QString folder;
        QString handedBranch;
    } cases[] = {
        {QStringLiteral("  demo  "), workspace, QStringLiteral("main"), workspace + QStringLiteral("/demo"),
         QStringLiteral("main")},
        {QStringLiteral("demo"), workspace, QString(), workspace + QStringLiteral("/demo"), QStringLiteral("main")},
        {QStringLiteral("demo"), workspace, QStringLiteral(" "), workspace + QStringLiteral("/demo"), QStringLiteral(" ")},
        {QStringLiteral("demo"), QStringLiteral("projects/new"), QStringLiteral("trunk"),
         QDir::homePath() + QStringLiteral("/projects/new/demo"), QStringLiteral("trunk")},
        {QStringLiteral("demo"), QString(), QStringLiteral("main"), QDir::homePath() + QStringLiteral("/demo"),
         QStringLiteral("main")},
    };
    for (const auto &item : cases) {
        fillField(sheet.nameField(), item.name);
        fillField(sheet.parentField(), item.parent);
        fillField(sheet.branchField(), item.branch);
        // fillField left the focus in the branch field; moving it back makes Return start from the
        // name in each case.
        sheet.nameField()->setFocus();
        pressInSheet(&sheet, Qt::Key_Return);
        ASSERT_EQ(created.size(), 1) << item.name.toStdString() << " in " << item.parent.toStdString();
        EXPECT_EQ(created.first().at(0).toString(), item.folder);
        EXPECT_EQ(created.first().at(1).toString(), item.handedBranch);
        created.clear();
    }
    // A name must be a single folder: "..", one with a slash and one with a leading dash are
    // refused, each with a reason on show.
    for (const QString &refused : {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("-x")}) {
        fillField(sheet.nameField(), refused);
        EXPECT_FALSE(sheet.confirmButton()->isEnabled()) << refused.toStdString();
        EXPECT_FALSE(sheet.problemText().isEmpty());
    }
    // A good name has to clear the reason left by the last refused one.
    fillField(sheet.nameField(), QStringLiteral("fine"));
    EXPECT_TRUE(sheet.problemText().isEmpty());
}

TEST_F(RepositorySheets, AddWorktreeProposesASiblingFolderUntilTheFolderIsEdited)
{
    AddWorktreeSheet sheet(QStringLiteral("/work/code/app"), &window);
    QSignalSpy added(&sheet, &AddWorktreeSheet::addRequested);
    show(sheet);
    EXPECT_TRUE(sheet.folderField()->text().isEmpty());
    EXPECT_TRUE(sheet.createBranchToggle()->isChecked());
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());

    sheet.branchField()->setFocus();
    // The proposal is the repository's path, a dash, and the branch with its slashes turned into
    // dashes, so feature/login lands beside app as app-feature-login and not in a nested folder.
    QTest::keyClicks(sheet.branchField(), QStringLiteral("feature/login"));
    EXPECT_EQ(sheet.folderField()->text(), QStringLiteral("/work/code/app-feature-login"));
    // The trailing space is carried into the proposed folder while typing, but both the folder and
    // the branch are trimmed when they are handed on.
    fillField(sheet.branchField(), QStringLiteral("team/feature/login "));
    EXPECT_EQ(sheet.folderField()->text(), QStringLiteral("/work/code/app-team-feature-login "));
    pressInSheet(&sheet, Qt::Key_Return);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().at(0).toString(), QStringLiteral("/work/code/app-team-feature-login"));
    EXPECT_EQ(added.first().at(1).toString(), QStringLiteral("team/feature/login"));
    EXPECT_EQ(added.first().at(2).toBool(), true);
    added.clear();

    // Without a branch the proposal shrinks to "app-" and is not empty, so a filled folder alone
    // must not enable the button.
    fillField(sheet.branchField(), QString());
    EXPECT_EQ(sheet.folderField()->text(), QStringLiteral("/work/code/app-"));
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());

    // One keystroke in the folder and it no longer follows the branch, even typed back as proposed.
    fillField(sheet.branchField(), QStringLiteral("x"));
    sheet.folderField()->setFocus();
    // Moves the cursor to the end without selecting, so Backspace removes just the final x:
    // "app-x" becomes "app-" and then "app-x" again.
    sheet.folderField()->end(false);
    QTest::keyClick(sheet.folderField(), Qt::Key_Backspace);
    QTest::keyClicks(sheet.folderField(), QStringLiteral("x"));
    fillField(sheet.branchField(), QStringLiteral("other"));
    EXPECT_EQ(sheet.folderField()->text(), QStringLiteral("/work/code/app-x"));

    // A relative folder starts from /work/code, the folder that holds the repository, and not from
    // the home folder as in the other sheets. "~" is an ordinary name here, and three spaces trim
    // to nothing, which leaves /work/code itself.
    const struct {
        QString folder;
        QString handed;
    } folders[] = {
        {QStringLiteral("wt/login"), QStringLiteral("/work/code/wt/login")},
        {QStringLiteral("  /elsewhere/wt  "), QStringLiteral("/elsewhere/wt")},
        {QStringLiteral("~/wt"), QStringLiteral("/work/code/~/wt")},
        {QStringLiteral("   "), QStringLiteral("/work/code")},
    };
    sheet.createBranchToggle()->setFocus();
    // Space unticks the focused check box, so the third signal argument must be false for the
    // folders that follow.
    QTest::keyClick(sheet.createBranchToggle(), Qt::Key_Space);
    EXPECT_FALSE(sheet.createBranchToggle()->isChecked());
    for (const auto &item : folders) {
        fillField(sheet.folderField(), item.folder);
        EXPECT_TRUE(sheet.confirmButton()->isEnabled()) << item.folder.toStdString();
        pressInSheet(&sheet, Qt::Key_Return);
        ASSERT_EQ(added.size(), 1) << item.folder.toStdString();
        EXPECT_EQ(added.first().at(0).toString(), item.handed);
        EXPECT_EQ(added.first().at(2).toBool(), false);
        added.clear();
    }
    // A truly empty folder disables the button, unlike the three spaces above. The new branch
    // typed next must not bring a proposal back.
    fillField(sheet.folderField(), QString());
    EXPECT_FALSE(sheet.confirmButton()->isEnabled()) << "an emptied folder stays the person's";
    fillField(sheet.branchField(), QStringLiteral("again"));
    EXPECT_TRUE(sheet.folderField()->text().isEmpty());
}

// Tab reaches every control once, each with a name a screen reader reads.
TEST_F(RepositorySheets, TabWalksEveryNamedControl)
{
    // The sheets are filled in so that their confirm buttons are enabled: Tab passes over a
    // disabled widget, yet the list of controls below does not leave disabled ones out.
    CloneRepositorySheet clone(QStringLiteral("https://example.com/a.git"), QStringLiteral("/w"), &window);
    CreateRepositorySheet create(&window);
    create.nameField()->setText(QStringLiteral("x"));
    AddWorktreeSheet add(QStringLiteral("/w/app"), &window);
    add.branchField()->setText(QStringLiteral("x"));
    for (QDialog *sheet : {static_cast<QDialog *>(&clone), static_cast<QDialog *>(&create), static_cast<QDialog *>(&add)}) {
        ASSERT_TRUE(test::openModal(*sheet));
        QList<QWidget *> controls;
        // isVisible is true only once the sheet is open, so the list is gathered after openModal.
        for (QWidget *child : sheet->findChildren<QWidget *>())
            if (child->focusPolicy() & Qt::TabFocus && child->isVisible())
                controls.append(child);
        QList<QWidget *> reached;
        controls.first()->setFocus(Qt::TabFocusReason);
        // Tab is pressed as often as there are controls. With n stops recorded and n controls that
        // must all be among them, no control can have been visited twice. The walk wraps round, so
        // it may start at any of them.
        for (int i = 0; i < controls.size(); ++i) {
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_FALSE(focused->accessibleName().isEmpty()) << sheet->windowTitle().toStdString();
            reached.append(focused);
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        for (QWidget *control : controls)
            EXPECT_TRUE(reached.contains(control)) << sheet->windowTitle().toStdString() << ": "
                                                   << control->accessibleName().toStdString();
        // Ends this modal sheet before the next one opens and needs the focus.
        sheet->reject();
    }
}

TEST_F(RepositorySheets, RenderAtTheirWidthWithLongNamesElided)
{
    const QString longFolder =
        QStringLiteral("/home/someone/projects/a-rather-long-folder-name/with/many/levels/that/cannot/fit/on/one/line");
    CloneRepositorySheet clone(QStringLiteral("https://git.example.com/an-organisation-with-a-long-name/"
                                              "a-repository-with-an-even-longer-name-than-that.git"),
                               longFolder, &window);
    // An address ending in "-bad" is refused, so this second clone sheet is captured with its
    // problem text showing.
    CloneRepositorySheet refused(QStringLiteral("https://example.com/org/-bad"), QStringLiteral("/w"), &window);
    CreateRepositorySheet create(&window);
    create.nameField()->setText(QStringLiteral("a-new-repository-whose-name-goes-on-and-on-past-the-field"));
    create.parentField()->setText(longFolder);
    AddWorktreeSheet add(longFolder, &window);
    add.branchField()->setText(QStringLiteral("feature/a-branch-name-that-keeps-going-well-beyond-the-field"));
    const QList<std::pair<QDialog *, QString>> sheets{{&clone, QStringLiteral("sheet-clone")},
                                                      {&refused, QStringLiteral("sheet-clone-refused")},
                                                      {&create, QStringLiteral("sheet-create-repository")},
                                                      {&add, QStringLiteral("sheet-add-worktree")}};
    for (const auto &[sheet, name] : sheets) {
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // Lets pending layout and paint events run before the sheet is measured.
        QApplication::processEvents();
        EXPECT_LE(sheet->width(), 460) << name.toStdString();
        EXPECT_TRUE(test::layoutFaults(*sheet).isEmpty())
            << name.toStdString() << ": " << test::layoutFaults(*sheet).join(QLatin1Char('\n')).toStdString();
        // Two screens are expected for each sheet, one light and one dark.
        EXPECT_EQ(test::saveScreens(*sheet, name, sheet->size()).size(), 2) << name.toStdString();
        sheet->hide();
    }
}

} // namespace
} // namespace brindlemoor
