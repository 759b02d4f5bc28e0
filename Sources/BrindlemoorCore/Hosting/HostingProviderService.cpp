/*
 * Carries out the network side of the pull-request work: a request built by m_requests goes
 * through send, which hands it to the injected transport and turns a status outside 200 to 299
 * into a HostingAPIError. Reads pass the answer on to the response decoder, and list reads also
 * ask HostingPagination for the address of the next page. Writes need only the 2xx, apart from
 * creation, which decodes the new pull request. Both members are set in the constructor and only
 * read here, so calls share no progress with one another.
 */
#include "Hosting/HostingProviderService.h"

#include "Hosting/HostingErrors.h"
#include "Hosting/HostingPagination.h"
#include "Hosting/HostingResponseDecoder.h"

namespace brindlemoor {

namespace {

// A refused redirect arrives as its own answer; say where it pointed when the body says nothing.
QString failureMessage(const HttpResponse &response)
{
    QString message = HostingAPIError::messageFrom(response.body);
    // The body's own text wins. Without a Location header the message stays empty, and the error
    // carries just the provider and the status.
    if (message.isEmpty() && response.statusCode >= 300 && response.statusCode < 400) {
        if (const std::optional<QByteArray> location = response.header("Location")) {
            // A Location may be relative: "/login" has no host of its own, so it is resolved
            // against the address that answered and the message can still name a host.
            const QUrl target = response.url.resolved(QUrl(QString::fromUtf8(*location)));
            const QString where = target.port() >= 0 ? target.host() + QLatin1Char(':') + QString::number(target.port())
                                                     : target.host();
            message = QStringLiteral("redirected to %1, which was not followed").arg(where);
        }
    }
    return message;
}

} // namespace

// The endpoints are kept only inside the request factory; detect and parseRemoteURL read them back
// from it, so detection and request building go by the same hosts.
HostingProviderService::HostingProviderService(HostingTransport transport, HostingEndpoints endpoints)
    : m_transport(std::move(transport)), m_requests(std::move(endpoints))
{
}

std::optional<DetectedHostingRemote> HostingProviderService::detect(const QList<RemoteInfo> &remotes) const
{
    return HostingRemoteDetection::detect(remotes, m_requests.endpoints());
}

std::optional<DetectedHostingRemote> HostingProviderService::parseRemoteURL(const QString &text,
                                                                            const QString &remoteName) const
{
    return HostingRemoteDetection::parseRemoteURL(text, remoteName, m_requests.endpoints());
}

// The calls in this source reach the network through here, so a caller that gets a response back
// can go straight to its body. For example, 204 passes, while 304 and 404 throw.
HttpResponse HostingProviderService::send(const HttpRequest &request, HostingProviderKind provider,
                                          bool allowInsecureHTTP, const CancellationToken &token) const
{
    HttpResponse response = m_transport(request, allowInsecureHTTP, token);
    if (response.statusCode < 200 || response.statusCode > 299)
        throw HostingAPIError(provider, response.statusCode, failureMessage(response));
    return response;
}

QList<QByteArray> HostingProviderService::fetchAllPages(const QUrl &firstURL, const DetectedHostingRemote &remote,
                                                        const std::optional<QString> &accessToken,
                                                        bool allowInsecureHTTP, int maxPages,
                                                        const CancellationToken &token) const
{
    QList<QByteArray> pages;
    for (HttpResponse &response : fetchPageReplies(firstURL, remote, accessToken, allowInsecureHTTP, maxPages, token))
        pages.append(std::move(response.body));
    return pages;
}

// Walks the list one page at a time, since the address of a page is known only from the one before
// it. An exception on a later page discards those already gathered.
QList<HttpResponse> HostingProviderService::fetchPageReplies(const QUrl &firstURL, const DetectedHostingRemote &remote,
                                                             const std::optional<QString> &accessToken,
                                                             bool allowInsecureHTTP, int maxPages,
                                                             const CancellationToken &token) const
{
    QList<HttpResponse> pages;
    std::optional<QUrl> next = firstURL;
    // With maxPages 3 and five pages on the server, the loop ends after the third reply and the
    // result does not say that more followed. A limit of 0 sends nothing and gives an empty list.
    while (next && pages.size() < maxPages) {
        token.throwIfCancelled();
        const QUrl current = *next;
        HttpResponse response = send(m_requests.request(current, "GET", std::nullopt, remote, accessToken),
                                     remote.provider, allowInsecureHTTP, token);
        // Must run before the move below, because it reads the headers and body of this reply. The
        // address this page came from goes along for the same-origin test.
        next = HostingPagination::nextPageURL(remote.provider, response.headers, response.body, current);
        pages.append(std::move(response));
    }
    return pages;
}

PullRequestPage HostingProviderService::fetchPullRequestsPage(const DetectedHostingRemote &remote,
                                                              const std::optional<QString> &accessToken,
                                                              const std::optional<QUrl> &pageURL,
                                                              bool allowInsecureHTTP,
                                                              const CancellationToken &token) const
{
    // Needed even when pageURL is given, as it supplies the origin that the page URL is compared
    // with.
    const std::optional<QUrl> listURL = m_requests.listPullRequestsURL(remote, pullRequestPageSize);
    const std::optional<QUrl> url = pageURL ? pageURL : listURL;
    if (!url)
        return {};
    // A page URL from elsewhere is never fetched with the user's token.
    if (pageURL && listURL && !HostingPagination::isSameOrigin(*pageURL, *listURL))
        return {};
    const HttpResponse response = send(m_requests.request(*url, "GET", std::nullopt, remote, accessToken),
                                       remote.provider, allowInsecureHTTP, token);
    PullRequestPage page;
    page.items = decodingReply(remote.provider, response.statusCode, [&] {
        return HostingResponseDecoder::decodePullRequests(response.body, remote.provider);
    });
    // Measured against the address really fetched, which on later pages is pageURL and not the
    // start of the list. Passing the result back as pageURL continues the list; an absent value
    // ends it.
    page.nextPageURL = HostingPagination::nextPageURL(remote.provider, response.headers, response.body, *url);
    return page;
}

// One request only: the first page, asked for with 50 entries, and its next address is dropped.
QList<PullRequestItem> HostingProviderService::fetchPullRequests(const DetectedHostingRemote &remote,
                                                                 const std::optional<QString> &accessToken,
                                                                 bool allowInsecureHTTP,
                                                                 const CancellationToken &token) const
{
    return fetchPullRequestsPage(remote, accessToken, std::nullopt, allowInsecureHTTP, token).items;
}

HttpResponse HostingProviderService::getObject(const QString &urlText, const DetectedHostingRemote &remote,
                                               const std::optional<QString> &accessToken, bool allowInsecureHTTP,
                                               const CancellationToken &token) const
{
    const std::optional<QUrl> url = HostingRequestFactory::parseURL(urlText);
    // Status -1 marks a failure with no HTTP exchange behind it, so it cannot be mistaken for a
    // server's status.
    if (!url)
        throw HostingAPIError(remote.provider, -1, QStringLiteral("Invalid URL"));
    return send(m_requests.request(*url, "GET", std::nullopt, remote, accessToken), remote.provider,
                allowInsecureHTTP, token);
}

PullRequestItem HostingProviderService::createPullRequest(const CreatePullRequestDraft &draft,
                                                          const DetectedHostingRemote &remote,
                                                          const std::optional<QString> &accessToken,
                                                          bool allowInsecureHTTP, const CancellationToken &token) const
{
    // The factory validates the draft while building the request, so a refused draft throws with
    // nothing sent. A decoding error below comes after the POST has succeeded; repeating the call
    // would post the draft a second time.
    const HttpResponse response = send(m_requests.createPullRequestRequest(draft, remote, accessToken),
                                       remote.provider, allowInsecureHTTP, token);
    // The pull request exists on the provider even when this answer cannot be read.
    return decodingReply(remote.provider, response.statusCode, [&] {
        return HostingResponseDecoder::decodePullRequest(response.body, remote.provider);
    });
}

void HostingProviderService::postComment(const QString &comment, const PullRequestItem &pullRequest,
                                         const DetectedHostingRemote &remote, const std::optional<QString> &accessToken,
                                         bool allowInsecureHTTP, const CancellationToken &token) const
{
    (void)send(m_requests.commentRequest(comment, pullRequest, remote, accessToken), remote.provider,
               allowInsecureHTTP, token);
}

void HostingProviderService::submitReview(PullRequestReviewEvent event, const QString &body,
                                          const PullRequestItem &pullRequest, const DetectedHostingRemote &remote,
                                          const std::optional<QString> &accessToken, bool allowInsecureHTTP,
                                          const CancellationToken &token) const
{
    // The whole list is built before the first send, so a refused event or missing text throws
    // with nothing posted. An approval with text on GitLab is two requests, approve and then note;
    // if the note fails, the approval has already been accepted.
    for (const HttpRequest &request : m_requests.reviewRequests(event, body, pullRequest, remote, accessToken))
        (void)send(request, remote.provider, allowInsecureHTTP, token);
}

// An unsupported method throws while the request is built, before anything is sent. After that a
// 2xx counts as success and the body is dropped, so a caller must fetch the pull request again to
// see its new state.
void HostingProviderService::mergePullRequest(const PullRequestItem &pullRequest, PullRequestMergeMethod method,
                                              const std::optional<QString> &commitTitle,
                                              const DetectedHostingRemote &remote,
                                              const std::optional<QString> &accessToken, bool allowInsecureHTTP,
                                              const CancellationToken &token) const
{
    (void)send(m_requests.mergeRequest(pullRequest, method, commitTitle, remote, accessToken), remote.provider,
               allowInsecureHTTP, token);
}

} // namespace brindlemoor
