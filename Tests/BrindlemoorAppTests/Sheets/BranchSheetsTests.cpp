// The push, branch picker and new-branch sheets on their own: what they preselect, what their keys
// and buttons report, what they refuse, and how they look.

#include "Sheets/BranchPickerSheet.h"
#include "Sheets/NewBranchSheet.h"
#include "Sheets/PushSheet.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Exercises the push, branch picker and new-branch sheets standing alone: what they know comes in
// through their constructors, and what the person decides comes out as signals. The tests send
// keys and clicks, record the signals with spies and read the rest through the sheets' accessors.
// Confirming or cancelling only reports and leaves the sheet open, so one sheet can be driven
// through several steps in a row. The last test draws the sheets with short and long names and
// checks their layout and accessible names.
const QString longName = QStringLiteral("feature/a-really-long-branch-name-that-goes-on-and-on-past-the-edge-of-the-sheet");

// Builds the full ref from the kind of branch: "develop" becomes refs/heads/develop, and
// "origin/main" marked remote becomes refs/remotes/origin/main. The remaining fields keep their
// defaults.
BranchInfo branch(const QString &name, bool remote = false)
{
    BranchInfo info;
    info.name = name;
    info.fullRefName = (remote ? QStringLiteral("refs/remotes/") : QStringLiteral("refs/heads/")) + name;
    info.isRemote = remote;
    return info;
}

// Fits the sheet to its content first, so the pictures and the layout check use its natural size.
// It hides the sheet again at the end, so a caller can change something and render the same sheet
// a second time. Failures are recorded without stopping, and the remaining sheets are still drawn.
void render(QDialog &sheet, const QString &name)
{
    sheet.adjustSize();
    EXPECT_EQ(test::saveScreens(sheet, name, sheet.size()).size(), 2) << name.toStdString();
    EXPECT_TRUE(test::layoutFaults(sheet).isEmpty()) << test::layoutFaults(sheet).join('\n').toStdString();
    sheet.show();
    EXPECT_TRUE(test::unnamedControls(sheet).isEmpty()) << test::unnamedControls(sheet).join('\n').toStdString();
    sheet.hide();
}

TEST(PushSheet, PreselectsOriginThenTheFirstRemoteAndTicksTheUpstreamOnlyWhereThereIsNone)
{
    struct Case {
        QStringList remotes;
        bool hasUpstream;
        QString selected;
    };
    // In the first row origin wins although it is listed second. In the second there is no origin,
    // so the first remote is taken. In the third "origin2" is not mistaken for origin, and the
    // first entry stays selected.
    const QList<Case> cases{
        {{QStringLiteral("upstream"), QStringLiteral("origin")}, false, QStringLiteral("origin")},
        {{QStringLiteral("upstream"), QStringLiteral("fork")}, true, QStringLiteral("upstream")},
        {{QStringLiteral("Origin"), QStringLiteral("origin2")}, true, QStringLiteral("Origin")},
    };
    for (const Case &c : cases) {
        PushSheet sheet(QStringLiteral("main"), c.remotes, c.hasUpstream);
        EXPECT_EQ(sheet.remoteChooser()->currentText(), c.selected);
        // A branch without an upstream gets the box ticked, so that a first push sets one; an
        // existing upstream leaves it clear.
        EXPECT_EQ(sheet.upstreamBox()->isChecked(), !c.hasUpstream);
        EXPECT_FALSE(sheet.tagsBox()->isChecked());
        EXPECT_EQ(sheet.forceMode(), PushForceMode::none);
    }
}

