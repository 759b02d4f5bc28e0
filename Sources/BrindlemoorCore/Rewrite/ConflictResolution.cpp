/*
 * Reads the index stages of a conflicted path, loads their contents from the object store and lets
 * git merge-file combine them into a document the resolver can show. Stage 1 is the base, 2 is
 * ours and 3 is theirs throughout. The merge works on temporary copies and leaves the working file
 * and the index alone. Saving is a separate step that needs no merge document: it replaces the
 * working file, sets its mode and runs git add, all inside one journaled mutation.
 */
#include "Rewrite/ConflictResolution.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitOutputParsers.h"
#include "Platform/AppPaths.h"
#include "Platform/PathBytes.h"

#include <QDir>
#include <QUuid>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

// Gives the bytes of one stage, or nothing when that side has no entry, its object cannot be read,
// or it is no blob. Mode 160000 is a submodule: its id names a commit of another repository, so it
// is not looked up here.
std::optional<QByteArray> stageContent(const QList<ConflictStageEntry> &entries, int stage,
                                       CommonDirCoordinator &coordinator, const QString &worktree)
{
    const auto entry = std::find_if(entries.cbegin(), entries.cend(),
                                    [stage](const ConflictStageEntry &e) { return e.stage == stage; });
    if (entry == entries.cend() || entry->mode == QLatin1String("160000"))
        return std::nullopt;
    const std::optional<GitObjectPayload> object = coordinator.readObject(entry->oid, worktree);
    if (!object || object->type != QLatin1String("blob"))
        return std::nullopt;
    return object->data;
}

// The mode a resolved file gets when no regular file stands at its path: that of the first side
// that is a regular file, ours before theirs before base. Never a link's 0777.
mode_t modeFromStages(const QList<ConflictStageEntry> &entries)
{
    // A side with another mode, such as a link's 120000, is passed over: ours 120000 and theirs
    // 100755 give 0755.
    for (const int stage : {2, 3, 1}) {
        for (const ConflictStageEntry &entry : entries) {
            if (entry.stage != stage)
                continue;
            if (entry.mode == QLatin1String("100755"))
                return 0755;
            if (entry.mode == QLatin1String("100644"))
                return 0644;
        }
    }
    return 0644;
}

// Ties the merge inputs to a scope: the folder is removed on return and also when a merge step
// throws. The random name keeps merges running at the same time apart.
class TemporaryMergeFolder final {
public:
    TemporaryMergeFolder()
        : m_path(AppPaths::privateTemporaryDirectory() + QStringLiteral("/brindlemoor-merge-") +
                 QUuid::createUuid().toString(QUuid::WithoutBraces).toLower())
    {
        RewriteFiles::createPrivateFolder(m_path);
    }
    ~TemporaryMergeFolder() { RewriteFiles::removeFolder(m_path); }
    TemporaryMergeFolder(const TemporaryMergeFolder &) = delete;
    TemporaryMergeFolder &operator=(const TemporaryMergeFolder &) = delete;

    [[nodiscard]] QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString file = m_path + QLatin1Char('/') + name;
        RewriteFiles::writeAtomically(file, bytes);
        return file;
    }

private:
    QString m_path;
};

} // namespace

// A record reads "<mode> <oid> <stage>", a tab, then the path. The cut is made at the first tab,
// so a path with tabs of its own stays whole. Records that do not have this form are skipped, not
// reported.
QList<ConflictStageEntry> ConflictResolution::parseStageList(QByteArrayView output, const QString &path)
{
    QList<ConflictStageEntry> entries;
    for (const QString &record : GitOutputParsers::splitNullTerminated(output)) {
        const qsizetype tab = record.indexOf(QLatin1Char('\t'));
        // git takes the path as a pathspec, so asking for "src" can also list "src/a.txt"; the
        // exact comparison drops such records.
        if (tab < 0 || record.mid(tab + 1) != path)
            continue;
        const QStringList pieces = record.left(tab).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() < 3)
            continue;
        const std::optional<qint64> stage = GitOutputParsers::parseDecimal(pieces[2]);
        if (!stage)
            continue;
        entries.append(ConflictStageEntry{static_cast<int>(*stage), pieces[0], pieces[1]});
    }
    // Equal stages keep the order in which git printed them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ConflictStageEntry &a, const ConflictStageEntry &b) { return a.stage < b.stage; });
    return entries;
}

QList<ConflictStageEntry> ConflictResolution::stageEntries(const QString &path, const CancellationToken &token) const
{
    // With -z git prints paths unquoted and ends each with a NUL, so unusual names still compare
    // equal to the path asked for.
    const GitCommandResult result =
        m_parts.git({QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("--"), path},
                    GitRunOptions::read(token));
    return parseStageList(result.stdoutBytes, path);
}

