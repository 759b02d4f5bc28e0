#pragma once
// The rows of the command palette: the commands the query matches, best first, with the highlighted
// and the hovered row. The commands are prepared for matching once, when the palette opens, so each
// keystroke only scores them.

#include "Palette/PaletteCommand.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace brindlemoor {

namespace FuzzyMatcher {
class PreparedEntries;
}

class CommandPaletteModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        subtitleRole = Qt::UserRole,
        shortcutRole,
        systemImageRole,
        selectedRole,
        hoveredRole,
    };

    explicit CommandPaletteModel(QList<PaletteCommand> commands, QObject *parent = nullptr);
    ~CommandPaletteModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    // The query as typed; the rows follow it and the highlight goes back to the first row.
    void setQuery(const QString &query);
    [[nodiscard]] const QString &query() const { return m_query; }

    [[nodiscard]] const PaletteCommand &commandAt(int row) const;
    [[nodiscard]] QStringList shownTitles() const;

    [[nodiscard]] int selectedIndex() const { return m_selectedIndex; }
    // Moves the highlight by one row without wrapping; nothing moves while no row is shown.
    void moveSelection(int step);
    void setSelectedIndex(int row);
    [[nodiscard]] std::optional<int> hoveredIndex() const { return m_hoveredIndex; }
    void setHoveredIndex(std::optional<int> row);
    // The highlighted command, or the last row where the highlight lies past it; none without rows.
    [[nodiscard]] std::optional<PaletteCommand> selectedCommand() const;

signals:
    void selectedIndexChanged(int row);

private:
    void recomputeFiltered();
    void rowChanged(std::optional<int> row);

    QList<PaletteCommand> m_commands;
    std::unique_ptr<FuzzyMatcher::PreparedEntries> m_prepared;
    std::vector<int> m_filtered; // positions in m_commands, in display order
    QString m_query;
    int m_selectedIndex = 0;
    std::optional<int> m_hoveredIndex;
};

} // namespace brindlemoor
