// Removing journal records with their artifacts: hollow records, records past the prune age,
// half-written packs, and the refs and packs of steps that died before their record was kept.

#include "Undo/UndoManagerEngine.h"

#include "Git/CommonDirCoordinator.h"
#include "Platform/BrindlemoorLog.h"
#include "Platform/PathBytes.h"
#include "Process/FileDescriptor.h"
#include "Undo/JournalPack.h"
#include "Undo/UndoEngineInternals.h"
#include "Undo/UndoFileSystem.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

constexpr qint64 secondsPerDay = 86'400;
constexpr qint64 partialPackAgeSeconds = 3'600;

QStringList namesEndingWith(const QString &folder, const QString &suffix)
{
    QStringList names;
    DIR *dir = ::opendir(undofs::nativePath(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = decodePathBytes(entry->d_name);
        if (name.endsWith(suffix))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// The whole of a small file read through an open descriptor.
QByteArray readContents(int fd)
{
    QByteArray contents;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        contents.append(buffer, count);
    return contents;
}

} // namespace

void UndoManagerEngine::removeRecordWithArtifacts(const UndoJournalRecord &record, const RepositoryContext &context)
{
    QStringList extra;
    try {
        extra = extraRefsOf(record, context);
    } catch (const CancelledError &) {
        throw;
    } catch (const EngineError &) {
        // The pins of lifted stashes could not be listed; the record's own pins still go, and any
        // left over stay reachable, which is harmless.
        extra = record.stashPinRefs.value_or(QStringList());
    }
    cleanupArtifacts(record.refSnapshots, packPath(record.id), extra, context);
    m_journal.remove(record.id);
}

bool UndoManagerEngine::discardRecordIfHollow(const UndoJournalRecord &record, const RepositoryContext &context)
{
    if (!record.isHollow())
        return false;
    removeRecordWithArtifacts(record, context);
    return true;
}

void UndoManagerEngine::pruneOrphanedPartialPacks(const QDateTime &cutoff) noexcept
{
    const qint64 cutoffSeconds = cutoff.toSecsSinceEpoch();
    for (const QString &name : namesEndingWith(m_payloadBaseDirectory, QStringLiteral(".pack.partial"))) {
        const QString path = m_payloadBaseDirectory + QLatin1Char('/') + name;
        const auto attributes = undofs::itemAttributes(path);
        // Unreadable attributes count as infinitely old.
        if (!attributes || attributes->st_mtim.tv_sec < cutoffSeconds)
            ::unlink(undofs::nativePath(path).constData());
    }
}

QStringList UndoManagerEngine::abandonedStepMarkers(const RepositoryContext &context) const
{
    QStringList markers;
    for (const QString &name : namesEndingWith(m_payloadBaseDirectory, PendingMarker::suffix())) {
        const QString path = m_payloadBaseDirectory + QLatin1Char('/') + name;
        const FileDescriptor fd(::open(undofs::nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // A step still running holds the lock on its marker.
        if (!fd.isOpen() || ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
            continue;
        const QJsonObject object = QJsonDocument::fromJson(readContents(fd.get())).object();
        if (object.value(QStringLiteral("commonGitDirPath")).toString() == context.commonGitDir)
            markers.append(path);
    }
    return markers;
}

void UndoManagerEngine::sweepAbandonedStep(const QString &markerPath, const RepositoryContext &context) noexcept
{
    // A prune never fails for a step it cannot sweep now: it stays for the next prune.
    try {
        const qsizetype slash = markerPath.lastIndexOf(QLatin1Char('/'));
        const QString id = markerPath.mid(slash + 1).chopped(PendingMarker::suffix().size());
        const FileDescriptor fd(::open(undofs::nativePath(markerPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.isOpen())
            return;
        const QByteArray contents = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 ? readContents(fd.get()) : QByteArray();
        const QJsonObject object = QJsonDocument::fromJson(contents).object();
        const QString worktreePath = object.value(QStringLiteral("worktreePath")).toString();
        if (contents.isEmpty() || worktreePath.isEmpty() || id.isEmpty() || id.contains(QLatin1Char('/')))
            return;
        // A record is kept before git may change anything, so a step without one never reached git:
        // its pack and refs only copy what is still in place. A step with a record in flight is
        // completed by finishInterruptedSteps of its own worktree, marker and all.
        if (const std::optional<UndoJournalRecord> record = m_journal.find(id)) {
            if (record->inFlight)
                return;
        } else {
            cleanupArtifacts({}, packPath(id), refsUnder(recoveryRefPrefix() + id + QLatin1Char('/'), context),
                             context);
            BrindlemoorLog::undo().info(QStringLiteral("Removed the leftovers of an unrecorded undo step %1"),
                                        {LogValue::publicValue(id)});
        }
        ::unlink(undofs::nativePath(markerPath).constData());
    } catch (...) {
        // Left for the next prune; a record that cannot be read keeps its artifacts.
    }
}

void UndoManagerEngine::pruneExpiredSnapshots(int days, const RepositoryContext &context,
                                              CommonDirCoordinator &coordinator)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime recordCutoff = now.addSecs(-static_cast<qint64>(days) * secondsPerDay);
    const QDateTime partialCutoff = now.addSecs(-partialPackAgeSeconds);
    pruneOrphanedPartialPacks(partialCutoff);

    QList<UndoJournalRecord> expired = m_journal.listOlderThan(recordCutoff, context.worktreeRoot);
    // A step still in flight is completed first, whatever its age.
    expired.removeIf([](const UndoJournalRecord &record) { return record.inFlight.has_value(); });
    const QStringList abandoned = abandonedStepMarkers(context);
    if (expired.isEmpty() && abandoned.isEmpty())
        return;

    const CommonDirCoordinator::MutationLock lock = coordinator.lockMutation();
    for (const UndoJournalRecord &record : expired)
        removeRecordWithArtifacts(record, context);
    for (const QString &marker : abandoned)
        sweepAbandonedStep(marker, context);
}

} // namespace brindlemoor
