#include "FocusWalk.h"

#include <QAccessible>
#include <QTest>
#include <QWidget>

namespace brindlemoor::test {

QList<QWidget *> tabWalk(QWidget *start, bool backwards, int limit)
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
        visited.append(window->focusWidget());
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

QStringList focusWalkFaults(QWidget *start, const QList<QWidget *> &walk)
{
    QStringList faults;
    QWidget *previous = start;
    for (QWidget *widget : walk) {
        if (!widget) {
            faults.append(QStringLiteral("the focus left the window after ") + describeFocus(previous));
            break;
        }
        if (widget == previous && widget != start)
            faults.append(QStringLiteral("Tab stays on ") + describeFocus(widget));
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
            faults.append(QStringLiteral("hidden or empty control takes the focus: ") + describeFocus(widget));
        const QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(widget);
        if (!reader || reader->text(QAccessible::Name).trimmed().isEmpty())
            faults.append(QStringLiteral("unnamed control takes the focus: ") + describeFocus(widget));
        previous = widget;
    }
    if (walk.isEmpty() || walk.last() != start)
        faults.append(QStringLiteral("the focus does not come back to ") + describeFocus(start));
    faults.removeDuplicates();
    return faults;
}

QStringList focusChainFaults(QWidget *start)
{
    QStringList faults;
    for (const bool backwards : {false, true}) {
        const QList<QWidget *> walk = tabWalk(start, backwards);
        for (const QString &fault : focusWalkFaults(start, walk))
            faults.append(QString::fromLatin1(backwards ? "Shift+Tab: " : "Tab: ") + fault);
    }
    return faults;
}

} // namespace brindlemoor::test
