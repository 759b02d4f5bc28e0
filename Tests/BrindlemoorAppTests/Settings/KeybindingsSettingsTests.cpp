// The shortcut recorder (which key presses it records, refuses or treats as cancel and clear, and
// that a recording pill takes a combination before a window shortcut can) and the Keybindings tab:
// recording, clearing and resetting through the real pills, the menu and the palette taking a new
// combination at once, conflicts both ways, the filter, and what survives a restart.

#include "Commands/CommandRegistry.h"
#include "Commands/RepositoryCommands.h"
#include "MainWindow/MainWindowController.h"
#include "Palette/PaletteCommand.h"
#include "Settings/KeybindingsSettingsTab.h"
#include "Settings/SettingsWindow.h"
#include "Settings/ShortcutRecorder.h"
#include "State/AppState.h"
#include "Windows/AppDelegate.h"
#include "Windows/MainMenu.h"
#include "Windows/ShortcutKeys.h"

#include "State/StateTestSupport.h"
#include "Windows/WindowsTestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor {
namespace {

using test::eventually;
using Kind = RecordedKey::Kind;
using S = ShortcutAction;

// Command is on in each combination this builds; shift, alt and meta pass on to KeyCombo::make in
// its own order. For example, ctrl("t", false, true, true) is Ctrl+Alt+Meta+T.
KeyCombo ctrl(const QString &key, bool shift = false, bool alt = false, bool meta = false)
{
    return KeyCombo::make(key, true, shift, alt, meta);
}

// Runs a table of single key presses through recordedKey, which needs no widget, then a second
// table for the navigation keys, which are also turned back into a QKeySequence.
TEST(ShortcutRecorder, KeyPressesMapToCombinationsCancelClearOrRefusal)
{
    // Both kind and combo are compared for each row, so a press that cancels, is refused or is
    // ignored must also come back with an empty combination.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        Kind kind;
        KeyCombo combo;
        const char *why;
    };
    const Qt::KeyboardModifiers none;
    // A clear has no kind of its own: it is Kind::combo with an empty KeyCombo, which is how the
    // owner can store it like any other recording. Refused and ignored stay apart: a bare A is
    // refused, while Ctrl pressed alone, as happens on the way to Ctrl+K, is ignored.
    const Case cases[] = {
        {Qt::Key_K, Qt::ControlModifier, Kind::combo, ctrl("k"), "Ctrl is command"},
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, Kind::combo, ctrl("k", true), "Shift a flag, key lower case"},
        {Qt::Key_T, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, Kind::combo, ctrl("t", false, true, true),
         "Alt is option, Meta control"},
        {Qt::Key_J, Qt::MetaModifier, Kind::combo, KeyCombo::make("j", false, false, false, true), "Meta alone records"},
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, Kind::combo, ctrl("!", true), "the shifted symbol"},
        {Qt::Key_Return, Qt::ControlModifier, Kind::combo, ctrl("\r"), "Return as a carriage return"},
        {Qt::Key_Backspace, Qt::ControlModifier, Kind::combo, ctrl("\x7f"), "Ctrl+Backspace records"},
        {Qt::Key_Backspace, none, Kind::combo, KeyCombo{}, "Backspace alone clears"},
        {Qt::Key_Delete, Qt::KeypadModifier, Kind::combo, KeyCombo{}, "Delete alone clears"},
        {Qt::Key_Escape, none, Kind::cancel, {}, "Esc cancels"},
        {Qt::Key_Escape, Qt::ControlModifier | Qt::ShiftModifier, Kind::cancel, {}, "also with modifiers"},
        {Qt::Key_A, none, Kind::refused, {}, "a bare key"},
        {Qt::Key_A, Qt::ShiftModifier, Kind::refused, {}, "Shift alone"},
        {Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, Kind::refused, {}, "Alt alone"},
        {Qt::Key_Control, Qt::ControlModifier, Kind::ignored, {}, "a modifier pressed alone"},
        {Qt::Key_F5, Qt::ControlModifier, Kind::ignored, {}, "a key without a character"},
    };
    for (const Case &c : cases) {
        const RecordedKey result = recordedKey(c.key, c.modifiers);
        EXPECT_EQ(result.kind, c.kind) << c.why;
        EXPECT_EQ(result.combo, c.combo) << c.why;
        EXPECT_EQ(result.combo.key, c.combo.key) << c.why; // exactly, not only equivalent
    }
    // The key is held as "\r", so the display text has to name it instead of printing the control
    // character.
    EXPECT_EQ(recordedKey(Qt::Key_Return, Qt::ControlModifier).combo.displayString(), QStringLiteral("Ctrl+Return"));

    // The navigation keys record with Ctrl, read by their names, and reach the menu as those keys.
    struct Navigation {
        int key;
        const char *shown;
    };
    const Navigation navigation[] = {{Qt::Key_Up, "Ctrl+Up"},       {Qt::Key_Down, "Ctrl+Down"},
                                     {Qt::Key_Left, "Ctrl+Left"},   {Qt::Key_Right, "Ctrl+Right"},
                                     {Qt::Key_Home, "Ctrl+Home"},   {Qt::Key_End, "Ctrl+End"},
                                     {Qt::Key_PageUp, "Ctrl+PgUp"}, {Qt::Key_PageDown, "Ctrl+PgDown"}};
    for (const Navigation &n : navigation) {
        SCOPED_TRACE(n.shown);
        // Each key goes the whole way round: Qt::Key_Up with Ctrl is recorded, shown as "Ctrl+Up",
        // and keySequence must give back the same Ctrl and Qt::Key_Up.
        const RecordedKey recorded = recordedKey(n.key, Qt::ControlModifier);
        ASSERT_EQ(recorded.kind, Kind::combo);
        EXPECT_EQ(recorded.combo.displayString(), QString::fromLatin1(n.shown));
        EXPECT_EQ(keySequence(recorded.combo), QKeySequence(int(Qt::ControlModifier) | n.key));
        // Without a modifier a navigation key is treated like a bare letter, not like Backspace or
        // Delete.
        EXPECT_EQ(recordedKey(n.key, Qt::NoModifier).kind, Kind::refused);
    }
}

