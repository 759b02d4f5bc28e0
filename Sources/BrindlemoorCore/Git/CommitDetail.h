#pragma once
// What one commit holds as the commit view shows it: its metadata and its changed files with their
// line counts.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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

} // namespace brindlemoor
