// Comments, reviews and changed files of one pull request.
#include "Hosting/HostingResponseDecoder.h"

#include "Hosting/HostingWireRecords.h"

namespace brindlemoor::HostingResponseDecoder {

using namespace HostingWire;

namespace {

// Hunk headers and the "+++"/"---" file lines count nothing.
std::pair<qint64, qint64> countDiffLines(const QString &diff)
{
    // Counts by the first character of each line: "@@ -1 +1 @@", "-old", "+new" and " same" give
    // one addition and one deletion. Empty text gives zero for both.
    qint64 additions = 0;
    qint64 deletions = 0;
    for (QStringView line : QStringView(diff).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('+')) && !line.startsWith(QLatin1String("+++")))
            ++additions;
        else if (line.startsWith(QLatin1Char('-')) && !line.startsWith(QLatin1String("---")))
            ++deletions;
    }
    return {additions, deletions};
}

// The flags are tested in a fixed order, so a file marked both new and renamed is "added". The
// words are those GitHub uses for file status, which lets callers treat both providers alike.
QString gitLabStatus(const GLDiff &diff)
{
    if (diff.new_file.value_or(false))
        return QStringLiteral("added");
    if (diff.deleted_file.value_or(false))
        return QStringLiteral("removed");
    if (diff.renamed_file.value_or(false))
        return QStringLiteral("renamed");
    return QStringLiteral("modified");
}

} // namespace

// The caller supplies the id prefix so that comments fetched from different lists can be merged
// without clashing ids: prefix "c" and id 7 give "c-7".
QList<PullRequestComment> decodeGitHubStyleComments(const QByteArray &body, const QString &idPrefix)
{
    QList<PullRequestComment> comments;
    for (const GHComment &comment : decodeArray<GHComment>(body)) {
        comments.append({idPrefix + QLatin1Char('-') + QString::number(comment.id),
                         comment.user ? comment.user->login : QString(), comment.body.value_or(QString()),
                         parseDate(comment.created_at), comment.html_url, comment.path,
                         comment.line ? comment.line : comment.original_line});
    }
    return comments;
}

QList<PullRequestComment> decodeGitLabNotes(const QByteArray &body)
{
    QList<PullRequestComment> comments;
    for (const GLNote &note : decodeArray<GLNote>(body)) {
        // System notes are GitLab's own log of events, such as a label change, not something a
        // person wrote. The result can therefore be shorter than the page, so its size does not
        // tell whether the page was full.
        if (note.system.value_or(false))
            continue;
        PullRequestComment comment{QStringLiteral("gl-") + QString::number(note.id),
                                   note.author ? note.author->username : QString(),
                                   note.body,
                                   parseDate(note.created_at),
                                   std::nullopt,
                                   std::nullopt,
                                   std::nullopt};
        // The new side of the diff is preferred, and path and line fall back separately. A note on
        // a removed line has no new_line, so its line counts in the old file even though the path
        // may be the new name.
        if (const std::optional<GLNote::Position> &position = note.position) {
            comment.path = position->new_path ? position->new_path : position->old_path;
            comment.line = position->new_line ? position->new_line : position->old_line;
        }
        comments.append(comment);
    }
    return comments;
}

QList<PullRequestComment> decodeBitbucketComments(const QByteArray &body)
{
    QList<PullRequestComment> comments;
    for (const BBComment &comment : decodeDocument<BBPage<BBComment>>(body).values) {
        // Deleted comments are still listed by Bitbucket with this flag, so they are dropped here;
        // as with GitLab notes, the result may be shorter than the page.
        if (comment.deleted.value_or(false))
            continue;
        PullRequestComment neutral{QStringLiteral("bb-") + QString::number(comment.id),
                                   BBUser::nameOf(comment.user),
                                   comment.content ? comment.content->raw.value_or(QString()) : QString(),
                                   parseDate(comment.created_on),
                                   BBLinks::htmlOf(comment.links),
                                   std::nullopt,
                                   std::nullopt};
        if (comment.inline_) {
            neutral.path = comment.inline_->path;
            // "to" is the line in the new file and "from" the one in the old, so a comment on a
            // removed line takes its number from "from".
            neutral.line = comment.inline_->to ? comment.inline_->to : comment.inline_->from;
        }
        comments.append(neutral);
    }
    return comments;
}

