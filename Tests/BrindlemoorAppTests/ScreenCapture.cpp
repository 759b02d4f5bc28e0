#include "ScreenCapture.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace brindlemoor::test {

namespace {

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2e);
    const QColor base(0x1e, 0x1e, 0x21);
    const QColor text(0xe6, 0xe6, 0xe6);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x6f, 0xb6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8f));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7a, 0x7a, 0x7f));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x7a, 0x7f));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7a, 0x7a, 0x7f));
    return palette;
}

} // namespace

void applyScreenAppearance(ScreenAppearance appearance)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(appearance == ScreenAppearance::dark ? darkPalette()
                                                                  : QApplication::style()->standardPalette());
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
        if (widget.grab().save(path))
            written.append(path);
    }
    applyScreenAppearance(ScreenAppearance::light);
    return written;
}

} // namespace brindlemoor::test
