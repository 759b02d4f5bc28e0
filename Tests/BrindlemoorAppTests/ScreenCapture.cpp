/*
 * Puts finished screens through two kinds of check: widget geometry and texts, and the colours of
 * rendered pixels. saveScreens drives them for both appearances: it lays the widget out, writes
 * the PNG, then turns every fault string into a test failure. The layout and mnemonic checks walk
 * the widget tree, while contrastFaults paints the tree into an enlarged image and counts colours
 * where each widget shows. Application style, pixmap cache and hover flags are shared state, so
 * the steps that change and restore them must keep their order. Most checks skip hidden widgets,
 * so a root that was never shown yields no layout or contrast faults.
 */
#include "ScreenCapture.h"

#include "Theme/AppTheme.h"
#include "Theme/SharedWidgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>
#include <QSplitterHandle>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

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
    // BRINDLEMOOR_SCREENS_DIR has to expand to a string literal, because QStringLiteral builds its
    // data at compile time.
    const QString folder = QStringLiteral(BRINDLEMOOR_SCREENS_DIR);
    QDir().mkpath(folder);
    QStringList written;
    for (const ScreenAppearance appearance : {ScreenAppearance::light, ScreenAppearance::dark}) {
        // The appearance is set before the resize and the event passes, so that layout and
        // painting already use its style and palette when the widget is grabbed.
        applyScreenAppearance(appearance);
        widget.resize(size);
        widget.show();
        QApplication::processEvents();
        // Handling the first batch of events can post new ones, such as a repaint after a layout
        // change; the second pass delivers those before the grab.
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
        // The hover flags are cleared after the last event pass, since an enter event handled
        // later could set them again.
        const QImage image = widget.grab().toImage();
        // A failed save only leaves the path out of the result. The checks below work on the live
        // widget and not on the file, so they run either way.
        if (image.save(path))
            written.append(path);
        // Every rendered screen is held to what a person must be able to read and find.
        for (const QString &fault : mnemonicFaults(widget) + contrastFaults(widget, enforcedContrastChecks) + cutLabelFaults(widget))
            ADD_FAILURE() << QFileInfo(path).fileName().toStdString() << ": " << fault.toStdString();
    }
    // The style and palette belong to the whole application, so leaving dark active would change
    // what later tests render.
    applyScreenAppearance(ScreenAppearance::light);
    return written;
}

namespace {

// Builds the name a fault line uses, for example QToolButton#add [Add preset] for a button without
// text, or QLabel "Name:" for a label. Own text wins over the accessible name, and label text
// stops at 40 characters to keep the line readable.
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

// Windows are left out because their geometry is in screen coordinates and cannot be compared with
// the parent's rectangle. isVisible also needs every ancestor to be shown, so nothing passes under
// a hidden root.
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
        // An icon-only tool button keeps its text but does not draw it, so its width says nothing
        // about a cut.
        if (const auto *tool = qobject_cast<const QToolButton *>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return std::nullopt;
        // The "&" markers are removed before measuring because a mnemonic marker takes no room on
        // screen.
        const int needed = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
        // Four pixels are asked for beyond the bare text: a text of 60 needs a width of 64, and 63
        // is a fault.
        if (button->width() < needed + 4)
            return QStringLiteral("%1 is %2 wide for a text of %3").arg(describe(widget)).arg(button->width()).arg(needed);
        return std::nullopt;
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        // Only plain one-line texts can be measured by a single advance. Wrapped or multi-line
        // text uses several lines, and rich text would count its markup as characters.
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            label->text().contains(QLatin1Char('\n')))
            return std::nullopt;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        // The margin applies on both sides, the indent on one. With a contents width of 100, a
        // margin of 4 and an indent of 10, the room is 82: a text of 82 fits and one of 83 is a
        // fault.
        const int room = label->contentsRect().width() - 2 * label->margin() - label->indent();
        if (room < needed)
            return QStringLiteral("%1 has %2 for a text of %3").arg(describe(widget)).arg(room).arg(needed);
    }
    return std::nullopt;
}

