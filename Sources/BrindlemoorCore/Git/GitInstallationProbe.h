#pragma once
// Whether a git executable is usable and why not: where it lies, the version it reports and the
// texts shown to the user, plus the usual places on this machine that hold a git.

#include "Git/GitVersion.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace brindlemoor {

enum class GitInstallationKind { distributionPackage, localBuild, userInstall, linuxbrew, custom, missing };

[[nodiscard]] QString displayName(GitInstallationKind kind);
[[nodiscard]] QString rawValue(GitInstallationKind kind);
// Exact, case-sensitive match of a raw value.
[[nodiscard]] std::optional<GitInstallationKind> gitInstallationKindFromRawValue(const QString &raw);
// Coded as the raw value alone; anything but a known raw-value string gives nothing.
[[nodiscard]] QJsonValue toJson(GitInstallationKind kind);
[[nodiscard]] std::optional<GitInstallationKind> gitInstallationKindFromJson(const QJsonValue &value);

struct GitInstallationIssue {
    struct Missing {
        QString path;
        bool operator==(const Missing &) const = default;
    };
    struct Outdated {
        GitVersion version;
        bool operator==(const Outdated &) const = default;
    };
    struct UnreadableVersion {
        bool operator==(const UnreadableVersion &) const = default;
    };

    std::variant<Missing, Outdated, UnreadableVersion> value;

    [[nodiscard]] static GitInstallationIssue missing(const QString &path) { return {Missing{path}}; }
    [[nodiscard]] static GitInstallationIssue outdated(const GitVersion &version) { return {Outdated{version}}; }
    [[nodiscard]] static GitInstallationIssue unreadableVersion() { return {UnreadableVersion{}}; }

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString advice() const;
    bool operator==(const GitInstallationIssue &) const = default;
};

struct GitInstallationStatus {
    QString path;
    GitInstallationKind kind = GitInstallationKind::missing;
    std::optional<GitVersion> version;
    std::optional<GitInstallationIssue> issue; // absent when the installation is usable

    [[nodiscard]] bool isUsable() const { return !issue.has_value(); }
    bool operator==(const GitInstallationStatus &) const = default;
};

class GitInstallationProbe final {
public:
    GitInstallationProbe() = delete;

    static constexpr double versionTimeoutSeconds = 10;

    [[nodiscard]] static GitInstallationKind classifyKind(const QString &path);
    // Computes only; starts nothing.
    [[nodiscard]] static GitInstallationStatus evaluate(const QString &path, bool isExecutable,
                                                        const std::optional<QString> &versionOutput);
    // Runs `<path> --version` under a time limit; never fails.
    [[nodiscard]] static GitInstallationStatus probe(const QString &gitPath,
                                                     double timeoutSeconds = versionTimeoutSeconds);
    // The usual installation places, in order of preference.
    [[nodiscard]] static QStringList candidatePaths();
    // Those of candidatePaths() that hold an executable file; nothing is run.
    [[nodiscard]] static QStringList installedCandidates();

private:
    struct ProcessOutput {
        qint32 status = 0; // exit status, or the signal number for a child ended by a signal
        QString stdoutText;
        QString stderrText;
    };

    [[nodiscard]] static std::optional<ProcessOutput> runProcess(const QString &executable,
                                                                 const QStringList &arguments, double timeoutSeconds);
};

} // namespace brindlemoor
