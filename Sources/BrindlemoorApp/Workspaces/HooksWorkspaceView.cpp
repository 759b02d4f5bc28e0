/*
 * Shows a repository's Git hooks as a header, a filterable list and a detail pane, and draws them
 * again from the shared state when an observed key changes. Choosing a row only asks the state to
 * select that hook; the change comes back through render(), which follows the shown section and
 * the selection before it paints. The view itself holds the draft, the text it started from and
 * the hook being edited, and a difference between the two texts means a question before the edit
 * is left. Answers arrive through callbacks, and one flag limits the view to one open question.
 */
#include "Workspaces/HooksWorkspaceView.h"

#include "Workspaces/HookList.h"
#include "Workspaces/HookScriptTextView.h"
#include "Workspaces/NewHookSheet.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"
#include "State/Hooks/HooksState.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WorkspaceHeaderBar.h"

#include "Safety/GitHookCatalog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Without an accessible name the title serves for both, so a short "Reveal" can still be announced
// as "Reveal Hooks Folder".
QPushButton *smallButton(const QString &title, QWidget *parent, const QString &accessibleName = {})
{
    auto *button = new QPushButton(title, parent);
    button->setFont(viewFont(11.5));
    button->setAccessibleName(accessibleName.isEmpty() ? title : accessibleName);
    button->setAutoDefault(false);
    return button;
}

// Return and Space on the sample group open or close it, as a click does.
class HookListView final : public QListView {
public:
    using QListView::QListView;
    std::function<void(int row)> activate;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // These keys go to the callback for hook rows as well, where they choose the hook. With no
        // current row or no callback set, the base class handles them.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
            currentIndex().isValid() && activate) {
            activate(currentIndex().row());
            return;
        }
        QListView::keyPressEvent(event);
    }
};

} // namespace

HooksWorkspaceView::HooksWorkspaceView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent), m_state(state), m_confirmer(std::move(confirmer))
{
    setObjectName(QStringLiteral("hooksWorkspace"));
    setAccessibleName(QStringLiteral("Git Hooks"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Creates m_header, so it has to run before the header is added to the column.
    buildHeader();
    column->addWidget(m_header);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("hooksSplit"));
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->addWidget(buildListPane());
    split->addWidget(buildDetailPane());
    // Extra window width goes to the detail pane. The list starts at 245, inside the 210 to 320
    // range its pane allows.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({245, 1000});
    column->addWidget(split, 1);

    // The first value is taken as found; only its changes are reacted to.
    m_seenSelectedPath = selectedPath();
    // Kept as a bare address, only to be compared in followShownSection(); it owns nothing and is
    // never dereferenced.
    m_seenService = m_state.session().activeService.get().get();
    m_wasShown = m_state.appMode.get() == AppViewMode::repositoryWorkspace &&
                 m_state.activeSection.get().kind() == WorkspaceSection::Kind::hooks;
    m_draftContent = m_state.hooks().selectedHookContent.get() ? m_state.hooks().selectedHookContent->value().text
                                                               : QString();
    // Draft and base start out equal, so nothing counts as unsaved.
    m_editBaseContent = m_draftContent;
    auto *observer = new StateObserver(
        &m_state.hooks(),
        {HooksKey::hooksSnapshot, HooksKey::selectedHook, HooksKey::selectedHookContent, HooksKey::selectedHookError,
         HooksKey::isEditingHook},
        [this] { render(); }, this);
    observer->watch(&m_state.session(), {SessionKey::activeService});
    observer->watch(&m_state, {StateKey::activeSection, StateKey::appMode});
    // Comes after the seen values are stored, so that followShownSection() and followSelection()
    // find no change on the first pass.
    render();
}

HooksWorkspaceView::~HooksWorkspaceView() = default;

void HooksWorkspaceView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are read from the palette while rendering, so the header and the detail are rendered
    // again, while the list only needs a repaint. The follow steps are left out because no state
    // has changed.
    renderAfterThemeChange(*this, *event, [this] {
        renderHeader();
        renderDetail();
        m_list->viewport()->update();
    });
}

