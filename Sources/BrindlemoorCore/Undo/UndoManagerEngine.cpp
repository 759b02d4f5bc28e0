/*
 * Supplies what undo steps share: the names of a step's artifacts, the git calls, the cleanup and
 * the marker that covers a step while it runs. The record id ties these together: the pack and the
 * marker are files named after it in the payload folder, and the recovery refs and stash pins sit
 * below it in one ref namespace. The marker is a file on which ensure() takes an exclusive flock.
 * It has to exist before the first artifact is written and is cleared once the record is saved or
 * the artifacts are gone. Since the kernel drops the lock when the process dies, isHeld() can tell
 * a running step from an abandoned one.
 */
#include "Undo/UndoManagerEngine.h"

#include "Git/GitRunner.h"
#include "Platform/BrindlemoorLog.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Store/BrindlemoorStore.h"
#include "Undo/JournalPack.h"
#include "Undo/UndoEngineInternals.h"
#include "Undo/UndoFileSystem.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brindlemoor {

// Logs the failure and returns the text for the user without throwing, since the git operation
// itself has succeeded. Label Commit with reason "disk full" gives: "Commit" finished, but it
// could not be recorded for undo: disk full.
QString unjournaledStepWarning(const QString &label, const std::exception &error)
{
    const QString reason = QString::fromUtf8(error.what());
    BrindlemoorLog::undo().error(QStringLiteral("Could not journal %1: %2"),
                                 {LogValue::publicValue(label), LogValue::publicValue(reason)});
    return QStringLiteral("\"") + label + QStringLiteral("\" finished, but it could not be recorded for undo: ") +
           reason;
}

UndoJournalRecord newJournalRecord(const QString &id, const QString &label, const RepositoryContext &context)
{
    UndoJournalRecord record;
    record.id = id;
    // Taken afresh on each call, so the record that replaces an in-flight one carries the time the
    // step was completed.
    record.createdAt = QDateTime::currentDateTimeUtc();
    record.label = label;
    record.worktreePath = context.worktreeRoot;
    record.commonGitDirPath = context.commonGitDir;
    return record;
}

UndoManagerEngine::UndoManagerEngine(std::shared_ptr<BrindlemoorStore> store, QString payloadBaseDirectory,
                                     std::optional<QString> recoveryBaseDirectory, qint64 maxSnapshotFileBytes,
                                     std::shared_ptr<const GitRunner> runner)
    : m_journal(std::move(store)), m_payloadBaseDirectory(standardizedPath(payloadBaseDirectory)),
      m_maxSnapshotFileBytes(std::max<qint64>(0, maxSnapshotFileBytes)), m_runner(std::move(runner)),
      m_probes(m_runner)
{
    if (recoveryBaseDirectory) {
        m_recoveryBaseDirectory = standardizedPath(*recoveryBaseDirectory);
    } else {
        // A payload folder /data/undo gives /data/recoveries. For /undo the slash is at 0, so the
        // parent becomes the empty string and the result is /recoveries.
        const qsizetype slash = m_payloadBaseDirectory.lastIndexOf(QLatin1Char('/'));
        m_recoveryBaseDirectory = (slash <= 0 ? QStringLiteral("") : m_payloadBaseDirectory.left(slash)) +
                                  QStringLiteral("/recoveries");
    }
}

std::optional<UndoJournalRecord> UndoManagerEngine::latestRecord(const RepositoryContext &context) const
{
    const QList<UndoJournalRecord> records = m_journal.list(context.worktreeRoot, 1);
    if (records.isEmpty())
        return std::nullopt;
    return records.first();
}

QList<UndoJournalRecord> UndoManagerEngine::listRecords(const RepositoryContext &context, int limit) const
{
    return m_journal.list(context.worktreeRoot, limit);
}

QString UndoManagerEngine::packPath(const QString &recordId) const
{
    return m_payloadBaseDirectory + QLatin1Char('/') + recordId + QStringLiteral(".pack");
}

// The snapshot stores the finished name, so cleanup reads it from the record and does not build it
// again.
QString UndoManagerEngine::recoveryRefName(const QString &recordId, const QString &refName)
{
    return recoveryRefPrefix() + recordId + QLatin1Char('/') + undofs::shortHash(refName);
}

QString UndoManagerEngine::stashPinRefName(const QString &recordId, qint64 originalIndex)
{
    return recoveryRefPrefix() + recordId + QStringLiteral("/stash-") + QString::number(originalIndex);
}

// Prepares a path for line-based index-info input, where a raw newline would end the entry early.
// A path with none of the four special characters is returned as it is, without quotes.
QString UndoManagerEngine::cQuoteIndexInfoPath(const QString &path)
{
    if (!path.contains(QLatin1Char('"')) && !path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char('\n')) &&
        !path.contains(QLatin1Char('\t')))
        return path;
    QString quoted = path;
    // Backslashes go first; later they would also double the ones added by the other replacements.
    // The path a"b becomes "a\"b" with its outer quotes.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    quoted.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::optional<QString> UndoManagerEngine::fingerprint(const QString &relativePath, const QString &root) const
{
    return undofs::fingerprint(relativePath, root, m_maxSnapshotFileBytes);
}