// Every review in the reply is kept in order, so a reviewer who first asked for changes and later
// approved appears twice; nothing is reduced to a latest verdict here.
QList<PullRequestReview> decodeGitHubStyleReviews(const QByteArray &body)
{
    QList<PullRequestReview> reviews;
    for (const GHReview &review : decodeArray<GHReview>(body)) {
        reviews.append({QStringLiteral("r-") + QString::number(review.id), review.user ? review.user->login : QString(),
                        reviewStateFromGitHub(review.state), review.body.value_or(QString()),
                        parseDate(review.submitted_at)});
    }
    return reviews;
}

// Approvals are turned into reviews with the approved state, an empty text and no date. The id is
// built from the username, so the same approver keeps the same id across fetches. A missing
// approver list gives no reviews.
QList<PullRequestReview> decodeGitLabApprovals(const QByteArray &body)
{
    QList<PullRequestReview> reviews;
    const GLApprovals approvals = decodeDocument<GLApprovals>(body);
    for (const GLApprovals::Approver &approver : approvals.approved_by.value_or(QList<GLApprovals::Approver>())) {
        reviews.append({QStringLiteral("gl-approval-") + approver.user.username, approver.user.username,
                        PullRequestReviewState::approved, QString(), std::nullopt});
    }
    return reviews;
}

// Expects the body of a single pull request, not a list of reviews, because Bitbucket reports
// verdicts on its participants.
QList<PullRequestReview> decodeBitbucketParticipantReviews(const QByteArray &body)
{
    QList<PullRequestReview> reviews;
    const BBPull pull = decodeDocument<BBPull>(body);
    for (const BBParticipant &participant : pull.participants.value_or(QList<BBParticipant>())) {
        std::optional<PullRequestReviewState> state;
        // The approved flag is tested first and wins over the state word: approved=true with
        // "changes_requested" counts as an approval.
        if (participant.approved.value_or(false) || participant.state == QLatin1String("approved"))
            state = PullRequestReviewState::approved;
        else if (participant.state == QLatin1String("changes_requested"))
            state = PullRequestReviewState::changesRequested;
        // Participants who gave no verdict, for example those who only commented, are not reviews
        // and are left out.
        if (!state)
            continue;
        const QString author = BBUser::nameOf(participant.user);
        reviews.append({QStringLiteral("bb-review-") + author, author, *state, QString(),
                        parseDate(participant.participated_on)});
    }
    return reviews;
}

QList<PullRequestChangedFile> decodeGitHubStyleFiles(const QByteArray &body)
{
    QList<PullRequestChangedFile> files;
    for (const GHFile &file : decodeArray<GHFile>(body)) {
        files.append({file.filename, file.previous_filename, file.status.toLower(), file.additions.value_or(0),
                      file.deletions.value_or(0)});
    }
    return files;
}

QList<PullRequestChangedFile> decodeGitLabDiffs(const QByteArray &body)
{
    QList<PullRequestChangedFile> files;
    for (const GLDiff &diff : decodeArray<GLDiff>(body)) {
        // The line counts are worked out from the diff text itself; an entry without a diff counts
        // zero for both.
        const auto [additions, deletions] = countDiffLines(diff.diff.value_or(QString()));
        std::optional<QString> previousPath;
        // GitLab fills old_path for files that were not renamed too, so it is passed on only with
        // the rename flag; otherwise every changed file would seem to have a previous path.
        if (diff.renamed_file.value_or(false))
            previousPath = diff.old_path;
        files.append({diff.new_path, previousPath, gitLabStatus(diff), additions, deletions});
    }
    return files;
}

QList<PullRequestChangedFile> decodeBitbucketDiffstat(const QByteArray &body)
{
    QList<PullRequestChangedFile> files;
    for (const BBDiffstat &entry : decodeDocument<BBPage<BBDiffstat>>(body).values) {
        QString path;
        // A removed file has no new side, so its path comes from the old one. If both sides are
        // missing the path stays empty and the entry is still listed.
        if (entry.new_)
            path = entry.new_->path;
        else if (entry.old)
            path = entry.old->path;
        std::optional<QString> previousPath;
        // A previous path needs both sides and a difference between them: "a.txt" to "b.txt"
        // records "a.txt", while a plain edit records none.
        if (entry.old && entry.new_ && entry.old->path != entry.new_->path)
            previousPath = entry.old->path;
        files.append({path, previousPath, entry.status.toLower(), entry.lines_added.value_or(0),
                      entry.lines_removed.value_or(0)});
    }
    return files;
}

} // namespace brindlemoor::HostingResponseDecoder
