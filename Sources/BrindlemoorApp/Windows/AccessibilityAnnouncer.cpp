/*
 * Puts announcement text into a zero-sized label inside a window and posts accessible events for
 * it, so the focus stays where it is. Callers with repeating messages go through announceOnce,
 * which filters by channel and then hands over to announce; announce picks the window, and
 * liveRegion finds or makes its label. The per-channel memory and the override are shared by the
 * whole process.
 */
#include "Windows/AccessibilityAnnouncer.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace brindlemoor {

namespace {

const QString liveRegionName = QStringLiteral("brindlemoorAnnouncements");
QHash<QString, QString> g_lastByChannel;
int g_activeOverride = -1;

// An override of 0 or 1 decides; a negative one leaves the answer to Qt.
bool assistiveTechnologyActive()
{
    return g_activeOverride >= 0 ? g_activeOverride == 1 : QAccessible::isActive();
}

} // namespace

QLabel *AccessibilityAnnouncer::liveRegion(QWidget *window)
{
    // The label is found again by its object name. Searching direct children only keeps a dialog's
    // label, a grandchild of this window, from being taken for the window's own.
    if (auto *existing = window->findChild<QLabel *>(liveRegionName, Qt::FindDirectChildrenOnly))
        return existing;
    auto *label = new QLabel(window);
    label->setObjectName(liveRegionName);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(QStringLiteral("Announcements"));
    // Present for the accessibility tree, but out of sight: a zero-sized label at the corner.
    label->setGeometry(0, 0, 0, 0);
    label->show();
    return label;
}

void AccessibilityAnnouncer::announce(const QString &text, Priority priority, QWidget *from)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    QWidget *window = from ? from->window() : QApplication::activeWindow();
    if (!window) {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *candidate : windows)
            if (candidate->isVisible()) {
                window = candidate;
                break;
            }
    }
    if (!window)
        return;
    QLabel *label = liveRegion(window);
    label->setText(trimmed);
    label->setAccessibleDescription(trimmed);
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    // An alert interrupts what the reader is saying; a plain change waits its turn.
    if (priority == Priority::high) {
        QAccessibleEvent alert(label, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void AccessibilityAnnouncer::announceOnce(const QString &text, const QString &channel, Priority priority)
{
    const auto last = g_lastByChannel.constFind(channel);
    if (last != g_lastByChannel.cend() && *last == text)
        return;
    // Remembered before the check for a listener, so a text skipped while none was active is not
    // spoken later when it repeats. After "A", "B", a second "A" counts as new, because only the
    // last text is kept.
    g_lastByChannel.insert(channel, text);
    if (assistiveTechnologyActive())
        announce(text, priority);
}

const QHash<QString, QString> &AccessibilityAnnouncer::lastAnnouncedByChannel()
{
    return g_lastByChannel;
}

void AccessibilityAnnouncer::setAssistiveTechnologyActiveOverride(int active)
{
    g_activeOverride = active;
}

} // namespace brindlemoor
