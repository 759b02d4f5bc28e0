/*
 * Builds the window's toolbar and turns its clicks into commandRequested signals, leaving the
 * commands themselves to whoever listens. The contents are made in the constructor, or later when
 * a held height is given; until then m_shown keeps the titles, search setup and visibility that
 * callers set, and buildContents() applies them. After that the setters act on the widgets
 * directly, and refresh() brings enabled and checked states in line with AppState. Typing in the
 * search field writes the query of the current mode or section, and a history search also starts a
 * delayed reload.
 */
#include "MainWindow/WindowToolbar.h"

#include "Commands/CommandRegistry.h"
#include "Theme/FocusOrder.h"
#include "Theme/MenuText.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "MainWindow/WindowStatusTexts.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Operations/OperationsState.h"
#include "State/Stash/StashState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace brindlemoor {

namespace {

// Reads the modifiers as the click is handled, so it has to be asked from within the click's
// handler and not later.
bool shiftHeld()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

// The command a click asks for: a Shift-click on Pull pulls with rebase, and a Shift-click on Push, or
// a push of a branch without upstream (which has nowhere to push to until the options name one),
// opens the push options.
CommandId clickedCommand(const AppState &state, CommandId id)
{
    // Shift is tested for pull and push alone. Other ids pass through unchanged, as does a plain
    // push when the status names an upstream.
    if (id == CommandId::pull && shiftHeld())
        return CommandId::pullRebase;
    if (id == CommandId::push) {
        const auto &status = state.session().status.get();
        if (shiftHeld() || !status || !status->upstreamName)
            return CommandId::pushWithOptions;
    }
    return id;
}

// A one-line label that shows as much of its text as fits, ending in "…"; the whole text is its
// tooltip and accessible description.
class ElidingLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // Elides at once as well as on resize, because a new text in a label of unchanged width brings
    // no resize event.
    void setFullText(const QString &text)
    {
        m_fullText = text;
        setAccessibleDescription(text);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Starts from the full text each time, so a label that grows wider regains the letters it had
    // lost. The tooltip is set just when something was cut off; a text that fits would merely be
    // repeated by it.
    void elide()
    {
        const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, width());
        setText(shown);
        setToolTip(shown == m_fullText ? QString() : m_fullText);
    }

    // Kept apart from QLabel's own text, which holds the shortened form after elide().
    QString m_fullText;
};

// Makes an empty box with a horizontal layout and no gaps, owned by the parent. addButton() puts
// its buttons into box->layout(), so a box without a layout would not do.
QWidget *group(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return box;
}

} // namespace

WindowToolbar::WindowToolbar(AppState &state, QWidget *parent, std::optional<int> heldHeight)
    : QToolBar(parent), m_state(state)
{
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAccessibleName(QStringLiteral("Toolbar"));
    // With a held height the toolbar starts empty but already takes up its final space, so the
    // rest of the window need not move when the contents arrive. The first accessor that needs a
    // widget, or a direct call of buildContents(), fills it.
    if (heldHeight) {
        m_heightHeld = true;
        setFixedHeight(*heldHeight);
        return;
    }
    buildContents();
}

void WindowToolbar::buildContents()
{
    // The flag is set before any part is added. This makes a second call harmless and lets
    // setTitles(), called from addTitles(), write to the new labels instead of storing the texts
    // again.
    if (std::exchange(m_built, true))
        return;
    addHubSwitch();
    addNavigation();
    addTitles();
    addPaletteButton();
    addSyncButtons();
    addRepositoryActions();
    addTools();
    addSearchField();
    // A toolbar built straight from the constructor stops here: it has no stored values to apply,
    // and it neither refreshes nor emits contentsBuilt.
    if (!m_heightHeld)
        return;
    placeTabStopsWherePartStands(*this);
    // Undoes setFixedHeight(), which had set both limits; otherwise the filled toolbar would stay
    // at the held height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // Applies what was set while the toolbar was empty. An unset value means that no caller asked
    // for it, so the defaults of the new widgets stand. The titles were already applied in
    // addTitles().
    if (m_shown.repoOnlyVisible)
        updateRepoOnlyToolbarVisibility(*m_shown.repoOnlyVisible);
    if (m_shown.search)
        setUpSearchField(m_shown.search->enabled, m_shown.search->placeholder, m_shown.search->text);
    refresh();
    // Laid out now, so that its controls are shown when a command asks for one of them at once.
    layout()->activate();
    emit contentsBuilt();
}

