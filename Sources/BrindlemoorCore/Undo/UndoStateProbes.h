#pragma once
// The small reads through which the undo engine learns a repository's state: HEAD, one ref, whether
// the index is conflicted, the index as a tree, and the index entries of given paths. A failing git
// command yields the empty answer; only the runner's own errors are thrown.

#include "Concurrency/CancellationToken.h"
#include "Git/RepositoryContext.h"
#include "Undo/UndoJournalRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace brindlemoor {

class GitRunner;

struct HeadState {
    std::optional<QString> symbolicRef;
    std::optional<QString> oid;
    bool operator==(const HeadState &) const = default;
};

struct IndexStage0 {
    QString mode;
    QString oid;
    bool operator==(const IndexStage0 &) const = default;
};

struct CapturedIndexState {
    std::optional<IndexStage0> stage0;
    QList<IndexStageSnapshot> unmergedStages;
    bool operator==(const CapturedIndexState &) const = default;
};

class UndoStateProbes final {
public:
    // Path lists longer than this are not put on the command line.
    static constexpr qsizetype maxPathArgumentBytes = 32 * 1024;

    explicit UndoStateProbes(std::shared_ptr<const GitRunner> runner);

    [[nodiscard]] HeadState readHeadState(const RepositoryContext &context, const CancellationToken &token = {}) const;
    // Tags resolve to the tag object itself; every other ref must lead to a commit.
    [[nodiscard]] std::optional<QString> resolveRefOID(const QString &refName, const RepositoryContext &context,
                                                       const CancellationToken &token = {}) const;
    [[nodiscard]] bool hasUnmergedIndexEntries(const RepositoryContext &context,
                                               const CancellationToken &token = {}) const;
    [[nodiscard]] std::optional<QString> writeIndexTree(const RepositoryContext &context,
                                                        const CancellationToken &token = {}) const;
    // One git run for all paths; a folder path gives the entries below it.
    [[nodiscard]] QHash<QString, CapturedIndexState> readIndexEntries(const QStringList &paths,
                                                                      const RepositoryContext &context,
                                                                      const CancellationToken &token = {}) const;

    // The parse of "ls-files --stage -z" output, kept apart for tests.
    [[nodiscard]] static QHash<QString, CapturedIndexState> parseIndexEntries(const QByteArray &output);

private:
    std::shared_ptr<const GitRunner> m_runner;
};

} // namespace brindlemoor
