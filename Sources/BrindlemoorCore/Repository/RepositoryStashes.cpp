/*
 * Runs git's stash commands for a repository: listing, showing and exporting entries, then saving,
 * applying and dropping them. Entries are addressed by object id, and the commands that need a
 * list position look it up through stashRef or stashEntries while holding the mutation lock,
 * because positions shift whenever the list changes. The plain commands lock and run git directly.
 * stashPaths, stashHunks, applyFileFromStash and dropStashesUndoable go through the undo engine
 * instead and return its journal record and warning. Commands that may find nothing to save
 * compare refs/stash before and after, as git's exit code does not tell.
 */
#include "Repository/RepositoryStashes.h"

#include "Concurrency/ChildTasks.h"
#include "Diff/DiffParser.h"
#include "Git/GitOutputParsers.h"
#include "Git/PinnedOutput.h"
#include "History/DiffOptions.h"
#include "Repository/PartialStash.h"
#include "Repository/RepositoryCore.h"
#include "Repository/RepositoryParsers.h"
#include "Repository/RepositoryRelativePath.h"
#include "Repository/PathListsAndFolders.h"
#include "Repository/WholeHunkPatch.h"

#include <algorithm>
#include <utility>

namespace brindlemoor {

namespace {

// The name a diff gives the missing side of an added or deleted file; it is never a path to stash.
const QString devNull = QStringLiteral("/dev/null");

// Shared by the detail view and the export, so both show the same patch for a stash, untracked
// files included. The caller validates the id first, since it ends up as a bare argument.
QStringList stashPatchArguments(const QString &oid)
{
    // The context of git's default size, so the exported patch applies as git's own would.
    return PinnedOutput::configuration() + QStringList{QStringLiteral("stash"), QStringLiteral("show")} +
           PinnedOutput::patchOptions() + DiffOptions::standard().diffArguments() +
           QStringList{QStringLiteral("-p"), QStringLiteral("--include-untracked"), oid};
}

// The caller chooses the fields. The format is joined to its option as a single argument, so tabs
// or spaces in it cannot split it.
QStringList stashListArguments(const QString &format)
{
    return PinnedOutput::configuration() + QStringList{QStringLiteral("stash"), QStringLiteral("list")} +
           PinnedOutput::logOptions() + QStringList{QStringLiteral("--format=") + format};
}

// Pathspecs that match exactly the names given: stash commands run with pathspec magic on, where
// a name holding glob characters would match other files too.
QStringList literalPathspecs(const QStringList &paths)
{
    // "a*.txt" becomes ":(literal)a*.txt", which matches that one name and not "ab.txt". The
    // result must go to a run with pathspec magic on; otherwise the prefix would count as part of
    // the name.
    QStringList pathspecs;
    pathspecs.reserve(paths.size());
    for (const QString &path : paths)
        pathspecs.append(QStringLiteral(":(literal)") + path);
    return pathspecs;
}

// The stash entries a journaled stash made, for the journal's stash pins.
QStringList createdStash(const QString &oid)
{
    return {oid};
}

} // namespace

// Lists the stashes, or nothing when git fails, so a caller cannot tell a failed listing from an
// empty one. Each line holds the selector, object id, author time and reflog subject, with %x09
// writing the tab between them.
QList<StashInfo> RepositoryStashes::listStashes(const CancellationToken &token) const
{
    const GitCommandResult result =
        m_core.run(stashListArguments(QStringLiteral("%gd%x09%H%x09%at%x09%gs")), GitRunOptions::probe(token));
    if (result.exitCode != 0)
        return {};
    return RepositoryParsers::parseStashList(result.stdoutString());
}

// Runs the patch and the per-file counts as two child tasks and joins them into one detail. The
// size cap applies to the patch only, so the counts still cover files whose part of the patch was
// cut off.
StashDetail RepositoryStashes::stashDetail(const StashInfo &stash, qint64 maxBytes,
                                           const CancellationToken &token) const
{
    const QString object = GitOutputParsers::validateOptionSafeRef(stash.oid, QStringLiteral("stash"));
    const QStringList patchArguments = stashPatchArguments(object);
    const QStringList numstatArguments =
        PinnedOutput::configuration() + QStringList{QStringLiteral("stash"), QStringLiteral("show")} +
        PinnedOutput::listingOptions() +
        QStringList{QStringLiteral("--numstat"), QStringLiteral("-z"), QStringLiteral("--include-untracked"), object};

    // The closures capture the argument lists and the cap by reference, so these must stay alive
    // until both tasks have finished.
    ChildTasks tasks(token);
    const auto patch = tasks.spawn([&](const CancellationToken &t) {
        return m_core.run(patchArguments, GitRunOptions::probe(t).cappedAt(maxBytes));
    });
    const auto numstat =
        tasks.spawn([&](const CancellationToken &t) { return m_core.run(numstatArguments, GitRunOptions::probe(t)); });

    StashDetail detail;
    detail.stash = stash;
    // The patch is awaited first because numstat gives line counts but no added, deleted or
    // renamed status; that map is built from the parsed diff.
    detail.diff = DiffParser::parse(tasks.await(patch), false);
    detail.files = GitOutputParsers::parseNumstatZ(tasks.await(numstat).stdoutBytes,
                                                   RepositoryParsers::statusMapFromDiff(detail.diff));
    return detail;
}

// Returns the raw patch bytes for export. Unlike the detail view, it refuses a truncated patch,
// since a cut-off file would not apply.
QByteArray RepositoryStashes::stashPatchData(const QString &oid, qint64 maxBytes, const CancellationToken &token) const
{
    const QString object = GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("stash"));
    const GitCommandResult result =
        m_core.run(stashPatchArguments(object), GitRunOptions::read(token).cappedAt(maxBytes));
    if (result.stdoutTruncated) {
        // Whole megabytes by integer division: a limit of 10,485,760 bytes reads as 10 MB.
        throw GitError::operationFailed(QStringLiteral("The stash patch is larger than %1 MB and was not exported.")
                                            .arg(maxBytes / 1'048'576));
    }
    return result.stdoutBytes;
}

