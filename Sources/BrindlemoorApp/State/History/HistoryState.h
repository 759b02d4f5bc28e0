#pragma once
// The history of the open repository as one window shows it: the listing's settings and pages, the
// selected commit and the inspector's loads of its detail, files, tree and blobs.

#include "State/AppStateTypes.h"
#include "State/History/ListedCommits.h"
#include "Support/EngineCall.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Diff/DiffDocument.h"
#include "Git/CommitDetail.h"
#include "Git/GitTreeEntry.h"
#include "History/Blame.h"
#include "History/CommitGraph.h"
#include "History/FileHistory.h"
#include "History/HistoryLogStreamer.h"
#include "History/HistorySearch.h"
#include "Platform/UserDefaults.h"
#include "Text/SyntaxTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class AppState;
class GitRepositoryService;
class OneShotEvent;

enum class HistoryKey : int {
    historyRows,
    historySearchQuery,
    historyShowGraph,
    historyFirstParentOnly,
    historyAllBranches,
    historySortByDate,
    historyGroupBy,
    historyCompactRows,
    historySearchScope,
    historyReachedEnd,
    isLoadingHistoryPage,
    historyPageContext,
    historyPageLayout,
    historyLoadedCount,
    historyPageCursor,
    selectedCommit,
    selectedCommitDetail,
    selectedCommitFilePath,
    selectedCommitFileDiff,
    selectedCommitFileOldPath,
    inspectorTab,
    commitTreePath,
    commitTreeEntries,
    selectedBlobPath,
    selectedBlobText,
    historyTask,
    inspectCommitGeneration,
    commitFileDiffGeneration,
    commitDetailGeneration,
    treeLoadGeneration,
};

class HistoryState final : public TrackedObject {
    Q_OBJECT
public:
    static constexpr qint64 blobPreviewLimitBytes = 65'536;
    // The listing settings before the defaults hold any.
    static constexpr bool defaultFirstParentOnly = false;
    static constexpr bool defaultAllBranches = false;
    static constexpr bool defaultSortByDate = true;
    static constexpr HistorySearchScope defaultSearchScope = HistorySearchScope::message;

    // Reads the six listing settings from the defaults and writes them back on every write, so whoever
    // assigns them (the window's history options) stores nothing.
    HistoryState(AppState &app, UserDefaults defaults);
    ~HistoryState() override;

    // --- Settings and paging ---
    Tracked<QList<CommitGraphRow>> historyRows{this, HistoryKey::historyRows};
    Tracked<QString> historySearchQuery{this, HistoryKey::historySearchQuery};
    Tracked<bool> historyShowGraph{this, HistoryKey::historyShowGraph, true};
    Tracked<bool> historyFirstParentOnly{this, HistoryKey::historyFirstParentOnly, defaultFirstParentOnly};
    Tracked<bool> historyAllBranches{this, HistoryKey::historyAllBranches, defaultAllBranches};
    Tracked<bool> historySortByDate{this, HistoryKey::historySortByDate, defaultSortByDate};
    Tracked<HistoryGroupBy> historyGroupBy{this, HistoryKey::historyGroupBy, HistoryGroupBy::month};
    Tracked<bool> historyCompactRows{this, HistoryKey::historyCompactRows, false};
    Tracked<HistorySearchScope> historySearchScope{this, HistoryKey::historySearchScope, defaultSearchScope};
    Tracked<bool> historyReachedEnd{this, HistoryKey::historyReachedEnd, true};
    Tracked<bool> isLoadingHistoryPage{this, HistoryKey::isLoadingHistoryPage, false};
    Tracked<std::optional<HistoryPageContext>> historyPageContext{this, HistoryKey::historyPageContext};
    AlwaysTracked<CommitGraphLayoutEngine> historyPageLayout{this, HistoryKey::historyPageLayout};
    Tracked<qint64> historyLoadedCount{this, HistoryKey::historyLoadedCount, 0};
    Tracked<std::optional<HistoryCursor>> historyPageCursor{this, HistoryKey::historyPageCursor};