// Hands over the search field without forcing the contents to be built, unlike searchField(). On a
// built toolbar the function runs before this call returns; otherwise it runs once, on
// contentsBuilt, and is dropped if context is destroyed first.
void WindowToolbar::withSearchField(QObject *context, std::function<void(QLineEdit *)> use)
{
    if (m_built) {
        use(m_searchField);
        return;
    }
    connect(this, &WindowToolbar::contentsBuilt, context, [this, use = std::move(use)] { use(m_searchField); },
            Qt::SingleShotConnection);
}

// Builds the contents if needed, like the other accessors for widgets, so the caller gets a real
// label and not null. Code that merely wants to set the text should use setTitles(), which does
// not force the build.
QLabel *WindowToolbar::titleLabel()
{
    buildContents();
    return m_titles.title;
}

QLabel *WindowToolbar::subtitleLabel()
{
    buildContents();
    return m_titles.subtitle;
}

QLineEdit *WindowToolbar::searchField()
{
    buildContents();
    return m_searchField;
}

QMenu *WindowToolbar::syncMenu()
{
    buildContents();
    return m_syncMenu;
}

const QList<QAction *> &WindowToolbar::repoOnlyItems()
{
    buildContents();
    return m_repoOnlyItems;
}

// The hub switch: services hub or repositories home.
void WindowToolbar::addHubSwitch()
{
    QWidget *hub = group(this);
    QToolButton *services = addButton(hub, QStringLiteral("services"), QStringLiteral("person.2"),
                                      QStringLiteral("Services & Accounts Hub"), CommandId::servicesHub);
    QToolButton *home = addButton(hub, QStringLiteral("home"), QStringLiteral("house"),
                                  QStringLiteral("Repositories & Folder Manager (Ctrl+0)"), CommandId::repositoriesHome);
    // Checkable on their own: in a button group Tab would reach only one of the two.
    for (QToolButton *button : {services, home})
        button->setCheckable(true);
    home->setChecked(true);
    addWidget(hub)->setText(menuTitle(QStringLiteral("Services & Repositories")));
}

void WindowToolbar::addNavigation()
{
    QWidget *nav = group(this);
    addButton(nav, QStringLiteral("back"), QStringLiteral("chevron.left"), QStringLiteral("Back"), CommandId::navigateBack);
    addButton(nav, QStringLiteral("forward"), QStringLiteral("chevron.right"), QStringLiteral("Forward"),
              CommandId::navigateForward);
    addWidget(nav)->setText(QStringLiteral("Navigation"));
}

// The title over the subtitle.
void WindowToolbar::addTitles()
{
    auto *titles = new QWidget(this);
    auto *titleLayout = new QVBoxLayout(titles);
    titleLayout->setContentsMargins(10, 0, 10, 0);
    titleLayout->setSpacing(0);
    m_titles.title = new ElidingLabel(titles);
    // The titles carry folder, branch and account names. Left to detect the format, QLabel could
    // take a name with tags in it for rich text.
    m_titles.title->setTextFormat(Qt::PlainText);
    m_titles.title->setFont(viewFont(13, QFont::DemiBold));
    m_titles.title->setAccessibleName(QStringLiteral("Title"));
    m_titles.subtitle = new ElidingLabel(titles);
    m_titles.subtitle->setTextFormat(Qt::PlainText);
    m_titles.subtitle->setFont(viewFont(11));
    m_titles.subtitle->setAccessibleName(QStringLiteral("Subtitle"));
    for (QLabel *label : {m_titles.title, m_titles.subtitle}) {
        // Ignoring the size hint keeps a long title from widening the toolbar. It also means that
        // setText() in elide() does not change the width the label is given, so eliding cannot set
        // off another round of resizing.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(60);
    }
    titleLayout->addWidget(m_titles.title);
    titleLayout->addWidget(m_titles.subtitle);
    setTitles(m_shown.title, m_shown.subtitle);
    // Takes the spare width, which pushes the groups added after it to the far end.
    titles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(titles);
}

