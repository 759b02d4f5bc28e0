// Everything the detail pane shows of one pull request: the pull request itself and its sub-lists,
// fetched together, decoded in a fixed order so the first fatal failure in that order wins.
#include "Hosting/HostingProviderService.h"

#include "Concurrency/ChildTasks.h"
#include "Hosting/HostingErrors.h"
#include "Hosting/HostingResponseDecoder.h"

#include <algorithm>

namespace brindlemoor {

// Works on its own copy. The sort is stable, so comments with equal dates, or with none, keep the
// order they were fetched in: undated A, day 3, day 1, undated B becomes day 1, day 3, A, B.
QList<PullRequestComment> HostingProviderService::sortedByDate(QList<PullRequestComment> comments)
{
    // Undated comments rank after every dated one, which keeps the order strict and weak.
    std::stable_sort(comments.begin(), comments.end(), [](const PullRequestComment &a, const PullRequestComment &b) {
        if (a.createdAt && b.createdAt)
            return *a.createdAt < *b.createdAt;
        // False when both dates are missing, so two undated comments count as equal instead of
        // each ranking before the other.
        return a.createdAt.has_value() && !b.createdAt.has_value();
    });
    return comments;
}

// The header and the spawned sub-lists are required, so a failure in one of them ends the call.
// Inline comments, approvals and participant reviews are extras that turn into an empty list. Each
// provider branch fills the same detail, and the shared sorting follows after the switch.
PullRequestDetail HostingProviderService::fetchPullRequestDetail(const PullRequestItem &pullRequest,
                                                                 const DetectedHostingRemote &remote,
                                                                 const std::optional<QString> &accessToken,
                                                                 bool allowInsecureHTTP,
                                                                 const CancellationToken &token) const
{
    using namespace HostingResponseDecoder;
    const HostingProviderKind provider = remote.provider;
    const QString base = m_requests.repositoryAPIBase(remote);
    const QString number = QString::number(pullRequest.number);

    // Builds a job without running it. The inner closure holds copies of the address and the
    // access details, so apart from this object it depends on nothing in the current frame.
    const auto getObjectJob = [this, base, remote, accessToken, allowInsecureHTTP](const QString &path) {
        return [this, url = base + path, remote, accessToken, allowInsecureHTTP](const CancellationToken &jobToken) {
            return getObject(url, remote, accessToken, allowInsecureHTTP, jobToken);
        };
    };
    // A sub-list whose address does not form is empty; nothing is asked for it.
    const auto subListJob = [this, base, remote, accessToken, allowInsecureHTTP](const QString &path) {
        return [this, url = base + path, remote, accessToken, allowInsecureHTTP](const CancellationToken &jobToken) {
            const std::optional<QUrl> first = HostingRequestFactory::parseURL(url);
            if (!first)
                return QList<HttpResponse>();
            // The replies come back undecoded. That keeps decoding errors out of the jobs and
            // leaves them to the await order below.
            return fetchPageReplies(*first, remote, accessToken, allowInsecureHTTP, subListPageLimit, jobToken);
        };
    };
    const auto decodeOne = [provider](const HttpResponse &response, auto decode) {
        return decodingReply(provider, response.statusCode, [&] { return decode(response.body); });
    };
    // One unreadable page discards the whole list, because its error leaves the loop. Each page is
    // decoded with its own status, so the error names the reply that broke. No pages give an empty
    // list.
    const auto decodePages = [provider](const QList<HttpResponse> &pages, auto decode) {
        // The decoder is not called here. Only its return type is taken, so the same helper
        // collects comments, reviews or files.
        decltype(decode(QByteArray())) records;
        for (const HttpResponse &page : pages)
            records.append(decodingReply(provider, page.statusCode, [&] { return decode(page.body); }));
        return records;
    };

    PullRequestDetail detail;
    detail.pullRequest = pullRequest;
    // Only these three fields come from the header reply. The pull request itself stays as the
    // caller passed it.
    const auto setHeader = [&](const DetailHeader &header) {
        detail.body = header.body;
        detail.isDraft = header.isDraft;
        detail.isMergeable = header.isMergeable;
    };
    // The header decoder needs the provider as well as the body, so this wraps it into the
    // one-argument form decodeOne expects.
    const auto headerDecoder = [provider](const QByteArray &body) { return decodeDetailHeader(body, provider); };

    ChildTasks tasks(token);
    switch (provider) {
    case HostingProviderKind::github:
    case HostingProviderKind::forgejo: {
        // The two APIs share paths and record shapes but name the page size differently, so only
        // the query text varies.
        const QString query = provider == HostingProviderKind::github ? QStringLiteral("per_page=100")
                                                                      : QStringLiteral("limit=50");
        const QString pull = QStringLiteral("/pulls/") + number;
        // All four jobs are spawned before the first await, so the requests can overlap. Awaiting
        // each one straight after its spawn would run them one by one.
        auto header = tasks.spawn(getObjectJob(pull));
        auto conversation =
            tasks.spawn(subListJob(QStringLiteral("/issues/") + number + QStringLiteral("/comments?") + query));
        auto reviews = tasks.spawn(subListJob(pull + QStringLiteral("/reviews?") + query));
        auto files = tasks.spawn(subListJob(pull + QStringLiteral("/files?") + query));

        // Awaited first on purpose: when both the header and the reviews fail, the caller sees the
        // header's error.
        setHeader(decodeOne(tasks.await(header), headerDecoder));
        // The same decoder reads conversation and inline comments, and the second argument tells
        // it which kind it has.
        detail.comments = decodePages(tasks.await(conversation), [](const QByteArray &body) {
            return decodeGitHubStyleComments(body, QStringLiteral("issue"));
        });
        // This fetch is run directly with the caller's token instead of being spawned, so it
        // starts only after the header and the conversation have decoded.
        if (provider == HostingProviderKind::github) {
            // Inline review comments are an extra: when they cannot be had, the conversation stands alone,
            // and a page that cannot be read adds nothing.
            const QList<HttpResponse> pages =
                unlessItFails([&] { return subListJob(pull + QStringLiteral("/comments?per_page=100"))(token); })
                    .value_or(QList<HttpResponse>());
            // Guarding each page by itself means that a bad page 2 of 3 still leaves the comments
            // of pages 1 and 3.
            for (const HttpResponse &page : pages) {
                detail.comments.append(
                    unlessItFails([&] { return decodeGitHubStyleComments(page.body, QStringLiteral("review")); })
                        .value_or(QList<PullRequestComment>()));
            }
        }
        detail.reviews = decodePages(tasks.await(reviews), decodeGitHubStyleReviews);
        detail.files = decodePages(tasks.await(files), decodeGitHubStyleFiles);
        break;
    }
    case HostingProviderKind::gitlab: {
        const QString request = QStringLiteral("/merge_requests/") + number;
        auto header = tasks.spawn(getObjectJob(request));
        auto notes = tasks.spawn(subListJob(request + QStringLiteral("/notes?per_page=100&sort=asc")));
        auto diffs = tasks.spawn(subListJob(request + QStringLiteral("/diffs?per_page=100")));

        setHeader(decodeOne(tasks.await(header), headerDecoder));
        detail.comments = decodePages(tasks.await(notes), decodeGitLabNotes);
        detail.files = decodePages(tasks.await(diffs), decodeGitLabDiffs);
        // Approvals are not offered by every server; without them the detail simply has no reviews.
        const auto approvals = getObjectJob(request + QStringLiteral("/approvals"));
        // Asked for only after the required lists have decoded, so a fatal failure above saves
        // this request.
        detail.reviews = unlessItFails([&] { return decodeGitLabApprovals(approvals(token).body); })
                             .value_or(QList<PullRequestReview>());
        break;
    }
    case HostingProviderKind::bitbucket: {
        const QString pull = QStringLiteral("/pullrequests/") + number;
        auto header = tasks.spawn(getObjectJob(pull));
        auto comments = tasks.spawn(subListJob(pull + QStringLiteral("/comments?pagelen=100")));
        auto diffstat = tasks.spawn(subListJob(pull + QStringLiteral("/diffstat?pagelen=100")));

        // The reply is kept because its body is read twice, first as the header and later for the
        // participants' reviews, which spares a second request.
        const HttpResponse headerReply = tasks.await(header);
        setHeader(decodeOne(headerReply, headerDecoder));
        detail.comments = decodePages(tasks.await(comments), decodeBitbucketComments);
        detail.files = decodePages(tasks.await(diffstat), decodeBitbucketDiffstat);
        // The deciding participants are the reviews; Bitbucket has no list of its own for them.
        detail.reviews = unlessItFails([&] { return decodeBitbucketParticipantReviews(headerReply.body); })
                             .value_or(QList<PullRequestReview>());
        break;
    }
    }
    // GitHub's inline comments were appended after the whole conversation, so sorting is what
    // weaves the two into one timeline.
    detail.comments = sortedByDate(std::move(detail.comments));
    return detail;
}

} // namespace brindlemoor
