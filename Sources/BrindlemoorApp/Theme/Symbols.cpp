/*
 * Turns a symbol into painter strokes and fills, either straight onto a caller's painter or into
 * the pixmaps of an icon. Both icon builders go through the same painting function, which maps the
 * 16-unit grid onto the requested box and then runs the glyph's case. One builder renders its
 * pixmaps at once in a fixed colour; the other hands over a function that renders again for the
 * tint and scale it is given.
 */
#include "Theme/Symbols.h"

#include "Theme/WindowIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace brindlemoor {

namespace {

// Each glyph is drawn on a 16 × 16 grid.
void drawGlyph(QPainter &p, Symbol symbol, const QColor &color)
{
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Fills without an outline, so the shape keeps its exact size, then puts back the base pen and
    // no brush. A case that sets a pen of its own loses it here and has to set it after the fill,
    // or finish its strokes before.
    const auto filled = [&](const QPainterPath &path) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    // A closed outline through `points`, filled or stroked.
    const auto outline = [&](std::initializer_list<QPointF> points, bool fill) {
        // The first point is read unconditionally, so the list must hold at least one.
        QPainterPath path;
        path.moveTo(*points.begin());
        for (auto point = points.begin() + 1; point != points.end(); ++point)
            path.lineTo(*point);
        path.closeSubpath();
        if (fill)
            filled(path);
        else
            p.drawPath(path);
    };
    const auto dot = [&](QPointF center, double radius) {
        QPainterPath circle;
        circle.addEllipse(center, radius, radius);
        filled(circle);
    };
    // There is no default: a new symbol paints nothing until it gets a case here.
    switch (symbol) {
    case Symbol::sliders:
        for (const auto &[y, knob] : std::initializer_list<std::pair<double, double>>{{4.0, 10.5}, {8.0, 5.5}, {12.0, 9.0}}) {
            p.drawLine(QPointF(2, y), QPointF(14, y));
            // The knob goes over its line, and the pen that the fill restores strokes the next
            // line.
            dot(QPointF(knob, y), 2.1);
        }
        break;
    case Symbol::pin:
    case Symbol::pinFilled:
        outline({{5.5, 2}, {10.5, 2}, {9.6, 6.5}, {12, 9}, {4, 9}, {6.4, 6.5}}, symbol == Symbol::pinFilled);
        // The stem is stroked for both pins, which works after a filled head because the fill
        // restores the pen.
        p.drawLine(QPointF(8, 9), QPointF(8, 14.5));
        break;
    case Symbol::seal: {
        QPainterPath seal;
        // Points lie 15 degrees apart, alternating between radius 6.6 and 5.6, which gives twelve
        // bumps. Step 24 is a full turn at the radius of step 0, so the line ends where it began
        // without closing the path.
        for (int i = 0; i <= 24; ++i) {
            const double angle = i * std::numbers::pi / 12;
            const double radius = i % 2 == 0 ? 6.6 : 5.6;
            const QPointF point(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
            i == 0 ? seal.moveTo(point) : seal.lineTo(point);
        }
        p.drawPath(seal);
        p.drawPolyline(QPolygonF({QPointF(5.4, 8.2), QPointF(7.3, 10), QPointF(10.8, 6.2)}));
        break;
    }
    case Symbol::boltSlash:
        p.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(4.5, 9), QPointF(8, 9), QPointF(6.5, 14.5),
                                  QPointF(11.5, 7), QPointF(8, 7), QPointF(9.5, 1.5)}));
        p.drawLine(QPointF(2.5, 2.5), QPointF(13.5, 13.5));
        break;
    case Symbol::document:
        p.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(3.5, 1.5), QPointF(3.5, 14.5), QPointF(12.5, 14.5),
                                  QPointF(12.5, 4.5), QPointF(9.5, 1.5), QPointF(9.5, 4.5), QPointF(12.5, 4.5)}));
        for (const double y : {7.5, 10.0, 12.3})
            p.drawLine(QPointF(5.8, y), QPointF(10.2, y));
        break;
    case Symbol::sparkles: {
        const auto star = [&](QPointF c, double r) {
            QPainterPath path;
            path.moveTo(c.x(), c.y() - r);
            // With the centre as control point each side bends inwards, leaving four sharp tips at
            // distance r.
            path.quadTo(c, QPointF(c.x() + r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() + r));
            path.quadTo(c, QPointF(c.x() - r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() - r));
            filled(path);
        };
        star({6.5, 9.5}, 5.2);
        star({12.2, 4}, 2.8);
        star({12.5, 12.5}, 2.0);
        break;
    }
    case Symbol::cross:
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case Symbol::merge:
        p.drawLine(QPointF(8, 2), QPointF(8, 8));
        p.drawPolyline(QPolygonF({QPointF(5.5, 4.5), QPointF(8, 2), QPointF(10.5, 4.5)}));
        p.drawPolyline(QPolygonF({QPointF(8, 8), QPointF(3.5, 12), QPointF(3.5, 14.5)}));
        p.drawPolyline(QPolygonF({QPointF(8, 8), QPointF(12.5, 12), QPointF(12.5, 14.5)}));
        break;
    case Symbol::checkmark:
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4.5)}));
        break;
    case Symbol::copy:
        p.drawRoundedRect(QRectF(5.5, 5.5, 8, 9), 1.5, 1.5);
        // The rear sheet is an open line that stops short of the front one: the front is not
        // filled, so it would not hide the rest.
        p.drawPolyline(QPolygonF({QPointF(3, 10.5), QPointF(2.5, 10.5), QPointF(2.5, 2.5), QPointF(9.5, 2.5),
                                  QPointF(9.5, 3)}));
        break;
    case Symbol::folder:
    case Symbol::folderFilled:
        outline({{1.5, 4}, {1.5, 13.5}, {14.5, 13.5}, {14.5, 5.5}, {7.5, 5.5}, {6, 3}, {2.5, 3}},
                symbol == Symbol::folderFilled);
        break;
    case Symbol::history:
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // one starts at 200 degrees, low on the left by the arrowhead, and runs 290 degrees
        // clockwise to the bottom.
        p.drawArc(QRectF(2, 2, 12, 12), 200 * 16, -290 * 16);
        p.drawPolyline(QPolygonF({QPointF(1.2, 6.2), QPointF(2.6, 9.3), QPointF(5.4, 7.6)}));
        p.drawPolyline(QPolygonF({QPointF(8, 4.8), QPointF(8, 8), QPointF(10.4, 9.6)}));
        break;
    case Symbol::blame:
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
        p.drawEllipse(QPointF(5.5, 6.5), 1.6, 1.6);
        p.drawArc(QRectF(3, 8.6, 5, 4), 0, 180 * 16);
        p.drawLine(QPointF(9.5, 6), QPointF(12.5, 6));
        p.drawLine(QPointF(9.5, 9), QPointF(12.5, 9));
        break;
    case Symbol::warning:
    case Symbol::warningFilled:
        // The triangle comes first so that the mark lies on top of it. The mark takes the glyph's
        // colour on the outlined form and white on the filled one, where the same colour would
        // vanish.
        outline({{8, 1.8}, {14.8, 13.8}, {1.2, 13.8}}, symbol == Symbol::warningFilled);
        if (symbol == Symbol::warningFilled)
            p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 6), QPointF(8, 9.4));
        p.drawPoint(QPointF(8, 11.6));
        break;
    case Symbol::info:
        p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
        p.drawLine(QPointF(8, 7.2), QPointF(8, 11.3));
        p.drawPoint(QPointF(8, 4.8));
        break;
    case Symbol::checkmarkCircleFilled:
        dot(QPointF(8, 8), 6.8);
        // Set after the disc, since filling it resets the pen.
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 8.3), QPointF(7.2, 10.4), QPointF(11, 5.9)}));
        break;
    case Symbol::graph: {
        p.setPen(QPen(color, 1.2, Qt::DotLine, Qt::RoundCap));
        // The dotted lines must precede the dots: the first dot brings back the solid pen, and the
        // dots cover the line ends.
        p.drawPolyline(QPolygonF({QPointF(3.5, 12), QPointF(8, 3.5), QPointF(12.5, 12), QPointF(3.5, 12)}));
        for (const QPointF c : {QPointF(3.5, 12), QPointF(8, 3.5), QPointF(12.5, 12)})
            dot(c, 1.9);
        break;
    }
    }
}

} // namespace

