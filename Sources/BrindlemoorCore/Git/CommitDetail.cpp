/*
 * Adds up line counts over a commit's changed files and puts git's change letters into words; the
 * member totals forward to the free functions, which share one summing helper.
 */
#include "Git/CommitDetail.h"

namespace brindlemoor {

namespace {

qint64 sumOf(const QList<CommitFileStat> &files, qint64 CommitFileStat::*field)
{
    qint64 total = 0;
    for (const CommitFileStat &file : files)
        total += file.*field;
    return total;
}

} // namespace

QString CommitFileStat::statusLabel() const
{
    if (status == QLatin1String("A"))
        return QStringLiteral("added");
    if (status == QLatin1String("D"))
        return QStringLiteral("deleted");
    if (status == QLatin1String("R"))
        return QStringLiteral("renamed");
    if (status == QLatin1String("C"))
        return QStringLiteral("copied");
    // Covers "M" and also every letter not tested above, such as "T", and an empty status.
    return QStringLiteral("modified");
}

qint64 totalAdditions(const QList<CommitFileStat> &files)
{
    return sumOf(files, &CommitFileStat::additions);
}

qint64 totalDeletions(const QList<CommitFileStat> &files)
{
    return sumOf(files, &CommitFileStat::deletions);
}

qint64 CommitDetail::totalAdditions() const
{
    // Needs the qualified name: a bare totalAdditions here would find the member itself, which
    // takes no argument.
    return brindlemoor::totalAdditions(files);
}

qint64 CommitDetail::totalDeletions() const
{
    return brindlemoor::totalDeletions(files);
}

} // namespace brindlemoor
