/*
 * Chooses which of three views shows the selected working copy entry: unified, side by side or
 * image comparison. The choice is made in updateDiffModeUI() from the selected entry, its staged
 * flag, the current diff, the layout mode and an override that asks for an image's raw diff. The
 * layout buttons and the two image switches change one of these inputs and then run that method
 * again, so controls and content follow from the same values. The image pane is created on first
 * need.
 */
#include "MainWindow/DiffModeController.h"

#include "Diff/ImageDiff.h"
#include "DiffViews/CoreTextDiffView.h"
#include "DiffViews/ImageDiffView.h"
#include "DiffViews/SideBySideDiffView.h"
#include "Theme/FormLayout.h"
#include "Theme/ViewTheme.h"
#include "Theme/SharedWidgets.h"
#include "State/AppState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include <QButtonGroup>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace brindlemoor {

namespace {

// Positions here are the button ids, so the order must match the segments built in the
// constructor: 0 is unified, 1 is split.
constexpr std::array<DiffLayoutMode, 2> layoutModes{DiffLayoutMode::unified, DiffLayoutMode::sideBySide};

// A mode not in the list gives 0, the unified button, so callers can look up a button without
// checking.
int layoutIndex(DiffLayoutMode mode)
{
    const auto found = std::find(layoutModes.cbegin(), layoutModes.cend(), mode);
    return found == layoutModes.cend() ? 0 : int(found - layoutModes.cbegin());
}

// Git's own line for a binary change ("Binary files a/x.png and b/x.png differ").
QString binaryNotice(const DiffDocument &document)
{
    // Only file header lines are looked at, so a changed line that happens to begin with the same
    // words is not taken for the notice.
    for (qint64 i = 0; i < document.lines.size(); ++i) {
        if (document.lines[i].kind != DiffLineKind::fileHeader)
            continue;
        const QString text = document.displayText(i, 512);
        if (text.startsWith(QLatin1String("Binary files ")) || text.startsWith(QLatin1String("GIT binary patch")))
            return text;
    }
    return QStringLiteral("Binary file changed");
}

} // namespace

QString DiffModeController::rawImageNotice() const
{
    return m_rawImageNotice->text();
}

DiffModeController::DiffModeController(AppState &state, CoreTextDiffView *unified, QStackedLayout *content,
                                       QWidget *header)
    : QObject(header),
      m_state(state),
      m_unified(unified),
      m_content(content),
      m_layoutSegment(new QWidget(header)),
      m_layoutButtons(new QButtonGroup(this)),
      m_rawImageBar(new QWidget),
      m_rawImageNotice(new ElidedLabel(Qt::ElideMiddle, m_rawImageBar)),
      m_imageDiffButton(new QPushButton(QStringLiteral("Image Diff"), m_rawImageBar)),
      m_sideBySide(new SideBySideDiffView)
{
    m_rawImageBar->setObjectName(QStringLiteral("rawImageBar"));
    // Stays hidden until updateDiffModeUI() finds an image whose raw diff was asked for.
    m_rawImageBar->setVisible(false);
    auto *bar = rowLayout(m_rawImageBar, 10, {12, 6, 12, 6});
    m_rawImageNotice->setObjectName(QStringLiteral("rawImageNotice"));
    m_rawImageNotice->setFont(monospacedFont(11.5));
    // The ignored width lets a long notice be shortened in the middle instead of widening the bar.
    m_rawImageNotice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    bar->addWidget(m_rawImageNotice, 1);
    bar->addWidget(m_imageDiffButton);
    m_imageDiffButton->setObjectName(QStringLiteral("imageDiffButton"));
    m_imageDiffButton->setToolTip(QStringLiteral("Show the image comparison again"));
    m_imageDiffButton->setAccessibleName(QStringLiteral("Image Diff"));
    connect(m_imageDiffButton, &QAbstractButton::clicked, this, &DiffModeController::showImageDiff);
    auto *row = rowLayout(m_layoutSegment, 0);
    const QList<std::pair<QString, QString>> segments{{QStringLiteral("Unified"), QStringLiteral("Unified diff")},
                                                      {QStringLiteral("Split"), QStringLiteral("Side-by-side diff")}};
    for (int i = 0; i < segments.size(); ++i) {
        auto *button = new SegmentButton(segments[i].first, m_layoutSegment);
        button->setToolTip(segments[i].second);
        button->setAccessibleName(segments[i].second);
        m_layoutButtons->addButton(button, i);
        row->addWidget(button);
    }
    m_layoutButtons->setExclusive(true);
    m_layoutSegment->setToolTip(QStringLiteral("Unified or Split (side-by-side) diff"));
    m_layoutSegment->setAccessibleName(QStringLiteral("Diff layout"));
    // idClicked comes from clicks and not from setChecked(), so updateDiffModeUI() can set the
    // button without ending up back in this slot.
    connect(m_layoutButtons, &QButtonGroup::idClicked, this, &DiffModeController::layoutSegmentChanged);
    m_layoutButtons->button(layoutIndex(state.workingCopy().diffLayoutMode))->setChecked(true);

    m_sideBySide->applyPreferences(state.preferences);
    // The split view works on the unified view's review, so both layouts show and request the same
    // staging and review marks.
    m_sideBySide->setStagingReview(m_unified->stagingReview());
    m_content->addWidget(m_sideBySide);
}

