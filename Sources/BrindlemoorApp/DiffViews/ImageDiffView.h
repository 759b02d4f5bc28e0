#pragma once
// The image comparison: each version decoded off the GUI thread under a size limit, fitted into the
// space it gets, and shown side by side, with a swipe divider or as an onion skin; the pane around it
// waits for its host's loader and shows progress or the failure.

#include "Diff/DiffDocument.h"
#include "Diff/ImageDiff.h"
#include "Platform/UserDefaults.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QToolButton;
class QSlider;
class QStackedLayout;

namespace brindlemoor {

enum class ImageDiffDisplayMode { sideBySide, swipe, onionSkin };

namespace ImageDiffDisplayModes {
inline constexpr std::array<ImageDiffDisplayMode, 3> allCases{ImageDiffDisplayMode::sideBySide,
                                                             ImageDiffDisplayMode::swipe,
                                                             ImageDiffDisplayMode::onionSkin};
inline const QString defaultsKey = QStringLiteral("BrindlemoorImageDiffMode");
[[nodiscard]] QString rawValue(ImageDiffDisplayMode mode);
// Exactly the three raw values; any other text (another capitalisation too) gives nothing.
[[nodiscard]] std::optional<ImageDiffDisplayMode> fromRawValue(const QString &raw);
[[nodiscard]] QString title(ImageDiffDisplayMode mode);
} // namespace ImageDiffDisplayModes

struct DecodedImageSide {
    // Largest decoded bitmap (4 bytes a pixel) a side may take; larger images are never decoded.
    static constexpr qint64 maxDecodedBytes = qint64(256) * 1024 * 1024;

    ImageDiffSide side;
    std::optional<QImage> image; // the first frame
    std::optional<QSize> pixelSize;
    bool tooLargeToDecode = false; // the header announced more pixels than the limit allows

    DecodedImageSide() = default;
    // Reads only the header first; runs on the caller's thread, never throws.
    explicit DecodedImageSide(const ImageDiffSide &side, qint64 decodedByteLimit = maxDecodedBytes);

    // "640 × 480 px", or "—" without an image.
    [[nodiscard]] QString dimensionsText() const;
};

namespace FittedImage {
// The rectangle a canvas takes when scaled (at most 4×) and centred into the available size.
[[nodiscard]] QRectF fittedRect(QSizeF canvas, QSizeF available);
} // namespace FittedImage

// Byte counts as the image views show them ("1.5 KB", "3 MB").
[[nodiscard]] QString imageByteCountText(qint64 bytes);

// Whether a file's diff shows as the image comparison: an image file's diff that has lines and spans
// that one file; any other diff shows as text.
[[nodiscard]] bool showsImageComparison(const QString &path, const std::optional<DiffDocument> &diff);

class ElidedLabel;
class ImageComparisonCanvas;

class ImageDiffView final : public QWidget {
    Q_OBJECT
public:
    // `defaults` holds the mode shared by every comparison; `offersRawDiff` adds the button that asks
    // for the raw diff.
    ImageDiffView(ImageDiffPayload payload, UserDefaults defaults, bool offersRawDiff, QWidget *parent = nullptr);
    ~ImageDiffView() override;

    [[nodiscard]] const ImageDiffPayload &payload() const { return m_payload; }
    [[nodiscard]] bool isDecoded() const { return m_decoded; }
    [[nodiscard]] const std::optional<DecodedImageSide> &decodedOld() const { return m_decodedOld; }
    [[nodiscard]] const std::optional<DecodedImageSide> &decodedNew() const { return m_decodedNew; }
    [[nodiscard]] bool isComparable() const;
    // The mode shown: the stored one when both sides decoded, else side by side.
    [[nodiscard]] ImageDiffDisplayMode shownMode() const;
    void setMode(ImageDiffDisplayMode mode);
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] std::optional<QString> deltaText() const;
    [[nodiscard]] double swipePosition() const;
    void setSwipePosition(double position);
    // Too narrow for the three mode segments: the modes sit behind one menu button.
    [[nodiscard]] bool modesAsMenu() const;

signals:
    void decoded();
    void rawDiffRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QWidget *buildToolbar();
    void buildModePicker();
    void buildModeMenu();
    void decodeSides();
    void applyDecoded(std::optional<DecodedImageSide> oldSide, std::optional<DecodedImageSide> newSide);
    void refresh();

    ImageDiffPayload m_payload;
    UserDefaults m_defaults;
    bool m_offersRawDiff;
    std::optional<DecodedImageSide> m_decodedOld;
    std::optional<DecodedImageSide> m_decodedNew;
    bool m_decoded = false;
    ElidedLabel *m_title;
    ElidedLabel *m_delta;
    QWidget *m_modePicker;
    QToolButton *m_modeMenuButton;
    QList<QAbstractButton *> m_modeButtons;
    QList<QAction *> m_modeActions;
    QAbstractButton *m_rawDiff = nullptr;
    ImageComparisonCanvas *m_canvas;
    QSlider *m_opacity;
};

class ImageDiffPane final : public QWidget {
    Q_OBJECT
public:
    // `load` delivers the payload (nothing on failure) through its callback on the GUI thread.
    using Loader = std::function<void(std::function<void(std::optional<ImageDiffPayload>)>)>;

    ImageDiffPane(UserDefaults defaults, QWidget *parent = nullptr);
    // Starts a load when the identity differs from the shown one; a result for an older identity is dropped.
    void show(const QString &identity, Loader load, bool offersRawDiff);

    [[nodiscard]] ImageDiffView *comparison() const { return m_view; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }

signals:
    // The load of the shown identity ended, with a comparison or with the failure message.
    void loaded();
    // The raw diff of the shown identity is wanted in place of the comparison.
    void rawDiffRequested(const QString &identity);

private:
    UserDefaults m_defaults;
    QString m_identity;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_failed = false;
    QStackedLayout *m_stack;
    QWidget *m_progress;
    QWidget *m_failure;
    QAbstractButton *m_failureRawDiff;
    ImageDiffView *m_view = nullptr;
    bool m_offersRawDiff = false;
};

} // namespace brindlemoor
