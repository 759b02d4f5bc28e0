/*
 * Turns a fixed list of commands and a typed query into rows for a Qt list view. The commands keep
 * their places after construction; a new query only rebuilds m_filtered, and data(), commandAt()
 * and selectedCommand() look commands up through it. Highlight and hover are row numbers in that
 * filtered order, so they name a place on screen rather than a particular command. Changing either
 * repaints just the old and new rows, while a new query resets the whole model.
 */
#include "Palette/CommandPaletteModel.h"

#include "Text/FuzzyMatcher.h"

#include <algorithm>
#include <utility>

namespace brindlemoor {

CommandPaletteModel::CommandPaletteModel(QList<PaletteCommand> commands, QObject *parent)
    : QAbstractListModel(parent), m_commands(std::move(commands)),
      m_prepared(std::make_unique<FuzzyMatcher::PreparedEntries>())
{
    // Entries are appended in list order, so prepared entry i belongs to m_commands[i].
    // recomputeFiltered() scores by that shared position, so the two must stay in step.
    m_prepared->reserve(m_commands.size());
    for (const PaletteCommand &command : std::as_const(m_commands))
        m_prepared->append(command.title, command.subtitle, command.keywords);
    recomputeFiltered();
}

CommandPaletteModel::~CommandPaletteModel() = default;

int CommandPaletteModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_filtered.size());
}

QVariant CommandPaletteModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_filtered.size()))
        return {};
    const PaletteCommand &command = commandAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return command.title;
    case Qt::AccessibleTextRole: {
        QString text = command.title;
        if (!command.subtitle.isEmpty())
            text += QStringLiteral(", ") + command.subtitle;
        if (!command.shortcut.isEmpty())
            text += QStringLiteral(", ") + command.shortcut;
        return text;
    }
    case Qt::ToolTipRole:
        return command.subtitle.isEmpty() ? command.title : command.title + QLatin1Char('\n') + command.subtitle;
    case subtitleRole:
        return command.subtitle;
    case shortcutRole:
        return command.shortcut;
    case systemImageRole:
        return command.systemImage;
    case selectedRole:
        return index.row() == m_selectedIndex;
    case hoveredRole:
        return m_hoveredIndex == index.row();
    default:
        return {};
    }
}

void CommandPaletteModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    // The reset runs while m_selectedIndex still holds the old row, so modelReset listeners can
    // see a highlight past the last row. If it was 0 already, selectedIndexChanged does not
    // follow.
    m_query = query;
    recomputeFiltered();
    setSelectedIndex(0);
}

void CommandPaletteModel::recomputeFiltered()
{
    beginResetModel();
    m_filtered.clear();
    const FuzzyMatcher::PreparedQuery prepared(m_query.trimmed());
    if (prepared.isBlank()) {
        m_filtered.resize(m_commands.size());
        for (int i = 0; i < int(m_filtered.size()); ++i)
            m_filtered[i] = i;
    } else {
        // Pairs of score and position, highest score first. Scores 5, 9 and 5 at positions 0, 1
        // and 2 give the rows 1, 0, 2.
        std::vector<std::pair<qint64, int>> kept;
        for (int i = 0; i < int(m_commands.size()); ++i) {
            if (const std::optional<qint64> score = m_prepared->score(prepared, i))
                kept.emplace_back(*score, i);
        }
        // Equal scores keep the list's order.
        std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        m_filtered.reserve(kept.size());
        for (const auto &entry : kept)
            m_filtered.push_back(entry.second);
    }
    endResetModel();
}

const PaletteCommand &CommandPaletteModel::commandAt(int row) const
{
    return m_commands.at(m_filtered.at(size_t(row)));
}

QStringList CommandPaletteModel::shownTitles() const
{
    QStringList titles;
    titles.reserve(qsizetype(m_filtered.size()));
    for (const int position : m_filtered)
        titles.append(m_commands.at(position).title);
    return titles;
}

void CommandPaletteModel::moveSelection(int step)
{
    if (m_filtered.empty())
        return;
    // With three rows and row 2 highlighted, a step of 1 clamps 3 back to 2, and
    // setSelectedIndex() then returns without a signal.
    setSelectedIndex(std::clamp(m_selectedIndex + step, 0, int(m_filtered.size()) - 1));
}

void CommandPaletteModel::setSelectedIndex(int row)
{
    row = std::max(row, 0);
    // The new value is stored before any signal goes out, because views answer dataChanged by
    // asking data() which row is selected.
    const int previous = std::exchange(m_selectedIndex, row);
    if (previous == row)
        return;
    rowChanged(previous);
    rowChanged(row);
    emit selectedIndexChanged(row);
}

void CommandPaletteModel::setHoveredIndex(std::optional<int> row)
{
    const std::optional<int> previous = std::exchange(m_hoveredIndex, row);
    if (previous == row)
        return;
    rowChanged(previous);
    rowChanged(row);
}

std::optional<PaletteCommand> CommandPaletteModel::selectedCommand() const
{
    if (m_filtered.empty())
        return std::nullopt;
    return commandAt(std::min(m_selectedIndex, int(m_filtered.size()) - 1));
}

void CommandPaletteModel::rowChanged(std::optional<int> row)
{
    // The previous row may have been filtered away by now, and the hovered row may be none;
    // neither has anything to repaint.
    if (row && *row >= 0 && *row < int(m_filtered.size()))
        emit dataChanged(index(*row), index(*row), {selectedRole, hoveredRole});
}

} // namespace brindlemoor
