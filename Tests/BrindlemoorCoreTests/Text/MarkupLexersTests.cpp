/*
 * Runs short pieces of markup, CSS, JSON and YAML through their lexers and compares the coloured
 * spans with a compact text form. A table row holds the source lines and the expected spans
 * written as kind:text, with | between lines, and some rows add the lexer state left at the end.
 * One parameterized test takes the rows of all four tables. Because state passes from line to
 * line, the rows with several lines also show how comments, strings and blocks continue. Two
 * separate tests cover the YAML number check and a state that YAML does not use itself.
 */
#include "SyntaxTestSupport.h"

#include "Text/YAMLLexer.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using L = SyntaxLanguage;

class MarkupLexersTest : public testing::TestWithParam<LexerCase> {};

TEST_P(MarkupLexersTest, ColoursLines)
{
    expectLexes(GetParam());
}

// An entity name may have up to ten letters: &abcdefghij; is coloured, but the eleven letters of
// &abcdefghijk; are not. A < followed by a blank opens no tag, so "a < b" yields no spans. The
// rows ending in "Mode" stop inside an open construct to check the state handed to the next line.
const LexerCase kMarkup[] = {
    {"attributes", L::markup, lines({"<div class='a' id=b>"}), "kw:div attr:class str:'a' attr:id str:b"},
    {"entities", L::markup, lines({"&amp; &abcdefghij; & &abcdefghijk; &#38;"}),
     "type:&amp; type:&abcdefghij; type:&#38;"},
    {"openTag", L::markup, lines({"<a href=\"x\"", "title='y'>text"}),
     "kw:a attr:href str:\"x\" | attr:title str:'y'"},
    {"openTagMode", L::markup, lines({"<a"}), "kw:a", "markupTag"},
    {"comment", L::markup, lines({"<!-- c", "still --> <b>"}), "com:<!-- c | com:still --> kw:b"},
    {"commentMode", L::markup, lines({"x <!-- c"}), "com:<!-- c", "markupComment"},
    {"cdata", L::markup, lines({"<![CDATA[ x", "y ]]> <i>"}), "str:<![CDATA[ x | str:y ]]> kw:i"},
    {"cdataMode", L::markup, lines({"<![CDATA[ x"}), "str:<![CDATA[ x", "string(]]>,raw)"},
    {"declaration", L::markup, lines({"<!DOCTYPE html> <p>"}), "kw:<!DOCTYPE html> kw:p"},
    {"tagString", L::markup, lines({"<a title=\"one", "two\" b>"}), "kw:a attr:title str:\"one | str:two\" attr:b"},
    {"tagStringMode", L::markup, lines({"<a title=\""}), "kw:a attr:title str:\"", "markupTagString(\")"},
    {"closingAndProcessing", L::markup, lines({"</div><?xml version=\"1.0\"?>"}),
     "kw:div kw:xml attr:version str:\"1.0\""},
    {"lessThanInText", L::markup, lines({"a < b"}), ""},
};

