/*
 * Lists, creates, deletes and pushes tags by running git through the shared core. Creating and
 * deleting go through the core's journaled write, with a request that names the one ref each step
 * changes. Listing is a plain read whose output goes to the shared parser. Pushing changes a
 * remote, so it takes the mutation slot itself instead of making a journal step, and it checks its
 * arguments before it waits for that slot.
 */
#include "Repository/RepositoryTags.h"

#include "Git/GitOutputParsers.h"
#include "Repository/RepositoryCore.h"
#include "Repository/RepositoryParsers.h"

namespace brindlemoor {

namespace {

QString tagsRef(const QString &name)
{
    return QStringLiteral("refs/tags/") + name;
}

// The full ref name in `affectedRefs` tells the journal which ref the step touches: for a tag "v1"
// that is "refs/tags/v1", so a branch also called "v1" is not confused with it.
UndoableMutationRequest tagStep(const QString &label, const QString &name, const CancellationToken &token)
{
    UndoableMutationRequest request;
    request.label = label;
    request.affectedRefs = {tagsRef(name)};
    request.token = token;
    return request;
}

} // namespace

QList<TagInfo> RepositoryTags::listTags(const CancellationToken &token) const
{
    // Newest first by creator date. `lstrip=2` cuts the two leading parts, so
    // "refs/tags/release/1.0" is listed as "release/1.0", and a tab parts it from the object id.
    const GitCommandResult result =
        m_core.run({QStringLiteral("for-each-ref"), QStringLiteral("--sort=-creatordate"),
                    QStringLiteral("--format=%(refname:lstrip=2)%09%(objectname)"), QStringLiteral("refs/tags")},
                   GitRunOptions::read(token));
    return RepositoryParsers::parseTagList(result.stdoutString());
}

UndoJournalingResult RepositoryTags::createTag(const QString &name, const QString &target,
                                               const std::optional<QString> &message, const CancellationToken &token)
{
    m_core.validateBranchName(name, token);
    const QString validatedTarget = GitOutputParsers::validateOptionSafeRef(target, QStringLiteral("tag target"));

    QStringList arguments{QStringLiteral("tag")};
    // No message and a blank one both end up empty here, and without `-a` and `-m` git makes a
    // lightweight tag.
    const QString trimmedMessage = message ? message->trimmed() : QString();
    if (!trimmedMessage.isEmpty())
        arguments << QStringLiteral("-a") << QStringLiteral("-m") << trimmedMessage;
    // Whatever follows `--end-of-options` is read as a name even when it starts with a dash; the
    // tag's own options must therefore come before it.
    arguments << QStringLiteral("--end-of-options") << name << validatedTarget;
    return m_core.journaledWrite(tagStep(QStringLiteral("Create tag '") + name + QStringLiteral("'"), name, token),
                                 arguments);
}

UndoJournalingResult RepositoryTags::deleteTag(const QString &name, const CancellationToken &token)
{
    return m_core.journaledWrite(
        tagStep(QStringLiteral("Delete tag '") + name + QStringLiteral("'"), name, token),
        {QStringLiteral("tag"), QStringLiteral("-d"), QStringLiteral("--end-of-options"), name});
}

void RepositoryTags::pushTag(const QString &name, const QString &remote, const CancellationToken &token,
                             const std::function<void(const QString &line)> &progress)
{
    const QString validatedRemote = GitOutputParsers::validateOptionSafeRef(remote, QStringLiteral("remote"));
    // The name becomes part of a refspec: a ":" in it would name a destination of its own (such as
    // a remote branch to overwrite), so it must be a well-formed ref below refs/tags/.
    const GitCommandResult check =
        m_core.run({QStringLiteral("check-ref-format"), tagsRef(name)}, GitRunOptions::probe(token));
    if (!check.succeeded())
        throw GitError::invalidBranchName(name);

    m_core.coordinator->withSerializedMutation([&] {
        QStringList arguments = RepositoryCore::remoteCommand(QStringLiteral("push"), progress);
        // A refspec without a colon pushes to the same full name on the remote, so "refs/tags/v1"
        // can only land on "refs/tags/v1" there.
        arguments << validatedRemote << tagsRef(name);
        (void)m_core.run(arguments, RepositoryCore::remoteWrite(token, progress));
    });
}

} // namespace brindlemoor
