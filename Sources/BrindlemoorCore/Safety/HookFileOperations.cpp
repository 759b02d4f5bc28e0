// Reads and guarded changes of hook files: a change lands only on a file directly in the active hooks
// folder, follows a symbolic link only to a target inside it, never changes the mode of a hard-linked
// file, creates exclusively and rewrites atomically.

#include "Safety/GitHooksService.h"

#include "Platform/FilePaths.h"
#include "Platform/FileSystemError.h"
#include "Platform/PathBytes.h"
#include "Process/FileDescriptor.h"
#include "Safety/BoundedFileRead.h"
#include "Safety/PathsAndTexts.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

using Kind = GitHooksError::Kind;

constexpr mode_t executableHookMode = 0755;
constexpr mode_t plainHookMode = 0644;
// createHook and activateSampleHook both refuse a name that still ends in this after trimming, so
// neither can create another sample.
const QString sampleSuffix = QStringLiteral(".sample");

// The caller passes errno in, so it has to be read before any other call can overwrite it.
QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// A name that passes is a single path component, so joining it to the hooks folder cannot lead
// elsewhere. "pre-commit" passes, while ".hidden", "a..b" and "a/b" fail, as does any letter
// outside ASCII.
bool GitHooksService::isValidHookFileName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) ||
        name.startsWith(QLatin1Char('.')))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_' ||
               u == '-';
    });
}

// Works on a raw st_mode: both branches mask off the file type bits and keep setuid, setgid and
// sticky. Switching on follows the read bits, so 0640 becomes 0750 and 0600 becomes 0700.
unsigned GitHooksService::executableMode(unsigned mode, bool executable)
{
    // Clears the three execute bits and nothing else of the permissions: 0755 becomes 0644.
    if (!executable)
        return mode & 07666u;
    // The owner gets the execute bit whatever the read bits say; group and others get it below
    // only if they can already read.
    unsigned result = (mode & 07777u) | 0100u;
    if (mode & 040u)
        result |= 010u;
    if (mode & 04u)
        result |= 01u;
    return result;
}

// Accepts a file inside the active hooks folder, the worktree or the common Git folder and throws
// outsideRepository for others. A caller that already knows the hooks folder passes it in, which
// saves resolving it again.
GitHookContent GitHooksService::readHookContent(const QString &path, const std::optional<QString> &activeHooksDir,
                                                qint64 maxBytes, const CancellationToken &token) const
{
    const QString hooksDir = activeHooksDir ? *activeHooksDir : resolveActiveHooksDir(token);
    // The resolved path is both checked and read, so a link is judged by where it leads and not by
    // where it lies.
    const QString resolved = PathsAndTexts::resolvedPath(path);
    bool allowed = false;
    for (const QString &root : {hooksDir, m_context.worktreeRoot, m_context.commonGitDir})
        allowed = allowed || PathsAndTexts::isPathInside(resolved, PathsAndTexts::resolvedPath(root));
    if (!allowed)
        throw GitHooksError(Kind::outsideRepository, path);

    const BoundedFileRead read = readRegularFileBounded(resolved, maxBytes);
    GitHookContent content;
    content.isTruncated = read.isTruncated;
    // A NUL byte within the probed start marks the file as binary; it is returned without text and
    // without the lossless flag.
    if (read.data.left(binaryProbeBytes).contains('\0')) {
        content.isBinary = true;
        return content;
    }
    // The flag tells callers that the text can be encoded again to the same bytes. The lenient
    // fallback is for display; activateSampleHook refuses to copy such text.
    if (const std::optional<QString> text = PathsAndTexts::strictUtf8(read.data)) {
        content.text = *text;
        content.isLosslessUTF8 = true;
    } else {
        content.text = PathsAndTexts::lenientUtf8(read.data);
    }
    return content;
}

// Returns the path the caller should act on: the entry itself for an ordinary file, the resolved
// target for a link that stays inside the hooks folder. With allowExternalSymlink the link's own
// path comes back, wherever it points.
QString GitHooksService::validateMutableHookFile(const QString &path, const QString &activeHooksDir,
                                                 bool allowExternalSymlink) const
{
    const QString standard = standardizedPath(path);
    const QString resolvedHooksDir = PathsAndTexts::resolvedPath(activeHooksDir);
    // Only the parent is resolved, so a link in the last component is still there for lstat to
    // see. The test is for equality, so a file in a subfolder of the hooks folder is refused too.
    if (PathsAndTexts::resolvedPath(PathsAndTexts::parentFolder(standard)) != resolvedHooksDir)
        throw GitHooksError(Kind::outsideHooksDirectory, standard);

    // lstat describes the link and not its target; stat would hide that the entry is a link. A
    // missing entry ends here as a FileSystemError.
    struct stat status {};
    if (::lstat(encodePathBytes(standard).constData(), &status) != 0)
        throw FileSystemError(standard, errno);
    if (S_ISDIR(status.st_mode))
        throw GitHooksError(Kind::notARegularFile, standard);
    if (!S_ISLNK(status.st_mode) || allowExternalSymlink)
        return standard;
    const QString target = PathsAndTexts::resolvedPath(standard);
    if (PathsAndTexts::isPathInside(target, resolvedHooksDir))
        return target;
    throw GitHooksError(Kind::symlinkOutsideHooksDirectory, standard);
}

