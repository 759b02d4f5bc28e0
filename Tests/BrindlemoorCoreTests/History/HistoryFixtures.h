#pragma once
// Repositories and stream readers shared by the history tests: a small history with merges, an
// octopus merge, tags, a rename, an unmerged side branch and a detached commit; bulk linear
// histories made with fast-import; a reader that collects one page's events; file-history paths.

#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "History/FileHistory.h"
#include "History/HistoryLogStreamer.h"

#include "Support/TestRepository.h"

#include <QHash>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace brindlemoor::test {

struct GraphFixture {
    TestRepository repository;
    QHash<QString, QString> commits; // name -> id
    QString branch; // the default branch's name
};

// Builds, on the default branch:
//   c1 - c2 ------------- m1 ---------- m2(octopus) - c3      (tag v1 on m2, lightweight c2tag on c2)
//    \               /      \ x1 / y1 / z1 /
//     f1 - f2(rename)
//    \ s1 (branch "side", never merged)
// and finally a detached HEAD on d1, a child of c2 that no branch holds.
GraphFixture buildGraphFixture();

// Appends `count` commits on `branch` (made from its tip, or as a new root when it does not exist
// yet) in one fast-import run. The subjects are "bulk N".
void importLinearCommits(const TestRepository &repository, const QString &branch, int count);

// The paths of file-history entries, in order.
QStringList pathsOf(const QList<FileHistoryEntry> &entries);

struct CollectedPage {
    std::vector<std::vector<CommitGraphRow>> batches;
    std::optional<HistoryPageResult> result;
    std::exception_ptr error;

    [[nodiscard]] std::vector<CommitGraphRow> rows() const;
};

CollectedPage collectPage(HistoryPageStream &stream);

std::shared_ptr<const GitRunner> makeRunner();
RepositoryContext contextFor(const TestRepository &repository);

} // namespace brindlemoor::test
