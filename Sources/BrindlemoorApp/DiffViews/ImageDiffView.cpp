/*
 * Shows the old and new version of an image file next to each other, under a movable divider or
 * blended by opacity. The pane asks a loader for the payload, drops results that a newer request
 * has overtaken, and puts a view in its stack once a payload arrives. The view decodes both sides
 * in the background, then brings toolbar, slider and canvas up to date in one refresh. The canvas
 * keeps the divider position and the opacity but asks its owning view for the images and the mode.
 * The chosen mode lives in the user defaults and takes effect only when both images have decoded.
 */
#include "DiffViews/ImageDiffView.h"

#include "Theme/ViewTheme.h"
#include "Theme/SharedWidgets.h"
#include "Support/EngineCall.h"
#include "Theme/FormLayout.h"
#include "Text/CountedNoun.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace brindlemoor {

namespace ImageDiffDisplayModes {
// These strings are what setMode stores in the user defaults, so changing one makes choices saved
// under the old text unreadable.
QString rawValue(ImageDiffDisplayMode mode)
{
    switch (mode) {
    case ImageDiffDisplayMode::sideBySide:
        return QStringLiteral("sideBySide");
    case ImageDiffDisplayMode::swipe:
        return QStringLiteral("swipe");
    case ImageDiffDisplayMode::onionSkin:
        return QStringLiteral("onionSkin");
    }
    return {};
}

// Searches by comparing with rawValue, so the two directions cannot drift apart. The match is
// exact and case-sensitive; a text that names no mode gives nullopt, which shownMode turns into
// side by side.
std::optional<ImageDiffDisplayMode> fromRawValue(const QString &raw)
{
    for (ImageDiffDisplayMode mode : allCases) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString title(ImageDiffDisplayMode mode)
{
    switch (mode) {
    case ImageDiffDisplayMode::sideBySide:
        return QStringLiteral("Side by Side");
    case ImageDiffDisplayMode::swipe:
        return QStringLiteral("Swipe");
    case ImageDiffDisplayMode::onionSkin:
        return QStringLiteral("Onion Skin");
    }
    return {};
}
} // namespace ImageDiffDisplayModes

// Decodes in the constructor and reports failure through its fields rather than an error. Without
// data, or when reading fails, image and pixelSize both stay unset; they are set together, so an
// image implies a pixel size. tooLargeToDecode is set only when the header announces too large a
// bitmap.
DecodedImageSide::DecodedImageSide(const ImageDiffSide &loaded, qint64 decodedByteLimit) : side(loaded)
{
    if (!side.data)
        return;
    // The buffer reads from this local array through a pointer, so the array has to outlive both
    // the buffer and the reader.
    QByteArray bytes = *side.data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The header alone says how large the bitmap would be; an image beyond the limit is never decoded.
    const QSize announced = reader.size();
    // Counts four bytes a pixel: 8000 × 6000 pixels come to 192,000,000 bytes. The cast to qint64
    // comes before the multiplication because large dimensions would overflow an int. A format
    // that announces no size skips this test and depends on the allocation limit set below.
    if (announced.isValid() && qint64(announced.width()) * announced.height() * 4 > decodedByteLimit) {
        tooLargeToDecode = true;
        return;
    }
    // Qt takes this limit in whole megabytes and reads 0 as no limit at all. A byte limit under 1
    // MB would divide down to 0, hence the minimum of 1.
    reader.setAllocationLimit(int(std::max<qint64>(decodedByteLimit / (1024 * 1024), 1)));
    QImage decoded = reader.read();
    if (decoded.isNull())
        return;
    pixelSize = decoded.size();
    image = std::move(decoded);
}

QString DecodedImageSide::dimensionsText() const
{
    if (!pixelSize)
        return QStringLiteral("—");
    return QStringLiteral("%1 × %2 px").arg(pixelSize->width()).arg(pixelSize->height());
}

// Scales canvas to fit inside available with its proportions kept, magnified at most four times,
// and centres it. A 100 × 50 image in 800 × 600 could grow eightfold but stops at 4, giving 400 ×
// 200 at (200, 200); a 1000 × 500 image in 500 × 500 becomes 500 × 250 at (0, 125). The result is
// relative to the available area's own origin, so callers translate it to where that area lies. If
// either size is empty the scale stays 1, which avoids a division by zero.
QRectF FittedImage::fittedRect(QSizeF canvas, QSizeF available)
{
    double scale = 1;
    if (canvas.width() > 0 && canvas.height() > 0 && available.width() > 0 && available.height() > 0)
        scale = std::min({available.width() / canvas.width(), available.height() / canvas.height(), 4.0});
    const QSizeF size(canvas.width() * scale, canvas.height() * scale);
    return QRectF(QPointF((available.width() - size.width()) / 2, (available.height() - size.height()) / 2), size);
}

// Requires an image path and a diff with at least one line. A diff that spans several files is
// refused, since the view compares a single pair of images; a diff with no parsed file still
// passes.
bool showsImageComparison(const QString &path, const std::optional<DiffDocument> &diff)
{
    return ImageDiffSupport::isImagePath(path) && diff && diff->lineCount() >= 1 && diff->files.size() <= 1;
}

// Uses decimal units, with whole kilobytes and one decimal from megabytes up: 12,345 gives "12 KB"
// and 2,500,000 gives "2.5 MB".
QString imageByteCountText(qint64 bytes)
{
    if (bytes < 1000)
        return countedNoun(bytes, "byte", "bytes");
    if (bytes < 1000 * 1000)
        return QString::number(qint64(std::round(double(bytes) / 1000))) + QStringLiteral(" KB");
    if (bytes < qint64(1000) * 1000 * 1000)
        return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1e9, 'f', 1) + QStringLiteral(" GB");
}

