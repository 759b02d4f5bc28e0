/*
 * Converts the inspector tab and the history grouping to and from their raw values; an unknown one
 * gives nullopt, so the choice of a default stays with the caller.
 */
#include "State/AppStateTypes.h"

#include "Text/RawValues.h"

namespace brindlemoor {

std::optional<CommitInspectorTab> commitInspectorTabFromRawValue(int raw)
{
    switch (raw) {
    case 0:
        return CommitInspectorTab::changeset;
    case 1:
        return CommitInspectorTab::tree;
    default:
        return std::nullopt;
    }
}

QString rawValue(HistoryGroupBy groupBy)
{
    switch (groupBy) {
    case HistoryGroupBy::day:
        return QStringLiteral("Day");
    case HistoryGroupBy::week:
        return QStringLiteral("Week");
    case HistoryGroupBy::month:
        return QStringLiteral("Month");
    case HistoryGroupBy::none:
        // Falls out to the return below, which also gives a title to a value outside the enum.
        break;
    }
    return QStringLiteral("No Groups");
}

std::optional<HistoryGroupBy> historyGroupByFromRawValue(QStringView raw)
{
    // Searches the same list callers get, so a grouping missing there could be written but not
    // read back.
    return caseWithRawValue(allHistoryGroupBys(), raw);
}

const QList<HistoryGroupBy> &allHistoryGroupBys()
{
    static const QList<HistoryGroupBy> cases{HistoryGroupBy::day, HistoryGroupBy::week, HistoryGroupBy::month,
                                             HistoryGroupBy::none};
    return cases;
}

} // namespace brindlemoor
