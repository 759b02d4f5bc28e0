#pragma once
// The history table: the display rows of the history list model painted by the history row delegate
// (group headers, commit rows, the load-more row), only commit rows selectable, the next page asked
// for when the view is scrolled near its end. It re-reads the state only when told to (the state's
// history callback) and hands the delegate what it paints from then on, so nothing is read from git
// or the settings while painting.

#include <QTableView>

#include <optional>

class QWidget;

namespace brindlemoor {

class AppState;
class HistoryListModel;
class HistoryRowDelegate;

class HistoryTable final : public QTableView {
    Q_OBJECT
public:
    // The next page is asked for this far before the end of the table.
    static constexpr int pagingThreshold = 560;

    explicit HistoryTable(AppState &state, QWidget *parent = nullptr);
    ~HistoryTable() override;

    // Brings the rows up to date with the state: appends a further page, rebuilds otherwise.
    void reloadHistoryUI();

    [[nodiscard]] HistoryListModel *historyModel() const;
    [[nodiscard]] HistoryRowDelegate *rowDelegate() const { return m_delegate; }
    // The table's selected row, if any.
    [[nodiscard]] std::optional<int> selectedRow() const;
    // The widget of the load-more row while it exists (a button, or the spinner while loading); made
    // now if it is not yet.
    [[nodiscard]] QWidget *loadMoreCell();
    [[nodiscard]] bool isSyncingSelection() const { return m_syncingSelection; }
    // The text a screen reader says for the selected commit row.
    [[nodiscard]] QString selectedRowDescription() const;

signals:
    // The context menu of the selected commit, at a global position: asked by the mouse on a commit
    // row, which it selects first, or by the keyboard (the menu key, Shift+F10) at the current row.
    void commitMenuRequested(const QPoint &globalPosition);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    // A click on a header or the load-more row leaves the selection as it was.
    [[nodiscard]] QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                                       const QEvent *event) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyRowHeights(bool rebuilt, int firstNewRow);
    // Makes the row's cell once the table has painted rows, or for a load-more row in view.
    void placeLoadMoreCell(bool now = false);
    QWidget *makeHistoryLoadMoreCell();
    void historyScrollDidChange();
    void selectionDidChange();
    void selectDisplayRow(int row);
    void requestMenuAtCurrentRow();
    // Selects the row, so the history knows the commit the menu is for; nothing on a header or the
    // load-more row.
    void requestMenu(int row, const QPoint &globalPosition);
    // Shows the state's selected commit as the selected row when it is listed.
    void followSelectedCommit();
    [[nodiscard]] int commitHeight() const;
    void saveRowsSize();

    AppState &m_state;
    HistoryListModel *m_model = nullptr;
    HistoryRowDelegate *m_delegate = nullptr;
    bool m_syncingSelection = false;
    bool m_rowsPainted = false;
    // Set while rows and heights change, so the scroll bar's moves then are not taken for scrolling.
    bool m_inLayout = false;
};

} // namespace brindlemoor
