#pragma once
// Planning an interactive rebase of the current branch before anything runs: the commits oldest
// first, reordered by dragging or the move buttons, each picked, reworded, squashed, fixed up or
// dropped; the message of a reword or of a squash group's commit; and the commits the plan makes. A
// plan the planner refuses says why and cannot start. The window runs the plan.

#include "Sheets/SheetDialog.h"

#include "Rewrite/InteractiveRebasePlanner.h"

#include <QList>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace brindlemoor {

class PlainTextView;

class InteractiveRebaseSheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 900;
    static constexpr int idealWidth = 960;
    static constexpr int minimumHeight = 560;
    static constexpr int idealHeight = 620;

    explicit InteractiveRebaseSheet(InteractiveRebaseRange range, QWidget *parent = nullptr);

    [[nodiscard]] const QList<InteractiveRebaseStep> &steps() const { return m_steps; }
    [[nodiscard]] std::optional<qsizetype> selectedIndex() const;
    // Nothing to rewrite: the commits in their order, each picked or reworded to its own message.
    [[nodiscard]] bool isUnchanged() const;
    // The step whose message the editor edits: the head of the selected step's group, when that
    // group rewords or squashes.
    [[nodiscard]] std::optional<qsizetype> editableMessageIndex() const;
    // A reword's first non-empty line of its new message; otherwise the commit's subject.
    [[nodiscard]] static QString displaySubject(const InteractiveRebaseStep &step);
    // The selected step is what the action buttons, the row's picker and the move buttons change;
    // without a selection they change nothing.
    void selectStep(qsizetype index);
    void setAction(InteractiveRebaseAction action);
    void move(int offset);

    [[nodiscard]] QListWidget *planList() const { return m_plan; }
    [[nodiscard]] QToolButton *moveEarlierButton() const { return m_earlier; }
    [[nodiscard]] QToolButton *moveLaterButton() const { return m_later; }
    [[nodiscard]] QPushButton *actionButton(InteractiveRebaseAction action) const;
    [[nodiscard]] PlainTextView *messageEditor() const { return m_message.editor; }
    [[nodiscard]] QLabel *messageTitle() const { return m_message.title; }
    [[nodiscard]] QLabel *messagePlaceholder() const { return m_message.placeholder; }
    [[nodiscard]] QLabel *messageHint() const { return m_message.hint; }
    [[nodiscard]] QListWidget *previewList() const { return m_preview.list; }
    [[nodiscard]] QLabel *droppedLine() const { return m_preview.dropped; }
    [[nodiscard]] QLabel *problemLine() const { return m_problem; }
    [[nodiscard]] QLabel *captionLine() const { return m_caption; }

signals:
    void startRequested(const QList<InteractiveRebaseStep> &steps);

private:
    QWidget *makePlanColumn();
    QWidget *makeSideColumn();
    void makeFooter();
    // Takes the order of the list's rows after a drag.
    void takeListOrder();
    void showActionMenu(int row, const QPoint &globalPosition);
    void messageEdited(const QString &text);
    void render();
    void renderRows();
    void renderMessageEditor();
    void renderPreview();

    InteractiveRebaseRange m_range;
    QList<InteractiveRebaseStep> m_steps;
    std::optional<QString> m_selection;
    std::optional<qsizetype> m_editedIndex;
    bool m_rendering = false;
    QLabel *m_caption = nullptr;
    QListWidget *m_plan = nullptr;
    QToolButton *m_earlier = nullptr;
    QToolButton *m_later = nullptr;
    QList<QPushButton *> m_actionButtons;
    // The side column's message editor: a placeholder until a reword or squash group is selected.
    struct MessageEditor {
        QLabel *title = nullptr;
        QLabel *placeholder = nullptr;
        PlainTextView *editor = nullptr;
        QLabel *hint = nullptr;
    };
    MessageEditor m_message;
    // The side column's preview of the commits the plan makes, and how many it drops.
    struct ResultPreview {
        QListWidget *list = nullptr;
        QLabel *dropped = nullptr;
    };
    ResultPreview m_preview;
    QWidget *m_problemRow = nullptr;
    QLabel *m_problem = nullptr;
};

} // namespace brindlemoor
