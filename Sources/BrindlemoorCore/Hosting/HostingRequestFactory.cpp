/*
 * Turns a pull-request action into HTTP requests without sending them, hiding how the provider
 * APIs differ in paths, JSON keys and credentials. An action method checks its input, picks path
 * and body by provider, and calls apiRequest, which puts the path behind repositoryAPIBase and
 * hands the URL to request for headers, token and body. Refused input throws HostingAPIError with
 * status 0, a URL that cannot be formed with -1, so neither looks like a server's answer. Owner
 * and repository are escaped in repositoryAPIBase; the paths added to it hold fixed text and
 * numbers.
 */
#include "Hosting/HostingRequestFactory.h"

#include "Hosting/HostingErrors.h"
#include "Hosting/HostingPagination.h"
#include "Hosting/HostingResponseDecoder.h"

#include <QJsonDocument>
#include <QStringList>

namespace brindlemoor {

namespace {

QString codePointText(uint codePoint)
{
    const char32_t character = codePoint;
    return QString::fromUcs4(&character, 1);
}

// GitLab addresses a project by its whole path as one segment: letters, marks and digits of any
// script and "-._~" stay, everything else (the "/" included) is encoded.
QString gitLabProjectSegment(const QString &path)
{
    QString encoded;
    // Goes by code point, not by UTF-16 unit, so a character stored as a surrogate pair is tested
    // and encoded whole.
    for (uint codePoint : path.toUcs4()) {
        const bool kept = QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint) || codePoint == '-'
            || codePoint == '.' || codePoint == '_' || codePoint == '~';
        const QString character = codePointText(codePoint);
        // "team/app" becomes "team%2Fapp" and a space "%20", while "é" stays as it is. Encoding
        // works on the UTF-8 bytes, so one character can give several escapes.
        encoded += kept ? character : QString::fromLatin1(character.toUtf8().toPercentEncoding());
    }
    return encoded;
}

// Gives only the value; request() picks the header name and must agree with it, since GitLab's
// token goes bare while the others put a scheme word before it.
QByteArray credentialHeaderValue(HostingProviderKind provider, const QString &token)
{
    switch (provider) {
    case HostingProviderKind::github:
        return "Bearer " + token.toUtf8();
    case HostingProviderKind::gitlab:
        return token.toUtf8();
    case HostingProviderKind::bitbucket:
        // "user:app password" is HTTP Basic; any other token is a bearer token.
        if (token.contains(QLatin1Char(':')))
            return "Basic " + token.toUtf8().toBase64();
        return "Bearer " + token.toUtf8();
    case HostingProviderKind::forgejo:
        return "token " + token.toUtf8();
    }
    return {};
}

} // namespace

// The result has no trailing slash, so what is added must begin with one. For owner "group/sub"
// and repo "app", GitLab gets "projects/group%2Fsub%2Fapp" as one segment, while the others keep
// the slashes.
QString HostingRequestFactory::repositoryAPIBase(const DetectedHostingRemote &remote) const
{
    const QString origin = remote.scheme + QStringLiteral("://") + remote.hostWithPort();
    const QString ownerAndRepo = pathEscape(remote.owner) + QLatin1Char('/') + pathEscape(remote.repo);
    switch (remote.provider) {
    case HostingProviderKind::github: {
        // An exact match on the host: the configured web host has a configured API root, and any
        // other GitHub host is expected to serve the API under its own origin.
        const QString root = remote.host == m_endpoints.githubWebHost ? m_endpoints.githubAPIRoot
                                                                      : origin + QStringLiteral("/api/v3");
        return root + QStringLiteral("/repos/") + ownerAndRepo;
    }
    case HostingProviderKind::gitlab:
        return origin + QStringLiteral("/api/v4/projects/")
            + gitLabProjectSegment(remote.owner + QLatin1Char('/') + remote.repo);
    case HostingProviderKind::bitbucket:
        // The remote's scheme, host and port play no part here; the API root comes from the
        // endpoints alone.
        return m_endpoints.bitbucketAPIRoot + QStringLiteral("/2.0/repositories/") + ownerAndRepo;
    case HostingProviderKind::forgejo:
        return origin + QStringLiteral("/api/v1/repos/") + ownerAndRepo;
    }
    return {};
}

