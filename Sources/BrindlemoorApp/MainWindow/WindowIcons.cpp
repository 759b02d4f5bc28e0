/*
 * Turns a symbol name into a tinted pixmap or icon by way of an SVG drawing in the application's
 * resources. Both the existence test and the rendering go through drawing(), which registers the
 * resource, reads a file on first request and keeps its bytes. Rendered pixmaps are not kept, so
 * each request parses and paints the SVG again. The cache has no lock, so calls belong on the GUI
 * thread, where pixmaps are used anyway.
 */
#include "MainWindow/WindowIcons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// The drawings live in a static library, so their resource is registered on first use.
static void registerWindowIcons()
{
    // Q_INIT_RESOURCE declares a function of the global namespace, so this helper has to stay
    // outside the namespace below.
    Q_INIT_RESOURCE(WindowIcons);
}

namespace brindlemoor {

namespace {

// Values are file names without folder or extension. A name that is not listed has no drawing.
const QHash<QString, QString> &symbolFiles()
{
    static const QHash<QString, QString> files{
        {QStringLiteral("tray.full"), QStringLiteral("tray")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history")},
        {QStringLiteral("clock.arrow.2.circlepath"), QStringLiteral("reflog")},
        {QStringLiteral("archivebox"), QStringLiteral("archivebox")},
        {QStringLiteral("arrow.triangle.pull"), QStringLiteral("pull")},
        {QStringLiteral("arrow.triangle.branch"), QStringLiteral("branch")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("stack")},
        {QStringLiteral("bolt.horizontal"), QStringLiteral("bolt")},
        {QStringLiteral("gearshape"), QStringLiteral("gear")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("tag"), QStringLiteral("tag")},
        {QStringLiteral("shippingbox"), QStringLiteral("shippingbox")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("checkmark-circle")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right")},
        {QStringLiteral("arrow.down.to.line"), QStringLiteral("arrow-down")},
        {QStringLiteral("arrow.up.to.line"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("fetch")},
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("stash-in")},
        {QStringLiteral("tray.and.arrow.up"), QStringLiteral("stash-out")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("undo")},
        {QStringLiteral("terminal"), QStringLiteral("terminal")},
        {QStringLiteral("sidebar.left"), QStringLiteral("sidebar")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("command"), QStringLiteral("command")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("doc"), QStringLiteral("doc")},
        {QStringLiteral("trash"), QStringLiteral("trash")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("house"), QStringLiteral("house")},
        {QStringLiteral("person.2"), QStringLiteral("people")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("sliders")},
    };
    return files;
}

QByteArray drawing(const QString &symbolName)
{
    // A static is initialised once, so the comma expression registers the resource on the first
    // call, before a file is opened.
    static const bool registered = (registerWindowIcons(), true);
    Q_UNUSED(registered);
    static QHash<QString, QByteArray> loaded;
    if (const auto found = loaded.constFind(symbolName); found != loaded.constEnd())
        return *found;
    QByteArray bytes;
    const QString file = symbolFiles().value(symbolName);
    if (!file.isEmpty()) {
        QFile svg(QStringLiteral(":/brindlemoor/window-icons/") + file + QStringLiteral(".svg"));
        if (svg.open(QIODevice::ReadOnly))
            bytes = svg.readAll();
    }
    // Failures are stored as well: an unknown name or unreadable file keeps its empty bytes and is
    // not tried again.
    loaded.insert(symbolName, bytes);
    return bytes;
}

} // namespace

bool hasWindowSymbol(const QString &symbolName)
{
    return !drawing(symbolName).isEmpty();
}

QPixmap windowSymbolPixmap(const QString &symbolName, const QColor &tint, int size, qreal devicePixelRatio)
{
    QByteArray svg = drawing(symbolName);
    if (svg.isEmpty())
        return {};
    // This changes a copy; the cached bytes keep their placeholder for the next tint. The hex form
    // has no alpha, which the painter's opacity adds below.
    svg.replace("currentColor", tint.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // Size 15 at a ratio of 1.5 is 22.5, rounded to 23 pixels. The minimum of 1 keeps the pixmap
    // valid for a size of 0.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    // A new pixmap's content is undefined, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(tint.alphaF());
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Set after painting: with the ratio in place earlier, the painter would scale the pixel
    // rectangle above and the drawing would overrun the pixmap.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon windowSymbolIcon(const QString &symbolName, const QColor &tint, int size)
{
    QIcon icon;
    // A size of 16 gives pixmaps of 16 and 32 pixels for normal and 2x screens. For an unknown
    // symbol both are null and the icon stays empty.
    for (const qreal ratio : {1.0, 2.0})
        icon.addPixmap(windowSymbolPixmap(symbolName, tint, size, ratio));
    return icon;
}

} // namespace brindlemoor
