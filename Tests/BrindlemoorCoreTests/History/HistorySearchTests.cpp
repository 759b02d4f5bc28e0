/*
 * Checks how the text typed into the history search becomes a scope and a term, and what that
 * query then hands to git: log options, pathspecs or a hash prefix. Parsing runs through a table
 * of inputs, while the tests after it build HistorySearchQuery directly, so a fault in the parser
 * does not spread to them. The last tests pin the scope tables, the raw and JSON forms of a scope,
 * and how a HistoryCursor merges its two lists into starting points.
 */
#include "History/HistorySearch.h"

#include <gtest/gtest.h>

#include <QJsonValue>

using namespace brindlemoor;

namespace {

using S = HistorySearchScope;

// An expected value of nullopt stands for text that leaves no term to search for.
struct SearchParseCase {
    const char *text;
    S defaultScope;
    std::optional<HistorySearchQuery> expected;
};

} // namespace

TEST(HistorySearchQueryTest, ParsesPrefixesTermsAndDefaults)
{
    const auto query = [](S scope, const char *term) { return HistorySearchQuery{scope, QString::fromUtf8(term)}; };
    // Word prefixes match in any case, but the dash forms do not: "-G ^int " becomes a regex
    // search for "^int", while "-g x" stays whole as a term in the default scope. The term is
    // trimmed and keeps its own case. A prefix with nothing after it, such as "commit:", gives
    // nullopt and does not fall back to a search in the default scope.
    const SearchParseCase cases[] = {
        {"  msg: fix crash  ", S::author, query(S::message, "fix crash")},
        {"MESSAGE:Fix", S::path, query(S::message, "Fix")},
        {"By:\tAda Lovelace\t", S::message, query(S::author, "Ada Lovelace")},
        {"file:src/*.c", S::message, query(S::path, "src/*.c")},
        {"commit:ABC", S::message, query(S::hash, "ABC")},
        {"-s foo", S::message, query(S::message, "-s foo")},
        {"-Sfoo", S::message, query(S::pickaxe, "foo")},
        {"-G ^int ", S::message, query(S::regex, "^int")},
        {"-g x", S::hash, query(S::hash, "-g x")},
        {"pickaxe: needle", S::message, query(S::pickaxe, "needle")},
        {"plain words", S::author, query(S::author, "plain words")},
        {"\n  code:x\n", S::message, query(S::pickaxe, "x")},
        {"commit:", S::message, std::nullopt},
        {"author:   \t", S::message, std::nullopt},
        {"   \n\t ", S::message, std::nullopt},
        {"", S::message, std::nullopt},
    };
    for (const SearchParseCase &c : cases)
        EXPECT_EQ(HistorySearchQuery::parse(QString::fromUtf8(c.text), c.defaultScope), c.expected) << c.text;
}

TEST(HistorySearchQueryTest, LogOptionsPerScope)
{
    const QString term = QStringLiteral("a b");
    // Message and author terms are matched as fixed strings without regard to case. The term with
    // its space stays inside a single list element, so it needs no quoting.
    EXPECT_EQ((HistorySearchQuery{S::message, term}.logOptions()),
              (QStringList{"--regexp-ignore-case", "--fixed-strings", "--grep=a b"}));
    EXPECT_EQ((HistorySearchQuery{S::author, term}.logOptions()),
              (QStringList{"--regexp-ignore-case", "--fixed-strings", "--author=a b"}));
    // Path and hash searches add nothing here; their terms travel through pathspecs() and
    // oidPrefix().
    EXPECT_TRUE((HistorySearchQuery{S::path, term}.logOptions().isEmpty()));
    EXPECT_TRUE((HistorySearchQuery{S::hash, term}.logOptions().isEmpty()));
    // The option and its term are two separate elements, unlike the joined --grep= form.
    EXPECT_EQ((HistorySearchQuery{S::pickaxe, term}.logOptions()), (QStringList{"-S", "a b"}));
    EXPECT_EQ((HistorySearchQuery{S::regex, term}.logOptions()), (QStringList{"-G", "a b"}));
}

