// Index writes of whole files (stage, unstage, untrack, stash chosen files), the local exclude
// file, conflicted files settled with one side, and staging of selected lines.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Platform/PathBytes.h"
#include "Repository/IgnoreFileAppend.h"
#include "Repository/RepositoryWriteSupport.h"

#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <system_error>
#include <unistd.h>

namespace brindlemoor {

namespace {

using RepositoryWriteSupport::runWriteWithPathsOnStdin;
using RepositoryWriteSupport::throwFileError;

// Well under the system's argument limit, which the environment shares.
constexpr qsizetype probeBatchBytes = 32 * 1024;


int stageOf(GitRepositoryService::ConflictResolutionSide side)
{
    return side == GitRepositoryService::ConflictResolutionSide::ours ? 2 : 3;
}

QString optionOf(GitRepositoryService::ConflictResolutionSide side)
{
    return side == GitRepositoryService::ConflictResolutionSide::ours ? QStringLiteral("--ours")
                                                                      : QStringLiteral("--theirs");
}

QString labelWordOf(GitRepositoryService::ConflictResolutionSide side)
{
    return side == GitRepositoryService::ConflictResolutionSide::ours ? QStringLiteral("Ours")
                                                                      : QStringLiteral("Theirs");
}

// Stage numbers per path from "ls-files -u -z" output.
void collectUnmergedStages(const QByteArray &output, QHash<QString, QSet<int>> &stages)
{
    for (const QByteArray &record : output.split('\0')) {
        const qsizetype tab = record.indexOf('\t');
        if (tab < 0)
            continue;
        // Lossless, so a path that is not UTF-8 still matches the caller's.
        const QString path = decodePathBytes(QByteArrayView(record).sliced(tab + 1));
        const QStringList pieces =
            QString::fromUtf8(record.first(tab)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() < 3)
            continue;
        bool ok = false;
        const int stage = pieces[2].toInt(&ok, 10);
        if (!ok)
            continue;
        stages[path].insert(stage);
    }
}

} // namespace

void GitRepositoryService::stageFile(const QString &path, const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runWrite({QStringLiteral("add"), QStringLiteral("--"), path}, false, token);
}

void GitRepositoryService::stageFiles(const QStringList &paths, const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runWriteWithPathsOnStdin(*m_runner, m_context.worktreeRoot, {QStringLiteral("add")}, paths, true, token);
}

void GitRepositoryService::stageAll(const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runWrite({QStringLiteral("add"), QStringLiteral("-A")}, false, token);
}

void GitRepositoryService::unstageFile(const QString &path, const std::optional<QString> &originalPath,
                                       const CancellationToken &token)
{
    QStringList paths;
    if (originalPath)
        paths.append(*originalPath);
    paths.append(path);
    const bool hasCommit = status(false, token).headOID.has_value();
    QStringList arguments = hasCommit ? QStringList{QStringLiteral("restore"), QStringLiteral("--staged")}
                                      : QStringList{QStringLiteral("rm"), QStringLiteral("--cached")};
    arguments.append(QStringLiteral("--"));
    arguments += paths;
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runWrite(arguments, false, token);
}

void GitRepositoryService::unstageFiles(const QStringList &paths, const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    const bool hasCommit = status(false, token).headOID.has_value();
    const QStringList arguments = hasCommit ? QStringList{QStringLiteral("restore"), QStringLiteral("--staged")}
                                            : QStringList{QStringLiteral("rm"), QStringLiteral("--cached")};
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runWriteWithPathsOnStdin(*m_runner, m_context.worktreeRoot, arguments, paths, true, token);
}

void GitRepositoryService::unstageAll(const CancellationToken &token)
{
    const bool hasCommit = status(false, token).headOID.has_value();
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    if (hasCommit) {
        runWrite({QStringLiteral("reset"), QStringLiteral("HEAD")}, false, token);
        return;
    }
    // An index that is already empty makes "rm" fail; there is nothing to unstage then.
    runWrite({QStringLiteral("rm"), QStringLiteral("-r"), QStringLiteral("--cached"), QStringLiteral(".")}, true,
             token);
}

UndoJournalingResult GitRepositoryService::untrackFiles(const QStringList &paths, const CancellationToken &token)
{
    UndoableMutationRequest request;
    request.label = paths.size() == 1 ? QStringLiteral("Untrack ") + paths.first()
                                      : QStringLiteral("Untrack %1 files").arg(paths.size());
    request.captureIndexTree = true;
    request.token = token;
    return m_undoEngine
        ->performUndoableMutation(request, m_context, *m_coordinator,
                                  [&] {
                                      runWriteWithPathsOnStdin(
                                          *m_runner, m_context.worktreeRoot,
                                          {QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("-f")},
                                          paths, true, token);
                                  })
        .journal;
}

void GitRepositoryService::stashFiles(const QStringList &paths, const std::optional<QString> &message,
                                      const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    QStringList arguments{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-u")};
    if (message && !message->trimmed().isEmpty())
        arguments += {QStringLiteral("-m"), *message};
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    // Stash writes run without literal pathspecs.
    runWriteWithPathsOnStdin(*m_runner, m_context.worktreeRoot, arguments, paths, false, token);
}

void GitRepositoryService::appendToLocalExclude(const QString &pattern)
{
    const QString trimmed = IgnoreFileAppend::trimmedOfNewlines(pattern);
    if (trimmed.isEmpty())
        return;
    const QByteArray line = trimmed.toUtf8();
    const QString infoFolder = m_context.commonGitDir + QStringLiteral("/info");
    const QString excludeFile = infoFolder + QStringLiteral("/exclude");

    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    std::filesystem::create_directories(std::filesystem::path(encodePathBytes(infoFolder).toStdString()));

    IgnoreFileAppend::appendLine(excludeFile, line, false);
}

void GitRepositoryService::resolveConflict(const QStringList &paths, ConflictResolutionSide side,
                                           const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    UndoableMutationRequest request;
    request.label = QStringLiteral("Resolve conflict using %1 (%2)").arg(labelWordOf(side)).arg(paths.size());
    request.affectedFiles = paths;
    request.captureIndexTree = true;
    request.token = token;

    (void)m_undoEngine->performUndoableMutation(request, m_context, *m_coordinator, [&] {
        // ls-files cannot read paths from standard input, so long lists are asked in batches. A
        // failing probe still leaves what it printed; unknown paths are then simply checked out.
        QHash<QString, QSet<int>> stages;
        for (const QStringList &batch : RepositoryWriteSupport::batchesOfPaths(paths, probeBatchBytes)) {
            const GitCommandResult probe = runRead(
                QStringList{QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("-z"),
                            QStringLiteral("--")} +
                    batch,
                true, token);
            collectUnmergedStages(probe.stdoutBytes, stages);
        }

        QStringList checkoutList;
        QStringList removalList;
        const int wanted = stageOf(side);
        for (const QString &path : paths) {
            const auto found = stages.constFind(path);
            if (found != stages.constEnd() && !found->contains(wanted))
                removalList.append(path);
            else
                checkoutList.append(path);
        }

        if (!checkoutList.isEmpty()) {
            runWriteWithPathsOnStdin(*m_runner, m_context.worktreeRoot, {QStringLiteral("checkout"), optionOf(side)},
                                     checkoutList, true, token);
            runWriteWithPathsOnStdin(*m_runner, m_context.worktreeRoot, {QStringLiteral("add")}, checkoutList, true,
                                     token);
        }
        if (!removalList.isEmpty()) {
            runWriteWithPathsOnStdin(*m_runner, m_context.worktreeRoot, {QStringLiteral("rm"), QStringLiteral("-f")},
                                     removalList, true, token);
        }
    });
}

void GitRepositoryService::stageOrUnstageLines(const DiffDocument &document, qint64 hunkIndex,
                                               const QSet<qint64> &selectedLineIndices,
                                               const std::optional<QString> &expectedIndexBlobOID,
                                               const std::optional<QString> &overridePath,
                                               PatchStagingEngine::Mode mode, const CancellationToken &token)
{
    // Built before the lock, so a bad selection never waits for it; it also checks the hunk index.
    const std::set<qint64> selected(selectedLineIndices.cbegin(), selectedLineIndices.cend());
    const QByteArray patch = PatchStagingEngine::buildPatch(document, hunkIndex, selected, mode);

    QString guardedPath;
    if (overridePath) {
        guardedPath = *overridePath;
    } else {
        const DiffFileDescriptor &file = document.files[document.hunks[hunkIndex].fileIndex];
        guardedPath = file.newPath == QStringLiteral("/dev/null") ? file.oldPath : file.newPath;
    }

    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    PatchStagingEngine::applyPatchUnlocked(patch, guardedPath, expectedIndexBlobOID, mode, m_context, *m_runner,
                                           token);
}

} // namespace brindlemoor
