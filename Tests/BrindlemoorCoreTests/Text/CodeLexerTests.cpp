/*
 * Runs the lexer over short snippets and compares the coloured spans, written out as text, with
 * the expected ones. Each table entry gives a name, the language, the input lines, the expected
 * spans and, for some, the mode left after the last line. Spans read kind:text, a | parts one line
 * from the next, and uncoloured text is left out, so an empty expectation means that nothing was
 * coloured. The tables feed one parameterised test, while the tests at the end call tokenizeLine()
 * directly to choose the starting state.
 */
#include "SyntaxTestSupport.h"

#include "Text/CodeLexer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using L = SyntaxLanguage;

// No name generator is given to the instantiations below, so gtest numbers the cases by position:
// one inserted in the middle of a table renumbers those after it.
class CodeLexerTest : public testing::TestWithParam<LexerCase> {};

TEST_P(CodeLexerTest, ColoursLines)
{
    expectLexes(GetParam());
}

const LexerCase kSwift[] = {
    {"lineComment", L::swift, lines({"let x = 1 // note"}), "kw:let num:1 com:// note"},
    {"attribute", L::swift, lines({"@MainActor final class"}), "attr:@MainActor kw:final kw:class"},
    {"poundKeyword", L::swift, lines({"#if DEBUG"}), "kw:#if type:DEBUG"},
    {"callAndType", L::swift, lines({"Foo() Foo bar()"}), "fn:Foo type:Foo fn:bar"},
    {"nestedOpen", L::swift, lines({"/* a /* b */ c"}), "com:/* a /* b */ c", "blockComment(1)"},
    {"nestedClosed", L::swift, lines({"/* a /* b", "c */ */ let"}), "com:/* a /* b | com:c */ */ kw:let"},
    {"nestedDepth", L::swift, lines({"/* a /* b /* c"}), "com:/* a /* b /* c", "blockComment(3)"},
    {"rawString", L::swift, lines({"x = #\"a\"b\"# y"}), "str:#\"a\"b\"#"},
    {"rawMultiLine", L::swift, lines({"s = ##\"\"\"", "text \"\"\"# no", "end \"\"\"## let"}),
     "str:##\"\"\" | str:text \"\"\"# no | str:end \"\"\"## kw:let"},
    {"rawOpenMode", L::swift, lines({"##\"\"\""}), "str:##\"\"\"", "string(\"\"\"##,raw)"},
    {"tripleString", L::swift, lines({"let s = \"\"\"", "body \\\"\"\" still", "\"\"\""}),
     "kw:let str:\"\"\" | str:body \\\"\"\" still | str:\"\"\""},
    {"singleQuoteIsPunctuation", L::swift, lines({"'a' 1"}), "num:1"},
    {"stringEscape", L::swift, lines({"\"a\\\"b\" 2"}), "str:\"a\\\"b\" num:2"},
    {"unterminatedString", L::swift, lines({"\"abc", "next"}), "str:\"abc | "},
    {"continuedString", L::swift, lines({"\"abc\\", "def\" 1"}), "str:\"abc\\ | str:def\" num:1"},
    {"hashRuns", L::swift, lines({"### ##if ##\"a\"## #"}), "kw:#if str:##\"a\"##"},
};

// Prefix letters such as f, rb and u belong to the string span, and the {x} of an f-string is not
// split out. A word that merely begins with such a letter, like bar, is still a word. A triple
// quote stays open over lines until the same three quotes return.
const LexerCase kPython[] = {
    {"fString", L::python, lines({"f'{x}' rb'x' u\"y\""}), "str:f'{x}' str:rb'x' str:u\"y\""},
    {"tripleSingle", L::python, lines({"x = '''"}), "str:'''", "string(''')"},
    {"tripleAcross", L::python, lines({"doc = \"\"\"one", "two\"\"\" # c"}), "str:\"\"\"one | str:two\"\"\" com:# c"},
    {"prefixedTriple", L::python, lines({"r\"\"\"a", "b\"\"\""}), "str:r\"\"\"a | str:b\"\"\""},
    {"comment", L::python, lines({"# note"}), "com:# note"},
    {"decorator", L::python, lines({"@app.route('/')"}), "attr:@app.route str:'/'"},
    {"words", L::python, lines({"def f(self) -> None: return int"}), "kw:def fn:f kw:self kw:None kw:return type:int"},
    {"notPrefix", L::python, lines({"bar(1)"}), "fn:bar num:1"},
};

