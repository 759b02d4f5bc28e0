// Stashing selected paths, bringing one file of a stash back, and undoable stash drops, each as one
// journaled step of the undo engine.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Platform/PathBytes.h"
#include "Repository/StashHistoryTypes.h"
#include "Undo/UndoManagerEngine.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace brindlemoor {

namespace {

// The four flags are positional bools of one type, so a swapped pair still compiles; check each
// call against the order read-only, failure allowed, logged, literal pathspecs. Standard input and
// extra environment are not set here, and callers that need them fill them in on the returned
// value.
GitRunOptions runOptions(bool readOnly, bool allowFailure, bool logToTranscript, bool literalPathspecs,
                         const CancellationToken &token)
{
    GitRunOptions options;
    options.readOnly = readOnly;
    options.allowFailure = allowFailure;
    options.logToTranscript = logToTranscript;
    options.literalPathspecs = literalPathspecs;
    options.token = token;
    return options;
}

// Anything at the path, a dangling symbolic link included.
bool somethingExistsAt(const QString &absolutePath)
{
    std::error_code error;
    // symlink_status looks at the link itself and does not follow it, which is why a dangling link
    // still counts. The error_code overload reports a failed lookup through its argument instead
    // of throwing.
    const auto status = std::filesystem::symlink_status(encodePathBytes(absolutePath).toStdString(), error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

} // namespace

// Stashes the selected paths with one `git stash push`, run as the mutation of an undoable step,
// and returns the new stash's object id with the journal record and warning. The id comes from
// comparing refs/stash before and after the push, since the exit code does not tell whether an
// entry was made.
GitRepositoryService::StashCreationResult GitRepositoryService::stashPaths(const QStringList &paths,
                                                                           const std::optional<QString> &message,
                                                                           bool includeUntracked,
                                                                           const CancellationToken &token)
{
    QStringList selected;
    QSet<QString> seen;
    // Drops empty and repeated paths but keeps the order of first appearance: "a", "", "b", "a"
    // becomes "a", "b", and the label then counts 2 files.
    for (const QString &path : paths) {
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        selected.append(path);
    }
    // An empty selection ends here, before the undo engine is asked for anything.
    if (selected.isEmpty())
        throw GitError::invalidPatch(QStringLiteral("No files selected."));

    const QString label = selected.size() == 1
                              ? QStringLiteral("Stash ") + RepositoryRelativePath::fileName(selected.first())
                              : QStringLiteral("Stash %1 files").arg(selected.size());
    // A missing or blank message becomes an empty string, which leaves out -m below so that git
    // words the entry itself.
    const QString stashMessage = message ? message->trimmed() : QString();

    const QString root = m_context.worktreeRoot;
    // With -q and --verify, rev-parse prints nothing and exits non-zero when there is no stash
    // yet. Failure is allowed here, so that case reads as an empty string rather than an
    // exception.
    const auto stashRef = [this, &root, &token] {
        return m_runner
            ->run({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                   QStringLiteral("refs/stash")},
                  root, runOptions(true, true, false, true, token))
            .stdoutString()
            .trimmed();
    };
    const auto mutation = [&]() -> QString {
        // Has to be read before the push, inside the same mutation, or there is nothing to tell a
        // new entry from the one already on top.
        const QString before = stashRef();
        QStringList arguments{QStringLiteral("stash"), QStringLiteral("push")};
        if (includeUntracked)
            arguments << QStringLiteral("-u");
        if (!stashMessage.isEmpty())
            arguments << QStringLiteral("-m") << stashMessage;
        // The paths go through standard input so a long selection never exceeds the command-line limit;
        // the literal magic keeps glob characters in names from matching other files.
        arguments << QStringLiteral("--pathspec-from-file=-") << QStringLiteral("--pathspec-file-nul");
        // Each path is ended by a NUL, so names with newlines or quotes need no escaping. For "a"
        // and "b*" the input is ":(literal)a", NUL, ":(literal)b*", NUL.
        QByteArray pathspecs;
        for (const QString &path : selected) {
            pathspecs += ":(literal)";
            pathspecs += encodePathBytes(path);
            pathspecs += '\0';
        }
        // Literal pathspecs are off for this one run because the ":(literal)" prefixes must be
        // read as magic, not as part of the file names.
        GitRunOptions options = runOptions(false, false, true, false, token);
        options.stdinData = pathspecs;
        m_runner->run(arguments, root, options);
        const QString after = stashRef();
        // git exits 0 even when it had nothing to save. An unchanged or still empty refs/stash
        // therefore means no entry was made, and throwing keeps an older stash from being returned
        // as the new one.
        if (after.isEmpty() || after == before)
            throw GitError::operationFailed(QStringLiteral("The selected files have no local changes to stash."));
        return after;
    };

    UndoableMutationRequest request;
    request.label = label;
    request.affectedFiles = selected;
    request.captureIndexTree = true;
    request.token = token;
    // The last argument turns the mutation's result into the list of stash ids that belong to this
    // step, here just the one new entry.
    auto outcome = m_undoEngine->performUndoableMutation(request, m_context, *m_coordinator, mutation,
                                                         [](const QString &oid) { return QStringList{oid}; });
    return {std::move(outcome.result), std::move(outcome.journal.record), std::move(outcome.journal.warning)};
}

// Reads the names from the stash's third parent, the commit where git keeps untracked files. A
// stash made without them has no such parent, so ls-tree fails and the result is an empty set.
QSet<QString> GitRepositoryService::stashUntrackedPaths(const QString &oid, const CancellationToken &token) const
{
    const QString object = validateOptionSafeRef(oid, QStringLiteral("stash"));
    const GitCommandResult result =
        runRead({QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("ls-tree"),
                 QStringLiteral("-r"), QStringLiteral("-z"), QStringLiteral("--name-only"), object + QStringLiteral("^3")},
                true, token);
    if (result.exitCode != 0)
        return {};
    const QStringList names = splitNullTerminated(result.stdoutBytes);
    return QSet<QString>(names.begin(), names.end());
}

// Brings back one file in one of two ways, chosen by where the stash holds it: an untracked file
// is restored from the third parent, and a tracked one is patched in from the stash's diff. Both
// run inside the undoable mutation, while validation and the untracked lookup happen before it.
GitRepositoryService::StashFileApplyResult GitRepositoryService::applyFileFromStash(const QString &oid,
                                                                                    const QString &path,
                                                                                    const CancellationToken &token)
{
    const QString object = validateOptionSafeRef(oid, QStringLiteral("stash"));
    const QSet<QString> untracked = stashUntrackedPaths(object, token);
    const QString label = QStringLiteral("Apply %1 from stash %2")
                              .arg(RepositoryRelativePath::fileName(path), object.left(7));
    const QString root = m_context.worktreeRoot;

    const auto git = [this, &root](const QStringList &arguments, const GitRunOptions &options) {
        return m_runner->run(arguments, root, options);
    };

    const auto restoreUntracked = [&]() {
        // git restore would overwrite whatever is at the path, so the check has to come before it.
        // A dangling link blocks the restore too.
        if (somethingExistsAt(validatedWorktreePath(path)))
            throw GitError::operationFailed(path +
                                            QStringLiteral(" already exists in the working copy; it was not overwritten."));
        // Restores to the working tree alone; the index is not written, so the file comes back
        // untracked as it was when stashed.
        git({QStringLiteral("restore"), QStringLiteral("--source=") + object + QStringLiteral("^3"),
             QStringLiteral("--worktree"), QStringLiteral("--"), path},
            runOptions(false, false, true, true, token));
        return StashFileApplyOutcome::restoredUntracked;
    };

    const auto applyDiff = [&]() {
        // Compares the stash with its first parent, the commit it was made on. The configuration
        // overrides and flags keep the user's settings for prefixes, colour and external diff
        // tools from producing output that `git apply` cannot read; --binary carries binary
        // content along.
        const GitCommandResult diff =
            git({QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("-c"),
                 QStringLiteral("diff.noprefix=false"), QStringLiteral("diff"), QStringLiteral("--binary"),
                 QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"), object + QStringLiteral("^1"), object,
                 QStringLiteral("--"), path},
                runOptions(true, false, false, true, token));
        const QByteArray patch = diff.stdoutBytes;
        if (patch.isEmpty())
            throw GitError::operationFailed(QStringLiteral("The stash has no changes for %1.").arg(path));

        // A dry run that writes nothing. It allows failure because a patch that does not fit is an
        // expected answer, which leads to the three-way attempt below.
        GitRunOptions check = runOptions(true, true, false, true, token);
        check.stdinData = patch;
        if (git({QStringLiteral("apply"), QStringLiteral("--check"), QStringLiteral("--whitespace=nowarn")}, check)
                .exitCode == 0) {
            // The plain apply changes the working tree only and leaves the index as it is.
            GitRunOptions apply = runOptions(false, false, true, true, token);
            apply.stdinData = patch;
            git({QStringLiteral("apply"), QStringLiteral("--whitespace=nowarn")}, apply);
            return StashFileApplyOutcome::applied;
        }

        // git's messages follow the user's language; the C locale keeps "with conflicts" readable,
        // and the unmerged entries decide even when the wording changes.
        GitRunOptions threeWay = runOptions(false, true, true, true, token);
        threeWay.stdinData = patch;
        threeWay.extraEnvironment[QStringLiteral("LC_ALL")] = QStringLiteral("C");
        const GitCommandResult merged =
            git({QStringLiteral("apply"), QStringLiteral("--3way"), QStringLiteral("--whitespace=nowarn")}, threeWay);
        // Exit code 0 means the three-way merge finished without conflicts, so this counts the
        // same as a plain apply.
        if (merged.exitCode == 0)
            return StashFileApplyOutcome::applied;
        const GitCommandResult unmerged =
            git({QStringLiteral("ls-files"), QStringLiteral("--unmerged"), QStringLiteral("-z"), QStringLiteral("--"),
                 path},
                runOptions(true, true, false, true, token));
        // Conflicts are returned as an outcome, not thrown, so the mutation ends normally with the
        // conflicted file left for the user. Either sign is enough: unmerged index entries for the
        // path, or git's own wording.
        if ((unmerged.exitCode == 0 && !unmerged.stdoutBytes.isEmpty()) ||
            merged.stderrString().contains(QLatin1String("with conflicts")))
            return StashFileApplyOutcome::appliedWithConflicts;
        throw GitError::operationFailed(merged.stderrString().trimmed());
    };

    UndoableMutationRequest request;
    request.label = label;
    request.affectedFiles = {path};
    // The three-way apply writes the index as well as the file, so the step asks for the index
    // tree to be captured too.
    request.captureIndexTree = true;
    request.token = token;
    auto outcome = m_undoEngine->performUndoableMutation(request, m_context, *m_coordinator, [&] {
        return untracked.contains(path) ? restoreUntracked() : applyDiff();
    });
    return {outcome.result, std::move(outcome.journal.record), std::move(outcome.journal.warning)};
}

// Hands the ids to the undo engine, which does the dropping; the stash list read first serves the
// label alone.
GitRepositoryService::StashDropResult GitRepositoryService::dropStashesUndoable(const QStringList &oids,
                                                                               const CancellationToken &token)
{
    QList<StashInfo> kept;
    for (const StashInfo &stash : listStashes(token)) {
        if (oids.contains(stash.oid))
            kept.append(stash);
    }
    // One match is named by its ref. Otherwise the larger count is used: with 3 ids asked for and
    // 2 still listed, the label says 3 stashes.
    const QString label = kept.size() == 1
                              ? QStringLiteral("Drop ") + kept.first().refName
                              : QStringLiteral("Drop %1 stashes").arg(std::max(kept.size(), oids.size()));
    UndoableStashDropResult result = m_undoEngine->performUndoableStashDrop(oids, label, m_context, *m_coordinator);
    return {result.droppedCount, std::move(result.record), std::move(result.warning)};
}

} // namespace brindlemoor
