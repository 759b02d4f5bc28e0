/*
 * Feeds small JSON replies to the decoders that turn each provider's comments, reviews and changed
 * files into shared types. The decoders work on bytes alone, so no server is involved. Most checks
 * compare whole lists, which makes a dropped, added or reordered entry fail as surely as a wrong
 * field. The samples concentrate on absent, null and odd values, because those must lead to a
 * fallback or an empty field and not to an error.
 */
#include "Hosting/HostingResponseDecoder.h"

#include "Hosting/HostingErrors.h"
#include "HostingTestServer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::HostingResponseDecoder;

namespace {

// QDateTime equality compares the moment in time, so these values match replies that write UTC as
// Z or as +00:00.
QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// Gives an optional that holds a value, so the expected lists can tell a present text from
// std::nullopt.
std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

} // namespace

// Ids get a prefix for their source, which keeps comments of different kinds apart once they share
// one list.
TEST(HostingPartsDecoderTest, CommentsOfEachProvider)
{
    const QList<PullRequestComment> github = decodeGitHubStyleComments(R"([
        {"id": 1, "user": {"login": "mona"}, "body": "Nice", "created_at": "2024-05-01T10:00:00Z",
         "html_url": "https://gh.example/c/1", "reactions": {"+1": 2}},
        {"id": 2, "path": "src/lexer.c", "line": null, "original_line": 12},
        {"id": 3, "path": "src/lexer.c", "line": 4, "original_line": 9, "created_at": "soon"}
    ])", QStringLiteral("review"));
    // The fields run in the order id, author, body, date, web address, path, line.
    EXPECT_EQ(github, (QList<PullRequestComment>{
                          {QStringLiteral("review-1"), QStringLiteral("mona"), QStringLiteral("Nice"), utc(2024, 5, 1, 10, 0, 0),
                           text("https://gh.example/c/1"), std::nullopt, std::nullopt},
                          {QStringLiteral("review-2"), QString(), QString(), std::nullopt, std::nullopt, text("src/lexer.c"), 12},
                          {QStringLiteral("review-3"), QString(), QString(), std::nullopt, std::nullopt, text("src/lexer.c"), 4},
                      }));

    const QList<PullRequestComment> gitlab = decodeGitLabNotes(R"([
        {"id": 10, "body": "merged main", "system": true},
        {"id": 11, "body": "Why?", "author": {"username": "ada"}, "created_at": "2024-05-02T08:00:00.000Z", "system": false},
        {"id": 12, "body": "gone line", "position": {"old_path": "a.txt", "old_line": 3, "new_path": null, "new_line": null}},
        {"id": 13, "body": "moved", "position": {"old_path": "old.txt", "new_line": 8}}
    ])");
    EXPECT_EQ(gitlab, (QList<PullRequestComment>{
                          {QStringLiteral("gl-11"), QStringLiteral("ada"), QStringLiteral("Why?"), utc(2024, 5, 2, 8, 0, 0),
                           std::nullopt, std::nullopt, std::nullopt},
                          {QStringLiteral("gl-12"), QString(), QStringLiteral("gone line"), std::nullopt, std::nullopt, text("a.txt"), 3},
                          {QStringLiteral("gl-13"), QString(), QStringLiteral("moved"), std::nullopt, std::nullopt, text("old.txt"), 8},
                      }));

    // Deleted comments are left out. The nickname is preferred to the display name, so 21 gives
    // grace and 22, which has no nickname, gives Linus. An inline comment whose to is null takes
    // its line from from, here 5.
    const QList<PullRequestComment> bitbucket = decodeBitbucketComments(R"({"values": [
        {"id": 20, "deleted": true, "content": {"raw": "oops"}},
        {"id": 21, "deleted": false, "content": {"raw": "Fine", "html": "<p>Fine</p>"},
         "user": {"display_name": "Grace", "nickname": "grace"}, "created_on": "2024-05-03T16:00:00.000000+00:00",
         "links": {"html": {"href": "https://bb.example/c/21"}}},
        {"id": 22, "inline": {"path": "doc.md", "from": 5, "to": null}, "user": {"display_name": "Linus"}}
    ]})");
    EXPECT_EQ(bitbucket, (QList<PullRequestComment>{
                             {QStringLiteral("bb-21"), QStringLiteral("grace"), QStringLiteral("Fine"), utc(2024, 5, 3, 16, 0, 0),
                              text("https://bb.example/c/21"), std::nullopt, std::nullopt},
                             {QStringLiteral("bb-22"), QStringLiteral("Linus"), QString(), std::nullopt, std::nullopt, text("doc.md"), 5},
                         }));
    EXPECT_TRUE(decodeGitHubStyleComments("[]", QStringLiteral("issue")).isEmpty());
    EXPECT_TRUE(decodeBitbucketComments(R"({"values":[]})").isEmpty());
}

