// The history's context menu and the commands on one commit behind it: cherry-pick, revert, the
// resets of the current branch, the fixup of the staged changes into it, a new branch or tag at it,
// the export of its files and the copies; reword and the interactive rebase open their sheets. The branch, tag, export and copy commands take any
// revision, so the other menus share them. A rewrite asks about pushed commits before it runs.

#include "MainWindow/MainWindowController.h"

#include "Commands/HistoryMenuItems.h"
#include "MainWindow/HistoryTable.h"
#include "Models/HistoryListModel.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"
#include "State/CommitActions.h"
#include "State/Operations/OperationsState.h"
#include "State/SafetyConfirmations.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"
#include "Support/Confirmer.h"
#include "Theme/AlertDialogs.h"

#include "History/PackedCommit.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

namespace brindlemoor {

namespace {

using CommitActions::sevenCharacterId;

Alert hardResetAlert(const QString &oid)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("Hard reset to ") + sevenCharacterId(oid) + QLatin1Char('?');
    alert.informativeText =
        QStringLiteral("All tracked working-copy modifications will be reset. You can undo this via Ctrl+Alt+Z.");
    alert.buttons = {QStringLiteral("Hard Reset"), QStringLiteral("Cancel")};
    // Destructive: Return cancels.
    alert.defaultButton = 1;
    alert.cancelButton = 1;
    return alert;
}

Alert fixupAlert(const QString &oid, qsizetype stagedCount)
{
    const QString id = sevenCharacterId(oid);
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("Fold ") + QString::number(stagedCount) +
                    (stagedCount == 1 ? QStringLiteral(" staged file") : QStringLiteral(" staged files")) +
                    QStringLiteral(" into ") + id + QLatin1Char('?');
    alert.informativeText = QStringLiteral("Brindlemoor commits the staged changes as a fixup and rewrites the branch "
                                           "with an interactive rebase. Commits after ") +
                            id +
                            QStringLiteral(" get new IDs. Undo (Ctrl+Alt+Z) restores the original history, then the "
                                           "staged changes.");
    alert.buttons = {QStringLiteral("Fixup Commit"), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    return alert;
}

Alert refNameAlert(QString message, QString informativeText, QString confirm)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = std::move(message);
    alert.informativeText = std::move(informativeText);
    alert.buttons = {std::move(confirm), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    return alert;
}

} // namespace

std::unique_ptr<QMenu> MainWindowController::makeHistoryMenu(const CommitRecord &commit, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    menu->setAccessibleName(QStringLiteral("Commit Actions"));
    const QPointer<MainWindowController> self(this);
    QMenu *target = menu.get();
    using Command = HistoryMenuEntry::Command;
    for (const HistoryMenuEntry &entry : historyMenuEntries(commit, *m_state)) {
        if (!entry.inSubmenu)
            target = menu.get();
        if (entry.command == Command::separator) {
            target->addSeparator();
            continue;
        }
        if (entry.command == Command::resetMenu) {
            target = menu->addMenu(entry.title);
            target->setAccessibleName(entry.title);
            target->menuAction()->setEnabled(entry.enabled);
            continue;
        }
        QAction *action = target->addAction(entry.title);
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, [self, entry] {
            if (!self)
                return;
            switch (entry.command) {
            case Command::separator:
            case Command::resetMenu:
                break;
            case Command::checkoutDetached:
                WindowActions::checkoutDetached(*self->m_state, entry.payload);
                break;
            case Command::cherryPick:
                self->contextCherryPick(entry.payload);
                break;
            case Command::revert:
                self->contextRevertCommit(entry.payload);
                break;
            case Command::fixup:
                self->contextFixupIntoCommit(entry.payload);
                break;
            case Command::reword:
                self->rewordCommit(entry.payload);
                break;
            case Command::interactiveRebase:
                self->planInteractiveRebase(entry.payload);
                break;
            case Command::createBranch:
                self->contextCreateBranchFromRef(entry.payload);
                break;
            case Command::createTag:
                self->contextCreateTagFromRef(entry.payload);
                break;
            case Command::reset:
                self->contextResetCommit(entry.payload, entry.resetMode);
                break;
            case Command::exportArchive:
                self->contextExportArchive(entry.payload);
                break;
            case Command::copyText:
                self->contextCopyString(entry.payload);
                break;
            }
        });
    }
    return menu;
}

