// The Commit Editor and Diff & Text sections: what they show for the defaults, what each control
// writes, values an older settings file left outside the choices, and that a write survives a restart.

#include "Settings/EditorSettingsTab.h"
#include "State/AppState.h"

#include "Settings/SettingsTestSupport.h"
#include "State/StateTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor {
namespace {

using test::eventually;
using test::named;
using test::choose;

TEST(EditorSettings, CommitEditorShowsTheDefaultsAndWritesEachChoice)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    std::unique_ptr<QWidget> page(makeEditorSettingsTab(*state, nullptr));
    auto *counter = named<QCheckBox>(*page, QStringLiteral("Show subject limit counter"));
    auto *subject = named<QComboBox>(*page, QStringLiteral("Subject character limit"));
    auto *wrap = named<QComboBox>(*page, QStringLiteral("Body line wrapping mode"));
    auto *body = named<QComboBox>(*page, QStringLiteral("Body line character limit"));
    ASSERT_TRUE(counter && subject && wrap && body);
    EXPECT_TRUE(counter->isChecked());
    EXPECT_EQ(subject->currentText(), QStringLiteral("50"));
    EXPECT_EQ(wrap->currentText(), QStringLiteral("Soft wrap, warn on long lines"));
    EXPECT_EQ(body->currentText(), QStringLiteral("72"));
    EXPECT_EQ(wrap->count(), 3);
    EXPECT_TRUE(named<QCheckBox>(*page, QStringLiteral("Always remove comment lines (#) in commit message"))->isChecked());
    EXPECT_FALSE(named<QCheckBox>(*page, QStringLiteral("Show warning if message contains comments (#)"))->isChecked());

    // The counter off greys the limit out and keeps it.
    counter->click();
    // The limit box is refreshed after the write, so its enabled state is polled for, while the
    // preference can be read at once.
    ASSERT_TRUE(eventually([&] { return !subject->isEnabled(); }));
    EXPECT_EQ(state->preferences->subjectCharLimit, 50);
    counter->click();
    ASSERT_TRUE(eventually([&] { return subject->isEnabled(); }));

    // Created after the counter went off and on again, so those two writes are not counted and the
    // three picks below give exactly 3.
    QSignalSpy changes(state.get(), &AppState::preferencesDidChange);
    choose(subject, subject->findText(QStringLiteral("72")));
    // Index 2 is the last of the three wrap modes counted above, and it is stored as
    // BodyWrapMode::none.
    choose(wrap, 2);
    choose(body, body->findText(QStringLiteral("100")));
    EXPECT_EQ(state->preferences->subjectCharLimit, 72);
    EXPECT_EQ(state->preferences->bodyWrapMode, BodyWrapMode::none);
    EXPECT_EQ(state->preferences->bodyCharLimit, 100);
    EXPECT_TRUE(body->isEnabled()); // whatever the wrap mode
    choose(body, body->currentIndex()); // the entry already chosen writes nothing
    EXPECT_EQ(changes.count(), 3);

    // A stored value outside the choices stays, with no entry chosen.
    state->updatePreferences([](AppPreferences &preferences) { preferences.subjectCharLimit = 65; });
    // The box follows a change it did not make itself; 65 is not offered, so it shows no entry
    // instead of a neighbouring one.
    ASSERT_TRUE(eventually([&] { return subject->currentIndex() == -1; }));
    EXPECT_EQ(state->preferences->subjectCharLimit, 65);

    // Written once, read again by the next start.
    page.reset();
    // The page goes before the state it was built on, and the first state is gone before the next
    // one starts, so the values below can only come from storage.
    state.reset();
    std::unique_ptr<AppState> restarted = harness.started();
    EXPECT_EQ(restarted->preferences->bodyWrapMode, BodyWrapMode::none);
    // 65 and not the 72 picked earlier: clearing the box's entry did not overwrite the stored
    // number.
    EXPECT_EQ(restarted->preferences->subjectCharLimit, 65);
}

TEST(EditorSettings, DiffAndTextStepsTheTabWidthWithinItsRangeAndWritesBinarySizes)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    std::unique_ptr<QWidget> page(makeTextSettingsTab(*state, nullptr));
    auto *coloring = named<QCheckBox>(*page, QStringLiteral("Enable Syntax Coloring"));
    auto *inDiffs = named<QCheckBox>(*page, QStringLiteral("Syntax Coloring in Diffs"));
    auto *less = named<QToolButton>(*page, QStringLiteral("Decrease tab width"));
    auto *more = named<QToolButton>(*page, QStringLiteral("Increase tab width"));
    auto *large = named<QComboBox>(*page, QStringLiteral("Large diff warning"));
    ASSERT_TRUE(coloring && inDiffs && less && more && large);
    EXPECT_TRUE(coloring->isChecked());
    EXPECT_TRUE(inDiffs->isChecked());
    EXPECT_EQ(large->currentText(), QStringLiteral("200 KB"));

    coloring->click();
    // The diff box depends on the general one: it is greyed out with it, but its own tick is not
    // changed.
    ASSERT_TRUE(eventually([&] { return !inDiffs->isEnabled(); }));
    EXPECT_TRUE(inDiffs->isChecked()); // kept and shown

    // The range is 2 to 8, so even at one per click six clicks reach the top from any width in it,
    // and surplus clicks must not go past 8.
    for (int i = 0; i < 6; ++i)
        more->click();
    EXPECT_EQ(state->preferences->tabWidth, 8);
    ASSERT_TRUE(eventually([&] { return !more->isEnabled(); }));
    // Eight clicks are more than the six single steps from 8 down to 2, so this also checks the
    // lower stop.
    for (int i = 0; i < 8; ++i)
        less->click();
    EXPECT_EQ(state->preferences->tabWidth, 2);

    // A width an older file stored shows as it is; a step brings it back into range.
    state->updatePreferences([](AppPreferences &preferences) { preferences.tabWidth = 12; });
    QLabel *widthBadge = nullptr;
    // The badge's accessible name contains the width, so waiting for "Tab width 12" also waits for
    // the redraw. The poll leaves the label in widthBadge for the check that follows.
    ASSERT_TRUE(eventually([&] {
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->accessibleName() == QStringLiteral("Tab width 12"))
                widthBadge = label;
        return widthBadge != nullptr;
    }));
    EXPECT_EQ(widthBadge->text(), QStringLiteral("12"));
    // One step down from 12 lands on 8, the top of the range, not on 11.
    less->click();
    EXPECT_EQ(state->preferences->tabWidth, 8);

    choose(large, large->findText(QStringLiteral("1 MB")));
    // The preference counts in KB: 1 MB is stored as 1024 and 4 MB as 4096, while "Off" is stored
    // as 0.
    EXPECT_EQ(state->preferences->largeDiffWarningKB, 1024);
    choose(large, large->findText(QStringLiteral("4 MB")));
    EXPECT_EQ(state->preferences->largeDiffWarningKB, 4096);
    choose(large, large->findText(QStringLiteral("Off")));
    EXPECT_EQ(state->preferences->largeDiffWarningKB, 0);
}

} // namespace
} // namespace brindlemoor