// An empty name gives "Your edits to 'this hook' have not been saved." The caller, askDiscard(),
// reads button 0 as the answer to discard.
Alert HooksWorkspaceView::discardAlert(const QString &hookName)
{
    Alert alert = proceedOrCancel(QStringLiteral("Discard Changes"),
                                  ReturnKey::proceeds, QStringLiteral("Keep Editing"));
    alert.message = QStringLiteral("Discard unsaved changes?");
    alert.informativeText = QStringLiteral("Your edits to '") + (hookName.isEmpty() ? QStringLiteral("this hook") : hookName) +
                            QStringLiteral("' have not been saved.");
    return alert;
}

Alert HooksWorkspaceView::deleteAlert(const GitHookEntry &hook, const std::optional<GitHooksSnapshot> &snapshot)
{
    // A file is gone for good: Return keeps it.
    Alert alert = proceedOrCancel(QStringLiteral("Delete Hook"), ReturnKey::cancels);
    alert.message = QStringLiteral("Delete Git hook '") + hook.name + QStringLiteral("'?");
    // The global folder is tested first because it reaches furthest: a hook that is also tracked
    // in the repository still gets the warning about all repositories.
    if (snapshot && snapshot->isGlobalHooksPath) {
        alert.informativeText = QStringLiteral("Warning: This repository uses a global core.hooksPath (") +
                                snapshot->configuredHooksOrigin.value_or(QString()) + QStringLiteral("). Deleting '") +
                                hook.path + QStringLiteral("' affects all repositories using it.");
    } else if (hook.isTrackedInRepo) {
        alert.informativeText = QStringLiteral("This hook is inside your repository working tree (") + hook.path +
                                QStringLiteral("). Deleting it will modify your working copy.");
    } else {
        alert.informativeText = QStringLiteral("This will permanently delete '") + hook.path + QStringLiteral("'.");
    }
    return alert;
}

Alert HooksWorkspaceView::changedOnDiskAlert(const QString &hookName)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QLatin1Char('\'') + hookName + QStringLiteral("' changed on disk");
    alert.informativeText = QStringLiteral("Another tool modified this hook while you were editing it. Do you want to "
                                           "overwrite the external changes or reload from disk?");
    // The answer is a position in this list: 0 reloads, 1 overwrites, 2 cancels. The default and
    // cancel buttons below are such positions too, so a new order here must be carried over to
    // them and to whoever handles the answer.
    alert.buttons = {QStringLiteral("Reload from Disk"), QStringLiteral("Overwrite"), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 2;
    return alert;
}

QString HooksWorkspaceView::preselectedNewHookName(const std::optional<GitHooksSnapshot> &snapshot)
{
    const QStringList &common = GitHookCatalog::commonClientHookNames();
    // With nothing in the inventory every name is free, so the first one is taken; the catalogue's
    // list must therefore not be empty.
    if (!snapshot || snapshot->entries.isEmpty())
        return common.first();
    for (const QString &name : common) {
        // Only names are compared, exactly, so an inactive entry takes its name too. If the first
        // two common names are present and the third is not, the third is returned.
        const bool taken = std::any_of(snapshot->entries.cbegin(), snapshot->entries.cend(),
                                       [&](const GitHookEntry &entry) { return entry.name == name; });
        if (!taken)
            return name;
    }
    // Reached only when every common name is already in the inventory, so this name is then taken
    // as well.
    return QStringLiteral("pre-commit");
}

// The path stands for a hook's identity throughout this view; it is empty when no hook is
// selected.
std::optional<QString> HooksWorkspaceView::selectedPath() const
{
    const auto &selected = m_state.hooks().selectedHook.get();
    return selected ? std::optional(selected->path) : std::nullopt;
}

std::optional<QString> HooksWorkspaceView::worktreeRoot() const
{
    return openWorktreeRoot(m_state);
}

