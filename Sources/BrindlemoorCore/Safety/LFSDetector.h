#pragma once
// The Git LFS state of a repository as the settings screen shows it, and the readers behind it: the
// installation probe, `git lfs version` output, pointer files, attribute lines with LFS filters, the
// pattern a user types, and byte counts for display.

#include "Concurrency/CancellationToken.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace brindlemoor {

class GitRunner;

struct LFSInstallation {
    bool isInstalled = false;
    std::optional<QString> version;
    QString rawVersionOutput; // trimmed; empty when not installed

    [[nodiscard]] static LFSInstallation missing() { return {}; }
    [[nodiscard]] static QString installHint();
    bool operator==(const LFSInstallation &) const = default;
};

struct LFSPointer {
    QString specURL;
    QString oid; // 64 lowercase hexadecimal digits, without "sha256:"
    qint64 size = 0;

    [[nodiscard]] QString shortOID() const { return oid.left(12); }
    [[nodiscard]] QString formattedSize() const;
    bool operator==(const LFSPointer &) const = default;
};

struct LFSTrackPattern {
    QString pattern;
    bool isTracked = false;
    bool isLockable = false;
    QString source;
    int lineNumber = 0;

    [[nodiscard]] QString id() const { return source + QLatin1Char(':') + QString::number(lineNumber); }
    bool operator==(const LFSTrackPattern &) const = default;
};

struct LFSRepositoryStatus {
    LFSInstallation installation;
    QList<LFSTrackPattern> patterns; // every line with a filter statement, tracked or not
    bool isFilterConfigured = false;
    QString statusReport; // empty when `git lfs status` was not run

    [[nodiscard]] QList<LFSTrackPattern> trackedPatterns() const;
    [[nodiscard]] bool usesLFS() const { return !trackedPatterns().isEmpty(); }
    [[nodiscard]] bool needsInstall() const { return usesLFS() && !installation.isInstalled; }
    bool operator==(const LFSRepositoryStatus &) const = default;
};

namespace LFSDetector {

// The identifiers a pointer's version line may name: the current one, then the older one it replaced.
[[nodiscard]] const QStringList &pointerSpecURLs();
inline constexpr qsizetype maxPointerSize = 1024;

// Never throws except CancelledError: every other failure reads as not installed.
[[nodiscard]] LFSInstallation detectInstallation(const GitRunner &runner, const QString &folder,
                                                 const CancellationToken &token = {});
[[nodiscard]] std::optional<QString> parseVersion(QStringView text);
[[nodiscard]] std::optional<LFSPointer> parsePointer(QByteArrayView bytes);
[[nodiscard]] std::optional<LFSPointer> parsePointer(const QString &text);
[[nodiscard]] QList<LFSTrackPattern> parseGitAttributes(QStringView text, const QString &source);
// The message to show, or nothing when the pattern is acceptable.
[[nodiscard]] std::optional<QString> validateTrackPattern(const QString &pattern);
// "1023 B", "1.5 KB", "1.00 MB", … up to TB, in binary units.
[[nodiscard]] QString formatByteCount(qint64 bytes);

} // namespace LFSDetector

} // namespace brindlemoor
