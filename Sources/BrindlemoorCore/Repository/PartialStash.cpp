/*
 * Turns a patch of selected hunks into a git stash entry, working in a throwaway index so that the
 * repository's own index and the worktree files stay as they are. HEAD is read into that index,
 * the patch is applied to it, and the trees written from it become the commits that make up the
 * entry. The entry reaches the stash list last, after a check that the hunks can still be
 * reversed; nothing here takes them out of the worktree. The throwaway index goes when recording
 * ends, and a separate cleanup removes those a crash left behind.
 */
#include "Repository/PartialStash.h"

#include "Git/GitOutputParsers.h"
#include "Git/PinnedOutput.h"
#include "Repository/RepositoryCore.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace brindlemoor::PartialStash {

namespace {

// The cleanup finds leftovers by this prefix and suffix, so files named under a changed pattern
// would no longer be found.
const QString stashIndexPrefix = QStringLiteral("brindlemoor-stash-");
const QString stashIndexSuffix = QStringLiteral(".index");

// Deletes the temporary index on every way out; a failing delete is of no consequence.
class TemporaryIndexFile final {
public:
    // Only chooses a path; git creates the file at the first read-tree. The fresh UUID keeps two
    // recordings from sharing an index.
    explicit TemporaryIndexFile(const QString &gitDir)
        : m_path(QDir(gitDir).filePath(stashIndexPrefix +
                                       QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                       stashIndexSuffix))
    {
    }
    ~TemporaryIndexFile() { QFile::remove(m_path); }
    // A copy would delete the file while the other object still uses it.
    TemporaryIndexFile(const TemporaryIndexFile &) = delete;
    TemporaryIndexFile &operator=(const TemporaryIndexFile &) = delete;
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    QString m_path;
};

QString output(const GitCommandResult &result)
{
    return result.stdoutString().trimmed();
}

} // namespace

