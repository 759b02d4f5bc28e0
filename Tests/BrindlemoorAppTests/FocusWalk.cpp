/*
 * Presses Tab or Shift+Tab in a window with simulated key events and reports where the focus goes
 * and what is wrong there. tabWalk drives the presses, lets the window settle after each one and
 * hands the focused widget to a callback. focusWalkFaults passes a callback that judges each
 * widget at that moment, then checks that the walk ended at its start. focusChainFaults does this
 * in both directions and puts the keys pressed before each fault.
 */
#include "FocusWalk.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace brindlemoor::test {

QList<QWidget *> tabWalk(QWidget *start, bool backwards, int limit, const std::function<void(QWidget *)> &onFocus)
{
    QWidget *window = start->window();
    start->setFocus(Qt::OtherFocusReason);
    QList<QWidget *> visited;
    for (int press = 0; press < limit; ++press) {
        QWidget *focus = window->focusWidget();
        if (!focus)
            break;
        if (backwards)
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(focus, Qt::Key_Tab);
        // As between a person's presses, the window renders and lays out what the press showed.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        // This may be null when the press lost the focus. The callback still sees the null, and
        // the next pass ends the walk.
        visited.append(window->focusWidget());
        if (onFocus)
            onFocus(visited.last());
        if (visited.last() == start)
            break;
    }
    return visited;
}

QString describeFocus(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" \"") + widget->accessibleName() + QLatin1Char('"');
    return text;
}

QStringList focusWalkFaults(QWidget *start, bool backwards)
{
    QStringList faults;
    QWidget *previous = start;
    bool left = false;
    // Each control is judged while it has the focus: what it looks like later says nothing.
    const QList<QWidget *> walk = tabWalk(start, backwards, 300, [&](QWidget *widget) {
        if (left)
            return;
        if (!widget) {
            faults.append(QStringLiteral("the focus left the window after ") + describeFocus(previous));
            left = true;
            return;
        }
        // A first press that stays on `start` is no fault: the walk has come back and ends there.
        if (widget == previous && widget != start)
            faults.append(QStringLiteral("Tab stays on ") + describeFocus(widget));
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
            faults.append(QStringLiteral("hidden or empty control takes the focus: ") + describeFocus(widget));
        const QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(widget);
        if (!reader || reader->text(QAccessible::Name).trimmed().isEmpty())
            faults.append(QStringLiteral("unnamed control takes the focus: ") + describeFocus(widget));
        previous = widget;
    });
    // A lost focus and a used-up press limit both end here, so losing the focus gives two faults.
    if (walk.isEmpty() || walk.last() != start)
        faults.append(QStringLiteral("the focus does not come back to ") + describeFocus(start));
    // A trap repeats the same line for each press up to the limit; one is enough.
    faults.removeDuplicates();
    return faults;
}

QStringList focusChainFaults(QWidget *start)
{
    QStringList faults;
    for (const bool backwards : {false, true}) {
        for (const QString &fault : focusWalkFaults(start, backwards))
            faults.append(QString::fromLatin1(backwards ? "Shift+Tab: " : "Tab: ") + fault);
    }
    return faults;
}

} // namespace brindlemoor::test
