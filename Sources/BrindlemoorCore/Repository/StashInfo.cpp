/*
 * Splits a stash message into the branch it names and the text after it, both taken from one
 * helper so that they agree on where the lead ends.
 */
#include "Repository/StashInfo.h"

#include "Text/LineBreaks.h"

#include <QStringView>

#include <array>

namespace brindlemoor {

namespace {

// Both views point into the message given to splitLead, so they must not outlive that string.
struct LeadSplit {
    QStringView branch;
    QStringView rest;
};

// The first lead whose text is followed by ": ".
std::optional<LeadSplit> splitLead(const QString &message)
{
    static const std::array<QLatin1StringView, 2> leads{QLatin1StringView("WIP on "), QLatin1StringView("On ")};
    for (const QLatin1StringView lead : leads) {
        if (!message.startsWith(lead))
            continue;
        const QStringView after = QStringView(message).sliced(lead.size());
        // The first ": " ends the branch: "On main: fix: typo" gives "main" and "fix: typo".
        const qsizetype colon = after.indexOf(QLatin1StringView(": "));
        if (colon < 0)
            continue;
        return LeadSplit{after.first(colon), after.sliced(colon + 2)};
    }
    return std::nullopt;
}

} // namespace

QString StashInfo::shortOID() const
{
    return oid.left(7);
}

std::optional<QString> StashInfo::parsedBranchName() const
{
    const auto split = splitLead(message);
    if (!split)
        return std::nullopt;
    const QStringView branch = trimBlanks(split->branch);
    // A lead with only blanks before the colon counts as naming no branch.
    if (branch.isEmpty())
        return std::nullopt;
    return branch.toString();
}

QString StashInfo::displayMessage() const
{
    const auto split = splitLead(message);
    if (!split)
        return message;
    const QStringView rest = trimBlanks(split->rest);
    return rest.isEmpty() ? message : rest.toString();
}

} // namespace brindlemoor
