#pragma once
// The lower part of the home's sidebar above its footer: the newest running activity with its
// progress and the number of others, else the last error with its dismiss button, else the short-lived
// completion message; nothing at all, not even its divider, when there is nothing to report.

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace brindlemoor {

class AppState;
class ElidedLabel;

class HomeStatusArea final : public QWidget {
    Q_OBJECT
public:
    enum class Line { none, activity, error, message };

    explicit HomeStatusArea(AppState &state, QWidget *parent = nullptr);
    void refresh();

    [[nodiscard]] Line shownLine() const { return m_line; }
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] QProgressBar *progressBar() const { return m_progress; }
    [[nodiscard]] QToolButton *dismissButton() const { return m_dismiss; }

protected:
    void changeEvent(QEvent *event) override;

private:
    AppState &m_state;
    Line m_line = Line::none;
    QLabel *m_icon = nullptr;
    ElidedLabel *m_text = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_dismiss = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace brindlemoor