GitCommandResult UndoManagerEngine::git(const QStringList &arguments, const RepositoryContext &context,
                                        const GitRunOptions &options) const
{
    return m_runner->run(arguments, context.worktreeRoot, options);
}

QStringList UndoManagerEngine::refsUnder(const QString &pattern, const RepositoryContext &context) const
{
    const GitCommandResult result =
        git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"), pattern}, context,
            GitRunOptions::probe());
    // A failed listing looks the same to callers as a pattern that matches no ref.
    if (!result.succeeded())
        return {};
    return result.stdoutString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList UndoManagerEngine::extraRefsOf(const UndoJournalRecord &record, const RepositoryContext &context) const
{
    QStringList refs = record.stashPinRefs.value_or(QStringList());
    // Lift pins are looked up in git by pattern; the extra git call is made only for records that
    // dropped stashes.
    if (record.droppedStashes && !record.droppedStashes->isEmpty())
        refs += refsUnder(recoveryRefPrefix() + record.id + QStringLiteral("/lift-*"), context);
    return refs;
}

// Best effort, and final: without its recovery ref an old commit may be garbage collected. Call it
// only when the record is removed or was never saved.
void UndoManagerEngine::cleanupArtifacts(const QList<RefUndoSnapshot> &refSnapshots, const QString &packFile,
                                         const QStringList &extraRefs, const RepositoryContext &context) noexcept
{
    QStringList names;
    for (const RefUndoSnapshot &snapshot : refSnapshots) {
        if (snapshot.recoveryRefName)
            names.append(*snapshot.recoveryRefName);
    }
    names += extraRefs;
    for (const QString &name : names) {
        // Each ref has its own try, so one failure does not keep the remaining refs and the pack
        // from being removed.
        try {
            (void)git({QStringLiteral("update-ref"), QStringLiteral("-d"), name}, context,
                      GitRunOptions::write().allowingFailure().inTranscript(false));
        } catch (...) {
            // A ref that cannot be deleted now goes with a later prune of the repository's refs.
        }
    }
    ::unlink(undofs::nativePath(packFile).constData());
    ::unlink(undofs::nativePath(JournalPackWriter::partialPathFor(packFile)).constData());
}

QString UndoManagerEngine::PendingMarker::pathFor(const QString &payloadBaseDirectory, const QString &recordId)
{
    return payloadBaseDirectory + QLatin1Char('/') + recordId + suffix();
}

bool UndoManagerEngine::PendingMarker::isHeld(const QString &path)
{
    const FileDescriptor fd(::open(undofs::nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // Opening the file anew makes this lock independent of the one ensure() took, so a step of the
    // same process is seen as held too. LOCK_NB makes the attempt fail at once instead of waiting
    // for the step to end. A missing marker counts as not held.
    return fd.isOpen() && ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0;
}

// Only prepares the path and contents; a step that never calls ensure() leaves no file behind.
UndoManagerEngine::PendingMarker::PendingMarker(QString payloadBaseDirectory, const QString &recordId,
                                                const RepositoryContext &context)
    : m_payloadBaseDirectory(std::move(payloadBaseDirectory)), m_path(pathFor(m_payloadBaseDirectory, recordId))
{
    QJsonObject object;
    object.insert(QStringLiteral("worktreePath"), context.worktreeRoot);
    object.insert(QStringLiteral("commonGitDirPath"), context.commonGitDir);
    m_contents = QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void UndoManagerEngine::PendingMarker::ensure()
{
    if (m_fd.isOpen())
        return;
    undofs::createPrivateFolder(m_payloadBaseDirectory);
    const QByteArray native = undofs::nativePath(m_path);
    // O_CLOEXEC keeps a started git from inheriting the descriptor, which would hold the lock
    // after this program has died. O_NOFOLLOW makes the open fail if the path is a symlink.
    FileDescriptor fd(::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen())
        throw UndoFileError(UndoFileError::Kind::fileWriteUnknown, m_path);
    ::flock(fd.get(), LOCK_EX);
    if (!writeAll(fd.get(), m_contents)) {
        // Saved first, because closing and unlinking can overwrite errno.
        const int error = errno;
        fd.reset();
        ::unlink(native.constData());
        throw UndoFileError(UndoFileError::Kind::writeFailed, m_path, error);
    }
    // Set only after a complete write, so an open m_fd means the marker is in place and further
    // ensure() calls return at once.
    m_fd = std::move(fd);
}

void UndoManagerEngine::PendingMarker::clear() noexcept
{
    if (!m_fd.isOpen())
        return;
    ::unlink(undofs::nativePath(m_path).constData());
    // Closed after the unlink: in the other order the marker of a finished step would briefly look
    // abandoned.
    m_fd.reset();
}

} // namespace brindlemoor
