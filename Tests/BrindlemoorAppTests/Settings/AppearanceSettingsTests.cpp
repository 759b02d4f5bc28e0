// The Appearance & Themes tab: the three cards write the look (a click on the chosen one saves
// nothing), the theme list, font and size write theirs, the automatic theme's note follows the
// window's light or dark, a stored theme or size outside the choices selects nothing, and every
// choice survives a restart.

#include "Settings/AppearanceSettingsTab.h"
#include "State/AppState.h"

#include "ScreenCapture.h"
#include "Settings/SettingsTestSupport.h"
#include "State/StateTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor {
namespace {

using test::eventually;

// Matches the note by the start of its text, because what follows the prefix changes with the
// light or dark appearance. findChildren also returns hidden labels, so a hit does not mean the
// note is on screen and callers check isHidden() separately. Null when no label carries the
// prefix.
QLabel *themeNote(QWidget &page)
{
    for (QLabel *label : page.findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Follows Light/Dark")))
            return label;
    return nullptr;
}

TEST(AppearanceSettings, CardsWriteTheLookAndTheChosenOneSavesNothing)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    // Built on the state and declared after it, so that leaving the test early destroys the tab
    // first.
    std::unique_ptr<QWidget> tab(makeAppearanceSettingsTab(*state, nullptr));
    tab->show();
    auto *automatic = test::named<QAbstractButton>(*tab, QStringLiteral("Automatic"));
    auto *light = test::named<QAbstractButton>(*tab, QStringLiteral("Light"));
    auto *dark = test::named<QAbstractButton>(*tab, QStringLiteral("Dark"));
    ASSERT_TRUE(automatic && light && dark);
    // A card tells that it is chosen through its accessible description: "Selected" on the chosen
    // one and an empty text on the others.
    EXPECT_EQ(automatic->accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_TRUE(dark->accessibleDescription().isEmpty());

    QSignalSpy changes(state.get(), &AppState::preferencesDidChange);
    // The point is in the button's own coordinates: the middle of its width, 4 pixels above its
    // bottom edge.
    QTest::mouseClick(dark, Qt::LeftButton, {}, QPoint(dark->width() / 2, dark->height() - 4)); // on the caption
    EXPECT_EQ(state->preferences->appearanceMode, AppAppearanceMode::dark);
    // The preference is already written when the click returns, while the cards redraw later and
    // have to be polled for.
    ASSERT_TRUE(eventually([&] { return dark->accessibleDescription() == QStringLiteral("Selected"); }));
    EXPECT_TRUE(automatic->accessibleDescription().isEmpty());
    // Dark is chosen by now, so the count stays at the one change the mouse click made.
    dark->click();
    EXPECT_EQ(changes.count(), 1);
    light->setFocus();
    QTest::keyClick(light, Qt::Key_Space);
    EXPECT_EQ(state->preferences->appearanceMode, AppAppearanceMode::light);

    tab.reset();
    state.reset();
    EXPECT_EQ(harness.started()->preferences->appearanceMode, AppAppearanceMode::light);
}

TEST(AppearanceSettings, ThemeFontAndSizeAreWrittenAndTheAutomaticNoteFollowsTheAppearance)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    std::unique_ptr<QWidget> pane(makeThemesPane(*state, nullptr));
    pane->resize(700, 520);
    pane->show();
    auto *themes = test::named<QListWidget>(*pane, QStringLiteral("Themes"));
    auto *font = test::named<QComboBox>(*pane, QStringLiteral("Font"));
    auto *size = test::named<QComboBox>(*pane, QStringLiteral("Size"));
    ASSERT_TRUE(themes && font && size);
    QStringList names;
    // Fills names in row order, so an index into names is also a row of the list; the Monokai
    // lookup below relies on that.
    for (int i = 0; i < themes->count(); ++i)
        names.append(themes->item(i)->text());
    EXPECT_EQ(names.size(), 7);
    EXPECT_EQ(themes->currentItem()->text(), QStringLiteral("Default (Automatic)"));
    EXPECT_EQ(font->currentText(), QStringLiteral("Monospace"));
    EXPECT_EQ(size->currentText(), QStringLiteral("12.5 pt"));
    ASSERT_NE(themeNote(*pane), nullptr);
    EXPECT_EQ(themeNote(*pane)->text(), QStringLiteral("Follows Light/Dark: showing Default (Light)"));

    test::applyScreenAppearance(test::ScreenAppearance::dark);
    // The note is looked up anew on each poll, so the check does not depend on one label object
    // living through the change.
    EXPECT_TRUE(eventually([&] { return themeNote(*pane)->text().endsWith(QStringLiteral("Default (Dark)")); }));
    test::applyScreenAppearance(test::ScreenAppearance::light);
    EXPECT_TRUE(eventually([&] { return themeNote(*pane)->text().endsWith(QStringLiteral("Default (Light)")); }));

    const int monokai = int(names.indexOf(QStringLiteral("Monokai")));
    ASSERT_GE(monokai, 0);
    themes->setCurrentRow(monokai);
    // The row shows the theme's name and carries its id under Qt::UserRole; the preference stores
    // the id.
    const QString monokaiId = themes->item(monokai)->data(Qt::UserRole).toString();
    EXPECT_EQ(state->preferences->selectedThemeId, monokaiId);
    // A fixed theme does not follow the appearance, so the note goes away.
    EXPECT_TRUE(eventually([&] { return themeNote(*pane)->isHidden(); }));
    themes->setCurrentRow(-1); // a cleared selection keeps the theme
    EXPECT_EQ(state->preferences->selectedThemeId, monokaiId);

    font->setCurrentIndex(1);
    // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the test
    // emits it by hand.
    emit font->activated(1);
    // Sizes are listed with one decimal, so "11 pt" would not be found; findText gives -1 for a
    // missing entry, which the assertion catches.
    const int eleven = size->findText(QStringLiteral("11.0 pt"));
    ASSERT_GE(eleven, 0);
    size->setCurrentIndex(eleven);
    emit size->activated(eleven);
    EXPECT_EQ(state->preferences->diffFontName, font->itemText(1));
    EXPECT_EQ(state->preferences->diffFontSize, 11.0);

    // Values an older file left: nothing chosen, nothing rewritten.
    state->updatePreferences([](AppPreferences &p) {
        // Written past the widgets, as a loaded settings file would be: the id belongs to no
        // listed theme and 17 is not among the sizes offered.
        p.selectedThemeId = QStringLiteral("no-such-theme");
        p.diffFontSize = 17;
    });
    EXPECT_TRUE(eventually([&] { return themes->currentRow() == -1 && size->currentIndex() == -1; }));
    EXPECT_TRUE(themeNote(*pane)->isHidden());
    // Dropping the selection in the list must not write back, or opening the pane would lose the
    // stored id.
    EXPECT_EQ(state->preferences->selectedThemeId, QStringLiteral("no-such-theme"));

    // Row 0 is the automatic theme. Going there from no selection has to count as a choice and
    // replace the unknown id.
    themes->setCurrentRow(0);
    EXPECT_EQ(state->preferences->selectedThemeId, DiffThemePalette::automaticThemeId);
    EXPECT_TRUE(eventually([&] { return !themeNote(*pane)->isHidden(); }));

    pane.reset();
    state.reset();
    std::unique_ptr<AppState> restarted = harness.started();
    // The size was not picked again after 17 was stored, so it comes back as it was, though the
    // list has no entry for it.
    EXPECT_EQ(restarted->preferences->diffFontSize, 17);
    EXPECT_EQ(restarted->preferences->selectedThemeId, DiffThemePalette::automaticThemeId);
}

} // namespace
} // namespace brindlemoor
