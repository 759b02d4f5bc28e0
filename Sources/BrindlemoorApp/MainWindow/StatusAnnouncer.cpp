/*
 * Passes a status text to assistive technology through a one-pixel label and an accessibility
 * event, unless its channel said the same last.
 */
#include "MainWindow/StatusAnnouncer.h"

#include <QAccessible>

namespace brindlemoor {

StatusAnnouncer::StatusAnnouncer(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAccessibleName(QStringLiteral("Status announcement"));
    // Present for assistive technology, invisible on screen.
    setFixedSize(1, 1);
}

bool StatusAnnouncer::announceOnce(const QString &text, const QString &channel, AnnouncementPriority priority)
{
    // value() gives an empty string for an unknown channel, so contains() is what lets a channel's
    // first text through when it is empty.
    if (m_lastByChannel.value(channel) == text && m_lastByChannel.contains(channel))
        return false;
    m_lastByChannel.insert(channel, text);
    m_announcements.append({text, channel, priority});
    setText(text);
    setAccessibleDescription(text);
    QAccessibleEvent event(this, priority == AnnouncementPriority::high ? QAccessible::Alert : QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    return true;
}

} // namespace brindlemoor
