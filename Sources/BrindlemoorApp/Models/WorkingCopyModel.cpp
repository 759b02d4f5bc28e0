/*
 * Shows working tree entries as a two-column table and edits its rows in place when a new list
 * arrives, with the path as a row's identity. An update counts the runs of change, removes rows
 * whose path is gone, then walks the new list in order and refreshes, moves or inserts until both
 * agree; too many runs or moves end in a reset instead. The path-to-row index is rebuilt after
 * these edits, and icons are cached as data asks for them. Check states and badges are derived
 * from the entry on each request.
 */
#include "Models/WorkingCopyModel.h"

#include "Models/HeaderTitles.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>

namespace brindlemoor {

namespace WorkingCopyEntryRules {

// Having staged changes is not enough: a file staged and then edited again has a changed worktree
// status, so it fails here and checkState shows it as mixed.
bool isFullyStaged(const WorkingTreeEntry &entry)
{
    return entry.hasStagedChanges() && !entry.isConflicted && entry.worktreeStatus == FileStatusCode::unmodified &&
           !entry.isUntracked;
}

bool hasUnstagedSide(const WorkingTreeEntry &entry)
{
    return entry.hasUnstagedChanges();
}

Qt::CheckState checkState(const WorkingTreeEntry &entry)
{
    if (!entry.hasStagedChanges())
        return Qt::Unchecked;
    return isFullyStaged(entry) ? Qt::Checked : Qt::PartiallyChecked;
}

StatusBadge badgeSpec(FileStatusCode code)
{
    switch (code) {
    case FileStatusCode::added:
        return {QLatin1Char('A'), BadgeColor::added};
    case FileStatusCode::deleted:
        return {QLatin1Char('D'), BadgeColor::deleted};
    case FileStatusCode::renamed:
        return {QLatin1Char('R'), BadgeColor::renamed};
    case FileStatusCode::copied:
        return {QLatin1Char('C'), BadgeColor::copied};
    case FileStatusCode::untracked:
        return {QLatin1Char('?'), BadgeColor::untracked};
    // Codes without a case of their own also show M, so callers should pass the side that changed.
    default:
        return {QLatin1Char('M'), BadgeColor::modified};
    }
}

QList<StatusBadge> badges(const WorkingTreeEntry &entry)
{
    // Conflicted and untracked entries leave early with a single badge, before the two sides are
    // compared. A file added to the index and then edited gets past both tests and yields A, then
    // M.
    if (entry.isConflicted)
        return {{QLatin1Char('U'), BadgeColor::conflicted}};
    if (entry.isUntracked)
        return {{QLatin1Char('?'), BadgeColor::untracked}};
    const bool worktreeChanged = entry.worktreeStatus != FileStatusCode::unmodified;
    if (entry.hasStagedChanges() && worktreeChanged)
        return {badgeSpec(entry.indexStatus), badgeSpec(entry.worktreeStatus)};
    return {badgeSpec(entry.hasStagedChanges() ? entry.indexStatus : entry.worktreeStatus)};
}

QList<WorkingTreeEntry> filtered(const QList<WorkingTreeEntry> &entries, const QString &query)
{
    // Both sides are lower-cased, so " Src/ " becomes "src/" and matches "lib/SRC/a.cpp". A query
    // of spaces alone counts as empty.
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return entries;
    QList<WorkingTreeEntry> kept;
    for (const WorkingTreeEntry &entry : entries) {
        if (entry.path.toLower().contains(needle))
            kept.append(entry);
    }
    return kept;
}

} // namespace WorkingCopyEntryRules

QIcon workingCopyFileIcon(const QString &worktreeRoot, const QString &path)
{
    static const QMimeDatabase mimeTypes;
    QMimeType type;
    if (!worktreeRoot.isEmpty()) {
        const QFileInfo file(QDir(worktreeRoot).filePath(path));
        if (file.exists())
            type = mimeTypes.mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    }
    // The type is still invalid when there is no root or nothing exists at the path, as for a
    // deleted file; then the name alone decides.
    if (!type.isValid())
        type = mimeTypes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // Icons of one type are the same object, so 200,000 files hold a handful of icons.
    static QHash<QString, QIcon> iconOfType;
    const auto found = iconOfType.constFind(type.name());
    if (found != iconOfType.constEnd())
        return *found;
    // The generic icon is the fallback for a theme that lacks the specific one.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    iconOfType.insert(type.name(), icon);
    return icon;
}

WorkingCopyModel::WorkingCopyModel(QObject *parent) : QAbstractTableModel(parent) {}

void WorkingCopyModel::setWorktreeRoot(const QString &root)
{
    if (root == m_worktreeRoot)
        return;
    m_worktreeRoot = root;
    // The cache is emptied before the signal, because a view may answer it by asking for the icons
    // again at once.
    m_iconOfPath.clear();
    if (!m_entries.isEmpty())
        emit dataChanged(index(0, fileColumn), index(rowCount() - 1, fileColumn), {Qt::DecorationRole});
}

void WorkingCopyModel::update(const QList<WorkingTreeEntry> &entries)
{
    m_lastUpdateReset = false;
    // With one side empty there are no rows to preserve, so a single reset fills or clears the
    // list; two empty lists send no signal.
    if (m_entries.isEmpty() || entries.isEmpty()) {
        if (m_entries.isEmpty() && entries.isEmpty())
            return;
        reset(entries);
        return;
    }

    QSet<QString> wanted;
    wanted.reserve(entries.size());
    for (const WorkingTreeEntry &entry : entries)
        wanted.insert(entry.path);

    // The view follows each run of rows that go or come with work over all its rows, and so does
    // the list here: past a bound, one reset costs less than the runs.
    int runs = 0;
    // Each run is counted at its first row. From A B C D to A X D Y, the removed B C is one run
    // and the inserted X and Y are two, three in all.
    for (int row = 0; row < m_entries.size(); ++row) {
        if (!wanted.contains(m_entries.at(row).path) && (row == 0 || wanted.contains(m_entries.at(row - 1).path)))
            ++runs;
    }
    for (int row = 0; row < entries.size(); ++row) {
        if (!m_rowOfPath.contains(entries.at(row).path) &&
            (row == 0 || m_rowOfPath.contains(entries.at(row - 1).path)))
            ++runs;
    }
    if (runs > maxRunsPerUpdate) {
        reset(entries);
        return;
    }

    // Rows whose path is gone, in runs from the end so the earlier row numbers stay valid.
    for (int row = int(m_entries.size()) - 1; row >= 0;) {
        if (wanted.contains(m_entries.at(row).path)) {
            --row;
            continue;
        }
        // With rows A B C D and only A and D wanted, the walk stops at C, steps back to B, removes
        // rows 1 to 2 under one signal and goes on at row 0.
        int first = row;
        while (first > 0 && !wanted.contains(m_entries.at(first - 1).path))
            --first;
        beginRemoveRows({}, first, row);
        for (int gone = first; gone <= row; ++gone)
            m_iconOfPath.remove(m_entries.at(gone).path);
        m_entries.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
    // During the next loop this index only answers which paths survived the removal. Its row
    // numbers go stale as rows move, until the rebuild at the end.
    rebuildRowIndex();

    // Every row before `row` already matches; the rest of the old rows follow in their old order.
    int moves = 0;
    for (int row = 0; row < entries.size();) {
        const WorkingTreeEntry &wantedEntry = entries.at(row);
        if (row < m_entries.size() && m_entries.at(row).path == wantedEntry.path) {
            if (!(m_entries.at(row) == wantedEntry)) {
                // A file that was deleted or came back shows another icon.
                m_iconOfPath.remove(wantedEntry.path);
                m_entries[row] = wantedEntry;
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            }
            ++row;
            continue;
        }
        // Only a path the rows already hold is looked for among them.
        const auto found =
            m_rowOfPath.contains(wantedEntry.path)
                ? std::find_if(m_entries.cbegin() + row, m_entries.cend(),
                               [&](const WorkingTreeEntry &entry) { return entry.path == wantedEntry.path; })
                : m_entries.cend();
        if (found != m_entries.cend()) {
            // The 65th move gives up. No begin call is open at this point, so a reset can start
            // from the half-updated rows.
            if (++moves > maxMovesPerUpdate) {
                reset(entries);
                return;
            }
            // The row at the target did not match, so the found one lies below it and moves up; an
            // upward move has the same target number in beginMoveRows and QList::move. Going from
            // A B C to C A B takes one move, to B C A two.
            const int from = int(found - m_entries.cbegin());
            beginMoveRows({}, from, from, {}, row);
            m_entries.move(from, row);
            endMoveRows();
            continue; // compared on the next pass
        }
        // A run of new paths goes in at once.
        int end = row + 1;
        while (end < entries.size() && !m_rowOfPath.contains(entries.at(end).path))
            ++end;
        // The signal takes the last row, while the end is one past it: two new paths at row 3 give
        // an end of 5 and rows 3 to 4.
        beginInsertRows({}, row, end - 1);
        m_entries = m_entries.first(row) + entries.sliced(row, end - row) + m_entries.sliced(row);
        endInsertRows();
        row = end;
    }
    rebuildRowIndex();
}

void WorkingCopyModel::reset(const QList<WorkingTreeEntry> &entries)
{
    beginResetModel();
    m_entries = entries;
    m_iconOfPath.clear();
    // The index is rebuilt before the reset ends, so that anyone reacting to the end of it finds
    // the right rows through rowOfPath.
    rebuildRowIndex();
    endResetModel();
    m_lastUpdateReset = true;
}

void WorkingCopyModel::rebuildRowIndex()
{
    m_rowOfPath.clear();
    m_rowOfPath.reserve(m_entries.size());
    for (int row = 0; row < m_entries.size(); ++row)
        m_rowOfPath.insert(m_entries.at(row).path, row);
}

std::optional<int> WorkingCopyModel::rowOfPath(const QString &path) const
{
    const auto found = m_rowOfPath.constFind(path);
    return found == m_rowOfPath.constEnd() ? std::nullopt : std::optional(*found);
}

QIcon WorkingCopyModel::iconForPath(const QString &path) const
{
    // Const so that data can call it; the cache and the counter are mutable for this reason. Only
    // a miss is counted and reaches the shared look-up by type.
    if (const auto found = m_iconOfPath.constFind(path); found != m_iconOfPath.constEnd())
        return *found;
    ++m_iconLookups;
    const QIcon icon = workingCopyFileIcon(m_worktreeRoot, path);
    m_iconOfPath.insert(path, icon);
    return icon;
}

int WorkingCopyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int WorkingCopyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant WorkingCopyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const WorkingTreeEntry &entry = m_entries.at(index.row());
    switch (role) {
    case entryRole:
        return QVariant::fromValue(entry);
    case badgesRole:
        return QVariant::fromValue(WorkingCopyEntryRules::badges(entry));
    case Qt::CheckStateRole:
        return index.column() == statusColumn ? QVariant(int(WorkingCopyEntryRules::checkState(entry))) : QVariant();
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return index.column() == fileColumn ? QVariant(entry.path) : QVariant();
    case Qt::DecorationRole:
        return index.column() == fileColumn ? QVariant(iconForPath(entry.path)) : QVariant();
    case Qt::AccessibleTextRole: {
        if (index.column() == fileColumn)
            return entry.path;
        // The status cell is read out as its badge codes and the check state: a file added to the
        // index and then edited gives "A M, partly staged".
        QStringList codes;
        for (const WorkingCopyEntryRules::StatusBadge &badge : WorkingCopyEntryRules::badges(entry))
            codes.append(badge.code);
        const Qt::CheckState check = WorkingCopyEntryRules::checkState(entry);
        const QString staged = check == Qt::Checked          ? QStringLiteral("staged")
                               : check == Qt::PartiallyChecked ? QStringLiteral("partly staged")
                                                               : QStringLiteral("not staged");
        return codes.join(QLatin1Char(' ')) + QStringLiteral(", ") + staged;
    }
    default:
        return {};
    }
}

QVariant WorkingCopyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerTitle(*this, section, orientation, role, {QStringLiteral("Status"), QStringLiteral("Filename")},
                       fileColumn);
}

Qt::ItemFlags WorkingCopyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the user-checkable flag, Qt's stock delegate does not toggle the box on a click; the
    // model only reports the check state.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace brindlemoor
