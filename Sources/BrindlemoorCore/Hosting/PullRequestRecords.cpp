/*
 * Supplies the text forms, hashes and small rules of the neutral pull-request records. For each of
 * three enums, rawValue gives the stored word and a lookup over a constant array gives the way
 * back, so both directions use one spelling. Other functions map provider words to review states,
 * say what a provider supports, add up changed lines and check a draft before it is submitted. All
 * of them work on their arguments or object alone and change nothing.
 */
#include "Hosting/PullRequestRecords.h"

#include <QHashFunctions>

#include <array>

namespace brindlemoor {

namespace {

template <typename Enum, size_t Count>
std::optional<Enum> fromRawValue(const std::array<Enum, Count> &cases, QStringView raw)
{
    // Compares with rawValue itself, exactly and with case: "approved" is found, "Approved" and an
    // empty text give nullopt.
    for (Enum value : cases) {
        if (raw == rawValue(value))
            return value;
    }
    return std::nullopt;
}

// Keep these arrays in step with the enums. A switch can draw a compiler warning for a forgotten
// enumerator, but a value missing here just stops being found by its raw word.
constexpr std::array kReviewStates{PullRequestReviewState::approved, PullRequestReviewState::changesRequested,
                                   PullRequestReviewState::commented, PullRequestReviewState::dismissed,
                                   PullRequestReviewState::pending};
constexpr std::array kMergeMethods{PullRequestMergeMethod::merge, PullRequestMergeMethod::squash,
                                   PullRequestMergeMethod::rebase};
constexpr std::array kReviewEvents{PullRequestReviewEvent::comment, PullRequestReviewEvent::approve,
                                   PullRequestReviewEvent::requestChanges};

} // namespace

QString rawValue(PullRequestReviewState state)
{
    switch (state) {
    case PullRequestReviewState::approved:
        return QStringLiteral("approved");
    case PullRequestReviewState::changesRequested:
        return QStringLiteral("changesRequested");
    case PullRequestReviewState::commented:
        return QStringLiteral("commented");
    case PullRequestReviewState::dismissed:
        return QStringLiteral("dismissed");
    case PullRequestReviewState::pending:
        return QStringLiteral("pending");
    }
    // Reached only by a value outside the enumerators, such as one cast from a number.
    return {};
}

std::optional<PullRequestReviewState> pullRequestReviewStateFromRawValue(QStringView raw)
{
    return fromRawValue(kReviewStates, raw);
}

// Takes the provider's words in any letter case, not our raw values: "changesRequested" becomes
// CHANGESREQUESTED, which has no underscore, matches nothing and ends as commented.
PullRequestReviewState reviewStateFromGitHub(const QString &word)
{
    const QString upper = word.toUpper();
    if (upper == QLatin1String("APPROVED"))
        return PullRequestReviewState::approved;
    if (upper == QLatin1String("CHANGES_REQUESTED") || upper == QLatin1String("REQUEST_CHANGES"))
        return PullRequestReviewState::changesRequested;
    if (upper == QLatin1String("DISMISSED"))
        return PullRequestReviewState::dismissed;
    if (upper == QLatin1String("PENDING") || upper == QLatin1String("REQUEST_REVIEW"))
        return PullRequestReviewState::pending;
    // The catch-all: COMMENTED itself arrives here, and so does an empty or unknown word.
    return PullRequestReviewState::commented;
}

size_t qHash(PullRequestReviewState state, size_t seed)
{
    // The leading :: is needed, since the qHash overloads of this namespace hide the global one
    // for int.
    return ::qHash(static_cast<int>(state), seed);
}

// Summed afresh on each call, so it follows any change to files. Counts of 10 and 3 give 13, and
// an empty list gives 0.
qint64 PullRequestDetail::totalAdditions() const
{
    qint64 total = 0;
    for (const PullRequestChangedFile &file : files)
        total += file.additions;
    return total;
}

qint64 PullRequestDetail::totalDeletions() const
{
    qint64 total = 0;
    for (const PullRequestChangedFile &file : files)
        total += file.deletions;
    return total;
}

// Reports the first problem found, and nullopt means there is none. The draft is not altered, so
// its fields keep any surrounding spaces.
std::optional<QString> CreatePullRequestDraft::validationError() const
{
    const QString source = sourceBranch.trimmed();
    const QString target = targetBranch.trimmed();
    if (title.trimmed().isEmpty())
        return QStringLiteral("Enter a title.");
    // Must precede the comparison below, or two empty names would be reported as equal branches.
    if (source.isEmpty() || target.isEmpty())
        return QStringLiteral("Choose a source and a target branch.");
    // Works on the trimmed names, so " main" and "main" count as equal; case still matters.
    if (source == target)
        return QStringLiteral("Source and target branch must differ.");
    if (source.startsWith(QLatin1Char('-')) || target.startsWith(QLatin1Char('-')))
        return QStringLiteral("Invalid branch name.");
    return std::nullopt;
}

QString rawValue(PullRequestMergeMethod method)
{
    switch (method) {
    case PullRequestMergeMethod::merge:
        return QStringLiteral("merge");
    case PullRequestMergeMethod::squash:
        return QStringLiteral("squash");
    case PullRequestMergeMethod::rebase:
        return QStringLiteral("rebase");
    }
    return {};
}

std::optional<PullRequestMergeMethod> pullRequestMergeMethodFromRawValue(QStringView raw)
{
    return fromRawValue(kMergeMethods, raw);
}

// Wording for display; the FromRawValue functions do not accept it.
QString title(PullRequestMergeMethod method)
{
    switch (method) {
    case PullRequestMergeMethod::merge:
        return QStringLiteral("Create a Merge Commit");
    case PullRequestMergeMethod::squash:
        return QStringLiteral("Squash and Merge");
    case PullRequestMergeMethod::rebase:
        return QStringLiteral("Rebase and Merge");
    }
    return {};
}

// Everything but GitLab gets the full set, including any provider kind added later.
QList<PullRequestMergeMethod> supportedMergeMethods(HostingProviderKind provider)
{
    if (provider == HostingProviderKind::gitlab)
        return {PullRequestMergeMethod::merge, PullRequestMergeMethod::squash};
    // The order of the array is the order callers receive: merge, squash, rebase.
    return {kMergeMethods.begin(), kMergeMethods.end()};
}

size_t qHash(PullRequestMergeMethod method, size_t seed)
{
    return ::qHash(static_cast<int>(method), seed);
}

QString rawValue(PullRequestReviewEvent event)
{
    switch (event) {
    case PullRequestReviewEvent::comment:
        return QStringLiteral("comment");
    case PullRequestReviewEvent::approve:
        return QStringLiteral("approve");
    case PullRequestReviewEvent::requestChanges:
        return QStringLiteral("requestChanges");
    }
    return {};
}

std::optional<PullRequestReviewEvent> pullRequestReviewEventFromRawValue(QStringView raw)
{
    return fromRawValue(kReviewEvents, raw);
}

QList<PullRequestReviewEvent> supportedReviewEvents(HostingProviderKind provider)
{
    // GitLab's list leaves out requestChanges, so callers should offer what this returns and not
    // the whole enum.
    if (provider == HostingProviderKind::gitlab)
        return {PullRequestReviewEvent::comment, PullRequestReviewEvent::approve};
    return {kReviewEvents.begin(), kReviewEvents.end()};
}

size_t qHash(PullRequestReviewEvent event, size_t seed)
{
    return ::qHash(static_cast<int>(event), seed);
}

} // namespace brindlemoor