// Maps each provider's way of recording a verdict to the shared review states. Where a reply has
// no review id, the user name serves to build one.
TEST(HostingPartsDecoderTest, ReviewsOfEachProvider)
{
    // States match in any letter case: request_changes gives changesRequested. REQUEST_REVIEW
    // becomes pending, and an unknown state counts as commented, so a new server value neither
    // fails nor passes for an approval.
    const QList<PullRequestReview> github = decodeGitHubStyleReviews(R"([
        {"id": 1, "user": {"login": "mona"}, "state": "APPROVED", "body": "", "submitted_at": "2024-05-01T10:00:00Z"},
        {"id": 2, "state": "request_changes", "body": "Split it"},
        {"id": 3, "user": {"login": "kit"}, "state": "REQUEST_REVIEW"},
        {"id": 4, "state": "Something new"}
    ])");
    EXPECT_EQ(github, (QList<PullRequestReview>{
                          {QStringLiteral("r-1"), QStringLiteral("mona"), PullRequestReviewState::approved, QString(), utc(2024, 5, 1, 10, 0, 0)},
                          {QStringLiteral("r-2"), QString(), PullRequestReviewState::changesRequested, QStringLiteral("Split it"), std::nullopt},
                          {QStringLiteral("r-3"), QStringLiteral("kit"), PullRequestReviewState::pending, QString(), std::nullopt},
                          {QStringLiteral("r-4"), QString(), PullRequestReviewState::commented, QString(), std::nullopt},
                      }));

    // Each entry of approved_by becomes one approved review without text or date. A reply that
    // lacks the list means no reviews, not an error.
    EXPECT_EQ(decodeGitLabApprovals(R"({"approved": true, "approved_by": [{"user": {"username": "ada", "id": 1}}]})"),
              (QList<PullRequestReview>{{QStringLiteral("gl-approval-ada"), QStringLiteral("ada"),
                                         PullRequestReviewState::approved, QString(), std::nullopt}}));
    EXPECT_TRUE(decodeGitLabApprovals(R"({"approvals_required": 1})").isEmpty());

    // An approved flag of true outranks the state, so grace counts as approved despite
    // changes_requested. With the flag false the state decides, as for linus and the nameless last
    // entry. ada and kit yield no review: ada has no state, and kit has no flag and spells the
    // state Approved. The title, state and branches belong in the sample, since a reply with just
    // an id and participants throws.
    const QList<PullRequestReview> bitbucket = decodeBitbucketParticipantReviews(R"({
        "id": 5, "title": "T", "state": "OPEN", "source": {"branch": {"name": "s"}}, "destination": {"branch": {"name": "d"}},
        "participants": [
            {"user": {"nickname": "grace"}, "approved": true, "state": "changes_requested", "participated_on": "2024-05-03T16:00:00+00:00"},
            {"user": {"nickname": "linus"}, "approved": false, "state": "changes_requested"},
            {"user": {"nickname": "ada"}, "approved": false},
            {"user": {"nickname": "kit"}, "state": "Approved"},
            {"approved": false, "state": "approved"}
        ]})");
    EXPECT_EQ(bitbucket, (QList<PullRequestReview>{
                             {QStringLiteral("bb-review-grace"), QStringLiteral("grace"), PullRequestReviewState::approved, QString(),
                              utc(2024, 5, 3, 16, 0, 0)},
                             {QStringLiteral("bb-review-linus"), QStringLiteral("linus"), PullRequestReviewState::changesRequested,
                              QString(), std::nullopt},
                             {QStringLiteral("bb-review-"), QString(), PullRequestReviewState::approved, QString(), std::nullopt},
                         }));
    // The pull request must still be a whole pull request.
    EXPECT_THROW((void)decodeBitbucketParticipantReviews(R"({"id": 5, "participants": []})"), HostingDecodingError);
}