void paintSymbol(QPainter &painter, Symbol symbol, const QRectF &box, const QColor &color)
{
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The offset is in the caller's units, so it comes before the scaling. A 32 × 24 box at the
    // origin has side 24, moves by (4, 0) and scales by 1.5.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 16.0, side / 16.0);
    drawGlyph(painter, symbol, color);
    painter.restore();
}

QIcon symbolIcon(Symbol symbol, const QColor &color, int size)
{
    QIcon icon;
    // One pixmap for normal and one for doubled displays: size 16 gives 16 and 32 pixels. The
    // device pixel ratio lets both be painted in the same logical box.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintSymbol(painter, symbol, QRectF(0, 0, size, size), color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon symbolIcon(Symbol symbol, QColor ViewColors::*tone, int size)
{
    // Only the symbol is captured, by value, so the function can outlive this call. The pixel side
    // is rounded for fractional scales: 16 at 1.25 gives 20.
    return drawnIcon(
        [symbol](const QColor &tint, int side, qreal scale) {
            QPixmap pixmap(qRound(side * scale), qRound(side * scale));
            pixmap.setDevicePixelRatio(scale);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            paintSymbol(painter, symbol, QRectF(0, 0, side, side), tint);
            return pixmap;
        },
        tone, size);
}

} // namespace brindlemoor
