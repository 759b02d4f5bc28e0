/*
 * Maps JSON replies from GitHub, Forgejo, GitLab and Bitbucket onto one neutral pull request
 * record and one detail header. A call that takes a provider switches to the matching decoder,
 * which parses the body into wire records and passes each one through an itemFrom overload. GitHub
 * and Forgejo share a wire shape, so the provider travels along to settle the id prefix and the
 * draft rule. Dates from every provider go through parseDate, which tries strict layouts in turn.
 * No state is kept between calls apart from constant patterns and words.
 */
#include "Hosting/HostingResponseDecoder.h"

#include "Hosting/HostingWireRecords.h"

#include <QRegularExpression>
#include <QTime>

#include <array>

namespace brindlemoor::HostingResponseDecoder {

using namespace HostingWire;

namespace {

// Up to nine fraction digits are read (milliseconds kept); a longer fraction is dropped by the retry.
std::optional<QDateTime> parseFixedLayout(const QString &text, bool withFraction)
{
    static const QRegularExpression withFractionPattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
        "\\.([0-9]{1,9})(Z|[+-][0-9]{2}:?[0-9]{2})$"));
    // The empty group 7 stands where the fraction would be, so the zone is group 8 in both
    // patterns and the code below can read it without asking which one matched.
    static const QRegularExpression wholePattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})()(Z|[+-][0-9]{2}:?[0-9]{2})$"));
    const QRegularExpressionMatch match = (withFraction ? withFractionPattern : wholePattern).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Padding on the right before cutting makes the digits a decimal fraction: "5" becomes "500",
    // 500 ms rather than 5, and "123456" is cut to 123.
    const int milliseconds = withFraction ? match.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt() : 0;
    const QTime time(number(4), number(5), number(6), milliseconds);
    // The patterns check only digit counts, so month 13 or hour 25 gets this far and is turned
    // away here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    qint64 offsetSeconds = 0;
    const QString zone = match.captured(8);
    if (zone != QLatin1String("Z")) {
        // Dropping the colon lets "+05:30" and "+0530" be read by the same positions, hours first
        // and then minutes.
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    // The clock reading is taken as UTC and the offset then subtracted: 12:30 at "+02:00" gives
    // 7200 seconds and so 10:30 UTC, while "-02:00" gives 14:30.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

PullRequestItem itemFrom(const GHPull &pull, HostingProviderKind provider)
{
    PullRequestItem item;
    // Pull request numbers repeat between providers, so the prefix keeps ids apart: number 12 is
    // "gh-12" on one and "fj-12" on the other.
    item.id = (provider == HostingProviderKind::forgejo ? QStringLiteral("fj-") : QStringLiteral("gh-"))
        + QString::number(pull.number);
    item.number = pull.number;
    item.title = pull.title;
    item.author = pull.user ? pull.user->login : QString();
    item.state = pull.state;
    item.sourceBranch = pull.head.ref;
    item.targetBranch = pull.base.ref;
    item.updatedAt = parseDate(pull.updated_at).value_or(QDateTime::currentDateTimeUtc());
    item.url = pull.html_url;
    item.provider = provider;
    item.headSHA = pull.head.sha;
    // A draft flag in the reply wins, even when it is false. Only when it is absent does a Forgejo
    // title such as "WIP: parser" decide; a GitHub item then counts as not draft.
    item.isDraft = pull.draft.value_or(provider == HostingProviderKind::forgejo && hasWIPPrefix(pull.title));
    return item;
}

// The draft field decides whenever it is present, so draft=false beats work_in_progress=true; with
// neither field the request is not a draft.
bool gitLabIsDraft(const GLMergeRequest &request)
{
    if (request.draft)
        return *request.draft;
    return request.work_in_progress.value_or(false);
}

PullRequestItem itemFrom(const GLMergeRequest &request)
{
    PullRequestItem item;
    // Both id and number come from iid, the number counted within one project, which is also the
    // one GitLab uses in its merge request URLs.
    item.id = QStringLiteral("gl-") + QString::number(request.iid);
    item.number = request.iid;
    item.title = request.title;
    item.author = request.author ? request.author->username : QString();
    item.state = request.state;
    item.sourceBranch = request.source_branch;
    item.targetBranch = request.target_branch;
    item.updatedAt = parseDate(request.updated_at).value_or(QDateTime::currentDateTimeUtc());
    item.url = request.web_url;
    item.provider = HostingProviderKind::gitlab;
    item.headSHA = request.sha;
    item.isDraft = gitLabIsDraft(request);
    return item;
}

PullRequestItem itemFrom(const BBPull &pull)
{
    PullRequestItem item;
    item.id = QStringLiteral("bb-") + QString::number(pull.id);
    item.number = pull.id;
    item.title = pull.title;
    item.author = BBUser::nameOf(pull.author);
    // Lower-casing turns "OPEN" into "open", the spelling the other providers' states already use,
    // so callers can compare one form.
    item.state = pull.state.toLower();
    item.sourceBranch = pull.source.branch.name;
    item.targetBranch = pull.destination.branch.name;
    item.updatedAt = parseDate(pull.updated_on).value_or(QDateTime::currentDateTimeUtc());
    item.url = BBLinks::htmlOf(pull.links).value_or(QString());
    item.provider = HostingProviderKind::bitbucket;
    // Without a source commit, headSHA keeps the record's default value.
    if (pull.source.commit)
        item.headSHA = pull.source.commit->hash;
    item.isDraft = pull.draft.value_or(false);
    return item;
}

// Gives true, false or nothing for "not known yet". detailed_merge_status, when present, settles
// the answer alone; merge_status is read only in its absence.
std::optional<bool> gitLabMergeability(const GLMergeRequest &request)
{
    if (const std::optional<QString> &detailed = request.detailed_merge_status) {
        if (*detailed == QLatin1String("mergeable"))
            return true;
        static const std::array<QLatin1String, 4> undecided{QLatin1String("checking"), QLatin1String("unchecked"),
                                                            QLatin1String("preparing"),
                                                            QLatin1String("approvals_syncing")};
        // These words mean GitLab is still working the answer out, so they must not read as a
        // refusal. Any word outside the list, such as "conflict", falls through to false, and so
        // would a new interim word until it is added here.
        for (const QLatin1String &word : undecided) {
            if (*detailed == word)
                return std::nullopt;
        }
        return false;
    }
    if (request.merge_status == QLatin1String("can_be_merged"))
        return true;
    if (request.merge_status == QLatin1String("cannot_be_merged"))
        return false;
    return std::nullopt;
}

} // namespace

