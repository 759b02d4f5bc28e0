#pragma once
// The round initials avatar of the identity screens and the commit inspector: a circle in the
// secondary colour with the initials centred on it.

#include <QFont>
#include <QString>
#include <QWidget>

namespace brindlemoor {

class InitialsAvatar final : public QWidget {
    Q_OBJECT
public:
    InitialsAvatar(int diameter, double fontPoints, double fillOpacity, QWidget *parent = nullptr);
    void setInitials(const QString &initials);
    // The initials' weight and opacity; demi-bold at 85 % unless set.
    void setTextStyle(QFont::Weight weight, double opacity);
    [[nodiscard]] const QString &initials() const { return m_initials; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials = QStringLiteral("?");
    double m_fontPoints;
    double m_fillOpacity;
    QFont::Weight m_weight = QFont::DemiBold;
    double m_textOpacity = 0.85;
};

} // namespace brindlemoor
