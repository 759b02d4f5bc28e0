#include "Repository/RepositoryArchive.h"

#include "Platform/PathBytes.h"
#include "Repository/RepositoryCore.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

// Enough of a file's identity to tell whether git has written to it.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

FileStamp stampOf(const QByteArray &path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool sameStamp(const FileStamp &a, const FileStamp &b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

} // namespace

void RepositoryArchive::exportArchive(const QString &revision, const QString &destination,
                                      const CancellationToken &token)
{
    // git resolves a relative output path against its working directory, the worktree root.
    const QByteArray outputPath = encodePathBytes(QDir(m_core.context.worktreeRoot).absoluteFilePath(destination));
    const FileStamp before = stampOf(outputPath);

    // A large tree can take longer than any read-only limit; the user's cancel still stops it.
    const GitRunOptions options = GitRunOptions::read(token).inTranscript().withTimeout(GitTimeout::unlimited());
    try {
        (void)m_core.run({QStringLiteral("archive"), QStringLiteral("--format=zip"),
                          QStringLiteral("--output=") + destination, QStringLiteral("--end-of-options"), revision},
                         options);
    } catch (...) {
        // Passed on after the clean-up: git truncates the destination before it reads the revision,
        // so a failed run leaves a partial or empty file; one git never touched is kept.
        const FileStamp after = stampOf(outputPath);
        if (after.exists && !sameStamp(before, after)) {
            struct stat info {};
            if (::lstat(outputPath.constData(), &info) == 0 && S_ISREG(info.st_mode))
                (void)::unlink(outputPath.constData());
        }
        throw;
    }
}

} // namespace brindlemoor
