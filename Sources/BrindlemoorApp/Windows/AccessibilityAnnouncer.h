#pragma once
// Spoken announcements without moving the focus. Qt 6.4 has no announcement event, so the text goes
// to a live status label of the window, whose accessible events a screen reader speaks.

#include <QHash>
#include <QString>

class QLabel;
class QWidget;

namespace brindlemoor {

namespace AccessibilityAnnouncer {

enum class Priority { low = 10, medium = 50, high = 90 };

// The trimmed text, posted for the element's window (else the active window, else the first window);
// nothing for a text of white space only.
void announce(const QString &text, Priority priority, QWidget *from = nullptr);
// Speaks the text unless it is the last one of the channel; remembers it either way, and speaks
// only while an assistive technology listens.
void announceOnce(const QString &text, const QString &channel, Priority priority);

// The window's live label, made on first use.
[[nodiscard]] QLabel *liveRegion(QWidget *window);
[[nodiscard]] const QHash<QString, QString> &lastAnnouncedByChannel();
// Stands in for "a screen reader is running"; tests set it. Default: Qt's accessibility is active.
void setAssistiveTechnologyActiveOverride(int active); // -1 none, 0 off, 1 on

} // namespace AccessibilityAnnouncer

} // namespace brindlemoor
