#pragma once
// The rows of the working-copy file list: the status snapshot's entries that pass the filter, in
// git's order, kept up to date by path so that a refresh moves, inserts and removes only the rows
// that changed (the view keeps its selection and scroll position). File icons are looked up once
// per path and kept.

#include "Git/GitStatusParser.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

// What the checkbox and the badges of one entry say.
namespace WorkingCopyEntryRules {

// Staged, with nothing left in the worktree.
[[nodiscard]] bool isFullyStaged(const WorkingTreeEntry &entry);
// Conflicted, changed in the worktree or untracked.
[[nodiscard]] bool hasUnstagedSide(const WorkingTreeEntry &entry);
// Checked when fully staged, mixed when partly staged, unchecked otherwise (every conflicted entry).
[[nodiscard]] Qt::CheckState checkState(const WorkingTreeEntry &entry);

enum class BadgeColor { added, deleted, renamed, copied, untracked, modified, conflicted };
struct StatusBadge {
    QChar code;
    BadgeColor color;
    bool operator==(const StatusBadge &) const = default;
};
[[nodiscard]] StatusBadge badgeSpec(FileStatusCode code);
// One badge, or two (index side first) for a file changed in both the index and the worktree.
[[nodiscard]] QList<StatusBadge> badges(const WorkingTreeEntry &entry);

// The entries whose path contains the trimmed, lower-cased query; all of them for an empty query.
[[nodiscard]] QList<WorkingTreeEntry> filtered(const QList<WorkingTreeEntry> &entries, const QString &query);

} // namespace WorkingCopyEntryRules

// The icon of a working-copy file: its own type when it is on disk under `worktreeRoot` (a folder
// for a submodule), else the type its name suggests. Reads no file contents.
[[nodiscard]] QIcon workingCopyFileIcon(const QString &worktreeRoot, const QString &path);

class WorkingCopyModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { statusColumn = 0, fileColumn = 1, columnCount_ = 2 };
    enum Role {
        entryRole = Qt::UserRole + 1, // the WorkingTreeEntry
        badgesRole,                   // QList<StatusBadge> as a QVariant
    };
    // Above this many moved rows an update resets the model instead: cheaper than the moves.
    static constexpr int maxMovesPerUpdate = 64;
    // Above this many runs of removed and of inserted rows, too.
    static constexpr int maxRunsPerUpdate = 64;

    explicit WorkingCopyModel(QObject *parent = nullptr);

    // Where the files are, for their icons; empty: icons from the file names alone.
    void setWorktreeRoot(const QString &root);
    // Makes the rows equal to `entries`, changing only what differs.
    void update(const QList<WorkingTreeEntry> &entries);

    [[nodiscard]] const QList<WorkingTreeEntry> &entries() const { return m_entries; }
    [[nodiscard]] std::optional<int> rowOfPath(const QString &path) const;
    // Whether the last update reset the model rather than changing rows.
    [[nodiscard]] bool lastUpdateReset() const { return m_lastUpdateReset; }
    // The icon of the row's file: looked up on first request, then kept.
    [[nodiscard]] QIcon iconForPath(const QString &path) const;
    // How many icon look-ups ran (each touches the file system at most once).
    [[nodiscard]] int iconLookupCount() const { return m_iconLookups; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void reset(const QList<WorkingTreeEntry> &entries);
    void rebuildRowIndex();

    QList<WorkingTreeEntry> m_entries;
    QHash<QString, int> m_rowOfPath;
    QString m_worktreeRoot;
    bool m_lastUpdateReset = false;
    mutable QHash<QString, QIcon> m_iconOfPath;
    mutable int m_iconLookups = 0;
};

} // namespace brindlemoor

Q_DECLARE_METATYPE(brindlemoor::WorkingTreeEntry)
Q_DECLARE_METATYPE(brindlemoor::WorkingCopyEntryRules::StatusBadge)
