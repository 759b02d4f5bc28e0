// Lines of a million units built from one construct repeated, such as minified files hold. A lexer
// that scans again from each position (or recurses once per nesting level) takes minutes on them or
// runs out of stack; a linear one takes milliseconds. The deadline is generous, so only a real
// stall trips it.

#include "SyntaxTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

using L = SyntaxLanguage;

constexpr qsizetype kUnits = 1'000'000;
constexpr auto kDeadline = 30s;

struct LongLine {
    const char *name;
    SyntaxLanguage language;
    const char *head; // once at the start
    const char *piece; // repeated up to a million units
    const char *tail = ""; // once at the end
    qsizetype headUnits = 0; // when set, the head is repeated up to this many units
};

void PrintTo(const LongLine &row, std::ostream *os)
{
    *os << row.name;
}

QString build(const LongLine &row)
{
    const QString piece = QString::fromUtf8(row.piece);
    const QString head = QString::fromUtf8(row.head);
    QString line = head;
    line.reserve(kUnits + line.size() + 16);
    while (line.size() < row.headUnits)
        line += head;
    while (line.size() < kUnits)
        line += piece;
    return line + QString::fromUtf8(row.tail);
}

// Lexes on a thread of its own, so a stall fails at the deadline instead of hanging the run; a
// stalled thread is left behind holding everything it uses.
std::optional<TokenizedLine> lexWithin(const QString &line, SyntaxLanguage language)
{
    auto promise = std::make_shared<std::promise<TokenizedLine>>();
    std::future<TokenizedLine> done = promise->get_future();
    std::thread worker([promise, line, language] {
        promise->set_value(FastNativeSyntaxHighlighter::tokenizeLine(line, language, SyntaxLexerState::initial(),
                                                                     std::numeric_limits<qint64>::max()));
    });
    if (done.wait_for(kDeadline) != std::future_status::ready) {
        worker.detach();
        return std::nullopt;
    }
    worker.join();
    return done.get();
}

class LongLineTest : public testing::TestWithParam<LongLine> {};

TEST_P(LongLineTest, LexesInLinearTime)
{
    const QString line = build(GetParam());
    const std::optional<TokenizedLine> lexed = lexWithin(line, GetParam().language);
    ASSERT_TRUE(lexed) << "still lexing after " << kDeadline.count() << " s";
    EXPECT_TRUE(spansAreWellFormed(line, lexed->tokens));
}

const LongLine kCode[] = {
    {"swiftHashRun", L::swift, "", "#"},
    {"swiftHashRunBeforeQuote", L::swift, "", "#", "\"x"},
    {"swiftRawStringOpeners", L::swift, "", "#\""},
    {"swiftNestedComments", L::swift, "", "/*"},
    {"templateOpeners", L::typeScript, "", "`${"},
    {"templateInterpolationOpeners", L::typeScript, "`", "${`"},
    {"balancedTemplates", L::typeScript, "", "`${", "}`"},
    {"interpolationsAfterBlanks", L::typeScript, " ", "`${}", "", kUnits / 2},
    {"typeScriptQuotes", L::typeScript, "", "'\\"},
    {"pythonTripleQuotes", L::python, "", "'''"},
    {"pythonPrefixes", L::python, "", "rb"},
    {"rustRawHashes", L::rust, "r", "#"},
    {"rustAttributes", L::rust, "", "#["},
    {"rustQuotes", L::rust, "", "'"},
    {"cRawStrings", L::cFamily, "", "R\"("},
    {"cIncludeWithoutCloser", L::cFamily, "#include ", "<"},
    {"goBackQuotes", L::go, "", "`\\"},
    {"shellVariables", L::shell, "", "${"},
    {"shellHeredocs", L::shell, "", "<< "},
    {"shellAnsiQuotes", L::shell, "", "$'"},
    {"sqlQuotes", L::sql, "", "''"},
    {"sqlVariables", L::sql, "", "@@"},
    {"backslashes", L::genericCLike, "\"", "\\"},
    {"rubyHashes", L::genericScript, "", "#"},
};

const LongLine kMarkupAndData[] = {
    {"markupOpeners", L::markup, "", "<"},
    {"markupTags", L::markup, "", "<a "},
    {"markupDeclarations", L::markup, "", "<!"},
    {"markupCommentOpeners", L::markup, "", "<!--"},
    {"markupEntities", L::markup, "", "&a"},
    {"markupAttributeQuotes", L::markup, "<a ", "b='"},
    {"cssWordsInBlock", L::css, "a{", "b "},
    {"cssColonsInBlock", L::css, "a{", ":"},
    {"cssDoubleColonsInBlock", L::css, "a{", "::"},
    {"cssDeclarationsInBlock", L::css, "a{", "b: c "},
    {"cssColoursInBlock", L::css, "a{b:", "#fff "},
    {"cssClassesInBlock", L::css, "a{", ".b"},
    {"cssUrls", L::css, "a{b:", "url("},
    {"cssCommentOpeners", L::css, "", "/*"},
    {"scssVariablesInBlock", L::scss, "a{", "$b "},
    {"jsonQuotes", L::json, "", "\""},
    {"jsonKeys", L::json, "{", "'a': "},
    {"jsonCommentOpeners", L::json, "", "/*"},
    {"yamlListMarkers", L::yaml, "", "- "},
    {"yamlKeys", L::yaml, "", "a: "},
    {"yamlQuotes", L::yaml, "a: ", "'"},
    {"yamlIndicators", L::yaml, "a: ", "| "},
    {"yamlAnchors", L::yaml, "a: ", "&b "},
};

INSTANTIATE_TEST_SUITE_P(Code, LongLineTest, testing::ValuesIn(kCode));
INSTANTIATE_TEST_SUITE_P(MarkupAndData, LongLineTest, testing::ValuesIn(kMarkupAndData));

} // namespace
