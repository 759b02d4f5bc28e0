#pragma once
// The strip at the top of the stash list that saves the working copy as a new stash: an optional
// message, whether untracked files go along and whether the index is kept, and how many changes
// there are to save. The message clears as a save starts; the options stay for the window's life.

#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace brindlemoor {

class AppState;
class FieldBox;
class StashActionButton;

class StashComposer final : public QWidget {
    Q_OBJECT
public:
    explicit StashComposer(AppState &state, QWidget *parent = nullptr);

    // The number of changed paths of the last status; 0 without one.
    [[nodiscard]] qint64 changeCount() const;
    // Saves with the message and options shown now; nothing when there is nothing to save.
    void save();

    [[nodiscard]] QLineEdit *messageField() const { return m_message; }
    [[nodiscard]] StashActionButton *saveButton() const { return m_save; }
    [[nodiscard]] QCheckBox *untrackedBox() const { return m_untracked; }
    [[nodiscard]] QCheckBox *keepIndexBox() const { return m_keepIndex; }
    [[nodiscard]] QLabel *badge() const { return m_badge; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();

    AppState &m_state;
    FieldBox *m_box = nullptr;
    QLineEdit *m_message = nullptr;
    StashActionButton *m_save = nullptr;
    QCheckBox *m_untracked = nullptr;
    QCheckBox *m_keepIndex = nullptr;
    QLabel *m_badge = nullptr;
};

} // namespace brindlemoor
