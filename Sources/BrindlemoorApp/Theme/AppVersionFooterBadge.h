#pragma once
// The version badge of the footers: the running version, or once a check has found a newer one, an
// offer of that version. It follows the window's update checks as they report.

#include <QPointer>
#include <QToolButton>

namespace brindlemoor {

class AppState;

class AppVersionFooterBadge final : public QToolButton {
    Q_OBJECT
public:
    // The home's and the services hub's capsule, or the workspace sidebar's plain title.
    enum class Style { capsule, sidebar };

    AppVersionFooterBadge(AppState &state, Style style, QWidget *parent = nullptr);

signals:
    // Pressed while no update is known.
    void updateSettingsRequested();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void pressed();
    void setSheet(const QString &sheet);
    void watchParent();

    AppState &m_state;
    Style m_style;
    bool m_refreshing = false;
    QPointer<QWidget> m_watchedParent;
};

} // namespace brindlemoor