// Lists the files stored in the stash's third parent, where git puts the untracked ones. The -z
// output is unquoted, so the names can be compared directly with repository paths.
QSet<QString> RepositoryStashes::stashUntrackedPaths(const QString &oid, const CancellationToken &token) const
{
    const QString object = GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("stash"));
    // Without a third parent the stash holds no untracked files and git exits non-zero.
    const GitCommandResult result =
        m_core.run(PinnedOutput::configuration() + QStringList{QStringLiteral("ls-tree"), QStringLiteral("-r"),
                                                               QStringLiteral("-z"), QStringLiteral("--name-only"),
                                                               object + QStringLiteral("^3")},
                   GitRunOptions::probe(token));
    if (result.exitCode != 0)
        return {};
    const QStringList names = GitOutputParsers::splitNullTerminated(result.stdoutBytes);
    return QSet<QString>(names.begin(), names.end());
}

// Takes no lock itself. The plain commands below lock first, so that the ref they looked up still
// names the same entry when git runs.
GitCommandResult RepositoryStashes::runStashCommand(const QStringList &arguments, const CancellationToken &token) const
{
    // Unlike every other write, stash commands run with pathspec magic left on.
    return m_core.run(arguments, GitRunOptions::write(token).withPathspecMagic());
}

// Reads position, ref and object id for each entry, newest first as git lists them. It uses the
// read options and not the probe ones, as the callers here go on to change the list and do not
// check an exit code.
QList<RepositoryStashes::StashEntry> RepositoryStashes::stashEntries(const CancellationToken &token) const
{
    const GitCommandResult result =
        m_core.run(stashListArguments(QStringLiteral("%gd%x09%H")), GitRunOptions::read(token));
    QList<StashEntry> entries;
    int index = 0;
    for (const QString &line : result.stdoutString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line that does not parse still holds its position in the list.
        const int position = index++;
        // A line such as "stash@{1}", tab, object id gives the two pieces needed; a line with
        // fewer is left out.
        const QStringList pieces = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (pieces.size() >= 2)
            entries.append(StashEntry{position, pieces[0], pieces[1]});
    }
    return entries;
}

// Translates a stable object id into the current "stash@{n}", which pop and drop need. An entry at
// stash@{1} moves to stash@{2} after another push, so the ref has to be looked up under the lock
// and not kept from an earlier listing. Throws when the id is no longer listed.
QString RepositoryStashes::stashRef(const QString &oid, const CancellationToken &token) const
{
    for (const StashEntry &entry : stashEntries(token)) {
        if (entry.oid == oid)
            return entry.ref;
    }
    throw GitError::undoPreconditionFailed(QStringLiteral("Stash ") + oid.left(8) +
                                           QStringLiteral(" no longer exists (stash list changed)."));
}