QString HostingRequestFactory::pathEscape(const QString &text)
{
    QStringList pieces = text.split(QLatin1Char('/'));
    // Escaped piece by piece so that "/" still separates: "my app/x#1" becomes "my%20app/x%231".
    // Expects decoded text, since a "%" already in it would turn into "%25".
    for (QString &piece : pieces)
        piece = QString::fromLatin1(piece.toUtf8().toPercentEncoding("!$&'()*+,:=@"));
    return pieces.join(QLatin1Char('/'));
}

std::optional<QUrl> HostingRequestFactory::parseURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // QUrl calls a relative reference such as "/pulls" valid, so scheme and host are asked for
    // separately; a request needs both.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

HttpRequest HostingRequestFactory::request(const QUrl &url, const QByteArray &method,
                                           const std::optional<QJsonObject> &json, const DetectedHostingRemote &remote,
                                           const std::optional<QString> &token) const
{
    HttpRequest request;
    request.url = url;
    request.method = method;
    request.timeout = std::chrono::seconds(60);
    request.setHeader("User-Agent", userAgent);
    if (remote.provider == HostingProviderKind::github) {
        request.setHeader("Accept", "application/vnd.github+json");
        request.setHeader("X-GitHub-Api-Version", "2022-11-28");
    } else {
        request.setHeader("Accept", "application/json");
    }
    // A token of spaces counts as none, and the request then goes out without a credential header
    // instead of with an empty one. Trimming also drops a line end pasted along with the token,
    // which must not get into a header.
    const QString trimmedToken = token.value_or(QString()).trimmed();
    const std::optional<QUrl> apiBase = parseURL(repositoryAPIBase(remote));
    // Compared with the API base, not with remote.host, because the API roots of GitHub and
    // Bitbucket can come from the endpoints and may sit on another host. A URL that points
    // elsewhere still gives a request, but without the token.
    if (!trimmedToken.isEmpty() && apiBase && HostingPagination::isSameOrigin(url, *apiBase)) {
        request.setHeader(remote.provider == HostingProviderKind::gitlab ? "PRIVATE-TOKEN" : "Authorization",
                          credentialHeaderValue(remote.provider, trimmedToken));
    }
    // Absent JSON and an empty object differ: the first sends no body and no Content-Type, the
    // second sends "{}".
    if (json) {
        request.setHeader("Content-Type", "application/json");
        // QJsonObject keeps its keys sorted, so equal objects give byte-identical bodies.
        request.body = QJsonDocument(*json).toJson(QJsonDocument::Compact);
    }
    return request;
}

// The providers disagree on the state word and on the name of the page-size key. With a size of 50
// the GitHub path ends in "/pulls?state=open&per_page=50". No address is returned when the whole
// does not parse.
std::optional<QUrl> HostingRequestFactory::listPullRequestsURL(const DetectedHostingRemote &remote,
                                                               qint64 pageSize) const
{
    const QString size = QString::number(pageSize);
    QString path;
    switch (remote.provider) {
    case HostingProviderKind::github:
        path = QStringLiteral("/pulls?state=open&per_page=") + size;
        break;
    case HostingProviderKind::gitlab:
        path = QStringLiteral("/merge_requests?state=opened&per_page=") + size;
        break;
    case HostingProviderKind::bitbucket:
        path = QStringLiteral("/pullrequests?state=OPEN&pagelen=") + size;
        break;
    case HostingProviderKind::forgejo:
        path = QStringLiteral("/pulls?state=open&limit=") + size;
        break;
    }
    return parseURL(repositoryAPIBase(remote) + path);
}

