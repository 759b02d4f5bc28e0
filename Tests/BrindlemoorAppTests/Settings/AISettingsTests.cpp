// The AI tab: the tool controls follow the switch, the custom command shows only for the custom
// tool and keeps its text, and the prompt presets are edited as a whole list with one default.

#include "Settings/AISettingsTab.h"
#include "Settings/NamedTextListEditor.h"
#include "Settings/SettingsListDetail.h"
#include "State/AppState.h"

#include "Settings/SettingsTestSupport.h"
#include "State/StateTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor {
namespace {

using test::eventually;

TEST(AISettings, ToolControlsFollowTheSwitchAndTheCustomCommandKeepsItsText)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    // The page is built on *state and declared after it, so it is destroyed first when the test
    // ends.
    std::unique_ptr<QWidget> page(makeAISettingsTab(*state, nullptr));
    page->resize(900, 620);
    // A child of an unshown page is never visible, so without this the visibility checks below
    // would say nothing about the chosen tool.
    page->show();
    auto *enabled = test::named<QCheckBox>(*page, QStringLiteral("Enable AI agent support:"));
    auto *provider = test::named<QComboBox>(*page, QStringLiteral("AI tool"));
    auto *command = test::named<QLineEdit>(*page, QStringLiteral("Custom command"));
    auto *button = test::named<QCheckBox>(*page, QStringLiteral("Show Generate button in Commit Composer"));
    // Stops the test here if a lookup failed, since the pointers are used from the next line on.
    ASSERT_TRUE(enabled && provider && command && button);
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_FALSE(provider->isEnabled());
    // The Generate button's check box does not depend on the switch: it is enabled and checked
    // while support is off.
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->isChecked());
    EXPECT_FALSE(command->isVisible());
    QStringList titles;
    for (int i = 0; i < provider->count(); ++i)
        titles.append(provider->itemText(i));
    // The order matters as well as the names, because the steps below pick index 3 for the custom
    // command and 0 for Claude Code.
    EXPECT_EQ(titles, (QStringList{"Claude Code", "Codex CLI", "Gemini CLI", "Custom CLI Command"}));

    enabled->click();
    provider->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // the test sends it itself.
    emit provider->activated(3);
    ASSERT_TRUE(eventually([&] { return command->isVisible() && command->isEnabled(); }));
    command->setFocus();
    QTest::keyClicks(command, QStringLiteral(" my-tool --stdin "));
    EXPECT_EQ(state->preferences->customAICommand, QStringLiteral(" my-tool --stdin ")); // as typed
    provider->setCurrentIndex(0);
    emit provider->activated(0);
    ASSERT_TRUE(eventually([&] { return !command->isVisible(); }));
    EXPECT_EQ(state->preferences->aiAgentProvider, AIAgentProvider::claudeCode);
    // Both outer spaces must survive the change of tool: hiding the field neither clears nor trims
    // the stored command.
    EXPECT_EQ(state->preferences->customAICommand, QStringLiteral(" my-tool --stdin "));
}

TEST(AISettings, PresetsAreAddedMadeDefaultAndRemovedWithoutTheBuiltInsComingBack)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    std::unique_ptr<QWidget> page(makeAISettingsTab(*state, nullptr));
    auto *editor = page->findChild<NamedTextListEditor *>();
    ASSERT_TRUE(editor);
    // Reads the preferences afresh on each call and returns a copy, so every check sees the state
    // after the latest click.
    auto presets = [&] { return state->preferences->aiPromptPresets; };
    ASSERT_EQ(presets().size(), 2);
    EXPECT_EQ(editor->frame()->selectedId(), presets().first().id); // the first is selected
    EXPECT_FALSE(editor->defaultButton()->isEnabled()); // it is the default

    editor->frame()->addButton()->click();
    // The second click shows that equal names are allowed and that the ids tell such presets
    // apart.
    editor->frame()->addButton()->click();
    ASSERT_EQ(presets().size(), 4);
    EXPECT_EQ(presets().at(2).name, QStringLiteral("Custom Prompt"));
    EXPECT_EQ(presets().at(3).name, QStringLiteral("Custom Prompt"));
    EXPECT_NE(presets().at(2).id, presets().at(3).id);
    EXPECT_EQ(editor->frame()->selectedId(), presets().at(3).id);
    EXPECT_EQ(presets().at(3).prompt, QStringLiteral("Summarize the staged diff concisely."));

    editor->defaultButton()->click();
    int defaults = 0;
    for (const AIPromptPreset &each : presets())
        defaults += each.isDefault ? 1 : 0;
    // Exactly one of the four is marked, so making a preset the default also clears the earlier
    // mark.
    EXPECT_EQ(defaults, 1);
    EXPECT_TRUE(presets().at(3).isDefault);

    // Removing the default leaves none marked and selects the first.
    editor->frame()->removeButton()->click();
    ASSERT_EQ(presets().size(), 3);
    for (const AIPromptPreset &each : presets())
        EXPECT_FALSE(each.isDefault);
    EXPECT_EQ(editor->frame()->selectedId(), presets().first().id);
    while (!presets().isEmpty())
        editor->frame()->removeButton()->click();
    EXPECT_FALSE(editor->frame()->removeButton()->isEnabled());
    EXPECT_FALSE(editor->frame()->showsEditor());

    page.reset();
    // The page goes before the state it refers to, and the old state is gone before the same
    // harness starts a new one.
    state.reset();
    std::unique_ptr<AppState> restarted = harness.started();
    // Two presets here would mean that a list emptied by the user is mistaken for one never set.
    EXPECT_TRUE(restarted->preferences->aiPromptPresets.isEmpty()); // an empty list stays empty
}

} // namespace
} // namespace brindlemoor