// Stashes the whole working copy and returns whether git made an entry. With keepIndex the staged
// changes are saved but also stay in place.
bool RepositoryStashes::stashPush(const std::optional<QString> &message, bool includeUntracked, bool keepIndex,
                                  const CancellationToken &token)
{
    QStringList arguments{QStringLiteral("stash"), QStringLiteral("push")};
    if (includeUntracked)
        arguments.append(QStringLiteral("-u"));
    if (keepIndex)
        arguments.append(QStringLiteral("--keep-index"));
    if (message && !message->isEmpty())
        arguments << QStringLiteral("-m") << *message;
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    // git exits 0 on a clean tree without saving; the stash ref tells whether it saved.
    const std::optional<QString> before = m_core.resolveCommitOID(QStringLiteral("refs/stash"), token);
    runStashCommand(arguments, token);
    // Both reads happen under the same lock as the push. No stash before and one after compares as
    // different, so the first entry ever made also returns true.
    return m_core.resolveCommitOID(QStringLiteral("refs/stash"), token) != before;
}

// Applies the stash and leaves its entry in the list. restoreIndex also brings back what was
// staged; without it git does not try to rebuild the stashed index.
void RepositoryStashes::stashApply(const QString &oid, bool restoreIndex, const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    QStringList arguments{QStringLiteral("stash"), QStringLiteral("apply")};
    if (restoreIndex)
        arguments.append(QStringLiteral("--index"));
    arguments.append(stashRef(oid, token));
    runStashCommand(arguments, token);
}

void RepositoryStashes::stashPop(const QString &oid, const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    // git drops the entry only after a clean apply; on conflicts it stays in the list.
    runStashCommand({QStringLiteral("stash"), QStringLiteral("pop"), stashRef(oid, token)}, token);
}

void RepositoryStashes::stashDrop(const QString &oid, const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    runStashCommand({QStringLiteral("stash"), QStringLiteral("drop"), stashRef(oid, token)}, token);
}

// Drops several entries under one lock and returns how many went. Ids that are no longer listed
// are passed over as long as at least one is found: 3 ids with 2 still present drop 2 and return
// 2.
int RepositoryStashes::stashDrop(const QStringList &oids, const CancellationToken &token)
{
    // The set removes repeated ids, and an empty request returns before the lock is taken.
    const QSet<QString> wanted(oids.cbegin(), oids.cend());
    if (wanted.isEmpty())
        return 0;
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    QList<StashEntry> found;
    for (const StashEntry &entry : stashEntries(token)) {
        if (wanted.contains(entry.oid))
            found.append(entry);
    }
    if (found.isEmpty())
        throw GitError::undoPreconditionFailed(
            QStringLiteral("None of the selected stashes exist anymore (stash list changed)."));
    // Highest position first, so no drop shifts a stash still to be dropped.
    std::sort(found.begin(), found.end(), [](const StashEntry &a, const StashEntry &b) { return a.index > b.index; });
    // The refs were read once, before the first drop, and stay right because of the order: for
    // positions 0, 2 and 5 the drops run 5, 2, 0, and removing 5 moves neither 2 nor 0. A failing
    // drop throws and leaves the earlier ones done.
    for (const StashEntry &entry : found)
        runStashCommand({QStringLiteral("stash"), QStringLiteral("drop"), entry.ref}, token);
    return static_cast<int>(found.size());
}

// Removes every entry, so no id is looked up. It runs git directly, with no undo step recorded
// here.
void RepositoryStashes::stashClear(const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    runStashCommand({QStringLiteral("stash"), QStringLiteral("clear")}, token);
}

// git creates the branch at the commit the stash was made on, applies the stash there and drops
// the entry if that succeeds. The name is validated before the lock is taken, as it is passed as a
// bare argument.
void RepositoryStashes::stashBranch(const QString &name, const QString &oid, const CancellationToken &token)
{
    const QString branch = GitOutputParsers::validateOptionSafeRef(name, QStringLiteral("branch"));
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    runStashCommand({QStringLiteral("stash"), QStringLiteral("branch"), branch, stashRef(oid, token)}, token);
}