namespace {

// The pattern behind an image makes its transparent parts visible. The clip set here cuts off the
// squares that overhang the right and bottom edges; the restore at the end gives the caller its
// own clip back.
void drawCheckerboard(QPainter &painter, const QRectF &rect, bool dark)
{
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, QColor::fromRgbF(dark ? 0.17F : 0.97F, dark ? 0.17F : 0.97F, dark ? 0.17F : 0.97F));
    const QColor square = QColor::fromRgbF(dark ? 0.23F : 0.88F, dark ? 0.23F : 0.88F, dark ? 0.23F : 0.88F);
    int row = 0;
    for (double y = 0; y < rect.height(); y += 8, ++row) {
        // Odd rows start one square further right: row 0 fills x = 0, 16, 32 and row 1 fills x =
        // 8, 24, 40, which produces the chequered pattern.
        for (double x = (row % 2) ? 8 : 0; x < rect.width(); x += 16)
            painter.fillRect(QRectF(rect.left() + x, rect.top() + y, 8, 8), square);
    }
    painter.restore();
}

// Saves and restores the painter so that the smoothing choice for one image does not carry over to
// the next, which may be scaled differently.
void drawFitted(QPainter &painter, const QImage &image, const QRectF &target)
{
    painter.save();
    // Magnified pixels stay sharp; reduced images are smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.width() <= image.width());
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace

// Paints the comparison itself; the swipe divider follows the mouse and the arrow keys.
class ImageComparisonCanvas final : public QWidget {
public:
    explicit ImageComparisonCanvas(ImageDiffView &owner) : QWidget(&owner), m_owner(owner)
    {
        // The canvas must be able to take focus by click and by Tab, or the arrow keys would never
        // reach keyPressEvent.
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(160, 120);
    }

    // Fraction of the fitted picture's width that lies left of the divider, from 0 to 1. Change it
    // through the view's setSwipePosition, which clamps it, updates the accessible description and
    // repaints.
    double swipePosition = 0.5;
    // Opacity of the new image over the old one, from 0 to 1. The slider writes it on each change.
    double onionOpacity = 0.5;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ViewColors colors = ViewColors::from(palette());
        painter.fillRect(rect(), colors.canvas);
        const ImageDiffPayload &payload = m_owner.payload();
        const QRectF area = QRectF(rect()).adjusted(16, 16, -16, -16);
        if (!payload.oldSide && !payload.newSide) {
            placeholder(painter, area, QStringLiteral("No image data found for this change"), colors);
            return;
        }
        // The payload can name sides long before their bitmaps exist, so this test has to come
        // before the decoded sides are used below.
        if (!m_owner.isDecoded()) {
            placeholder(painter, area, QStringLiteral("Decoding…"), colors);
            return;
        }
        const auto &oldSide = m_owner.decodedOld();
        const auto &newSide = m_owner.decodedNew();
        // decodeSides fills a side exactly when the payload has it, and the payload was found not
        // empty above. With no old side there must therefore be a new one, so the dereference is
        // valid even if its image failed to decode.
        if (!oldSide) {
            panel(painter, area, *newSide, QStringLiteral("Added"), colors);
            return;
        }
        if (!newSide) {
            panel(painter, area, *oldSide, QStringLiteral("Deleted"), colors);
            return;
        }
        switch (m_owner.shownMode()) {
        case ImageDiffDisplayMode::sideBySide: {
            // Two equal columns with a gap of 14 between them: an area 414 wide gives columns of
            // 200, the second starting 214 from the left.
            const double width = (area.width() - 14) / 2;
            panel(painter, QRectF(area.left(), area.top(), width, area.height()), *oldSide, QStringLiteral("Before"), colors);
            panel(painter, QRectF(area.left() + width + 14, area.top(), width, area.height()), *newSide,
                  QStringLiteral("After"), colors);
            return;
        }
        case ImageDiffDisplayMode::swipe:
        case ImageDiffDisplayMode::onionSkin:
            // shownMode returns these two modes only when both images have decoded, so overlay may
            // dereference image and pixelSize without testing them.
            overlay(painter, area, *oldSide, *newSide, colors);
            return;
        }
    }

    void mousePressEvent(QMouseEvent *event) override { drag(event->position()); }
    // Mouse tracking is off by default in Qt, so moves arrive only while a button is held, and the
    // divider does not follow a mere hover.
    void mouseMoveEvent(QMouseEvent *event) override { drag(event->position()); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_owner.shownMode() == ImageDiffDisplayMode::swipe &&
            (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
            // Moves the divider by a twentieth of the picture's width; the setter stops it at both
            // ends. Any other key, or an arrow key outside swipe mode, goes on to QWidget so that
            // parent widgets can still handle it.
            m_owner.setSwipePosition(swipePosition + (event->key() == Qt::Key_Right ? 0.05 : -0.05));
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // The smallest size that holds both images, taken separately by width and height: 100 × 80 and
    // 60 × 120 give 100 × 120. Each dimension is at least 1 because overlay divides by the width.
    [[nodiscard]] QSizeF sharedCanvas() const
    {
        auto size = [](const std::optional<DecodedImageSide> &side) {
            return side && side->pixelSize ? QSizeF(*side->pixelSize) : QSizeF(0, 0);
        };
        const QSizeF a = size(m_owner.decodedOld());
        const QSizeF b = size(m_owner.decodedNew());
        return QSizeF(std::max({1.0, a.width(), b.width()}), std::max({1.0, a.height(), b.height()}));
    }

    // The widget without its margin of 16, less another 22 at the bottom for the line of sizes.
    // Both drag and overlay start from this rectangle; if they differed, the divider would not sit
    // under the mouse.
    [[nodiscard]] QRectF overlayArea() const
    {
        return QRectF(rect()).adjusted(16, 16, -16, -16 - 22);
    }

    // Repeats overlay's placement of the picture and turns the mouse position into a fraction of
    // its width. With the picture starting at x = 100 and 400 wide, a click at x = 200 gives 0.25.
    // Positions beside the picture fall below 0 or above 1 and are clamped by the setter.
    void drag(QPointF position)
    {
        if (m_owner.shownMode() != ImageDiffDisplayMode::swipe)
            return;
        const QRectF area = overlayArea();
        const QRectF r = FittedImage::fittedRect(sharedCanvas(), area.size()).translated(area.topLeft());
        if (r.width() <= 0)
            return;
        m_owner.setSwipePosition((position.x() - r.left()) / r.width());
    }

    void placeholder(QPainter &painter, const QRectF &area, const QString &message, const ViewColors &colors)
    {
        painter.setFont(viewFont(12));
        painter.setPen(colors.secondaryText);
        painter.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message);
    }

    void panel(QPainter &painter, const QRectF &area, const DecodedImageSide &side, const QString &caption,
               const ViewColors &colors)
    {
        painter.save();
        painter.setFont(viewFont(11.5, QFont::DemiBold));
        painter.setPen(colors.secondaryText);
        const QFontMetricsF captionMetrics(painter.font());
        const QString captionText = captionMetrics.elidedText(caption, Qt::ElideRight, area.width());
        painter.drawText(QPointF(area.left(), area.top() + captionMetrics.ascent()), captionText);
        const double captionWidth = captionMetrics.horizontalAdvance(captionText) + 6;
        painter.setFont(viewFont(11.5));
        painter.setPen(colors.tertiaryText);
        // The source label gets whatever width the caption leaves. The lower bound of 0 keeps the
        // elision width from turning negative in a very narrow panel.
        painter.drawText(QPointF(area.left() + captionWidth, area.top() + captionMetrics.ascent()),
                         QFontMetricsF(painter.font())
                             .elidedText(side.side.sourceLabel, Qt::ElideRight, std::max(0.0, area.width() - captionWidth)));
        const QRectF well(area.left(), area.top() + 22, area.width(), std::max(0.0, area.height() - 22 - 24));
        QPainterPath clip;
        clip.addRoundedRect(well, 6, 6);
        painter.setClipPath(clip);
        drawCheckerboard(painter, well, colors.isDark);
        if (side.image) {
            const QRectF fitted = FittedImage::fittedRect(QSizeF(*side.pixelSize), well.size()).translated(well.topLeft());
            drawFitted(painter, *side.image, fitted);
        } else {
            // The default covers data that could not be read as an image. The byte limit on the
            // file is tested before the limit on the decoded bitmap, so a file over the first is
            // reported that way.
            QString message = QStringLiteral("This image format cannot be previewed");
            if (side.side.exceedsSizeLimit())
                message = QStringLiteral("Larger than ") + imageByteCountText(ImageDiffSupport::maxImageBytes) +
                          QStringLiteral(" — preview skipped");
            else if (side.tooLargeToDecode)
                message = QStringLiteral("Image too large to preview (") + imageByteCountText(side.side.byteCount) +
                          QLatin1Char(')');
            painter.setPen(colors.secondaryText);
            painter.setFont(viewFont(12));
            painter.drawText(well.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message);
        }
        // The border follows the edge of the clip and the size line lies below it, so clipping has
        // to end before either is drawn.
        painter.setClipping(false);
        painter.setPen(QPen(colors.hairline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(well, 6, 6);
        painter.setFont(monospacedFont(11));
        painter.setPen(colors.secondaryText);
        const QString info = side.dimensionsText() + QStringLiteral(" · ") + imageByteCountText(side.side.byteCount);
        painter.drawText(QPointF(area.left(), well.bottom() + 8 + QFontMetricsF(painter.font()).ascent()),
                         QFontMetricsF(painter.font()).elidedText(info, Qt::ElideRight, area.width()));
        painter.restore();
    }

    void overlay(QPainter &painter, const QRectF &, const DecodedImageSide &oldSide, const DecodedImageSide &newSide,
                 const ViewColors &colors)
    {
        const QRectF area = overlayArea();
        const QSizeF canvas = sharedCanvas();
        // The fit is computed for the shared canvas and not for either image, so both images get
        // the same scale and can be compared pixel by pixel.
        const QRectF r = FittedImage::fittedRect(canvas, area.size()).translated(area.topLeft());
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(area, 6, 6);
        painter.setClipPath(clip);
        drawCheckerboard(painter, area, colors.isDark);
        // Places an image at the top left of the shared canvas, not in its centre. If a 200 × 100
        // canvas is shown at 400 × 200, the scale is 2 and a 100 × 50 image covers 200 × 100 from
        // the corner.
        auto target = [&](const DecodedImageSide &side) {
            const double scale = r.width() / canvas.width();
            return QRectF(r.topLeft(), QSizeF(*side.pixelSize) * scale);
        };
        const bool swipe = m_owner.shownMode() == ImageDiffDisplayMode::swipe;
        if (swipe) {
            const double x = r.left() + r.width() * swipePosition;
            // The new image is painted whole, then the old one over it with a clip that ends at
            // the divider. With the picture starting at x = 100, 400 wide and a position of 0.25,
            // the old image is painted up to x = 200.
            drawFitted(painter, *newSide.image, target(newSide));
            painter.save();
            // Intersecting keeps the rounded clip in force; replacing it would let the old image
            // paint over the corners.
            painter.setClipRect(QRectF(area.left(), area.top(), std::max(0.0, x - area.left()), area.height()),
                                Qt::IntersectClip);
            drawFitted(painter, *oldSide.image, target(oldSide));
            painter.restore();
            const QColor accent = palette().color(QPalette::Highlight);
            painter.fillRect(QRectF(x - 1, r.top(), 2, r.height()), accent);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(QRectF(x - 9, r.center().y() - 9, 18, 18));
            painter.setPen(Qt::white);
            painter.setFont(viewFont(8, QFont::Bold));
            painter.drawText(QRectF(x - 9, r.center().y() - 9, 18, 18), Qt::AlignCenter, QStringLiteral("↔"));
        } else {
            // The old image stays at full strength and only the new one fades, so opacity 0 leaves
            // just the old image and 1 paints the new one fully over it.
            drawFitted(painter, *oldSide.image, target(oldSide));
            painter.setOpacity(onionOpacity);
            drawFitted(painter, *newSide.image, target(newSide));
            painter.setOpacity(1);
        }
        painter.restore();
        painter.setFont(monospacedFont(11));
        painter.setPen(colors.secondaryText);
        const double y = area.bottom() + 8 + QFontMetricsF(painter.font()).ascent();
        const QString left = (swipe ? QStringLiteral("Before (left of the divider): ") : QStringLiteral("Before: ")) +
                             oldSide.dimensionsText() + QStringLiteral(" · ") + imageByteCountText(oldSide.side.byteCount);
        const QString right = (swipe ? QStringLiteral("After (right): ") : QStringLiteral("After: ")) +
                              newSide.dimensionsText() + QStringLiteral(" · ") + imageByteCountText(newSide.side.byteCount);
        const QFontMetricsF metrics(painter.font());
        // Each text may use half the width less 6, which keeps at least 12 between them however
        // long they are.
        const double half = area.width() / 2 - 6;
        painter.drawText(QPointF(area.left(), y), metrics.elidedText(left, Qt::ElideRight, half));
        const QString shownRight = metrics.elidedText(right, Qt::ElideRight, half);
        // Right-aligned by measuring the text after elision; the width of the full text would push
        // a shortened one too far left.
        painter.drawText(QPointF(area.right() - metrics.horizontalAdvance(shownRight), y), shownRight);
    }

    ImageDiffView &m_owner;
};

// The initialiser list creates the widgets that buildToolbar fills and places. The toolbar has to
// be built before refresh, which reads the mode buttons, the menu actions and the raw diff button.
// Decoding starts last, once the view can show its waiting state.
ImageDiffView::ImageDiffView(ImageDiffPayload payload, UserDefaults defaults, bool offersRawDiff, QWidget *parent)
    : QWidget(parent),
      m_payload(std::move(payload)),
      m_defaults(std::move(defaults)),
      m_offersRawDiff(offersRawDiff),
      m_title(new ElidedLabel(Qt::ElideRight, this)),
      m_delta(new ElidedLabel(Qt::ElideRight, this)),
      m_modePicker(new QWidget(this)),
      m_modeMenuButton(new QToolButton(this)),
      m_canvas(new ImageComparisonCanvas(*this)),
      m_opacity(new QSlider(Qt::Horizontal, this))
{
    QVBoxLayout *layout = columnLayout(this, 0);
    layout->addWidget(buildToolbar());
    auto *rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, ViewColors::from(palette()).hairline);
    rule->setPalette(rulePalette);
    layout->addWidget(rule);
    layout->addWidget(m_canvas, 1);
    m_opacity->setRange(0, 100);
    // Set before the signal is connected, so the canvas is not told about it; its own starting
    // opacity of 0.5 has to match this 50.
    m_opacity->setValue(50);
    m_opacity->setMaximumWidth(320);
    m_opacity->setAccessibleName(QStringLiteral("Opacity of the new image"));
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) {
        m_canvas->onionOpacity = value / 100.0;
        m_canvas->update();
    });
    layout->addWidget(m_opacity, 0, Qt::AlignHCenter);
    m_canvas->setAccessibleName(QStringLiteral("Image comparison"));
    refresh();

    decodeSides();
}

