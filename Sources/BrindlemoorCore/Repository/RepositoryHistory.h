#pragma once
// History queries of the open repository: the history stream and its pages, one commit as a
// history row, blame, file history, reflog, ref comparison, and the commit-graph maintenance that
// keeps large histories fast.

#include "Concurrency/CancellationToken.h"
#include "Diff/DiffDocument.h"
#include "History/Blame.h"
#include "History/CommitGraph.h"
#include "History/DiffOptions.h"
#include "History/FileHistory.h"
#include "History/HistoryLogStreamer.h"
#include "History/HistorySearch.h"
#include "History/RefComparison.h"
#include "History/Reflog.h"
#include "Repository/RepositoryTopic.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class RepositoryStatus;

// The first `count` entries of a file's history, handed over while git lists the rest; a history
// with fewer entries never calls `reached`.
struct FileHistoryFirstEntries {
    qsizetype count = 0;
    std::function<void(const QList<FileHistoryEntry> &entries)> reached;
};

class RepositoryHistory final : private RepositoryTopic {
public:
    static constexpr qint64 historyBatchSize = 256;

    RepositoryHistory(const RepositoryCore &core, const RepositoryStatus &status)
        : RepositoryTopic(core), m_status(status)
    {
    }

    // Both return at once; failures arrive through the stream. `streamHistory` is the whole
    // history (or its first `maxCount` commits) in row batches of 256, `streamHistoryPage` one page.
    [[nodiscard]] std::unique_ptr<HistoryRowStream> streamHistory(const std::optional<QString> &ref, bool allRefs,
                                                                  const std::optional<QString> &searchQuery,
                                                                  bool firstParentOnly, bool sortByDate,
                                                                  std::optional<qint64> maxCount) const;
    [[nodiscard]] std::unique_ptr<HistoryPageStream>
    streamHistoryPage(const std::optional<QString> &ref, bool allRefs, const std::optional<HistorySearchQuery> &search,
                      bool firstParentOnly, bool sortByDate, qint64 skip, const std::optional<HistoryCursor> &cursor,
                      std::optional<qint64> maxCount, const CommitGraphLayoutEngine &layout,
                      std::shared_ptr<CommitAuthorPool> authors = nullptr) const;
    // Any revision that names a commit (a tag is peeled); none when git knows no such commit. Throws
    // for a revision that is empty or begins with "-".
    [[nodiscard]] std::optional<CommitRecord> commitRecord(const QString &oid,
                                                           const CancellationToken &token = {}) const;

    // GitError for a failed blame (unknown revision, path not in it) and for a revision that is
    // empty or begins with "-".
    [[nodiscard]] BlameDocument blame(const QString &path, const std::optional<QString> &revision,
                                      bool ignoreWhitespace, bool detectMoves,
                                      const CancellationToken &token = {}) const;
    // Both are empty when git finds nothing (no such path, ref or revision, an empty repository);
    // they throw for a ref or revision that is empty or begins with "-".
    // `first`, when set, is handed the first entries on the running thread as soon as git has listed
    // them, while it lists the rest.
    [[nodiscard]] QList<FileHistoryEntry> fileHistory(const QString &path, const QString &revision,
                                                      std::optional<qint64> maxCount,
                                                      const CancellationToken &token = {},
                                                      const FileHistoryFirstEntries &first = {}) const;
    [[nodiscard]] QList<ReflogEntry> reflog(const QString &ref, qint64 maxCount,
                                            const CancellationToken &token = {}) const;

    // GitError::invalidBranchName for a ref that is empty, begins with "-" or holds "..",
    // GitError::operationFailed when it names no commit or, for three dots, there is no merge base.
    // `commitsListed` gets the comparison without its files as soon as git has listed the commits,
    // on the calling thread, while the file statistics are still being read.
    [[nodiscard]] RefComparison compareRefs(const QString &base, const QString &head, RefCompareMode mode,
                                            qint64 maxCommits, const CancellationToken &token = {},
                                            const std::function<void(const RefComparison &)> &commitsListed = {}) const;
    [[nodiscard]] DiffDocument compareFileDiff(const RefComparison &comparison, const QString &path,
                                               const std::optional<QString> &oldPath, const DiffOptions &options,
                                               qint64 maxBytes, const CancellationToken &token = {}) const;

    // Writes the commit-graph in the background when HEAD has at least `threshold` commits and the
    // graph is missing or older than `maxAge` seconds; true exactly when it wrote one. A caller that
    // has just counted HEAD's commits passes the count, so HEAD is not resolved again.
    [[nodiscard]] bool ensureCommitGraphIfBeneficial(qint64 threshold, double maxAge,
                                                     const CancellationToken &token = {},
                                                     std::optional<qint64> headCommitCount = std::nullopt) const;
    [[nodiscard]] std::optional<QDateTime> commitGraphModificationDate() const;

private:
    [[nodiscard]] QString resolveCompareRef(const QString &ref, const CancellationToken &token) const;

    const RepositoryStatus &m_status;
};

} // namespace brindlemoor
