/*
 * Moves changes into and out of the index with git commands and settles conflicts by taking one
 * side. Staging and unstaging whole files hold the mutation lock while git runs. Unstaging reads
 * the status beforehand, because the right command depends on whether HEAD has a commit.
 * Untracking and conflict resolution run as undoable steps that ask for the index tree to be
 * captured. Path lists are handed to PathListStaging, line selections to PatchStagingEngine.
 */
#include "Repository/RepositoryStaging.h"

#include "Platform/PathBytes.h"
#include "Repository/PathListStaging.h"
#include "Repository/RepositoryCore.h"
#include "Repository/RepositoryStatus.h"
#include "Text/CountedNoun.h"

#include <QHash>
#include <QSet>

namespace brindlemoor {

namespace {

// In git's index an unmerged path has stage 2 for ours and 3 for theirs; stage 1 is the common
// base.
int stageOf(ConflictResolutionSide side)
{
    return side == ConflictResolutionSide::ours ? 2 : 3;
}

QString labelWordOf(ConflictResolutionSide side)
{
    return side == ConflictResolutionSide::ours ? QStringLiteral("Ours") : QStringLiteral("Theirs");
}

// Stage numbers per path from "ls-files -u -z" output.
void collectUnmergedStages(const QByteArray &output, QHash<QString, QSet<int>> &stages)
{
    // A record reads "100644 <oid> 2", a tab, then the path, so the third piece is the stage. The
    // NUL after the last record leaves an empty one, which drops out for want of a tab.
    for (const QByteArray &record : output.split('\0')) {
        // The first tab ends the fixed fields; later ones belong to the path, which "-z" leaves
        // unquoted.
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
        // A path has one record per stage: a file changed on both sides collects {1, 2, 3}, one
        // deleted by them only {1, 2}.
        stages[path].insert(stage);
    }
}

} // namespace

void RepositoryStaging::stageFile(const QString &path, const CancellationToken &token)
{
    // The lock is held until the method returns, so it covers the whole git run. The "--" below
    // keeps a path such as "-n" from being read as an option.
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    m_core.run({QStringLiteral("add"), QStringLiteral("--"), path}, GitRunOptions::write(token));
}

void RepositoryStaging::stageFiles(const QStringList &paths, const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    PathListStaging::stageList(*m_core.runner, m_core.context, paths, token);
}

void RepositoryStaging::stageAll(const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    m_core.run({QStringLiteral("add"), QStringLiteral("-A")}, GitRunOptions::write(token));
}

// "restore --staged" copies entries from HEAD and fails before the first commit. Until then
// everything in the index is new, so taking the paths out with "rm --cached" has the same effect
// and leaves the files on disk.
QStringList RepositoryStaging::unstageCommand(const CancellationToken &token) const
{
    const bool hasCommit = m_status.status(false, token).headOID.has_value();
    return hasCommit ? QStringList{QStringLiteral("restore"), QStringLiteral("--staged")}
                     : QStringList{QStringLiteral("rm"), QStringLiteral("--cached")};
}

void RepositoryStaging::unstageFile(const QString &path, const std::optional<QString> &originalPath,
                                    const CancellationToken &token)
{
    QStringList arguments = unstageCommand(token);
    arguments.append(QStringLiteral("--"));
    // A staged rename is a deletion of the old path plus an addition of the new one. Without the
    // old path here, its deletion would stay staged.
    if (originalPath)
        arguments.append(*originalPath);
    arguments.append(path);
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    m_core.run(arguments, GitRunOptions::write(token));
}

void RepositoryStaging::unstageFiles(const QStringList &paths, const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    const bool hasCommit = m_status.status(false, token).headOID.has_value();
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    PathListStaging::unstageList(*m_core.runner, m_core.context, paths, hasCommit, token);
}

void RepositoryStaging::unstageAll(const CancellationToken &token)
{
    const bool hasCommit = m_status.status(false, token).headOID.has_value();
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    if (hasCommit) {
        // A mixed reset: the index goes back to HEAD while the working files keep their changes.
        m_core.run({QStringLiteral("reset"), QStringLiteral("HEAD")}, GitRunOptions::write(token));
        return;
    }
    // An index that is already empty makes "rm" fail; there is nothing to unstage then.
    m_core.run({QStringLiteral("rm"), QStringLiteral("-r"), QStringLiteral("--cached"), QStringLiteral(".")},
               GitRunOptions::write(token).allowingFailure());
}

UndoJournalingResult RepositoryStaging::untrackFiles(const QStringList &paths, const CancellationToken &token)
{
    UndoableMutationRequest request;
    request.label = pathsTitle(QStringLiteral("Untrack"), paths, "files");
    // Untracking changes the index, so its former tree is what undo needs to bring the entries
    // back.
    request.captureIndexTree = true;
    request.token = token;
    return m_core
        .undoable(request,
                  [&] { PathListStaging::untrackList(*m_core.runner, m_core.context, paths, token); })
        .journal;
}

void RepositoryStaging::resolveConflict(const QStringList &paths, ConflictResolutionSide side,
                                        const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    UndoableMutationRequest request;
    request.label = QStringLiteral("Resolve conflict using %1 (%2)").arg(labelWordOf(side)).arg(paths.size());
    // Taking a side overwrites or deletes the working files, conflict markers and hand edits
    // included, so the undo step needs these files as well as the index.
    request.affectedFiles = paths;
    request.captureIndexTree = true;
    request.token = token;

    (void)m_core.undoable(request, [&] {
        // Every unmerged entry at once: ls-files matches each path it is given against every entry. A
        // failing probe still leaves what it printed; unknown paths are then simply checked out.
        QHash<QString, QSet<int>> stages;
        const GitCommandResult probe = m_core.run(
            {QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("-z")}, GitRunOptions::probe(token));
        collectUnmergedStages(probe.stdoutBytes, stages);

        QStringList checkoutList;
        QStringList removalList;
        const int wanted = stageOf(side);
        for (const QString &path : paths) {
            const auto found = stages.constFind(path);
            // The wanted side has no stage when that side deleted the file: with {1, 2}, choosing
            // theirs (3) removes it, while choosing ours (2) checks it out. Paths without unmerged
            // entries go to the checkout.
            if (found != stages.constEnd() && !found->contains(wanted))
                removalList.append(path);
            else
                checkoutList.append(path);
        }

        const GitRunOptions write = GitRunOptions::write(token);
        // Checkout has to come first: staging records whatever the working file holds, which would
        // otherwise be the text with conflict markers. The staging then replaces the unmerged
        // stages with one resolved entry.
        if (!checkoutList.isEmpty()) {
            PathListStaging::checkoutSideList(*m_core.runner, m_core.context, checkoutList, wanted, token);
            PathListStaging::stageList(*m_core.runner, m_core.context, checkoutList, token);
        }
        // Guarded because "rm" without any path is an error. "-f" is needed since git otherwise
        // refuses to delete files whose content differs from what it has recorded.
        if (!removalList.isEmpty())
            m_core.runWithPathsOnStdin({QStringLiteral("rm"), QStringLiteral("-f")}, removalList, write);
    });
}

std::optional<QString> RepositoryStaging::indexBlobOID(const QString &path, const CancellationToken &token) const
{
    return PatchStagingEngine::currentIndexBlobOID(path, m_core.context, *m_core.runner, token);
}

void RepositoryStaging::stageOrUnstageLines(const DiffDocument &document, qint64 hunkIndex,
                                            const DiffLineSet &selectedLineIndices,
                                            const std::optional<QString> &expectedIndexBlobOID,
                                            const std::optional<QString> &overridePath,
                                            PatchStagingEngine::Mode mode, const CancellationToken &token)
{
    // No lock is taken here, unlike in the methods above; the engine gets the coordinator itself.
    PatchStagingEngine::applyLineSelection(document, hunkIndex, selectedLineIndices, expectedIndexBlobOID, overridePath, mode,
                                           m_core.context, *m_core.coordinator, *m_core.runner, token);
}

} // namespace brindlemoor