TEST(PushSheet, ModesChangeTheButtonAndWarningAndReturnPushesTheChoice)
{
    // Origin is listed second here, so the pushed remote checked below also shows that the
    // preselection, not the first entry, is what gets reported.
    PushSheet sheet(QStringLiteral("HEAD"), {QStringLiteral("fork"), QStringLiteral("origin")}, true);
    sheet.show();
    QSignalSpy pushes(&sheet, &PushSheet::pushRequested);
    struct Case {
        PushForceMode mode;
        const char *button;
        bool warned;
    };
    // The unforced mode comes last, so the loop also shows the warning disappearing after a forced
    // mode had brought it up.
    for (const Case &c : {Case{PushForceMode::force, "Force Push", true},
                          Case{PushForceMode::forceWithLease, "Force Push (Lease)", true},
                          Case{PushForceMode::none, "Push", false}}) {
        // Entries are found by the mode stored as their data, so the test does not depend on their
        // order or wording.
        sheet.modeChooser()->setCurrentIndex(sheet.modeChooser()->findData(int(c.mode)));
        EXPECT_EQ(sheet.confirmButton()->text(), QString::fromUtf8(c.button));
        // isVisible() is true only when the sheet itself is on screen, which is why the sheet is
        // shown before the loop.
        EXPECT_EQ(sheet.warningLine()->isVisible(), c.warned);
    }
    // The loop ended in the unforced mode, so force has to be chosen again before its text and
    // tint are read.
    sheet.modeChooser()->setCurrentIndex(sheet.modeChooser()->findData(int(PushForceMode::force)));
    EXPECT_TRUE(sheet.warningLine()->text().startsWith(QStringLiteral("Warning: unconditionally")));
    // The forced modes tint the button: red for force, orange for the lease.
    const QColor forceTint = sheet.confirmButton()->palette().color(QPalette::Button);
    sheet.modeChooser()->setCurrentIndex(sheet.modeChooser()->findData(int(PushForceMode::forceWithLease)));
    // Only the difference between the two tints is tested, so either shade can change as long as
    // the modes stay distinguishable.
    EXPECT_NE(sheet.confirmButton()->palette().color(QPalette::Button), forceTint);
    EXPECT_TRUE(sheet.warningLine()->text().startsWith(QStringLiteral("Safe force push")));

    sheet.tagsBox()->setChecked(true);
    // The key goes to the sheet itself and not to a particular control, so Return must confirm
    // from the sheet as a whole. The mode is still the lease chosen above.
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_EQ(pushes.size(), 1);
    // The signal carries remote, branch, mode, tags and upstream in that order. The first two are
    // optional strings and must be read as that type, since a QVariant holding another type could
    // yield an empty optional.
    EXPECT_EQ(pushes[0][0].value<std::optional<QString>>(), QStringLiteral("origin"));
    EXPECT_EQ(pushes[0][1].value<std::optional<QString>>(), QStringLiteral("HEAD"));
    EXPECT_EQ(pushes[0][2].value<PushForceMode>(), PushForceMode::forceWithLease);
    EXPECT_TRUE(pushes[0][3].toBool());
    // The upstream box started clear because the sheet was told that an upstream exists.
    EXPECT_FALSE(pushes[0][4].toBool());
    EXPECT_TRUE(sheet.isVisible()) << "the sheet never closes itself";
}

