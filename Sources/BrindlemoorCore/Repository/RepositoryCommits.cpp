#include "Repository/RepositoryCommits.h"

#include "Platform/PathBytes.h"
#include "Repository/RepositoryCore.h"
#include "Repository/PathListsAndFolders.h"
#include "Text/CountedNoun.h"

#include <filesystem>
#include <system_error>

namespace brindlemoor {

namespace {

QStringList commitArguments(const CommitOptions &options)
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
    if (!PathListsAndFolders::somethingExistsAt(absolutePath))
        return;
    std::error_code error;
    // remove_all removes a link itself and never descends through one.
    std::filesystem::remove_all(std::filesystem::path(encodePathBytes(absolutePath).toStdString()), error);
    if (error)
        PathListsAndFolders::throwFileError("cannot remove the untracked item", absolutePath, error.value());
}

} // namespace

UndoJournalingResult RepositoryCommits::commit(const CommitOptions &options, const CancellationToken &token)
{
    const std::optional<QString> branchRef = m_core.currentBranchFullRef(token);

    UndoableMutationRequest request;
    request.label = options.amend ? QStringLiteral("Amend commit") : QStringLiteral("Commit");
    request.affectedRefs = {branchRef.value_or(QStringLiteral("HEAD"))};
    request.captureIndexTree = true;
    request.token = token;
    return m_core.journaledWrite(request, commitArguments(options));
}

UndoJournalingResult RepositoryCommits::discardFiles(const QStringList &paths, const QSet<QString> &untrackedPaths,
                                                     const CancellationToken &token)
{
    QStringList tracked;
    QStringList untracked;
    for (const QString &path : paths)
        (untrackedPaths.contains(path) ? untracked : tracked).append(path);

    // Refused before the engine reads anything into the journal, so a path that climbs out of the
    // worktree is never read, and nothing is changed when one of them is refused.
    for (const QString &path : untracked)
        (void)m_core.validatedWorktreePath(path);

    UndoableMutationRequest request;
    request.label = pathsTitle(QStringLiteral("Discard"), paths, "files");
    request.affectedFiles = paths;
    request.token = token;
    return m_core
        .undoable(request,
                  [&] {
                      if (!tracked.isEmpty())
                          m_core.runWithPathsOnStdin({QStringLiteral("checkout")}, tracked,
                                                     GitRunOptions::write(token));
                      // Checked again: a folder may have become a link since.
                      for (const QString &path : untracked)
                          removeItem(m_core.validatedWorktreePath(path));
                  })
        .journal;
}

} // namespace brindlemoor
