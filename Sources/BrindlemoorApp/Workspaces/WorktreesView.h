#pragma once
// The worktrees workspace: every worktree git lists, the one the window shows marked, each with its
// branch and its count of changed files from the last summary refresh, and the buttons to switch
// the window to another worktree or remove it, to add one and to read the summaries again.

#include <QWidget>

#include <memory>

class QLabel;

namespace brindlemoor {

class AppState;
class Confirmer;
class StateObserver;
class WorkspaceRowList;
struct WorktreeInfo;

class WorktreesView final : public QWidget {
    Q_OBJECT
public:
    WorktreesView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);
    ~WorktreesView() override;

    void switchTo(const WorktreeInfo &worktree);
    // Asks first; a worktree is never removed with force.
    void remove(const WorktreeInfo &worktree);

signals:
    // "Add Worktree…": the window presents its sheet.
    void addWorktreeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    [[nodiscard]] QWidget *makeRow(const WorktreeInfo &worktree, bool isCurrent, qint64 dirtyCount, QWidget *parent);

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    QLabel *m_title;
    WorkspaceRowList *m_list;
    StateObserver *m_observer;
};

} // namespace brindlemoor