void HooksWorkspaceView::buildHeader()
{
    m_header = new WorkspaceHeaderBar(this);
    QHBoxLayout *row = m_header->row();
    auto *title = new QLabel(QStringLiteral("Git Hooks"), m_header);
    title->setFont(viewFont(12.5, QFont::Medium));
    row->addWidget(title);
    m_activePill = new Pill(hookPillStyle(), m_header);
    m_inactivePill = new Pill(hookPillStyle(), m_header);
    m_folderLabel = new ElidedLabel(Qt::ElideMiddle, m_header);
    m_folderLabel->setFont(monospacedFont(11));
    m_folderLabel->setAccessibleName(QStringLiteral("Hooks Folder"));
    m_folderLabel->setMinimumWidth(40);
    m_originPill = new Pill(hookPillStyle(), m_header);
    // A layout of its own lets renderHeader() empty and refill these pills without touching the
    // rest of the row.
    m_frameworkPills = new QHBoxLayout;
    m_frameworkPills->setSpacing(8);
    row->addWidget(m_activePill);
    row->addWidget(m_inactivePill);
    // The only stretching item in the row: it takes up the spare width and shortens its text in
    // the middle, down to 40 pixels.
    row->addWidget(m_folderLabel, 1);
    row->addWidget(m_originPill);
    row->addLayout(m_frameworkPills);
    m_revealButton = smallButton(QStringLiteral("Reveal"), m_header, QStringLiteral("Reveal Hooks Folder"));
    m_revealButton->setIcon(symbolIcon(Symbol::folder, &ViewColors::secondaryText, 14));
    auto *refresh = smallButton(QStringLiteral("Refresh"), m_header, QStringLiteral("Refresh Hooks"));
    auto *newHook = smallButton(QStringLiteral("New Hook…"), m_header, QStringLiteral("New Hook"));
    row->addWidget(m_revealButton);
    row->addWidget(refresh);
    row->addWidget(newHook);
    connect(m_revealButton, &QPushButton::clicked, this, &HooksWorkspaceView::reveal);
    connect(refresh, &QPushButton::clicked, this, [this] { m_state.hooks().refreshHooks(std::nullopt); });
    connect(newHook, &QPushButton::clicked, this, &HooksWorkspaceView::openNewHookSheet);
}

QWidget *HooksWorkspaceView::buildListPane()
{
    auto *pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("hooksListPane"));
    pane->setMinimumWidth(210);
    pane->setMaximumWidth(320);
    fillWithCanvas(*pane);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(10, 7, 10, 7);
    filterRow->setSpacing(6);
    m_filter = new QLineEdit(pane);
    m_filter->setObjectName(QStringLiteral("hooksFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter hooks…"));
    m_filter->setAccessibleName(QStringLiteral("Filter Hooks"));
    m_filter->setFrame(false);
    m_filter->setFont(viewFont(12));
    m_clearFilter = new SymbolButton(Symbol::cross, QStringLiteral("Clear Filter"), pane);
    m_clearFilter->setObjectName(QStringLiteral("clearHooksFilter"));
    m_clearFilter->setAccessibleName(QStringLiteral("Clear Filter"));
    m_clearFilter->hide();
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_clearFilter);
    column->addLayout(filterRow);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, pane));

    auto *list = new HookListView(pane);
    m_list = list;
    m_list->setObjectName(QStringLiteral("hooksList"));
    m_list->setAccessibleName(QStringLiteral("Hooks"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The chosen hook comes from the state through the model, so Qt's own selection is off and the
    // current index is just the keyboard cursor.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(false);
    m_list->setSpacing(0);
    m_model = new HookListModel(m_list);
    // setModel() installs a new selection model, so the connection to selectionModel() below has
    // to be made after it.
    m_list->setModel(m_model);
    m_list->setItemDelegate(new HookListDelegate(m_list));
    // The pane's canvas shows through, in either appearance.
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(listPalette);
    m_list->viewport()->setAutoFillBackground(false);
    list->activate = [this](int row) { rowActivated(row); };
    // A click on a hook makes it current, which chooses it; the sample group only opens or closes.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Hook rows are left to currentChanged; handling them here as well would activate the same
        // row twice for one click.
        if (index.isValid() && !m_model->rows()[index.row()].hook)
            rowActivated(index.row());
    });
    // renderList() moves the cursor itself, and m_rendering keeps that move from being taken for a
    // choice by the user.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // The arrow keys choose as a click does; a sample group only takes the cursor.
                if (m_rendering || !current.isValid() || !m_model->rows()[current.row()].hook)
                    return;
                rowActivated(current.row());
            });
    column->addWidget(m_list, 1);

    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearFilter->setVisible(!text.isEmpty());
        // The filter is no part of the shared state, so no observer reports it. A selected hook
        // stays selected even when the filter hides its row.
        renderList();
    });
    connect(m_clearFilter, &QToolButton::clicked, m_filter, &QLineEdit::clear);
    return pane;
}

