#include "Text/FuzzyMatcher.h"

#include <gtest/gtest.h>

#include <iterator>
#include <thread>

using namespace brindlemoor;
namespace M = brindlemoor::FuzzyMatcher;

namespace {

std::optional<qint64> score(const char *query, const char *title, const char *subtitle = "",
                            const QStringList &keywords = {})
{
    return M::score(QString::fromUtf8(query), QString::fromUtf8(title), QString::fromUtf8(subtitle), keywords);
}

struct WorkedExample {
    const char *query;
    const char *title;
    const char *subtitle;
    QStringList keywords;
    std::optional<qint64> expected;
};

const WorkedExample kWorkedExamples[] = {
        {"", "anything", "", {}, 0},
        {" \t\n ", "anything", "", {}, 0},
        {"fetch", "fetch", "", {}, 1020},
        {"fe", "fetch", "", {}, 667},
        {"FETCH", "Fetch", "", {}, 1020},
        {"repo", "open repository", "", {}, 326},
        {"op re", "open repository", "", {}, 731},
        {"pr", "Pull Request", "", {}, 320},
        {"ftch", "fetch", "", {}, 295},
        {"fecth", "fetch", "", {}, 265},
        {"main", "Checkout", "branch main", {}, 292},
        {"push", "Fetch", "", {QStringLiteral("push"), QStringLiteral("remote")}, 465},
        {"zz", "fetch", "", {}, std::nullopt},
        {"fetch zz", "fetch", "", {}, std::nullopt},
        // The subtitle never matches through initials, subsequences or typos.
        {"bm", "Checkout", "branch main", {}, std::nullopt},
        {"brnch", "Checkout", "branch main", {}, std::nullopt},
};

TEST(FuzzyMatcherTest, WorkedExamples)
{
    for (const auto &row : kWorkedExamples)
        EXPECT_EQ(M::score(QString::fromUtf8(row.query), QString::fromUtf8(row.title), QString::fromUtf8(row.subtitle),
                           row.keywords),
                  row.expected)
            << row.query << " / " << row.title;
}

TEST(FuzzyMatcherTest, EntriesPreparedTogetherScoreAsAloneForEveryQuery)
{
    M::PreparedEntries entries;
    for (const auto &row : kWorkedExamples)
        entries.append(QString::fromUtf8(row.title), QString::fromUtf8(row.subtitle), row.keywords);
    ASSERT_EQ(entries.size(), qsizetype(std::size(kWorkedExamples)));
    // Each query in turn against the whole list: nothing of one query or entry leaks into the next.
    for (const auto &row : kWorkedExamples) {
        const M::PreparedQuery query(QString::fromUtf8(row.query));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const WorkedExample &entry = kWorkedExamples[i];
            EXPECT_EQ(entries.score(query, i), M::score(QString::fromUtf8(row.query), QString::fromUtf8(entry.title),
                                                      QString::fromUtf8(entry.subtitle), entry.keywords))
                << row.query << " / " << entry.title;
            if (&entry == &row) {
                EXPECT_EQ(entries.score(query, i), row.expected) << row.query << " / " << entry.title;
            }
        }
    }
}

TEST(FuzzyMatcherTest, CharactersOfSeveralCodePointsMatchAcrossThreads)
{
    // "é" written as "e" and a combining accent, prepared on another thread than the query, after
    // this thread has met another such character.
    EXPECT_EQ(M::score(QStringLiteral("o\u0308"), QStringLiteral("o\u0308")), 120 + 400 + 500);
    M::PreparedEntries entries;
    std::thread([&] { entries.append(QStringLiteral("Caf\u0065\u0301 menu")); }).join();
    EXPECT_EQ(entries.score(M::PreparedQuery(QStringLiteral("caf\u0065\u0301")), 0), 120 + 300 - 5 + 250);
    EXPECT_FALSE(entries.score(M::PreparedQuery(QStringLiteral("cafe")), 0) == 120 + 300 - 5 + 250);
}

