// Commit, tree and blob reads of GitRepositoryService.

#include "Repository/GitRepositoryService.h"

#include "Concurrency/ChildTasks.h"
#include "Diff/DiffParser.h"
#include "Git/GitRunner.h"

#include <algorithm>

namespace brindlemoor {

namespace {

constexpr qint64 binaryProbeBytes = 8192;
// Room for the answer header of cat-file ("<id> <type> <size>\n") in front of the content.
constexpr qint64 batchHeaderAllowance = 256;

QStringList commitDiffBase(MergeCommitDiffMode mode)
{
    return {QStringLiteral("-c"),
            QStringLiteral("core.quotePath=false"),
            QStringLiteral("-c"),
            QStringLiteral("diff.noprefix=false"),
            QStringLiteral("show"),
            QStringLiteral("-M"),
            QStringLiteral("--no-color"),
            QStringLiteral("--no-ext-diff"),
            mode == MergeCommitDiffMode::combined ? QStringLiteral("--diff-merges=dense-combined")
                                                  : QStringLiteral("--diff-merges=first-parent"),
            QStringLiteral("--format=")};
}

} // namespace

CommitDetail GitRepositoryService::commitDetail(const QString &oid, const CancellationToken &token) const
{
    const QString object = validateOptionSafeRef(oid, QStringLiteral("commit"));
    const QStringList metadataArguments{QStringLiteral("show"),
                                        QStringLiteral("-s"),
                                        QStringLiteral("--decorate-refs=refs/heads/*"),
                                        QStringLiteral("--decorate-refs=refs/remotes/*"),
                                        QStringLiteral("--decorate-refs=refs/tags/*"),
                                        QStringLiteral("--decorate-refs=HEAD"),
                                        QStringLiteral("--decorate-refs-exclude=refs/brindlemoor-undo/"),
                                        QStringLiteral("--format=") +
                                            QLatin1String(GitOutputParsers::commitMetadataFormat),
                                        object};
    auto filesArguments = [&object](const QString &kind) {
        return QStringList{QStringLiteral("-c"),       QStringLiteral("core.quotePath=false"),
                           QStringLiteral("show"),     QStringLiteral("--format="),
                           QStringLiteral("--diff-merges=first-parent"), kind,
                           QStringLiteral("-z"),       object};
    };
    const QStringList numstatArguments = filesArguments(QStringLiteral("--numstat"));
    const QStringList nameStatusArguments = filesArguments(QStringLiteral("--name-status"));

    ChildTasks tasks(token);
    const auto metadata = tasks.spawn([&](const CancellationToken &t) { return runRead(metadataArguments, false, t); });
    const auto numstat = tasks.spawn([&](const CancellationToken &t) { return runRead(numstatArguments, false, t); });
    const auto nameStatus =
        tasks.spawn([&](const CancellationToken &t) { return runRead(nameStatusArguments, false, t); });

    CommitDetail detail;
    try {
        detail = GitOutputParsers::parseCommitMetadata(tasks.await(metadata).stdoutBytes, oid);
    } catch (...) {
        tasks.cancelAndWait();
        throw;
    }
    const NameStatusMap statusMap = parseNameStatusZ(tasks.await(nameStatus).stdoutBytes);
    detail.files = parseNumstatZ(tasks.await(numstat).stdoutBytes, statusMap);
    return detail;
}

DiffDocument GitRepositoryService::diffCommitFile(const QString &oid, const QString &path,
                                                  const std::optional<QString> &oldPath, const DiffOptions &options,
                                                  qint64 maxBytes, const CancellationToken &token) const
{
    const QString object = validateOptionSafeRef(oid, QStringLiteral("commit"));
    QStringList tail{object, QStringLiteral("--")};
    if (oldPath && *oldPath != path)
        tail.append(*oldPath);
    tail.append(path);
    auto run = [&](MergeCommitDiffMode mode) {
        return runRead(commitDiffBase(mode) + options.diffArguments() + tail, false, token, maxBytes);
    };

    if (options.mergeMode == MergeCommitDiffMode::combined) {
        const GitCommandResult combined = run(MergeCommitDiffMode::combined);
        if (!combined.stdoutBytes.isEmpty())
            return DiffParser::parse(combined, true);
    }
    return DiffParser::parse(run(MergeCommitDiffMode::firstParent), false);
}

DiffDocument GitRepositoryService::diffCommit(const QString &oid, const DiffOptions &options, qint64 maxBytes,
                                              const CancellationToken &token) const
{
    const QString object = validateOptionSafeRef(oid, QStringLiteral("commit"));
    const GitCommandResult result =
        runRead(commitDiffBase(options.mergeMode) + options.diffArguments() + QStringList{object}, false, token,
                maxBytes);
    return DiffParser::parse(result, true);
}

QList<GitTreeEntry> GitRepositoryService::listTree(const QString &oid, const QString &subpath,
                                                   const CancellationToken &token) const
{
    const QString object = validateOptionSafeRef(oid, QStringLiteral("tree"));
    const QString treeish = subpath.isEmpty() ? object : object + QLatin1Char(':') + subpath;
    const GitCommandResult result = runRead({QStringLiteral("-c"), QStringLiteral("core.quotePath=false"),
                                             QStringLiteral("ls-tree"), QStringLiteral("-l"), QStringLiteral("-z"),
                                             treeish},
                                            false, token);
    return GitOutputParsers::parseTreeListing(result.stdoutBytes, subpath);
}

QString GitRepositoryService::readBlobText(const QString &oid, qint64 maxBytes, const CancellationToken &token) const
{
    if (oid.contains(QLatin1Char('\n')) || oid.contains(QLatin1Char('\r')) || oid.contains(QChar(0)))
        throw GitError::operationFailed(QStringLiteral("Object name '%1' holds a line break.").arg(oid.trimmed()));
    maxBytes = std::max<qint64>(0, maxBytes);

    // One capped cat-file run, so a blob of any size costs only the bytes the preview shows; the
    // long-lived object reader would take the whole object into memory.
    const qint64 contentNeeded = std::max(maxBytes, binaryProbeBytes);
    const GitCommandResult result =
        runRead({QStringLiteral("cat-file"), QStringLiteral("--batch")}, false, token,
                batchHeaderAllowance + contentNeeded, (oid + QLatin1Char('\n')).toUtf8());

    const QByteArray &output = result.stdoutBytes;
    const qsizetype headerEnd = output.indexOf('\n');
    if (headerEnd < 0)
        return {};
    const QList<QByteArray> header = output.first(headerEnd).split(' ');
    if (header.size() != 3)
        return {}; // "<name> missing" or "<name> ambiguous"
    const QString type = QString::fromUtf8(header[1]);
    const qint64 size = GitOutputParsers::parseDecimal(QString::fromLatin1(header[2])).value_or(0);
    if (type != QLatin1String("blob"))
        return QStringLiteral("[%1 object %2]").arg(type, oid);

    const QByteArrayView content = QByteArrayView(output).sliced(headerEnd + 1).first(
        std::min<qsizetype>(size, output.size() - headerEnd - 1));
    if (content.first(std::min<qsizetype>(content.size(), binaryProbeBytes)).contains('\0')) {
        return QStringLiteral("Binary file (%1) \u2014 preview unavailable")
            .arg(GitOutputParsers::formatByteCount(size));
    }
    QString text = QString::fromUtf8(content.first(std::min<qsizetype>(content.size(), maxBytes)));
    if (size > maxBytes)
        text += QStringLiteral("\n\u2026 (truncated at 64 KB)");
    return text;
}

std::unique_ptr<HistoryRowStream> GitRepositoryService::streamHistory(const std::optional<QString> &ref, bool allRefs,
                                                                     const std::optional<QString> &searchQuery,
                                                                     bool firstParentOnly, bool sortByDate,
                                                                     std::optional<qint64> maxCount) const
{
    return CommitLogStreamer::streamHistory(m_context, m_runner, ref, allRefs, searchQuery, firstParentOnly, sortByDate,
                                            maxCount, historyBatchSize);
}

} // namespace brindlemoor