// Clicks, the cursor and the keys all end here. A row that is neither the sample group nor holds a
// hook does nothing.
void HooksWorkspaceView::rowActivated(int row)
{
    if (row < 0 || row >= m_model->rows().size())
        return;
    const HookListRow &picked = m_model->rows()[row];
    if (picked.kind == HookListRow::Kind::sampleGroup) {
        // While a filter is typed the group stays open whatever was stored.
        m_showSamples = !picked.expanded;
        // The new value is the opposite of what is on screen. A click while a filter holds the
        // group open stores false, so the group is closed once the filter is cleared.
        renderList();
        return;
    }
    if (picked.hook)
        requestSelect(*picked.hook);
}

void HooksWorkspaceView::requestSelect(const GitHookEntry &entry)
{
    // Choosing the selected hook again changes nothing, so an edit in progress goes on.
    if (selectedPath() == entry.path)
        return;
    if (hasUnsavedDraft()) {
        // The entry is captured by value because the rows may be rebuilt before the answer comes.
        // If the draft is kept, renderList() puts the cursor, which the click or arrow key has
        // already moved, back on the selected hook.
        askDiscard(
            [this, entry] {
                // The edit has to end before the selection changes; otherwise followSelection()
                // would still find an unsaved draft and ask a second time.
                endEdit();
                m_state.hooks().selectHook(entry);
            },
            [this] { renderList(); });
        return;
    }
    // An open edit without changes needs no question; followSelection() ends it when the new
    // selection arrives.
    m_state.hooks().selectHook(entry);
}

void HooksWorkspaceView::askDiscard(std::function<void()> discard, std::function<void()> keep)
{
    // While one question is open a further one is dropped, and neither of its callbacks runs.
    // State changes can call render() in the meantime, which may lead here again.
    if (m_asking)
        return;
    m_asking = true;
    const QString name = m_state.hooks().selectedHook.get() ? m_state.hooks().selectedHook->value().name
                                                            : (m_editingHook ? m_editingHook->name : QString());
    // The view may be destroyed while the question is open; the answer is then ignored instead of
    // reaching a dead object.
    const QPointer<HooksWorkspaceView> self(this);
    m_confirmer->present(discardAlert(name), [self, discard = std::move(discard), keep = std::move(keep)](int button) {
        if (!self)
            return;
        // Cleared before the callback, which can change state and so lead to a new question.
        self->m_asking = false;
        // Only button 0 discards. Every other answer keeps the draft.
        if (button == 0)
            discard();
        else
            keep();
    });
}

void HooksWorkspaceView::endEdit()
{
    // Cleared first, because the next line changes an observed key and the render it causes must
    // not find an unsaved draft. The draft texts stay as they are, since hasUnsavedDraft() is
    // false without an edit.
    m_isEditing = false;
    m_state.hooks().isEditingHook = false;
    m_editingHookID.reset();
    m_editingHook.reset();
}

