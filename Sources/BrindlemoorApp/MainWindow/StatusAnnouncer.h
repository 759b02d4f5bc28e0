#pragma once
// Spoken status announcements: Qt has no announcement call, so a text is set on a hidden live-region
// label and an accessibility event is sent for it. A text equal to the last one of its channel is
// dropped.

#include "Models/WindowStatusTexts.h"

#include <QHash>
#include <QLabel>

namespace brindlemoor {

class StatusAnnouncer final : public QLabel {
    Q_OBJECT
public:
    explicit StatusAnnouncer(QWidget *parent = nullptr);

    struct Announcement {
        QString text;
        QString channel;
        AnnouncementPriority priority = AnnouncementPriority::medium;
        bool operator==(const Announcement &) const = default;
    };

    // False when the text repeats the channel's last one.
    bool announceOnce(const QString &text, const QString &channel, AnnouncementPriority priority);
    [[nodiscard]] const QList<Announcement> &announcements() const { return m_announcements; }

private:
    QHash<QString, QString> m_lastByChannel;
    QList<Announcement> m_announcements;
};

} // namespace brindlemoor