// The ${ and } of an interpolation belong to the string spans around it, and the code between them
// is coloured as usual. Braces inside are counted, so the } of {a: 1} does not end the
// interpolation. Closing an inner template returns to the outer one, which may still be open on
// the next line, as in nestedTemplateOpen. A $ is part of a word, hence fn:$el.
const LexerCase kTypeScript[] = {
    {"template", L::typeScript, lines({"`a ${b + 1} c`"}), "str:`a ${ num:1 str:} c`"},
    {"templateOpen", L::typeScript, lines({"x = `abc", "def` + 1"}), "str:`abc | str:def` num:1"},
    {"templateOpenMode", L::typeScript, lines({"`abc"}), "str:`abc", "template"},
    {"nestedBraces", L::typeScript, lines({"`${ {a: 1} }`"}), "str:`${ num:1 str:}`"},
    {"nestedTemplates", L::typeScript, lines({"`a${`b${1}c`}d` 2"}), "str:`a${ str:`b${ num:1 str:}c` str:}d` num:2"},
    {"nestedTemplateOpen", L::typeScript, lines({"`a${`b${1}c`", "d` 2"}),
     "str:`a${ str:`b${ num:1 str:}c` | str:d` num:2"},
    {"interpolationAfterBlanks", L::typeScript, lines({"   `${x}` `${f(1)}`"}), "str:`${ str:}` str:`${ fn:f num:1 str:}`"},
    {"dollarWord", L::typeScript, lines({"$el.on()"}), "fn:on"},
    {"dollarCall", L::typeScript, lines({"$el()"}), "fn:$el"},
    {"types", L::typeScript, lines({"const n: number = null"}), "kw:const type:number kw:null"},
    {"singleQuotes", L::typeScript, lines({"'a' + \"b\""}), "str:'a' str:\"b\""},
};

// A quote opens a character only if a closing one fits: 'x' is a string, while the 'a of a
// reference is a lifetime, coloured attr. The ! joins the name in println! but not in a!=b. An
// attribute runs to its matching bracket, so the ] of x[1] does not end it. Unlike in Swift, a
// plain string goes on over the line end without a backslash.
const LexerCase kRust[] = {
    {"lifetime", L::rust, lines({"fn f<'a>(x: &'a str)"}), "kw:fn attr:'a attr:'a type:str"},
    {"chars", L::rust, lines({"'x' '\\n' '\\u{1F600}'"}), "str:'x' str:'\\n' str:'\\u{1F600}'"},
    {"rawString", L::rust, lines({"r#\"x\"# r\"y\""}), "str:r#\"x\"# str:r\"y\""},
    {"byteString", L::rust, lines({"b\"ab\" b'c' br\"d\""}), "str:b\"ab\" str:b'c' str:br\"d\""},
    {"rawOpen", L::rust, lines({"r##\"one", "two\"# \"## 1"}), "str:r##\"one | str:two\"# \"## num:1"},
    {"rawOpenMode", L::rust, lines({"r##\"one"}), "str:r##\"one", "string(\"##,raw)"},
    {"spanningString", L::rust, lines({"\"one", "two\""}), "str:\"one | str:two\""},
    {"macro", L::rust, lines({"println!(\"{}\", x)"}), "fn:println! str:\"{}\""},
    {"notMacro", L::rust, lines({"a!=b"}), ""},
    {"attribute", L::rust, lines({"#[derive(Debug)] struct"}), "attr:#[derive(Debug)] kw:struct"},
    {"innerAttribute", L::rust, lines({"#![allow(x[1])]"}), "attr:#![allow(x[1])]"},
    {"rawIdentifier", L::rust, lines({"r#type"}), "kw:type"},
    {"number", L::rust, lines({"10u32 + 1_000"}), "num:10u32 num:1_000"},
    {"nestedComment", L::rust, lines({"/* /* */ still */ x"}), "com:/* /* */ still */"},
};

