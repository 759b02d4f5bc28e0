// The image comparison: decoding of the formats the installed Qt reads (the first frame of an
// animated GIF), damaged bytes, sides over the byte or pixel limit, the fit rule, the shared mode
// setting, the size change text, the loading pane and the comparison rendered in light and dark.

#include "DiffViews/ImageDiffView.h"

#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "TemporaryDirectory.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "Theme/SharedWidgets.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The white quarter at the top left makes the picture uneven, so a flipped or shifted rendering
// shows in the saved screens.
QImage sample(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::white);
    return image;
}

// Two 1 × 1 frames: red, then black.
QByteArray animatedGif()
{
    // The explicit lengths here and below keep the zero bytes, at which a plain C string
    // conversion would stop.
    const QByteArray frame("\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02", 20);
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00", 19);
    gif += frame + QByteArray("\x44\x01\x00", 3);
    gif += frame + QByteArray("\x4c\x01\x00", 3);
    gif += ';';
    return gif;
}

// Declares the true length as the byte count; tests that need another count build the
// ImageDiffSide themselves.
ImageDiffSide side(const QByteArray &bytes, const QString &label = QStringLiteral("HEAD"))
{
    return ImageDiffSide{bytes, bytes.size(), label};
}

TEST(ImageDiffDecoding, FormatsFramesAndDamage)
{
    // `size` is the expected pixel size, and no value means the bytes must not decode.
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<QSize> size;
    };
    QList<Case> cases{
        {"png", encoded(sample({12, 8}, Qt::blue), "PNG"), QSize(12, 8)},
        {"jpeg", encoded(sample({16, 10}, Qt::green), "JPEG"), QSize(16, 10)},
        {"gif", animatedGif(), QSize(1, 1)},
        {"corrupt", QByteArray("\x89PNG\r\n\x1a\n garbage that is no image", 33), std::nullopt},
    };
    // WebP support comes from an optional Qt plugin, so the case joins only where the installed Qt
    // can read the format.
    if (QImageReader::supportedImageFormats().contains("webp"))
        cases.append({"webp", encoded(sample({9, 7}, Qt::red), "WEBP"), QSize(9, 7)});
    for (const Case &c : cases) {
        const DecodedImageSide decoded(side(c.bytes));
        EXPECT_EQ(decoded.pixelSize, c.size) << c.name;
        // An image has to be there exactly when a size is, so the corrupt PNG, whose signature is
        // intact, must yield neither.
        EXPECT_EQ(decoded.image.has_value(), c.size.has_value()) << c.name;
        // The byte count survives a failed decoding, because the view still reports sizes for such
        // a side.
        EXPECT_EQ(decoded.side.byteCount, c.bytes.size()) << c.name;
    }
    EXPECT_EQ(DecodedImageSide(side(animatedGif())).image->pixelColor(0, 0), QColor(Qt::red)); // the first frame

    // Over the loader's byte limit: no bytes, no image, the size and label kept.
    const DecodedImageSide skipped(ImageDiffSide{std::nullopt, 30000000, QStringLiteral("Index")});
    EXPECT_FALSE(skipped.image);
    // The declared count of 30,000,000 is kept although there are no bytes to measure.
    EXPECT_TRUE(skipped.side.exceedsSizeLimit());
    EXPECT_EQ(skipped.side.sourceLabel, QStringLiteral("Index"));
    // A header announcing more pixels than the limit allows is never decoded.
    const DecodedImageSide tooLarge(side(encoded(sample({100, 100}, Qt::blue), "PNG")), 100 * 100 * 4 - 1);
    // The limit passed is 39,999, one less than 100 × 100 × 4, so this picture fails by the
    // smallest possible margin.
    EXPECT_TRUE(tooLarge.tooLargeToDecode);
    EXPECT_FALSE(tooLarge.image);
}