TEST(PushSheet, TabWalksEveryControlInOrder)
{
    PushSheet sheet(QStringLiteral("main"), {QStringLiteral("origin")}, true);
    sheet.show();
    sheet.remoteChooser()->setFocus();
    QStringList walked;
    // Each step notes the focused control before pressing Tab. The sixth Tab therefore leaves the
    // Push button and has to wrap round to the remote chooser, which the last check confirms.
    for (int step = 0; step < 6; ++step) {
        walked.append(sheet.focusWidget() ? sheet.focusWidget()->accessibleName() : QString());
        QTest::keyClick(sheet.focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, (QStringList{QStringLiteral("Remote"), QStringLiteral("Push Mode"),
                                   QStringLiteral("Set upstream tracking branch (-u)"),
                                   QStringLiteral("Push all tags (--tags)"), QStringLiteral("Cancel"),
                                   QStringLiteral("Push")}));
    EXPECT_EQ(sheet.focusWidget(), sheet.remoteChooser());
}

TEST(PushSheet, WithoutRemotesReturnDoesNothingAndEscapeCancels)
{
    PushSheet sheet(QStringLiteral("main"), {}, false);
    sheet.show();
    QSignalSpy pushes(&sheet, &PushSheet::pushRequested);
    QSignalSpy cancels(&sheet, &SheetDialog::cancelRequested);
    // With nowhere to push to, the button is disabled and the chooser hidden; a message takes
    // their place, and Return must not get past the disabled button.
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    EXPECT_FALSE(sheet.remoteChooser()->isVisible());
    EXPECT_FALSE(sheet.findChildren<QLabel *>().isEmpty());
    bool told = false;
    for (const QLabel *label : sheet.findChildren<QLabel *>())
        told = told || label->text() == QStringLiteral("No remotes configured for this repository.");
    EXPECT_TRUE(told);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(pushes.size(), 0);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(cancels.size(), 1);
    // A plain QDialog closes on Escape. This sheet only reports the cancel and leaves closing to
    // whoever listens.
    EXPECT_TRUE(sheet.isVisible());
}

TEST(BranchPickerSheet, FiltersByScoreAndConfirmsOnlyARowItShows)
{
    const QList<BranchInfo> branches{branch(QStringLiteral("develop")), branch(QStringLiteral("feature/login")),
                                     branch(QStringLiteral("origin/feature/logout"), true),
                                     branch(QStringLiteral("fix-login"))};
    BranchPickerSheet sheet(QStringLiteral("Switch Branch"), QStringLiteral("Current branch: main"),
                            QStringLiteral("Switch"), branches);
    sheet.show();
    QSignalSpy chosen(&sheet, &BranchPickerSheet::branchChosen);
    EXPECT_EQ(sheet.selectedName(), QStringLiteral("develop"));
    EXPECT_EQ(sheet.focusWidget(), sheet.filterField());
    EXPECT_EQ(sheet.confirmButton()->text(), QStringLiteral("Switch"));

    // A filter of nothing but spaces counts as no filter: all four branches stay in their given
    // order and the selection is kept.
    sheet.filterField()->setText(QStringLiteral("   "));
    EXPECT_EQ(sheet.shownNames(), (QStringList{QStringLiteral("develop"), QStringLiteral("feature/login"),
                                               QStringLiteral("origin/feature/logout"), QStringLiteral("fix-login")}));
    EXPECT_EQ(sheet.selectedName(), QStringLiteral("develop"));

    // The selected branch filtered away is no longer selected: Return takes the best match shown.
    QTest::keyClicks(sheet.filterField(), QStringLiteral("login"));
    // The typing was added after the three spaces, so the field holds "   login" and still has to
    // match as "login" would.
    EXPECT_FALSE(sheet.shownNames().contains(QStringLiteral("develop")));
    // The selection is dropped, not moved to a visible row, so Return has to fall back on the
    // first row shown.
    EXPECT_EQ(sheet.selectedName(), std::nullopt);
    const QString best = sheet.shownNames().value(0);
    // Both names contain "login", and the test accepts either as the best, so the scoring may
    // change without breaking it. What matters is that Return reports the row shown first.
    EXPECT_TRUE(best == QStringLiteral("feature/login") || best == QStringLiteral("fix-login")) << best.toStdString();
    QTest::keyClick(sheet.filterField(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), best);

    // Down in the filter selects the next row shown, and Return takes it.
    QTest::keyClick(sheet.filterField(), Qt::Key_Down);
    // Nothing was selected after the filtering, so the first Down lands on row 0 and this one on
    // row 1.
    QTest::keyClick(sheet.filterField(), Qt::Key_Down);
    EXPECT_EQ(sheet.selectedName(), sheet.shownNames().value(1));
    QTest::keyClick(sheet.filterField(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1][0].toString(), sheet.shownNames().value(1));

    // Return in the list confirms its selection once.
    sheet.list()->setFocus();
    QTest::keyClick(sheet.list(), Qt::Key_Return);
    // Exactly one more than before: if the list and the sheet both answered the same key, the
    // count would be 4.
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen[2][0].toString(), sheet.selectedName().value_or(QString()));

    // Nothing shown: nothing to confirm.
    sheet.filterField()->setText(QStringLiteral("zzzz"));
    EXPECT_TRUE(sheet.shownNames().isEmpty());
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    QTest::keyClick(sheet.filterField(), Qt::Key_Return);
    // Still 3, so Return with no rows neither reports an empty name nor repeats the previous
    // choice.
    EXPECT_EQ(chosen.size(), 3);
}