// A backtick string is raw and runs over line ends, so its mode must be carried along; an unclosed
// single quote colours the rest of its line.
const LexerCase kGo[] = {
    {"rawString", L::go, lines({"s := `one", "two` + 'x'"}), "str:`one | str:two` str:'x'"},
    {"rawStringMode", L::go, lines({"`one"}), "str:`one", "string(`,raw)"},
    {"words", L::go, lines({"func main() { var x int }"}), "kw:func fn:main kw:var type:int"},
    {"unterminatedChar", L::go, lines({"'ab"}), "str:'ab"},
};

// A # starts a directive only as the first non-blank of a line, and the blanks after it join the
// span, as in "#  import". A raw string ends at ) plus its delimiter plus a quote, so R"d(one
// leaves a mode that waits for )d". With a delimiter of 18 characters the R is read as a word and
// an ordinary string follows.
const LexerCase kCFamily[] = {
    {"include", L::cFamily, lines({"#include <stdio.h>"}), "attr:#include str:<stdio.h>"},
    {"includeQuoted", L::cFamily, lines({"  #  import \"a.h\""}), "attr:#  import str:\"a.h\""},
    {"directive", L::cFamily, lines({"#define MAX 10"}), "attr:#define type:MAX num:10"},
    {"hashNotFirst", L::cFamily, lines({"x = a # b"}), ""},
    {"rawString", L::cFamily, lines({"R\"x(a)x\" u8R\"(b)\""}), "str:R\"x(a)x\" str:u8R\"(b)\""},
    {"rawOpen", L::cFamily, lines({"LR\"d(one", "two)d\" 1"}), "str:LR\"d(one | str:two)d\" num:1"},
    {"rawOpenMode", L::cFamily, lines({"R\"d(one"}), "str:R\"d(one", "string()d\",raw)"},
    {"rawDelimiterTooLong", L::cFamily, lines({"R\"123456789012345678(x)123456789012345678\""}),
     "type:R str:\"123456789012345678(x)123456789012345678\""},
    {"rawDelimiterLongest", L::cFamily, lines({"R\"12345678901234567(x)12345678901234567\""}),
     "str:R\"12345678901234567(x)12345678901234567\""},
    {"directiveKeyword", L::cFamily, lines({"@interface Foo"}), "kw:@interface type:Foo"},
    {"atString", L::cFamily, lines({"@\"name\""}), "str:@\"name\""},
    {"char", L::cFamily, lines({"'\\'' 'a'"}), "str:'\\'' str:'a'"},
    {"words", L::cFamily, lines({"static int size_t nullptr"}), "kw:static type:int type:size_t kw:nullptr"},
    {"blockComment", L::cFamily, lines({"a /* b", "c */ d"}), "com:/* b | com:c */"},
};