ConflictFileVersions ConflictResolution::conflictVersions(const QString &path, const CancellationToken &token) const
{
    ConflictFileVersions versions;
    versions.path = path;
    versions.stages = stageEntries(path, token);
    if (versions.stages.isEmpty())
        throw GitError::operationFailed(QLatin1Char('\'') + path + QStringLiteral("' is not conflicted."));

    try {
        // A link, a folder or a path through a linked folder has no content the resolver could show.
        versions.worktree = RewriteFiles::readRegularFile(m_parts.worktreePath(path));
    } catch (const GitError &) {
        versions.worktree.reset();
    }
    CommonDirCoordinator &coordinator = *m_parts.coordinator;
    const QString &worktree = m_parts.context.worktreeRoot;
    // A missing stage leaves its version absent: a file added on both sides has no base, one
    // deleted by them has no theirs.
    versions.base = stageContent(versions.stages, 1, coordinator, worktree);
    versions.ours = stageContent(versions.stages, 2, coordinator, worktree);
    versions.theirs = stageContent(versions.stages, 3, coordinator, worktree);
    return versions;
}

MergeConflictDocument ConflictResolution::mergeConflictDocument(const ConflictFileVersions &versions,
                                                                const CancellationToken &token) const
{
    if (!versions.ours || !versions.theirs) {
        throw GitError::operationFailed(QLatin1Char('\'') + versions.path +
                                        QStringLiteral("' was deleted on one side; choose Ours or Theirs for the whole file."));
    }
    const TemporaryMergeFolder folder;
    const QString ours = folder.write(QStringLiteral("ours"), *versions.ours);
    // merge-file needs three input files, so a missing base becomes an empty one.
    const QString base = folder.write(QStringLiteral("base"), versions.base.value_or(QByteArray()));
    const QString theirs = folder.write(QStringLiteral("theirs"), *versions.theirs);

    // The conflict style is set on the command line because a user's diff3 setting would add base
    // sections to the output. The exit code is compared as unsigned below, so a negative one such
    // as -1 becomes 4294967295 and also counts as a failure.
    const GitCommandResult result = m_parts.git(
        {QStringLiteral("-c"), QStringLiteral("merge.conflictStyle=merge"), QStringLiteral("merge-file"),
         QStringLiteral("-p"), QStringLiteral("--marker-size=%1").arg(mergeMarkerSize), QStringLiteral("-L"),
         QStringLiteral("ours"), QStringLiteral("-L"), QStringLiteral("base"), QStringLiteral("-L"),
         QStringLiteral("theirs"), ours, base, theirs},
        GitRunOptions::probe(token));
    // merge-file exits with the number of conflicts, at most 127; above that (or by a signal) it failed.
    if (static_cast<quint32>(result.exitCode) > 127 || result.terminationSignal)
        throw GitError::commandFailed(result);
    // The parser must be given the same marker length as git. At 32 characters, ordinary
    // 7-character markers already in the file's text are not of that length.
    return MergeConflictDocument::parse(result.stdoutBytes, mergeMarkerSize, versions.ours, versions.theirs,
                                        versions.base);
}

UndoJournalingResult ConflictResolution::saveConflictResolution(const QString &path, const QByteArray &resolvedContent,
                                                                const CancellationToken &token) const
{
    const QString target = m_parts.worktreePath(path);
    // The stages must be read before git add, which replaces them with a single resolved entry;
    // the fallback mode depends on them.
    const QList<ConflictStageEntry> stages = stageEntries(path, token);

    UndoableMutationRequest request;
    request.label = QStringLiteral("Resolve conflict in ") + path;
    request.affectedFiles = {path};
    request.captureIndexTree = true;
    request.token = token;
    return m_parts
        .journaled(request,
                   [&] {
                       const QByteArray native = encodePathBytes(target);
                       struct stat attributes {};
                       // This mode holds for a missing file or a link; a regular file keeps its
                       // own permission bits.
                       mode_t mode = modeFromStages(stages);
                       if (::lstat(native.constData(), &attributes) == 0) {
                           if (S_ISREG(attributes.st_mode))
                               mode = attributes.st_mode & 07777;
                           // The content replaces the link; writing through it would change its target.
                           if (S_ISLNK(attributes.st_mode) && ::unlink(native.constData()) != 0)
                               throw RewriteFileError(QStringLiteral("remove the link"), target, errno);
                       }
                       // The folder may be gone along with the file, for instance when one side
                       // deleted it. mkpath reports only success or failure, so the error code is
                       // a fixed one.
                       const QString parent = target.left(target.lastIndexOf(QLatin1Char('/')));
                       if (!QDir().mkpath(parent))
                           throw RewriteFileError(QStringLiteral("create the folder"), parent, EACCES);
                       RewriteFiles::writeAtomically(target, resolvedContent);
                       // The mode is set after the write and before git add, since git takes the
                       // executable bit for the index from the file.
                       if (::chmod(native.constData(), mode) != 0)
                           throw RewriteFileError(QStringLiteral("set the permissions of"), target, errno);
                       (void)m_parts.git({QStringLiteral("add"), QStringLiteral("--"), path}, GitRunOptions::write(token));
                   })
        .journal;
}

} // namespace brindlemoor
