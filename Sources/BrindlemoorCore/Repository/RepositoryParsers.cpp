/*
 * Turns text printed by git, and a parsed diff, into the records of the repository service. Each
 * function works from its arguments alone and keeps nothing between calls. The listings are cut
 * into lines and then into tab-separated fields, and a line with too few fields is skipped rather
 * than reported. The branch listing draws on two of the other functions, for its ahead and behind
 * counts and for the names that never go stale.
 */
#include "Repository/RepositoryParsers.h"

#include "Git/GitCommandResult.h"
#include "Text/LineBreaks.h"

#include <QLocale>

#include <algorithm>

namespace brindlemoor::RepositoryParsers {

using namespace GitOutputParsers;


// "ahead 2, behind 5" is cut at the comma and the blank before "behind" trimmed, giving 2 and 5.
// "gone" and an empty text match neither prefix and leave the counts as constructed.
AheadBehind parseTrackCounts(QStringView text)
{
    AheadBehind counts;
    for (const QStringView rawPiece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringView piece = trimBlanks(rawPiece);
        // The 6 and 7 below are the lengths of "ahead " and "behind " with their blank; a number
        // that does not parse counts as 0.
        if (piece.startsWith(QLatin1StringView("ahead ")))
            counts.ahead = parseDecimal(piece.sliced(6)).value_or(0);
        else if (piece.startsWith(QLatin1StringView("behind ")))
            counts.behind = parseDecimal(piece.sliced(7)).value_or(0);
    }
    return counts;
}

QList<StashInfo> parseStashList(QStringView text)
{
    QList<StashInfo> stashes;
    const QStringList lines = splitLines(text);
    // The index is the line's place in the output: if the second of three lines is skipped, the
    // result holds indices 0 and 2.
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QList<QStringView> pieces = splitDroppingEmpty(lines[number], QLatin1Char('\t'), 4);
        if (pieces.size() < 4)
            continue; // the number stays used, as git counts this stash too
        StashInfo stash;
        stash.index = number;
        stash.refName = pieces[0].toString();
        stash.oid = pieces[1].toString();
        stash.date = dateFromUnixSeconds(pieces[2]);
        stash.message = pieces[3].toString();
        stashes.append(stash);
    }
    return stashes;
}

bool isLongLivedBranchName(QStringView name)
{
    // The match is exact and case-sensitive, so "Main" and "origin/main" are not covered.
    return name == QLatin1StringView("main") || name == QLatin1StringView("master") ||
           name == QLatin1StringView("develop");
}

QList<BranchInfo> parseBranchList(QStringView text, const BranchMarks &marks, const QDateTime &now)
{
    // 2,592,000 is 30 times 86,400 seconds. The comparison below is strict, so a commit exactly at
    // the limit is not stale yet.
    const QDateTime staleLimit = now.addSecs(-2'592'000);
    QList<BranchInfo> branches;
    for (const QString &line : splitLines(text)) {
        // Empty fields are kept: a branch without an upstream has blanks in the middle, and
        // dropping them would shift the date to another position.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 7 || fields[0].endsWith(QLatin1String("/HEAD")))
            continue;
        BranchInfo branch;
        branch.fullRefName = fields[0];
        branch.name = fields[1];
        branch.targetOID = fields[2];
        branch.isRemote = fields[0].startsWith(QLatin1String("refs/remotes/"));
        branch.isCurrent = fields[3] == QLatin1String("*");
        if (!fields[4].isEmpty())
            branch.upstreamName = fields[4];
        const AheadBehind counts = parseTrackCounts(fields[5]);
        branch.aheadCount = counts.ahead;
        branch.behindCount = counts.behind;
        branch.lastCommitDate = dateFromUnixSeconds(fields[6]);
        // These four marks are worked out for local branches alone. The current branch is neither
        // stale nor merged, yet it can be pinned or archived.
        if (!branch.isRemote) {
            branch.isStale =
                !branch.isCurrent && branch.lastCommitDate < staleLimit && !isLongLivedBranchName(branch.name);
            branch.isMerged = !branch.isCurrent && marks.merged.contains(branch.name);
            branch.isPinned = marks.pinned.contains(branch.name);
            branch.isArchived = marks.archived.contains(branch.name);
        }
        branches.append(branch);
    }
    return branches;
}

QList<TagInfo> parseTagList(QStringView text)
{
    QList<TagInfo> tags;
    for (const QString &line : splitLines(text)) {
        const QList<QStringView> pieces = QStringView(line).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (pieces.size() >= 2)
            tags.append(TagInfo{pieces[0].toString(), pieces[1].toString()});
    }
    return tags;
}

NameStatusMap statusMapFromDiff(const DiffDocument &document)
{
    static const QString devNull = QStringLiteral("/dev/null");
    NameStatusMap map;
    for (const DiffFileDescriptor &file : document.files) {
        // An added or deleted file has /dev/null on one side, so the key is the path that really
        // exists, the new one if there is a choice.
        const QString &key = file.newPath == devNull ? file.oldPath : file.newPath;
        // The flags are tested before the paths, so a rename is what remains when two real paths
        // differ: a.txt to b.txt is stored under b.txt as R with a.txt as its old path.
        if (file.isNewFile)
            map.insert(key, NameStatusEntry{QStringLiteral("A"), std::nullopt});
        else if (file.isDeletedFile)
            map.insert(key, NameStatusEntry{QStringLiteral("D"), std::nullopt});
        else if (file.oldPath == file.newPath || file.oldPath == devNull || file.newPath == devNull)
            map.insert(key, NameStatusEntry{QStringLiteral("M"), std::nullopt});
        else
            map.insert(file.newPath, NameStatusEntry{QStringLiteral("R"), file.oldPath});
    }
    return map;
}

std::optional<AheadBehind> parseLeftRightCount(QStringView text)
{
    QList<qint64> numbers;
    qsizetype start = 0;
    // Runs one step past the end so that a last number without a separator after it is closed too.
    // In "3\t5\n" the tab closes 3 and the line break closes 5; the final step finds nothing left.
    // Several separators in a row give empty pieces, which are passed over.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\t' || text[i] == u' ' || isLineBreak(text[i])) {
            if (i > start) {
                if (const auto number = parseDecimal(text.sliced(start, i - start)))
                    numbers.append(*number);
            }
            start = i + 1;
        }
    }
    if (numbers.size() != 2)
        return std::nullopt;
    return AheadBehind{numbers[0], numbers[1]};
}

} // namespace brindlemoor::RepositoryParsers