// The title and size change, the mode segments or their menu, and "Raw Diff".
QWidget *ImageDiffView::buildToolbar()
{
    auto *toolbar = new QWidget(this);
    toolbar->setFixedHeight(34);
    toolbar->setAutoFillBackground(true);
    toolbar->setBackgroundRole(QPalette::Window);
    QHBoxLayout *row = rowLayout(toolbar, 10, {12, 0, 12, 0});
    m_title->setFont(viewFont(12, QFont::Medium));
    m_title->setText(titleText());
    m_delta->setFont(monospacedFont(11.5));
    m_delta->setText(deltaText().value_or(QString()));
    m_delta->setVisible(deltaText().has_value());
    // Growth is shown in orange and shrinkage in green; an unchanged size, or a missing side,
    // keeps the label's default colour.
    if (const auto delta = m_payload.byteDelta(); delta && *delta != 0) {
        const ViewColors colors = ViewColors::from(palette());
        m_delta->setColor(*delta > 0 ? colors.orange : colors.green);
    }
    // The title and size change give way first when the pane is narrow, and are elided then.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_delta->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_title, 0);
    row->addWidget(m_delta, 0);
    row->addStretch(1);
    buildModePicker();
    row->addWidget(m_modePicker);
    buildModeMenu();
    row->addWidget(m_modeMenuButton);
    if (m_offersRawDiff) {
        auto *raw = new QPushButton(QStringLiteral("Raw Diff"), toolbar);
        m_rawDiff = raw;
        raw->setToolTip(QStringLiteral("Show the raw binary diff metadata"));
        connect(raw, &QPushButton::clicked, this, &ImageDiffView::rawDiffRequested);
        row->addWidget(raw);
    }
    return toolbar;
}

