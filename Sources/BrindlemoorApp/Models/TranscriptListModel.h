#pragma once
// The rows of the git command log: one per transcript entry, oldest first, each a marker, the
// duration, the command line and any error output.

#include "Git/GitTranscript.h"

#include <QAbstractTableModel>

namespace brindlemoor {

class TranscriptListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { FailedRole = Qt::UserRole + 1 };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every row.
    void setEntries(QList<GitTranscriptEntry> entries);

    // "●" or "✕" for a non-zero exit, " [", the milliseconds, "] ", the command line, "  — " and the
    // error output when there is some.
    [[nodiscard]] static QString rowText(const GitTranscriptEntry &entry);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<GitTranscriptEntry> m_entries;
};

} // namespace brindlemoor
