// Branch writes: create, switch, delete, merge and rebase, each one undoable step.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Undo/UndoManagerEngine.h"

#include <algorithm>

namespace brindlemoor {

namespace {

QString headsRef(const QString &name)
{
    return QStringLiteral("refs/heads/") + name;
}

} // namespace

void GitRepositoryService::validateBranchName(const QString &name, const CancellationToken &token) const
{
    const GitCommandResult result =
        runRead({QStringLiteral("check-ref-format"), QStringLiteral("--branch"), name}, true, token);
    if (!result.succeeded())
        throw GitError::invalidBranchName(name);
}

UndoJournalingResult GitRepositoryService::journaledWrite(UndoableMutationRequest request,
                                                          const QStringList &arguments)
{
    const CancellationToken token = request.token;
    return m_undoEngine
        ->performUndoableMutation(request, m_context, *m_coordinator,
                                  [this, &arguments, &token] { (void)runWrite(arguments, false, token); })
        .journal;
}

UndoJournalingResult GitRepositoryService::createBranch(const QString &name, const std::optional<QString> &startPoint,
                                                        bool checkout, const CancellationToken &token)
{
    validateBranchName(name, token);
    std::optional<QString> start;
    if (startPoint)
        start = validateOptionSafeRef(*startPoint, QStringLiteral("start point"));

    UndoableMutationRequest request;
    request.label = QStringLiteral("Create branch ") + name;
    request.affectedRefs = {headsRef(name)};
    request.switchBackOnUndo = checkout;
    request.token = token;
    QStringList arguments = checkout ? QStringList{QStringLiteral("switch"), QStringLiteral("-c"), name}
                                     : QStringList{QStringLiteral("branch"), name};
    if (start)
        arguments.append(*start);
    return journaledWrite(std::move(request), arguments);
}

UndoJournalingResult GitRepositoryService::checkoutBranch(const QString &name, const CancellationToken &token)
{
    validateBranchName(name, token);
    UndoableMutationRequest request;
    request.label = QStringLiteral("Switch to ") + name;
    request.switchBackOnUndo = true;
    request.token = token;
    return journaledWrite(std::move(request), {QStringLiteral("switch"), name});
}

UndoJournalingResult GitRepositoryService::deleteBranch(const QString &name, bool force,
                                                        const CancellationToken &token)
{
    validateBranchName(name, token);
    UndoableMutationRequest request;
    request.label = QStringLiteral("Delete branch ") + name;
    request.affectedRefs = {headsRef(name)};
    request.token = token;
    return journaledWrite(std::move(request),
                          {QStringLiteral("branch"), force ? QStringLiteral("-D") : QStringLiteral("-d"), name});
}

namespace {

// A file the same in HEAD and the target comes out of a merge or rebase unchanged, so these are
// the files either can change. Journaling them lets undo put the working tree back as well as the
// index, instead of leaving the undone merge behind as local edits.
QStringList filesDifferingFromHead(const GitCommandResult &probe)
{
    if (!probe.succeeded())
        return {};
    QStringList files = GitRepositoryService::splitNullTerminated(probe.stdoutBytes);
    files.removeDuplicates();
    std::sort(files.begin(), files.end());
    return files;
}

QStringList headDiffArguments(const QString &target)
{
    return {QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"), QStringLiteral("--no-renames"),
            QStringLiteral("--end-of-options"), QStringLiteral("HEAD"), target, QStringLiteral("--")};
}

} // namespace

UndoJournalingResult GitRepositoryService::merge(const QString &branch, const CancellationToken &token)
{
    const QString target = validateOptionSafeRef(branch, QStringLiteral("branch"));
    const std::optional<QString> current = currentBranchFullRef(token);
    UndoableMutationRequest request;
    request.label = QStringLiteral("Merge ") + target;
    request.affectedRefs = {current.value_or(QStringLiteral("HEAD"))};
    request.affectedFiles = filesDifferingFromHead(runRead(headDiffArguments(target), true, token));
    request.captureIndexTree = true;
    request.token = token;
    return journaledWrite(std::move(request), {QStringLiteral("merge"), target});
}

UndoJournalingResult GitRepositoryService::rebase(const QString &onto, const CancellationToken &token)
{
    const QString upstream = validateOptionSafeRef(onto, QStringLiteral("branch"));
    const std::optional<QString> current = currentBranchFullRef(token);
    UndoableMutationRequest request;
    request.label = QStringLiteral("Rebase onto ") + upstream;
    request.affectedRefs = {current.value_or(QStringLiteral("HEAD"))};
    request.affectedFiles = filesDifferingFromHead(runRead(headDiffArguments(upstream), true, token));
    request.captureIndexTree = true;
    request.token = token;
    return journaledWrite(std::move(request), {QStringLiteral("rebase"), upstream});
}

} // namespace brindlemoor
