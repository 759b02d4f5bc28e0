#pragma once
// The submodules block of the repository settings: the submodules of the open repository with their
// state, the buttons that initialize, update and re-sync them (all or one) and the one that opens a
// submodule as a repository of its own. It loads nothing itself: the settings section's switch does.

#include <QGroupBox>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brindlemoor {

class AppState;
class StateObserver;
struct SubmoduleEntry;

class SubmodulesSection final : public QGroupBox {
    Q_OBJECT
public:
    explicit SubmodulesSection(AppState &state, QWidget *parent = nullptr);
    ~SubmodulesSection() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    [[nodiscard]] QWidget *makeRow(const SubmoduleEntry &entry, QWidget *parent);

    AppState &m_state;
    QLabel *m_title;
    QList<QPushButton *> m_headerButtons;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rows;
    QList<SubmoduleEntry> m_shown;
    bool m_rendered = false;
    StateObserver *m_observer;
};

} // namespace brindlemoor
