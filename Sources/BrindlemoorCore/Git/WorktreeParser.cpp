/*
 * Turns the output of git worktree list --porcelain into WorktreeInfo records, in the order git
 * lists them. Both parse() overloads feed one field loop, which collects attributes into a current
 * record until an empty field closes it. The text overload goes back to bytes first, so both forms
 * decode paths the same way.
 */
#include "Git/WorktreeParser.h"

#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"

#include <QByteArray>

namespace brindlemoor {

namespace {

// Both forms share this: only the separator between fields differs.
QList<WorktreeInfo> parseFields(QByteArrayView bytes, char separator)
{
    QList<WorktreeInfo> worktrees;
    std::optional<QString> path;
    WorktreeInfo current;

    auto finish = [&] {
        // Without a path there is no record to close, so repeated empty fields and empty input add
        // nothing.
        if (!path)
            return;
        current.path = standardizedPath(*path);
        worktrees.append(std::move(current));
        current = WorktreeInfo();
        path.reset();
    };

    qsizetype start = 0;
    // "<=" lets the empty piece after a final separator be seen; the break on the last piece ends
    // the loop.
    while (start <= bytes.size()) {
        qsizetype stop = bytes.indexOf(separator, start);
        const bool last = stop < 0;
        if (last)
            stop = bytes.size();
        const QByteArrayView field = bytes.sliced(start, stop - start);
        start = stop + 1;

        if (field.isEmpty()) {
            // The empty piece after the final separator is the end of the text, which ends a record too.
            finish();
        } else if (field.startsWith("worktree ")) {
            // 9 is the length of "worktree " with its space; the offsets below follow the same
            // pattern.
            path = decodePathBytes(field.sliced(9));
        } else if (field.startsWith("HEAD ")) {
            current.headOID = decodePathBytes(field.sliced(5));
        } else if (field.startsWith("branch ")) {
            current.branchRef = decodePathBytes(field.sliced(7));
        } else if (field == "bare") {
            current.isBare = true;
        } else if (field == "detached") {
            // A prefix test, because git may add a reason after "locked".
            current.isDetached = true;
        } else if (field.startsWith("locked")) {
            current.isLocked = true;
        }
        if (last)
            break;
    }
    // Closes the last record when the text stops without an empty field; otherwise the path is
    // already reset and this does nothing.
    finish();
    return worktrees;
}

} // namespace

QString WorktreeInfo::shortBranchName() const
{
    static const QLatin1String prefix("refs/heads/");
    // "refs/heads/main" gives "main"; a ref outside refs/heads/ is shown in full.
    if (branchRef)
        return branchRef->startsWith(prefix) ? branchRef->sliced(prefix.size()) : *branchRef;
    return isDetached ? QStringLiteral("DETACHED") : QStringLiteral("(bare)");
}

size_t qHash(const WorktreeInfo &worktree, size_t seed)
{
    // The two presence flags keep a record with only a headOID apart from one whose branchRef
    // holds the same text.
    seed = qHashMulti(seed, worktree.path, worktree.isBare, worktree.isDetached, worktree.isLocked,
                      worktree.headOID.has_value(), worktree.branchRef.has_value());
    if (worktree.headOID)
        seed = qHash(*worktree.headOID, seed);
    if (worktree.branchRef)
        seed = qHash(*worktree.branchRef, seed);
    return seed;
}

namespace WorktreeParser {

QList<WorktreeInfo> parse(QByteArrayView porcelainZ)
{
    return parseFields(porcelainZ, '\0');
}

QList<WorktreeInfo> parse(const QString &porcelain)
{
    return parseFields(encodePathBytes(porcelain), '\n');
}

} // namespace WorktreeParser

} // namespace brindlemoor