    // --- Selection and inspector ---
    Tracked<std::optional<CommitGraphRow>> selectedCommit{this, HistoryKey::selectedCommit};
    Tracked<std::optional<CommitDetail>> selectedCommitDetail{this, HistoryKey::selectedCommitDetail};
    Tracked<std::optional<QString>> selectedCommitFilePath{this, HistoryKey::selectedCommitFilePath};
    AlwaysTracked<std::optional<DiffDocument>> selectedCommitFileDiff{this, HistoryKey::selectedCommitFileDiff};
    Tracked<std::optional<QString>> selectedCommitFileOldPath{this, HistoryKey::selectedCommitFileOldPath};
    Tracked<CommitInspectorTab> inspectorTab{this, HistoryKey::inspectorTab, CommitInspectorTab::changeset};
    Tracked<QString> commitTreePath{this, HistoryKey::commitTreePath};
    Tracked<QList<GitTreeEntry>> commitTreeEntries{this, HistoryKey::commitTreeEntries};
    Tracked<std::optional<QString>> selectedBlobPath{this, HistoryKey::selectedBlobPath};
    Tracked<std::optional<QString>> selectedBlobText{this, HistoryKey::selectedBlobText};

    // --- Tasks and load generations ---
    Tracked<TaskHandle> historyTask{this, HistoryKey::historyTask};
    Tracked<quint64> inspectCommitGeneration{this, HistoryKey::inspectCommitGeneration, 0};
    Tracked<quint64> commitFileDiffGeneration{this, HistoryKey::commitFileDiffGeneration, 0};
    Tracked<quint64> commitDetailGeneration{this, HistoryKey::commitDetailGeneration, 0};
    Tracked<quint64> treeLoadGeneration{this, HistoryKey::treeLoadGeneration, 0};

    // Starts a new listing of the branch's history (HEAD's when absent) from the current settings.
    void reloadHistory(const std::optional<QString> &ref);
    // A rename of `from` to `to` is under way: a history showing `from` follows it.
    void noteRenamedRef(const QString &from, const QString &to);
    // Called once the refresh has listed the refs: a history section whose branch or tag is gone
    // shows the renamed ref, or else HEAD with a plain message.
    void settleSectionRef();
    // The next page of the listing shown, unless one is loading or the end was reached.
    void loadMoreHistory();

    // The inspector's loads. `done` runs when a load has ended, also when it was dropped as stale or
    // published nothing; a newer load cancels the one it supersedes.
    void selectCommit(const CommitGraphRow &row, std::function<void()> done = {});
    void selectCommitFile(const QString &path, const std::optional<QString> &oldPath, std::function<void()> done = {});
    void navigateCommitTree(const QString &subpath, std::function<void()> done = {});
    void previewTreeBlob(const GitTreeEntry &entry, std::function<void()> done = {});
    void reloadCommitFileDiff();
    // Shows the commit that a full or abbreviated id names: a loaded row when exactly one begins with
    // the id, else the commit git knows by it, laid out alone. `done` hears whether one was selected;
    // an empty id, or one that begins several loaded rows, selects nothing and says so.
    void inspectCommit(const QString &oid, std::function<void(bool selected)> done = {});

    // The commit in the history section, on the inspector's changeset tab: another section gives way
    // to the current branch's history, listed anew; a history section shown stays with its branch.
    void revealCommitInHistory(const QString &oid, std::function<void()> done = {});
    // The file's change in that commit, for the file history that keeps it: nothing without a
    // repository, after a failure (whose text becomes lastError) or once a newer one replaced it.
    void fileDiff(const QString &oid, const QString &path, const std::optional<QString> &oldPath,
                  std::function<void(std::optional<DiffDocument>)> done);
    // The two sheets' loads hand a failure to the sheet, which shows it, and leave lastError alone; a
    // newer load of the same kind cancels the older, which then ends with neither value nor error.
    // Blame detects moved lines; an absent revision blames the working tree.
    void loadBlame(const QString &path, const std::optional<QString> &revision, bool ignoreWhitespace,
                   std::function<void(EngineOutcome<BlameDocument>)> done);
    // The syntax spans of each line (none for a line past `maxLength`), lexed off the GUI thread in
    // order, each line's state carried to the next; a newer call cancels the older, which then ends
    // with neither value nor error.
    void tokenizeLines(QStringList lines, QString fileExtension, qint64 maxLength,
                       std::function<void(EngineOutcome<QList<QList<SyntaxTokenSpan>>>)> done);
    // Newest first, through renames, from the revision or HEAD; no entries without a repository.
    void loadFileHistory(const QString &path, const std::optional<QString> &revision,
                         std::function<void(EngineOutcome<QList<FileHistoryEntry>>)> done);
    // The same, cut after the newest `maxCount` commits: what a sheet shows while the rest loads.
    // `firstRows`, when set, gets the newest `firstCount` of them first, as soon as git has listed
    // them, on the GUI thread and only while the load is current; a shorter page skips it.
    void loadFileHistoryPage(const QString &path, const std::optional<QString> &revision, qint64 maxCount,
                             std::function<void(EngineOutcome<QList<FileHistoryEntry>>)> done,
                             qsizetype firstCount = 0,
                             std::function<void(QList<FileHistoryEntry> entries)> firstRows = {});
    // The sheet that asked for the file history has closed: its git runs end.
    void endFileHistoryLoads();

