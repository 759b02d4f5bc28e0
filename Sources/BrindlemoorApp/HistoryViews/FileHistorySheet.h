#pragma once
// Every commit that touched one file, newest first and followed back through renames, beside the
// change the selected commit made to it. The history loads once; the diff loads again when the
// selection or the window's diff options change, and only the newest diff load is shown, so of two
// loads for the same commit the later options win. The sheet asks its host to show a commit in the
// history or to blame the file at a commit.

#include "Sheets/SheetDialog.h"

#include "Diff/DiffDocument.h"
#include "History/FileHistory.h"
#include "Preferences/PreferenceOptions.h"

#include <QString>

#include <functional>
#include <optional>
#include <tuple>

class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace brindlemoor {

class AppState;
class CommitDiffPane;
template <class T>
struct EngineOutcome;
class FileHistoryModel;
class HistorySheetHeader;

class FileHistorySheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr QSize minimumSheetSize{980, 560};
    static constexpr QSize idealSheetSize{1240, 780};
    static constexpr int listMinimumWidth = 280;
    static constexpr int listIdealWidth = 360;
    static constexpr int listMaximumWidth = 520;
    static constexpr int diffMinimumWidth = 420;
    // The newest commits listed first, while the whole history loads behind them.
    static constexpr int firstPageCount = 64;

    // `makeDiffPane` makes the pane that shows the selected commit's change (the sheet takes it
    // over), when the first diff is asked for. The history load starts at once.
    FileHistorySheet(AppState &state, const QString &path, const std::optional<QString> &revision,
                     std::function<CommitDiffPane *()> makeDiffPane, QWidget *parent = nullptr);
    ~FileHistorySheet() override;

    // "File History of <path>", with " at " and seven characters of a revision.
    [[nodiscard]] static QString windowTitleFor(const QString &path, const std::optional<QString> &revision);
    // "3 commits · 1 rename"; copies count as renames, and without any there is no second part.
    [[nodiscard]] static QString countText(const QList<FileHistoryEntry> &entries);

    [[nodiscard]] const QList<FileHistoryEntry> &entries() const { return m_entries; }
    [[nodiscard]] const std::optional<QString> &selectedOID() const { return m_selectedOID; }
    [[nodiscard]] const std::optional<DiffDocument> &diff() const { return m_diff; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    // Selects the entry of that commit, as a click on its row does.
    void selectCommit(const QString &oid);
    void fillEntryMenu(QMenu &menu, const FileHistoryEntry &entry);
    // The third line of a row: "Renamed from <old path>", "as <path>", or nothing.
    [[nodiscard]] QString pathNote(const FileHistoryEntry &entry) const;

    [[nodiscard]] HistorySheetHeader *header() const { return m_header; }
    [[nodiscard]] QLabel *countsLabel() const { return m_counts; }
    [[nodiscard]] QListView *commitList() const { return m_list; }
    [[nodiscard]] QWidget *shownListContent() const;
    // None until the file turns out to have no history.
    [[nodiscard]] QLabel *emptyText() const { return m_emptyText; }
    [[nodiscard]] QLabel *toolbarText() const { return m_toolbarText; }
    // None until a commit is first selected.
    [[nodiscard]] QPushButton *blameButton() const { return m_blame; }
    [[nodiscard]] QPushButton *openInHistoryButton() const { return m_openInHistory; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }
    // Diff loads started so far, for the tests of which one wins.
    [[nodiscard]] quint64 diffLoadCount() const { return m_diffGeneration; }
    // The load (counted as above) whose answer is on show; 0 before any.
    [[nodiscard]] quint64 shownDiffLoad() const { return m_shownDiffGeneration; }

signals:
    void openCommitRequested(const QString &oid);
    // The file's path in that commit (the old name before a rename), then the commit.
    void blameRequested(const QString &path, const QString &oid);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A list that paints no rows (hidden) gets the rest of its first page's changes after this long.
    static constexpr int firstRowsPaintLimitMs = 250;

    void buildHeader(const QString &path, const std::optional<QString> &revision);
    void buildListStack(const QString &path, QWidget *split);
    void buildEmptyPage();
    [[nodiscard]] QWidget *buildDiffColumn(QWidget *split);
    void buildToolbarControls();
    [[nodiscard]] CommitDiffPane &diffPane();
    void connectParts();
    void loadHistory();
    // Rows that fill the list at the sheet's size: shown as soon as git has listed them.
    [[nodiscard]] int screenfulRowCount() const;
    void firstRowsListed(QList<FileHistoryEntry> entries);
    void showFirstRows();
    void afterFirstRows();
    void afterFirstPage();
    void loadWholeHistory();
    void historyLoaded(EngineOutcome<QList<FileHistoryEntry>> outcome, bool whole);
    void selectFirstOrRender();
    void loadDiff();
    void render();
    void showListPage();
    void renderToolbar();
    void diffOptionsChanged();
    [[nodiscard]] std::tuple<int, int, int> currentDiffOptions() const;
    [[nodiscard]] const FileHistoryEntry *selectedEntry() const;

    AppState &m_state;
    QString m_path;
    std::optional<QString> m_revision;
    QList<FileHistoryEntry> m_entries;
    std::optional<QString> m_selectedOID;
    std::optional<DiffDocument> m_diff;
    bool m_isLoading = true;
    bool m_firstRowsShown = false;
    bool m_firstPageWhole = false;
    // The first rows are on show, their page still loading.
    bool m_awaitingPage = false;
    bool m_wholeHistoryAsked = false;
    std::optional<QString> m_errorText;
    quint64 m_diffGeneration = 0;
    quint64 m_shownDiffGeneration = 0;
    // The context size, whitespace mode and merge-commit mode the diff on show was asked with.
    std::tuple<int, int, int> m_diffOptions;
    bool m_syncing = false;

    HistorySheetHeader *m_header = nullptr;
    QLabel *m_counts = nullptr;
    QPushButton *m_done = nullptr;
    FileHistoryModel *m_model = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_listPage = nullptr; // the list, with loading over it
    QWidget *m_loading = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    QLabel *m_toolbarText = nullptr;
    QLabel *m_toolbarId = nullptr;
    QLabel *m_toolbarPath = nullptr;
    QWidget *m_toolbarControls = nullptr;
    QPushButton *m_blame = nullptr;
    QPushButton *m_openInHistory = nullptr;
    std::function<CommitDiffPane *()> m_makeDiffPane;
    QWidget *m_diffPlaceholder = nullptr;
    CommitDiffPane *m_diffPane = nullptr;
};

} // namespace brindlemoor