TEST(ImageDiffDecoding, FitAndModes)
{
    struct Case {
        QSizeF canvas;
        QSizeF available;
        QRectF fitted;
    };
    // Small images grow at most four times and are centred: 10 × 10 becomes 40 × 40 at ((400 - 40)
    // / 2, (300 - 40) / 2) = (180, 130). Large ones shrink to fit: 2000 × 1000 scales by 0.2 to
    // 400 × 200 at y = 50. With a zero canvas or zero space there is no usable scale, so the
    // canvas keeps its size and is only centred, which gives x = (0 - 100) / 2 = -50 in the last
    // case.
    for (const Case &c : {Case{{10, 10}, {400, 300}, {180, 130, 40, 40}}, Case{{2000, 1000}, {400, 300}, {0, 50, 400, 200}},
                          Case{{0, 50}, {400, 300}, {200, 125, 0, 50}}, Case{{100, 100}, {0, 300}, {-50, 100, 100, 100}}}) {
        EXPECT_EQ(FittedImage::fittedRect(c.canvas, c.available), c.fitted);
    }
    // The raw value is what gets stored, so each mode has to survive the way there and back.
    for (ImageDiffDisplayMode mode : ImageDiffDisplayModes::allCases)
        EXPECT_EQ(ImageDiffDisplayModes::fromRawValue(ImageDiffDisplayModes::rawValue(mode)), mode);
    // An unknown spelling gives no mode instead of a default, which leaves the fallback to the
    // caller.
    EXPECT_EQ(ImageDiffDisplayModes::fromRawValue(QStringLiteral("SideBySide")), std::nullopt);
    EXPECT_EQ(ImageDiffDisplayModes::fromRawValue(QString()), std::nullopt);
}

TEST(ImageDiffViews, ModeIsSharedAndUnreadableSidesFallBack)
{
    test::TemporaryDirectory folder;
    const UserDefaults defaults(folder.path() + QStringLiteral("/defaults.ini"));
    const QByteArray before = encoded(sample({40, 30}, Qt::blue), "PNG");
    const QByteArray after = encoded(sample({60, 30}, Qt::darkCyan), "PNG");
    // The declared counts, 3000 and 4500, are not the lengths of the encoded pictures; they are
    // chosen for the size change text.
    ImageDiffPayload payload{QStringLiteral("logo.png"), std::nullopt, ImageDiffSide{before, 3000, QStringLiteral("HEAD")},
                             ImageDiffSide{after, 4500, QStringLiteral("Working Copy")}};
    ImageDiffView first(payload, defaults, {});
    EXPECT_EQ(first.titleText(), QStringLiteral("Modified image"));
    // The difference is 1500 bytes, shown rounded as 2 KB, and 1500 / 3000 gives 50.0%. Title and
    // size change are checked before the wait, so neither may depend on decoding.
    EXPECT_EQ(first.deltaText(), QStringLiteral("+2 KB (+50.0%)"));
    ASSERT_TRUE(eventually([&] { return first.isDecoded(); }));
    EXPECT_TRUE(first.isComparable());
    EXPECT_EQ(first.shownMode(), ImageDiffDisplayMode::sideBySide);
    first.setMode(ImageDiffDisplayMode::swipe);
    // The second view gets nothing from the first but the same defaults, so the swipe mode it
    // shows must have been stored by setMode.
    ImageDiffView second(payload, defaults, {});
    ASSERT_TRUE(eventually([&] { return second.isDecoded(); }));
    EXPECT_EQ(second.shownMode(), ImageDiffDisplayMode::swipe);
    // Positions are a fraction of the width, and values beyond the end are clamped to 1.0.
    second.setSwipePosition(1.7);
    EXPECT_EQ(second.swipePosition(), 1.0);

    payload.newSide = ImageDiffSide{QByteArray("not an image"), 12, QStringLiteral("Working Copy")};
    ImageDiffView broken(payload, defaults, {});
    // Decoding counts as finished even when a side yields no image; isComparable tells the two
    // outcomes apart.
    ASSERT_TRUE(eventually([&] { return broken.isDecoded(); }));
    EXPECT_FALSE(broken.isComparable());
    EXPECT_EQ(broken.shownMode(), ImageDiffDisplayMode::sideBySide); // a stored swipe needs two images
    payload.oldSide.reset();
    // Without an old side there is no size to compare with, so there is no text at all.
    EXPECT_EQ(ImageDiffView(payload, defaults, {}).deltaText(), std::nullopt);
}