void MainWindowController::showHistoryMenu(HistoryTable &table, int row, const QPoint &globalPosition)
{
    const CommitGraphRow *commit = table.historyModel()->commitAt(row);
    if (!commit)
        return;
    QMenu *menu = makeHistoryMenu(commit->commit.toRecord(), this).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void MainWindowController::contextCherryPick(const QString &oid)
{
    if (!oid.isEmpty())
        CommitActions::cherryPick(*m_state, oid);
}

void MainWindowController::contextRevertCommit(const QString &oid)
{
    if (!oid.isEmpty())
        CommitActions::revertCommit(*m_state, oid);
}

void MainWindowController::contextResetCommit(const QString &oid, ResetMode mode)
{
    if (oid.isEmpty())
        return;
    const QPointer<MainWindowController> self(this);
    const auto confirmed = [self, oid, mode] {
        if (!self || !self->m_state->session().activeService.get())
            return;
        (void)self->confirmer();
        SafetyConfirmations::confirmRewritingPublishedHistory(
            *self->m_state, {HistoryRewrite::Kind::resetTo, oid}, self->m_confirmer, [self, oid, mode](bool proceed) {
                if (self && proceed)
                    WindowActions::resetCurrentBranch(*self->m_state, oid, mode);
            });
    };
    if (mode != ResetMode::hard) {
        confirmed();
        return;
    }
    confirmer().present(hardResetAlert(oid), [confirmed](int button) {
        if (button == 0)
            confirmed();
    });
}

void MainWindowController::contextFixupIntoCommit(const QString &oid)
{
    if (oid.isEmpty())
        return;
    const std::optional<RepositoryStatusSnapshot> &status = m_state->session().status.get();
    const qsizetype staged = status ? status->stagedEntries().size() : 0;
    const QPointer<MainWindowController> self(this);
    confirmer().present(fixupAlert(oid, staged), [self, oid](int button) {
        if (!self || button != 0 || !self->m_state->session().activeService.get())
            return;
        SafetyConfirmations::confirmRewritingPublishedHistory(
            *self->m_state, {HistoryRewrite::Kind::fixup, oid}, self->m_confirmer, [self, oid](bool proceed) {
                if (self && proceed)
                    self->m_state->operations().fixupIntoCommit(oid);
            });
    });
}

void MainWindowController::askForName(const Alert &alert, const QString &placeholder,
                                      std::function<void(const QString &name)> named)
{
    const QPointer<MainWindowController> self(this);
    presentAlertWithTextField(alert, placeholder, window(), [self, named = std::move(named)](int button, const QString &text) {
        const QString name = text.trimmed();
        if (self && button == 0 && !name.isEmpty())
            named(name);
    });
}

void MainWindowController::contextCreateBranchFromRef(const QString &revision)
{
    if (revision.isEmpty())
        return;
    askForName(refNameAlert(QStringLiteral("Create New Branch"), QStringLiteral("Start point: ") + shownRefName(revision),
                         QStringLiteral("Create & Checkout")),
               QStringLiteral("e.g. feature/my-branch"),
               [this, revision](const QString &name) { WindowActions::createBranch(*m_state, name, true, revision); });
}

void MainWindowController::contextCreateTagFromRef(const QString &revision)
{
    if (revision.isEmpty())
        return;
    askForName(refNameAlert(QStringLiteral("Create New Tag"), QStringLiteral("Target revision: ") + shownRefName(revision),
                         QStringLiteral("Create Tag")),
               QStringLiteral("e.g. v1.2.0"),
               [this, revision](const QString &name) { CommitActions::createTagAt(*m_state, name, revision); });
}

void MainWindowController::contextExportArchive(const QString &revision)
{
    if (revision.isEmpty())
        return;
    SaveRequest request;
    request.title = QStringLiteral("Export Files");
    request.proposedName = CommitActions::archiveFileName(*m_state, revision);
    request.nameFilter = QStringLiteral("Zip archives (*.zip)");
    const QPointer<MainWindowController> self(this);
    chooseSaveFile(request, [self, revision](const QString &path) {
        if (self)
            CommitActions::exportArchive(*self->m_state, revision, path);
    });
}

void MainWindowController::contextCopyString(const QString &text)
{
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

} // namespace brindlemoor