// Stashes the given files without a journal entry, untracked ones always included. An empty list
// simply returns, where stashPaths throws, and no word comes back on whether git saved anything.
void RepositoryStashes::stashFiles(const QStringList &paths, const std::optional<QString> &message,
                                   const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    QStringList arguments{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-u")};
    // A blank message is left out so that git writes its default; any other is passed on
    // untrimmed.
    if (message && !message->trimmed().isEmpty())
        arguments += {QStringLiteral("-m"), *message};
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    // The paths travel on standard input, not as arguments, so a long list does not meet the
    // command-line limit. Magic is on for the ":(literal)" prefixes.
    m_core.runWithPathsOnStdin(arguments, literalPathspecs(paths), GitRunOptions::write(token).withPathspecMagic());
}

// The undoable way to stash files: the push runs as the undo engine's mutation, and the returned
// object id ties the journal record to the new entry. It throws when the selection is empty or
// when git saved nothing.
StashCreationResult RepositoryStashes::stashPaths(const QStringList &paths, const std::optional<QString> &message,
                                                  bool includeUntracked, const CancellationToken &token)
{
    QStringList selected;
    QSet<QString> seen;
    // Cleans the selection while keeping its order, so "a", "a", "" becomes just "a" and gets the
    // label for a single file.
    for (const QString &path : paths) {
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        selected.append(path);
    }
    if (selected.isEmpty())
        throw GitError::invalidPatch(QStringLiteral("No files selected."));

    const QString label = selected.size() == 1
                              ? QStringLiteral("Stash ") + RepositoryRelativePath::fileName(selected.first())
                              : QStringLiteral("Stash %1 files").arg(selected.size());
    const QString stashMessage = message ? message->trimmed() : QString();

    // Gives the object id behind refs/stash, or an empty string when there is no stash; the probe
    // options let that failing lookup pass.
    const auto stashTip = [this, &token] {
        return m_core
            .run({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                  QStringLiteral("refs/stash")},
                 GitRunOptions::probe(token))
            .stdoutString()
            .trimmed();
    };
    const auto mutation = [&]() -> QString {
        const QString before = stashTip();
        QStringList arguments{QStringLiteral("stash"), QStringLiteral("push")};
        if (includeUntracked)
            arguments << QStringLiteral("-u");
        if (!stashMessage.isEmpty())
            arguments << QStringLiteral("-m") << stashMessage;
        m_core.runWithPathsOnStdin(arguments, literalPathspecs(selected),
                                   GitRunOptions::write(token).withPathspecMagic());
        const QString after = stashTip();
        // An empty or unchanged tip means git found nothing to save in these files. Returning it
        // would make the journal treat an older stash, or none, as this step's own.
        if (after.isEmpty() || after == before)
            throw GitError::operationFailed(QStringLiteral("The selected files have no local changes to stash."));
        return after;
    };

    UndoableMutationRequest request;
    request.label = label;
    request.affectedFiles = selected;
    request.captureIndexTree = true;
    request.token = token;
    // createdStash passes the new id on for the journal's stash pins.
    auto outcome = m_core.undoable(request, mutation, createdStash);
    return {std::move(outcome.result), std::move(outcome.journal.record), std::move(outcome.journal.warning)};
}

// Stashes whole hunks of one file: it builds a patch from them, records that patch as a stash
// entry, then reverses it out of the files. The staged flag says whether the hunks come from the
// index and is handed to both steps.
StashCreationResult RepositoryStashes::stashHunks(const DiffDocument &document, const QList<qint64> &hunkIndices,
                                                  bool staged, const std::optional<QString> &message,
                                                  const CancellationToken &token)
{
    const QByteArray patch = wholeHunkPatch(document, hunkIndices);
    // The paths and the label are taken from the first hunk's file, so the indices must not be
    // empty and must all belong to that file.
    const DiffFileDescriptor &file = document.files[document.hunks[hunkIndices.first()].fileIndex];

    QStringList paths;
    // A rename touches two names and needs both. An added or deleted file also has differing
    // paths, but one of them is /dev/null, so it falls to the single display path.
    if (file.oldPath != file.newPath && file.oldPath != devNull && file.newPath != devNull)
        paths = {file.newPath, file.oldPath};
    else
        paths = {file.displayPath()};
    const QString fileName = RepositoryRelativePath::fileName(file.displayPath());

    // Repeated indices count once: 2, 2, 5 gives "Stash 2 chunks of" the file.
    const qsizetype distinctHunks = QSet<qint64>(hunkIndices.begin(), hunkIndices.end()).size();
    const QString label = distinctHunks == 1
                              ? QStringLiteral("Stash chunk of ") + fileName
                              : QStringLiteral("Stash %1 chunks of %2").arg(distinctHunks).arg(fileName);
    const QString trimmedMessage = message ? message->trimmed() : QString();
    // With no message of its own the entry takes the undo label, so the list shows which chunks it
    // holds.
    const QString stashMessage = trimmedMessage.isEmpty() ? label : trimmedMessage;

    UndoableMutationRequest request;
    request.label = label;
    request.affectedFiles = paths;
    request.captureIndexTree = true;
    request.token = token;
    auto outcome = m_core.undoable(
        request,
        [&] {
            // The entry is recorded before anything is taken out, so the changes are already kept
            // in the stash when they leave the files. Swapping the two could lose them if
            // recording failed.
            const QString stashOID = PartialStash::recordEntry(m_core, patch, paths, staged, stashMessage, token);
            takeOutHunks(patch, staged, stashOID, token);
            return stashOID;
        },
        createdStash);
    return {std::move(outcome.result), std::move(outcome.journal.record), std::move(outcome.journal.warning)};
}

// Reverses the stashed patch out of the places that hold it. Staged hunks are in both the index
// and the working tree and need two runs; unstaged ones are in the working tree alone.
void RepositoryStashes::takeOutHunks(const QByteArray &patch, bool staged, const QString &stashOID,
                                     const CancellationToken &token) const
{
    // The patch is standard input for both runs, so index and working tree are reversed with the
    // same bytes.
    const GitRunOptions removal = GitRunOptions::write(token).withStdin(patch);
    try {
        if (staged)
            m_core.run({QStringLiteral("apply"), QStringLiteral("--cached"), QStringLiteral("--reverse"),
                        QStringLiteral("--whitespace=nowarn")},
                       removal);
        m_core.run({QStringLiteral("apply"), QStringLiteral("--reverse"), QStringLiteral("--whitespace=nowarn")},
                   removal);
    } catch (...) {
        // The hunks are still in place, so the entry goes again; the error passes on either way.
        try {
            // Looks the new entry up by id, since dropping without a ref would remove whichever
            // stash is on top.
            runStashCommand({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q"),
                             stashRef(stashOID, token)},
                            token);
        } catch (...) {
            // The first error is the one that counts; a failed clean-up leaves a harmless extra entry.
        }
        // The inner handler has ended by now, so this rethrows the error from the apply and not
        // one from the clean-up. The undo engine's mutation therefore fails with the real cause.
        throw;
    }
}

// Restores one file of a stash as an undoable step. The outcome tells the caller which way it
// went: restored as untracked, applied cleanly, or applied with conflicts left to settle. Whatever
// else goes wrong is thrown.
StashFileApplyResult RepositoryStashes::applyFileFromStash(const QString &oid, const QString &path,
                                                           const CancellationToken &token)
{
    const QString object = GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("stash"));
    // Looked up before the mutation starts, as it only reads an existing commit, whose content
    // cannot change.
    const QSet<QString> untracked = stashUntrackedPaths(object, token);
    const QString label =
        QStringLiteral("Apply %1 from stash %2").arg(RepositoryRelativePath::fileName(path), object.left(7));

    const auto restoreUntracked = [&]() {
        // An untracked file has no copy in the index or HEAD, so overwriting one could destroy its
        // only content; the restore refuses instead.
        if (PathListsAndFolders::somethingExistsAt(m_core.validatedWorktreePath(path)))
            throw GitError::operationFailed(
                path + QStringLiteral(" already exists in the working copy; it was not overwritten."));
        // The source is the stash's third parent, and only the working tree is written, so the
        // file stays untracked.
        m_core.run({QStringLiteral("restore"), QStringLiteral("--source=") + object + QStringLiteral("^3"),
                    QStringLiteral("--worktree"), QStringLiteral("--"), path},
                   GitRunOptions::write(token));
        return StashFileApplyOutcome::restoredUntracked;
    };

    const auto applyDiff = [&]() {
        // The first parent is the commit the stash was made on, so the patch holds the file's
        // whole stashed change. The pinned options keep the user's diff settings out of it.
        const GitCommandResult diff =
            m_core.run(PinnedOutput::configuration() + QStringList{QStringLiteral("diff"), QStringLiteral("--binary")} +
                           PinnedOutput::patchOptions() + DiffOptions::standard().diffArguments() +
                           QStringList{object + QStringLiteral("^1"), object, QStringLiteral("--"), path},
                       GitRunOptions::read(token));
        const QByteArray patch = diff.stdoutBytes;
        // The path is neither among the untracked files nor changed by the stash, so there is
        // nothing to apply.
        if (patch.isEmpty())
            throw GitError::operationFailed(QStringLiteral("The stash has no changes for %1.").arg(path));

        // Tried as a dry run first: when the patch fits as it stands, the plain apply below is
        // enough and the index stays untouched. The three-way merge, which writes the index, is
        // kept for patches that do not fit.
        if (m_core.run({QStringLiteral("apply"), QStringLiteral("--check"), QStringLiteral("--whitespace=nowarn")},
                       GitRunOptions::probe(token).withStdin(patch))
                .exitCode == 0) {
            m_core.run({QStringLiteral("apply"), QStringLiteral("--whitespace=nowarn")},
                       GitRunOptions::write(token).withStdin(patch));
            return StashFileApplyOutcome::applied;
        }

        // git's messages follow the user's language; the C locale keeps "with conflicts" readable,
        // and the unmerged entries decide even when the wording changes.
        GitEnvironment cLocale;
        cLocale[QStringLiteral("LC_ALL")] = QStringLiteral("C");
        const GitCommandResult merged =
            m_core.run({QStringLiteral("apply"), QStringLiteral("--3way"), QStringLiteral("--whitespace=nowarn")},
                       GitRunOptions::write(token).allowingFailure().withStdin(patch).withEnvironment(cLocale));
        if (merged.exitCode == 0)
            return StashFileApplyOutcome::applied;
        const GitCommandResult unmerged =
            m_core.run({QStringLiteral("ls-files"), QStringLiteral("--unmerged"), QStringLiteral("-z"),
                        QStringLiteral("--"), path},
                       GitRunOptions::probe(token));
        // git exits non-zero both for conflicts and for a patch it could not apply at all.
        // Unmerged entries or the message mark the first case, which is a usable result; the
        // second is thrown with git's own text.
        if ((unmerged.exitCode == 0 && !unmerged.stdoutBytes.isEmpty()) ||
            merged.stderrString().contains(QLatin1String("with conflicts")))
            return StashFileApplyOutcome::appliedWithConflicts;
        throw GitError::operationFailed(merged.stderrString().trimmed());
    };

    UndoableMutationRequest request;
    request.label = label;
    request.affectedFiles = {path};
    // Needed for the three-way path, which changes the index along with the file.
    request.captureIndexTree = true;
    request.token = token;
    auto outcome =
        m_core.undoable(request, [&] { return untracked.contains(path) ? restoreUntracked() : applyDiff(); });
    return {outcome.result, std::move(outcome.journal.record), std::move(outcome.journal.warning)};
}

// Drops stashes as one undoable step and returns the engine's count, record and warning. Every
// requested id is passed on, including ones missing from the list read here, which only shapes the
// label.
StashDropResult RepositoryStashes::dropStashesUndoable(const QStringList &oids, const CancellationToken &token)
{
    QList<StashInfo> kept;
    for (const StashInfo &stash : listStashes(token)) {
        if (oids.contains(stash.oid))
            kept.append(stash);
    }
    // A single match is shown by its ref, such as "Drop stash@{0}". In the other cases the larger
    // number wins: 4 ids with 3 still listed read as 4 stashes.
    const QString label = kept.size() == 1
                              ? QStringLiteral("Drop ") + kept.first().refName
                              : QStringLiteral("Drop %1 stashes").arg(std::max(kept.size(), oids.size()));
    // The token is not passed on, so it can cancel the listing above but not the drop itself.
    UndoableStashDropResult result =
        m_core.undoEngine->performUndoableStashDrop(oids, label, m_core.context, *m_core.coordinator);
    return {result.droppedCount, std::move(result.record), std::move(result.warning)};
}

} // namespace brindlemoor
