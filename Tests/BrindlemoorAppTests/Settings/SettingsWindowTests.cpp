// The settings window's frame: which tab it opens at, what survives closing and switching, the
// segmented sections, and the one way a control writes a preference.

#include "Commands/CommandRegistry.h"
#include "MainWindow/MainWindowController.h"
#include "Settings/GitConfigSettingsTab.h"
#include "Settings/SettingsForm.h"
#include "Settings/SettingsPages.h"
#include "Settings/SettingsWindow.h"
#include "State/AppState.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "State/StateTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Runs the settings window and its bound controls against an AppState that the harness starts,
// with a fresh harness and state for each test. One test goes through MainWindowController,
// because commands and reopening pass through the main window. Another puts preference controls on
// a bare widget and compares what they show with what the state stores. The last builds a
// SettingsWindow directly and steps through its tabs for screenshots and accessible names. Writes
// reach the stored preferences at once, while controls may catch up later, so tests wait before
// reading a control that follows a change made elsewhere.
class SettingsWindowTest : public ::testing::Test {
protected:
    // Asks the window for its current content on each call, so the result follows tab switches.
    // The cast gives null when the tab on show has no segmented sections, so a test should assert
    // the result before relying on it.
    SettingsSubTabContainer *sections(SettingsWindow &settings)
    {
        return qobject_cast<SettingsSubTabContainer *>(settings.tabContent());
    }

    // Declared before the state because the state's initializer calls it. Members are destroyed in
    // reverse order, so the state also goes before its harness.
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
};

TEST_F(SettingsWindowTest, OpensAtGeneralThenAtTheTabLastShownWithItsSection)
{
    MainWindowController window(state.get());
    SettingsWindow *settings = window.settingsWindow();
    EXPECT_EQ(window.settingsWindow(), settings); // one per window, kept
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("General"));
    EXPECT_TRUE(settings->tabAction(SettingsTab::general)->isChecked());
    EXPECT_EQ(settings->minimumSize(), QSize(820, 500));
    // QWIDGETSIZE_MAX is Qt's default for a widget without an upper limit, so this checks that the
    // window can grow freely above its minimum.
    EXPECT_EQ(settings->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // The toolbar: seven items in order with their short labels and long titles.
    QStringList labels, tips, ids;
    // The three lists are filled in the order of allSettingsTabs(), so comparing the labels below
    // also pins the order of the tabs.
    for (const SettingsTabInfo &info : allSettingsTabs()) {
        QAction *action = settings->tabAction(info.tab);
        labels.append(action->text());
        tips.append(action->toolTip());
        ids.append(action->objectName());
    }
    EXPECT_EQ(labels, (QStringList{"General", "Appearance", "Git", "Editor", "Keybindings", "AI", "Updates"}));
    EXPECT_EQ(tips.at(1), QStringLiteral("Appearance & Themes"));
    EXPECT_EQ(ids.first(), QStringLiteral("settings.tab.general"));
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("keybindings")), SettingsTab::keybindings);
    // The lookup is case-sensitive: "keybindings" finds the tab, while "Keybindings" yields no
    // value instead of falling back to some tab.
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("Keybindings")), std::nullopt);

    // Clicking a tab; closing only hides; "Settings…" reopens at the tab last shown.
    window.run(CommandId::showSettings);
    settings->tabAction(SettingsTab::git)->trigger();
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Git & Profiles"));
    ASSERT_TRUE(sections(*settings));
    sections(*settings)->segments()->button(1)->click(); // User Profiles
    // Kept only to compare addresses after reopening. The same pointer there shows that closing
    // hid this page and did not rebuild it.
    const QWidget *profiles = sections(*settings)->content();
    settings->close();
    EXPECT_FALSE(settings->isVisible());
    window.run(CommandId::showSettings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->selectedTab(), SettingsTab::git);
    EXPECT_EQ(sections(*settings)->selection(), 1);
    EXPECT_EQ(sections(*settings)->content(), profiles);
    settings->selectTab(SettingsTab::git); // the tab on show keeps its view state
    EXPECT_EQ(sections(*settings)->selection(), 1);

    // Another tab and back: the section starts again at the first.
    settings->selectTab(SettingsTab::general);
    // Moves General off its first section, so that finding section 0 after the round trip through
    // Appearance proves a reset and not an untouched default.
    sections(*settings)->segments()->button(1)->click();
    settings->selectTab(SettingsTab::appearance);
    settings->selectTab(SettingsTab::general);
    EXPECT_EQ(sections(*settings)->selection(), 0);

    window.commands().showSettings(SettingsTab::updates);
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Updates"));
    EXPECT_TRUE(settings->tabAction(SettingsTab::updates)->isChecked());
    window.run(CommandId::keyboardShortcuts);
    EXPECT_EQ(settings->selectedTab(), SettingsTab::keybindings);

    // Two main windows, two settings windows.
    std::unique_ptr<AppState> other = harness.started();
    // The second window opens at General although the first now stands at Keybindings, so the last
    // tab shown belongs to each settings window and is not shared between them.
    MainWindowController second(other.get());
    EXPECT_NE(second.settingsWindow(), settings);
    EXPECT_EQ(second.settingsWindow()->selectedTab(), SettingsTab::general);
}