TEST(BranchPickerSheet, AnEmptyListConfirmsNothingAndEscapeCancels)
{
    BranchPickerSheet sheet(QStringLiteral("Switch Branch"), QStringLiteral("Current branch: main"),
                            QStringLiteral("Switch"), {});
    sheet.show();
    QSignalSpy chosen(&sheet, &BranchPickerSheet::branchChosen);
    QSignalSpy cancels(&sheet, &SheetDialog::cancelRequested);
    EXPECT_EQ(sheet.selectedName(), std::nullopt);
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    QTest::keyClick(sheet.filterField(), Qt::Key_Return);
    // Sent to the filter field, which has to let Escape through to the sheet instead of keeping
    // it.
    QTest::keyClick(sheet.filterField(), Qt::Key_Escape);
    EXPECT_EQ(chosen.size(), 0);
    EXPECT_EQ(cancels.size(), 1);
}

TEST(NewBranchSheet, TypedNamesAreConvertedWhileTypingWhenThePreferenceIsOn)
{
    struct Case {
        QString typed;
        QString shown;
    };
    // Spaces, "..", "~", "^" and ":" turn into "-", while "?", "*" and "[" are dropped. A
    // backslash becomes "/", and a doubled slash shrinks to one. The doubled backslash in the last
    // row is the C++ spelling of a single one.
    const QList<Case> cases{
        {QStringLiteral("my branch"), QStringLiteral("my-branch")},
        {QStringLiteral("a..b"), QStringLiteral("a-b")},
        {QStringLiteral("a~b^c:d"), QStringLiteral("a-b-c-d")},
        {QStringLiteral("w?h*y[x"), QStringLiteral("whyx")},
        {QStringLiteral("a\\b//c"), QStringLiteral("a/b/c")},
    };
    for (const Case &c : cases) {
        NewBranchSheet sheet(QStringLiteral("main"), true);
        // Typed key by key, so the conversion runs on unfinished names: for "a..b" the text "a."
        // stays as it is, the second dot turns it into "a-", and "b" then completes "a-b".
        QTest::keyClicks(sheet.nameField(), c.typed);
        EXPECT_EQ(sheet.nameField()->text(), c.shown) << c.typed.toStdString();
    }
    // Pasted at once: removing "?" leaves "..", which the next round turns into "-".
    NewBranchSheet pasted(QStringLiteral("main"), true);
    pasted.nameField()->setText(QStringLiteral("a.?.b"));
    EXPECT_EQ(pasted.nameField()->text(), QStringLiteral("a-b"));

    NewBranchSheet plain(QStringLiteral("main"), false);
    QTest::keyClicks(plain.nameField(), QStringLiteral("a..b"));
    // With the preference off the field leaves the text alone, even a name that Git would refuse.
    // Refusing it is left to the check on confirming.
    EXPECT_EQ(plain.nameField()->text(), QStringLiteral("a..b"));
}