void ImageDiffView::buildModePicker()
{
    QHBoxLayout *modes = rowLayout(m_modePicker, 0);
    auto *group = new QButtonGroup(m_modePicker);
    for (ImageDiffDisplayMode mode : ImageDiffDisplayModes::allCases) {
        auto *button = new QToolButton(m_modePicker);
        button->setText(ImageDiffDisplayModes::title(mode));
        button->setCheckable(true);
        button->setAccessibleName(QStringLiteral("Image comparison mode: ") + ImageDiffDisplayModes::title(mode));
        group->addButton(button);
        modes->addWidget(button);
        // refresh finds the mode of a button by its index, so the buttons must be appended in the
        // order of allCases.
        m_modeButtons.append(button);
        connect(button, &QToolButton::clicked, this, [this, mode] { setMode(mode); });
    }
    m_modePicker->setAccessibleName(QStringLiteral("Image comparison mode"));
}

void ImageDiffView::buildModeMenu()
{
    // Where the three segments do not fit, one button offers the modes as a menu.
    m_modeMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_modeMenuButton->setAccessibleName(QStringLiteral("Image comparison mode"));
    m_modeMenuButton->setToolTip(QStringLiteral("Image comparison mode"));
    auto *modeMenu = new QMenu(m_modeMenuButton);
    for (ImageDiffDisplayMode mode : ImageDiffDisplayModes::allCases) {
        QAction *action = modeMenu->addAction(ImageDiffDisplayModes::title(mode));
        action->setCheckable(true);
        m_modeActions.append(action);
        // A checkable action toggles itself when chosen. setMode ends in refresh, which sets the
        // check marks of all actions again, so choosing the current mode twice does not leave it
        // unchecked.
        connect(action, &QAction::triggered, this, [this, mode] { setMode(mode); });
    }
    m_modeMenuButton->setMenu(modeMenu);
}