void WindowToolbar::addPaletteButton()
{
    QWidget *palette = group(this);
    QToolButton *quickActions = addButton(palette, QStringLiteral("quickActions"), QStringLiteral("command"),
                                          QStringLiteral("Command Palette & Quick Open (Ctrl+K)"), CommandId::commandPalette);
    // Replaces the name addButton() derived from the tooltip, which would be "Command Palette &
    // Quick Open".
    quickActions->setAccessibleName(QStringLiteral("Quick Actions"));
    addWidget(palette)->setText(QStringLiteral("Quick Actions"));
}

// Fetch, pull and push, with the sync menu on a right click.
void WindowToolbar::addSyncButtons()
{
    QWidget *sync = group(this);
    QToolButton *fetch = addButton(sync, QStringLiteral("fetch"), QStringLiteral("arrow.triangle.2.circlepath"),
                                   QStringLiteral("Fetch All Remotes (Ctrl+Shift+F)"), CommandId::fetchAll);
    QToolButton *pull = addButton(sync, QStringLiteral("pull"), QStringLiteral("arrow.down.to.line"),
                                  QStringLiteral("Pull Changes (Ctrl+Shift+P) · Shift-Click for Pull (Rebase)"),
                                  CommandId::pull);
    QToolButton *push = addButton(sync, QStringLiteral("push"), QStringLiteral("arrow.up.to.line"),
                                  QStringLiteral("Push Commits (Ctrl+P) · Shift-Click or Right-Click for Options"),
                                  CommandId::push);
    // Has to exist before addSyncMenuItem() is called. The menu items emit their own command as it
    // is, without clickedCommand(), so Pull chosen here stays a plain pull even with Shift held.
    m_syncMenu = new QMenu(QStringLiteral("Sync"), this);
    addSyncMenuItem(QStringLiteral("Fetch All Remotes"), CommandId::fetchAll);
    m_syncMenu->addSeparator();
    addSyncMenuItem(QStringLiteral("Pull"), CommandId::pull);
    addSyncMenuItem(QStringLiteral("Pull (Rebase)"), CommandId::pullRebase);
    m_syncMenu->addSeparator();
    addSyncMenuItem(QStringLiteral("Push"), CommandId::push);
    addSyncMenuItem(QStringLiteral("Push with Options / Force Push…"), CommandId::pushWithOptions);
    addSyncMenuItem(QStringLiteral("Force Push with Lease…"), CommandId::forcePushWithLease);
    sync->setContextMenuPolicy(Qt::CustomContextMenu);
    for (QToolButton *button : {fetch, pull, push}) {
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal gives the position in the button's own coordinates, while popup() wants
        // global ones.
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button](const QPoint &at) { m_syncMenu->popup(button->mapToGlobal(at)); });
    }
    // The list holds the action and not the box, because a widget added to a QToolBar is shown and
    // hidden through the action that addWidget() returns.
    m_repoOnlyItems.append(addWidget(sync));
    m_repoOnlyItems.last()->setText(QStringLiteral("Sync"));
}

// Branch, stash and undo: shown only with a repository.
void WindowToolbar::addRepositoryActions()
{
    QWidget *branchBox = group(this);
    QToolButton *branch = addButton(branchBox, QStringLiteral("branch"), QStringLiteral("arrow.triangle.branch"),
                                    QStringLiteral("Create New Branch (Ctrl+B)"), CommandId::newBranch);
    branch->setAccessibleName(QStringLiteral("Branch"));
    m_repoOnlyItems.append(addWidget(branchBox));
    m_repoOnlyItems.last()->setText(QStringLiteral("Create New Branch…"));

    QWidget *stash = group(this);
    addButton(stash, QStringLiteral("stash"), QStringLiteral("tray.and.arrow.down"),
              QStringLiteral("Save Current Changes to Stash"), CommandId::saveStash);
    addButton(stash, QStringLiteral("pop"), QStringLiteral("tray.and.arrow.up"), QStringLiteral("Pop Latest Stash"),
              CommandId::popStash);
    m_repoOnlyItems.append(addWidget(stash));
    m_repoOnlyItems.last()->setText(QStringLiteral("Stash"));

    QWidget *undoBox = group(this);
    // The tooltip names the step that would be undone now; refresh() renews it as the steps
    // change.
    QToolButton *undo = addButton(undoBox, QStringLiteral("undo"), QStringLiteral("arrow.uturn.backward"),
                                  undoToolTip(m_state), CommandId::undoGit);
    undo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    undo->setText(QStringLiteral("Undo"));
    m_repoOnlyItems.append(addWidget(undoBox));
    m_repoOnlyItems.last()->setText(QStringLiteral("Undo"));
}