// The same text is coloured by where it stands. #fff is a number in a value inside braces, #333
// outside braces is a type, and so is #abcg, since g is no hex digit. The last number in a row is
// the count of braces still open. Being inside a value does not carry over a line end: in the last
// row c is plain after "b:", yet d on the next line is coloured as a selector.
const LexerCase kCSS[] = {
    {"rule", L::css, lines({"a:hover { color: #fff; margin: -2px 10%; }"}),
     "kw:a attr::hover attr:color num:#fff attr:margin num:-2px num:10%"},
    {"idAcrossLines", L::css, lines({"#main {", "  color: red;"}), "type:#main | attr:color", "normal", 1},
    {"closingAcrossLines", L::css, lines({"p {", "}", "}"}), "kw:p |  | "},
    {"cssNoLineComment", L::css, lines({"a // c"}), "kw:a kw:c"},
    {"scssLineComment", L::scss, lines({"a // c"}), "kw:a com:// c"},
    {"url", L::css, lines({"a { background: url(img.png) }"}), "kw:a attr:background fn:url str:img.png"},
    {"blockComment", L::css, lines({"/* a", "b */ .x {}"}), "com:/* a | com:b */ type:.x"},
    {"blockCommentMode", L::css, lines({"p { /* a"}), "kw:p com:/* a", "blockComment(1)", 1},
    {"atRule", L::css, lines({"@media screen { a { color: red !important } }"}),
     "kw:@media kw:screen kw:a attr:color kw:!important"},
    {"scssVariable", L::scss, lines({"$main-color: #333;"}), "type:$main-color type:#333"},
    {"hexNeedsBoundary", L::css, lines({"a { color: #abcg }"}), "kw:a attr:color type:#abcg"},
    {"selectors", L::css, lines({".btn-primary:first-child::before"}), "type:.btn-primary attr::first-child attr:::before"},
    {"strings", L::css, lines({"a { content: \"x\\\"y\" }"}), "kw:a attr:content str:\"x\\\"y\""},
    {"functionInValue", L::css, lines({"a { width: calc(100% - 2em) }"}), "kw:a attr:width fn:calc num:100% num:2em"},
    {"declarationsInOneLine", L::css, lines({"a { b: c .d #eee; e:f g; x::y .z { h: i:j } k }"}),
     "kw:a attr:b num:#eee attr:e attr::f kw:x attr:::y type:.z attr:h attr:i kw:k"},
    {"valueContinuesOnNextLine", L::css, lines({"a {", "b: c", "d .e; f: #abc"}),
     "kw:a | attr:b | kw:d type:.e attr:f num:#abc", "normal", 1},
};

// A quoted string becomes an attribute when a colon follows it, even after a blank as in 'k' :,
// and a string otherwise. Literals are case-sensitive, so True gets no span while null does.
const LexerCase kJSON[] = {
    {"object", L::json, lines({"{'k' : 1.5e-3, 'v': 'x', 'b': true}"}),
     "attr:'k' num:1.5e-3 attr:'v' str:'x' attr:'b' kw:true"},
    {"literals", L::json, lines({"\"a\": True, \"n\": null, -2"}), "attr:\"a\" attr:\"n\" kw:null num:-2"},
    {"comments", L::json, lines({"/* c", "*/ // d"}), "com:/* c | com:*/ com:// d"},
    {"commentMode", L::json, lines({"1 /* c"}), "num:1 com:/* c", "blockComment(1)"},
    {"unterminated", L::json, lines({"\"abc"}), "str:\"abc"},
    {"escapedQuote", L::json, lines({"\"a\\\"\": 1"}), "attr:\"a\\\"\" num:1"},
};

