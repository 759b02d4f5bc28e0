#pragma once
// The window's toolbar: the switch between the services hub and the repositories home, back and
// forward, the title and subtitle, the command palette, fetch/pull/push, a new branch, stash/pop, undo,
// refresh, the git command log and the search field. Each button asks for a command of the registry,
// which also says when it is enabled.
// The repository commands are shown only in a repository workspace; a Shift-click on Pull pulls
// with rebase, a Shift-click on Push (or a push of a branch without upstream) opens the push
// options, and a right click on the sync buttons offers the sync menu.

#include "Commands/CommandId.h"

#include <QHash>
#include <QList>
#include <QToolBar>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;

namespace brindlemoor {

class AppState;

class WindowToolbar final : public QToolBar {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("BrindlemoorUnifiedToolbarV3");

    // With a held height the bar is made empty at that height, and its controls are built when first
    // asked for (buildContents, or any of the controls below); what it is told to show meanwhile is
    // shown once they are.
    explicit WindowToolbar(AppState &state, QWidget *parent = nullptr, std::optional<int> heldHeight = std::nullopt);

    // Builds the controls of a bar made empty, in the window's Tab order where the bar stands.
    void buildContents();
    [[nodiscard]] bool areContentsBuilt() const { return m_built; }
    // Calls `use` with the search field once it is made, at once when it is.
    void withSearchField(QObject *context, std::function<void(QLineEdit *)> use);

    // Shows or hides the repository-only items.
    void updateRepoOnlyToolbarVisibility(bool visible);
    // Enabled states (the registry's, as the menus show them), undo tooltip and hub selection from the state.
    void refresh();
    // Enabled state, placeholder and text of the search field for what the window presents; the
    // text is shown as it stands, without routing it again.
    void setUpSearchField(bool enabled, const QString &placeholder, const QString &text);
    // The search field gives up the focus while it is empty.
    void releaseIdleSearchFieldFocus();

    // Title and subtitle, cut at their tails where the bar is too narrow for them.
    void setTitles(const QString &title, const QString &subtitle);
    [[nodiscard]] QLabel *titleLabel();
    [[nodiscard]] QLabel *subtitleLabel();
    [[nodiscard]] QLineEdit *searchField();
    [[nodiscard]] QMenu *syncMenu();
    [[nodiscard]] QToolButton *button(const QString &name);
    [[nodiscard]] const QList<QAction *> &repoOnlyItems();

    // Where the search text goes in the current mode and section; the history search waits for a
    // pause in typing before it reloads.
    void searchFieldChanged(const QString &text);
    static constexpr int historySearchDebounceMs = 200;

signals:
    // A button or a sync menu item was used; the window runs the command.
    void commandRequested(brindlemoor::CommandId id);
    void contentsBuilt();

private:
    // The title over the subtitle, built by addTitles.
    struct Titles {
        QLabel *title = nullptr;
        QLabel *subtitle = nullptr;
    };
    // What the bar was told to show before its controls were built.
    struct Shown {
        QString title = QStringLiteral("Repositories");
        QString subtitle;
        std::optional<bool> repoOnlyVisible;
        struct Search {
            bool enabled;
            QString placeholder;
            QString text;
        };
        std::optional<Search> search;
    };
    void addHubSwitch();
    void addNavigation();
    void addTitles();
    void addPaletteButton();
    void addSyncButtons();
    void addRepositoryActions();
    void addTools();
    void addSearchField();
    void enableSearchClearButton();
    // A button whose click asks for `id`, enabled while the registry says the command can run.
    QToolButton *addButton(QWidget *group, const QString &name, const QString &symbol, const QString &toolTip,
                           CommandId id);
    void addSyncMenuItem(const QString &title, CommandId id);

    AppState &m_state;
    bool m_built = false;
    bool m_heightHeld = false;
    Shown m_shown;
    Titles m_titles;
    QLineEdit *m_searchField = nullptr;
    QMenu *m_syncMenu = nullptr;
    QTimer *m_historySearchTimer = nullptr;
    QList<QAction *> m_repoOnlyItems;
    QHash<QString, QToolButton *> m_buttons;
    // Each control with the command whose enabled state it shows.
    QList<std::pair<QWidget *, CommandId>> m_buttonCommands;
    QList<std::pair<QAction *, CommandId>> m_menuCommands;
    // The drawing of each button, tinted again when the appearance changes.
};

} // namespace brindlemoor
