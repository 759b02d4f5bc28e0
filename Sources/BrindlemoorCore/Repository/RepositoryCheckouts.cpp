// Branch rename, tracking checkout of a remote branch and detached checkout, each one undoable step.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Undo/UndoManagerEngine.h"

namespace brindlemoor {

namespace {

QString headsRef(const QString &name)
{
    return QStringLiteral("refs/heads/") + name;
}

} // namespace

UndoJournalingResult GitRepositoryService::renameBranch(const QString &from, const QString &to,
                                                        const CancellationToken &token)
{
    // The old name is checked first, so a name that looks like an option never reaches git at all.
    const QString oldName = validateOptionSafeRef(from, QStringLiteral("branch"));
    validateBranchName(to, token);

    UndoableMutationRequest request;
    request.label = QStringLiteral("Rename branch '") + oldName + QStringLiteral("' \u2192 '") + to +
                    QStringLiteral("'");
    request.affectedRefs = {headsRef(oldName), headsRef(to)};
    request.token = token;
    return journaledWrite(std::move(request),
                          {QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("--"), oldName, to});
}

UndoJournalingResult GitRepositoryService::checkoutRemoteBranch(const QString &remoteRef, const QString &localName,
                                                                const CancellationToken &token)
{
    const QString upstream = validateOptionSafeRef(remoteRef, QStringLiteral("remote branch"));
    validateBranchName(localName, token);

    UndoableMutationRequest request;
    request.label = QStringLiteral("Checkout '") + localName + QStringLiteral("' tracking '") + upstream +
                    QStringLiteral("'");
    request.affectedRefs = {headsRef(localName)};
    request.switchBackOnUndo = true;
    request.token = token;
    return journaledWrite(std::move(request), {QStringLiteral("switch"), QStringLiteral("-c"), localName,
                                               QStringLiteral("--track"), upstream});
}

UndoJournalingResult GitRepositoryService::checkoutDetached(const QString &revision, const CancellationToken &token)
{
    const QString target = validateOptionSafeRef(revision, QStringLiteral("revision"));

    // No ref of its own: the engine's capture of HEAD is what undo puts back.
    UndoableMutationRequest request;
    request.label = QStringLiteral("Checkout ") + target.left(8) + QStringLiteral(" (detached)");
    request.switchBackOnUndo = true;
    request.token = token;
    return journaledWrite(std::move(request), {QStringLiteral("switch"), QStringLiteral("--detach"), target});
}

} // namespace brindlemoor
