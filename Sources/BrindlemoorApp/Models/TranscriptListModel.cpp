/*
 * Turns the git command log into a one-column table whose text is built by rowText each time a
 * view asks, so no formatted text is stored. setEntries swaps the whole list inside a model reset,
 * and rowCount and data read from that list.
 */
#include "Models/TranscriptListModel.h"

#include "Models/HeaderTitles.h"

namespace brindlemoor {

void TranscriptListModel::setEntries(QList<GitTranscriptEntry> entries)
{
    // The swap has to sit between the two reset calls, because views must drop their indexes into
    // the old rows.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

QString TranscriptListModel::rowText(const GitTranscriptEntry &entry)
{
    // The duration is rounded to whole milliseconds: a zero exit after 12.6 ms starts with "●
    // [13ms] ".
    QString text = (entry.exitCode != 0 ? QStringLiteral("✕") : QStringLiteral("●")) + QStringLiteral(" [") +
                   QString::asprintf("%.0fms", entry.durationMs) + QStringLiteral("] ") + entry.commandLine();
    if (!entry.stderrSnippet.isEmpty())
        text += QStringLiteral("  — ") + entry.stderrSnippet;
    return text;
}

int TranscriptListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant TranscriptListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerTitle(*this, section, orientation, role, {QStringLiteral("Git Commands")});
}

int TranscriptListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TranscriptListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const GitTranscriptEntry &entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rowText(entry);
    case FailedRole:
        return entry.exitCode != 0;
    default:
        return {};
    }
}

} // namespace brindlemoor