TEST(HistorySearchQueryTest, PathspecsAndGlobs)
{
    const HistorySearchQuery plain{S::path, QStringLiteral("src/main.c")};
    EXPECT_EQ(plain.pathspecs(), QStringList{"src/main.c"});
    EXPECT_FALSE(plain.usesGlobPathspec());
    // One of *, ? or [ is enough to turn a path into a glob. The :(top,glob) magic makes git match
    // from the root of the working tree.
    for (const char *glob : {"src/*.c", "a?.txt", "[ab].c"}) {
        const HistorySearchQuery query{S::path, QString::fromUtf8(glob)};
        EXPECT_TRUE(query.usesGlobPathspec()) << glob;
        EXPECT_EQ(query.pathspecs(), QStringList{QStringLiteral(":(top,glob)") + QString::fromUtf8(glob)});
    }
    // Wildcards count only in the path scope, so "*.c" as a message term yields no pathspec.
    const HistorySearchQuery message{S::message, QStringLiteral("*.c")};
    EXPECT_TRUE(message.pathspecs().isEmpty());
    EXPECT_FALSE(message.usesGlobPathspec());
}

TEST(HistorySearchQueryTest, HashPrefix)
{
    // The prefix comes back in lower case, whatever was typed.
    EXPECT_EQ((HistorySearchQuery{S::hash, "ABC123"}.oidPrefix()), QStringLiteral("abc123"));
    // Sixty-four digits is the longest prefix accepted; one more, as tested below, gives nullopt.
    EXPECT_EQ((HistorySearchQuery{S::hash, QString(64, QLatin1Char('f'))}.oidPrefix()), QString(64, QLatin1Char('f')));
    EXPECT_EQ((HistorySearchQuery{S::hash, "xyz"}.oidPrefix()), std::nullopt);
    EXPECT_EQ((HistorySearchQuery{S::hash, ""}.oidPrefix()), std::nullopt);
    EXPECT_EQ((HistorySearchQuery{S::hash, QString(65, QLatin1Char('a'))}.oidPrefix()), std::nullopt);
    // "abc" is valid hexadecimal, yet a query outside the hash scope has no prefix.
    EXPECT_EQ((HistorySearchQuery{S::message, "abc"}.oidPrefix()), std::nullopt);
}

TEST(HistorySearchScopeTest, TablesRawValuesAndCoding)
{
    const auto &prefixes = historySearchPrefixes();
    ASSERT_EQ(prefixes.size(), 14);
    // The position in the table is pinned too, so inserting a prefix before this one breaks the
    // test.
    EXPECT_EQ(prefixes[10], (std::pair<QString, S>{QStringLiteral("-S"), S::pickaxe}));
    EXPECT_EQ(queryPrefixes(S::hash), (QStringList{"hash:", "sha:", "commit:"}));
    EXPECT_EQ(allHistorySearchScopes().front(), S::message);
    EXPECT_EQ(allHistorySearchScopes().back(), S::regex);
    EXPECT_EQ(title(S::path), QStringLiteral("File Path"));
    EXPECT_EQ(placeholder(S::message), QStringLiteral("Search Message (author: path: code:)"));

    for (const S scope : allHistorySearchScopes()) {
        // The round trip runs over the full list of scopes, so a scope added there without a
        // matching raw value fails here.
        EXPECT_EQ(historySearchScopeFromRawValue(rawValue(scope)), scope);
        EXPECT_EQ(historySearchScopeFromJson(historySearchScopeToJson(scope)), scope);
    }
    EXPECT_EQ(historySearchScopeFromRawValue(u"pickaxe"), S::pickaxe);
    // Raw values are matched exactly by case, unlike the typed prefixes. The lookup answers
    // nullopt, whereas the JSON reader below throws.
    EXPECT_EQ(historySearchScopeFromRawValue(u"Pickaxe"), std::nullopt);
    EXPECT_THROW((void)historySearchScopeFromJson(QJsonValue(QStringLiteral("Pickaxe"))),
                 HistorySearchScopeDecodingError);
    EXPECT_THROW((void)historySearchScopeFromJson(QJsonValue(3)), HistorySearchScopeDecodingError);
}

TEST(HistoryCursorTest, StartingPointsKeepFirstOccurrence)
{
    const HistoryCursor cursor{{"b", "c", "a"}, {"a", "b"}};
    // The second list goes first, then whatever the first list adds: a, b, then b is skipped, c is
    // added and a is skipped.
    EXPECT_EQ(cursor.startingPoints(), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(cursor.isExhausted());
    const HistoryCursor empty{};
    EXPECT_TRUE(empty.isExhausted());
    EXPECT_TRUE(empty.startingPoints().isEmpty());
    // An entry in either list keeps the cursor from being exhausted.
    EXPECT_FALSE((HistoryCursor{{}, {"x"}}.isExhausted()));
    // Equality looks at order as well as content.
    EXPECT_NE((HistoryCursor{{"a", "b"}, {}}), (HistoryCursor{{"b", "a"}, {}}));
}
