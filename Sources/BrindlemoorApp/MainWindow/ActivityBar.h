#pragma once
// The strip at the bottom of the sidebar: the running activity with its progress, the last error with
// a dismiss button and its whole text wrapped, or the completion message; hidden while there is
// nothing to show. A click on it (or Space on it) toggles the git command log.

#include "MainWindow/WindowStatusTexts.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace brindlemoor {

class ActivityBar final : public QWidget {
    Q_OBJECT
public:
    explicit ActivityBar(QWidget *parent = nullptr);

    void present(const ActivityBarContent &content);
    [[nodiscard]] const ActivityBarContent &content() const { return m_content; }

    [[nodiscard]] QLabel *label() const { return m_label; }
    [[nodiscard]] QLabel *countLabel() const { return m_countLabel; }
    [[nodiscard]] QLabel *icon() const { return m_icon; }
    [[nodiscard]] QToolButton *dismissButton() const { return m_dismiss; }
    [[nodiscard]] QProgressBar *progress() const { return m_progress; }

signals:
    void toggleRequested();
    void dismissRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColours();
    // Long titles end in "…" rather than being cut at the edge; an error wraps onto as many lines
    // as it needs, up to a limit, and the strip grows to hold them, so git's reason can be read.
    void fitLabel();

    ActivityBarContent m_content;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_countLabel = nullptr;
    QToolButton *m_dismiss = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace brindlemoor
