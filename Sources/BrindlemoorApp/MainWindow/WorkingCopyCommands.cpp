// The working copy's context menu and the file commands behind it: each runs on the copy of the
// files its item took when the menu opened, asks what it must ask, then makes one call into the
// window's state.

#include "MainWindow/WorkingCopyTable.h"

#include "Commands/CommandRegistry.h"
#include "Commands/ContextMenus.h"
#include "Commands/WorkingCopyMenuItems.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "MainWindow/WindowModes.h"
#include "Models/WorkingCopyModel.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Operations/OperationsState.h"
#include "State/WindowActions.h"
#include "State/WorkingCopy/WorkingCopyFileActions.h"
#include "Theme/MenuText.h"

#include "Diagnostics/DiagnosticsBundle.h"
#include "Platform/PathBytes.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

namespace brindlemoor {

namespace {

// File names may hold line breaks and stray bytes; a title shows them on one line.
QString shownTitle(const QString &title)
{
    // The breaks are replaced before menuTitle has its turn, so what it gets is already one line.
    // A carriage return followed by a line feed counts as two breaks and shows as two arrows.
    QString text = displayPath(title);
    text.replace(u'\n', u'↵').replace(u'\r', u'↵');
    return menuTitle(text);
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Turns the entries into menu items in their order, calling itself for each submenu. The separator
// test must stay first: an entry without a command is otherwise taken for a submenu.
void addEntries(QMenu *menu, const QList<WorkingCopyMenuEntry> &entries, const AppState &state, WorkingCopyTable *table)
{
    // The menu belongs to the parent its caller names, which need not be the table, so it may
    // outlive the table. The weak pointer then makes a late click do nothing.
    const QPointer<WorkingCopyTable> self(table);
    for (const WorkingCopyMenuEntry &entry : entries) {
        if (entry.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (!entry.command) {
            QMenu *submenu = menu->addMenu(shownTitle(entry.title));
            // The accessible name keeps the title as it came, without the changes shownTitle makes
            // for display.
            submenu->setAccessibleName(entry.title);
            addEntries(submenu, entry.submenu, state, table);
            continue;
        }
        QAction *action = addCommandItem(*menu, shownTitle(entry.title), entry, state,
                                         [self](CommandId id, const CommandPayload &payload) {
                                             if (self)
                                                 self->run(id, payload);
                                         });
        // The action also carries what it works on, as its data: the payload's text when there is
        // one, else its paths. An item with both carries only the text.
        action->setData(entry.payload.text.isEmpty() ? QVariant(entry.payload.paths) : QVariant(entry.payload.text));
    }
}

} // namespace

// Fixes the targets now, from the clicked row and the selection, so the items keep working on
// these files if the model changes while the menu is open. Returns null when there is nothing to
// offer; otherwise the menu belongs to `parent`.
QMenu *WorkingCopyTable::makeContextMenu(int row, QWidget *parent)
{
    // selectedRows gives one index for each fully selected row, so a file is not listed once for
    // every column.
    QList<int> selected;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        selected.append(index.row());
    const QList<WorkingTreeEntry> targets = workingCopyMenuTargets(m_model->entries(), row, selected);
    const QList<WorkingCopyMenuEntry> entries = workingCopyMenuEntries(workingCopyMenuInputs(m_state, targets));
    if (entries.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("workingCopyMenu"));
    menu->setAccessibleName(QStringLiteral("File Actions"));
    addEntries(menu, entries, m_state, this);
    return menu;
}

void WorkingCopyTable::openMenu(int row, QPoint globalPos)
{
    QMenu *menu = makeContextMenu(row, this);
    if (!menu)
        return;
    // popup returns at once, so the menu cannot live on the stack. Without this attribute every
    // right click would leave another menu behind as a child of the table until the table itself
    // goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

// The menu's items come here and not straight to perform, so the registry decides who runs the
// command with the payload the item holds.
void WorkingCopyTable::run(CommandId id, const CommandPayload &payload)
{
    CommandRegistry::run(id, m_commands, payload);
}

void WorkingCopyTable::selectSection(const WorkspaceSection &section)
{
    m_state.selectSection(section);
}

// The namespace has to be spelled out: inside the class the plain name finds this method, which
// takes no arguments, and hides the free function.
CommitDiffPane *WorkingCopyTable::makeCommitDiffPane()
{
    return brindlemoor::makeCommitDiffPane(m_state, nullptr);
}

DiagnosticsEnvironment WorkingCopyTable::diagnosticsEnvironment() const
{
    return makeDiagnosticsEnvironment(m_state);
}

// Opening, revealing and trashing read the payload's paths, while discarding and stashing read its
// entries. A payload that fills only the other list does nothing, since the loops and the helpers
// below all accept an empty list.
void WorkingCopyTable::perform(CommandId id, const CommandPayload &payload)
{
    switch (id) {
    case CommandId::openFiles:
        for (const QString &file : payload.paths)
            SafetyConfirmations::openSafely(file, m_confirmer, m_fileOpener);
        return;
    case CommandId::revealFiles:
        for (const QString &file : payload.paths)
            m_fileOpener.reveal(file);
        return;
    case CommandId::moveFilesToTrash:
        moveFilesToTrash(payload.paths);
        return;
    case CommandId::discardFiles:
        discardEntries(payload.entries);
        return;
    case CommandId::stashFiles:
        stashEntries(payload.entries);
        return;
    default:
        // The registry runs the menu's other commands; the table offers no others.
        return;
    }
}

// Asked only when filesTooLargeToJournal names no file, because the text promises an undo. One
// entry is named by its full path, while three give "Discard unstaged changes in 3 files?".
Alert WorkingCopyTable::discardAlert(const QList<WorkingTreeEntry> &entries)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = entries.size() == 1
                        ? QStringLiteral("Discard unstaged changes in '") + entries.first().path + QStringLiteral("'?")
                        : QStringLiteral("Discard unstaged changes in %1 files?").arg(entries.size());
    alert.informativeText = QStringLiteral("You can undo this discard at any time via Ctrl+Alt+Z.");
    // The order counts: the callbacks act on button 0 alone, and cancelButton is an index into
    // this list. Moving a button means changing both, here and in the alerts below.
    alert.buttons = {QStringLiteral("Discard Changes"), QStringLiteral("Cancel")};
    alert.cancelButton = 1;
    return alert;
}

// Names only the files that are too large, though agreeing discards the whole choice. With five
// files of which two are too large, the message speaks of 2 files, and "Discard Anyway" discards
// all five.
Alert WorkingCopyTable::unrecoverableDiscardAlert(const QStringList &largeFiles)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = largeFiles.size() == 1
                        ? QStringLiteral("Undo cannot bring back '") + largeFiles.first() + QStringLiteral("'")
                        : QStringLiteral("Undo cannot bring back %1 files").arg(largeFiles.size());
    alert.informativeText =
        QStringLiteral("Larger than the undo journal keeps, so its changes are lost for good if you discard them: ") +
        largeFiles.join(QStringLiteral(", ")) + QLatin1Char('.');
    alert.buttons = {QStringLiteral("Discard Anyway"), QStringLiteral("Cancel")};
    // Nothing brings these files back: Return keeps them.
    alert.defaultButton = 1;
    alert.cancelButton = 1;
    return alert;
}

Alert WorkingCopyTable::trashAlert(const QStringList &files)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = files.size() == 1 ? QStringLiteral("Move '") + fileName(files.first()) + QStringLiteral("' to Trash?")
                                      : QStringLiteral("Move %1 items to Trash?").arg(files.size());
    alert.informativeText = QStringLiteral("The selected files will be moved to the Trash.");
    alert.buttons = {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")};
    alert.cancelButton = 1;
    return alert;
}

// Counts entries, not paths: a renamed file is one item here, although stashEntries passes on both
// of its names.
Alert WorkingCopyTable::stashFilesAlert(const QList<WorkingTreeEntry> &entries)
{
    Alert alert;
    alert.message = entries.size() == 1 ? QStringLiteral("Stash '") + fileName(entries.first().path) + QStringLiteral("'?")
                                        : QStringLiteral("Stash %1 Items?").arg(entries.size());
    alert.informativeText = QStringLiteral("Optional stash message:");
    alert.buttons = {QStringLiteral("Stash"), QStringLiteral("Cancel")};
    alert.cancelButton = 1;
    return alert;
}

// Looks for files too large for the undo journal first, then asks the fitting question, then
// discards. The entries are copied into each step because the answers come through callbacks,
// which may run after this method has returned.
void WorkingCopyTable::discardEntries(const QList<WorkingTreeEntry> &entries)
{
    if (entries.isEmpty())
        return;
    const QStringList paths = entryPaths(entries);
    const QPointer<WorkingCopyTable> self(this);
    WorkingCopyFileActions::filesTooLargeToJournal(m_state, paths, [self, entries](const QStringList &large) {
        if (!self)
            return;
        // The table is checked again here, as it may have gone while the question was open. Button
        // 0 is the discard button, so calling this with 0 discards without asking.
        const auto discard = [self, entries](int button) {
            if (self && button == 0)
                WorkingCopyFileActions::discard(self->m_state, entries);
        };
        // The large files are tested before the preference, so switching the warning off does not
        // silence a loss that undo cannot mend.
        if (!large.isEmpty())
            self->m_confirmer->present(unrecoverableDiscardAlert(large), discard);
        else if (self->m_state.preferences->warnWhenDiscardingChanges)
            self->m_confirmer->present(discardAlert(entries), discard);
        else
            discard(0);
    });
}

// Unlike a discard, this asks every time, whatever the preference for discard warnings says.
void WorkingCopyTable::moveFilesToTrash(const QStringList &files)
{
    if (files.isEmpty())
        return;
    const QPointer<WorkingCopyTable> self(this);
    m_confirmer->present(trashAlert(files), [self, files](int button) {
        if (self && button == 0)
            WorkingCopyFileActions::moveToTrash(self->m_state, files);
    });
}

void WorkingCopyTable::stashEntries(const QList<WorkingTreeEntry> &entries)
{
    if (entries.isEmpty())
        return;
    QStringList paths;
    for (const WorkingTreeEntry &entry : entries) {
        paths.append(entry.path);
        // A rename needs both names, so that the removal of the old one is stashed with the new
        // file. An entry b.txt that was a.txt adds b.txt and then a.txt.
        if (entry.originalPath)
            paths.append(*entry.originalPath);
    }
    const QPointer<WorkingCopyTable> self(this);
    m_textPrompt(stashFilesAlert(entries), QStringLiteral("e.g. WIP: refactor"), [self, paths](int button, const QString &text) {
        if (!self || button != 0)
            return;
        // The message is optional: one of spaces alone is trimmed to nothing and passed as no
        // message, while " WIP " is passed as "WIP".
        const QString message = text.trimmed();
        self->m_state.operations().stashPathsUndoable(paths, message.isEmpty() ? std::nullopt : std::optional(message));
    });
}

} // namespace brindlemoor
