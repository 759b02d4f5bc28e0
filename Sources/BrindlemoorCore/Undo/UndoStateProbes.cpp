/*
 * Runs short git commands in the worktree root and turns their output into plain values. The
 * methods share only the runner and keep nothing between calls, so they can be used in any order,
 * and each answer reflects the repository at the moment of its own call. Index entries take two
 * steps: one git run fetches the raw bytes and a separate static parser groups them by path.
 */
#include "Undo/UndoStateProbes.h"

#include "Git/GitRunner.h"
#include "Platform/PathBytes.h"

#include <QSet>

#include <iterator>

namespace brindlemoor {

UndoStateProbes::UndoStateProbes(std::shared_ptr<const GitRunner> runner) : m_runner(std::move(runner)) {}

// The two halves are read by separate commands and may be missing independently: a detached HEAD
// has only an id, and a branch without commits has only the symbolic ref.
HeadState UndoStateProbes::readHeadState(const RepositoryContext &context, const CancellationToken &token) const
{
    HeadState state;
    const GitCommandResult symbolic = m_runner->run({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")},
                                                    context.worktreeRoot, GitRunOptions::probe(token));
    if (symbolic.succeeded())
        state.symbolicRef = symbolic.stdoutString().trimmed();
    state.oid = resolveRefOID(QStringLiteral("HEAD"), context, token);
    return state;
}

std::optional<QString> UndoStateProbes::resolveRefOID(const QString &refName, const RepositoryContext &context,
                                                      const CancellationToken &token) const
{
    // The suffix makes git follow the ref to a commit and fail if there is none. Left off for
    // tags, as it would replace an annotated tag's own id with that of its commit.
    const QString spec = refName.startsWith(QLatin1String("refs/tags/")) ? refName : refName + QStringLiteral("^{commit}");
    const GitCommandResult result = m_runner->run(
        {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"), spec}, context.worktreeRoot,
        GitRunOptions::probe(token));
    const QString trimmed = result.stdoutString().trimmed();
    if (!result.succeeded() || trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool UndoStateProbes::hasUnmergedIndexEntries(const RepositoryContext &context, const CancellationToken &token) const
{
    // Any output at all means a conflict. Success is not checked, so a failure that prints nothing
    // reads as no conflict.
    const GitCommandResult result = m_runner->run({QStringLiteral("ls-files"), QStringLiteral("--unmerged")},
                                                  context.worktreeRoot, GitRunOptions::probe(token));
    return !result.stdoutBytes.isEmpty();
}

// git refuses to write a tree from an index with unmerged entries, so a conflict gives no value.
// The command adds tree objects to the repository, hence the write options.
std::optional<QString> UndoStateProbes::writeIndexTree(const RepositoryContext &context, const CancellationToken &token) const
{
    const GitCommandResult result =
        m_runner->run({QStringLiteral("write-tree")}, context.worktreeRoot,
                      GitRunOptions::write(token).allowingFailure().inTranscript(false));
    const QString trimmed = result.stdoutString().trimmed();
    if (!result.succeeded() || trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QHash<QString, CapturedIndexState> UndoStateProbes::readIndexEntries(const QStringList &paths,
                                                                     const RepositoryContext &context,
                                                                     const CancellationToken &token) const
{
    if (paths.isEmpty())
        return {};
    qsizetype argumentBytes = 0;
    // Counts encoded bytes plus one separator per path. For example, 3000 paths of 10 bytes make
    // 33000, which is over the limit of 32768.
    for (const QString &path : paths)
        argumentBytes += encodePathBytes(path).size() + 1;
    // ls-files takes no pathspec file, so a long list reads the whole index and keeps the entries at
    // or below the requested paths, as literal pathspecs would.
    const bool filterHere = argumentBytes > maxPathArgumentBytes;
    // With -z git ends each record with a null byte and does not quote unusual characters in
    // paths.
    QStringList arguments{QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z")};
    if (!filterHere)
        arguments += QStringList{QStringLiteral("--")} + paths;
    const GitCommandResult result = m_runner->run(arguments, context.worktreeRoot, GitRunOptions::probe(token));
    if (!result.succeeded())
        return {};
    QHash<QString, CapturedIndexState> entries = parseIndexEntries(result.stdoutBytes);
    if (filterHere) {
        const QSet<QString> wanted(paths.cbegin(), paths.cend());
        for (auto it = entries.begin(); it != entries.end();) {
            bool keep = wanted.contains(it.key());
            // Tries each parent folder in turn: for src/ui/a.cpp it looks up src, then src/ui.
            for (qsizetype slash = it.key().indexOf(QLatin1Char('/')); !keep && slash > 0;
                 slash = it.key().indexOf(QLatin1Char('/'), slash + 1))
                keep = wanted.contains(it.key().left(slash));
            it = keep ? std::next(it) : entries.erase(it);
        }
    }
    return entries;
}

// Each record reads as mode, id and stage separated by spaces, then a tab and the path, ended by a
// null byte. Trailing bytes without that end are ignored.
QHash<QString, CapturedIndexState> UndoStateProbes::parseIndexEntries(const QByteArray &output)
{
    QHash<QString, CapturedIndexState> entries;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = output.indexOf('\0', start);
        if (end < 0)
            break;
        const QByteArrayView record(output.constData() + start, end - start);
        // Moved on before the checks below, so a malformed record is skipped without stopping the
        // loop.
        start = end + 1;
        const qsizetype tab = record.indexOf('\t');
        if (tab < 0)
            continue;
        const QString path = decodePathBytes(record.sliced(tab + 1));
        const QStringList header =
            QString::fromUtf8(record.first(tab)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (header.size() < 3)
            continue;
        bool ok = false;
        const qint64 stage = header.at(2).toLongLong(&ok);
        if (!ok)
            continue;
        // A conflicted path has up to three records, one per stage, and they gather under the same
        // key. A merged path has a single record with stage 0.
        CapturedIndexState &entry = entries[path];
        if (stage == 0)
            entry.stage0 = IndexStage0{header.at(0), header.at(1)};
        else if (stage >= 1 && stage <= 3)
            entry.unmergedStages.append(IndexStageSnapshot{header.at(0), header.at(1), stage});
    }
    return entries;
}

} // namespace brindlemoor