TEST_F(SettingsWindowTest, BoundControlsWriteAtOnceAndFollowChangesFromElsewhere)
{
    QWidget page;
    QCheckBox *box = preferenceCheckBox(*state, QStringLiteral("Warn when discarding changes"),
                                        &AppPreferences::warnWhenDiscardingChanges, &page);
    QLineEdit *edit = preferenceLineEdit(*state, QStringLiteral("Custom socket"), &AppPreferences::customSSHAgentSocket, &page);
    QComboBox *choice = preferenceChoice<AppAppearanceMode>(
        *state, QStringLiteral("Appearance"), &AppPreferences::appearanceMode,
        {{QStringLiteral("System"), AppAppearanceMode::automatic}, {QStringLiteral("Light"), AppAppearanceMode::light},
         {QStringLiteral("Dark"), AppAppearanceMode::dark}},
        &page);
    // These two checks rely on the defaults of a new state: the warning is on, and the appearance
    // is automatic, which is entry 0 of the choices above.
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(choice->currentIndex(), 0);

    // Attached after the controls are built, so the count starts at the first change the test
    // makes.
    QSignalSpy changes(state.get(), &AppState::preferencesDidChange);
    box->click();
    EXPECT_FALSE(state->preferences->warnWhenDiscardingChanges);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("/tmp/a")); // every edit writes, no Return needed
    EXPECT_EQ(state->preferences->customSSHAgentSocket, QStringLiteral("/tmp/a"));
    // One change for the click and one for each of the six characters in "/tmp/a", which gives 7.
    EXPECT_EQ(changes.count(), 1 + 6);

    // Another window's change shows; writing the value already stored saves nothing.
    state->updatePreferences([](AppPreferences &preferences) {
        // The click above left this preference false, so setting it to true is a real change that
        // the box has to follow. Dark is the third choice, hence index 2 below.
        preferences.warnWhenDiscardingChanges = true;
        preferences.appearanceMode = AppAppearanceMode::dark;
    });
    ASSERT_TRUE(eventually([&] { return box->isChecked() && choice->currentIndex() == 2; }));
    // Taken only after the controls have caught up, so that the count covers the outside change
    // before the redundant write is tried.
    const int before = changes.count();
    writePreference(*state, &AppPreferences::warnWhenDiscardingChanges, true);
    EXPECT_EQ(changes.count(), before);
}

TEST_F(SettingsWindowTest, EachTabRendersAtDefaultAndMinimumSize)
{
    SettingsWindow settings(*state);
    settings.show();
    for (const SettingsTabInfo &info : allSettingsTabs()) {
        settings.selectTab(info.tab);
        // The git tab's screens show the configuration read, not the fields still waiting for it.
        if (auto *config = settings.findChild<GitConfigSettingsTab *>()) {
            // Both flags must clear, since reading the configuration and detecting Git are tracked
            // separately. A timeout ends the whole test, so no screenshots are taken of a
            // half-filled page.
            ASSERT_TRUE(eventually([&] { return !config->isLoading() && !config->isDetectingGit(); }));
        }
        // The second size equals the window's minimum size, the tightest layout a person can reach
        // by resizing.
        for (const QSize size : {QSize(900, 620), QSize(820, 500)}) {
            settings.resize(size);
            // Each call must return two entries, so seven tabs at two sizes give 28 in all. The
            // tab's id goes into the name to keep the pictures apart.
            EXPECT_EQ(test::saveScreens(settings, QStringLiteral("settings-") + info.id, size).size(), 2) << info.id.toStdString();
        }
        EXPECT_TRUE(test::unnamedControls(settings).isEmpty()) << test::unnamedControls(settings).join('\n').toStdString();
    }
}

} // namespace
} // namespace brindlemoor
