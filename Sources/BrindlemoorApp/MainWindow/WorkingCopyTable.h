#pragma once
// The working copy's file list: a table over WorkingCopyModel painted by one delegate (checkbox,
// status badges, icon and name), which stages and unstages through the state's action path, loads
// the diff of the file the user selects, keeps the selected file selected across refreshes, and
// runs the file commands of its context menu.

#include "Commands/CommandContext.h"

#include "Git/GitStatusParser.h"
#include "State/SafetyConfirmations.h"
#include "Support/Confirmer.h"

#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

namespace brindlemoor {

class AppState;
class StateObserver;
class WorkingCopyModel;
class WorkingCopyPreview;

// The table itself: Space (Shift too, no other modifier) and Return go to its owner, and so does a
// context menu: of the row under the pointer, or from the menu key and Shift+F10 of the current row.
class WorkingCopyTableView final : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

signals:
    void spacebarPressed();
    void returnPressed();
    // `row` may be -1 (no row there); `globalPos` is where the menu opens.
    void menuRequested(int row, QPoint globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void requestMenuAtCurrentRow();
};

// Paints both columns; a click on a row's checkbox is reported, never applied here.
class WorkingCopyRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Where the checkbox of a status cell is drawn.
    [[nodiscard]] static QRect checkboxRect(const QStyleOptionViewItem &option, const QWidget *widget);

    void setNameFont(const QFont &font) { m_nameFont = font; }
    void setElideMode(Qt::TextElideMode mode) { m_elide = mode; }

signals:
    void checkboxClicked(int row);

private:
    void paintStatus(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintName(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    QFont m_nameFont;
    Qt::TextElideMode m_elide = Qt::ElideMiddle;
};

// It carries out itself the menu's commands that ask with its questions or open through its file
// opener; the registry runs the others over the state.
class WorkingCopyTable final : public QWidget, private CommandWindow {
    Q_OBJECT
public:
    WorkingCopyTable(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);
    ~WorkingCopyTable() override;

    [[nodiscard]] WorkingCopyTableView *view() const { return m_view; }
    [[nodiscard]] WorkingCopyModel *model() const { return m_model; }
    [[nodiscard]] WorkingCopyPreview *preview() const { return m_preview; }

    // Rows from the status and the filter; the selected entry selected again (nothing loads).
    void reloadWorkingCopyUI();
    // The checkbox of a row: stages or unstages the file, asking first for a conflicted one.
    void toggleCheckbox(int row);
    void toggleStagingForEntry(const WorkingTreeEntry &entry);
    [[nodiscard]] static Alert markResolvedAlert(const QString &path);
    void handleSpacebar();
    // Double-click or Return: what the preferences say a double-click does.
    void activateRow(int row);
    // Previews the files in the program's own window; the same files again close it.
    void showPreview(const QList<WorkingTreeEntry> &entries);
    // The context menu opened on a row, for the selected rows when it is one of them; nothing for
    // a row outside the table. The caller owns it.
    [[nodiscard]] QMenu *makeContextMenu(int row, QWidget *parent);
    // Runs a command of that menu on what its item carries.
    void run(CommandId id, const CommandPayload &payload);

    // The file commands' questions.
    [[nodiscard]] static Alert discardAlert(const QList<WorkingTreeEntry> &entries);
    [[nodiscard]] static Alert unrecoverableDiscardAlert(const QStringList &largeFiles);
    [[nodiscard]] static Alert trashAlert(const QStringList &files);
    [[nodiscard]] static Alert stashFilesAlert(const QList<WorkingTreeEntry> &entries);
    // An alert with a one-line text field; answers the button and the field's text.
    using TextPrompt = std::function<void(const Alert &alert, const QString &placeholder,
                                          std::function<void(int button, const QString &text)> answered)>;
    void setTextPrompt(TextPrompt prompt) { m_textPrompt = std::move(prompt); }
    // How files are opened and shown in the file manager: the desktop's unless replaced.
    void setFileOpener(SafetyConfirmations::FileOpener opener) { m_fileOpener = std::move(opener); }
    // Row height, fonts and truncation from the preferences.
    void applyPreferences();

private:
    void selectionChanged(const QItemSelection &selected);
    [[nodiscard]] QList<WorkingTreeEntry> selectedEntries() const;
    void openMenu(int row, QPoint globalPos);
    // The discard asks first: always when undo could not bring a file back, else as the
    // preferences say.
    void discardEntries(const QList<WorkingTreeEntry> &entries);
    void moveFilesToTrash(const QStringList &files);
    void stashEntries(const QList<WorkingTreeEntry> &entries);
    void perform(CommandId id, const CommandPayload &payload) override;
    [[nodiscard]] bool isWorkspaceSidebarCollapsed() const override { return false; }
    QWidget &widget() override { return *this; }
    void selectSection(const WorkspaceSection &section) override;
    void showStatusNow() override {}
    [[nodiscard]] CommitDiffPane *makeCommitDiffPane() override;
    [[nodiscard]] DiagnosticsEnvironment diagnosticsEnvironment() const override;

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    WorkingCopyTableView *m_view;
    WorkingCopyModel *m_model;
    WorkingCopyRowDelegate *m_delegate;
    StateObserver *m_observer = nullptr;
    WorkingCopyPreview *m_preview = nullptr;
    TextPrompt m_textPrompt;
    SafetyConfirmations::FileOpener m_fileOpener;
    bool m_isSyncingSelection = false;
    CommandContext m_commands;
};

} // namespace brindlemoor
