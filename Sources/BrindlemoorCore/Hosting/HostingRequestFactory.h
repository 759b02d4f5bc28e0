#pragma once
// Where each provider's REST API lives for a repository, how path segments are escaped, and how a
// request is built: headers, the provider's credential form and the JSON body; also the list URL and
// the requests of the write operations, checked before anything is sent.

#include "Hosting/HostingEndpoints.h"
#include "Hosting/HostingRemote.h"
#include "Hosting/PullRequestRecords.h"
#include "Platform/HttpClient.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace brindlemoor {

class HostingRequestFactory final {
public:
    static constexpr const char *userAgent = "Brindlemoor";

    explicit HostingRequestFactory(HostingEndpoints endpoints = {}) : m_endpoints(std::move(endpoints)) {}

    [[nodiscard]] const HostingEndpoints &endpoints() const { return m_endpoints; }

    // The API root of the remote's repository, without a trailing "/".
    [[nodiscard]] QString repositoryAPIBase(const DetectedHostingRemote &remote) const;
    // One or more path segments: "/" is kept, everything outside the segment-safe set encoded.
    [[nodiscard]] static QString pathEscape(const QString &text);
    // A web URL from text, or nothing when it does not parse or names no scheme and host.
    [[nodiscard]] static std::optional<QUrl> parseURL(const QString &text);

    // The token (trimmed; blank means anonymous) is attached only to URLs of the API's own origin.
    [[nodiscard]] HttpRequest request(const QUrl &url, const QByteArray &method, const std::optional<QJsonObject> &json,
                                      const DetectedHostingRemote &remote, const std::optional<QString> &token) const;

    [[nodiscard]] std::optional<QUrl> listPullRequestsURL(const DetectedHostingRemote &remote, qint64 pageSize) const;

    // Each throws HostingAPIError: status 0 for input refused before sending, -1 when no valid URL forms.
    [[nodiscard]] HttpRequest createPullRequestRequest(const CreatePullRequestDraft &draft,
                                                       const DetectedHostingRemote &remote,
                                                       const std::optional<QString> &token) const;
    [[nodiscard]] HttpRequest commentRequest(const QString &comment, const PullRequestItem &pullRequest,
                                             const DetectedHostingRemote &remote,
                                             const std::optional<QString> &token) const;
    // The verdict first, then (GitLab, Bitbucket) the text as a comment.
    [[nodiscard]] QList<HttpRequest> reviewRequests(PullRequestReviewEvent event, const QString &body,
                                                    const PullRequestItem &pullRequest,
                                                    const DetectedHostingRemote &remote,
                                                    const std::optional<QString> &token) const;
    [[nodiscard]] HttpRequest mergeRequest(const PullRequestItem &pullRequest, PullRequestMergeMethod method,
                                           const std::optional<QString> &commitTitle,
                                           const DetectedHostingRemote &remote,
                                           const std::optional<QString> &token) const;

private:
    [[nodiscard]] HttpRequest apiRequest(const QString &path, const QByteArray &method,
                                         const std::optional<QJsonObject> &json, const DetectedHostingRemote &remote,
                                         const std::optional<QString> &token) const;

    HostingEndpoints m_endpoints;
};

} // namespace brindlemoor