    // Asks the window to present the file's history or blame.
    void requestFileHistory(const QString &path, const std::optional<QString> &revision);
    void requestBlame(const QString &path, const std::optional<QString> &revision);

    // Forgets the listing's search, the selection and what its loads would still publish.
    void resetForNewRepository();
    // Set once the newest listing's first rows are painted, or a moment after they reached the GUI
    // thread when no view paints them, or as soon as it ends or fails without rows. Once an open has
    // begun (expectListing), that of the listing it starts, before it starts; nothing while no
    // listing runs or is expected.
    [[nodiscard]] std::shared_ptr<OneShotEvent> firstRowsOfListing() const
    {
        return m_expectedFirstRows ? m_expectedFirstRows : m_firstRows;
    }
    // An open has begun whose listing starts once it is reviewed: what waits for the first rows from
    // now on waits for that listing's.
    void expectListing();
    // The open that expected a listing ended without starting one: what waits for its rows waits no more.
    void dropExpectedListing();
    // Told by the view that shows the listing once it has painted rows.
    void historyRowsPainted();
    // For a further page of the listing: drops the rows it repeats of those already listed.
    void dropListedRows(std::vector<CommitGraphRow> &batch) { m_listedCommits.dropListed(historyRows.get(), batch); }
    // The authors the listing's pages met, handed back by the page that ended: the next page shares them.
    void keepListingAuthors(std::shared_ptr<CommitAuthorPool> authors) { m_listingAuthors = std::move(authors); }
    // The listing has reached its end: no further page comes to be checked for repeats, and the list
    // keeps no room to grow.
    void listingReachedEnd();

    // The page the first listing after an open asks for, with the settings of this moment.
    [[nodiscard]] HistoryPageContext openingPageContext() const;
    // The same page of a state made now with `defaults`, before any state is.
    [[nodiscard]] static HistoryPageContext openingPageContext(const UserDefaults &defaults);
    // A first page started before the repository's service existed, beside the open's trust review:
    // the next listing takes it when it lists that page of that repository with `commitLimit`, and
    // drops it (and its git run) otherwise.
    void holdOpeningPage(const QString &worktreeRoot, const HistoryPageContext &context, qint64 commitLimit,
                         std::shared_ptr<HistoryPageStream> stream);

signals:
    void fileHistoryRequested(const QString &path, const std::optional<QString> &revision);
    void blameRequested(const QString &path, const std::optional<QString> &revision);

private:
    void startHistoryPage(const std::shared_ptr<GitRepositoryService> &service, const HistoryPageContext &context,
                          const std::optional<QString> &previousSelectedOID, bool isInitial,
                          std::shared_ptr<OneShotEvent> firstRows = nullptr);
    void readStoredSettings();

    struct OpeningPage {
        QString worktreeRoot;
        HistoryPageContext context;
        qint64 commitLimit = 0;
        std::shared_ptr<HistoryPageStream> stream;
    };

    AppState &m_app;
    UserDefaults m_defaults;
    std::shared_ptr<OneShotEvent> m_firstRows;
    // Made when an open begins and taken by the listing it starts.
    std::shared_ptr<OneShotEvent> m_expectedFirstRows;
    // Applies what the newest listing delivered after its first rows, once they are painted.
    std::function<void()> m_releaseAfterFirstRows;
    ListedCommits m_listedCommits;
    std::shared_ptr<CommitAuthorPool> m_listingAuthors;
    QHash<QString, QString> m_renamedRefs;
    std::optional<OpeningPage> m_openingPage;
    TaskHandle m_detailTask;
    TaskHandle m_fileDiffTask;
    TaskHandle m_treeTask;
    TaskHandle m_inspectTask;
    TaskHandle m_fileDiffOfHistoryTask;
    TaskHandle m_blameTask;
    TaskHandle m_tokenizeTask;
    TaskHandle m_fileHistoryTask;
    TaskHandle m_fileHistoryPageTask;
};

} // namespace brindlemoor