TEST(ShortcutRecorder, ARecordingPillTakesTheKeysBeforeAWindowShortcut)
{
    // The pill, the line edit and the action are children of this window, which deletes them when
    // the test ends.
    QWidget window;
    auto *pill = new ShortcutRecorder(&window);
    auto *other = new QLineEdit(&window);
    // Both widgets start at the top left corner and the later one lies on top, so without the move
    // the line edit would get the click meant for the pill.
    other->move(0, 40);
    auto *settings = new QAction(&window);
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    // A QAction answers to its shortcut only once it belongs to a widget; being a child of the
    // window is not enough.
    window.addAction(settings);
    QSignalSpy fired(settings, &QAction::triggered);
    int starts = 0;
    // One entry for each call of onRecorded: a value is a recorded combination, nullopt a cancel.
    QList<std::optional<KeyCombo>> results;
    pill->onStartRecording = [&] { ++starts; };
    pill->onRecorded = [&](std::optional<KeyCombo> combo) { results.append(combo); };
    // The same keys as the action's shortcut, so the pill and the action compete for one press
    // below.
    pill->setCombo(ctrl(","));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(pill->text(), QStringLiteral("Ctrl+,"));

    // Not recording: the keys go on, the shortcut fires.
    pill->setFocus();
    // Keys are sent to the window, not to the pill, so focus and shortcut handling decide who gets
    // them, as with real typing.
    QTest::keyClick(window.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_TRUE(results.isEmpty());

    // A click only asks to record; the owner turns recording on.
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(pill->isRecording());
    // Focus is moved away first, so that the check below shows setRecording(true) taking it back
    // and not merely keeping it.
    other->setFocus();
    pill->setRecording(true);
    EXPECT_EQ(pill->text(), QStringLiteral("Press Shortcut…"));
    EXPECT_TRUE(pill->hasFocus()); // recording pulls the focus back

    // Of these three presses the bare A is refused and calls nothing, Ctrl+, is recorded, and
    // Shift+Esc cancels. That makes two results, and the count of fired shortcuts stays at the 1
    // from before.
    QTest::keyClick(window.windowHandle(), Qt::Key_A);
    QTest::keyClick(window.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(fired.count(), 1);
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.at(0), std::optional<KeyCombo>(ctrl(",")));
    EXPECT_EQ(results.at(1), std::nullopt);
    EXPECT_TRUE(pill->isRecording()); // until the owner ends it
    // Ending the recording puts the combination's text back in place of the prompt.
    pill->setRecording(false);
    EXPECT_EQ(pill->text(), QStringLiteral("Ctrl+,"));
}

TEST(ShortcutRecorder, ALongCombinationEndsInAnEllipsisAndKeepsItsWholeTextAsTooltip)
{
    ShortcutRecorder pill;
    // With all four modifiers set the display order is Meta, Ctrl, Alt, Shift, which is not the
    // order of the arguments.
    pill.setCombo(KeyCombo::make(QStringLiteral("s"), true, true, true, true));
    pill.show();
    const QString whole = QStringLiteral("Meta+Ctrl+Alt+Shift+S");
    // text() has to stay whole however the pill shortens what it draws; the tooltip and the
    // accessible name carry the same full text.
    ASSERT_EQ(pill.text(), whole);
    EXPECT_EQ(pill.toolTip(), whole);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&pill)->text(QAccessible::Name), whole);
    // A short combination must also remove the tooltip, or the pill would go on showing the
    // previous one.
    pill.setCombo(ctrl(","));
    EXPECT_TRUE(pill.toolTip().isEmpty());
}