// `paths` must not be empty, as a stale patch is reported under its first path. With `staged`, the
// hunks are expected in both the real index and the worktree; otherwise only in the worktree.
QString recordEntry(const RepositoryCore &core, const QByteArray &patch, const QStringList &paths, bool staged,
                    const QString &message, const CancellationToken &token)
{
    const auto git = [&core](const QStringList &arguments, const GitRunOptions &options) {
        return core.run(arguments, options);
    };
    const GitRunOptions probe = GitRunOptions::probe(token);
    // The plumbing below writes objects and the temporary index only; none of it is worth a
    // transcript line until the entry is stored.
    const GitRunOptions quietWrite = GitRunOptions::write(token).inTranscript(false);

    const GitCommandResult head = git({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                                       QStringLiteral("HEAD^{commit}")},
                                      probe);
    if (head.exitCode != 0)
        throw GitError::operationFailed(
            QStringLiteral("Cannot stash before the first commit: this branch has no commits yet."));
    // Later steps use this object name and not HEAD, so they all build on one commit even if HEAD
    // moves.
    const QString headOID = output(head);

    // On a detached HEAD symbolic-ref -q fails quietly, and the entry then says "(no branch)", as
    // git's own stash does.
    const GitCommandResult symbolic =
        git({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"), QStringLiteral("HEAD")},
            probe);
    const QString branchOutput = output(symbolic);
    const QString branch =
        symbolic.exitCode == 0 && !branchOutput.isEmpty() ? branchOutput : QStringLiteral("(no branch)");
    const QString subject =
        output(git(PinnedOutput::configuration() + QStringList{QStringLiteral("log")} + PinnedOutput::logOptions() +
                       QStringList{QStringLiteral("-1"), QStringLiteral("--format=%h %s"), headOID},
                   probe));

    const TemporaryIndexFile indexFile(core.context.gitDir);
    GitEnvironment temporaryIndex;
    // Only commands run with this variable see the temporary index; ls-files and the reverse
    // checks below go without it because they need the real one.
    temporaryIndex[QStringLiteral("GIT_INDEX_FILE")] = indexFile.path();
    const GitRunOptions inTemp = quietWrite.withEnvironment(temporaryIndex);
    const GitRunOptions patchInTemp = inTemp.withStdin(patch);
    const QStringList applyCached{QStringLiteral("apply"), QStringLiteral("--cached"),
                                  QStringLiteral("--whitespace=nowarn")};

    // The new index starts empty, and without HEAD's files in it the patch would have nothing to
    // apply to.
    git({QStringLiteral("read-tree"), headOID}, inTemp);

    QString indexTree;
    QString baseCommit = headOID;
    if (staged) {
        // Staged hunks belong to the index side as well, so the tree is written after the patch,
        // and the worktree tree written later comes out the same.
        git(applyCached, patchInTemp);
        indexTree = output(git({QStringLiteral("write-tree")}, inTemp));
    } else if (git(applyCached + QStringList{QStringLiteral("--check")}, patchInTemp.allowingFailure()).exitCode == 0) {
        // Written before the patch goes in: the index side is then plain HEAD and the hunks show
        // as worktree changes only.
        indexTree = output(git({QStringLiteral("write-tree")}, inTemp));
        git(applyCached, patchInTemp);
    } else {
        // The hunks were made against the staged version: base the entry on HEAD with the affected
        // paths as staged, so the patch applies and the entry shows only these hunks.
        const GitCommandResult stages = git(QStringList{QStringLiteral("ls-files"), QStringLiteral("--stage"),
                                                        QStringLiteral("-z"), QStringLiteral("--")} +
                                                paths,
                                            GitRunOptions::read(token));
        for (const QString &record : GitOutputParsers::splitNullTerminated(stages.stdoutBytes)) {
            // A record reads "100644 <object> 0", a tab, then the path. Only the part before the
            // tab is split, so spaces in a path survive.
            const qsizetype tab = record.indexOf(QLatin1Char('\t'));
            if (tab < 0)
                continue;
            const QStringList pieces = record.left(tab).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Stages 1 to 3 are the sides of an unresolved merge; a tree can only hold stage 0.
            if (pieces.size() < 3 || pieces[2] != QLatin1String("0"))
                continue;
            // --add is needed for a path that is staged but not in HEAD.
            git({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                 pieces[0] + QLatin1Char(',') + pieces[1] + QLatin1Char(',') + record.mid(tab + 1)},
                inTemp);
        }
        indexTree = output(git({QStringLiteral("write-tree")}, inTemp));
        // This commit is on no branch; it takes HEAD's place as the parent of both commits below.
        baseCommit = output(git({QStringLiteral("commit-tree"), indexTree, QStringLiteral("-p"), headOID,
                                 QStringLiteral("-m"), QStringLiteral("staged base on %1: %2").arg(branch, subject)},
                                quietWrite));
        git(applyCached, patchInTemp);
    }

    const QString worktreeTree = output(git({QStringLiteral("write-tree")}, inTemp));
    // Equal trees mean the patch changed nothing. Staged hunks are exempt, since their two trees
    // are equal by design.
    if (!staged && worktreeTree == indexTree)
        throw GitError::invalidPatch(QStringLiteral("The selected chunks contain no changes."));

    // Nothing visible has changed yet; make sure the hunks can still be taken out before recording.
    const auto requireReverseApplies = [&](const QStringList &arguments) {
        const GitCommandResult result = git(arguments, probe.withStdin(patch));
        if (result.exitCode != 0)
            throw GitError::staleIndex(paths.first(), result.stderrString().trimmed());
    };
    // Staged hunks must come out of the index and the worktree, so both are tried; --check changes
    // neither.
    if (staged)
        requireReverseApplies({QStringLiteral("apply"), QStringLiteral("--cached"), QStringLiteral("--reverse"),
                               QStringLiteral("--whitespace=nowarn"), QStringLiteral("--check")});
    requireReverseApplies({QStringLiteral("apply"), QStringLiteral("--reverse"), QStringLiteral("--whitespace=nowarn"),
                           QStringLiteral("--check")});

    const QString indexCommit =
        output(git({QStringLiteral("commit-tree"), indexTree, QStringLiteral("-p"), baseCommit, QStringLiteral("-m"),
                    QStringLiteral("index on %1: %2").arg(branch, subject)},
                   quietWrite));
    const QString entryMessage = QStringLiteral("On %1: %2").arg(branch, message);
    // The order of parents is the form git expects of a stash: first the base, then the index
    // commit.
    const QString stashOID =
        output(git({QStringLiteral("commit-tree"), worktreeTree, QStringLiteral("-p"), baseCommit, QStringLiteral("-p"),
                    indexCommit, QStringLiteral("-m"), entryMessage},
                   quietWrite));
    // Until this step the new commits hang from no ref, so an earlier failure leaves only
    // unreachable objects, which git's garbage collection can remove.
    git({QStringLiteral("stash"), QStringLiteral("store"), QStringLiteral("-m"), entryMessage, stashOID},
        GitRunOptions::write(token).withPathspecMagic());
    return stashOID;
}

void removeStaleIndexes(const RepositoryContext &context, CommonDirCoordinator &coordinator)
{
    // Recording takes no mutation slot itself, so waiting for it here spares an index in use only
    // if the recording's caller holds the slot.
    coordinator.withSerializedMutation([&context] {
        const QDir gitDir(context.gitDir);
        const QStringList leftovers = gitDir.entryList({stashIndexPrefix + QLatin1Char('*') + stashIndexSuffix},
                                                       QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : leftovers)
            QFile::remove(gitDir.filePath(name));
    });
}

} // namespace brindlemoor::PartialStash
