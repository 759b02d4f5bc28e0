/*
 * Builds the settings page for AI support: a row with the switch, the tool and a custom command, a
 * check box for the commit view, and an editor for prompt presets. Each control is bound to a
 * member of AppPreferences through a pointer to that member, so the page keeps no state of its own
 * and has no save step here. Widgets are parented to the page or its frame, and the caller gets
 * the finished page.
 */
#include "Settings/AISettingsTab.h"

#include "Settings/NamedTextListEditor.h"
#include "Settings/SettingsForm.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brindlemoor {

QWidget *makeAISettingsTab(AppState &state, QWidget *parent)
{
    auto *page = new QWidget(parent);
    QVBoxLayout *column = columnLayout(page, 14, {22, 22, 22, 22});

    auto *agent = new QHBoxLayout;
    agent->setSpacing(12);
    QCheckBox *enabled = preferenceCheckBox(state, QStringLiteral("Enable AI agent support:"),
                                            &AppPreferences::enableAIAgent, page);
    QComboBox *provider = preferenceChoice(state, QStringLiteral("AI tool"), &AppPreferences::aiAgentProvider,
                                           optionChoices<AIAgentProvider>(), page);
    provider->setFixedWidth(170);
    QLineEdit *command = preferenceLineEdit(state, QStringLiteral("Custom command"), &AppPreferences::customAICommand, page);
    command->setPlaceholderText(QStringLiteral("Command (reads prompt via stdin)"));
    agent->addWidget(enabled);
    agent->addWidget(provider);
    agent->addWidget(command, 1);
    // Matters only while the command field is hidden. Visible, the field has stretch 1 and takes
    // the spare width; hidden, this spacer takes it, and the check box and the tool stay at the
    // left.
    agent->addStretch(0);
    column->addLayout(agent);
    // Enabling and visibility are separate rules. With support off and the custom tool chosen, the
    // command stays visible but greyed out. The widget pointers are captured by value, as the
    // locals end with this function.
    followPreferences(state, page, [provider, command](const AppPreferences &preferences) {
        provider->setEnabled(preferences.enableAIAgent);
        command->setEnabled(preferences.enableAIAgent);
        // Another tool hides the command and keeps it.
        command->setVisible(preferences.aiAgentProvider == AIAgentProvider::custom);
    });

    QCheckBox *button = preferenceCheckBox(state, QStringLiteral("Show Generate button in Commit Composer"),
                                           &AppPreferences::showAISetupButtonInCommitView, page);
    button->setContentsMargins(20, 0, 0, 0);
    column->addWidget(button);

    // A layout of its own, so title and explanation sit 4 pixels apart while the column keeps 14
    // between its parts.
    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Prompts"), page);
    title->setFont(viewFont(13, QFont::DemiBold));
    auto *explanation = new QLabel(
        QStringLiteral("Create prompts with commit guidelines for generating commit messages from your staged diff."), page);
    explanation->setFont(viewFont(11.5));
    explanation->setWordWrap(true);
    heading->addWidget(title);
    heading->addWidget(explanation);
    column->addLayout(heading);

    NamedTextListTexts texts;
    texts.listName = QStringLiteral("Prompt presets");
    texts.placeholder = QStringLiteral("No preset selected");
    texts.namePlaceholder = QStringLiteral("Preset Name");
    texts.textName = QStringLiteral("Prompt");
    texts.saveTitle = QStringLiteral("Save Preset");
    texts.setDefaultTitle = QStringLiteral("Set Default");
    texts.isDefaultTitle = QStringLiteral("Set Default");
    texts.newName = QStringLiteral("Custom Prompt");
    texts.newText = QStringLiteral("Summarize the staged diff concisely.");
    texts.firstLineSubtitle = false;
    texts.listWidth = 220;
    auto *box = new QFrame(page);
    box->setFrameShape(QFrame::StyledPanel);
    auto *boxLayout = new QVBoxLayout(box);
    // Replaces the style's wider default margins, so the editor nearly fills the frame.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    // The two member pointers tell the shared editor which list to edit and which field of a
    // record holds its text.
    boxLayout->addWidget(recordListEditor(state, texts, &AppPreferences::aiPromptPresets, &AIPromptPreset::prompt, box));
    // The only stretched item of the column, so the editor takes whatever height is left over.
    column->addWidget(box, 1);
    return page;
}

} // namespace brindlemoor
