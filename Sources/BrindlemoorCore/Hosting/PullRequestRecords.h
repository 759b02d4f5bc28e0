#pragma once
// The provider-neutral records of one pull request beyond its list entry: detail, comments, reviews,
// changed files, the draft of a new pull request with its validation, a page of the list, and the
// merge methods and review events each provider kind offers.

#include "Repository/PullRequestItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace brindlemoor {

struct PullRequestPage {
    QList<PullRequestItem> items;
    std::optional<QUrl> nextPageURL; // always of this page's origin; absent on the last page

    bool operator==(const PullRequestPage &) const = default;
};

struct PullRequestComment {
    QString id;
    QString author;
    QString body;
    std::optional<QDateTime> createdAt;
    std::optional<QString> url;
    std::optional<QString> path; // set for a comment on a line of a changed file
    std::optional<qint64> line;

    bool operator==(const PullRequestComment &) const = default;
};

enum class PullRequestReviewState { approved, changesRequested, commented, dismissed, pending };

[[nodiscard]] QString rawValue(PullRequestReviewState state);
[[nodiscard]] std::optional<PullRequestReviewState> pullRequestReviewStateFromRawValue(QStringView raw);
// The review-state word of GitHub and Forgejo, in any letter case; unknown words are `commented`.
[[nodiscard]] PullRequestReviewState reviewStateFromGitHub(const QString &word);
[[nodiscard]] size_t qHash(PullRequestReviewState state, size_t seed = 0);

struct PullRequestReview {
    QString id;
    QString author;
    PullRequestReviewState state = PullRequestReviewState::commented;
    QString body;
    std::optional<QDateTime> submittedAt;

    bool operator==(const PullRequestReview &) const = default;
};

struct PullRequestChangedFile {
    QString path;
    std::optional<QString> previousPath;
    QString status;
    qint64 additions = 0;
    qint64 deletions = 0;

    [[nodiscard]] const QString &id() const { return path; }
    bool operator==(const PullRequestChangedFile &) const = default;
};

struct PullRequestDetail {
    PullRequestItem pullRequest;
    QString body;
    bool isDraft = false;
    std::optional<bool> isMergeable; // absent while the provider has not decided or does not say
    QList<PullRequestComment> comments;
    QList<PullRequestReview> reviews;
    QList<PullRequestChangedFile> files;

    [[nodiscard]] qint64 totalAdditions() const;
    [[nodiscard]] qint64 totalDeletions() const;
    bool operator==(const PullRequestDetail &) const = default;
};

struct CreatePullRequestDraft {
    QString sourceBranch;
    QString targetBranch;
    QString title;
    QString body;
    bool isDraft = false;

    // The message to show when the draft may not be sent yet, else nothing.
    [[nodiscard]] std::optional<QString> validationError() const;
    bool operator==(const CreatePullRequestDraft &) const = default;
};

enum class PullRequestMergeMethod { merge, squash, rebase };

[[nodiscard]] QString rawValue(PullRequestMergeMethod method);
[[nodiscard]] std::optional<PullRequestMergeMethod> pullRequestMergeMethodFromRawValue(QStringView raw);
// "Create a Merge Commit", "Squash and Merge", "Rebase and Merge".
[[nodiscard]] QString title(PullRequestMergeMethod method);
[[nodiscard]] QList<PullRequestMergeMethod> supportedMergeMethods(HostingProviderKind provider);
[[nodiscard]] size_t qHash(PullRequestMergeMethod method, size_t seed = 0);

enum class PullRequestReviewEvent { comment, approve, requestChanges };

[[nodiscard]] QString rawValue(PullRequestReviewEvent event);
[[nodiscard]] std::optional<PullRequestReviewEvent> pullRequestReviewEventFromRawValue(QStringView raw);
[[nodiscard]] QList<PullRequestReviewEvent> supportedReviewEvents(HostingProviderKind provider);
[[nodiscard]] size_t qHash(PullRequestReviewEvent event, size_t seed = 0);

} // namespace brindlemoor