QAbstractButton *DiffModeController::layoutButton(int index) const
{
    return m_layoutButtons->button(index);
}

// A key looks like src/a.png|true. The staged flag is part of it because one path can have a
// staged and an unstaged diff at once.
QString DiffModeController::entryKey(const WorkingTreeEntry &entry, bool staged)
{
    return entry.path + QLatin1Char('|') + (staged ? QStringLiteral("true") : QStringLiteral("false"));
}

QString DiffModeController::imageIdentityFor(const WorkingTreeEntry &entry, bool staged, const DiffDocument &document)
{
    // The hash makes the identity follow the diff's content, so an edited file loads its images
    // again. entryKey() leaves the content out, so a raw diff request survives such an edit.
    const QByteArray hash = QCryptographicHash::hash(document.rawBuffer, QCryptographicHash::Sha256);
    return entryKey(entry, staged) + QLatin1Char('|') + QString::fromLatin1(hash.toHex());
}

std::pair<QString, QString> DiffModeController::columnTitles(const WorkingTreeEntry &entry, bool staged)
{
    // An untracked file has no earlier version in the index, hence the dash on the old side.
    if (entry.isUntracked && !staged)
        return {QStringLiteral("—"), QStringLiteral("Working Copy")};
    if (staged)
        return {QStringLiteral("HEAD"), QStringLiteral("Index")};
    return {QStringLiteral("Index"), QStringLiteral("Working Copy")};
}

void DiffModeController::layoutSegmentChanged(int index)
{
    // Ids outside the list are dropped before they can index the array.
    if (index >= 0 && index < int(layoutModes.size()))
        m_state.workingCopy().setDiffLayoutMode(layoutModes[size_t(index)]);
    // Changed through the state's diff callback or not at all; the control shows what holds.
    updateDiffModeUI();
}

void DiffModeController::showRawDiff()
{
    // With nothing selected no key is stored, and the update below clears an older one.
    if (const std::optional<WorkingTreeEntry> &entry = m_state.workingCopy().selectedEntry.get())
        m_rawDiffOverrideKey = entryKey(*entry, m_state.workingCopy().selectedEntryIsStaged);
    updateDiffModeUI();
}

void DiffModeController::showImageDiff()
{
    m_rawDiffOverrideKey.reset();
    updateDiffModeUI();
}

// The host is null until the first image preview, and afterwards it stays in the stack even when a
// text view is in front.
bool DiffModeController::showsImage() const
{
    return m_imageHost && m_content->currentWidget() == m_imageHost;
}