// A # opens a comment only at the start of a word, so a#b stays plain while "a #b" and "x;# c" do
// not. After <<- a tab may precede the closing word, and the tab is left out of its span. <<<
// opens no heredoc, so the next line is normal code. With two heredocs on a line the mode keeps
// the last one. Inner braces are counted, which keeps ${a:-${b}} in one span.
const LexerCase kShell[] = {
    {"variables", L::shell, lines({"echo $HOME ${x} $1 $@"}), "fn:echo type:$HOME type:${x} type:$1 type:$@"},
    {"hashInWord", L::shell, lines({"a#b"}), ""},
    {"hashComment", L::shell, lines({"a #b"}), "com:#b"},
    {"hashAfterSemicolon", L::shell, lines({"x;# c"}), "com:# c"},
    {"heredoc", L::shell, lines({"cat <<-'EOF'", "\tbody $x", "\tEOF", "echo"}),
     "attr:<<-'EOF' | str:\tbody $x | attr:EOF | fn:echo"},
    {"heredocPending", L::shell, lines({"cat <<END"}), "attr:<<END", "heredoc(END)"},
    {"heredocNoStrip", L::shell, lines({"cat <<END", "\tEND", "END  "}), "attr:<<END | attr:\tEND | "},
    {"hereString", L::shell, lines({"cat <<<EOF", "x"}), " | "},
    {"lastHeredocWins", L::shell, lines({"cat <<A <<-B"}), "attr:<<A attr:<<-B", "heredoc(B,tabs)"},
    {"singleQuoteSpans", L::shell, lines({"echo 'one", "two' x"}), "fn:echo str:'one | str:two'"},
    {"ansiC", L::shell, lines({"$'a\\'b' $(x) $"}), "str:$'a\\'b'"},
    {"backtick", L::shell, lines({"x=`date` y"}), "str:`date`"},
    {"keywords", L::shell, lines({"if [ -f x ]; then fi"}), "kw:if kw:then kw:fi"},
    {"nestedBraces", L::shell, lines({"${a:-${b}} z"}), "type:${a:-${b}}"},
};

// Double quotes and backticks mark identifiers, coloured type; only single quotes make strings. A
// doubled quote does not close one: after 'a is left open, the next line b''c' ends at its last
// quote and "and" is a keyword again. Keywords and types match in upper or lower case, and a
// capital alone does not make Foo a type.
const LexerCase kSql[] = {
    {"select", L::sql, lines({"SELECT \"Name\" FROM t -- x"}), "kw:SELECT type:\"Name\" kw:FROM com:-- x"},
    {"doubledQuote", L::sql, lines({"'it''s' 1"}), "str:'it''s' num:1"},
    {"openString", L::sql, lines({"x = 'a", "b''c' and"}), "str:'a | str:b''c' kw:and"},
    {"openStringMode", L::sql, lines({"'a"}), "str:'a", "string(',raw)"},
    {"types", L::sql, lines({"CREATE TABLE x (id Integer)"}), "kw:CREATE kw:TABLE type:Integer"},
    {"variables", L::sql, lines({"@v @@global @ x"}), "attr:@v attr:@@global"},
    {"quotedIdentifier", L::sql, lines({"`col`"}), "type:`col`"},
    {"noCapitalizedTypes", L::sql, lines({"Foo"}), ""},
};

// Two fallbacks for languages without a lexer setup of their own in these tables. A name is
// coloured fn when a parenthesis follows, so main is and foo after def is not.
const LexerCase kGeneric[] = {
    {"kotlin", L::genericCLike, lines({"fun main() { val s = 'c' }"}), "kw:fun fn:main kw:val str:'c'"},
    {"annotation", L::genericCLike, lines({"@Override public"}), "attr:@Override kw:public"},
    {"ruby", L::genericScript, lines({"def foo # c"}), "kw:def com:# c"},
    {"rubyString", L::genericScript, lines({"puts 'x' \"y\""}), "str:'x' str:\"y\""},
};

// Suffixes, separators and exponents stay inside the number. Digits that continue a word (a1) or
// follow its dot (x.5) are not numbers, but .5 with no word ahead of it is.
const LexerCase kNumbers[] = {
    {"forms", L::swift, lines({"0x1F 1_000 3.14e-2 10u32"}), "num:0x1F num:1_000 num:3.14e-2 num:10u32"},
    {"afterIdentifier", L::swift, lines({"a1 x.5"}), ""},
    {"leadingDot", L::swift, lines({".5 (1)"}), "num:.5 num:1"},
};

