#pragma once
// The two versions of an image for the comparison views: which paths are images, and each version's
// bytes from git objects or the working tree under a size limit (decoding is the views' business).

#include "Concurrency/CancellationToken.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace brindlemoor {

class GitRunner;

namespace ImageDiffSupport {

inline constexpr qint64 maxImageBytes = 26214400; // 25 MiB
[[nodiscard]] const QSet<QString> &imageExtensions();
// By the lower-cased extension of the last path component.
[[nodiscard]] bool isImagePath(QStringView path);

} // namespace ImageDiffSupport

struct ImageDiffSide {
    std::optional<QByteArray> data; // absent when over the size limit or unreadable
    qint64 byteCount = 0;           // the reported size when `data` is absent
    QString sourceLabel;            // "HEAD", "Index", "Working Copy" or a short commit id

    [[nodiscard]] bool exceedsSizeLimit() const { return !data.has_value(); }
    bool operator==(const ImageDiffSide &) const = default;
};

enum class ImageDiffChangeKind { added, deleted, modified, unavailable };

struct ImageDiffPayload {
    QString path; // relative to the worktree root
    std::optional<QString> oldPath;
    std::optional<ImageDiffSide> oldSide;
    std::optional<ImageDiffSide> newSide;

    [[nodiscard]] ImageDiffChangeKind changeKind() const;
    [[nodiscard]] std::optional<qint64> byteDelta() const;
    bool operator==(const ImageDiffPayload &) const = default;
};

// Loads image versions of one repository with read-only git runs in its worktree root. A version
// that does not exist is an absent side; only failures of running git itself are thrown.
class ImageDiffLoader final {
public:
    ImageDiffLoader(const GitRunner &runner, QString worktreeRoot);

    // Staged: HEAD against the index. Otherwise the index (or HEAD) against the working tree, or the
    // working tree alone for an untracked file.
    [[nodiscard]] ImageDiffPayload loadWorkingCopyImageDiff(const QString &path, const std::optional<QString> &oldPath,
                                                            bool staged, bool isUntracked, qint64 maxBytes,
                                                            const CancellationToken &token = {}) const;
    // The commit's first parent against the commit. Throws GitError::operationFailed when `oid` is
    // not a hexadecimal object id.
    [[nodiscard]] ImageDiffPayload loadCommitImageDiff(const QString &oid, const QString &path,
                                                       const std::optional<QString> &oldPath, qint64 maxBytes,
                                                       const CancellationToken &token = {}) const;

private:
    [[nodiscard]] std::optional<ImageDiffSide> loadImageObject(const QString &spec, const QString &label,
                                                               qint64 maxBytes, const CancellationToken &token) const;
    [[nodiscard]] std::optional<ImageDiffSide> loadWorkingTreeImage(const QString &path, qint64 maxBytes) const;

    const GitRunner &m_runner;
    QString m_worktreeRoot;
};

} // namespace brindlemoor
