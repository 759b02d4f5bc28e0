/*
 * Draws symbols from SVG resources in a given tint, as pixmaps and as icons that render only when
 * asked for a size. A symbol name leads to a file whose bytes are loaded once, and drawSymbolImage
 * colours and rasterises them. windowSymbolPixmap tries the pixmap cache, then the images prepared
 * ahead, then draws for itself. prepareWindowSymbols fills those images and may run on another
 * thread, so the two share them under a mutex. Icons go through DrawnIconEngine, which resolves
 * its tint at each request and calls an IconPainter; for symbols that painter ends in
 * windowSymbolPixmap.
 */
#include "Theme/WindowIcons.h"

#include "Theme/ViewTheme.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <utility>
#include <variant>

// The drawings live in a static library, so their resource is registered on first use.
static void registerWindowIcons()
{
    // The macro declares a function that lives at global scope, so it cannot be used inside a
    // namespace; this helper stands outside brindlemoor for that reason.
    Q_INIT_RESOURCE(WindowIcons);
}

namespace brindlemoor {

namespace {

// Maps symbol names to drawing files, without folder or suffix. Names may share a drawing:
// play.fill and forward.fill both give chevron-right. A name not listed counts as having no
// drawing, so a new symbol needs an entry here as well as its file in the resource.
const QHash<QString, QString> &symbolFiles()
{
    static const QHash<QString, QString> files{
        {QStringLiteral("tray.full"), QStringLiteral("tray")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history")},
        {QStringLiteral("clock.arrow.2.circlepath"), QStringLiteral("reflog")},
        {QStringLiteral("archivebox"), QStringLiteral("archivebox")},
        {QStringLiteral("arrow.triangle.pull"), QStringLiteral("pull")},
        {QStringLiteral("arrow.triangle.branch"), QStringLiteral("branch")},
        {QStringLiteral("arrow.triangle.merge"), QStringLiteral("merge")},
        {QStringLiteral("arrow.right.doc.on.clipboard"), QStringLiteral("clipboard")},
        {QStringLiteral("envelope"), QStringLiteral("envelope")},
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
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down")},
        {QStringLiteral("list.bullet"), QStringLiteral("list")},
        {QStringLiteral("plus.rectangle.on.folder"), QStringLiteral("folder-plus")},
        {QStringLiteral("xmark"), QStringLiteral("xmark")},
        {QStringLiteral("arrow.down.to.line"), QStringLiteral("arrow-down")},
        {QStringLiteral("arrow.up.to.line"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("arrow-up-circle")},
        {QStringLiteral("cloud"), QStringLiteral("cloud")},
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
        {QStringLiteral("minus.circle"), QStringLiteral("minus-circle")},
        {QStringLiteral("info.circle"), QStringLiteral("info-circle")},
        {QStringLiteral("paintpalette"), QStringLiteral("palette")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("pencil")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkles")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("arrow-down-circle")},
        // The command palette's symbols, drawn with the nearest of the drawings above.
        {QStringLiteral("square.grid.2x2"), QStringLiteral("house")},
        {QStringLiteral("arrow.down.doc"), QStringLiteral("arrow-down")},
        {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("branch")},
        {QStringLiteral("checkmark.square"), QStringLiteral("checkmark-circle")},
        {QStringLiteral("arrow.triangle.merge"), QStringLiteral("pull")},
        {QStringLiteral("arrow.up.and.line.horizontal.and.arrow.down"), QStringLiteral("fetch")},
        {QStringLiteral("icloud.and.arrow.down"), QStringLiteral("cloud")},
        {QStringLiteral("arrow.down"), QStringLiteral("arrow-down")},
        {QStringLiteral("arrow.up"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.up.circle"), QStringLiteral("arrow-up-circle")},
        {QStringLiteral("exclamationmark.arrow.circlepath"), QStringLiteral("warning")},
        {QStringLiteral("play.fill"), QStringLiteral("chevron-right")},
        {QStringLiteral("forward.fill"), QStringLiteral("chevron-right")},
        {QStringLiteral("xmark.octagon"), QStringLiteral("xmark")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        // The hosting providers' symbols and those of the services hub.
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code")},
        {QStringLiteral("leaf.fill"), QStringLiteral("leaf")},
        {QStringLiteral("shippingbox.fill"), QStringLiteral("shippingbox")},
        {QStringLiteral("flame.fill"), QStringLiteral("flame")},
        {QStringLiteral("cloud.fill"), QStringLiteral("cloud-fill")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("cup")},
        {QStringLiteral("triangle.fill"), QStringLiteral("triangle")},
        {QStringLiteral("server.rack"), QStringLiteral("server")},
        {QStringLiteral("key.fill"), QStringLiteral("key")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("plus-circle")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("arrow-up-right-square")},
        {QStringLiteral("folder.badge.gearshape"), QStringLiteral("folder")},
        // The pull-request views' CI states and placeholders.
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("xmark-circle-fill")},
        {QStringLiteral("clock.fill"), QStringLiteral("clock-fill")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("minus-circle-fill")},
        {QStringLiteral("network"), QStringLiteral("network")},
        {QStringLiteral("sidebar.right"), QStringLiteral("sidebar-right")},
        // The pull-request views' symbols.
        {QStringLiteral("person.crop.circle"), QStringLiteral("person-circle")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("checkmark-circle")},
        {QStringLiteral("exclamationmark.bubble.fill"), QStringLiteral("bubble-exclamation")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning")},
        {QStringLiteral("checklist"), QStringLiteral("list")},
    };
    return files;
}

// Returns the SVG bytes of a symbol, or an empty array when the name is not listed or its file
// does not open. The empty answer is stored too, so a miss costs only a hash lookup from then on.
QByteArray drawing(const QString &symbolName)
{
    // A static initialiser runs once even when two threads arrive together, and it has to come
    // before the first file is opened, as the resource is not there until it is registered.
    static const bool registered = (registerWindowIcons(), true);
    Q_UNUSED(registered);
    // Asked from the thread that prepares symbols as well as from the GUI thread.
    static QMutex mutex;
    static QHash<QString, QByteArray> loaded;
    // Held through the file read as well as the lookup, so a second thread asking for the same
    // symbol waits and then finds it loaded. The bytes are returned by value and stay valid after
    // the lock is released.
    const QMutexLocker locker(&mutex);
    if (const auto found = loaded.constFind(symbolName); found != loaded.constEnd())
        return *found;
    QByteArray bytes;
    const QString file = symbolFiles().value(symbolName);
    if (!file.isEmpty()) {
        QFile svg(QStringLiteral(":/brindlemoor/window-icons/") + file + QStringLiteral(".svg"));
        if (svg.open(QIODevice::ReadOnly))
            bytes = svg.readAll();
    }
    loaded.insert(symbolName, bytes);
    return bytes;
}

// What a drawn pixmap is kept under. Lists look their rows' symbols up on every paint, so the key is
// a record of what the caller already has rather than a text made for each lookup.
struct PixmapKey {
    QString symbol; // empty for an icon engine's own drawing
    QRgb tint = 0;
    int side = 0;
    qreal scale = 1;
    int mode = 0;

    bool operator==(const PixmapKey &) const = default;
};

// The defaulted operator== takes in a new field by itself, but this list does not: a field left
// out here would still compare rightly, only with more collisions.
size_t qHash(const PixmapKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.symbol, key.tint, key.side, key.scale, key.mode);
}

// Images drawn ahead on another thread, taken by the GUI thread's first paint of each: an image can
// be drawn on any thread, a pixmap only on the GUI thread.
struct PreparedSymbols {
    QMutex mutex;
    QHash<PixmapKey, QImage> images;
};

PreparedSymbols &preparedSymbols()
{
    static PreparedSymbols prepared;
    return prepared;
}

// Rasterises a symbol into a square image: size 16 at a ratio of 1.5 gives 24 pixels, and the side
// is at least 1. The image is null when the symbol has no drawing. No pixmap is involved, so this
// can run off the GUI thread.
QImage drawSymbolImage(const QString &symbolName, const QColor &tint, int size, qreal devicePixelRatio)
{
    QByteArray svg = drawing(symbolName);
    if (svg.isEmpty())
        return {};
    // Changes this function's own copy, so the loaded bytes keep their currentColor for the next
    // tint. A tint of 0x1a, 0x7f, 0x37 goes in as #1a7f37; its alpha is not in that text and is
    // applied through the painter's opacity below.
    svg.replace("currentColor", tint.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(tint.alphaF());
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Set only after painting: with the ratio already on the image, the painter would scale its
    // coordinates by it and the drawing would run past the edges.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace

bool hasWindowSymbol(const QString &symbolName)
{
    return !drawing(symbolName).isEmpty();
}

// For the GUI thread only: it makes pixmaps, and its table of keys has no lock.
QPixmap windowSymbolPixmap(const QString &symbolName, const QColor &tint, int size, qreal devicePixelRatio)
{
    // Each symbol is drawn from its drawing once, and kept within the pixmap cache's budget.
    static QHash<PixmapKey, QPixmapCache::Key> kept;
    // The mode stays 0 here, as in the key prepareWindowSymbols builds. The two have to be formed
    // alike, down to the exact ratio, or a prepared image is not found.
    const PixmapKey key{symbolName, tint.rgba(), size, devicePixelRatio};
    const auto found = kept.constFind(key);
    // The table holds only cache keys. QPixmapCache may have dropped the pixmap to stay within its
    // limit; find then fails, the symbol is made again and its new key replaces the old one.
    if (QPixmap cached; found != kept.constEnd() && QPixmapCache::find(*found, &cached))
        return cached;
    QImage image;
    {
        PreparedSymbols &prepared = preparedSymbols();
        const QMutexLocker locker(&prepared.mutex);
        // Removes the image from the shared table, so it is not held beside the pixmap made from
        // it; a key that is not there gives a null image.
        image = prepared.images.take(key);
    }
    if (image.isNull())
        image = drawSymbolImage(symbolName, tint, size, devicePixelRatio);
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    kept.insert(key, QPixmapCache::insert(pixmap));
    return pixmap;
}

void prepareWindowSymbols(const QList<PreparedSymbol> &symbols, int size, qreal devicePixelRatio)
{
    PreparedSymbols &prepared = preparedSymbols();
    for (const PreparedSymbol &symbol : symbols) {
        const PixmapKey key{symbol.symbolName, symbol.tint.rgba(), size, devicePixelRatio};
        // Drawn outside the lock, so a paint that wants a symbol not yet drawn draws it itself at once.
        QImage image = drawSymbolImage(symbol.symbolName, symbol.tint, size, devicePixelRatio);
        // Locked anew for each symbol, so a paint waits for one insertion at most and not for the
        // whole list.
        const QMutexLocker locker(&prepared.mutex);
        if (!image.isNull())
            prepared.images.insert(key, std::move(image));
    }
}

namespace {

// Draws the icon when a size is first asked for, not when the icon is made: a window makes many
// icons before it is shown, for sizes and screens it may never use. A tone is looked up at that
// moment in the appearance then in force, so an icon made once follows a switch.
class DrawnIconEngine final : public QIconEngine {
public:
    DrawnIconEngine(IconPainter paint, std::variant<QColor, QColor ViewColors::*> tint, int size)
        : m_paint(std::move(paint)), m_tint(std::move(tint)), m_size(size)
    {
    }

    QIconEngine *clone() const override { return new DrawnIconEngine(*this); }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return size; // drawn to any size asked for
    }

    // The size given at construction is only reported here; drawing goes by the size asked for.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels, as QIcon asks.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // A fixed colour is used as it stands, a tone is read from the application's palette now.
        // The tint is part of the key below, so after a switch of appearance the lookup misses the
        // old colour and the icon is drawn again.
        const QColor tint = std::holds_alternative<QColor>(m_tint)
                                ? std::get<QColor>(m_tint)
                                : ViewColors::from(QApplication::palette()).*std::get<QColor ViewColors::*>(m_tint);
        // Back to logical pixels, as the painter function is given the scale as well: 32 by 40
        // device pixels at 2.0 give 32 / 2 = 16. The shorter side counts, and the result is at
        // least 1.
        const int side = qMax(1, qRound(qMin(size.width(), size.height()) / scale));
        const PixmapKey key{{}, tint.rgba(), side, scale, static_cast<int>(mode)};
        if (const auto found = m_cache.constFind(key); found != m_cache.constEnd())
            return *found;
        QPixmap drawn = m_paint(tint, side, scale);
        // Normal and Active use the drawing as it is, each kept under its own key; the other modes
        // pass through the style. A null drawing is left alone.
        if (mode != QIcon::Normal && mode != QIcon::Active && !drawn.isNull()) {
            // The style greys out a disabled drawing the way it does every other icon.
            QStyleOption option;
            option.palette = QApplication::palette();
            drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        }
        m_cache.insert(key, drawn);
        return drawn;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A 16 by 16 rectangle on a device of ratio 2 asks for 32 by 32 device pixels, which
        // scaledPixmap turns back into a side of 16 at scale 2. A painter without a device counts
        // as ratio 1.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
    }

    QString key() const override { return QStringLiteral("brindlemoor-drawn"); }

private:
    IconPainter m_paint;
    std::variant<QColor, QColor ViewColors::*> m_tint;
    int m_size;
    QHash<PixmapKey, QPixmap> m_cache;
};

IconPainter symbolPainter(const QString &symbolName)
{
    // The name is captured by value, since the icon may outlive the caller's string.
    return [symbolName](const QColor &tint, int side, qreal scale) {
        return windowSymbolPixmap(symbolName, tint, side, scale);
    };
}

} // namespace

QIcon drawnIcon(IconPainter paint, const QColor &tint, int size)
{
    // QIcon takes ownership of the engine.
    return QIcon(new DrawnIconEngine(std::move(paint), tint, size));
}

QIcon drawnIcon(IconPainter paint, QColor ViewColors::*tone, int size)
{
    return QIcon(new DrawnIconEngine(std::move(paint), tone, size));
}

QIcon windowSymbolIcon(const QString &symbolName, const QColor &tint, int size)
{
    // An unknown symbol gives a null icon, which a caller can test for; with an engine around it
    // the icon would not be null and yet draw nothing. The check loads the SVG bytes but renders
    // nothing.
    if (!hasWindowSymbol(symbolName))
        return {};
    return drawnIcon(symbolPainter(symbolName), tint, size);
}

QIcon windowSymbolIcon(const QString &symbolName, QColor ViewColors::*tone, int size)
{
    if (!hasWindowSymbol(symbolName))
        return {};
    // The engine stores which colour to read, not the colour itself, so the same icon serves the
    // light and the dark appearance.
    return drawnIcon(symbolPainter(symbolName), tone, size);
}

} // namespace brindlemoor