void HooksWorkspaceView::render()
{
    m_rendering = true;
    // Both follow steps may end the edit, so they come before the painting steps, which then show
    // the outcome.
    followShownSection();
    followSelection();
    renderHeader();
    renderList();
    renderDetail();
    m_rendering = false;
}

void HooksWorkspaceView::followShownSection()
{
    const void *service = m_state.session().activeService.get().get();
    if (service != m_seenService) {
        // Another repository: its hooks are not the ones edited, so there is nothing to keep.
        m_seenService = service;
        // With the edit ended, followSelection(), which runs next, finds no unsaved draft and asks
        // nothing about the new repository's selection.
        if (m_isEditing)
            endEdit();
    }
    const bool shown = m_state.appMode.get() == AppViewMode::repositoryWorkspace &&
                       m_state.activeSection.get().kind() == WorkspaceSection::Kind::hooks;
    // True only in the render where the section goes from shown to hidden. The next one finds
    // m_wasShown false, so a single departure does not ask again.
    const bool left = m_wasShown && !shown;
    m_wasShown = shown;
    if (!left || !m_isEditing)
        return;
    if (!hasUnsavedDraft()) {
        endEdit();
        return;
    }
    // Tells two ways of leaving apart. If the application mode changed, keeping the draft switches
    // the mode back first; if only the section changed, selecting the hooks section is enough.
    const AppViewMode mode = m_state.appMode.get();
    askDiscard([this] { endEdit(); },
               [this, mode] {
                   // Back to the editor, in the mode that was left.
                   if (mode != AppViewMode::repositoryWorkspace)
                       m_state.appMode = AppViewMode::repositoryWorkspace;
                   // The edit was never ended, so the draft is still in place when the section is
                   // shown again.
                   m_state.selectSection(WorkspaceSection::of(WorkspaceSection::Kind::hooks));
               });
}

void HooksWorkspaceView::followSelection()
{
    const std::optional<QString> path = selectedPath();
    // Only a change of path counts here. A reload that leaves the same hook selected does not
    // touch the draft or its base.
    if (path == m_seenSelectedPath)
        return;
    // Stored before any question is asked, so that a render during the question does not handle
    // the same change again.
    m_seenSelectedPath = path;
    // A return to the hook being edited, as after the answer to keep the draft, must not replace
    // the draft with the loaded text.
    if (path == m_editingHookID)
        return;
    // Sets both texts together so that the result counts as unchanged; with no content loaded both
    // become empty. It captures only the view, so the discard callback can hold a copy after this
    // function has returned.
    const auto takeLoadedText = [this] {
        const auto &content = m_state.hooks().selectedHookContent.get();
        m_draftContent = content ? content->text : QString();
        m_editBaseContent = m_draftContent;
    };
    if (hasUnsavedDraft() && m_editingHook) {
        // Copied because the callback runs later, when m_editingHook may have been reset.
        const GitHookEntry edited = *m_editingHook;
        // Unlike in requestSelect(), the selection has already moved. Discarding therefore takes
        // the text of the hook now selected, and keeping selects the edited hook again.
        askDiscard(
            [this, takeLoadedText] {
                endEdit();
                takeLoadedText();
                // The draft is a plain member that no observer watches, so its new text needs a
                // render of its own.
                render();
            },
            [this, edited] {
                // The editor's hook again, its draft as it was.
                m_state.hooks().isEditingHook = true;
                m_state.hooks().selectHook(edited);
            });
        return;
    }
    // Here an open edit has no unsaved changes, so it ends without a question.
    if (m_isEditing)
        endEdit();
    takeLoadedText();
}

