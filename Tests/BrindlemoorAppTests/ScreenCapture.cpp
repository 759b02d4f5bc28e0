#include "ScreenCapture.h"

#include "Theme/AppTheme.h"
#include "Theme/SharedWidgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSplitterHandle>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brindlemoor::test {

void applyScreenAppearance(ScreenAppearance appearance)
{
    applyAppTheme(ThemeAppearance{appearance == ScreenAppearance::dark, false});
}

QStringList saveScreens(QWidget &widget, const QString &name, QSize size)
{
    const QString folder = QStringLiteral(BRINDLEMOOR_SCREENS_DIR);
    QDir().mkpath(folder);
    QStringList written;
    for (const ScreenAppearance appearance : {ScreenAppearance::light, ScreenAppearance::dark}) {
        applyScreenAppearance(appearance);
        widget.resize(size);
        widget.show();
        QApplication::processEvents();
        QApplication::processEvents();
        const QString path = QStringLiteral("%1/%2-%3x%4-%5.png")
                                 .arg(folder, name)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(appearance == ScreenAppearance::dark ? QStringLiteral("dark")
                                                                           : QStringLiteral("light"));
        // No pointer rests on the screen: the button under it would show its hover frame.
        for (QWidget *child : widget.findChildren<QWidget *>())
            child->setAttribute(Qt::WA_UnderMouse, false);
        widget.setAttribute(Qt::WA_UnderMouse, false);
        if (widget.grab().save(path))
            written.append(path);
    }
    applyScreenAppearance(ScreenAppearance::light);
    return written;
}

namespace {

QString describe(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
        name += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
    else if (const auto *label = qobject_cast<const QLabel *>(widget); label && !label->text().isEmpty())
        name += QStringLiteral(" \"") + label->text().left(40) + QLatin1Char('"');
    else if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" [") + widget->accessibleName() + QLatin1Char(']');
    return name;
}

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

bool isShown(const QWidget *widget)
{
    return widget->isVisible() && !widget->isWindow() && !widget->geometry().isEmpty();
}

// A text cut by the room its widget has: a button narrower than its text needs, a one-line label
// narrower than its text.
std::optional<QString> cutText(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        // A link elides its own text in the middle.
        if (button->text().isEmpty() || qobject_cast<const LinkButton *>(button))
            return std::nullopt;
        if (const auto *tool = qobject_cast<const QToolButton *>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return std::nullopt;
        const int needed = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
        if (button->width() < needed + 4)
            return QStringLiteral("%1 is %2 wide for a text of %3").arg(describe(widget)).arg(button->width()).arg(needed);
        return std::nullopt;
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            label->text().contains(QLatin1Char('\n')))
            return std::nullopt;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        const int room = label->contentsRect().width() - 2 * label->margin() - label->indent();
        if (room < needed)
            return QStringLiteral("%1 has %2 for a text of %3").arg(describe(widget)).arg(room).arg(needed);
    }
    return std::nullopt;
}

void collectFaults(const QWidget *parent, QStringList &faults)
{
    QList<const QWidget *> shown;
    for (const QObject *object : parent->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (!child || !isShown(child) || qobject_cast<const QSplitterHandle *>(child))
            continue;
        shown.append(child);
    }
    // What a scroll area's viewport holds scrolls, and a tab bar slides its tabs' buttons.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    const bool scrolls = (area && area->viewport() == parent) || qobject_cast<const QTabBar *>(parent);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QWidget *child = shown[i];
        if (!scrolls && !parent->rect().contains(child->geometry()))
            faults.append(QStringLiteral("%1 (%2) leaves %3 (%4)")
                              .arg(describe(child), rectText(child->geometry()), describe(parent), rectText(parent->rect())));
        for (qsizetype j = i + 1; j < shown.size() && !scrolls; ++j) {
            if (child->geometry().intersects(shown[j]->geometry()))
                faults.append(QStringLiteral("%1 (%2) overlaps %3 (%4) in %5")
                                  .arg(describe(child), rectText(child->geometry()), describe(shown[j]),
                                       rectText(shown[j]->geometry()), describe(parent)));
        }
        if (const std::optional<QString> cut = cutText(child))
            faults.append(*cut);
        collectFaults(child, faults);
    }
}

double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

QStringList layoutFaults(const QWidget &root)
{
    QStringList faults;
    collectFaults(&root, faults);
    return faults;
}

QColor dominantColor(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    }
    return QColor::fromRgb(most);
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace brindlemoor::test
