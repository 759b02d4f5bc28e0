#pragma once
// A list model over records a view holds, one row each: the row's display text and what a screen
// reader hears come from the subclass; the delegate paints the rest from the record itself.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariant>

namespace brindlemoor {

template <class Entry>
class EntryListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QList<Entry> &entries)
    {
        beginResetModel();
        m_entries = entries;
        endResetModel();
    }
    // Rows added after the ones there, which keep their selection and place.
    void appendEntries(const QList<Entry> &entries)
    {
        if (entries.isEmpty())
            return;
        beginInsertRows({}, int(m_entries.size()), int(m_entries.size() + entries.size() - 1));
        m_entries.append(entries);
        endInsertRows();
    }
    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    // The row's record; none for an index outside the rows.
    [[nodiscard]] const Entry *entryAt(const QModelIndex &index) const
    {
        return index.isValid() && index.row() < m_entries.size() ? &m_entries[index.row()] : nullptr;
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        const Entry &entry = m_entries[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return displayText(entry);
        case Qt::AccessibleTextRole:
            return accessibleText(entry);
        default:
            return {};
        }
    }

protected:
    [[nodiscard]] virtual QString displayText(const Entry &entry) const = 0;
    [[nodiscard]] virtual QString accessibleText(const Entry &entry) const = 0;

private:
    QList<Entry> m_entries;
};

} // namespace brindlemoor
