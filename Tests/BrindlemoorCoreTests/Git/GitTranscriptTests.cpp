#include "Git/GitTranscript.h"
#include "Platform/PathBytes.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <thread>
#include <vector>

using namespace brindlemoor;

namespace {

GitTranscriptEntry entryWith(QStringList arguments, int exitCode = 0)
{
    return {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), QDir::tempPath(), std::move(arguments), exitCode,
            1.5, {}};
}

QString repeated(const QString &unit, int count)
{
    return unit.repeated(count);
}

const QString kClassicToken = QStringLiteral("ghp_") + repeated(QStringLiteral("a1B2"), 9);

} // namespace

TEST(GitTranscriptEntryTest, CommandLineRedactsAndQuotesEachArgument)
{
    struct Case {
        QStringList arguments;
        QString expected;
    };
    const Case cases[] = {
        {{"clone", "https://jane:s3cret@example.com/team/repo.git"}, "git clone https://***@example.com/team/repo.git"},
        {{"clone", "https://jane:p@ss@example.com/a@b.git"}, "git clone https://***@example.com/a@b.git"},
        {{"fetch", "jane@example.com:team/repo.git"}, "git fetch jane@example.com:team/repo.git"},
        {{"-c", "http.extraHeader=Authorization: Bearer abc.def-123", "fetch"},
         "git -c \"http.extraHeader=Authorization: Bearer ***\" fetch"},
        {{"-c", "http.extraHeader=Authorization: abc123"}, "git -c \"http.extraHeader=Authorization:  ***\""},
        {{"ls-remote", "https://h/x?access_token=abc123&keep=1"}, "git ls-remote https://h/x?access_token=***&keep=1"},
        {{"PRIVATE_TOKEN=a", "oauth_token=b", "Auth_Token=c", "AccessToken=d"},
         "git PRIVATE_TOKEN=*** oauth_token=*** Auth_Token=*** AccessToken=***"},
        {{"", "a\tb", "a b"}, "git \"\" a\tb \"a b\""},
        {{}, "git "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(entryWith(c.arguments).commandLine(), c.expected) << c.arguments.join(QLatin1Char('|')).toStdString();
    }
}

// What a run leaves in memory holds no password, and reads as the command line of the run.
TEST(GitTranscriptEntryTest, AFinishedRunKeepsOnlyTheRedactedArguments)
{
    const QStringList arguments{QStringLiteral("clone"), QStringLiteral("--"),
                                QStringLiteral("ssh://jane:s3cret@example.com/team/repo.git"),
                                QStringLiteral("-c"), QStringLiteral("http.extraHeader=Authorization: Bearer abc.def-123"),
                                QStringLiteral("https://h/x?access_token=abc123&keep=1")};
    const GitTranscriptEntry entry = GitTranscriptEntry::finished(QDir::tempPath(), arguments, 128, 2.0, {});
    for (const char *secret : {"s3cret", "abc.def-123", "abc123"})
        EXPECT_FALSE(entry.arguments.join(u' ').contains(QLatin1String(secret))) << secret;
    EXPECT_EQ(entry.commandLine(), entryWith(arguments).commandLine());
}

TEST(GitTranscriptEntryTest, HostingTokensAreReplacedOnlyAsWholeWords)
{
    const QString fineGrained = QStringLiteral("github_pat_") + repeated(QStringLiteral("A_1b"), 6);
    const QString gitlab = QStringLiteral("glpat-") + repeated(QStringLiteral("x-Y_"), 5);
    const QString bitbucket = QStringLiteral("ATBB") + repeated(QStringLiteral("Zz09"), 7);
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {kClassicToken, "***"},
        {"token " + QStringLiteral("gho_") + repeated("k", 16) + " end", "token *** end"},
        {fineGrained, "***"},
        {gitlab, "***"},
        {bitbucket, "***"},
        {"-" + kClassicToken, "-***"},
        // Glued to a word character before or after: not a whole word.
        {"x" + kClassicToken, "x" + kClassicToken},
        {"_" + kClassicToken, "_" + kClassicToken},
        {"9" + kClassicToken, "9" + kClassicToken},
        {kClassicToken + "_", kClassicToken + "_"},
        // Word characters are ICU's: letters of any script count, a superscript digit does not.
        {QString::fromUtf8("é") + kClassicToken, QString::fromUtf8("é") + kClassicToken},
        {QString::fromUtf8("中") + kClassicToken, QString::fromUtf8("中") + kClassicToken},
        {QString::fromUtf8("²") + kClassicToken, QString::fromUtf8("²***")},
        // ICU's \b looks past combining marks and format characters to the character before them.
        {QString::fromUtf8(" \u0301") + kClassicToken, QString::fromUtf8(" \u0301***")},
        {QString::fromUtf8("a\u200B") + kClassicToken, QString::fromUtf8("a\u200B") + kClassicToken},
        {kClassicToken + QString::fromUtf8("\u0301"), kClassicToken + QString::fromUtf8("\u0301")},
        // Too short for its kind.
        {QStringLiteral("ghp_") + repeated("a", 15), QStringLiteral("ghp_") + repeated("a", 15)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitTranscriptEntry::redactCredentials(c.text), c.expected) << c.text.toStdString();
}

TEST(GitTranscriptEntryTest, WhitespaceIsUnicodeWhiteSpace)
{
    // An ideographic space separates the header from its value as a plain space would.
    EXPECT_EQ(GitTranscriptEntry::redactCredentials(QString::fromUtf8("authorization:\u3000Basic dXNlcg==")),
              QString::fromUtf8("authorization:\u3000Basic ***"));
    // A no-break space ends the user information, so there is no "@" to reach: nothing to hide.
    const QString url = QString::fromUtf8("https://user\u00A0name@example.com/");
    EXPECT_EQ(GitTranscriptEntry::redactCredentials(url), url);
}

TEST(GitTranscriptEntryTest, UndecodablePathBytesDoNotStopRedaction)
{
    const QString argument = decodePathBytes("https://jane:pw@example.com/r\xff.git");
    const QString rendered = entryWith({"clone", argument}).commandLine();
    EXPECT_EQ(encodePathBytes(rendered), QByteArray("git clone https://***@example.com/r\xff.git"));
}

TEST(GitTranscriptEntryTest, RunSnippetTagsTrimsRedactsAndCuts)
{
    struct Case {
        QByteArray stderrBytes;
        QString tag;
        QString expected;
    };
    const QString a240 = repeated("a", 240);
    const Case cases[] = {
        {"\n  fatal: unable to access 'https://jane:pw@example.com/r.git/'  \n", "",
         "fatal: unable to access 'https://***@example.com/r.git/'"},
        {"boom", "[timed out] ", "[timed out] boom"},
        {"", "[cancelled] ", "[cancelled] "},
        {"bad \xff byte", "", QString::fromUtf8("bad \uFFFD byte")},
        {repeated("a", 300).toUtf8(), "", a240 + QChar(0x2026)},
        {a240.toUtf8(), "", a240},
        // The tag counts toward the 240.
        {repeated("b", 230).toUtf8(), "[output truncated at 1024 bytes] ",
         ("[output truncated at 1024 bytes] " + repeated("b", 240)).left(240) + QChar(0x2026)},
        // User-perceived characters, not UTF-16 units.
        {repeated(QString::fromUtf8("e\u0301"), 250).toUtf8(), "",
         repeated(QString::fromUtf8("e\u0301"), 240) + QChar(0x2026)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitTranscriptEntry::runSnippet(c.stderrBytes, c.tag), c.expected) << c.stderrBytes.left(60).constData();
}

TEST(GitTranscriptEntryTest, StreamSnippetCutsWithoutEllipsis)
{
    EXPECT_EQ(GitTranscriptEntry::streamSnippet(repeated("z", 300).toUtf8() + "\n"), repeated("z", 240));
    EXPECT_EQ(GitTranscriptEntry::streamSnippet("  remote: " + kClassicToken.toUtf8() + "\n"), "remote: ***");
}

TEST(GitTranscriptStoreTest, KeepsNewestEntriesAndReplaysThemToNewSubscribers)
{
    GitTranscriptStore store(500);
    std::vector<GitTranscriptEntry> recorded;
    for (int i = 1; i <= 600; ++i) {
        recorded.push_back(entryWith({QString::number(i)}));
        store.record(recorded.back());
    }
    const auto snapshot = store.snapshot();
    ASSERT_EQ(snapshot.size(), 500u);
    EXPECT_EQ(snapshot.front(), recorded[100]);
    EXPECT_EQ(snapshot.back(), recorded[599]);

    auto subscription = store.stream();
    for (int i = 100; i < 600; ++i)
        ASSERT_EQ(subscription->next(), recorded[static_cast<std::size_t>(i)]);
    const auto later = entryWith({"later"});
    store.record(later);
    EXPECT_EQ(subscription->next(), later);
}

TEST(GitTranscriptStoreTest, ClearKeepsSubscribersOpen)
{
    GitTranscriptStore store;
    store.record(entryWith({"old"}));
    auto subscription = store.stream();
    ASSERT_EQ(subscription->next()->arguments, QStringList{"old"});
    store.clear();
    EXPECT_TRUE(store.snapshot().empty());
    const auto fresh = entryWith({"new"});
    store.record(fresh);
    EXPECT_EQ(store.snapshot(), std::vector<GitTranscriptEntry>{fresh});
    EXPECT_EQ(subscription->next(), fresh);
}

TEST(GitTranscriptStoreTest, ZeroCapacityStillDelivers)
{
    GitTranscriptStore store(0);
    auto subscription = store.stream();
    const auto entry = entryWith({"status"});
    store.record(entry);
    EXPECT_TRUE(store.snapshot().empty());
    EXPECT_EQ(subscription->next(), entry);
}

TEST(GitTranscriptStoreTest, CancelledOrDroppedSubscribersAreRemoved)
{
    GitTranscriptStore store;
    auto kept = store.stream();
    auto cancelled = store.stream();
    auto dropped = store.stream();
    EXPECT_EQ(store.subscriberCount(), 3);

    CancellationSource source;
    source.cancel();
    EXPECT_EQ(cancelled->next(source.token()), std::nullopt);
    dropped.reset();
    EXPECT_EQ(store.subscriberCount(), 1);

    store.record(entryWith({"after"}));
    EXPECT_EQ(cancelled->next(), std::nullopt);
    EXPECT_EQ(kept->next()->arguments, QStringList{"after"});
}

TEST(GitTranscriptStoreTest, BlockedSubscriberWakesOnCancelAndOnStoreEnd)
{
    auto store = std::make_unique<GitTranscriptStore>();
    auto byToken = store->stream();
    auto byStoreEnd = store->stream();
    CancellationSource source;
    std::optional<GitTranscriptEntry> tokenResult = entryWith({"unset"});
    std::optional<GitTranscriptEntry> endResult = entryWith({"unset"});
    std::thread first([&] { tokenResult = byToken->next(source.token()); });
    std::thread second([&] { endResult = byStoreEnd->next(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    source.cancel();
    first.join();
    EXPECT_EQ(tokenResult, std::nullopt);
    EXPECT_EQ(store->subscriberCount(), 1);
    store.reset();
    second.join();
    EXPECT_EQ(endResult, std::nullopt);
}

TEST(GitTranscriptStoreTest, SubscriberJoiningDuringConcurrentRecordsMissesAndRepeatsNothing)
{
    GitTranscriptStore store(100000);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::atomic<int> started{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                store.record(entryWith({QString::number(t), QString::number(i)}));
                started.fetch_add(1);
            }
        });
    }
    while (started.load() < kThreads * kPerThread / 2)
        std::this_thread::yield();
    auto subscription = store.stream();
    for (auto &producer : producers)
        producer.join();

    const auto all = store.snapshot();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
    for (const GitTranscriptEntry &expected : all)
        ASSERT_EQ(subscription->next(), expected);
}
