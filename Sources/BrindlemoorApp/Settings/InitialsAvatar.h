#pragma once
// The round initials avatar of the identity screens: a circle in the secondary colour with the
// initials centred on it.

#include <QString>
#include <QWidget>

namespace brindlemoor {

class InitialsAvatar final : public QWidget {
    Q_OBJECT
public:
    InitialsAvatar(int diameter, double fontPoints, double fillOpacity, QWidget *parent = nullptr);
    void setInitials(const QString &initials);
    [[nodiscard]] const QString &initials() const { return m_initials; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials = QStringLiteral("?");
    double m_fontPoints;
    double m_fillOpacity;
};

} // namespace brindlemoor