// The path is appended as it stands, so it must begin with "/" and be escaped already; the callers
// here build it from literals and the pull request's number.
HttpRequest HostingRequestFactory::apiRequest(const QString &path, const QByteArray &method,
                                              const std::optional<QJsonObject> &json,
                                              const DetectedHostingRemote &remote,
                                              const std::optional<QString> &token) const
{
    const std::optional<QUrl> url = parseURL(repositoryAPIBase(remote) + path);
    if (!url)
        throw HostingAPIError(remote.provider, -1, QStringLiteral("Invalid API URL"));
    return request(*url, method, json, remote, token);
}

HttpRequest HostingRequestFactory::createPullRequestRequest(const CreatePullRequestDraft &draft,
                                                            const DetectedHostingRemote &remote,
                                                            const std::optional<QString> &token) const
{
    if (const std::optional<QString> problem = draft.validationError())
        throw HostingAPIError(remote.provider, 0, *problem);
    // Title and branch names go out trimmed; the body is sent as typed.
    const QString title = draft.title.trimmed();
    const QString source = draft.sourceBranch.trimmed();
    const QString target = draft.targetBranch.trimmed();
    // GitLab and Forgejo know a draft only by a marker in its title.
    const auto markedTitle = [&](const QString &marker) {
        // For a draft, "Fix login" becomes "Draft: Fix login" on GitLab and "WIP: Fix login" on
        // Forgejo. A title that hasWIPPrefix recognises is not given a second marker, and without
        // isDraft the title is untouched.
        return draft.isDraft && !HostingResponseDecoder::hasWIPPrefix(title) ? marker + title : title;
    };
    switch (remote.provider) {
    case HostingProviderKind::github:
        return apiRequest(QStringLiteral("/pulls"), "POST",
                          QJsonObject{{QStringLiteral("title"), title},
                                      {QStringLiteral("head"), source},
                                      {QStringLiteral("base"), target},
                                      {QStringLiteral("body"), draft.body},
                                      {QStringLiteral("draft"), draft.isDraft}},
                          remote, token);
    case HostingProviderKind::gitlab:
        return apiRequest(QStringLiteral("/merge_requests"), "POST",
                          QJsonObject{{QStringLiteral("title"), markedTitle(QStringLiteral("Draft: "))},
                                      {QStringLiteral("source_branch"), source},
                                      {QStringLiteral("target_branch"), target},
                                      {QStringLiteral("description"), draft.body}},
                          remote, token);
    case HostingProviderKind::bitbucket: {
        // Bitbucket nests the branch name: "main" becomes {"branch":{"name":"main"}}.
        const auto branch = [](const QString &name) {
            return QJsonObject{{QStringLiteral("branch"), QJsonObject{{QStringLiteral("name"), name}}}};
        };
        return apiRequest(QStringLiteral("/pullrequests"), "POST",
                          QJsonObject{{QStringLiteral("title"), title},
                                      {QStringLiteral("description"), draft.body},
                                      {QStringLiteral("source"), branch(source)},
                                      {QStringLiteral("destination"), branch(target)},
                                      {QStringLiteral("draft"), draft.isDraft}},
                          remote, token);
    }
    // Leaves the switch for the return at the end, which is Forgejo's; mergeRequest follows the
    // same pattern.
    case HostingProviderKind::forgejo:
        break;
    }
    return apiRequest(QStringLiteral("/pulls"), "POST",
                      QJsonObject{{QStringLiteral("title"), markedTitle(QStringLiteral("WIP: "))},
                                  {QStringLiteral("head"), source},
                                  {QStringLiteral("base"), target},
                                  {QStringLiteral("body"), draft.body}},
                      remote, token);
}