TEST(NewBranchSheet, ANameGitWouldRefuseIsNamedAndNeverHandedOn)
{
    struct Case {
        bool autoConvert;
        QString typed;
        bool accepted;
    };
    const QList<Case> cases{
        {false, QStringLiteral("   "), false},     // only spaces: nothing to create
        {true, QStringLiteral("   "), false},      // converted to "---", which starts with "-"
        {false, QStringLiteral(".."), false},
        {false, QStringLiteral("-x"), false},
        {false, QStringLiteral("a b"), false},
        {false, QStringLiteral("a\u0007b"), false},
        {false, QStringLiteral("feature/x"), true},
        {false, QStringLiteral("  feature/x  "), true},
        {true, QStringLiteral("feature/x"), true},
    };
    for (const Case &c : cases) {
        NewBranchSheet sheet(QStringLiteral("main"), c.autoConvert);
        sheet.show();
        QSignalSpy created(&sheet, &NewBranchSheet::createRequested);
        sheet.nameField()->setText(c.typed);
        EXPECT_EQ(sheet.confirmButton()->isEnabled(), c.accepted) << c.typed.toStdString();
        // Judged by the field's text after conversion. Three spaces stay blank with conversion
        // off, so the button is disabled without a message; with it on they become "---", which is
        // not blank and has to be explained.
        const bool blank = sheet.nameField()->text().trimmed().isEmpty();
        EXPECT_EQ(sheet.problemLine()->isVisible(), !c.accepted && !blank) << c.typed.toStdString();
        // Pressed for refused names as well, since Return could otherwise bypass the disabled
        // button.
        QTest::keyClick(sheet.nameField(), Qt::Key_Return);
        EXPECT_EQ(created.size(), c.accepted ? 1 : 0) << c.typed.toStdString();
        if (c.accepted && !created.isEmpty()) {
            // All accepted rows expect this same name, including the one typed with spaces around
            // it, so the surrounding spaces are removed before the name is reported.
            EXPECT_EQ(created[0][0].toString(), QStringLiteral("feature/x"));
            // The checkout box is ticked from the start; the sheet below clears it to see the
            // other value reported.
            EXPECT_TRUE(created[0][1].toBool());
        }
    }
    NewBranchSheet sheet(QStringLiteral("main"), false);
    sheet.show();
    QSignalSpy created(&sheet, &NewBranchSheet::createRequested);
    QSignalSpy cancels(&sheet, &SheetDialog::cancelRequested);
    sheet.nameField()->setText(QStringLiteral("topic"));
    sheet.checkoutBox()->click();
    sheet.confirmButton()->click();
    ASSERT_EQ(created.size(), 1);
    EXPECT_FALSE(created[0][1].toBool());
    // The sheet has already reported a creation and is still open, so it can answer Escape as
    // well.
    QTest::keyClick(sheet.nameField(), Qt::Key_Escape);
    EXPECT_EQ(cancels.size(), 1);
}

TEST(BranchSheetsScreens, EverySheetRendersWithShortAndLongNames)
{
    // The first pass uses an ordinary name and the second one too long for the sheet's width,
    // which is where clipped or overlapping controls would show. The suffix keeps the second set
    // of pictures from sharing names with the first.
    for (const QString &name : {QStringLiteral("main"), longName}) {
        const QString suffix = name == longName ? QStringLiteral("-long") : QString();
        PushSheet push(name, {QStringLiteral("origin"), QStringLiteral("upstream")}, false);
        render(push, QStringLiteral("sheet-push") + suffix);
        // The same sheet is drawn again with the warning showing. render() fits its size anew, so
        // the extra line is part of the layout that gets checked.
        push.modeChooser()->setCurrentIndex(push.modeChooser()->findData(int(PushForceMode::force)));
        render(push, QStringLiteral("sheet-push-force") + suffix);

        // The name appears in the title and the prompt, while the long branch is among the rows in
        // both passes, so long rows are also drawn under a short title.
        BranchPickerSheet picker(QStringLiteral("Merge Branch into '") + name + QLatin1Char('\''),
                                 QStringLiteral("Select the branch whose commits you want to merge into ") + name +
                                     QLatin1Char('.'),
                                 QStringLiteral("Merge"),
                                 {branch(QStringLiteral("develop")), branch(longName),
                                  branch(QStringLiteral("origin/") + longName, true),
                                  branch(QStringLiteral("origin/main"), true)});
        render(picker, QStringLiteral("sheet-branch-picker") + suffix);

        NewBranchSheet create(name, true);
        render(create, QStringLiteral("sheet-new-branch") + suffix);
    }
    PushSheet none(QStringLiteral("main"), {}, true);
    render(none, QStringLiteral("sheet-push-no-remotes"));
    // Conversion is off on purpose: with it on, "bad name" would become "bad-name" and be
    // accepted, and the message about a refused name would not be in the picture.
    NewBranchSheet refused(QStringLiteral("main"), false);
    refused.nameField()->setText(QStringLiteral("bad name"));
    render(refused, QStringLiteral("sheet-new-branch-refused"));
}

} // namespace
} // namespace brindlemoor
