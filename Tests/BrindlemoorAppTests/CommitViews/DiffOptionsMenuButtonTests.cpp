// The diff options button over a window's state: its label for each choice, its check marks, that a
// choice is stored and that choosing the current value does nothing.

#include "CommitViews/DiffOptionsMenuButton.h"
#include "State/AppState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "State/StateTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// The summary names only the parts that depart from three context lines and shown whitespace,
// context first, joined by one space. Twenty-five lines with the amount ignored gives "±25 -b".
// Three lines with all whitespace ignored gives a bare "-w" with no leading space, and both
// defaults give an empty string.
TEST(DiffOptionsMenuButton, SummarisesWhatDiffersFromTheDefaults)
{
    struct Case {
        DiffContextSize size;
        DiffWhitespaceMode mode;
        QString summary;
    };
    const QList<Case> cases{
        {DiffContextSize::three, DiffWhitespaceMode::showAll, {}},
        {DiffContextSize::eight, DiffWhitespaceMode::showAll, QStringLiteral("±8")},
        {DiffContextSize::twentyFive, DiffWhitespaceMode::ignoreAmount, QStringLiteral("±25 -b")},
        {DiffContextSize::fullFile, DiffWhitespaceMode::ignoreAll, QStringLiteral("Full -w")},
        {DiffContextSize::three, DiffWhitespaceMode::ignoreAll, QStringLiteral("-w")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(diffOptionsSummary(c.size, c.mode), c.summary);
}

TEST(DiffOptionsMenuButton, ChecksTheCurrentChoicesAndStoresANewOne)
{
    test::StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    DiffOptionsMenuButton button(*state);
    // Nothing pops the menu up here, so aboutToShow is emitted by hand before the actions are
    // read, as a real opening would do. Separators come back in brackets and checked entries with
    // a tick, so one list comparison covers section titles, order and check marks.
    const auto items = [&] {
        QStringList texts;
        emit button.menu()->aboutToShow();
        for (QAction *action : button.menu()->actions())
            texts.append(action->isSeparator() ? QStringLiteral("[") + action->text() + QStringLiteral("]")
                                               : (action->isChecked() ? QStringLiteral("✓ ") : QString()) + action->text());
        return texts;
    };
    // The title is matched against the bare action text, without the tick that items() adds.
    // Returning straight from trigger() leaves the loop, so the failure is reached only when no
    // entry matched.
    const auto choose = [&](const QString &title) {
        emit button.menu()->aboutToShow();
        for (QAction *action : button.menu()->actions())
            if (action->text() == title)
                return action->trigger();
        ADD_FAILURE() << "no item " << title.toStdString();
    };
    // With both choices at their defaults the summary is empty and the button shows its icon
    // alone. The style turns to text beside the icon once there is a summary to show.
    EXPECT_EQ(button.text(), QString());
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Diff Options (Context Lines, Whitespace)"));
    EXPECT_EQ(items(), (QStringList{QStringLiteral("[Context Lines]"), QStringLiteral("✓ 3 Lines"),
                                    QStringLiteral("8 Lines"), QStringLiteral("25 Lines"), QStringLiteral("Full File"),
                                    QStringLiteral("[Whitespace]"), QStringLiteral("✓ Show Whitespace Changes"),
                                    QStringLiteral("Ignore Whitespace Amount (-b)"),
                                    QStringLiteral("Ignore All Whitespace (-w)")}));

    // The current value again: nothing is set, stored or reloaded.
    int changes = 0;
    // The counter is attached before the choice, and the stored key must still be absent
    // afterwards, so setting or saving an equal value would be noticed either way.
    test::countChanges(state->workingCopy(), WorkingCopyKey::diffContextSize, changes);
    choose(QStringLiteral("3 Lines"));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(harness.defaults().contains(QStringLiteral("BrindlemoorDiffContextLines")));

    choose(QStringLiteral("Full File"));
    choose(QStringLiteral("Ignore All Whitespace (-w)"));
    // The state and the stored values are checked before events are processed: they must be in
    // place as soon as the action has triggered.
    EXPECT_EQ(state->workingCopy().diffContextSize.get(), DiffContextSize::fullFile);
    // The full file has no line count, so it is stored as -1, while the whitespace mode is stored
    // by its name.
    EXPECT_EQ(harness.defaults().value(QStringLiteral("BrindlemoorDiffContextLines")).toInt(), -1);
    EXPECT_EQ(harness.defaults().string(QStringLiteral("BrindlemoorDiffWhitespaceMode")), QStringLiteral("ignoreAll"));
    QCoreApplication::processEvents();
    // The label is read only after pending events have run, since the button may follow a state
    // change later than the change itself.
    EXPECT_EQ(button.text(), QStringLiteral("Full -w"));
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(items().contains(QStringLiteral("✓ Full File")));

    // Another control's change shows here too.
    state->workingCopy().setDiffContextSize(DiffContextSize::eight);
    QCoreApplication::processEvents();
    // Only the context part changes; the earlier -w choice must survive a change made outside the
    // button.
    EXPECT_EQ(button.text(), QStringLiteral("±8 -w"));
}

} // namespace
} // namespace brindlemoor
