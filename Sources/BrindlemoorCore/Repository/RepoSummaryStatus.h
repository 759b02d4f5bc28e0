#pragma once
// The line of the repositories home list for one bookmarked repository.

#include <QString>

namespace brindlemoor {

struct RepoSummaryStatus {
    QString path;
    QString branchName;
    qint64 dirtyCount = 0;
    qint64 aheadCount = 0;
    qint64 behindCount = 0;
    qint64 commitCount = 0;

    bool operator==(const RepoSummaryStatus &) const = default;
};

} // namespace brindlemoor