TEST(FuzzyMatcherTest, SingleTokenRules)
{
    const struct {
        const char *token;
        const char *target;
        bool allow;
        std::optional<qint64> expected;
    } cases[] = {
        {"", "x", true, std::nullopt},
        {"x", "", true, std::nullopt},
        {"abc", "abc", true, 400},
        {"ab", "ab" "cdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", true, 260}, // extra length capped at 40
        {"repo", "open the repo", true, 264},                      // third word equals: 280 - 16
        {"repo", "a b c d e repo", true, 250},                     // word penalty capped at 30
        {"rep", "open the repository", true, 220 - 16 - 7},        // third word starts with it
        {"epo", "open repository", true, 170 - 12},                // substring at character 6
        {"tory", "abcdefghijklmnopqrstuvwxyzrepository", true, 120}, // position penalty capped at 50
        {"gs", "git status", true, 200},                           // initials start with the token
        {"st", "git status", true, 220 - 8 - 4},                   // a word prefix wins over initials
        {"cs", "git commit status", true, 165},                    // initials contain it
        {"gs", "git status", false, std::nullopt},
        {"fcth", "fetch", false, std::nullopt},
        {"stauts", "git stauts", true, 280 - 8},
        {"sttaus", "git status", true, 145 - 6},   // one transposition on the second word
        {"stxtys", "git status", true, 95 - 6},   // two substitutions on a token of six
        {"satus", "status", true, 205},            // an in-order subsequence comes before typos
        {"stbtus", "status", true, 145},
        {"stat", "git sttaus", true, 130 - 6},     // a typo in the prefix of a longer word
        {"ab", "ba", true, std::nullopt},          // no typo search for tokens of two characters
        // A typo may leave out as many token characters as it allows edits, a repeated one counting
        // each time.
        {"abcd", "abxd", true, 145},
        {"abcdef", "abcdxy", true, 95},
        {"aabcde", "bbbcde", true, 95},
        {"abca", "xbcx", true, std::nullopt},
    };
    for (const auto &row : cases)
        EXPECT_EQ(M::scoreSingleToken(QString::fromUtf8(row.token), QString::fromUtf8(row.target), 0, row.allow),
                  row.expected)
            << row.token << " / " << row.target;
}

TEST(FuzzyMatcherTest, SubsequenceScores)
{
    EXPECT_EQ(M::subsequenceScore(u"ftch", u"fetch"), 175);
    EXPECT_FALSE(M::subsequenceScore(u"hf", u"fetch"));
    // Word starts score 22 more; the length penalty stops at 60.
    EXPECT_EQ(M::subsequenceScore(u"fb", u"foo-bar"), 12 + 22 + 12 + 22 + 70 - 5);
    EXPECT_EQ(M::subsequenceScore(u"az", QStringLiteral("a") + QString(100, QLatin1Char('x')) + QStringLiteral("z")), 12 + 22 + 12 + 70 - 60);
    EXPECT_EQ(M::subsequenceScore(u"xz", QStringLiteral("y") + QString(100, QLatin1Char('x')) + QStringLiteral("yz")), 12 + 12 + 70 - 60);
}

TEST(FuzzyMatcherTest, DamerauLevenshtein)
{
    const struct {
        const char16_t *a;
        const char16_t *b;
        qint64 maxDistance;
        qint64 expected;
    } cases[] = {
        {u"fecth", u"fetch", 1, 1}, {u"abc", u"abc", 1, 0},   {u"", u"ab", 2, 2},      {u"ab", u"", 2, 2},
        {u"abc", u"abcdef", 1, 2},  {u"ca", u"abc", 3, 3},    {u"kitten", u"sitting", 3, 3},
        {u"abcd", u"wxyz", 1, 2},   {u"ab", u"ba", 1, 1},
        // 64 characters fill a machine word; longer ones take the table.
        {u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_",
         u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-", 2, 1},
        {u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_+=()",
         u"bacdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_+=)", 2, 2},
    };
    for (const auto &row : cases)
        EXPECT_EQ(M::damerauLevenshtein(row.a, row.b, row.maxDistance), row.expected)
            << QString::fromUtf16(row.a).toStdString() << " / " << QString::fromUtf16(row.b).toStdString();
}

TEST(FuzzyMatcherTest, ComparesCharactersNotUnits)
{
    // "e" followed by a combining accent is one character: "é" is no prefix hit for "e".
    EXPECT_EQ(M::scoreSingleToken(u"e\u0301", u"e\u0301t\u00e9", 0, false), 300 - 2);
    EXPECT_FALSE(M::scoreSingleToken(u"e", u"e\u0301", 0, false));
    // An emoji outside the basic plane counts as one character in the length penalty.
    EXPECT_EQ(M::scoreSingleToken(u"a", u"a\U0001F600", 0, false), 300 - 1);
    EXPECT_EQ(score("\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9"), 120 + 400 + 500);
}

} // namespace
