#pragma once
// Speaks short texts to screen-reader users from a view: the text goes into a live status label
// whose accessible name and value change, which AT-SPI readers announce (Qt has no announcement
// event). Refusals also beep, whether a reader runs or not.

#include "Models/WindowStatusTexts.h"

#include <QLabel>
#include <QString>

namespace brindlemoor {

class DiffAnnouncer final : public QLabel {
    Q_OBJECT
public:
    explicit DiffAnnouncer(QWidget *parent);

    // Only while an assistive technology listens; `lastAnnouncement` records it either way for tests.
    void announce(const QString &text, AnnouncementPriority priority);
    void beep();

    [[nodiscard]] const QString &lastAnnouncement() const { return m_last; }
    [[nodiscard]] int beepCount() const { return m_beeps; }

private:
    QString m_last;
    int m_beeps = 0;
};

} // namespace brindlemoor
