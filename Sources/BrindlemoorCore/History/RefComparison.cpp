/*
 * Gives the two compare modes their stored names, range separators and titles, sums the line
 * counts of a comparison, and reads its log. The parser cuts the output into records and fields at
 * the control characters that prettyFormat has git print, then sorts the commits by their side
 * mark.
 */
#include "History/RefComparison.h"

#include "History/OutputFields.h"
#include "Text/LineBreaks.h"
#include "Text/RawValues.h"

namespace brindlemoor {

QString rawValue(RefCompareMode mode)
{
    return mode == RefCompareMode::threeDot ? QStringLiteral("threeDot") : QStringLiteral("twoDot");
}

std::optional<RefCompareMode> refCompareModeFromRawValue(QStringView raw)
{
    return caseWithRawValue(allRefCompareModes(), raw);
}

QString separator(RefCompareMode mode)
{
    return mode == RefCompareMode::threeDot ? QStringLiteral("...") : QStringLiteral("..");
}

QString title(RefCompareMode mode)
{
    return mode == RefCompareMode::threeDot ? QStringLiteral("A...B (since merge-base)")
                                            : QStringLiteral("A..B (direct tree diff)");
}

const std::array<RefCompareMode, 2> &allRefCompareModes()
{
    static const std::array<RefCompareMode, 2> all{RefCompareMode::threeDot, RefCompareMode::twoDot};
    return all;
}

qint64 RefComparison::totalAdditions() const
{
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no argument.
    return brindlemoor::totalAdditions(files);
}

qint64 RefComparison::totalDeletions() const
{
    return brindlemoor::totalDeletions(files);
}

CompareLogParser::Sides CompareLogParser::parse(const QString &output)
{
    Sides sides;
    for (QStringView piece : QStringView(output).split(QChar(0x1E), Qt::SkipEmptyParts)) {
        // Git's line break between records lands at the edge of a piece; left in place it would
        // become part of the side mark.
        while (!piece.isEmpty() && isLineBreak(piece.front()))
            piece = piece.sliced(1);
        while (!piece.isEmpty() && isLineBreak(piece.back()))
            piece.chop(1);
        if (piece.isEmpty())
            continue;
        // Empty fields are kept, so an empty subject or name does not shift the others.
        const QList<QStringView> fields = piece.split(QChar(0x1F));
        if (fields.size() < 6)
            continue;
        // The subject is printed last but stands third in CompareCommit, hence field 5 before
        // field 3.
        CompareCommit commit{fields[1].toString(), fields[2].toString(), fields[5].toString(), fields[3].toString(),
                             OutputFields::dateFromSeconds(fields[4].toUtf8())};
        // Every mark other than "<" counts as the head's side.
        if (fields[0] == QLatin1String("<"))
            sides.left.append(std::move(commit));
        else
            sides.right.append(std::move(commit));
    }
    return sides;
}

} // namespace brindlemoor
