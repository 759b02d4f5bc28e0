/*
 * Records the newest text on each call, but changes the label and raises accessibility events only
 * while QAccessible reports an active client.
 */
#include "DiffViews/DiffAnnouncer.h"

#include <QAccessible>
#include <QApplication>

namespace brindlemoor {

DiffAnnouncer::DiffAnnouncer(QWidget *parent) : QLabel(parent)
{
    setAccessibleName(QStringLiteral("Status"));
    setTextFormat(Qt::PlainText);
    // Present to the accessibility tree but not drawn: the views paint their own rows.
    setGeometry(0, 0, 1, 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiffAnnouncer::announce(const QString &text, AnnouncementPriority priority)
{
    m_last = text;
    if (!QAccessible::isActive())
        return;
    setText(text);
    setAccessibleName(text);
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    // Both priorities send the name change; high adds an alert after it, by which time the label
    // already holds the new text.
    if (priority == AnnouncementPriority::high) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void DiffAnnouncer::beep()
{
    ++m_beeps;
    QApplication::beep();
}

} // namespace brindlemoor
