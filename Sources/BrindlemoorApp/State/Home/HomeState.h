#pragma once
// The repositories home of one window: the folders and bookmarks of the store and their changes, the
// bookmarked repositories' summaries, the disk index of local repositories, and adding, creating and
// cloning a repository into the list.

#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Repository/RepoSummaryStatus.h"
#include "Store/BrindlemoorStore.h"
#include "Store/RepoGroupFolder.h"
#include "System/LocalRepositoryIndexer.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class AppState;

enum class HomeKey : int {
    folders,
    bookmarks,
    selectedFolderFilterId,
    repoSummaries,
    repoSearchQuery,
    indexedLocalRepositories,
    indexedDirectoryCount,
    isIndexingLocalRepos,
    indexerTask,
};

class HomeState final : public TrackedObject {
    Q_OBJECT
public:
    using BeforeQuickSummary = std::function<void(const QString &folder)>;

    // `beforeQuickSummary` runs on the I/O pool before each summary (a test's hold); may be empty.
    HomeState(AppState &app, BeforeQuickSummary beforeQuickSummary);
    ~HomeState() override;

    Tracked<QList<RepoGroupFolder>> folders{this, HomeKey::folders};
    Tracked<QList<RepoBookmark>> bookmarks{this, HomeKey::bookmarks};
    Tracked<std::optional<QString>> selectedFolderFilterId{this, HomeKey::selectedFolderFilterId};
    Tracked<QMap<QString, RepoSummaryStatus>> repoSummaries{this, HomeKey::repoSummaries};
    Tracked<QString> repoSearchQuery{this, HomeKey::repoSearchQuery};

    // --- Local index ---
    Tracked<QStringList> indexedLocalRepositories{this, HomeKey::indexedLocalRepositories};
    Tracked<qint64> indexedDirectoryCount{this, HomeKey::indexedDirectoryCount, 0};
    Tracked<bool> isIndexingLocalRepos{this, HomeKey::isIndexingLocalRepos, false};
    Tracked<TaskHandle> indexerTask{this, HomeKey::indexerTask};

    // --- Folders and bookmarks. A store failure sets lastError and leaves the lists as they were. ---
    // Both lists from the store, each empty when the store cannot read it.
    void reloadFoldersAndBookmarks();
    struct StoredLists {
        QList<RepoGroupFolder> folders;
        QList<RepoBookmark> bookmarks;
    };
    // The same lists, read on any thread, for showFoldersAndBookmarks. A read takes its ticket
    // before it starts; lists of a read that a newer one has overtaken are not shown.
    [[nodiscard]] static StoredLists readFoldersAndBookmarks(BrindlemoorStore &store);
    [[nodiscard]] quint64 beginListsRead() { return ++m_listsGeneration; }
    void showFoldersAndBookmarks(StoredLists lists, quint64 ticket);
    void createFolder(const QString &name);
    void deleteFolder(const QString &id);
    void assignBookmark(const QString &path, const std::optional<QString> &folderId);
    void removeBookmark(const QString &path);

    // --- Summaries and the disk index ---
    void refreshAllRepoSummaries(std::function<void()> done = {});
    // The bookmarks' summaries, or the session's worktree summaries: each kind has one run at a time.
    enum class SummaryKind { bookmarks, worktrees };
    // At most six summaries at once, each applied as it arrives; with a title, under an activity
    // whose progress counts them. A run of the same kind still going is cancelled (its git children
    // end, it applies nothing more) and its `done` waits for this run's end.
    void refreshSummaries(SummaryKind kind, const QStringList &repositoryFolders,
                          const std::optional<QString> &activityTitle,
                          std::function<void(const RepoSummaryStatus &)> apply, std::function<void()> done);
    // A new index cancels the one still running, which then publishes nothing.
    void reindexLocalRepositories(std::function<void()> done = {});
    void publishDiskIndex(const LocalRepositoryIndex &index);

    // --- Adding, creating and cloning (HomeAdding.cpp). `done` runs when the step has ended, after
    // the open that follows it. ---
    // Bookmarks the repository of any folder inside it, in `folderId` or the folder the home is
    // filtered by.
    void addLocalRepository(const QString &folder, const std::optional<QString> &folderId, bool openAfter,
                            std::function<void()> done = {});
    void createNewRepository(const QString &folder, const QString &defaultBranch,
                             const std::optional<QString> &folderId, std::function<void()> done = {});
    // Clones into `destination`, which git creates; git's progress shows in the activity. A
    // destination whose name cannot be one new folder is refused before git runs. A password in the
    // URL goes to the keyring, never into the new repository's configuration.
    void cloneRepositoryInto(const QString &remoteURL, const QString &destination,
                             const std::optional<QString> &folderId, std::function<void()> done = {});

private:
    bool changeHomeLists(const std::function<void(BrindlemoorStore &)> &change);

    struct SummaryRun;

    AppState &m_app;
    BeforeQuickSummary m_beforeQuickSummary;
    std::weak_ptr<SummaryRun> m_summaryRuns[2];
    quint64 m_listsGeneration = 0;
    // Per kind and folder: the newest summary read started; an older one that lands later is dropped.
    QHash<QString, quint64> m_summaryTickets[2];
};

} // namespace brindlemoor
