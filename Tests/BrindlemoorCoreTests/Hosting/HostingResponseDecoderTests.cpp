/*
 * Decodes fixture replies and small hand-built JSON bodies from GitHub, Forgejo, GitLab and
 * Bitbucket, and compares the resulting records, detail headers or failure reasons with expected
 * values. Fixtures supply the full lists, while ghPull and glRequest start from a minimal object
 * that decodes by itself, so a case differs from it just by the keys under test. Failure cases run
 * through decodingFailure, which turns a thrown HostingDecodingError into its reason text. Date
 * parsing and the title prefixes that mark a draft are also tested directly.
 */
#include "Hosting/HostingResponseDecoder.h"

#include "Hosting/HostingErrors.h"
#include "Hosting/HostingJson.h"
#include "HostingTestServer.h"
#include "Support/Thrown.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace brindlemoor;
using namespace brindlemoor::HostingResponseDecoder;
using brindlemoor::test::hostingFixture;

namespace {

// The last argument counts milliseconds, not digits of a fraction: ".25" in a timestamp is written
// here as 250.
QDateTime utcAt(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

// The values fill PullRequestItem by position, and many neighbours are strings. Swapping two
// string fields in the struct would still compile here and put the texts in the wrong places, so
// keep this order in step with it.
PullRequestItem item(const char *id, qint64 number, const char *title, const char *author, const char *state,
                     const char *source, const char *target, QDateTime updatedAt, const char *url,
                     HostingProviderKind provider, std::optional<QString> headSHA, bool isDraft)
{
    return {QString::fromUtf8(id),     number,  QString::fromUtf8(title), QString::fromUtf8(author),
            QString::fromUtf8(state),  QString::fromUtf8(source), QString::fromUtf8(target), std::move(updatedAt),
            QString::fromUtf8(url),    provider, std::move(headSHA), isDraft};
}

// The decoding failure's reason, or nothing when the body decoded.
std::optional<QString> decodingFailure(const std::function<void()> &decode)
{
    // An empty result means that decode returned without this error, which is how the table below
    // recognises a case that must succeed.
    const std::optional<HostingDecodingError> error = test::thrown<HostingDecodingError>(decode);
    return error ? std::optional(error->reason()) : std::nullopt;
}

// A GitHub-style pull request object with one key set to a raw JSON value, or left out without one.
QByteArray ghPull(const char *key = "", const char *rawValue = nullptr)
{
    // These keys are enough for a pull request to decode. Taking one of them out, as
    // ghPull("head") does, is how the cases provoke a "missing" failure.
    QJsonObject object = QJsonDocument::fromJson(
        R"({"number":1,"title":"T","state":"open","html_url":"u","head":{"ref":"h"},"base":{"ref":"b"}})").object();
    // The empty default key leaves the base object as it is, so ghPull() is the well-formed
    // element.
    if (*key) {
        object.remove(QString::fromUtf8(key));
        // QJsonDocument parses a text whose top is an object or an array, so a bare value such as
        // null or false is wrapped in a one-element list and taken out again. The raw value must
        // be valid JSON: a malformed one yields an undefined value, and inserting that leaves the
        // key out, as if no value had been given.
        if (rawValue)
            object.insert(QString::fromUtf8(key), QJsonDocument::fromJson("[" + QByteArray(rawValue) + "]").array().at(0));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The extra text is spliced in before the closing brace, so it must be empty or begin with a
// comma, as in ,"merge_status":"unchecked".
QByteArray glRequest(const QByteArray &extra)
{
    return R"({"iid":3,"title":"T","state":"opened","web_url":"u","source_branch":"s","target_branch":"t")" + extra + "}";
}

} // namespace

// GitHub and Forgejo share one object layout, and the provider passed in sets what differs: the id
// prefix, so that 42 becomes gh-42 and 9 becomes fj-9, and whether a title prefix can mark a
// draft.
TEST(HostingResponseDecoderTest, GitHubStylePullRequests)
{
    // An item without a time is stamped with the clock during decoding, which no fixed value can
    // match. Readings taken just before and after the call bracket it, and both ends are inclusive
    // because the clock may not advance a millisecond in between.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QList<PullRequestItem> github = decodePullRequests(hostingFixture(QStringLiteral("github/pulls.json")),
                                                             HostingProviderKind::github);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // A wrong size must end the test here, since the checks below index into the list and would
    // read past its end.
    ASSERT_EQ(github.size(), 2);
    EXPECT_EQ(github[0], item("gh-42", 42, "Teach the parser about tabs", "mona", "open", "tabs", "main",
                              utcAt(2024, 5, 1, 12, 30, 45), "https://github.example/octo/app/pull/42",
                              HostingProviderKind::github, QStringLiteral("6dcb09b5b57875f334f61aebed695e2e4193db5e"), false));
    // No author, no head commit, no time: empty, absent and the time of decoding. WIP counts only on Forgejo.
    EXPECT_EQ(github[1].author, QString());
    EXPECT_FALSE(github[1].headSHA);
    EXPECT_FALSE(github[1].isDraft);
    EXPECT_GE(github[1].updatedAt, before);
    EXPECT_LE(github[1].updatedAt, after);

    const QList<PullRequestItem> forgejo = decodePullRequests(hostingFixture(QStringLiteral("forgejo/pulls.json")),
                                                              HostingProviderKind::forgejo);
    ASSERT_EQ(forgejo.size(), 2);
    EXPECT_EQ(forgejo[0], item("fj-9", 9, "[WIP] pick a licence", "kit", "open", "licence", "main",
                               utcAt(2024, 5, 4, 9, 0, 0), "https://codeberg.example/octo/app/pulls/9",
                               HostingProviderKind::forgejo, QStringLiteral("77aa88bb99cc00dd11ee22ff33aa44bb55cc66dd"), true));
    EXPECT_FALSE(forgejo[1].isDraft);
    // The added brackets make a list of one. Its title "T" has no prefix and its draft key is
    // false, so nothing marks it as a draft even on Forgejo.
    EXPECT_EQ(decodeGitHubStylePullRequests(ghPull("draft", "false").prepend('[').append(']'), HostingProviderKind::forgejo)[0].isDraft, false);
}

// GitLab's open state is expected as "opened", while the other three providers give "open", so
// code comparing states cannot count on a single word.
TEST(HostingResponseDecoderTest, GitLabMergeRequests)
{
    const QList<PullRequestItem> items = decodePullRequests(hostingFixture(QStringLiteral("gitlab/merge_requests.json")),
                                                            HostingProviderKind::gitlab);
    ASSERT_EQ(items.size(), 3);
    // The 512 milliseconds show that a fraction of a second survives decoding and is not rounded
    // away.
    EXPECT_EQ(items[0], item("gl-12", 12, "Draft: faster blame", "ada", "opened", "blame-cache", "main",
                             utcAt(2024, 5, 2, 8, 15, 30, 512), "https://gitlab.example/octo/app/-/merge_requests/12",
                             HostingProviderKind::gitlab, QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f9012345678"), true));
    // "draft" decides over "work_in_progress", which counts only without it.
    EXPECT_FALSE(items[1].isDraft);
    EXPECT_TRUE(items[2].isDraft);
    // QString() equals any empty string in Qt, so this holds for a null and for an empty author
    // alike.
    EXPECT_EQ(items[2].author, QString());
}

// Bitbucket puts its list under "values" in a page object, where the other providers send a bare
// array. Its head hash is 12 characters here against 40 in the other fixtures, so headSHA has no
// fixed length.
TEST(HostingResponseDecoderTest, BitbucketPullRequests)
{
    const QList<PullRequestItem> items = decodePullRequests(hostingFixture(QStringLiteral("bitbucket/pullrequests.json")),
                                                            HostingProviderKind::bitbucket);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], item("bb-5", 5, "Ship the docs", "grace", "open", "docs", "main", utcAt(2024, 5, 3, 16, 20, 0, 123),
                             "https://bitbucket.example/octo/app/pull-requests/5", HostingProviderKind::bitbucket,
                             QStringLiteral("9f8e7d6c5b4a"), true));
    // An empty nickname still wins over the display name.
    EXPECT_EQ(items[1].author, QString());
    EXPECT_EQ(items[1].state, QStringLiteral("open"));
    EXPECT_EQ(items[1].url, QString());
    EXPECT_FALSE(items[1].headSHA);
    // An empty list is a valid answer and not a failure, both inside a Bitbucket page and as a
    // bare array.
    EXPECT_TRUE(decodeBitbucketPullRequests(R"({"values":[]})").isEmpty());
    EXPECT_TRUE(decodeGitLabMergeRequests("[]").isEmpty());
}

// One bad element fails the whole list, and the reason starts with the path to the offending
// value, such as [1].user.login. A fault in the top value itself has no path, so its reason starts
// with the message.
TEST(HostingResponseDecoderTest, ADocumentThatBreaksItsShapeFailsWhole)
{
    struct Case {
        const char *what;
        std::function<void()> decode;
        const char *reason; // nullptr when it decodes
    };
    // The sound object always comes first, so a path beginning with [1] shows that the index is
    // counted and that good neighbours do not rescue the list. The element is captured by value
    // because the returned closure runs after this call has ended.
    const auto githubList = [](QByteArray element) {
        return [element] { (void)decodeGitHubStylePullRequests("[" + ghPull() + "," + element + "]", HostingProviderKind::github); };
    };
    // Null counts as absent: harmless for the optional draft, "missing" for a required note body.
    // Values are not converted, so the text "false" is no boolean and 7.5 is no whole number;
    // 9223372036854775808 is one more than a signed 64-bit integer can hold. The last body is one
    // byte over the limit and consists of blanks, so getting the size reason rather than "not
    // JSON" shows that the size is judged before the content.
    const Case cases[] = {
        {"optional keys absent", githubList(ghPull()), nullptr},
        {"draft null", githubList(ghPull("draft", "null")), nullptr},
        {"unknown keys", githubList(ghPull("extra", R"({"deep":[1,{"x":null}]})")), nullptr},
        {"no head", githubList(ghPull("head")), "[1].head: missing"},
        {"draft as text", githubList(ghPull("draft", "\"false\"")), "[1].draft: expected a boolean, found a text"},
        {"fractional number", [] { (void)decodeGitHubStylePullRequest(R"({"number":7.5,"title":"T","state":"o","html_url":"u","head":{"ref":"h"},"base":{"ref":"b"}})", HostingProviderKind::github); },
         "number: expected a whole number within 64 bits"},
        {"number beyond 64 bits", [] { (void)decodeGitHubStylePullRequest(R"({"number":9223372036854775808,"title":"T","state":"o","html_url":"u","head":{"ref":"h"},"base":{"ref":"b"}})", HostingProviderKind::github); },
         "number: expected a whole number within 64 bits"},
        {"user without login", githubList(ghPull("user", "{}")), "[1].user.login: missing"},
        {"object for a list", [] { (void)decodeGitHubStylePullRequests(ghPull(), HostingProviderKind::github); }, "expected an array, found an object"},
        {"list for an object", [] { (void)decodeDetailHeader("[" + ghPull() + "]", HostingProviderKind::forgejo); }, "expected an object, found an array"},
        {"a number in a list", [] { (void)decodeGitLabMergeRequests("[3]"); }, "[0]: expected an object, found a number"},
        {"links without href", [] { (void)decodeBitbucketPullRequest(R"({"id":1,"title":"T","state":"OPEN","source":{"branch":{"name":"s"}},"destination":{"branch":{"name":"d"}},"links":{"html":{}}})"); },
         "links.html.href: missing"},
        {"empty links", [] { (void)decodeBitbucketPullRequest(R"({"id":1,"title":"T","state":"OPEN","source":{"branch":{"name":"s"}},"destination":{"branch":{"name":"d"}},"links":{}})"); }, nullptr},
        {"page without values", [] { (void)decodeBitbucketPullRequests(R"({"pagelen":50})"); }, "values: missing"},
        {"note body null", [] { (void)decodeGitLabNotes(R"([{"id":1,"body":"ok"},{"id":2,"body":null}])"); }, "[1].body: missing"},
        {"approvals empty", [] { (void)decodeGitLabApprovals("{}"); }, nullptr},
        {"approver without username", [] { (void)decodeGitLabApprovals(R"({"approved_by":[{"user":{"name":"x"}}]})"); },
         "approved_by[0].user.username: missing"},
        {"cut short", [] { (void)decodeGitLabMergeRequests(hostingFixture(QStringLiteral("gitlab/merge_requests.json")).left(700)); }, "not JSON"},
        {"not JSON", [] { (void)decodeGitLabMergeRequests("<html>Bad gateway</html>"); }, "not JSON"},
        {"empty reply", [] { (void)decodeGitLabMergeRequests(""); }, "the reply is empty"},
        {"too large", [] { (void)decodeGitLabMergeRequests(QByteArray(maxDecodedReplyBytes + 1, ' ')); }, "the reply is larger than 16 MiB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> reason = decodingFailure(c.decode);
        if (!c.reason) {
            EXPECT_FALSE(reason) << reason.value_or(QString()).toStdString();
            continue;
        }
        // Stops before an empty optional is read. This ends the whole test, so the cases after it
        // do not run.
        ASSERT_TRUE(reason);
        // Comparing just the start lets a reason carry further detail, for instance after "not
        // JSON", without the table having to spell it out.
        EXPECT_TRUE(reason->startsWith(QString::fromUtf8(c.reason))) << reason->toStdString();
    }
}

// A timestamp needs a date, a "T", a time and an offset; without one of these, or with a day that
// does not exist such as 30 February, there is no date at all.
TEST(HostingResponseDecoderTest, ParsesISODates)
{
    struct Case {
        std::optional<QString> text;
        std::optional<QDateTime> date;
    };
    // Offsets are taken into account: 14:30:45+02:00 and 07:30:45.123-0500 both land on 12:30:45
    // UTC, the second with its 123 milliseconds. The 13-digit fraction is lost entirely and leaves
    // 0 milliseconds, not 123, while ".x5" is not a fraction that can be dropped and makes the
    // text fail.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("2024-05-01"), std::nullopt},
        {QStringLiteral("2024-05-01T12:30:45Z"), utcAt(2024, 5, 1, 12, 30, 45)},
        {QStringLiteral("2024-05-01T12:30:45.25Z"), utcAt(2024, 5, 1, 12, 30, 45, 250)},
        {QStringLiteral("2024-05-01T14:30:45+02:00"), utcAt(2024, 5, 1, 12, 30, 45)},
        {QStringLiteral("2024-05-01T07:30:45.123-0500"), utcAt(2024, 5, 1, 12, 30, 45, 123)},
        // A fraction the first parse refuses is dropped, and whole seconds remain.
        {QStringLiteral("2024-05-01T12:30:45.1234567890123Z"), utcAt(2024, 5, 1, 12, 30, 45)},
        {QStringLiteral("2024-05-01T12:30:45.Z"), utcAt(2024, 5, 1, 12, 30, 45)},
        {QStringLiteral("2024-02-30T00:00:00Z"), std::nullopt},
        {QStringLiteral("2024-05-01 12:30:45Z"), std::nullopt},
        {QStringLiteral("2024-05-01T12:30:45"), std::nullopt},
        {QStringLiteral("2024-05-01T12:30:45.x5Z"), std::nullopt},
        {QStringLiteral("yesterday"), std::nullopt},
    };
    // QDateTime compares instants, so this checks the moment and not which offset the result is
    // stored with.
    for (const Case &c : cases)
        EXPECT_EQ(parseDate(c.text), c.date) << c.text.value_or(QStringLiteral("none")).toStdString();
}

// The marker must open the title, in any letter case, and be complete: "wip" or "draft" needs its
// colon or its closing bracket. A leading blank defeats it because the title is not trimmed, while
// a blank after the marker is optional, as "WIP:x" shows.
TEST(HostingResponseDecoderTest, WorkInProgressPrefixes)
{
    for (const char *title : {"wip: x", "WIP:x", "[WIP] x", "Draft: x", "[dRaFt] x", "(DRAFT) x"})
        EXPECT_TRUE(hasWIPPrefix(QString::fromUtf8(title))) << title;
    for (const char *title : {" wip: x", "wip x", "draft x", "x wip:", "", "[wip x"})
        EXPECT_FALSE(hasWIPPrefix(QString::fromUtf8(title))) << title;
}

// The expected values are the body text, the draft flag and whether the request can be merged. The
// last has three states: std::nullopt means that the reply does not settle the question and must
// not be read as a refusal.
TEST(HostingResponseDecoderTest, DetailHeadersSayWhatEachProviderKnows)
{
    struct Case {
        HostingProviderKind provider;
        QByteArray body;
        DetailHeader expected;
    };
    const QByteArray bbPull = R"({"id":1,"title":"T","state":"OPEN","source":{"branch":{"name":"s"}},"destination":{"branch":{"name":"d"}},"description":"D","draft":true})";
    // On GitLab "detailed_merge_status" wins over "merge_status" wherever both appear:
    // "ci_must_pass" gives false and "checking" gives no answer, although the older key says
    // "can_be_merged". The match is exact, so "Mergeable" counts as false. Without the detailed
    // key "merge_status" decides, and "unchecked" leaves the answer open.
    const Case cases[] = {
        {HostingProviderKind::github, ghPull("mergeable", "null"), {QString(), false, std::nullopt}},
        {HostingProviderKind::github, ghPull("body", "\"B\""), {QStringLiteral("B"), false, std::nullopt}},
        {HostingProviderKind::forgejo, ghPull("title", "\"wip: T\""), {QString(), true, std::nullopt}},
        {HostingProviderKind::github, ghPull("mergeable", "false"), {QString(), false, false}},
        {HostingProviderKind::bitbucket, bbPull, {QStringLiteral("D"), true, std::nullopt}},
        {HostingProviderKind::gitlab, glRequest(R"(,"description":"D","detailed_merge_status":"mergeable","merge_status":"cannot_be_merged")"), {QStringLiteral("D"), false, true}},
        {HostingProviderKind::gitlab, glRequest(R"(,"detailed_merge_status":"ci_must_pass","merge_status":"can_be_merged")"), {QString(), false, false}},
        {HostingProviderKind::gitlab, glRequest(R"(,"detailed_merge_status":"checking","merge_status":"can_be_merged")"), {QString(), false, std::nullopt}},
        {HostingProviderKind::gitlab, glRequest(R"(,"detailed_merge_status":"approvals_syncing")"), {QString(), false, std::nullopt}},
        {HostingProviderKind::gitlab, glRequest(R"(,"detailed_merge_status":"Mergeable")"), {QString(), false, false}},
        {HostingProviderKind::gitlab, glRequest(R"(,"merge_status":"can_be_merged")"), {QString(), false, true}},
        {HostingProviderKind::gitlab, glRequest(R"(,"merge_status":"cannot_be_merged")"), {QString(), false, false}},
        {HostingProviderKind::gitlab, glRequest(R"(,"merge_status":"unchecked","work_in_progress":true)"), {QString(), true, std::nullopt}},
        {HostingProviderKind::gitlab, glRequest(""), {QString(), false, std::nullopt}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeDetailHeader(c.body, c.provider), c.expected) << c.body.constData();
    // The header needs the whole record even where it reads little of it.
    EXPECT_TRUE(decodingFailure([] { (void)decodeDetailHeader(ghPull("head"), HostingProviderKind::github); }));
}
