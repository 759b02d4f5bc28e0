#pragma once
// Small pieces the screens are built from: hairline dividers, a one-line label that elides long
// text, boxes drawn behind their contents, a rounded field box whose border follows focus, a popup
// panel that reports its closing, and a busy indicator.

#include "Theme/Symbols.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <utility>

class QButtonGroup;
class QPainter;
class QTimer;

namespace brindlemoor {

// A hairline, horizontal (1 high) or vertical (1 wide, `length` high), in the theme's hairline
// colour. That colour is a divider at the usual `opacity` of 0.35; a higher one draws it stronger.
class Divider final : public QWidget {
    Q_OBJECT
public:
    static constexpr double usualOpacity = 0.35;

    explicit Divider(Qt::Orientation orientation, double opacity = usualOpacity, int length = 0,
                     QWidget *parent = nullptr);
    // The line's colour on a palette of the application's theme.
    [[nodiscard]] QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_opacity;
};

// Plain text on one line, elided where it does not fit; the full text is the tooltip then.
class ElidedLabel final : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setColor(const QColor &color);
    // The tooltip; without one, an elided text shows itself whole there.
    void setHelp(const QString &help);
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_help;
    QColor m_color;
    Qt::TextElideMode m_mode;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A one-line text field that, while it is not being edited, ends a text too long for it with an
// ellipsis instead of cutting a character in half.
class ElidingLineEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidingLineEdit(QWidget *parent = nullptr);
    // What the field shows while not focused: the text, elided to the room it has.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QRect textRect() const;
};

// Fills `widget` with the text colour at `opacity`, its corners rounded by `radius`: a faint ground
// that reads in light and dark.
void paintFaintGround(QWidget &widget, qreal opacity, qreal radius);

// A container that only draws a ground behind what it holds (a card, an outlined box, a bar's fill),
// by a function of the painter and the box, so a screen names its look without a class of its own.
class PaintedBox final : public QWidget {
public:
    using Ground = void (*)(QPainter &painter, const QWidget &box);
    explicit PaintedBox(Ground ground, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ground m_ground;
};

// A card's faint rounded background in the text colour, so it reads in light and dark.
class FaintCard final : public QWidget {
public:
    explicit FaintCard(QWidget *parent = nullptr, qreal opacity = 0.04, qreal radius = 8);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity;
    qreal m_radius;
};

// An icon beside a plain text that wraps, the icon level with the text's first line: a screen's
// warning or error. The screen gives the icon its picture and the text its words and colour.
class IconTextLine final : public QWidget {
public:
    explicit IconTextLine(const QFont &font, QWidget *parent = nullptr);
    [[nodiscard]] QLabel *icon() const { return m_icon; }
    [[nodiscard]] QLabel *text() const { return m_text; }

private:
    QLabel *m_icon;
    QLabel *m_text;
};

// A rounded box on the canvas colour around an input; its border is the accent while something
// inside has focus.
class FieldBox final : public QWidget {
    Q_OBJECT
public:
    explicit FieldBox(QWidget *parent = nullptr);
    void setFocused(bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_focused = false;
};

// A panel that opens under a button and closes on a click outside or Escape, telling its owner.
class PopupPanel final : public QFrame {
    Q_OBJECT
public:
    explicit PopupPanel(QWidget *parent = nullptr);
    // Shows the panel under `anchor`, its arrow edge on the anchor's bottom.
    void openBelow(const QWidget *anchor);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// A small spinning arc while something runs.
class BusyIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int side, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_step = 0;
};

// A borderless button showing one glyph in the secondary text colour, redrawn when the theme changes.
class SymbolButton final : public QToolButton {
    Q_OBJECT
public:
    SymbolButton(Symbol symbol, const QString &toolTip, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();
    Symbol m_symbol;
};

// A text that acts as a link: elided in the middle where it does not fit, keyboard-focusable.
class LinkButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString &text, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// One half of a two-part toggle: the chosen half is filled with the accent colour, so it stands
// apart from the other in either appearance.
// The row that holds the segments switching the pages below it: a screen reader finds a tab list
// whose tabs are the segments.
class SegmentTabList final : public QWidget {
    Q_OBJECT
public:
    explicit SegmentTabList(QWidget *parent = nullptr);
};

class SegmentButton final : public QToolButton {
    Q_OBJECT
public:
    explicit SegmentButton(const QString &title, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The segments of a choice between the cases of an enumeration: each case's raw value as its title,
// the case as its id.
template <class Cases>
[[nodiscard]] QList<std::pair<QString, int>> segmentsOf(const Cases &cases)
{
    QList<std::pair<QString, int>> segments;
    for (const auto value : cases)
        segments.append({rawValue(value), static_cast<int>(value)});
    return segments;
}

// Lays the segments side by side across `picker`, sharing its width, in one exclusive group made a
// child of `owner`; each reads as its title and takes the focus by tab and click.
QButtonGroup *addSegmentRow(QWidget *picker, const QList<std::pair<QString, int>> &segments, QObject *owner);

// Runs `render` once the turn of the event loop that changed the theme is over, when every child
// has its new palette.
void renderAfterThemeChange(QWidget &view, QEvent &event, const std::function<void()> &render);

// Widgets of the screens fill their background with a theme colour: the chrome or the canvas.
void fillWithChrome(QWidget &widget);
void fillWithCanvas(QWidget &widget);

// The footers of the home and the hub: the "Feedback" button.
[[nodiscard]] QToolButton *feedbackFooterButton(QWidget *parent);

} // namespace brindlemoor
