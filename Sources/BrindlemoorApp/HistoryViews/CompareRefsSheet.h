#pragma once
// Compares two refs of the open repository: what B adds since it branched off A (three dots) or
// the direct diff of both trees (two dots), as the commits only in either side and the changed
// files with their diffs. Only the latest comparison and the latest file diff publish; the sheet
// asks the window to end it and never closes itself.

#include "Support/TaskHandle.h"

#include "Diff/DiffDocument.h"
#include "History/RefComparison.h"

#include <QDialog>
#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace brindlemoor {

class AppState;
class CompareCommitListModel;
class CompareFileListModel;
class CompareRefField;
class CompareResultLine;
class CoreTextDiffView;
class IconTextLine;

class CompareRefsSheet final : public QDialog {
    Q_OBJECT
public:
    enum class Tab { commits, files };
    static constexpr int minimumWidth = 860;
    static constexpr int idealWidth = 1080;
    static constexpr int minimumHeight = 560;
    static constexpr int idealHeight = 720;

    CompareRefsSheet(AppState &state, const QString &baseRef, const QString &headRef, bool compareImmediately,
                     QWidget *parent = nullptr);
    ~CompareRefsSheet() override;

    [[nodiscard]] QSize sizeHint() const override { return {idealWidth, idealHeight}; }

    [[nodiscard]] QString baseRef() const;
    [[nodiscard]] QString headRef() const;
    [[nodiscard]] RefCompareMode mode() const { return m_mode; }
    [[nodiscard]] Tab tab() const { return m_tab; }
    [[nodiscard]] const std::optional<RefComparison> &comparison() const { return m_comparison; }
    [[nodiscard]] bool isComparing() const { return m_isComparing; }
    // The shown comparison's commits are in, its files not yet.
    [[nodiscard]] bool filesPending() const { return m_filesPending; }
    [[nodiscard]] const std::optional<QString> &errorText() const { return m_errorText; }
    [[nodiscard]] const std::optional<QString> &selectedFilePath() const { return m_selectedFilePath; }
    [[nodiscard]] const std::optional<DiffDocument> &fileDiff() const { return m_fileDiff; }
    [[nodiscard]] bool isLoadingDiff() const { return m_isLoadingDiff; }
    [[nodiscard]] const std::optional<QString> &diffError() const { return m_diffError; }
    [[nodiscard]] QString tabTitle(Tab tab) const;
    // What the summary bar and the diff pane say now, as plain texts.
    [[nodiscard]] QStringList summaryTexts() const;
    [[nodiscard]] QString diffPaneMessage() const;

    [[nodiscard]] CompareRefField *baseField() const { return m_baseField; }
    [[nodiscard]] CompareRefField *headField() const { return m_headField; }
    [[nodiscard]] QAbstractButton *swapButton() const { return m_swap; }
    [[nodiscard]] QAbstractButton *modeSegment(RefCompareMode mode) const;
    [[nodiscard]] QPushButton *compareButton() const { return m_compare; }
    [[nodiscard]] QAbstractButton *tabSegment(Tab tab) const;
    [[nodiscard]] QPushButton *copyRangeButton() const { return m_copyRange; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    [[nodiscard]] QListView *commitsList() const { return m_commitsList; }
    [[nodiscard]] QListView *filesList() const { return m_filesList; }
    [[nodiscard]] CoreTextDiffView *diffView() const { return m_diffView; }
    // The content the sheet shows: its empty state, the commits or the files.
    [[nodiscard]] QWidget *shownContent() const;

signals:
    // Close or Escape: the window ends the sheet.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeToolbar();
    QWidget *makeSummaryBar();
    QWidget *makeContent();
    QWidget *makeFooter();

    void triggerCompare();
    void runCompare();
    void setSelectedFilePath(const std::optional<QString> &path);
    // `ended` runs once the load has ended, whether it published or not.
    void loadDiff(const std::optional<QString> &path, std::function<void()> ended = {});
    void setMode(RefCompareMode mode);
    void setTab(Tab tab);
    void swapRefs();
    void copyRange();
    void render();
    void renderSummary();
    void renderDiffPane();
    void applyColors();

    AppState &m_state;
    bool m_compareImmediately;
    bool m_shown = false;

    RefCompareMode m_mode = RefCompareMode::threeDot;
    Tab m_tab = Tab::commits;
    std::optional<RefComparison> m_comparison;
    bool m_isComparing = false;
    bool m_filesPending = false;
    std::optional<QString> m_errorText;
    std::optional<QString> m_selectedFilePath;
    std::optional<DiffDocument> m_fileDiff;
    bool m_isLoadingDiff = false;
    std::optional<QString> m_diffError;
    qint64 m_compareGeneration = 0;
    qint64 m_diffGeneration = 0;
    TaskHandle m_compareTask;
    TaskHandle m_diffTask;

    CompareRefField *m_baseField = nullptr;
    CompareRefField *m_headField = nullptr;
    QAbstractButton *m_swap = nullptr;
    QAbstractButton *m_threeDot = nullptr;
    QAbstractButton *m_twoDot = nullptr;
    QPushButton *m_compare = nullptr;
    QStackedWidget *m_status = nullptr;
    QWidget *m_comparingStatus = nullptr;
    QLabel *m_comparingText = nullptr;
    IconTextLine *m_errorStatus = nullptr;
    CompareResultLine *m_resultStatus = nullptr;
    QLabel *m_promptText = nullptr;
    QAbstractButton *m_commitsTab = nullptr;
    QAbstractButton *m_filesTab = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_emptyContent = nullptr;
    QListView *m_commitsList = nullptr;
    CompareCommitListModel *m_commitsModel = nullptr;
    QWidget *m_filesContent = nullptr;
    QListView *m_filesList = nullptr;
    CompareFileListModel *m_filesModel = nullptr;
    QStackedWidget *m_diffPane = nullptr;
    QWidget *m_diffBusy = nullptr;
    QLabel *m_diffMessage = nullptr;
    CoreTextDiffView *m_diffView = nullptr;
    QPushButton *m_copyRange = nullptr;
    QPushButton *m_close = nullptr;
    QList<QLabel *> m_secondaryLabels;
};

} // namespace brindlemoor
