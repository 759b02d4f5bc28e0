#pragma once
// Turns provider reply bodies into the neutral records: pull requests and detail headers, comments,
// reviews and changed files, CI checks. Stateless; each function throws HostingDecodingError when
// the body is not the document it expects, and never returns part of a list.

#include "Hosting/CIStatus.h"
#include "Hosting/PullRequestRecords.h"
#include "Repository/PullRequestItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor::HostingResponseDecoder {

struct DetailHeader {
    QString body;
    bool isDraft = false;
    std::optional<bool> isMergeable;

    bool operator==(const DetailHeader &) const = default;
};

struct GitLabPipeline {
    qint64 id = 0;
    QString status;
    std::optional<QString> webURL;

    bool operator==(const GitLabPipeline &) const = default;
};

// Pull requests. An item without a usable update time carries the time it was decoded.
[[nodiscard]] QList<PullRequestItem> decodePullRequests(const QByteArray &body, HostingProviderKind provider);
[[nodiscard]] QList<PullRequestItem> decodeGitHubStylePullRequests(const QByteArray &body,
                                                                   HostingProviderKind provider);
[[nodiscard]] QList<PullRequestItem> decodeGitLabMergeRequests(const QByteArray &body);
[[nodiscard]] QList<PullRequestItem> decodeBitbucketPullRequests(const QByteArray &body);
[[nodiscard]] PullRequestItem decodePullRequest(const QByteArray &body, HostingProviderKind provider);
[[nodiscard]] PullRequestItem decodeGitHubStylePullRequest(const QByteArray &body, HostingProviderKind provider);
[[nodiscard]] PullRequestItem decodeGitLabMergeRequest(const QByteArray &body);
[[nodiscard]] PullRequestItem decodeBitbucketPullRequest(const QByteArray &body);
[[nodiscard]] DetailHeader decodeDetailHeader(const QByteArray &body, HostingProviderKind provider);

// ISO 8601 date-times ("2024-05-01T12:30:00Z", with or without a fraction, or a numeric offset).
[[nodiscard]] std::optional<QDateTime> parseDate(const std::optional<QString> &text);
// A title marked as work in progress: "wip:", "[wip]", "draft:", "[draft]" or "(draft)" in any case.
[[nodiscard]] bool hasWIPPrefix(const QString &title);

// Comments, reviews and changed files of one pull request, one page at a time.
[[nodiscard]] QList<PullRequestComment> decodeGitHubStyleComments(const QByteArray &body, const QString &idPrefix);
[[nodiscard]] QList<PullRequestComment> decodeGitLabNotes(const QByteArray &body);
[[nodiscard]] QList<PullRequestComment> decodeBitbucketComments(const QByteArray &body);
[[nodiscard]] QList<PullRequestReview> decodeGitHubStyleReviews(const QByteArray &body);
[[nodiscard]] QList<PullRequestReview> decodeGitLabApprovals(const QByteArray &body);
[[nodiscard]] QList<PullRequestReview> decodeBitbucketParticipantReviews(const QByteArray &body);
[[nodiscard]] QList<PullRequestChangedFile> decodeGitHubStyleFiles(const QByteArray &body);
[[nodiscard]] QList<PullRequestChangedFile> decodeGitLabDiffs(const QByteArray &body);
[[nodiscard]] QList<PullRequestChangedFile> decodeBitbucketDiffstat(const QByteArray &body);

// CI checks, in reply order.
[[nodiscard]] QList<CICheck> decodeGitHubCheckRuns(const QByteArray &body);
[[nodiscard]] QList<CICheck> decodeCombinedCommitStatus(const QByteArray &body);
[[nodiscard]] QList<CICheck> decodeGitLabJobs(const QByteArray &body);
[[nodiscard]] QList<CICheck> decodeBitbucketStatuses(const QByteArray &body);
[[nodiscard]] QList<GitLabPipeline> decodeGitLabPipelines(const QByteArray &body);

} // namespace brindlemoor::HostingResponseDecoder
