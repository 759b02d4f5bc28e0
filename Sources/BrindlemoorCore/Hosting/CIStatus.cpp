/*
 * Translates the status words of several hosting services into four common states and reduces a
 * list of checks to one overall state. The mappings ignore case and answer neutral for a finished
 * or unknown status they do not list. CIStatusSummary aggregates its checks once, on construction,
 * and counts them per state on request.
 */
#include "Hosting/CIStatus.h"

#include "Text/RawValues.h"

#include <QHashFunctions>

#include <array>

namespace brindlemoor {

QString rawValue(CICheckState state)
{
    switch (state) {
    case CICheckState::success:
        return QStringLiteral("success");
    case CICheckState::failure:
        return QStringLiteral("failure");
    case CICheckState::pending:
        return QStringLiteral("pending");
    case CICheckState::neutral:
        return QStringLiteral("neutral");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new state is not handled.
    return {};
}

std::optional<CICheckState> ciCheckStateFromRawValue(QStringView raw)
{
    return caseWithRawValue(
        {CICheckState::success, CICheckState::failure, CICheckState::pending, CICheckState::neutral}, raw);
}

size_t qHash(CICheckState state, size_t seed)
{
    // The leading :: is needed because this overload hides Qt's global ones inside the namespace,
    // and an int does not convert to the scoped enum.
    return ::qHash(static_cast<int>(state), seed);
}

namespace CICheckStateMapping {

CICheckState fromGitHubCheckRun(const QString &status, const std::optional<QString> &conclusion)
{
    // Comes before the conclusion, which is looked at only for a completed run.
    if (status.toLower() != QLatin1String("completed"))
        return CICheckState::pending;
    if (!conclusion)
        return CICheckState::neutral;
    const QString word = conclusion->toLower();
    if (word == QLatin1String("success"))
        return CICheckState::success;
    // Runs that timed out, need action or failed to start count as failures; other conclusions,
    // such as "cancelled" or "skipped", end up neutral.
    if (word == QLatin1String("failure") || word == QLatin1String("timed_out")
        || word == QLatin1String("action_required") || word == QLatin1String("startup_failure"))
        return CICheckState::failure;
    return CICheckState::neutral;
}

CICheckState fromCommitStatus(const QString &state)
{
    const QString word = state.toLower();
    if (word == QLatin1String("success"))
        return CICheckState::success;
    // A commit status can also report "error", which is treated like a failure.
    if (word == QLatin1String("failure") || word == QLatin1String("error"))
        return CICheckState::failure;
    if (word == QLatin1String("pending"))
        return CICheckState::pending;
    return CICheckState::neutral;
}

CICheckState fromGitLab(const QString &status)
{
    // Stages before and during a run count as pending alike. Words in neither this list nor the
    // two tests below, such as "canceled" or "manual", become neutral.
    static const std::array<QLatin1String, 6> pendingWords{
        QLatin1String("created"), QLatin1String("waiting_for_resource"), QLatin1String("preparing"),
        QLatin1String("pending"), QLatin1String("running"), QLatin1String("scheduled")};
    const QString word = status.toLower();
    if (word == QLatin1String("success"))
        return CICheckState::success;
    if (word == QLatin1String("failed"))
        return CICheckState::failure;
    for (const QLatin1String &pending : pendingWords) {
        if (word == pending)
            return CICheckState::pending;
    }
    return CICheckState::neutral;
}

CICheckState fromBitbucket(const QString &state)
{
    // This service's words are compared in uppercase, unlike the others.
    const QString word = state.toUpper();
    if (word == QLatin1String("SUCCESSFUL"))
        return CICheckState::success;
    if (word == QLatin1String("FAILED"))
        return CICheckState::failure;
    if (word == QLatin1String("INPROGRESS"))
        return CICheckState::pending;
    return CICheckState::neutral;
}

} // namespace CICheckStateMapping

namespace CIStatusAggregator {

std::optional<CICheckState> aggregate(const QList<CICheckState> &states)
{
    // No checks at all is kept apart from neutral, which means there are checks but none of them
    // ranks higher.
    if (states.isEmpty())
        return std::nullopt;
    // The order of this list is the ranking: success and pending together give pending, and one
    // failure outweighs everything else.
    for (CICheckState ranked : {CICheckState::failure, CICheckState::pending, CICheckState::success}) {
        if (states.contains(ranked))
            return ranked;
    }
    return CICheckState::neutral;
}

} // namespace CIStatusAggregator

CIStatusSummary::CIStatusSummary(QList<CICheck> checks) : m_checks(std::move(checks))
{
    // Reads m_checks, since the parameter has already been moved from. The class offers no way to
    // change single checks later, so the aggregate keeps matching them.
    QList<CICheckState> states;
    states.reserve(m_checks.size());
    for (const CICheck &check : m_checks)
        states.append(check.state);
    m_aggregate = CIStatusAggregator::aggregate(states);
}

std::map<CICheckState, qint64> CIStatusSummary::countsByState() const
{
    std::map<CICheckState, qint64> counts;
    for (const CICheck &check : m_checks)
        ++counts[check.state];
    return counts;
}

} // namespace brindlemoor
