/*
 * Text to be spoken takes one path: a window is picked, its out-of-sight label takes the text, and
 * accessible events make the screen reader notice it. announceOnce stands before that path with a
 * memory per channel that drops repeats, and it goes on to announce only while an assistive
 * technology is active. The memory, the override, the beep count and the recorder are plain
 * globals without a lock, and widgets are touched too, so calls belong on the GUI thread.
 */
#include "Theme/AccessibilityAnnouncer.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace brindlemoor {

namespace {

const QString liveRegionName = QStringLiteral("brindlemoorAnnouncements");
QHash<QString, QString> g_lastByChannel;
int g_activeOverride = -1;
int g_beeps = 0;
AccessibilityAnnouncer::Recorder *g_recorder = nullptr;

bool assistiveTechnologyActive()
{
    // A negative override defers to Qt; 1 means active, and 0 or a number above 1 means inactive.
    return g_activeOverride >= 0 ? g_activeOverride == 1 : QAccessible::isActive();
}

QWidget *speakingWindow(QWidget *from)
{
    if (from)
        return from->window();
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *candidate : windows)
        if (candidate->isVisible() && candidate->isWindow())
            return candidate;
    return nullptr;
}

} // namespace

QLabel *AccessibilityAnnouncer::liveRegion(QWidget *window)
{
    // Direct children only, so the label of a window nested under this one is not taken for its
    // own. The window owns the label and deletes it.
    if (auto *existing = window->findChild<QLabel *>(liveRegionName, Qt::FindDirectChildrenOnly))
        return existing;
    auto *label = new QLabel(window);
    label->setObjectName(liveRegionName);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(QStringLiteral("Announcements"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Present for the accessibility tree, but out of sight: a zero-sized label at the corner.
    label->setGeometry(0, 0, 0, 0);
    label->show();
    return label;
}

void AccessibilityAnnouncer::announce(const QString &text, AnnouncementPriority priority, QWidget *from)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    QWidget *window = speakingWindow(from);
    // Recorded before the window is checked, so an announcement without a window is kept as well.
    if (g_recorder)
        g_recorder->m_announcements.append({trimmed, priority, window});
    if (!window) {
        // Nothing on screen to read it from: the application itself carries the event.
        QAccessibleEvent alert(qApp, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        return;
    }
    QLabel *label = liveRegion(window);
    label->setText(trimmed);
    label->setAccessibleDescription(trimmed);
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    // An alert interrupts what the reader is saying; a plain change waits its turn.
    if (priority == AnnouncementPriority::high) {
        QAccessibleEvent alert(label, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void AccessibilityAnnouncer::announceOnce(const QString &text, const QString &channel, AnnouncementPriority priority,
                                          QWidget *from)
{
    const auto last = g_lastByChannel.constFind(channel);
    if (last != g_lastByChannel.cend() && *last == text)
        return;
    // Stored before the listener check: a text first given while nobody listens stays silent when
    // repeated later, until another text has replaced it in the channel.
    g_lastByChannel.insert(channel, text);
    if (assistiveTechnologyActive())
        announce(text, priority, from);
}

void AccessibilityAnnouncer::beep()
{
    ++g_beeps;
    QApplication::beep();
}

const QHash<QString, QString> &AccessibilityAnnouncer::lastAnnouncedByChannel()
{
    return g_lastByChannel;
}

int AccessibilityAnnouncer::beepCount()
{
    return g_beeps;
}

void AccessibilityAnnouncer::setAssistiveTechnologyActiveOverride(int active)
{
    g_activeOverride = active;
}

AccessibilityAnnouncer::Recorder::Recorder()
{
    Q_ASSERT(!g_recorder);
    // Only the channel memory starts afresh; the beep count and the override carry over.
    g_lastByChannel.clear();
    g_recorder = this;
}

AccessibilityAnnouncer::Recorder::~Recorder()
{
    g_recorder = nullptr;
}

} // namespace brindlemoor