void HooksWorkspaceView::renderHeader()
{
    const ViewColors colors = ViewColors::from(palette());
    const auto &snapshot = m_state.hooks().hooksSnapshot.get();
    const bool has = snapshot.has_value();
    m_activePill->setVisible(has);
    // The snapshot is only read once it is known to exist. This pill disappears at zero, while the
    // active count is shown even then.
    m_inactivePill->setVisible(has && !snapshot->inactiveHooks().isEmpty());
    m_folderLabel->setVisible(has);
    m_originPill->setVisible(has && snapshot->configuredHooksOrigin.has_value());
    m_revealButton->setVisible(has);
    // Removing an item from a layout deletes neither the item nor its widget, so both are deleted
    // here, the widget first because it is reached through the item.
    while (QLayoutItem *item = m_frameworkPills->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!has)
        return;
    const qsizetype active = snapshot->activeCount();
    // No active hooks gives a muted "0 active"; from one upwards the pill is green.
    m_activePill->setTextAndTint(QString::number(active) + QStringLiteral(" active"),
                          active >= 1 ? colors.green : colors.secondaryText);
    m_inactivePill->setTextAndTint(QString::number(snapshot->inactiveHooks().size()) + QStringLiteral(" inactive"),
                            colors.orange);
    m_folderLabel->setText(hookDisplayPath(snapshot->activeHooksDir, worktreeRoot()));
    m_folderLabel->setColor(colors.tertiaryText);
    if (snapshot->configuredHooksOrigin)
        m_originPill->setTextAndTint(*snapshot->configuredHooksOrigin, colors.accent);
    for (const QString &framework : snapshot->detectedFrameworks) {
        auto *pill = new Pill(hookPillStyle(), m_header);
        pill->setTextAndTint(framework, colors.purple);
        m_frameworkPills->addWidget(pill);
        // Qt leaves a child added to an already visible parent hidden until it is shown; doing so
        // at once lets headerPills() count it.
        pill->show();
    }
}

QStringList HooksWorkspaceView::headerPills() const
{
    QStringList texts;
    for (const Pill *pill : m_header->findChildren<Pill *>()) {
        // Visibility is judged relative to the header, so the result holds even when the window
        // itself is not on screen.
        if (pill->isVisibleTo(m_header))
            texts.append(pill->text());
    }
    return texts;
}

void HooksWorkspaceView::renderList()
{
    // The flag is restored, not cleared, because this runs both inside render(), where it must
    // stay set, and alone after a filter change.
    const bool wasRendering = m_rendering;
    m_rendering = true;
    m_model->setRows(hookListRows(m_state.hooks().hooksSnapshot.get(), m_filter->text(), m_showSamples),
                     selectedPath());
    // The cursor follows the selection, so the arrow keys move on from it.
    const int row = m_model->rowOf(selectedPath());
    // With the selected hook in row 3 and the cursor on row 5, the cursor moves to 3. If nothing
    // is selected or the filter hides the hook, the row is -1 and the cursor is left alone.
    if (row >= 0 && m_list->currentIndex().row() != row)
        m_list->setCurrentIndex(m_model->index(row));
    m_rendering = wasRendering;
}

void HooksWorkspaceView::openNewHookSheet()
{
    const auto &snapshot = m_state.hooks().hooksSnapshot.get();
    std::optional<QString> location;
    if (snapshot)
        location = hookDisplayPath(snapshot->activeHooksDir, worktreeRoot());
    // An earlier sheet is replaced. One that has closed deletes itself, which turns the guarded
    // pointer null, and deleting null does nothing.
    delete m_sheet;
    m_sheet = new NewHookSheet(m_state, preselectedNewHookName(snapshot), location, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->setWindowModality(Qt::WindowModal);
    // Returns at once; the sheet lives on until it closes, blocking only this window.
    m_sheet->open();
}

void HooksWorkspaceView::reveal()
{
    const auto &snapshot = m_state.hooks().hooksSnapshot.get();
    if (!snapshot)
        return;
    if (snapshot->activeHooksDirExists) {
        emit revealFolderRequested(snapshot->activeHooksDir);
        return;
    }
    // There is no hooks folder to open yet, so the worktree root is shown instead; without a
    // worktree nothing is emitted.
    if (const std::optional<QString> root = worktreeRoot())
        emit revealFolderRequested(*root);
}

} // namespace brindlemoor
