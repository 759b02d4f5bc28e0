#pragma once
// Spoken announcements without moving the focus. Qt 6.4 has no announcement event, so the text goes
// to a live status label of the window, whose accessible events a screen reader speaks.

#include "Theme/AnnouncementPriority.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace brindlemoor {

namespace AccessibilityAnnouncer {

// The trimmed text, posted for the element's window (else the active window, else the first visible
// window); nothing for a text of white space only. High interrupts what the reader is saying.
void announce(const QString &text, AnnouncementPriority priority, QWidget *from = nullptr);
// Speaks the text unless it is the last one of the channel; remembers it either way, and speaks
// only while an assistive technology listens. The memory is shared by all windows.
void announceOnce(const QString &text, const QString &channel, AnnouncementPriority priority,
                  QWidget *from = nullptr);
// The audible cue of a refused action, heard with or without a screen reader.
void beep();

// The window's live label, made on first use.
[[nodiscard]] QLabel *liveRegion(QWidget *window);
[[nodiscard]] const QHash<QString, QString> &lastAnnouncedByChannel();
[[nodiscard]] int beepCount();
// Stands in for "a screen reader is running"; tests set it. Default: Qt's accessibility is active.
void setAssistiveTechnologyActiveOverride(int active); // -1 none, 0 off, 1 on

struct Announcement {
    QString text;
    AnnouncementPriority priority = AnnouncementPriority::medium;
    QPointer<QWidget> window; // null when no window was there to speak it
    bool operator==(const Announcement &other) const
    {
        return text == other.text && priority == other.priority && window == other.window;
    }
};

// Keeps what is posted while it lives, starting from an empty channel memory, so that a test does
// not hear what earlier tests announced. One at a time.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
    [[nodiscard]] const QList<Announcement> &announcements() const { return m_announcements; }

private:
    friend void announce(const QString &, AnnouncementPriority, QWidget *);
    QList<Announcement> m_announcements;
};

} // namespace AccessibilityAnnouncer

} // namespace brindlemoor
