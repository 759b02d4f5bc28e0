// The partial stash of whole hunks: the entry is assembled in a temporary index with commit-tree and
// recorded with stash store, then the hunks are taken out of the index and working tree.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Repository/StashHistoryTypes.h"
#include "Repository/WholeHunkPatch.h"
#include "Undo/UndoManagerEngine.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QUuid>

#include <utility>

namespace brindlemoor {

namespace {

const QString devNull = QStringLiteral("/dev/null");
// removeStalePartialStashIndexes searches by the same prefix and suffix that TemporaryIndexFile
// names its files with. Files left under an earlier name would no longer be found after a change
// here.
const QString stashIndexPrefix = QStringLiteral("brindlemoor-stash-");
const QString stashIndexSuffix = QStringLiteral(".index");

// What one git call can differ in, with the defaults of a plain write. Call sites use designated
// initializers, which must follow the declaration order, so moving a member breaks them.
struct RunFlags {
    bool readOnly = false;
    bool allowFailure = false;
    bool logToTranscript = false;
    // A path such as a*.txt then means that one file and not a pattern. The stash commands turn
    // this off.
    bool literalPathspecs = true;
    std::optional<QByteArray> stdinData{};
    std::optional<QString> indexFile{};
};

// Deletes the temporary index on every way out; a failing delete is of no consequence.
class TemporaryIndexFile final {
public:
    // The random part keeps two partial stashes from sharing an index. Nothing is created here;
    // the file appears when git first writes to that path.
    explicit TemporaryIndexFile(const QString &gitDir)
        : m_path(QDir(gitDir).filePath(stashIndexPrefix +
                                       QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                       stashIndexSuffix))
    {
    }
    ~TemporaryIndexFile() { QFile::remove(m_path); }
    // A copy would delete the same file when it goes, possibly while the other object still needs
    // it.
    TemporaryIndexFile(const TemporaryIndexFile &) = delete;
    TemporaryIndexFile &operator=(const TemporaryIndexFile &) = delete;
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace

// Patch, paths and texts are prepared before the undo engine is entered; the git work happens in
// stashPatchUnlocked, called back from the engine. The result joins the new stash's commit id with
// the engine's journal record and warning.
GitRepositoryService::StashCreationResult GitRepositoryService::stashHunks(const DiffDocument &document,
                                                                           const QList<qint64> &hunkIndices,
                                                                           bool staged,
                                                                           const std::optional<QString> &message,
                                                                           const CancellationToken &token)
{
    const QByteArray patch = wholeHunkPatch(document, hunkIndices);
    // The first index decides which file the paths and the label come from, so the list must hold
    // at least one.
    const DiffFileDescriptor &file = document.files[document.hunks[hunkIndices.first()].fileIndex];

    QStringList paths;
    // A rename touches two real paths, and both have to be journaled and later read from the
    // index. In the other cases the one path that is not /dev/null is enough.
    if (file.oldPath != file.newPath && file.oldPath != devNull && file.newPath != devNull)
        paths = {file.newPath, file.oldPath};
    else
        paths = {file.newPath == devNull ? file.oldPath : file.newPath};
    const QString displayPath = file.newPath == devNull ? file.oldPath : file.newPath;
    const QString fileName = RepositoryRelativePath::fileName(displayPath);

    // Repeated indices count once: 2, 2 and 5 give "Stash 2 chunks of" and the file name.
    const qsizetype distinctHunks = QSet<qint64>(hunkIndices.begin(), hunkIndices.end()).size();
    const QString label = distinctHunks == 1
                              ? QStringLiteral("Stash chunk of ") + fileName
                              : QStringLiteral("Stash %1 chunks of %2").arg(distinctHunks).arg(fileName);
    // A message of blanks alone counts as none, and the label takes its place.
    const QString trimmedMessage = message ? message->trimmed() : QString();
    const QString stashMessage = trimmedMessage.isEmpty() ? label : trimmedMessage;

    UndoableMutationRequest request;
    request.label = label;
    request.affectedFiles = paths;
    // Staged hunks are taken out of the index as well, so the files alone would not be enough to
    // restore the earlier state.
    request.captureIndexTree = true;
    request.token = token;
    auto outcome = m_undoEngine->performUndoableMutation(
        request, m_context, *m_coordinator,
        [&] { return stashPatchUnlocked(patch, paths, staged, stashMessage, token); },
        [](const QString &oid) { return QStringList{oid}; });
    return {std::move(outcome.result), std::move(outcome.journal.record), std::move(outcome.journal.warning)};
}

// Builds an entry of the shape git stash uses: a commit of the working tree state whose first
// parent is the base and whose second parent is a commit of the index state. Both trees are made
// in a temporary index, so the real index and the files stay untouched until the hunks are removed
// at the end. It takes no lock itself, and returns the id of the stash commit.
QString GitRepositoryService::stashPatchUnlocked(const QByteArray &patch, const QStringList &paths, bool staged,
                                                 const QString &message, const CancellationToken &token)
{
    // GIT_INDEX_FILE is set just for calls that name a temporary index; the others work on the
    // repository's real one.
    const auto git = [this, &token](const QStringList &arguments, const RunFlags &flags) {
        GitRunOptions options;
        options.readOnly = flags.readOnly;
        options.literalPathspecs = flags.literalPathspecs;
        options.allowFailure = flags.allowFailure;
        options.logToTranscript = flags.logToTranscript;
        options.stdinData = flags.stdinData;
        if (flags.indexFile)
            options.extraEnvironment[QStringLiteral("GIT_INDEX_FILE")] = *flags.indexFile;
        options.token = token;
        return m_runner->run(arguments, m_context.worktreeRoot, options);
    };
    const auto output = [](const GitCommandResult &result) { return result.stdoutString().trimmed(); };

    // A stash entry needs a commit as its parent. Without one this ends here, before anything is
    // written.
    const GitCommandResult head = git({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                                       QStringLiteral("HEAD^{commit}")},
                                      {.readOnly = true, .allowFailure = true});
    if (head.exitCode != 0)
        throw GitError::operationFailed(
            QStringLiteral("Cannot stash before the first commit: this branch has no commits yet."));
    const QString headOID = output(head);

    // On a detached HEAD symbolic-ref fails quietly, and "(no branch)" stands in, as in git's own
    // stash messages.
    const GitCommandResult symbolic =
        git({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"), QStringLiteral("HEAD")},
            {.readOnly = true, .allowFailure = true});
    const QString branchOutput = output(symbolic);
    const QString branch =
        symbolic.exitCode == 0 && !branchOutput.isEmpty() ? branchOutput : QStringLiteral("(no branch)");
    // Gives an abbreviated id and the subject line, so that the messages below read like git's
    // own, "index on main: 1a2b3c4 Fix parser" for example.
    const QString subject =
        output(git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%h %s"), headOID},
                   {.readOnly = true, .allowFailure = true}));

    const TemporaryIndexFile indexFile(m_context.gitDir);
    const RunFlags inTemp{.indexFile = indexFile.path()};
    const RunFlags patchInTemp{.stdinData = patch, .indexFile = indexFile.path()};
    const QStringList applyCached{QStringLiteral("apply"), QStringLiteral("--cached"),
                                  QStringLiteral("--whitespace=nowarn")};

    // Both the staged and the unstaged way start from HEAD's tree in the temporary index.
    git({QStringLiteral("read-tree"), headOID}, inTemp);

    QString indexTree;
    QString baseCommit = headOID;
    // For staged hunks the index tree is HEAD plus the hunks. Nothing is applied after it, so the
    // worktree tree further down comes out the same.
    if (staged) {
        git(applyCached, patchInTemp);
        indexTree = output(git({QStringLiteral("write-tree")}, inTemp));
    } else {
        // Unstaged hunks are tried against HEAD first. --check changes nothing, so the index tree
        // written next is still plain HEAD and just the worktree tree gets the hunks. A failed
        // check selects the other way: if HEAD has A, the index B and the hunk turns B into C, the
        // patch cannot apply to A and needs B as its base.
        RunFlags check = patchInTemp;
        check.allowFailure = true;
        if (git(applyCached + QStringList{QStringLiteral("--check")}, check).exitCode == 0) {
            indexTree = output(git({QStringLiteral("write-tree")}, inTemp));
            git(applyCached, patchInTemp);
        } else {
            // The hunks were made against the staged version: base the entry on HEAD with the
            // affected paths as staged, so the patch applies and the entry shows only these hunks.
            const GitCommandResult stages = git(QStringList{QStringLiteral("ls-files"), QStringLiteral("--stage"),
                                                            QStringLiteral("-z"), QStringLiteral("--")} +
                                                    paths,
                                                {.readOnly = true});
            // The listing was read from the real index, while update-index below writes to the
            // temporary one. A record is mode, object id and stage divided by blanks, then a tab
            // and the path; -z leaves unusual paths unquoted.
            for (const QString &record : splitNullTerminated(stages.stdoutBytes)) {
                const qsizetype tab = record.indexOf(QLatin1Char('\t'));
                if (tab < 0)
                    continue;
                // Stage 0 is an ordinary entry; stages 1 to 3 are the sides of an unresolved
                // conflict and cannot serve as a base.
                const QStringList pieces = record.left(tab).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (pieces.size() < 3 || pieces[2] != QLatin1String("0"))
                    continue;
                // Without --add git refuses a path that the temporary index does not hold yet,
                // such as a newly staged file that HEAD lacks.
                git({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                     pieces[0] + QLatin1Char(',') + pieces[1] + QLatin1Char(',') + record.mid(tab + 1)},
                    inTemp);
            }
            indexTree = output(git({QStringLiteral("write-tree")}, inTemp));
            // This extra commit on top of HEAD gets no ref of its own. It stays reachable as a
            // parent of the two commits made below.
            baseCommit = output(git({QStringLiteral("commit-tree"), indexTree, QStringLiteral("-p"), headOID,
                                     QStringLiteral("-m"), QStringLiteral("staged base on %1: %2").arg(branch, subject)},
                                    {}));
            git(applyCached, patchInTemp);
        }
    }

    const QString worktreeTree = output(git({QStringLiteral("write-tree")}, inTemp));
    // For staged hunks equal trees are the normal case. For unstaged ones they mean that the patch
    // changed nothing, and the entry would be empty.
    if (!staged && worktreeTree == indexTree)
        throw GitError::invalidPatch(QStringLiteral("The selected chunks contain no changes."));

    // Nothing visible has changed yet; make sure the hunks can still be taken out before recording.
    const RunFlags checkReal{.readOnly = true, .allowFailure = true, .stdinData = patch};
    // checkReal names no index file, so these checks look at the real index and the real files. A
    // failure means that they no longer match the patch.
    const auto requireReverseApplies = [&](const QStringList &arguments) {
        const GitCommandResult result = git(arguments, checkReal);
        if (result.exitCode != 0)
            throw GitError::staleIndex(paths.first(), result.stderrString().trimmed());
    };
    // Staged hunks have to come out of the index and the working tree, so both are checked;
    // unstaged ones come out of the working tree alone.
    if (staged)
        requireReverseApplies({QStringLiteral("apply"), QStringLiteral("--cached"), QStringLiteral("--reverse"),
                               QStringLiteral("--whitespace=nowarn"), QStringLiteral("--check")});
    requireReverseApplies({QStringLiteral("apply"), QStringLiteral("--reverse"), QStringLiteral("--whitespace=nowarn"),
                           QStringLiteral("--check")});

    const QString indexCommit =
        output(git({QStringLiteral("commit-tree"), indexTree, QStringLiteral("-p"), baseCommit, QStringLiteral("-m"),
                    QStringLiteral("index on %1: %2").arg(branch, subject)},
                   {}));
    const QString entryMessage = QStringLiteral("On %1: %2").arg(branch, message);
    // The order of the parents matters: git takes the first as the base and the second as the
    // index state when it applies the entry.
    const QString stashOID =
        output(git({QStringLiteral("commit-tree"), worktreeTree, QStringLiteral("-p"), baseCommit, QStringLiteral("-p"),
                    indexCommit, QStringLiteral("-m"), entryMessage},
                   {}));
    // Until now the new commits were objects no ref pointed to. Recording comes before the
    // removal, so the hunks are in the stash list before they leave the files.
    git({QStringLiteral("stash"), QStringLiteral("store"), QStringLiteral("-m"), entryMessage, stashOID},
        {.logToTranscript = true, .literalPathspecs = false});

    const RunFlags removal{.logToTranscript = true, .stdinData = patch};
    // If the removal fails, the entry is dropped again, or the hunks would be both in the files
    // and in the stash list. The drop needs a selector, which is looked up by commit id.
    try {
        if (staged)
            git({QStringLiteral("apply"), QStringLiteral("--cached"), QStringLiteral("--reverse"),
                 QStringLiteral("--whitespace=nowarn")},
                removal);
        git({QStringLiteral("apply"), QStringLiteral("--reverse"), QStringLiteral("--whitespace=nowarn")}, removal);
    } catch (...) {
        try {
            const QString selector = resolveStashRefUnlocked(stashOID, token);
            git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q"), selector},
                {.logToTranscript = true, .literalPathspecs = false});
        } catch (...) {
        }
        // The inner handler has ended by now, so this passes on the error of the removal and not
        // one of the drop.
        throw;
    }
    return stashOID;
}

// Turns a commit id into its present selector, such as stash@{1}. Selectors shift whenever an
// entry is added or dropped while the id stays, so the result is good until the list changes next.
QString GitRepositoryService::resolveStashRefUnlocked(const QString &oid, const CancellationToken &token) const
{
    const GitCommandResult list =
        runRead({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gd%x09%H")}, false, token);
    const QStringList lines = list.stdoutString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList pieces = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (pieces.size() >= 2 && pieces[1] == oid)
            return pieces[0];
    }
    throw GitError::undoPreconditionFailed(
        QStringLiteral("Stash %1 no longer exists (stash list changed).").arg(oid.left(8)));
}

// Removes temporary indexes whose destructor never ran, after a crash for instance. Going through
// the coordinator keeps it from deleting the index of a partial stash still at work. Errors are
// swallowed, as a leftover file does not stop other work.
void GitRepositoryService::removeStalePartialStashIndexes(const RepositoryContext &context,
                                                          CommonDirCoordinator &coordinator)
{
    try {
        coordinator.withSerializedMutation([&context] {
            const QDir gitDir(context.gitDir);
            const QStringList leftovers = gitDir.entryList({stashIndexPrefix + QLatin1Char('*') + stashIndexSuffix},
                                                           QDir::Files | QDir::Hidden | QDir::System);
            for (const QString &name : leftovers)
                QFile::remove(gitDir.filePath(name));
        });
    } catch (...) {
    }
}

} // namespace brindlemoor