// Walks down through shown widgets only, so a hidden page is skipped with everything in it.
// Buttons are passed over here although cutText can judge them; only collectFaults reports those.
void collectCutLabels(const QWidget *parent, QStringList &faults)
{
    for (const QObject *object : parent->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (!child || !isShown(child))
            continue;
        if (qobject_cast<const QLabel *>(child))
            if (const std::optional<QString> cut = cutText(child))
                faults.append(*cut);
        collectCutLabels(child, faults);
    }
}

// Checks the direct children of one parent against its rectangle and against each other, then
// repeats the same for each child. Child geometry and parent->rect() share the parent's
// coordinates, so they compare without mapping.
void collectFaults(const QWidget *parent, QStringList &faults)
{
    QList<const QWidget *> shown;
    for (const QObject *object : parent->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        // Splitter handles are dropped before any comparison, so a handle that reaches over its
        // neighbours is not an overlap, and nothing inside a handle is visited.
        if (!child || !isShown(child) || qobject_cast<const QSplitterHandle *>(child))
            continue;
        shown.append(child);
    }
    // What a scroll area's viewport holds scrolls, and a tab bar slides its tabs' buttons.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    // This lifts only the position checks for this one level. Cut texts are still looked for, and
    // the children's own contents are held to the full rules again.
    const bool scrolls = (area && area->viewport() == parent) || qobject_cast<const QTabBar *>(parent);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QWidget *child = shown[i];
        if (!scrolls && !parent->rect().contains(child->geometry()))
            faults.append(QStringLiteral("%1 (%2) leaves %3 (%4)")
                              .arg(describe(child), rectText(child->geometry()), describe(parent), rectText(parent->rect())));
        // Starting at i + 1 compares each pair once, so an overlap gives one line and not two.
        // Siblings that merely touch do not intersect: one covering columns 0 to 9 is clear of one
        // that starts at 10.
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

// Computes relative luminance from sRGB: each channel is made linear first, then weighted, with
// green counting most. The weights add up to 1, so white gives 1 and black gives 0. toRgb comes
// first so that a colour held in another model, such as HSV, is read by its RGB values.
double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

namespace {

// A lone "&" (not doubled) is read by Qt as a mnemonic marker: it vanishes and underlines the next letter.
bool hasLoneAmpersand(const QString &text)
{
    // Pairs are consumed from the left: "Cut && Paste" is fine, "Cut & Paste" is a fault, and in
    // "&&&" the third one stands alone. An "&" at the very end also counts as lone.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            // Together with the loop's own step this passes both characters of the pair; otherwise
            // the second one would be tested again as a possible lone marker.
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

void collectActionFaults(const QList<QAction *> &actions, const QString &where, QStringList &faults,
                         QSet<const QObject *> &seen)
{
    for (const QAction *action : actions) {
        if (!action || seen.contains(action))
            continue;
        // The action is marked before its submenu is entered, so menus that lead back to each
        // other end the recursion. The set is shared by the caller's calls too, so an action
        // reached both through a button and through its menu is reported once.
        seen.insert(action);
        if (!action->isSeparator() && hasLoneAmpersand(action->text()))
            faults.append(QStringLiteral("%1: menu item \"%2\"").arg(where, action->text()));
        if (const QMenu *menu = action->menu())
            collectActionFaults(menu->actions(), where + QStringLiteral(" ▸ ") + menu->title(), faults, seen);
    }
}

// The colour of `pixels` farthest in luminance from `background` among those drawn at least `least`
// times: the core of a text's strokes or of an edge, not a stray pixel of anti-aliasing.
std::optional<QColor> farthestColor(const QHash<QRgb, int> &pixels, const QColor &background, int least)
{
    // The background itself takes part with a ratio of 1. If text has the same colour as its box,
    // the result is therefore that colour and not nothing, and the caller sees 1:1. Nothing is
    // returned only when no colour reaches `least`.
    std::optional<QColor> best;
    double ratio = 0;
    for (auto it = pixels.cbegin(); it != pixels.cend(); ++it) {
        if (it.value() < least)
            continue;
        const QColor color = QColor::fromRgb(it.key());
        const double r = contrastRatio(color, background);
        if (r > ratio) {
            ratio = r;
            best = color;
        }
    }
    return best;
}

// Counts each colour in `area`, clipped to the image because pixel() needs valid coordinates.
// Pixels in `except` are left out, and the default empty rectangle excludes none. Forcing the
// alpha bits keeps one colour from being counted under several keys.
QHash<QRgb, int> pixelsIn(const QImage &image, const QRect &area, const QRect &except = {})
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (!except.contains(x, y))
                ++counts[image.pixel(x, y) | 0xFF000000u];
    return counts;
}

// Between equally frequent colours the hash order decides, so a tie has no fixed winner. An empty
// count yields black.
QColor mostCommon(const QHash<QRgb, int> &pixels)
{
    QRgb most = 0;
    int count = -1;
    for (auto it = pixels.cbegin(); it != pixels.cend(); ++it)
        if (it.value() > count) {
            count = it.value();
            most = it.key();
        }
    return QColor::fromRgb(most);
}

// Gives text such as 4.48:1 (#777777 on #ffffff). The rounding is for display only: callers
// compare the exact ratio, so 4.497 fails although it is printed as 4.50.
QString ratioText(double ratio, const QColor &front, const QColor &back)
{
    return QStringLiteral("%1:1 (%2 on %3)").arg(ratio, 0, 'f', 2).arg(front.name(), back.name());
}

// Where `widget` shows in `root`'s image: its visible part only.
QRect shownRect(const QWidget &root, const QWidget *widget, const QRect &local)
{
    // `local` is in the widget's own coordinates and the result is in the root's. A widget
    // scrolled or clipped out of sight gives an empty rectangle, which callers filter out by size.
    const QRect visible = widget->visibleRegion().boundingRect().intersected(local);
    return QRect(widget->mapTo(&root, visible.topLeft()), visible.size());
}

} // namespace

QStringList mnemonicFaults(const QWidget &root)
{
    QStringList faults;
    QSet<const QObject *> seen;
    // findChildren returns descendants only, so the root is put in by hand. Visibility is not
    // asked for here: texts on hidden pages and in closed menus are checked as well.
    QList<const QWidget *> widgets{&root};
    for (const QWidget *child : root.findChildren<QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : widgets) {
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && hasLoneAmpersand(button->text()))
            faults.append(QStringLiteral("%1 shows \"%2\"").arg(describe(widget), button->text()));
        // QLabel reads "&" as a mnemonic only when it has a buddy; without one the character is
        // shown as it is.
        if (const auto *label = qobject_cast<const QLabel *>(widget);
            label && label->buddy() && hasLoneAmpersand(label->text()))
            faults.append(QStringLiteral("%1 shows \"%2\"").arg(describe(widget), label->text()));
        if (const auto *tabs = qobject_cast<const QTabBar *>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                if (hasLoneAmpersand(tabs->tabText(i)))
                    faults.append(QStringLiteral("%1: tab \"%2\"").arg(describe(widget), tabs->tabText(i)));
        if (const auto *group = qobject_cast<const QGroupBox *>(widget); group && hasLoneAmpersand(group->title()))
            faults.append(QStringLiteral("%1: title \"%2\"").arg(describe(widget), group->title()));
        collectActionFaults(widget->actions(), describe(widget), faults, seen);
        if (const auto *menu = qobject_cast<const QMenu *>(widget))
            collectActionFaults(menu->actions(), describe(widget), faults, seen);
        // A button's menu need not be a child of the button or of the root, so it is reached
        // through the button as well. `seen` keeps the shared actions from being listed twice.
        if (const auto *tool = qobject_cast<const QToolButton *>(widget); tool && tool->menu())
            collectActionFaults(tool->menu()->actions(), describe(widget), faults, seen);
        if (const auto *push = qobject_cast<const QPushButton *>(widget); push && push->menu())
            collectActionFaults(push->menu()->actions(), describe(widget), faults, seen);
    }
    return faults;
}

QStringList mnemonicFaults(const QList<QAction *> &actions)
{
    QStringList faults;
    QSet<const QObject *> seen;
    collectActionFaults(actions, QStringLiteral("menu"), faults, seen);
    return faults;
}

// Paints the root once, then measures every descendant in that one image. Widget rectangles are
// mapped to the root and multiplied by the scale before pixels are read; the root's own text or
// edges are not measured.
QStringList contrastFaults(QWidget &root, ContrastChecks checks)
{
    // Three times the size: a stroke of text or a one-pixel edge is then solid in the middle, so
    // what is measured is its colour, not how anti-aliasing blended it with the background.
    constexpr int scale = 3;
    QImage image(root.size() * scale, QImage::Format_RGB32);
    // With this ratio the widgets paint in their usual coordinates while the pixels are three
    // times as dense: the widget point 10,4 starts at pixel 30,12.
    image.setDevicePixelRatio(scale);
    image.fill(root.palette().color(QPalette::Window));
    // The style's cached pieces were drawn for the screen's own size.
    const int cacheLimit = QPixmapCache::cacheLimit();
    QPixmapCache::clear();
    // With a limit of 0 nothing drawn at the larger size stays behind for normal painting. The
    // limit is shared by the process, so it is put back right after the render.
    QPixmapCache::setCacheLimit(0);
    root.render(&image);
    QPixmapCache::setCacheLimit(cacheLimit);
    image.setDevicePixelRatio(1);
    const auto scaled = [](const QRect &rect) {
        // Position and size are scaled, not the corners, because QRect's right and bottom are
        // inclusive: 2,2 4x4 becomes 6,6 12x12, while scaled corners would lose two pixels each
        // way.
        return QRect(rect.topLeft() * scale, rect.size() * scale);
    };
    QStringList faults;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->isWindow())
            continue;
        // Text: the core of its strokes against what most of its box shows.
        QString text;
        QRect local = widget->rect();
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            text = label->text();
            local = label->contentsRect();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            text = button->text();
        } else if (const auto *field = qobject_cast<const QLineEdit *>(widget)) {
            text = field->text();
        }
        // The style's own push buttons are left out: its cached pieces do not follow the larger size.
        const bool styled = qobject_cast<const QPushButton *>(widget) && widget->metaObject() == &QPushButton::staticMetaObject;
        // The class is compared exactly, so only plain QPushButtons are skipped; a subclass is
        // still measured.
        if (checks.testFlag(ContrastCheck::text) && !styled && !text.trimmed().isEmpty()) {
            const QRect area = scaled(shownRect(root, widget, local));
            // Both sides must show more than four widget pixels, since a thinner sliver has too
            // little to tell text from background.
            if (area.width() > 4 * scale && area.height() > 4 * scale) {
                const QHash<QRgb, int> pixels = pixelsIn(image, area);
                const QColor back = mostCommon(pixels);
                // Nine pixels are the area of one widget pixel at this scale. If no colour is that
                // frequent there is nothing to judge, and no fault is given.
                if (const std::optional<QColor> front = farthestColor(pixels, back, scale * scale)) {
                    const double ratio = contrastRatio(*front, back);
                    if (ratio < 4.5)
                        faults.append(QStringLiteral("text of %1 reads %2").arg(describe(widget), ratioText(ratio, *front, back)));
                }
            }
        }
        // A button that shows only a drawing: the drawing against the button's face.
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
            checks.testFlag(ContrastCheck::edges) && button && button->text().trimmed().isEmpty() && !button->icon().isNull()) {
            const QRect area = scaled(shownRect(root, widget, widget->rect()));
            if (area.width() > 4 * scale && area.height() > 4 * scale) {
                const QHash<QRgb, int> pixels = pixelsIn(image, area);
                const QColor back = mostCommon(pixels);
                // Drawings come at the screen's own size and are scaled up: a thin stroke keeps only a
                // small solid core.
                const std::optional<QColor> front = farthestColor(pixels, back, scale);
                // A drawing that blends into the face leaves only the face colour, whose ratio to
                // itself is 1, so it is reported. Having no frequent colour at all counts the same
                // way.
                const double ratio = front ? contrastRatio(*front, back) : 1;
                if (ratio < 3)
                    faults.append(QStringLiteral("drawing of %1 reads %2").arg(describe(widget), ratioText(ratio, front.value_or(back), back)));
            }
        }
        // Edges: a check box's box and a text field's frame against what lies around them.
        QRect control;
        if (const auto *box = qobject_cast<const QCheckBox *>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            // Only the indicator is measured, not the caption beside it. Widgets that are neither
            // check boxes nor framed fields keep an empty `control` and skip the edge check.
            control = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        } else if (const auto *field = qobject_cast<const QLineEdit *>(widget); field && field->hasFrame()) {
            control = field->rect();
        }
        if (checks.testFlag(ContrastCheck::edges) && !control.isEmpty()) {
            const QRect shown = shownRect(root, widget, control);
            const QRect area = scaled(shown);
            // A control that is partly clipped is skipped, because the ring around its visible
            // part would not be its real surroundings.
            if (shown.size() == control.size()) {
                // The surroundings are a ring three widget pixels wide: the rectangle is grown on
                // each side and the control itself is excluded.
                const QColor around = mostCommon(pixelsIn(image, area.adjusted(-3 * scale, -3 * scale, 3 * scale, 3 * scale), area));
                const QHash<QRgb, int> inside = pixelsIn(image, area);
                // A one-pixel line along the full width holds width times scale pixels, and half
                // of that is required. For a box 16 wide, the area is 48 wide, the line has 144
                // pixels and 72 are enough. A fill that stands out satisfies this as well as a
                // frame.
                const std::optional<QColor> edge = farthestColor(inside, around, area.width() * scale / 2);
                const double ratio = edge ? contrastRatio(*edge, around) : 1;
                if (ratio < 3)
                    faults.append(QStringLiteral("edge of %1 reads %2").arg(describe(widget), ratioText(ratio, edge.value_or(around), around)));
            }
        }
        // A scroll bar's thumb against its track.
        if (const auto *bar = qobject_cast<const QScrollBar *>(widget);
            checks.testFlag(ContrastCheck::edges) && bar && bar->maximum() > bar->minimum()) {
            // The values are copied by hand because QScrollBar::initStyleOption is protected. The
            // style places the slider from the range, position and page step, so a missing value
            // would put the measured thumb in the wrong place.
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = bar->orientation();
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.pageStep = bar->pageStep();
            option.singleStep = bar->singleStep();
            option.upsideDown = bar->invertedAppearance();
            const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
            const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
            const QRect thumbArea = scaled(shownRect(root, bar, slider));
            const QRect shownGroove = shownRect(root, bar, groove);
            if (!thumbArea.isEmpty() && shownGroove.size() == groove.size()) {
                // The thumb is cut out of the count, since a long one covers most of the groove
                // and would be taken for the track.
                const QColor track = mostCommon(pixelsIn(image, scaled(shownGroove), thumbArea));
                // Two widget pixels are trimmed from each side so that a border or rounded corners
                // do not weigh in the thumb's colour.
                const QColor thumb = mostCommon(pixelsIn(image, thumbArea.adjusted(2 * scale, 2 * scale, -2 * scale, -2 * scale)));
                const double ratio = contrastRatio(thumb, track);
                if (ratio < 3)
                    faults.append(QStringLiteral("thumb of %1 reads %2").arg(describe(widget), ratioText(ratio, thumb, track)));
            }
        }
    }
    return faults;
}

QStringList cutLabelFaults(const QWidget &root)
{
    QStringList faults;
    collectCutLabels(&root, faults);
    return faults;
}

QStringList layoutFaults(const QWidget &root)
{
    QStringList faults;
    collectFaults(&root, faults);
    return faults;
}

// Each column is compared with its own top pixel, so a background that changes from left to right
// is not ink, but one that changes downwards is. With ink in columns 11 and 13 the result is {11,
// 13}; the gap at 12 does not show. `area` must lie inside the image, as it is not clipped here.
std::pair<int, int> inkedColumns(const QImage &image, const QRect &area)
{
    std::pair<int, int> inked{-1, -1};
    for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb background = image.pixel(x, area.top());
        for (int y = area.top() + 1; y <= area.bottom(); ++y) {
            if (image.pixel(x, y) != background) {
                inked = {inked.first < 0 ? x : inked.first, x};
                break;
            }
        }
    }
    return inked;
}

// `area` is clipped to the image, and one wholly outside gives black. Equal counts have no fixed
// winner.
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

// The order of the arguments does not matter. Adding 0.05 keeps the divisor above zero for black:
// white on black is 1.05 / 0.05 = 21.
double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace brindlemoor::test
