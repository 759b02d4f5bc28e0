#pragma once
// What one window offers its compare sheet: the refs to choose from, the comparison of two refs and
// the diff of one of its files. Nothing is kept here: the sheet holds the results and drops its own
// stale ones; a token it passes ends an overtaken comparison's git runs.

#include "State/Compare/CompareRefCandidate.h"
#include "Support/EngineCall.h"

#include "Diff/DiffDocument.h"
#include "History/RefComparison.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace brindlemoor {

class AppState;

class CompareState final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 commitLimit = 2000;
    static constexpr qint64 fileDiffByteLimit = 33'554'432;

    explicit CompareState(AppState &app);

    // From the branches and tags of the last refresh, made anew at every call.
    [[nodiscard]] QList<CompareRefCandidate> compareRefCandidates() const;

    // Both answer "No repository is open." without an open repository, and git's failures as the
    // service words them; a cancelled token answers neither value nor error. `commitsListed` gets
    // the comparison without its files once git has listed the commits, before `done`, unless the
    // token was cancelled by then.
    void compareRefs(const QString &base, const QString &head, RefCompareMode mode,
                     std::function<void(const EngineOutcome<RefComparison> &)> done,
                     const CancellationToken &token = {},
                     std::function<void(const RefComparison &)> commitsListed = {});
    // With the window's context and whitespace options; merge commits always against the first parent.
    void compareFileDiff(const RefComparison &comparison, const CommitFileStat &file,
                         std::function<void(const EngineOutcome<DiffDocument> &)> done,
                         const CancellationToken &token = {});

private:
    AppState &m_app;
};

} // namespace brindlemoor