// Not entered in m_repoOnlyItems, so this group stays visible without a repository; its buttons
// are still enabled or disabled in refresh().
void WindowToolbar::addTools()
{
    QWidget *tools = group(this);
    addButton(tools, QStringLiteral("refresh"), QStringLiteral("arrow.clockwise"),
              QStringLiteral("Refresh Repository (Ctrl+R)"), CommandId::refresh);
    QToolButton *transcript = addButton(tools, QStringLiteral("transcript"), QStringLiteral("terminal"),
                                        QStringLiteral("Toggle Git Command Log (Ctrl+Shift+L)"), CommandId::toggleTranscript);
    transcript->setAccessibleName(QStringLiteral("Git Command Log"));
    addWidget(tools);
}

void WindowToolbar::addSearchField()
{
    m_searchField = new QLineEdit(this);
    // The clear button shows only over text, so it is made with the first: its style icon loads the
    // image plugins, which the window's first screen need not wait for.
    connect(m_searchField, &QLineEdit::textChanged, this, &WindowToolbar::enableSearchClearButton);
    m_searchField->setPlaceholderText(QStringLiteral("Search for Repositories"));
    m_searchField->setAccessibleName(QStringLiteral("Search"));
    m_searchField->setFixedWidth(200);
    connect(m_searchField, &QLineEdit::textChanged, this, &WindowToolbar::searchFieldChanged);
    addWidget(m_searchField);

    m_historySearchTimer = new QTimer(this);
    // Together with the stop and start in searchFieldChanged(), this gives one history reload
    // after a pause in typing instead of one for each letter.
    m_historySearchTimer->setSingleShot(true);
    m_historySearchTimer->setInterval(historySearchDebounceMs);
}

void WindowToolbar::enableSearchClearButton()
{
    if (!m_searchField->isClearButtonEnabled())
        m_searchField->setClearButtonEnabled(true);
}

// Creates a button and registers it twice: by name for button() and refresh(), and with its
// command so that refresh() can enable or disable it. Names must be unique in the toolbar, since
// the later lookups go by name alone.
QToolButton *WindowToolbar::addButton(QWidget *box, const QString &name, const QString &symbol, const QString &toolTip,
                                      CommandId id)
{
    auto *button = new QToolButton(box);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(windowSymbolIcon(symbol, &ViewColors::primaryText, 16));
    button->setToolTip(toolTip);
    // Cuts the shortcut and the hints off the tooltip: "Pull Changes (Ctrl+Shift+P) · Shift-Click
    // for Pull (Rebase)" becomes "Pull Changes". A tooltip with neither " (" nor " ·" is taken
    // whole.
    button->setAccessibleName(toolTip.section(QStringLiteral(" ("), 0, 0).section(QStringLiteral(" ·"), 0, 0));
    // Tab reaches the button, but a click leaves the focus where it was, for example in the search
    // field.
    button->setFocusPolicy(Qt::TabFocus);
    box->layout()->addWidget(button);
    m_buttons.insert(name, button);
    m_buttonCommands.append({button, id});
    // The command is worked out at the click and not here, because it depends on the Shift key and
    // on the upstream at that moment.
    connect(button, &QToolButton::clicked, this, [this, id] { emit commandRequested(clickedCommand(m_state, id)); });
    return button;
}

void WindowToolbar::addSyncMenuItem(const QString &title, CommandId id)
{
    m_menuCommands.append({m_syncMenu->addAction(title, this, [this, id] { emit commandRequested(id); }), id});
}

void WindowToolbar::setTitles(const QString &title, const QString &subtitle)
{
    // Before the build the last call wins, and addTitles() picks its texts up.
    if (!m_built) {
        m_shown.title = title;
        m_shown.subtitle = subtitle;
        return;
    }
    // The fields are declared as QLabel, and the cast holds because addTitles() creates both as
    // ElidingLabel. Setting the text through QLabel::setText() instead would be overwritten at the
    // next resize.
    static_cast<ElidingLabel *>(m_titles.title)->setFullText(title);
    static_cast<ElidingLabel *>(m_titles.subtitle)->setFullText(subtitle);
}

