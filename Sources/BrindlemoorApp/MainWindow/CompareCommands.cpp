// The window's compare and submodule commands: the compare sheet for the current branch or for two
// given refs, the base a ref is compared with by default, and the commands of a submodule's menu.

#include "MainWindow/MainWindowController.h"

#include "HistoryViews/CompareRefsSheet.h"
#include "Commands/SheetPresenter.h"
#include "State/AppState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Session/SessionState.h"
#include "State/Submodules/SubmodulesState.h"
#include "Models/SidebarNodes.h"

#include <QDir>
#include <QPointer>
#include <QVariant>

namespace brindlemoor {

namespace {

// The branches a ref is compared with when nothing else is asked, in the order they are tried.
const QStringList compareCandidates{QStringLiteral("main"), QStringLiteral("master"), QStringLiteral("develop"),
                                    QStringLiteral("trunk")};

// A non-empty text, the one shape these commands take.
std::optional<QString> textPayload(const QVariant &payload)
{
    if (payload.typeId() != QMetaType::QString || payload.toString().isEmpty())
        return std::nullopt;
    return payload.toString();
}

} // namespace

QString MainWindowController::defaultCompareBase(const QString &excluding) const
{
    const QList<BranchInfo> &branches = m_state->session().branches.get();
    // Every local candidate before any remote one, so a local master wins over origin/main.
    for (const QString &candidate : compareCandidates) {
        if (candidate == excluding)
            continue;
        for (const BranchInfo &branch : branches)
            if (!branch.isRemote && branch.name == candidate)
                return candidate;
    }
    for (const QString &candidate : compareCandidates) {
        const QString suffix = QLatin1Char('/') + candidate;
        for (const BranchInfo &branch : branches)
            if (branch.isRemote && branch.name.endsWith(suffix))
                return branch.name;
    }
    return QStringLiteral("HEAD");
}

void MainWindowController::showCompareRefsSheet()
{
    if (!showsOpenRepository())
        return;
    const std::optional<RepositoryStatusSnapshot> &status = m_state->session().status.get();
    const QString head = status && status->branchName ? *status->branchName : QStringLiteral("HEAD");
    const QString base = defaultCompareBase(head);
    presentCompareRefs(base, head, base != head);
}

void MainWindowController::presentCompareRefs(const QString &base, const QString &head, bool compareImmediately)
{
    auto *sheet = new CompareRefsSheet(*m_state, base, head, compareImmediately, window());
    const QPointer<MainWindowController> self(this);
    connect(sheet, &CompareRefsSheet::closeRequested, this, [self] {
        if (self)
            self->m_sheets->endActiveSheet();
    });
    m_sheets->present(sheet);
}

void MainWindowController::contextCompareWithHEAD(const QVariant &payload)
{
    if (const std::optional<QString> ref = textPayload(payload))
        presentCompareRefs(QStringLiteral("HEAD"), *ref, true);
}

void MainWindowController::contextCompareRefs(const QVariant &payload)
{
    const std::optional<QString> ref = textPayload(payload);
    if (!ref)
        return;
    const QString base = defaultCompareBase(*ref);
    // A remote branch can be its own default base; HEAD beside it is then left to the person.
    if (base == *ref)
        presentCompareRefs(QStringLiteral("HEAD"), *ref, false);
    else
        presentCompareRefs(base, *ref, true);
}

void MainWindowController::contextOpenSubmodule(const QVariant &payload)
{
    if (const std::optional<QString> path = textPayload(payload))
        m_state->submodules().openSubmoduleAsRepository(*path);
}

void MainWindowController::contextInitializeSubmodule(const QVariant &payload)
{
    if (const std::optional<QString> path = textPayload(payload))
        m_state->submodules().performSubmoduleAction(SubmoduleAction::initialize, {*path});
}

void MainWindowController::contextUpdateSubmodule(const QVariant &payload)
{
    if (const std::optional<QString> path = textPayload(payload))
        m_state->submodules().performSubmoduleAction(SubmoduleAction::update, {*path});
}

void MainWindowController::contextSyncSubmodule(const QVariant &payload)
{
    if (const std::optional<QString> path = textPayload(payload))
        m_state->submodules().performSubmoduleAction(SubmoduleAction::sync, {*path});
}

void MainWindowController::contextRevealSubmodule(const QVariant &payload)
{
    const std::optional<QString> path = textPayload(payload);
    const std::optional<QString> root = openWorktreeRoot(*m_state);
    if (!path || !root)
        return;
    m_state->integrations().revealInFileManager(QDir(*root).filePath(*path));
}

void MainWindowController::contextShowSubmoduleSettings()
{
    selectSection(WorkspaceSection::of(WorkspaceSection::Kind::settings));
}

} // namespace brindlemoor
