// The CI checks of one pull request, from each provider's own sources.
#include "Hosting/HostingProviderService.h"

#include "Concurrency/ChildTasks.h"
#include "Hosting/HostingErrors.h"
#include "Hosting/HostingResponseDecoder.h"

#include <algorithm>

namespace brindlemoor {

namespace {

// The SHA is pasted into a request path, so only 7 to 64 hex digits pass. "abc123" is one too
// short, and a text holding a slash or a question mark is refused. A missing SHA fails as well.
bool isHexSHA(const std::optional<QString> &text)
{
    if (!text || text->size() < 7 || text->size() > 64)
        return false;
    return std::all_of(text->begin(), text->end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

} // namespace

// GitHub and Forgejo are asked by head commit, GitLab and Bitbucket by request number. A failure
// of a provider's main list reaches the caller, while the extra sources wrapped in unlessItFails
// can only shrink the result.
CIStatusSummary HostingProviderService::fetchCIStatus(const PullRequestItem &pullRequest,
                                                      const DetectedHostingRemote &remote,
                                                      const std::optional<QString> &accessToken,
                                                      bool allowInsecureHTTP, const CancellationToken &token) const
{
    using namespace HostingResponseDecoder;
    const QString base = m_requests.repositoryAPIBase(remote);
    // Takes the token as an argument because spawned jobs pass their own one, while direct calls
    // pass the caller's.
    const auto get = [&](const QString &path, const CancellationToken &jobToken) {
        return getObject(base + path, remote, accessToken, allowInsecureHTTP, jobToken);
    };
    const auto decoded = [&](const HttpResponse &response, auto decode) {
        return decodingReply(remote.provider, response.statusCode, [&] { return decode(response.body); });
    };
    const QString number = QString::number(pullRequest.number);

    switch (remote.provider) {
    case HostingProviderKind::github: {
        // Without a usable SHA there is no commit to ask about, so the result is a default summary
        // and no request is made.
        if (!isHexSHA(pullRequest.headSHA))
            return {};
        const QString commit = QStringLiteral("/commits/") + *pullRequest.headSHA;
        // The jobs refer to commit and get by reference. Declaring tasks after them means it is
        // destroyed before them.
        ChildTasks tasks(token);
        auto runs = tasks.spawn([&](const CancellationToken &jobToken) {
            return get(commit + QStringLiteral("/check-runs?per_page=100"), jobToken);
        });
        // The combined status only adds to the check runs: its failure leaves them alone.
        auto statuses = tasks.spawn([&](const CancellationToken &jobToken) {
            // The decoding sits inside the guard too, so an unreadable body counts the same as a
            // failed request.
            return unlessItFails([&] {
                return decodeCombinedCommitStatus(get(commit + QStringLiteral("/status?per_page=100"), jobToken).body);
            });
        });
        QList<CICheck> checks = decoded(tasks.await(runs), decodeGitHubCheckRuns);
        // Both lists are kept side by side, check runs first, with no removal of duplicates.
        checks.append(tasks.await(statuses).value_or(QList<CICheck>()));
        return CIStatusSummary(checks);
    }
    case HostingProviderKind::forgejo: {
        if (!isHexSHA(pullRequest.headSHA))
            return {};
        // This is the one source for Forgejo, so unlike GitHub's combined status its failure is
        // not swallowed.
        return CIStatusSummary(
            decoded(get(QStringLiteral("/commits/") + *pullRequest.headSHA + QStringLiteral("/status"), token),
                    decodeCombinedCommitStatus));
    }
    case HostingProviderKind::gitlab: {
        const QList<GitLabPipeline> pipelines = decoded(
            get(QStringLiteral("/merge_requests/") + number + QStringLiteral("/pipelines?per_page=5"), token),
            decodeGitLabPipelines);
        if (pipelines.isEmpty())
            return {};
        // Only the first pipeline of the reply counts, even when the page holds five.
        const GitLabPipeline &pipeline = pipelines.first();
        // Without readable jobs the pipeline itself says how the request stands.
        const QString jobsPath = QStringLiteral("/pipelines/") + QString::number(pipeline.id)
            + QStringLiteral("/jobs?per_page=100");
        const QList<CICheck> jobs = unlessItFails([&] { return decodeGitLabJobs(get(jobsPath, token).body); })
                                        .value_or(QList<CICheck>());
        // The list is empty when the jobs could not be had and also when the pipeline has none.
        // Either way one check stands in: pipeline 42 becomes "Pipeline #42" with the pipeline's
        // own state and link.
        if (jobs.isEmpty()) {
            return CIStatusSummary({{QStringLiteral("Pipeline #") + QString::number(pipeline.id),
                                     CICheckStateMapping::fromGitLab(pipeline.status), pipeline.webURL,
                                     pipeline.status}});
        }
        return CIStatusSummary(jobs);
    }
    // The other cases return by themselves, so only Bitbucket reaches the return below the switch.
    case HostingProviderKind::bitbucket:
        break;
    }
    return CIStatusSummary(decoded(
        get(QStringLiteral("/pullrequests/") + number + QStringLiteral("/statuses?pagelen=100"), token),
        decodeBitbucketStatuses));
}

} // namespace brindlemoor