// Expected entries list the path, the previous path, the status, the added lines and the removed
// lines.
TEST(HostingPartsDecoderTest, ChangedFilesOfEachProvider)
{
    // The status is turned to lower case, and counts missing from the reply become 0.
    EXPECT_EQ(decodeGitHubStyleFiles(R"([
        {"filename": "b.c", "previous_filename": "a.c", "status": "Renamed", "additions": 3, "deletions": 1, "patch": "@@"},
        {"filename": "new.c", "status": "added"}
    ])"),
              (QList<PullRequestChangedFile>{{QStringLiteral("b.c"), text("a.c"), QStringLiteral("renamed"), 3, 1},
                                             {QStringLiteral("new.c"), std::nullopt, QStringLiteral("added"), 0, 0}}));

    // Counts as 2 added and 1 removed. The --- and +++ header lines must be skipped, or the result
    // would be 3 and 2; the context line counts for neither.
    const QString diff = QStringLiteral("--- a/x\n+++ b/x\n@@ -1,2 +1,3 @@\n context\n+one\n+two\n-gone\n");
    // The first entry is built with QJsonDocument so that the line breaks in the diff are escaped
    // properly, then joined to the handwritten rest of the array.
    const QByteArray gitlab = "[" + QJsonDocument(QJsonObject{{QStringLiteral("old_path"), QStringLiteral("x")},
                                                              {QStringLiteral("new_path"), QStringLiteral("x")},
                                                              {QStringLiteral("diff"), diff}}).toJson() + R"(,
        {"old_path": "old", "new_path": "new", "renamed_file": true},
        {"old_path": "was", "new_path": "now", "new_file": true, "renamed_file": true},
        {"old_path": "d", "new_path": "d", "deleted_file": true, "new_file": false, "diff": "-a\n-b"},
        {"old_path": "m", "new_path": "m", "diff": null}
    ])";
    // GitLab sends flags instead of a status word. new_file outranks renamed_file, so now is added
    // yet keeps was as its previous path; an entry with no flag set is modified. Equal old and new
    // paths leave the previous path empty. The counts come from the diff text, where the last line
    // counts even without a line break, and a null or missing diff gives 0 and 0.
    EXPECT_EQ(decodeGitLabDiffs(gitlab),
              (QList<PullRequestChangedFile>{{QStringLiteral("x"), std::nullopt, QStringLiteral("modified"), 2, 1},
                                             {QStringLiteral("new"), text("old"), QStringLiteral("renamed"), 0, 0},
                                             {QStringLiteral("now"), text("was"), QStringLiteral("added"), 0, 0},
                                             {QStringLiteral("d"), std::nullopt, QStringLiteral("removed"), 0, 2},
                                             {QStringLiteral("m"), std::nullopt, QStringLiteral("modified"), 0, 0}}));

    // The path comes from the new side and, for a removed file, from the old side, which is then
    // not repeated as the previous path. The same holds when both sides name one path. An entry
    // with neither side is kept with an empty path, and its unfamiliar status is passed on as it
    // is.
    EXPECT_EQ(decodeBitbucketDiffstat(R"({"values": [
        {"status": "added", "lines_added": 4, "new": {"path": "n.txt"}},
        {"status": "removed", "lines_removed": 2, "old": {"path": "o.txt"}},
        {"status": "RENAMED", "old": {"path": "a"}, "new": {"path": "b"}},
        {"status": "modified", "old": {"path": "same"}, "new": {"path": "same"}, "lines_added": 1, "lines_removed": 1},
        {"status": "merge conflict"}
    ]})"),
              (QList<PullRequestChangedFile>{{QStringLiteral("n.txt"), std::nullopt, QStringLiteral("added"), 4, 0},
                                             {QStringLiteral("o.txt"), std::nullopt, QStringLiteral("removed"), 0, 2},
                                             {QStringLiteral("b"), text("a"), QStringLiteral("renamed"), 0, 0},
                                             {QStringLiteral("same"), std::nullopt, QStringLiteral("modified"), 1, 1},
                                             {QString(), std::nullopt, QStringLiteral("merge conflict"), 0, 0}}));
}