QList<PullRequestItem> decodePullRequests(const QByteArray &body, HostingProviderKind provider)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // here when a provider is added; until then such a value would be decoded as GitHub style.
    switch (provider) {
    case HostingProviderKind::gitlab:
        return decodeGitLabMergeRequests(body);
    case HostingProviderKind::bitbucket:
        return decodeBitbucketPullRequests(body);
    case HostingProviderKind::github:
    case HostingProviderKind::forgejo:
        break;
    }
    return decodeGitHubStylePullRequests(body, provider);
}

QList<PullRequestItem> decodeGitHubStylePullRequests(const QByteArray &body, HostingProviderKind provider)
{
    QList<PullRequestItem> items;
    for (const GHPull &pull : decodeArray<GHPull>(body))
        items.append(itemFrom(pull, provider));
    return items;
}

QList<PullRequestItem> decodeGitLabMergeRequests(const QByteArray &body)
{
    QList<PullRequestItem> items;
    for (const GLMergeRequest &request : decodeArray<GLMergeRequest>(body))
        items.append(itemFrom(request));
    return items;
}

QList<PullRequestItem> decodeBitbucketPullRequests(const QByteArray &body)
{
    QList<PullRequestItem> items;
    // Bitbucket wraps its list in a page object, unlike the bare arrays of the other providers.
    // Only the entries of this one page are returned.
    for (const BBPull &pull : decodeDocument<BBPage<BBPull>>(body).values)
        items.append(itemFrom(pull));
    return items;
}

PullRequestItem decodePullRequest(const QByteArray &body, HostingProviderKind provider)
{
    switch (provider) {
    case HostingProviderKind::gitlab:
        return decodeGitLabMergeRequest(body);
    case HostingProviderKind::bitbucket:
        return decodeBitbucketPullRequest(body);
    case HostingProviderKind::github:
    case HostingProviderKind::forgejo:
        break;
    }
    return decodeGitHubStylePullRequest(body, provider);
}

PullRequestItem decodeGitHubStylePullRequest(const QByteArray &body, HostingProviderKind provider)
{
    return itemFrom(decodeDocument<GHPull>(body), provider);
}

PullRequestItem decodeGitLabMergeRequest(const QByteArray &body)
{
    return itemFrom(decodeDocument<GLMergeRequest>(body));
}

PullRequestItem decodeBitbucketPullRequest(const QByteArray &body)
{
    return itemFrom(decodeDocument<BBPull>(body));
}

// Draft rules must match those in itemFrom, or a pull request could change its draft mark between
// list and detail view. A missing description becomes an empty string.
DetailHeader decodeDetailHeader(const QByteArray &body, HostingProviderKind provider)
{
    switch (provider) {
    case HostingProviderKind::gitlab: {
        const GLMergeRequest request = decodeDocument<GLMergeRequest>(body);
        return {request.description.value_or(QString()), gitLabIsDraft(request), gitLabMergeability(request)};
    }
    case HostingProviderKind::bitbucket: {
        const BBPull pull = decodeDocument<BBPull>(body);
        // Mergeability is left empty for Bitbucket, meaning unknown rather than blocked.
        return {pull.description.value_or(QString()), pull.draft.value_or(false), std::nullopt};
    }
    case HostingProviderKind::github:
    case HostingProviderKind::forgejo:
        break;
    }
    const GHPull pull = decodeDocument<GHPull>(body);
    return {pull.body.value_or(QString()),
            pull.draft.value_or(provider == HostingProviderKind::forgejo && hasWIPPrefix(pull.title)), pull.mergeable};
}

// Tries the layout with a fraction, then the one without, then the text with its fraction cut out.
// Missing, empty or unreadable text gives nothing instead of throwing, so one bad date does not
// lose the whole list.
std::optional<QDateTime> parseDate(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    if (std::optional<QDateTime> date = parseFixedLayout(*text, true))
        return date;
    if (std::optional<QDateTime> date = parseFixedLayout(*text, false))
        return date;
    const qsizetype dot = text->indexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    qsizetype end = dot + 1;
    while (end < text->size() && text->at(end) >= QLatin1Char('0') && text->at(end) <= QLatin1Char('9'))
        ++end;
    // Removes the dot and the digits after it but leaves the zone: "12:30:00.1234567890Z" has ten
    // digits, too many for the pattern, and is read as "12:30:00Z".
    return parseFixedLayout(QString(*text).remove(dot, end - dot), false);
}

// Only the very start of the title counts, and the punctuation is required: "WIP: parser" matches,
// "Wip parser" and "Parser [wip]" do not.
bool hasWIPPrefix(const QString &title)
{
    const QString lower = title.toLower();
    for (const char *prefix : {"wip:", "[wip]", "draft:", "[draft]", "(draft)"}) {
        if (lower.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace brindlemoor::HostingResponseDecoder