// An unknown name gives null.
QToolButton *WindowToolbar::button(const QString &name)
{
    buildContents();
    return m_buttons.value(name);
}

void WindowToolbar::updateRepoOnlyToolbarVisibility(bool visible)
{
    if (!m_built) {
        m_shown.repoOnlyVisible = visible;
        return;
    }
    for (QAction *item : m_repoOnlyItems)
        item->setVisible(visible);
}

void WindowToolbar::refresh()
{
    // With no widgets yet there is nothing to update, and buildContents() calls this again at the
    // end of a delayed build.
    if (!m_built)
        return;
    for (const auto &[button, id] : std::as_const(m_buttonCommands))
        button->setEnabled(CommandRegistry::enabled(id, m_state));
    for (const auto &[item, id] : std::as_const(m_menuCommands))
        item->setEnabled(CommandRegistry::enabled(id, m_state));
    // Used without a null check, as are "services" and "home" below, so these three names must
    // match the ones given to addButton().
    QToolButton *undo = m_buttons.value(QStringLiteral("undo"));
    undo->setToolTip(undoToolTip(m_state));
    undo->setAccessibleName(m_state.operations().undoStepTitle());
    // A repository workspace selects neither segment.
    m_buttons.value(QStringLiteral("services"))->setChecked(m_state.appMode.get() == AppViewMode::servicesHub);
    m_buttons.value(QStringLiteral("home"))->setChecked(m_state.appMode.get() == AppViewMode::repositoriesHome);
}

void WindowToolbar::setUpSearchField(bool enabled, const QString &placeholder, const QString &text)
{
    if (!m_built) {
        m_shown.search = Shown::Search{enabled, placeholder, text};
        return;
    }
    m_searchField->setEnabled(enabled);
    m_searchField->setPlaceholderText(placeholder);
    // Setting an equal text again would still move the cursor to the end and drop the selection,
    // which would disturb someone who is typing.
    if (m_searchField->text() != text) {
        // Keeps the program's own change from running searchFieldChanged(), which would write the
        // text back into the state and could start a history reload.
        const QSignalBlocker quiet(m_searchField);
        m_searchField->setText(text);
    }
}

// Gives up the focus just when the field is empty, so a search in progress keeps its cursor.
void WindowToolbar::releaseIdleSearchFieldFocus()
{
    if (m_built && m_searchField->text().isEmpty() && m_searchField->hasFocus())
        m_searchField->clearFocus();
}

void WindowToolbar::searchFieldChanged(const QString &text)
{
    // Any new text cancels a waiting reload, whichever mode it now belongs to. The disconnect is
    // needed too: each history search connects a new lambda, and without it the old ones would
    // pile up and run with their earlier refs.
    m_historySearchTimer->stop();
    m_historySearchTimer->disconnect();
    switch (m_state.appMode.get()) {
    case AppViewMode::repositoriesHome:
        m_state.home().repoSearchQuery = text;
        return;
    case AppViewMode::servicesHub:
        m_state.accounts().serviceRepoSearchQuery = text;
        return;
    case AppViewMode::repositoryWorkspace:
        break;
    }
    switch (m_state.activeSection.get().kind()) {
    case WorkspaceSection::Kind::workingCopy:
        m_state.workingCopy().workingCopyFilterQuery = text;
        break;
    case WorkspaceSection::Kind::stashes:
        m_state.stash().stashFilterQuery = text;
        break;
    case WorkspaceSection::Kind::history: {
        // The query is stored at once and just the reload waits. The lambda holds its own copy of
        // the ref, as it runs after this function has returned.
        m_state.history().historySearchQuery = text;
        const std::optional<QString> ref = m_state.historySectionBranch();
        connect(m_historySearchTimer, &QTimer::timeout, this, [this, ref] { m_state.history().reloadHistory(ref); });
        m_historySearchTimer->start();
        break;
    }
    // The remaining sections have no query here, so text typed there changes no state.
    default:
        break;
    }
}

} // namespace brindlemoor
