// Journaled working-copy writes: committing (or amending) and discarding files' changes.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Platform/PathBytes.h"
#include "Repository/RepositoryWriteSupport.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace brindlemoor {

namespace {

QStringList commitArguments(const GitRepositoryService::CommitOptions &options)
{
    QStringList arguments{QStringLiteral("commit")};
    if (options.amend && options.message.trimmed().isEmpty()) {
        arguments += {QStringLiteral("--amend"), QStringLiteral("--no-edit")};
    } else {
        arguments += {QStringLiteral("-m"), options.message};
        if (options.amend)
            arguments.append(QStringLiteral("--amend"));
    }
    if (options.signOff)
        arguments.append(QStringLiteral("--signoff"));
    if (options.gpgSign)
        arguments.append(QStringLiteral("-S"));
    if (options.noVerify)
        arguments.append(QStringLiteral("--no-verify"));
    return arguments;
}

// Removes what is at `absolutePath` without following a link there; nothing there is no error.
void removeItem(const QString &absolutePath)
{
    const QByteArray bytes = encodePathBytes(absolutePath);
    struct stat info {};
    if (::lstat(bytes.constData(), &info) != 0)
        return;
    std::error_code error;
    // remove_all removes a link itself and never descends through one.
    std::filesystem::remove_all(std::filesystem::path(bytes.toStdString()), error);
    if (error)
        RepositoryWriteSupport::throwFileError("cannot remove the untracked item", absolutePath, error.value());
}

} // namespace

UndoJournalingResult GitRepositoryService::commit(const CommitOptions &options, const CancellationToken &token)
{
    const std::optional<QString> branchRef = currentBranchFullRef(token);
    const QStringList arguments = commitArguments(options);

    UndoableMutationRequest request;
    request.label = options.amend ? QStringLiteral("Amend commit") : QStringLiteral("Commit");
    request.affectedRefs = {branchRef.value_or(QStringLiteral("HEAD"))};
    request.captureIndexTree = true;
    request.token = token;
    return m_undoEngine
        ->performUndoableMutation(request, m_context, *m_coordinator,
                                  [&] { (void)runWrite(arguments, false, token); })
        .journal;
}

UndoJournalingResult GitRepositoryService::discardFiles(const QStringList &paths, const QSet<QString> &untrackedPaths,
                                                        const CancellationToken &token)
{
    QStringList tracked;
    QStringList untracked;
    for (const QString &path : paths)
        (untrackedPaths.contains(path) ? untracked : tracked).append(path);

    // Refused before the engine reads anything into the journal, so a path that climbs out of the
    // worktree is never read, and nothing is changed when one of them is refused.
    for (const QString &path : untracked)
        (void)validatedWorktreePath(path);

    UndoableMutationRequest request;
    request.label = paths.size() == 1 ? QStringLiteral("Discard ") + paths.first()
                                      : QStringLiteral("Discard %1 files").arg(paths.size());
    request.affectedFiles = paths;
    request.token = token;
    return m_undoEngine
        ->performUndoableMutation(request, m_context, *m_coordinator,
                                  [&] {
                                      if (!tracked.isEmpty()) {
                                          RepositoryWriteSupport::runWriteWithPathsOnStdin(
                                              *m_runner, m_context.worktreeRoot, {QStringLiteral("checkout")},
                                              tracked, true, token);
                                      }
                                      // Checked again: a folder may have become a link since.
                                      for (const QString &path : untracked)
                                          removeItem(validatedWorktreePath(path));
                                  })
        .journal;
}

} // namespace brindlemoor
