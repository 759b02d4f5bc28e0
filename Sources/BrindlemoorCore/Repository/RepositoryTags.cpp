// Tag writes: create and delete as undoable steps, and the push of one tag under the mutation slot.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Undo/UndoManagerEngine.h"

namespace brindlemoor {

namespace {

QString tagsRef(const QString &name)
{
    return QStringLiteral("refs/tags/") + name;
}

UndoableMutationRequest tagStep(const QString &label, const QString &name, const CancellationToken &token)
{
    UndoableMutationRequest request;
    request.label = label;
    request.affectedRefs = {tagsRef(name)};
    request.token = token;
    return request;
}

} // namespace

UndoJournalingResult GitRepositoryService::createTag(const QString &name, const QString &target,
                                                     const std::optional<QString> &message,
                                                     const CancellationToken &token)
{
    validateBranchName(name, token);
    const QString validatedTarget = validateOptionSafeRef(target, QStringLiteral("tag target"));

    QStringList arguments{QStringLiteral("tag")};
    const QString trimmedMessage = message ? message->trimmed() : QString();
    if (!trimmedMessage.isEmpty())
        arguments << QStringLiteral("-a") << QStringLiteral("-m") << trimmedMessage;
    arguments << QStringLiteral("--end-of-options") << name << validatedTarget;
    return journaledWrite(tagStep(QStringLiteral("Create tag '") + name + QStringLiteral("'"), name, token), arguments);
}

UndoJournalingResult GitRepositoryService::deleteTag(const QString &name, const CancellationToken &token)
{
    return journaledWrite(tagStep(QStringLiteral("Delete tag '") + name + QStringLiteral("'"), name, token),
                          {QStringLiteral("tag"), QStringLiteral("-d"), QStringLiteral("--end-of-options"), name});
}

void GitRepositoryService::pushTag(const QString &name, const QString &remote, const CancellationToken &token)
{
    const QString validatedRemote = validateOptionSafeRef(remote, QStringLiteral("remote"));
    // The name becomes part of a refspec: a ":" in it would name a destination of its own (such as
    // a remote branch to overwrite), so it must be a well-formed ref below refs/tags/.
    const GitCommandResult check = runRead({QStringLiteral("check-ref-format"), tagsRef(name)}, true, token);
    if (!check.succeeded())
        throw GitError::invalidBranchName(name);

    m_coordinator->withSerializedMutation(
        [&] { (void)runWrite({QStringLiteral("push"), validatedRemote, tagsRef(name)}, false, token); });
}

} // namespace brindlemoor