TEST(ImageDiffViews, PaneDropsAnOlderLoadAndShowsFailure)
{
    test::TemporaryDirectory folder;
    ImageDiffPane pane(UserDefaults(folder.path() + QStringLiteral("/defaults.ini")));
    // Keeping the first load's callback lets the test finish it after the second one, which fixes
    // the order without timing.
    std::function<void(std::optional<ImageDiffPayload>)> firstDone;
    pane.show(QStringLiteral("a|x.png"), [&](auto done) { firstDone = std::move(done); }, {});
    EXPECT_TRUE(pane.isLoading());
    // This load answers inside show with no payload, which the pane has to treat as a failure and
    // not as still loading.
    pane.show(QStringLiteral("b|x.png"), [](auto done) { done(std::nullopt); }, {});
    EXPECT_TRUE(pane.failed());
    firstDone(ImageDiffPayload{QStringLiteral("x.png"), std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(pane.comparison(), nullptr); // the result of the first file arrived too late
    EXPECT_TRUE(pane.failed());
}

TEST(ImageDiffViews, RendersLightAndDark)
{
    test::TemporaryDirectory folder;
    const UserDefaults defaults(folder.path() + QStringLiteral("/defaults.ini"));
    ImageDiffPayload payload{QStringLiteral("icon.png"), std::nullopt,
                             side(encoded(sample({64, 48}, QColor(0x30, 0x80, 0xe0)), "PNG")),
                             side(encoded(sample({64, 64}, QColor(0xe0, 0x60, 0x30)), "PNG"), QStringLiteral("Working Copy"))};
    ImageDiffView view(payload, defaults, true);
    ASSERT_TRUE(eventually([&] { return view.isDecoded(); }));
    // Two pictures are expected for each size, one light and one dark.
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("image-diff-side-by-side"), QSize(820, 420)).size(), 2);
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("image-diff-side-by-side"), QSize(360, 240)).size(), 2);
    // Narrow, the size change leaves the header rather than being cut, and the header is the tooltip.
    QList<ElidedLabel *> header = view.findChildren<ElidedLabel *>();
    // The two labels are told apart only by their order among the view's children, so another
    // ElidedLabel or a changed order of creation breaks the checks below.
    ASSERT_EQ(header.size(), 2);
    const ElidedLabel *title = header[0];
    const ElidedLabel *delta = header[1];
    EXPECT_FALSE(delta->isVisible()) << delta->shownText().toStdString();
    // The title is either whole or ends in an ellipsis, never cut without a mark.
    EXPECT_TRUE(title->shownText() == title->text() || title->shownText().endsWith(QChar(0x2026)));
    // The hidden size change stays reachable, since the tooltip and the accessible name carry the
    // full header.
    EXPECT_EQ(title->toolTip(), QStringLiteral("Modified image ") + delta->text());
    EXPECT_EQ(title->accessibleName(), title->toolTip());
    view.resize(820, 420);
    // The new width reaches the labels through layout events, which have to run before visibility
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(delta->isVisible());
    EXPECT_EQ(delta->shownText(), delta->text());
    view.setMode(ImageDiffDisplayMode::swipe);
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("image-diff-swipe"), QSize(820, 420)).size(), 2);
    // A side without bytes still has to finish decoding and give a picture, with the size limit in
    // place of the image.
    payload.newSide = ImageDiffSide{std::nullopt, 30000000, QStringLiteral("Working Copy")};
    ImageDiffView skipped(payload, defaults, {});
    ASSERT_TRUE(eventually([&] { return skipped.isDecoded(); }));
    EXPECT_EQ(test::saveScreens(skipped, QStringLiteral("image-diff-too-large"), QSize(820, 420)).size(), 2);
}

} // namespace
} // namespace brindlemoor