void GitHooksService::setHookExecutable(const QString &path, bool executable, const CancellationToken &token) const
{
    const QString file = validateMutableHookFile(path, mutableHooksDir(path, token), false);
    // One descriptor, opened without following a final link, carries both the checks and the change,
    // so nothing swapped in after the validation is touched.
    const FileDescriptor descriptor(
        ::open(encodePathBytes(file).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    // A link put at the path after validation fails here because of O_NOFOLLOW. O_NONBLOCK keeps
    // the open from waiting on a FIFO, which the type check below then refuses.
    if (descriptor.get() < 0)
        throw GitHooksError(Kind::writeFailed, systemMessage(errno));
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw GitHooksError(Kind::notARegularFile, file);
    // The mode belongs to the inode, so a change would also reach the file's other names, which
    // may lie outside the hooks folder.
    if (status.st_nlink >= 2)
        throw GitHooksError(Kind::hardlinkRefused, file);
    if (::fchmod(descriptor.get(), static_cast<mode_t>(executableMode(status.st_mode, executable))) != 0)
        throw GitHooksError(Kind::writeFailed, systemMessage(errno));
}

// With expectedPreviousContent the file is replaced only if it still holds that text, otherwise
// modifiedExternally is thrown. Without it the content is written unconditionally.
void GitHooksService::saveHookContent(const QString &path, const QString &content,
                                      const std::optional<QString> &expectedPreviousContent,
                                      const CancellationToken &token) const
{
    const QString file = validateMutableHookFile(path, mutableHooksDir(path, token), false);
    if (expectedPreviousContent) {
        const BoundedFileRead read = readRegularFileBounded(file, editLimitBytes);
        // A file over the edit limit or not valid UTF-8 yields no text to compare and so counts as
        // modified.
        const std::optional<QString> current = read.isTruncated ? std::nullopt : PathsAndTexts::strictUtf8(read.data);
        // Both sides are normalized first, so an "é" stored as one code point equals an "e" with a
        // combining accent.
        if (!current || current->normalized(QString::NormalizationForm_C) !=
                            expectedPreviousContent->normalized(QString::NormalizationForm_C))
            throw GitHooksError(Kind::modifiedExternally, PathsAndTexts::lastPathComponent(path));
    }

    struct stat status {};
    const QByteArray encoded = encodePathBytes(file);
    // The mode must be read before the save, because commit puts a new file in the old one's
    // place. If stat fails, the save goes on and the chmod is skipped.
    const bool hasMode = ::stat(encoded.constData(), &status) == 0;
    QSaveFile output(file);
    const QByteArray bytes = content.toUtf8();
    // The bytes go to a temporary file that commit renames over the target, so a failure at any of
    // the three steps leaves the old content in place. Other hard links to the old file keep the
    // old content.
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit())
        throw FileSystemError(file, output.errorString());
    // The bits the file had go onto the file that replaced it, as they were.
    if (hasMode && ::chmod(encoded.constData(), status.st_mode & 07777) != 0)
        throw FileSystemError(file, errno);
}

// Turns just the modifiedExternally error into a return value, so a caller can ask the user what
// to do; other errors still arrive as exceptions.
GitHooksService::SaveResult GitHooksService::saveHookContentUnlessModified(
    const QString &path, const QString &content, const std::optional<QString> &expectedPreviousContent,
    const CancellationToken &token) const
{
    try {
        saveHookContent(path, content, expectedPreviousContent, token);
    } catch (const GitHooksError &error) {
        if (error.kind() != Kind::modifiedExternally)
            throw;
        return SaveResult::modifiedExternally;
    }
    return SaveResult::saved;
}

QString GitHooksService::createHook(const QString &name, const std::optional<QString> &content, bool makeExecutable,
                                    const CancellationToken &token) const
{
    // Blanks around the name are dropped, so " pre-push " creates "pre-push"; the error carries
    // the name as it was given.
    const QString trimmed = name.trimmed();
    if (!isValidHookFileName(trimmed) || trimmed.endsWith(sampleSuffix))
        throw GitHooksError(Kind::invalidHookName, name);
    return createHookIn(mutableHooksDir(trimmed, token), trimmed, content, makeExecutable);
}

// Shared last step of createHook and activateSampleHook, which must have checked the name already.
// An existing file is not overwritten.
QString GitHooksService::createHookIn(const QString &hooksDir, const QString &name,
                                      const std::optional<QString> &content, bool makeExecutable) const
{
    struct stat status {};
    // lstat also finds a dangling link, so mkpath runs only if nothing can be found at that path.
    // It creates missing parent folders as well.
    if (::lstat(encodePathBytes(hooksDir).constData(), &status) != 0 && !QDir().mkpath(hooksDir))
        throw GitHooksError(Kind::writeFailed, QStringLiteral("Cannot create the hooks directory ") + hooksDir);

    const QString target = standardizedPath(hooksDir + QLatin1Char('/') + name);
    if (PathsAndTexts::resolvedPath(PathsAndTexts::parentFolder(target)) != PathsAndTexts::resolvedPath(hooksDir))
        throw GitHooksError(Kind::outsideHooksDirectory, target);

    // Given content wins, even if it is empty; next comes the catalog's template for the name, and
    // last a bare bash script. A name such as "my-check" that is not in the catalog gets the line
    // "# Git my-check hook".
    QString text;
    if (content) {
        text = *content;
    } else if (const auto found = GitHookCatalog::byName().constFind(name); found != GitHookCatalog::byName().constEnd()) {
        text = found->defaultTemplate;
    } else {
        text = QStringLiteral("#!/usr/bin/env bash\nset -euo pipefail\n\n# Git ") + name + QStringLiteral(" hook\n");
    }

    const mode_t mode = makeExecutable ? executableHookMode : plainHookMode;
    const QByteArray encodedTarget = encodePathBytes(target);
    // Exclusive and without following a link: whatever turned up at the path meanwhile is left alone.
    const FileDescriptor descriptor(
        ::open(encodedTarget.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (descriptor.get() < 0) {
        // With O_EXCL a link at the path counts as existing, even a dangling one.
        if (errno == EEXIST)
            throw GitHooksError(Kind::hookAlreadyExists, name);
        throw GitHooksError(Kind::writeFailed, systemMessage(errno));
    }
    if (!writeAll(descriptor.get(), text.toUtf8())) {
        // unlink may overwrite errno, so it is kept first. Removing the partial file lets a second
        // attempt succeed instead of ending in hookAlreadyExists.
        const int error = errno;
        ::unlink(encodedTarget.constData());
        throw GitHooksError(Kind::writeFailed, systemMessage(error));
    }
    // The umask may have taken bits away; the hook gets exactly its mode.
    (void)::fchmod(descriptor.get(), mode);
    return target;
}

// Copies "pre-commit.sample" to an executable "pre-commit" and leaves the sample where it is.
QString GitHooksService::activateSampleHook(const QString &path, const CancellationToken &token) const
{
    const QString fileName = PathsAndTexts::lastPathComponent(path);
    if (!fileName.endsWith(sampleSuffix))
        throw GitHooksError(Kind::invalidHookName, fileName);
    // Resolved once and handed to the check, the read and the creation, so all three work on the
    // same folder.
    const QString hooksDir = mutableHooksDir(path, token);
    const QString sample = validateMutableHookFile(path, hooksDir, false);
    const GitHookContent content = readHookContent(sample, hooksDir, editLimitBytes, token);
    // The script travels as text and is encoded again on writing, so a cut, binary or lossily
    // decoded sample would yield a different script.
    if (content.isTruncated || content.isBinary || !content.isLosslessUTF8)
        throw GitHooksError(Kind::notARegularFile, sample);

    const QString name = fileName.chopped(sampleSuffix.size());
    const QString trimmed = name.trimmed();
    if (!isValidHookFileName(trimmed) || trimmed.endsWith(sampleSuffix))
        throw GitHooksError(Kind::invalidHookName, name);
    return createHookIn(hooksDir, trimmed, content.text, true);
}

void GitHooksService::deleteHook(const QString &path, const CancellationToken &token) const
{
    // A link is removed itself, never its target.
    const QString file = validateMutableHookFile(path, mutableHooksDir(path, token), true);
    // unlink takes away this one name; other hard links keep the content, so the link count does
    // not matter here as it does in setHookExecutable.
    if (::unlink(encodePathBytes(file).constData()) != 0)
        throw GitHooksError(Kind::writeFailed, systemMessage(errno));
}

} // namespace brindlemoor