void ImageDiffView::decodeSides()
{
    // Decoding runs on the I/O pool: a large PNG takes longer than a frame.
    QPointer<ImageDiffView> self(this);
    EngineCall::start(
        this,
        [oldSide = m_payload.oldSide, newSide = m_payload.newSide](const CancellationToken &) {
            std::pair<std::optional<DecodedImageSide>, std::optional<DecodedImageSide>> sides;
            if (oldSide)
                sides.first.emplace(*oldSide);
            if (newSide)
                sides.second.emplace(*newSide);
            return sides;
        },
        [self](EngineOutcome<std::pair<std::optional<DecodedImageSide>, std::optional<DecodedImageSide>>> outcome) {
            // Drops the result if the view has been destroyed meanwhile or if the call delivered
            // no value.
            if (self && outcome.value)
                self->applyDecoded(std::move(outcome.value->first), std::move(outcome.value->second));
        });
}

ImageDiffView::~ImageDiffView() = default;

// The signal goes out last, so its receivers find the decoded sides, the mode and the visible
// controls already up to date.
void ImageDiffView::applyDecoded(std::optional<DecodedImageSide> oldSide, std::optional<DecodedImageSide> newSide)
{
    m_decodedOld = std::move(oldSide);
    m_decodedNew = std::move(newSide);
    m_decoded = true;
    refresh();
    emit decoded();
}

