#pragma once
// A short text on a rounded fill: the state, count, branch and reference labels of the screens.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace brindlemoor {

struct ViewColors;

struct PillColors {
    QColor fill;
    QColor text;
};

struct PillStyle {
    QFont font;
    double horizontalPadding = 5;
    double verticalPadding = 1.5;
    // Without a radius the ends are fully round.
    std::optional<double> radius;
    // A pill given one colour fills with it at this opacity.
    double fillOpacity = 0.14;
    // How a text wider than the room inside the padding gives way.
    Qt::TextElideMode elide = Qt::ElideNone;
    // With a narrowest width the pill may shrink to it, eliding its text, rather than push its row out.
    std::optional<int> narrowest;
    // Sizes from whole-pixel text metrics, as the labels' own sizes are.
    bool wholePixels = false;

    // The labels of the pull-request screens: 9.5 points semibold on a capsule.
    [[nodiscard]] static PillStyle label();
};

class Pill final : public QWidget {
    Q_OBJECT
public:
    explicit Pill(PillStyle style, QWidget *parent = nullptr);
    // A label-style pill of `text` in `tint`.
    Pill(const QString &text, const QColor &tint, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    // The text in `tint` on the tint at the style's opacity.
    void setTint(const QColor &tint);
    // Colours taken from the theme each time the pill is drawn.
    void setColors(std::function<PillColors(const ViewColors &)> colors);
    void setTextAndTint(const QString &text, const QColor &tint);

    [[nodiscard]] static QSize sizeFor(const PillStyle &style, const QString &text);
    static void paint(QPainter &painter, const QRectF &box, const PillStyle &style, const QString &text,
                      const PillColors &colors);
    [[nodiscard]] static PillColors tinted(const QColor &tint, double fillOpacity);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PillStyle m_style;
    QString m_text;
    std::function<PillColors(const ViewColors &)> m_colors;
};

} // namespace brindlemoor