// Opens the settings window through the same command a user would run and works on the tab inside
// it. The tests drive its pills and then look at the preferences, the menu and the palette of the
// same app.
class KeybindingsTabTest : public test::AppMenuFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function; this wrapper ends
        // this one too, before first is used.
        ASSERT_NO_FATAL_FAILURE(AppMenuFixture::SetUp());
        first->run(CommandId::keyboardShortcuts);
        tab = first->settingsWindow()->findChild<KeybindingsSettingsTab *>();
        ASSERT_NE(tab, nullptr);
        // The key presses in record() need a native window that is already on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first->settingsWindow()));
    }

    // A click on the pill, then the keys pressed in its window.
    void record(S action, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The assertion below returns only from this helper, so after a failed click no key is
        // sent but the calling test carries on.
        ShortcutRecorder *pill = tab->recorder(action);
        QTest::mouseClick(pill, Qt::LeftButton);
        ASSERT_EQ(tab->recordingAction(), action);
        QTest::keyClick(first->settingsWindow()->windowHandle(), key, modifiers);
    }

    QString paletteShortcut(const QString &title)
    {
        // The list is built anew on each call, so it reflects the combinations in force at that
        // moment.
        for (const PaletteCommand &command : RepositoryCommands::paletteCommands(first->commands()))
            if (command.title == title)
                return command.shortcut;
        // A marker that no shortcut text equals, so a missing title is not mistaken for a command
        // without keys.
        return QStringLiteral("<none>");
    }

    // Returns a copy, so a check made after a change needs a new call.
    AppPreferences preferences() const { return first->state()->preferences.get(); }

    // Found in SetUp and owned by the settings window, not by the fixture.
    KeybindingsSettingsTab *tab = nullptr;
};