// Having both sides is not enough: each must also have decoded to a bitmap, because swipe and
// onion skin draw the two over each other.
bool ImageDiffView::isComparable() const
{
    return m_decodedOld && m_decodedNew && m_decodedOld->image && m_decodedNew->image;
}

// The mode in use, as opposed to the stored one. An added, deleted or undecodable image is shown
// as side by side without touching the stored choice, which applies again for the next comparable
// pair.
ImageDiffDisplayMode ImageDiffView::shownMode() const
{
    if (!isComparable())
        return ImageDiffDisplayMode::sideBySide;
    return ImageDiffDisplayModes::fromRawValue(m_defaults.string(ImageDiffDisplayModes::defaultsKey).value_or(QString()))
        .value_or(ImageDiffDisplayMode::sideBySide);
}

// The view keeps no copy of the mode. It writes the choice to the defaults, and refresh then reads
// it back through shownMode.
void ImageDiffView::setMode(ImageDiffDisplayMode mode)
{
    m_defaults.setValue(ImageDiffDisplayModes::defaultsKey, ImageDiffDisplayModes::rawValue(mode));
    refresh();
}

double ImageDiffView::swipePosition() const
{
    return m_canvas->swipePosition;
}

// The single way in for mouse and arrow keys, which both rely on the clamp here. The description
// tells assistive technology the share of the old image: 0.25 reads "25 percent before".
void ImageDiffView::setSwipePosition(double position)
{
    m_canvas->swipePosition = std::clamp(position, 0.0, 1.0);
    m_canvas->setAccessibleDescription(QString::number(int(m_canvas->swipePosition * 100)) +
                                       QStringLiteral(" percent before"));
    m_canvas->update();
}