// A block scalar runs until a line is indented no deeper than its key. In "- a: |" the key sits at
// column 2, so "  b: 2" ends the block. Without a key, a line level with the indicator still
// belongs, as "  y" does. A blank line stays inside the block and gives no span. A # starts a
// comment only after a blank or at the start, which keeps #frag in the URL.
const LexerCase kYAML[] = {
    {"blockScalar", L::yaml, lines({"key: |", "  line one", "  line two", "next: 1"}),
     "attr:key kw:| | str:line one | str:line two | attr:next num:1"},
    {"listItem", L::yaml, lines({"- name: yes"}), "attr:name kw:yes"},
    {"underscoreNumber", L::yaml, lines({"port: 8_080"}), "attr:port num:8_080"},
    {"version", L::yaml, lines({"v: 1.2.3"}), "attr:v str:1.2.3"},
    {"comment", L::yaml, lines({"  # x"}), "com:# x"},
    {"documentMarkers", L::yaml, lines({"---", "--- a: 1", "..."}), "kw:--- | kw:--- attr:a num:1 | kw:..."},
    {"foldedWithComment", L::yaml, lines({"text: >- # fold", "  a", " ", "  b"}),
     "attr:text kw:>- com:# fold | str:a |  | str:b", "yamlBlock(0)"},
    {"nestedBlockEnds", L::yaml, lines({"- a: |", "    x", "  b: 2"}), "attr:a kw:| | str:x | attr:b num:2"},
    {"blockWithoutKey", L::yaml, lines({"  |", "   x", "  y"}), "kw:| | str:x | str:y"},
    {"scalars", L::yaml, lines({"[0x1F, 0xZZ, .inf, -.INF, 1e3, +1, inf, nan, ~, -5, 0x]"}),
     "num:0x1F str:0xZZ num:.inf num:-.INF num:1e3 str:+1 str:inf str:nan kw:~ num:-5 str:0x"},
    {"anchors", L::yaml, lines({"base: &anchor", "other: *anchor"}), "attr:base type:&anchor | attr:other type:*anchor"},
    {"tag", L::yaml, lines({"x: !!str 5"}), "attr:x attr:!!str num:5"},
    {"quotedKey", L::yaml, lines({"\"a b\": 'it''s'"}), "attr:\"a b\" str:'it''s'"},
    {"urlValue", L::yaml, lines({"url: http://x.y/#frag # c"}), "attr:url str:http://x.y/#frag com:# c"},
    {"hashBeforeColon", L::yaml, lines({"a #b: c"}), "str:a com:#b: c"},
    {"notAKey", L::yaml, lines({"a:b"}), "str:a:b"},
    {"pipeInText", L::yaml, lines({"x: |a"}), "attr:x str:|a"},
};

// The four instantiations share one fixture, so each needs its own prefix to keep the generated
// test names apart.
INSTANTIATE_TEST_SUITE_P(Markup, MarkupLexersTest, testing::ValuesIn(kMarkup));
INSTANTIATE_TEST_SUITE_P(CSS, MarkupLexersTest, testing::ValuesIn(kCSS));
INSTANTIATE_TEST_SUITE_P(JSON, MarkupLexersTest, testing::ValuesIn(kJSON));
INSTANTIATE_TEST_SUITE_P(YAML, MarkupLexersTest, testing::ValuesIn(kYAML));

TEST(YAMLLexerTest, PlainNumbersAreDecimalOnly)
{
    // The whole text must be the number, so a blank on either side fails. One side of the point
    // may be empty, as in ".5" and "5.", but not both. An exponent needs digits, and a plus sign
    // is accepted only there: "1E+5" passes and "+1" does not.
    const struct {
        const char *text;
        bool number;
    } cases[] = {
        {"1", true},     {"-1.5", true}, {".5", true},   {"5.", true},    {"1e5", true},  {"1E+5", true},
        {"8_080", true}, {"1_e5", true}, {"+1", false},  {"inf", false},  {"nan", false}, {"0x1p3", false},
        {"", false},     {"_", false},   {"-", false},   {".", false},    {"1e", false},  {"1.2.3", false},
        {" 1", false},   {"1 ", false},  {"e5", false},  {"1e5.0", false},
    };
    for (const auto &row : cases)
        EXPECT_EQ(YAMLLexer::isPlainNumber(QString::fromUtf8(row.text)), row.number) << row.text;
}

TEST(YAMLLexerTest, ForeignModeBecomesNormal)
{
    // A block comment state can arrive from another language's lexer. YAML has no such mode, so
    // the line must be lexed as if from the start instead of being swallowed as a comment.
    const SyntaxLexerState state{SyntaxLexerState::BlockComment{1}, 0};
    const TokenizedLine lexed = FastNativeSyntaxHighlighter::tokenizeLine(u"a: 1", SyntaxLanguage::yaml, state, 100);
    EXPECT_EQ(describeSpans(QStringLiteral("a: 1"), lexed.tokens), "attr:a num:1");
    EXPECT_EQ(lexed.state, SyntaxLexerState::initial());
}

} // namespace