TEST_F(KeybindingsTabTest, ARecordedCombinationReachesTheMenuAndThePaletteAtOnce)
{
    QAction *settingsItem = menu->action(QStringLiteral("Settings…"));
    ASSERT_NE(settingsItem, nullptr);
    ShortcutRecorder *pill = tab->recorder(S::openSettings);
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(pill->text(), QStringLiteral("Press Shortcut…"));
    // Moving to another pill stores nothing for the first.
    QTest::mouseClick(tab->recorder(S::refresh), Qt::LeftButton);
    EXPECT_EQ(tab->recordingAction(), S::refresh);
    EXPECT_EQ(pill->text(), QStringLiteral("Ctrl+,"));

    // Stays in place through the three recordings below, so the final count covers the new
    // combination, the clear and the cancel.
    QSignalSpy triggered(settingsItem, &QAction::triggered);
    // The refresh pill is still recording here; the click inside record() moves the recording back
    // to openSettings, and refresh must keep its default.
    record(S::openSettings, Qt::Key_Period, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(tab->recordingAction(), std::nullopt);
    EXPECT_EQ(preferences().combo(S::openSettings), ctrl(".", false, true));
    EXPECT_EQ(preferences().combo(S::refresh), defaultCombo(S::refresh));
    EXPECT_EQ(pill->text(), QStringLiteral("Ctrl+Alt+."));
    EXPECT_EQ(settingsItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+.")));
    EXPECT_EQ(paletteShortcut(QStringLiteral("Settings & Preferences…")), QStringLiteral("Ctrl+Alt+."));
    EXPECT_TRUE(tab->resetButton(S::openSettings)->isEnabled());

    // Backspace clears: the item keeps no keys; Esc on the next recording leaves that as it is.
    record(S::openSettings, Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_EQ(pill->text(), QStringLiteral("Unbound"));
    EXPECT_TRUE(settingsItem->shortcut().isEmpty());
    // A cleared action keeps its entry, with an empty combination in it. That is what separates
    // "no keys" from an action left at its default.
    EXPECT_TRUE(preferences().keybindings.contains(QStringLiteral("openSettings")));
    record(S::openSettings, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(tab->recordingAction(), std::nullopt);
    EXPECT_TRUE(preferences().combo(S::openSettings).isEmpty());

    // The row's reset brings the default back and disables itself.
    tab->resetButton(S::openSettings)->click();
    EXPECT_EQ(settingsItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    // The preferences and the menu are checked directly, but the row's button may follow a little
    // later, so this one waits.
    EXPECT_TRUE(eventually([&] { return !tab->resetButton(S::openSettings)->isEnabled(); }));
    EXPECT_EQ(triggered.count(), 0); // no key reached the menu while recording
}

TEST_F(KeybindingsTabTest, ASharedCombinationWarnsBothRowsUntilResetAll)
{
    // A conflict does not block the recording: Ctrl+K is saved for fetchAll while the palette
    // keeps it as well.
    record(S::fetchAll, Qt::Key_K, Qt::ControlModifier); // the command palette's default
    EXPECT_EQ(preferences().combo(S::fetchAll), ctrl("k"));
    QLabel *fetchWarning = tab->conflictLabel(S::fetchAll);
    QLabel *paletteWarning = tab->conflictLabel(S::commandPalette);
    // isHidden() reads the label's own state, so the result does not depend on whether the row is
    // in view.
    EXPECT_FALSE(fetchWarning->isHidden());
    EXPECT_EQ(fetchWarning->text(), QStringLiteral("Conflicts with \"Quick Actions / Command Palette\""));
    EXPECT_FALSE(paletteWarning->isHidden());
    EXPECT_EQ(paletteWarning->text(), QStringLiteral("Conflicts with \"Fetch All Remotes\""));

    // Two unbound actions never conflict; a third row naming the first other in order.
    record(S::push, Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_TRUE(tab->conflictLabel(S::push)->isHidden());
    EXPECT_TRUE(tab->conflictLabel(S::forcePushWithLease)->isHidden());
    record(S::refresh, Qt::Key_K, Qt::ControlModifier);
    // Three actions now share Ctrl+K. Both refresh and fetchAll name the command palette, since it
    // comes before the other candidate.
    EXPECT_EQ(tab->conflictLabel(S::refresh)->text(), QStringLiteral("Conflicts with \"Quick Actions / Command Palette\""));
    EXPECT_EQ(fetchWarning->text(), QStringLiteral("Conflicts with \"Quick Actions / Command Palette\""));

    // Reset All ends a recording and brings every default back, keys it does not know kept.
    first->state()->updatePreferences(
        [](AppPreferences &p) { p.keybindings.insert(QStringLiteral("retiredAction"), ctrl("q")); });
    // Leaves a recording open on an action not otherwise touched, so the reset has one to end.
    QTest::mouseClick(tab->recorder(S::newTab), Qt::LeftButton);
    QSignalSpy changes(first->state(), &AppState::preferencesDidChange);
    tab->resetAllButton()->click();
    // fetchAll, push and refresh all go back to their defaults in a single change of the
    // preferences, not one for each action.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(tab->recordingAction(), std::nullopt);
    // Waits for one row to catch up before the loop reads all of them.
    ASSERT_TRUE(eventually([&] { return tab->conflictLabel(S::fetchAll)->isHidden(); }));
    for (const ShortcutAction action : allCases<ShortcutAction>()) {
        EXPECT_EQ(preferences().combo(action), defaultCombo(action)) << rawValue(action).toStdString();
        EXPECT_TRUE(tab->conflictLabel(action)->isHidden()) << rawValue(action).toStdString();
        EXPECT_FALSE(tab->resetButton(action)->isEnabled());
    }
    EXPECT_TRUE(preferences().keybindings.contains(QStringLiteral("retiredAction")));
    EXPECT_EQ(menu->action(QStringLiteral("Push"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    tab->resetAllButton()->click(); // already at the defaults: nothing saved
    EXPECT_EQ(changes.count(), 1);
}

TEST(KeybindingsTab, FiltersByTitleOrCombinationAndKeepsWhatWasRecordedAfterARestart)
{
    // Both started() calls go through this one harness, so the second state finds what the first
    // one saved. It must outlive them.
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    auto tab = std::make_unique<KeybindingsSettingsTab>(*state);
    // Taken from the enumeration, so a new action does not upset the counts.
    const int every = int(allCases<ShortcutAction>().size());
    EXPECT_EQ(tab->shownActions().size(), every);
    EXPECT_EQ(tab->resetButton(S::forcePushWithLease)->toolTip(), QStringLiteral("Reset to default (Unbound)"));
    EXPECT_EQ(tab->resetButton(S::pull)->toolTip(), QStringLiteral("Reset to default (Ctrl+Shift+P)"));

    struct Case {
        QString filter;
        QList<ShortcutAction> shown;
        QStringList sections;
    };
    // The filter is trimmed, ignores case and matches part of a title or of the shown combination:
    // "  unbound \n" finds the row reading "Unbound". A section is listed only when one of its
    // rows is shown, so "Pull" gives two sections for three actions.
    const Case cases[] = {
        {QStringLiteral("Pull"), {S::sectionPullRequests, S::pull, S::pullRebase},
         {QStringLiteral("Navigation"), QStringLiteral("Git Actions")}},
        {QStringLiteral("  unbound \n"), {S::forcePushWithLease}, {QStringLiteral("Git Actions")}},
        {QStringLiteral("ctrl+shift+n"), {S::cloneRepo}, {QStringLiteral("Workspace & Tools")}},
        {QStringLiteral("meta+"), {S::openInTerminal}, {QStringLiteral("Workspace & Tools")}},
        {QStringLiteral("nothing like this"), {}, {}},
    };
    for (const Case &c : cases) {
        tab->filterField()->setText(c.filter);
        EXPECT_EQ(tab->shownActions(), c.shown) << c.filter.toStdString();
        EXPECT_EQ(tab->shownSections(), c.sections) << c.filter.toStdString();
    }
    // Blank text trims to nothing and counts as no filter.
    tab->filterField()->setText(QStringLiteral("   "));
    EXPECT_EQ(tab->shownActions().size(), every);

    // A combination changed elsewhere is matched by its new text.
    state->updatePreferences([](AppPreferences &p) { p.setCombo(KeyCombo{}, S::toggleSidebar); });
    tab->filterField()->setText(QStringLiteral("unbound"));
    // The two rows are forcePushWithLease, unbound by default, and toggleSidebar, just cleared.
    ASSERT_TRUE(eventually([&] { return tab->shownActions().size() == 2; }));
    EXPECT_EQ(tab->recorder(S::toggleSidebar)->text(), QStringLiteral("Unbound"));

    // The tab holds a reference to the state and goes first; the state is then closed before the
    // restart reads the saved preferences.
    tab.reset();
    state.reset();
    std::unique_ptr<AppState> restarted = harness.started();
    EXPECT_TRUE(restarted->preferences->combo(S::toggleSidebar).isEmpty());
    KeybindingsSettingsTab again(*restarted);
    EXPECT_TRUE(again.filterField()->text().isEmpty());
    // A new tab must work out its reset buttons from the loaded preferences, with no change signal
    // to prompt it.
    EXPECT_TRUE(again.resetButton(S::toggleSidebar)->isEnabled());
}

} // namespace
} // namespace brindlemoor