// With segments 240 wide, the row needs 24 + 10 + 240 + 120 = 394, and a raw diff button of 80
// raises that to 484. Size hints are used instead of current widths, so the answer does not depend
// on which of the two controls is visible now. The numbers must match the margins and spacing in
// buildToolbar.
bool ImageDiffView::modesAsMenu() const
{
    // The row's margins and spacing, the segments, the raw-diff button and room for the title.
    constexpr int titleRoom = 120;
    int needed = 24 + 10 + m_modePicker->sizeHint().width() + titleRoom;
    if (m_rawDiff)
        needed += 10 + m_rawDiff->sizeHint().width();
    return width() < needed;
}

void ImageDiffView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

// Derives the state of the controls afresh from the decoded sides, the stored mode and the width,
// so it can be called at any time after construction has built the toolbar. Whatever changes one
// of these inputs has to call it.
void ImageDiffView::refresh()
{
    const bool comparable = isComparable();
    const bool asMenu = modesAsMenu();
    m_modePicker->setVisible(comparable && !asMenu);
    m_modeMenuButton->setVisible(comparable && asMenu);
    const std::optional<ImageDiffDisplayMode> stored =
        ImageDiffDisplayModes::fromRawValue(m_defaults.string(ImageDiffDisplayModes::defaultsKey).value_or(QString()));
    for (qsizetype k = 0; k < m_modeButtons.size(); ++k)
        m_modeButtons[k]->setChecked(stored == ImageDiffDisplayModes::allCases[size_t(k)]);
    for (qsizetype k = 0; k < m_modeActions.size(); ++k)
        m_modeActions[k]->setChecked(shownMode() == ImageDiffDisplayModes::allCases[size_t(k)]);
    m_modeMenuButton->setText(ImageDiffDisplayModes::title(shownMode()));
    // The size change shows whole or not at all, so the header never ends in two ellipses; the title
    // alone is elided then, the whole header its tooltip.
    if (const std::optional<QString> delta = deltaText()) {
        // At a width of 500 with segments 240 wide and no raw diff button, 226 remain; a title of
        // 90, the gap of 10 and a size change of 110 need 210 and fit. The mode control is counted
        // even while hidden, so its appearance after decoding does not take this room away.
        int room = width() - 24 - 10 - (asMenu ? m_modeMenuButton : m_modePicker)->sizeHint().width();
        if (m_rawDiff)
            room -= 10 + m_rawDiff->sizeHint().width();
        const bool whole = m_title->sizeHint().width() + 10 + m_delta->sizeHint().width() <= room;
        m_delta->setVisible(whole);
        const QString header = titleText() + QLatin1Char(' ') + *delta;
        m_title->setHelp(whole ? QString() : header);
        m_title->setAccessibleName(header);
    }
    m_opacity->setVisible(comparable && shownMode() == ImageDiffDisplayMode::onionSkin);
    m_canvas->setAccessibleName(m_decodedOld && m_decodedNew
                                    ? (shownMode() == ImageDiffDisplayMode::swipe ? QStringLiteral("Swipe comparison")
                                                                                  : QStringLiteral("Image comparison"))
                                    : titleText());
    m_canvas->update();
}

QString ImageDiffView::titleText() const
{
    if (m_payload.oldSide && m_payload.newSide)
        return QStringLiteral("Modified image");
    if (m_payload.newSide)
        return QStringLiteral("Added image");
    if (m_payload.oldSide)
        return QStringLiteral("Deleted image");
    return QStringLiteral("Image");
}

