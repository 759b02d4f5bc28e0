#pragma once
// Which view shows the working copy's diff: the unified view, the split view or, for an image file,
// the image comparison (until the user asks for its text diff); with the layout control of the diff
// header. One per working-copy pane.

#include "Diff/DiffDocument.h"
#include "Git/GitStatusParser.h"

#include <QObject>
#include <QString>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QStackedLayout;
class QWidget;

namespace brindlemoor {

class AppState;
class CoreTextDiffView;
class ElidedLabel;
class ImageDiffPane;
class SideBySideDiffView;

class DiffModeController final : public QObject {
    Q_OBJECT
public:
    // The views go into `content`, which already holds `unified`.
    DiffModeController(AppState &state, CoreTextDiffView *unified, QStackedLayout *content, QWidget *header);

    [[nodiscard]] QWidget *layoutSegment() const { return m_layoutSegment; }
    // Shown only over an image's raw diff: git's binary notice for it, and the way back to the comparison.
    [[nodiscard]] QWidget *rawImageBar() const { return m_rawImageBar; }
    [[nodiscard]] QString rawImageNotice() const;
    [[nodiscard]] QAbstractButton *imageDiffButton() const { return m_imageDiffButton; }
    // Whether the image comparison is the shown content, and its footer: the sizes of its versions,
    // once they are loaded.
    [[nodiscard]] bool showsImage() const;
    [[nodiscard]] QString imageFooterText() const;
    [[nodiscard]] QAbstractButton *layoutButton(int index) const;
    [[nodiscard]] SideBySideDiffView *sideBySideView() const { return m_sideBySide; }
    [[nodiscard]] ImageDiffPane *imageHost() const { return m_imageHost; }
    [[nodiscard]] const std::optional<QString> &rawDiffOverrideKey() const { return m_rawDiffOverrideKey; }
    [[nodiscard]] const std::optional<QString> &imageIdentity() const { return m_imageIdentity; }

    // "path|true" for the staged side, "path|false" otherwise.
    [[nodiscard]] static QString entryKey(const WorkingTreeEntry &entry, bool staged);
    [[nodiscard]] static QString imageIdentityFor(const WorkingTreeEntry &entry, bool staged,
                                                  const DiffDocument &document);
    // The split view's column titles for the shown side.
    [[nodiscard]] static std::pair<QString, QString> columnTitles(const WorkingTreeEntry &entry, bool staged);

    void layoutSegmentChanged(int index);
    // Brings the views in step with the state; at most one of them is visible afterwards.
    void updateDiffModeUI();
    // Leaves the image comparison for the text diff until the selection or its side changes.
    void showRawDiff();
    void showImageDiff();

signals:
    // The image comparison finished loading, so its footer text changed.
    void imageLoaded();

private:
    void showImagePreview(const WorkingTreeEntry &entry, bool staged, const DiffDocument &document);

    AppState &m_state;
    CoreTextDiffView *m_unified;
    QStackedLayout *m_content;
    QWidget *m_layoutSegment;
    QButtonGroup *m_layoutButtons;
    QWidget *m_rawImageBar;
    ElidedLabel *m_rawImageNotice;
    QAbstractButton *m_imageDiffButton;
    SideBySideDiffView *m_sideBySide;
    ImageDiffPane *m_imageHost = nullptr;
    std::optional<QString> m_rawDiffOverrideKey;
    std::optional<QString> m_imageIdentity;
};

} // namespace brindlemoor
