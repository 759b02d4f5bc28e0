// The append step shared by the .gitignore and info/exclude edits.

#include "Repository/IgnoreFileAppend.h"

#include "Git/GitCommandResult.h"
#include "Platform/PathBytes.h"
#include "Process/FileDescriptor.h"
#include "Repository/PathListsAndFolders.h"
#include "Text/LineBreaks.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor::IgnoreFileAppend {

namespace {

using PathListsAndFolders::throwFileError;

// The descriptor is close-on-exec in either case, so a git process started meanwhile does not
// inherit it. O_NOFOLLOW only concerns the last part of the path; linked parent folders are still
// followed.
int openFlags(int base, bool refuseNonRegularFile)
{
    // Without following a symlink that appears after the check, nothing outside is ever written.
    return base | O_CLOEXEC | (refuseNonRegularFile ? O_NOFOLLOW : 0);
}

// Asks the open descriptor and not the path, so the answer holds for the very file that is read or
// written next, even if the path is replaced in between.
void refuseIfNotRegular(const FileDescriptor &fd, const QString &path)
{
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throwFileError("cannot inspect the ignore file", path, errno);
    if (!S_ISREG(info.st_mode))
        throw GitError::operationFailed(QStringLiteral("%1 is not a regular file; it was left unchanged.").arg(path));
}

QByteArray readWholeFile(const QString &path, bool refuseNonRegularFile)
{
    const FileDescriptor fd(::open(encodePathBytes(path).constData(), openFlags(O_RDONLY, refuseNonRegularFile)));
    if (fd.get() < 0) {
        // ELOOP is what open reports when O_NOFOLLOW meets a symlink, so it gets the same refusal
        // as a folder or other special file.
        if (refuseNonRegularFile && errno == ELOOP)
            throw GitError::operationFailed(
                QStringLiteral("%1 is not a regular file; it was left unchanged.").arg(path));
        throwFileError("cannot open the ignore file", path, errno);
    }
    // A folder opens without error for reading, so a successful open does not yet prove a regular
    // file.
    if (refuseNonRegularFile)
        refuseIfNotRegular(fd, path);
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("cannot read the ignore file", path, errno);
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

void appendToExistingFile(const QString &path, const QByteArray &bytes, bool refuseNonRegularFile)
{
    // With O_APPEND each write lands at the current end of the file, so text another program added
    // since the read is not overwritten.
    const FileDescriptor fd(
        ::open(encodePathBytes(path).constData(), openFlags(O_WRONLY | O_APPEND, refuseNonRegularFile)));
    if (fd.get() < 0)
        throwFileError("cannot open the ignore file", path, errno);
    if (refuseNonRegularFile)
        refuseIfNotRegular(fd, path);
    qsizetype written = 0;
    // One write may take fewer bytes than asked: if 5 of 12 are taken, the next round starts at
    // offset 5 with 7 left.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("cannot write the ignore file", path, errno);
        }
        written += n;
    }
}

void writeNewFileAtomically(const QString &path, const QByteArray &bytes)
{
    // The bytes go to a temporary file that commit renames into place, so a failure leaves no
    // half-written ignore file. QSaveFile keeps its own error state, hence the fixed EIO instead
    // of errno.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throwFileError("cannot write the ignore file", path, EIO);
}

} // namespace

QString trimmedOfNewlines(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isLineBreak(text.at(begin)))
        ++begin;
    // Stopping at `begin` makes a text of nothing but line breaks come out empty.
    while (end > begin && isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool containsLine(const QByteArray &content, const QByteArray &line)
{
    // For "a\r\nb\n" the pieces are "a\r", "b" and an empty one after the last line feed.
    for (QByteArray piece : content.split('\n')) {
        if (piece.isEmpty())
            continue;
        if (piece.endsWith('\r'))
            piece.chop(1);
        if (piece == line)
            return true;
    }
    return false;
}

void appendLine(const QString &filePath, const QByteArray &line, bool refuseNonRegularFile)
{
    const bool existed =
        refuseNonRegularFile ? PathListsAndFolders::somethingExistsAt(filePath) : QFileInfo::exists(filePath);
    const QByteArray existing = existed ? readWholeFile(filePath, refuseNonRegularFile) : QByteArray();
    if (containsLine(existing, line))
        return;

    // After "build" the addition for "*.log" is "\n*.log\n", since the pattern would otherwise
    // join the last line; after "build\n" it is "*.log\n".
    QByteArray addition;
    if (!existing.isEmpty() && !existing.endsWith('\n'))
        addition += '\n';
    addition += line;
    addition += '\n';
    // Looked up again because the file may have appeared since the first look; the atomic write
    // would replace it whole.
    const bool existsNow =
        refuseNonRegularFile ? PathListsAndFolders::somethingExistsAt(filePath) : QFileInfo::exists(filePath);
    if (existsNow)
        appendToExistingFile(filePath, addition, refuseNonRegularFile);
    else
        writeNewFileAtomically(filePath, addition);
}

} // namespace brindlemoor::IgnoreFileAppend