// Gives the change with its share of the old size: from 200,000 to 250,000 bytes reads "+50 KB
// (+25.0%)". The sign is written separately and the amounts are absolute, so it appears the same
// way before both numbers. There is no text unless both sides exist.
std::optional<QString> ImageDiffView::deltaText() const
{
    if (!m_payload.oldSide || !m_payload.newSide)
        return std::nullopt;
    const qint64 before = m_payload.oldSide->byteCount;
    const qint64 d = m_payload.newSide->byteCount - before;
    const QString sign = d > 0 ? QStringLiteral("+") : d == 0 ? QStringLiteral("±") : QStringLiteral("−");
    const QString size = imageByteCountText(std::abs(d));
    // An empty old file has no size to take a percentage of; leaving it out avoids dividing by
    // zero.
    if (before < 1)
        return sign + size;
    return sign + size + QStringLiteral(" (") + sign + QString::number(double(std::abs(d)) / double(before) * 100, 'f', 1) +
           QStringLiteral("%)");
}

ImageDiffPane::ImageDiffPane(UserDefaults defaults, QWidget *parent)
    : QWidget(parent), m_defaults(std::move(defaults)), m_stack(new QStackedLayout(this))
{
    m_progress = new QWidget(this);
    auto *progressLayout = new QVBoxLayout(m_progress);
    auto *bar = new QProgressBar(m_progress);
    // Equal minimum and maximum make Qt show a busy indicator, since the loader reports no
    // progress.
    bar->setRange(0, 0);
    bar->setMaximumWidth(120);
    bar->setAccessibleName(QStringLiteral("Loading image"));
    progressLayout->addWidget(bar, 0, Qt::AlignCenter);
    m_failure = new QWidget(this);
    auto *failureLayout = new QVBoxLayout(m_failure);
    failureLayout->addStretch(1);
    auto *message = new QLabel(QStringLiteral("The image preview could not be loaded."), m_failure);
    message->setFont(viewFont(12));
    failureLayout->addWidget(message, 0, Qt::AlignHCenter);
    auto *raw = new QPushButton(QStringLiteral("Show Raw Diff"), m_failure);
    m_failureRawDiff = raw;
    connect(raw, &QPushButton::clicked, this, [this] {
        // The signal carries the identity held at the time of the click, so it names the file
        // whose failure is on screen.
        if (m_offersRawDiff)
            emit rawDiffRequested(m_identity);
    });
    failureLayout->addWidget(raw, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);
    m_stack->addWidget(m_progress);
    m_stack->addWidget(m_failure);
}

// Asking again for the file already loading, shown or failed keeps its state and does not load
// again; a failed file is therefore not retried until another has been shown in between. The raw
// diff offer is updated before that early return so that the failure page follows it.
void ImageDiffPane::show(const QString &identity, Loader load, bool offersRawDiff)
{
    m_offersRawDiff = offersRawDiff;
    m_failureRawDiff->setVisible(offersRawDiff);
    if (identity == m_identity && (m_loading || m_view || m_failed))
        return;
    m_identity = identity;
    // Each load gets its own number. Switching from A to B and back to A makes three loads, and a
    // late result of the first still carries number 1 and is dropped, which comparing identities
    // could not do.
    const quint64 generation = ++m_generation;
    // The flags are set before the loader is called, because it may answer at once; setting them
    // afterwards would mark a finished load as still running.
    m_loading = true;
    m_failed = false;
    if (m_view) {
        m_stack->removeWidget(m_view);
        // Deferred deletion lets a signal handler of the old view finish if it led to this call.
        // The pointer is cleared right away so that nothing here uses the view again.
        m_view->deleteLater();
        m_view = nullptr;
    }
    m_stack->setCurrentWidget(m_progress);
    QPointer<ImageDiffPane> self(this);
    // The callback builds widgets, so the loader has to call it on the GUI thread. The guarded
    // pointer covers a pane destroyed while the load was running.
    load([self, generation](std::optional<ImageDiffPayload> payload) {
        if (!self || self->m_generation != generation)
            return; // an older file's result
        self->m_loading = false;
        if (!payload) {
            self->m_failed = true;
            self->m_stack->setCurrentWidget(self->m_failure);
            emit self->loaded();
            return;
        }
        // The view starts decoding in its constructor, so loaded() below means that the payload
        // has arrived and not that the images are ready; the view's own decoded() tells that.
        self->m_view = new ImageDiffView(std::move(*payload), self->m_defaults, self->m_offersRawDiff, self);
        ImageDiffPane *pane = self.data();
        connect(self->m_view, &ImageDiffView::rawDiffRequested, pane, [pane] { emit pane->rawDiffRequested(pane->m_identity); });
        self->m_stack->addWidget(self->m_view);
        self->m_stack->setCurrentWidget(self->m_view);
        emit self->loaded();
    });
}

} // namespace brindlemoor
