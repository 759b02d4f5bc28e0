#include "ScreenCapture.h"

#include "Theme/AppTheme.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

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

} // namespace brindlemoor::test
