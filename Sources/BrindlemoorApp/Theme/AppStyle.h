#pragma once
// The application's widget style: Fusion, with the edges a person needs to find a control drawn in a
// colour that stands out in both appearances (check boxes, text fields, menus, scroll-bar thumbs),
// dialog buttons without the style's stock icons, no menu arrow on a tool button that asks for none, and
// the bars' extension arrows looked up only when first drawn.

#include <QProxyStyle>

namespace brindlemoor {

class AppStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Over Fusion by default.
    explicit AppStyle(QStyle *base = nullptr);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};

} // namespace brindlemoor
