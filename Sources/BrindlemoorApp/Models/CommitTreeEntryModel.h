#pragma once
// The entries of one folder of a commit's tree, as the inspector's tree tab lists them, and the text
// a screen reader says for an entry.

#include "Git/GitTreeEntry.h"

#include <QAbstractListModel>

namespace brindlemoor {

class CommitTreeEntryModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int entryRole = Qt::UserRole + 301;
    using QAbstractListModel::QAbstractListModel;

    // "Folder src" or "File main.c", as a screen reader says a row.
    [[nodiscard]] static QString accessibleLabel(const GitTreeEntry &entry);

    void setEntries(const QList<GitTreeEntry> &entries);
    [[nodiscard]] const QList<GitTreeEntry> &entries() const { return m_entries; }
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<GitTreeEntry> m_entries;
};

} // namespace brindlemoor
