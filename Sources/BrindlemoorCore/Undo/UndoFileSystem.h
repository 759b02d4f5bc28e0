#pragma once
// File-level helpers of the undo journal: fingerprints of working paths, the expansion of affected
// paths into single files, and the checks that keep every path undo writes or deletes inside its root.

#include "Concurrency/EngineError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/stat.h>

namespace brindlemoor {

// A file-system step of the undo engine that failed; what() names the path.
class UndoFileError final : public EngineError {
public:
    enum class Kind { fileWriteUnknown, readFailed, writeFailed, removeFailed, createFolderFailed, permissionsFailed };

    UndoFileError(Kind kind, QString path, int errorNumber = 0);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const QString &path() const noexcept { return m_path; }
    [[nodiscard]] int errorNumber() const noexcept { return m_errorNumber; }

private:
    Kind m_kind;
    QString m_path;
    int m_errorNumber;
};

namespace undofs {

inline constexpr qint64 chunkBytes = 1'048'576;
// Fingerprints of things that are not files, so a folder never reads as an empty file.
inline const char *const directoryFingerprint = "directory";
inline const char *const specialFileFingerprint = "special";

[[nodiscard]] QByteArray nativePath(const QString &path);
[[nodiscard]] QString joinPath(const QString &root, const QString &relativePath);
// lstat: attributes of the item itself, a final symbolic link not followed.
[[nodiscard]] std::optional<struct stat> itemAttributes(const QString &path);
[[nodiscard]] std::optional<QString> readLinkText(const QString &path);

[[nodiscard]] QString sha256Hex(const QByteArray &bytes);
// Absent when the file cannot be opened; a read error ends the input as if the file ended there.
[[nodiscard]] std::optional<QString> sha256HexOfFile(const QString &path);
// The first 16 hex digits of the SHA-256 of the text's UTF-8 bytes.
[[nodiscard]] QString shortHash(const QString &text);
// "large:<size>:<modification time in whole microseconds since 1970>".
[[nodiscard]] QString largeFileFingerprint(const struct stat &attributes);
[[nodiscard]] std::optional<QString> fingerprint(const QString &relativePath, const QString &root,
                                                 qint64 maxSnapshotFileBytes);

// Folders become the regular files and links below them; duplicates are dropped, order is kept.
[[nodiscard]] QStringList expandFilesRecursively(const QStringList &paths, const QString &root);

// Throws GitError::undoPreconditionFailed for a path that is empty, absolute, holds ".." or reaches
// its target through a symbolic link to a folder; returns the absolute path under root.
QString checkedTargetPath(const QString &root, const QString &relativePath);
// Creates the missing folders of `path` one by one (never through a link), with `mode` for new ones.
void createFolders(const QString &path, mode_t mode);
// Creates the folder and its parents and makes it private to the user (0700).
void createPrivateFolder(const QString &path);
// Removes a file or link; a folder is never removed (undo only deletes what it recorded as a file).
void removeItem(const QString &path, const QString &relativePath);

} // namespace undofs

} // namespace brindlemoor
