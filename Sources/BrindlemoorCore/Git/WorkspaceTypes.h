#pragma once
// The plain records the engine hands to the application about a workspace: commits and their files,
// trees, submodules, remotes, stashes, pull requests, home-list folders and summaries.

#include "Concurrency/EngineError.h"

#include <QChar>
#include <QDateTime>
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <exception>
#include <optional>
#include <string>

namespace brindlemoor {

struct CommitFileStat {
    QString path; // after the change, relative to the worktree root
    std::optional<QString> oldPath; // before a rename or copy
    QString status; // git's change letter: "A", "D", "R", "C", "M" and the like
    qint64 additions = 0;
    qint64 deletions = 0;
    bool isBinary = false;

    [[nodiscard]] const QString &id() const { return path; }
    [[nodiscard]] QString statusLabel() const;
    bool operator==(const CommitFileStat &) const = default;
};

[[nodiscard]] qint64 totalAdditions(const QList<CommitFileStat> &files);
[[nodiscard]] qint64 totalDeletions(const QList<CommitFileStat> &files);

struct CommitDetail {
    QString oid;
    QString shortOID;
    QStringList parentOIDs; // first parent first
    QString treeOID;
    QString authorName;
    QString authorEmail;
    QDateTime authorDate;
    QString committerName;
    QString committerEmail;
    QDateTime committerDate;
    QStringList decorations;
    QString subject;
    QString body;
    QList<CommitFileStat> files; // against the first parent

    [[nodiscard]] qint64 totalAdditions() const;
    [[nodiscard]] qint64 totalDeletions() const;
    bool operator==(const CommitDetail &) const = default;
};

struct GitTreeEntry {
    QString mode; // as git prints it, such as "100644" or "040000"
    QString type; // "blob", "tree" or "commit"
    QString oid;
    QString name;
    QString path; // from the root of the listed tree
    std::optional<qint64> size; // absent for folders and submodules

    [[nodiscard]] const QString &id() const { return path; }
    [[nodiscard]] bool isDirectory() const { return type == QLatin1String("tree"); }
    bool operator==(const GitTreeEntry &) const = default;
};

struct SubmoduleInfo {
    QString oid;
    QString path;
    QChar statusPrefix = QLatin1Char(' '); // "-" when not initialised, a space when git prints none

    [[nodiscard]] const QString &id() const { return path; }
    bool operator==(const SubmoduleInfo &) const = default;
};

struct RemoteInfo {
    QString name;
    QString fetchURL;
    QString pushURL;

    [[nodiscard]] const QString &id() const { return name; }
    bool operator==(const RemoteInfo &) const = default;
};

enum class HostingProviderKind { github, gitlab, bitbucket, forgejo };

// The raw value is also the name shown to users.
[[nodiscard]] QString rawValue(HostingProviderKind kind);
[[nodiscard]] std::optional<HostingProviderKind> hostingProviderKindFromRawValue(QStringView raw);
[[nodiscard]] const std::array<HostingProviderKind, 4> &allHostingProviderKinds();
[[nodiscard]] size_t qHash(HostingProviderKind kind, size_t seed = 0);

class HostingProviderDecodingError final : public EngineError {
public:
    enum class Kind { typeMismatch, dataCorrupted };
    HostingProviderDecodingError(Kind kind, std::string message)
        : EngineError(QString::fromStdString(message)), m_kind(kind), m_message(std::move(message)) {}
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const char *what() const noexcept override { return m_message.c_str(); }

private:
    Kind m_kind;
    std::string m_message;
};

[[nodiscard]] QJsonValue hostingProviderKindToJson(HostingProviderKind kind);
// Throws HostingProviderDecodingError when the value is no string or names no kind.
[[nodiscard]] HostingProviderKind hostingProviderKindFromJson(const QJsonValue &value);

struct PullRequestItem {
    QString id;
    qint64 number = 0;
    QString title;
    QString author;
    QString state; // the provider's own state word
    QString sourceBranch;
    QString targetBranch;
    QDateTime updatedAt;
    QString url;
    HostingProviderKind provider = HostingProviderKind::github;
    std::optional<QString> headSHA;
    bool isDraft = false;

    bool operator==(const PullRequestItem &) const = default;
};

struct RepoGroupFolder {
    QString id; // a UUID made by the local store
    QString name;
    qint64 sortOrder = 0;

    bool operator==(const RepoGroupFolder &) const = default;
};

struct RepoSummaryStatus {
    QString path;
    QString branchName;
    qint64 dirtyCount = 0;
    qint64 aheadCount = 0;
    qint64 behindCount = 0;
    qint64 commitCount = 0;

    bool operator==(const RepoSummaryStatus &) const = default;
};

struct ParentBranchSyncInfo {
    QString currentBranch;
    QString parentBranch;
    qint64 behindCount = 0;
    std::optional<bool> hasConflicts; // absent when the check gave no answer

    bool operator==(const ParentBranchSyncInfo &) const = default;
};

[[nodiscard]] size_t qHash(const GitTreeEntry &entry, size_t seed = 0);
[[nodiscard]] size_t qHash(const SubmoduleInfo &submodule, size_t seed = 0);
[[nodiscard]] size_t qHash(const RemoteInfo &remote, size_t seed = 0);

// Paths relative to the worktree root, as text. Each function first drops trailing "/" and then
// leading "./" pairs.
namespace RepositoryRelativePath {
[[nodiscard]] QString fileName(QStringView path);
[[nodiscard]] std::optional<QString> directory(QStringView path);
[[nodiscard]] QString fileExtension(QStringView path);
} // namespace RepositoryRelativePath

} // namespace brindlemoor
