#pragma once
// The Keybindings tab: every shortcut action by category with its combination in a recorder pill,
// filtered by text; a combination recorded, cleared or reset is written at once (the menus take it
// through the keybindings-changed path), and two actions sharing one are both warned about.

#include "Preferences/KeyboardShortcuts.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace brindlemoor {

class AppState;
struct AppPreferences;
class ShortcutRecorder;

class KeybindingsSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit KeybindingsSettingsTab(AppState &state, QWidget *parent = nullptr);

    [[nodiscard]] std::optional<ShortcutAction> recordingAction() const { return m_recording; }
    [[nodiscard]] QLineEdit *filterField() const { return m_filter; }
    [[nodiscard]] QPushButton *resetAllButton() const { return m_resetAll; }
    [[nodiscard]] ShortcutRecorder *recorder(ShortcutAction action) const;
    [[nodiscard]] QToolButton *resetButton(ShortcutAction action) const;
    // The "Conflicts with …" line under the action's title; hidden without a conflict.
    [[nodiscard]] QLabel *conflictLabel(ShortcutAction action) const;
    // The actions the filter keeps, in order, of the categories shown.
    [[nodiscard]] QList<ShortcutAction> shownActions() const;
    [[nodiscard]] QStringList shownSections() const;

    // The first other action, in declaration order, whose combination equals `combo`.
    [[nodiscard]] static std::optional<ShortcutAction> conflictingAction(const AppPreferences &preferences,
                                                                         const KeyCombo &combo,
                                                                         ShortcutAction excluding);

private:
    [[nodiscard]] QWidget *buildTopBar();
    [[nodiscard]] QWidget *buildList();
    [[nodiscard]] QWidget *buildActionRow(ShortcutAction action, QWidget *list);
    [[nodiscard]] QWidget *buildFooter();
    struct Row {
        ShortcutAction action;
        QWidget *widget;
        QLabel *conflict;
        ShortcutRecorder *pill;
        QToolButton *reset;
    };
    struct Section {
        ShortcutCategory category;
        QWidget *header;
    };
    void render(const AppPreferences &preferences);
    void setRecording(std::optional<ShortcutAction> action);
    [[nodiscard]] const Row *row(ShortcutAction action) const;

    AppState &m_state;
    QLineEdit *m_filter = nullptr;
    QPushButton *m_resetAll = nullptr;
    QList<Row> m_rows;
    QList<Section> m_sections;
    std::optional<ShortcutAction> m_recording;
};

[[nodiscard]] QWidget *makeKeybindingsSettingsTab(AppState &state, QWidget *parent);

} // namespace brindlemoor