HttpRequest HostingRequestFactory::commentRequest(const QString &comment, const PullRequestItem &pullRequest,
                                                  const DetectedHostingRemote &remote,
                                                  const std::optional<QString> &token) const
{
    // Checked after trimming, so a comment of blanks only is refused here and not left to the
    // server.
    const QString text = comment.trimmed();
    if (text.isEmpty())
        throw HostingAPIError(remote.provider, 0, QStringLiteral("The comment is empty."));
    const QString number = QString::number(pullRequest.number);
    switch (remote.provider) {
    case HostingProviderKind::gitlab:
        return apiRequest(QStringLiteral("/merge_requests/") + number + QStringLiteral("/notes"), "POST",
                          QJsonObject{{QStringLiteral("body"), text}}, remote, token);
    case HostingProviderKind::bitbucket:
        return apiRequest(QStringLiteral("/pullrequests/") + number + QStringLiteral("/comments"), "POST",
                          QJsonObject{{QStringLiteral("content"), QJsonObject{{QStringLiteral("raw"), text}}}}, remote,
                          token);
    case HostingProviderKind::github:
    case HostingProviderKind::forgejo:
        break;
    }
    // GitHub and Forgejo number pull requests among the issues, so a general comment is posted to
    // the issue of the same number.
    return apiRequest(QStringLiteral("/issues/") + number + QStringLiteral("/comments"), "POST",
                      QJsonObject{{QStringLiteral("body"), text}}, remote, token);
}

// Gives one or two requests in the order they must be sent: the verdict, then its text as a
// comment where the verdict carries none. GitHub and Forgejo take both in one request.
QList<HttpRequest> HostingRequestFactory::reviewRequests(PullRequestReviewEvent event, const QString &body,
                                                         const PullRequestItem &pullRequest,
                                                         const DetectedHostingRemote &remote,
                                                         const std::optional<QString> &token) const
{
    if (!supportedReviewEvents(remote.provider).contains(event))
        throw HostingAPIError(remote.provider, 0,
                              QStringLiteral("This review action is not available on ") + rawValue(remote.provider)
                                  + QLatin1Char('.'));
    const QString text = body.trimmed();
    // An approval needs no words anywhere; a Bitbucket request for changes is a verdict of its own
    // too, with the text only as a comment after it.
    const bool verdictOnly = event == PullRequestReviewEvent::approve
        || (event == PullRequestReviewEvent::requestChanges && remote.provider == HostingProviderKind::bitbucket);
    if (!verdictOnly && text.isEmpty())
        throw HostingAPIError(remote.provider, 0, QStringLiteral("Write a review comment first."));
    const QString number = QString::number(pullRequest.number);

    switch (remote.provider) {
    case HostingProviderKind::github:
    case HostingProviderKind::forgejo: {
        QString verdict;
        switch (event) {
        case PullRequestReviewEvent::approve:
            verdict = remote.provider == HostingProviderKind::forgejo ? QStringLiteral("APPROVED")
                                                                      : QStringLiteral("APPROVE");
            break;
        case PullRequestReviewEvent::comment:
            verdict = QStringLiteral("COMMENT");
            break;
        case PullRequestReviewEvent::requestChanges:
            verdict = QStringLiteral("REQUEST_CHANGES");
            break;
        }
        QJsonObject json{{QStringLiteral("event"), verdict}, {QStringLiteral("body"), text}};
        // Ties the review to the head commit recorded in the item; without a known head the key is
        // left out and not sent empty.
        if (pullRequest.headSHA)
            json.insert(QStringLiteral("commit_id"), *pullRequest.headSHA);
        const QString path = QStringLiteral("/pulls/") + number + QStringLiteral("/reviews");
        return {apiRequest(path, "POST", json, remote, token)};
    }
    case HostingProviderKind::gitlab:
    case HostingProviderKind::bitbucket:
        break;
    }

    QList<HttpRequest> requests;
    // A plain comment must end here: the code below would add an approval on GitLab or a request
    // for changes on Bitbucket.
    if (event == PullRequestReviewEvent::comment)
        return {commentRequest(text, pullRequest, remote, token)};
    // Approves without looking at the event, so it depends on the supportedReviewEvents check
    // above to keep a request for changes away from GitLab.
    if (remote.provider == HostingProviderKind::gitlab) {
        QJsonObject json;
        if (pullRequest.headSHA)
            json.insert(QStringLiteral("sha"), *pullRequest.headSHA);
        requests.append(apiRequest(QStringLiteral("/merge_requests/") + number + QStringLiteral("/approve"), "POST",
                                   json, remote, token));
    } else {
        const QString verdict = event == PullRequestReviewEvent::approve ? QStringLiteral("/approve")
                                                                         : QStringLiteral("/request-changes");
        requests.append(apiRequest(QStringLiteral("/pullrequests/") + number + verdict, "POST", std::nullopt, remote,
                                   token));
    }
    // Added last, so that a failed verdict leaves no stray comment when the list is sent in order.
    // An approval with text gives two requests, one without text gives one.
    if (!text.isEmpty())
        requests.append(commentRequest(text, pullRequest, remote, token));
    return requests;
}

