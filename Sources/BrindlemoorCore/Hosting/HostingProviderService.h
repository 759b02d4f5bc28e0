#pragma once
// The pull-request client of the four provider kinds: recognises the hosting remote, sends requests
// through the credential transport policy, follows pages within one origin, and offers the list,
// detail, CI status and write operations. It keeps no state between calls; every call blocks its
// worker thread and stops early when its token is cancelled.

#include "Concurrency/CancellationToken.h"
#include "Hosting/CIStatus.h"
#include "Hosting/HostingEndpoints.h"
#include "Hosting/HostingRemote.h"
#include "Hosting/HostingRequestFactory.h"
#include "Hosting/PullRequestRecords.h"
#include "Platform/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace brindlemoor {

// Sends one request after the credential transport policy's check (the application passes that
// policy's own send): throws the policy's refusal, with nothing sent, the error of an exchange that did
// not complete, or CancelledError. Any HTTP status is an answer.
using HostingTransport = std::function<HttpResponse(const HttpRequest &request, bool allowInsecureHTTP,
                                                    const CancellationToken &token)>;

class HostingProviderService final {
public:
    static constexpr qint64 pullRequestPageSize = 50;
    static constexpr int subListPageLimit = 10;

    explicit HostingProviderService(HostingTransport transport, HostingEndpoints endpoints = {});

    [[nodiscard]] std::optional<DetectedHostingRemote> detect(const QList<RemoteInfo> &remotes) const;
    [[nodiscard]] std::optional<DetectedHostingRemote> parseRemoteURL(const QString &text,
                                                                      const QString &remoteName) const;
    [[nodiscard]] const HostingRequestFactory &requests() const { return m_requests; }

    // A 2xx answer, else HostingAPIError; the transport's own errors pass unchanged.
    [[nodiscard]] HttpResponse send(const HttpRequest &request, HostingProviderKind provider, bool allowInsecureHTTP,
                                    const CancellationToken &token = {}) const;
    // The bodies of up to maxPages pages, following next pages of the same origin only.
    [[nodiscard]] QList<QByteArray> fetchAllPages(const QUrl &firstURL, const DetectedHostingRemote &remote,
                                                  const std::optional<QString> &accessToken, bool allowInsecureHTTP,
                                                  int maxPages, const CancellationToken &token = {}) const;

    // The first page when pageURL is absent; a page URL of another origin gives an empty page unsent.
    [[nodiscard]] PullRequestPage fetchPullRequestsPage(const DetectedHostingRemote &remote,
                                                        const std::optional<QString> &accessToken,
                                                        const std::optional<QUrl> &pageURL, bool allowInsecureHTTP,
                                                        const CancellationToken &token = {}) const;
    [[nodiscard]] QList<PullRequestItem> fetchPullRequests(const DetectedHostingRemote &remote,
                                                           const std::optional<QString> &accessToken,
                                                           bool allowInsecureHTTP,
                                                           const CancellationToken &token = {}) const;

    [[nodiscard]] CIStatusSummary fetchCIStatus(const PullRequestItem &pullRequest, const DetectedHostingRemote &remote,
                                                const std::optional<QString> &accessToken, bool allowInsecureHTTP,
                                                const CancellationToken &token = {}) const;

    [[nodiscard]] PullRequestDetail fetchPullRequestDetail(const PullRequestItem &pullRequest,
                                                           const DetectedHostingRemote &remote,
                                                           const std::optional<QString> &accessToken,
                                                           bool allowInsecureHTTP,
                                                           const CancellationToken &token = {}) const;
    // Dated comments in time order (equal times keep their order), then the undated ones in theirs.
    [[nodiscard]] static QList<PullRequestComment> sortedByDate(QList<PullRequestComment> comments);

    [[nodiscard]] PullRequestItem createPullRequest(const CreatePullRequestDraft &draft,
                                                    const DetectedHostingRemote &remote,
                                                    const std::optional<QString> &accessToken, bool allowInsecureHTTP,
                                                    const CancellationToken &token = {}) const;
    void postComment(const QString &comment, const PullRequestItem &pullRequest, const DetectedHostingRemote &remote,
                     const std::optional<QString> &accessToken, bool allowInsecureHTTP,
                     const CancellationToken &token = {}) const;
    // The requests go one after the other; the first failure stops the rest.
    void submitReview(PullRequestReviewEvent event, const QString &body, const PullRequestItem &pullRequest,
                      const DetectedHostingRemote &remote, const std::optional<QString> &accessToken,
                      bool allowInsecureHTTP, const CancellationToken &token = {}) const;
    void mergePullRequest(const PullRequestItem &pullRequest, PullRequestMergeMethod method,
                          const std::optional<QString> &commitTitle, const DetectedHostingRemote &remote,
                          const std::optional<QString> &accessToken, bool allowInsecureHTTP,
                          const CancellationToken &token = {}) const;

private:
    // The answers of the pages, for decoders that name the status they failed on.
    [[nodiscard]] QList<HttpResponse> fetchPageReplies(const QUrl &firstURL, const DetectedHostingRemote &remote,
                                                       const std::optional<QString> &accessToken,
                                                       bool allowInsecureHTTP, int maxPages,
                                                       const CancellationToken &token) const;
    // A GET of one object; its answer, or HostingAPIError "Invalid URL" when the text forms no URL.
    [[nodiscard]] HttpResponse getObject(const QString &urlText, const DetectedHostingRemote &remote,
                                         const std::optional<QString> &accessToken, bool allowInsecureHTTP,
                                         const CancellationToken &token) const;

    HostingTransport m_transport;
    HostingRequestFactory m_requests;
};

} // namespace brindlemoor