// Empty until the pane has a comparison. With both sides it gives the old and new size around an
// arrow; with one side, that size after Added or Deleted.
QString DiffModeController::imageFooterText() const
{
    const ImageDiffView *comparison = m_imageHost ? m_imageHost->comparison() : nullptr;
    if (!comparison)
        return {};
    const ImageDiffPayload &payload = comparison->payload();
    if (payload.oldSide && payload.newSide)
        return imageByteCountText(payload.oldSide->byteCount) + QStringLiteral(" → ") +
               imageByteCountText(payload.newSide->byteCount);
    if (payload.newSide)
        return QStringLiteral("Added · ") + imageByteCountText(payload.newSide->byteCount);
    if (payload.oldSide)
        return QStringLiteral("Deleted · ") + imageByteCountText(payload.oldSide->byteCount);
    return {};
}

void DiffModeController::updateDiffModeUI()
{
    const DiffLayoutMode mode = m_state.workingCopy().diffLayoutMode;
    m_layoutButtons->button(layoutIndex(mode))->setChecked(true);
    const std::optional<WorkingTreeEntry> &entry = m_state.workingCopy().selectedEntry.get();
    const bool staged = m_state.workingCopy().selectedEntryIsStaged;
    // The override holds for one entry only. If src/a.png|false was asked for and the staged side
    // or another file is now selected, the keys differ and it is dropped, before it is read below.
    if (!entry || m_rawDiffOverrideKey != entryKey(*entry, staged))
        m_rawDiffOverrideKey.reset();

    const std::optional<DiffDocument> &diff = m_state.workingCopy().currentDiff.get();
    const bool isImage = entry && showsImageComparison(entry->path, diff);
    const bool showsImage = isImage && !m_rawDiffOverrideKey;
    // An image's raw diff is git's binary notice: one text, shown unified, with the way back beside it.
    const bool showsRawImage = isImage && m_rawDiffOverrideKey;
    m_layoutSegment->setVisible(entry && !isImage);
    m_rawImageBar->setVisible(showsRawImage);
    // diff is dereferenced here and for the preview because isImage is true, so
    // showsImageComparison() must hold only where there is a diff.
    m_rawImageNotice->setText(showsRawImage ? binaryNotice(*diff) : QString());
    if (showsImage) {
        showImagePreview(*entry, staged, *diff);
        return;
    }
    // Titles and document go in before the view is brought to the front. No selection, or an
    // image's raw diff, falls through to the unified view even in split mode.
    if (mode == DiffLayoutMode::sideBySide && entry && !showsRawImage) {
        m_sideBySide->applyPreferences(m_state.preferences);
        const auto [oldTitle, newTitle] = columnTitles(*entry, staged);
        m_sideBySide->setOldTitle(oldTitle);
        m_sideBySide->setNewTitle(newTitle);
        m_sideBySide->setDocument(diff);
        m_content->setCurrentWidget(m_sideBySide);
        return;
    }
    // Only brings the view to the front; its document is not set in this class.
    m_content->setCurrentWidget(m_unified);
}

void DiffModeController::showImagePreview(const WorkingTreeEntry &entry, bool staged, const DiffDocument &document)
{
    const QString identity = imageIdentityFor(entry, staged, document);
    if (!m_imageHost) {
        m_imageHost = new ImageDiffPane(m_state.userDefaults());
        m_imageHost->setObjectName(QStringLiteral("workingCopyImageDiff"));
        connect(m_imageHost, &ImageDiffPane::loaded, this, &DiffModeController::imageLoaded);
        // The key sent with the signal is ignored: it contains the diff's hash, while the override
        // is compared with entryKey(), which showRawDiff() builds from the selection.
        connect(m_imageHost, &ImageDiffPane::rawDiffRequested, this, [this] { showRawDiff(); });
        m_content->addWidget(m_imageHost);
    }
    // The loader may be called after the controller is gone. It then still delivers, with no
    // payload, so the pane gets an answer.
    QPointer<DiffModeController> self(this);
    // The pane reloads only for a new identity, so an unchanged diff keeps its decoded images.
    m_imageHost->show(
        identity,
        [self](std::function<void(std::optional<ImageDiffPayload>)> deliver) {
            if (!self) {
                deliver(std::nullopt);
                return;
            }
            self->m_state.workingCopy().imageDiffForSelectedEntry(std::move(deliver));
        },
        true);
    m_imageIdentity = identity;
    m_content->setCurrentWidget(m_imageHost);
}

} // namespace brindlemoor