// A table runs only through its line here, so a new table needs one as well.
INSTANTIATE_TEST_SUITE_P(Swift, CodeLexerTest, testing::ValuesIn(kSwift));
INSTANTIATE_TEST_SUITE_P(Python, CodeLexerTest, testing::ValuesIn(kPython));
INSTANTIATE_TEST_SUITE_P(TypeScript, CodeLexerTest, testing::ValuesIn(kTypeScript));
INSTANTIATE_TEST_SUITE_P(Rust, CodeLexerTest, testing::ValuesIn(kRust));
INSTANTIATE_TEST_SUITE_P(Go, CodeLexerTest, testing::ValuesIn(kGo));
INSTANTIATE_TEST_SUITE_P(CFamily, CodeLexerTest, testing::ValuesIn(kCFamily));
INSTANTIATE_TEST_SUITE_P(Shell, CodeLexerTest, testing::ValuesIn(kShell));
INSTANTIATE_TEST_SUITE_P(Sql, CodeLexerTest, testing::ValuesIn(kSql));
INSTANTIATE_TEST_SUITE_P(Generic, CodeLexerTest, testing::ValuesIn(kGeneric));
INSTANTIATE_TEST_SUITE_P(Numbers, CodeLexerTest, testing::ValuesIn(kNumbers));

TEST(CodeLexerModeTest, BraceDepthPassesThroughCodeLanguages)
{
    const SyntaxLexerState state{SyntaxLexerState::Normal{}, 3};
    const TokenizedLine lexed =
        FastNativeSyntaxHighlighter::tokenizeLine(u"} let x = { /*", SyntaxLanguage::swift, state, 100);
    EXPECT_EQ(lexed.state.braceDepth, 3);
    EXPECT_EQ(describeMode(lexed.state), "blockComment(1)");
}

TEST(CodeLexerModeTest, ForeignModesRestartAsNormalCode)
{
    // A markup mode means nothing to the Swift lexer. It must be dropped before the first
    // character, or let would not be read as a keyword, and the line must end in the initial
    // state.
    const SyntaxLexerState markup{SyntaxLexerState::MarkupTag{}, 0};
    const TokenizedLine lexed = FastNativeSyntaxHighlighter::tokenizeLine(u"let", SyntaxLanguage::swift, markup, 100);
    EXPECT_EQ(describeSpans(QStringLiteral("let"), lexed.tokens), "kw:let");
    EXPECT_EQ(lexed.state, SyntaxLexerState::initial());
}

} // namespace

TEST(CodeLexerModeTest, InterpolationsNestedBeyondTheLimitAreLeftUncolouredAndTheLineGoesOn)
{
    // Depth 2 builds `${`${1}`}` 2, a line with one number inside all the templates and one after
    // them. Counting the number spans therefore tells whether the innermost code was coloured and
    // whether lexing went on past the templates.
    const auto countNumbers = [](int depth) {
        const QString line = QStringLiteral("`${").repeated(depth) + QStringLiteral("1") +
                             QStringLiteral("}`").repeated(depth) + QStringLiteral(" 2");
        const TokenizedLine lexed = FastNativeSyntaxHighlighter::tokenizeLine(line, SyntaxLanguage::typeScript,
                                                                              SyntaxLexerState::initial(), 1 << 20);
        // Holds beyond the limit as well: the skipped part must still find its closing braces and
        // backticks, or the 2 would be taken for template text.
        EXPECT_EQ(describeMode(lexed.state), "normal");
        return std::count_if(lexed.tokens.begin(), lexed.tokens.end(),
                             [](const SyntaxTokenSpan &span) { return span.kind == SyntaxTokenKind::number; });
    };
    // At the limit both numbers are coloured. One level deeper the inner 1 loses its colour and
    // the 2 at the end keeps it, so the count falls to one.
    EXPECT_EQ(countNumbers(CodeLexer::maxTemplateNesting), 2);
    EXPECT_EQ(countNumbers(CodeLexer::maxTemplateNesting + 1), 1);
}
