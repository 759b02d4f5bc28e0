#pragma once
// The records of hook handling: one file the hooks inventory found, the text of a hook as read for
// showing and editing, a repository's hooks at one moment, and the error of the hook operations.

#include "Concurrency/EngineError.h"
#include "Safety/GitHookCatalog.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

struct GitHookKind {
    enum class Case { frameworkConfig, active, inactive, sample };

    [[nodiscard]] static GitHookKind frameworkConfig(const QString &framework) { return {Case::frameworkConfig, framework}; }
    [[nodiscard]] static GitHookKind active() { return {Case::active, {}}; }
    [[nodiscard]] static GitHookKind inactive() { return {Case::inactive, {}}; }
    [[nodiscard]] static GitHookKind sample() { return {Case::sample, {}}; }

    Case value = Case::inactive;
    QString framework; // frameworkConfig only: the hook manager(s) owning the file
    bool operator==(const GitHookKind &) const = default;
};

struct GitHookEntry {
    QString name;
    QString baseHookName;
    QString path; // standardised, links not resolved
    GitHookKind kind;
    GitHookLifecycle lifecycle = GitHookLifecycle::other;
    QString summary;
    bool isStandardHook = false;
    bool isExecutable = false;
    bool isSymlink = false;
    std::optional<QString> symlinkTarget; // as stored in the link
    bool isExternalSymlink = false;
    bool isTrackedInRepo = false;
    qint64 fileSize = 0;
    std::optional<QDateTime> modifiedAt;

    [[nodiscard]] const QString &id() const { return path; }
    [[nodiscard]] bool isInsideActiveHooksDir() const { return kind.value != GitHookKind::Case::frameworkConfig; }
    [[nodiscard]] bool isMutableInPlace() const
    {
        return (kind.value == GitHookKind::Case::active || kind.value == GitHookKind::Case::inactive) &&
               !isExternalSymlink;
    }
    bool operator==(const GitHookEntry &) const = default;
};

struct GitHookContent {
    QString text;
    bool isTruncated = false;
    bool isBinary = false;
    bool isLosslessUTF8 = false;
    bool operator==(const GitHookContent &) const = default;
};

struct GitHooksSnapshot {
    QString activeHooksDir;
    bool activeHooksDirExists = false;
    std::optional<QString> configuredHooksPath;
    std::optional<QString> configuredHooksOrigin;
    bool isGlobalHooksPath = false;
    QList<GitHookEntry> entries;
    QStringList detectedFrameworks;
    // The active hooks folder lies outside the worktree and the git directories. When the repository's
    // own configuration put it there, the hook operations refuse to change anything in it.
    bool isActiveHooksDirOutsideRepository = false;

    [[nodiscard]] QList<GitHookEntry> activeHooks() const { return entriesOf(GitHookKind::Case::active); }
    [[nodiscard]] QList<GitHookEntry> inactiveHooks() const { return entriesOf(GitHookKind::Case::inactive); }
    [[nodiscard]] QList<GitHookEntry> sampleHooks() const { return entriesOf(GitHookKind::Case::sample); }
    [[nodiscard]] QList<GitHookEntry> frameworkConfigs() const { return entriesOf(GitHookKind::Case::frameworkConfig); }
    [[nodiscard]] qsizetype activeCount() const { return activeHooks().size(); }
    [[nodiscard]] bool hasCustomHooksPath() const { return configuredHooksPath && !configuredHooksPath->isEmpty(); }
    bool operator==(const GitHooksSnapshot &) const = default;

private:
    [[nodiscard]] QList<GitHookEntry> entriesOf(GitHookKind::Case kind) const;
};

class GitHooksError final : public EngineError {
public:
    enum class Kind {
        invalidHookName,
        hookAlreadyExists,
        outsideHooksDirectory,
        outsideRepository,
        symlinkOutsideHooksDirectory,
        hardlinkRefused,
        notARegularFile,
        modifiedExternally,
        writeFailed,
        hooksDirectoryOutsideRepository,
    };

    GitHooksError(Kind kind, const QString &payload);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The hook name, path, file name or system message the error carries.
    [[nodiscard]] const QString &payload() const { return m_payload; }

private:
    Kind m_kind;
    QString m_payload;
};

} // namespace brindlemoor
