#pragma once
// The right half of the working copy: a header naming the selected file with its staged or unstaged
// side, the diff options and the line buttons; the diff (unified, split or image, as the mode
// controller decides); and a footer with the diff's size. Changes reach the repository only through
// the state's actions.

#include "Diff/DiffDocument.h"
#include "Git/GitStatusParser.h"
#include "History/DiffOptions.h"
#include "Support/Confirmer.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace brindlemoor {

class AppState;
class Confirmer;
class CoreTextDiffView;
class DiffModeController;
class ElidedLabel;

class DiffPane final : public QWidget {
    Q_OBJECT
public:
    DiffPane(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);
    ~DiffPane() override;

    [[nodiscard]] CoreTextDiffView *diffView() const { return m_diffView; }
    [[nodiscard]] DiffModeController *modeController() const { return m_modeController; }
    [[nodiscard]] QLabel *fileIcon() const { return m_fileIcon; }
    [[nodiscard]] ElidedLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QWidget *stagedSegment() const { return m_stagedSegment; }
    [[nodiscard]] QAbstractButton *stagedButton(int segment) const;
    [[nodiscard]] QPushButton *stageLinesButton() const { return m_stageLines; }
    [[nodiscard]] QPushButton *discardLinesButton() const { return m_discardLines; }
    [[nodiscard]] QToolButton *optionsButton() const { return m_options; }
    [[nodiscard]] ElidedLabel *footerLabel() const { return m_footer; }
    // The unified view, the split view or the image comparison, whichever shows the diff now.
    [[nodiscard]] QWidget *shownContent() const;

    // An alert with a one-line text field below its texts; answers the button and the field's text.
    using TextPrompt = std::function<void(const Alert &alert, const QString &placeholder,
                                          std::function<void(int button, const QString &text)> answered)>;

    // "2 chunks, 3 insertions, 1 deletion", with the note when whitespace is ignored.
    [[nodiscard]] static QString footerText(const DiffDocument &document, bool allowsPatching,
                                            DiffWhitespaceMode whitespace);
    // A fresh options menu; its items target this pane.
    [[nodiscard]] std::unique_ptr<QMenu> makeDiffOptionsMenu();

    void reloadDiffUI();
    void stagedSegmentChanged(int segment);
    void lineSelectionChanged(std::optional<qint64> hunk, const DiffLineSet &lines);
    // The one road of line staging, from the view, the button, the menu and the keyboard: stages (on
    // the staged side unstages) the lines, then clears the view's selection; when the state refuses
    // them, nothing runs and the selection stays.
    void stageLines(std::optional<qint64> hunk, const DiffLineSet &lines);
    // stageLines with the view's chosen chunk and lines.
    void stageSelectedLines();
    void discardSelectedLines();
    // The one road of every line or chunk discard: asks first when the preferences say so.
    void confirmAndDiscard(qint64 hunkIndex, const DiffLineSet &lines, bool wholeChunk);
    // Asks for an optional message, then moves the chunk alone into a new stash.
    void promptAndStashHunk(qint64 hunkIndex);
    [[nodiscard]] static Alert discardAlert(const QString &file, qsizetype lineCount, bool wholeChunk);
    [[nodiscard]] static Alert stashChunkAlert(const QString &path);
    void setTextPrompt(TextPrompt prompt) { m_textPrompt = std::move(prompt); }

private:
    void showImageFooter();
    void buildHeader(QWidget *header);
    void connectDiffRequests();
    [[nodiscard]] bool offersLineStaging() const;

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    TextPrompt m_textPrompt;
    QLabel *m_fileIcon = nullptr;
    ElidedLabel *m_title = nullptr;
    QWidget *m_stagedSegment = nullptr;
    QButtonGroup *m_stagedButtons = nullptr;
    QPushButton *m_stageLines = nullptr;
    QPushButton *m_discardLines = nullptr;
    QToolButton *m_options = nullptr;
    QStackedLayout *m_content = nullptr;
    CoreTextDiffView *m_diffView = nullptr;
    DiffModeController *m_modeController = nullptr;
    ElidedLabel *m_footer = nullptr;
};

} // namespace brindlemoor