// The known head commit is sent to GitHub, GitLab and Forgejo, each under its own key, so that the
// merge can be refused if the branch has moved since. The Bitbucket body carries no such key.
HttpRequest HostingRequestFactory::mergeRequest(const PullRequestItem &pullRequest, PullRequestMergeMethod method,
                                                const std::optional<QString> &commitTitle,
                                                const DetectedHostingRemote &remote,
                                                const std::optional<QString> &token) const
{
    if (!supportedMergeMethods(remote.provider).contains(method))
        throw HostingAPIError(remote.provider, 0,
                              title(method) + QStringLiteral(" is not available through the ")
                                  + rawValue(remote.provider) + QStringLiteral(" API."));
    std::optional<QString> message;
    // A blank title counts as none, so its key is omitted and the wording is left to the provider.
    if (commitTitle && !commitTitle->trimmed().isEmpty())
        message = commitTitle->trimmed();
    const QString number = QString::number(pullRequest.number);

    QJsonObject json;
    switch (remote.provider) {
    case HostingProviderKind::github:
        json.insert(QStringLiteral("merge_method"), rawValue(method));
        if (pullRequest.headSHA)
            json.insert(QStringLiteral("sha"), *pullRequest.headSHA);
        // A rebase makes no commit of its own to title.
        if (message && method != PullRequestMergeMethod::rebase)
            json.insert(QStringLiteral("commit_title"), *message);
        return apiRequest(QStringLiteral("/pulls/") + number + QStringLiteral("/merge"), "PUT", json, remote, token);
    case HostingProviderKind::gitlab: {
        // GitLab gets only a yes or no here, so a method other than squash goes out with squash
        // false. The title goes under the key of the commit being made, squash or merge.
        const bool squash = method == PullRequestMergeMethod::squash;
        json.insert(QStringLiteral("squash"), squash);
        if (pullRequest.headSHA)
            json.insert(QStringLiteral("sha"), *pullRequest.headSHA);
        if (message)
            json.insert(squash ? QStringLiteral("squash_commit_message") : QStringLiteral("merge_commit_message"),
                        *message);
        return apiRequest(QStringLiteral("/merge_requests/") + number + QStringLiteral("/merge"), "PUT", json, remote,
                          token);
    }
    case HostingProviderKind::bitbucket: {
        QString strategy = QStringLiteral("merge_commit");
        if (method == PullRequestMergeMethod::squash)
            strategy = QStringLiteral("squash");
        else if (method == PullRequestMergeMethod::rebase)
            strategy = QStringLiteral("rebase_fast_forward");
        json.insert(QStringLiteral("merge_strategy"), strategy);
        // Stated outright, so that this merge does not ask for the source branch to be closed.
        json.insert(QStringLiteral("close_source_branch"), false);
        if (message)
            json.insert(QStringLiteral("message"), *message);
        return apiRequest(QStringLiteral("/pullrequests/") + number + QStringLiteral("/merge"), "POST", json, remote,
                          token);
    }
    case HostingProviderKind::forgejo:
        break;
    }
    // From here on it is Forgejo alone, the one case that leaves the switch. Unlike on GitHub, the
    // title is not held back for a rebase.
    json.insert(QStringLiteral("Do"), rawValue(method));
    if (pullRequest.headSHA)
        json.insert(QStringLiteral("head_commit_id"), *pullRequest.headSHA);
    if (message)
        json.insert(QStringLiteral("MergeTitleField"), *message);
    return apiRequest(QStringLiteral("/pulls/") + number + QStringLiteral("/merge"), "POST", json, remote, token);
}

} // namespace brindlemoor
