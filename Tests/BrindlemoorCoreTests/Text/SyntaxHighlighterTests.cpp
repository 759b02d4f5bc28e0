/*
 * Tests the syntax highlighter from its parts up to whole documents. A file name or extension
 * selects a language; lexing a line then takes a state and returns spans together with the state
 * for the next line, which is how comments reach across lines. Lines over a length limit get no
 * spans but still pass on their state. Positions and limits count UTF-16 units throughout. A
 * stress test shares the static lexing functions between threads, and the last test fixes the
 * contents of the keyword profiles by size.
 */
#include "SyntaxTestSupport.h"

#include "Text/CodeProfile.h"
#include "Text/LineBuffer.h"
#include "Text/SyntaxHighlighter.h"

#include <QSet>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using Highlighter = FastNativeSyntaxHighlighter;

TEST(SyntaxLanguageTest, DetectsLanguagesFromExtensions)
{
    // Blanks around the text and letter case are ignored, and the part after the last dot decides:
    // "archive.tar.gz" is looked up as gz, which is unknown. A name without a dot is itself taken
    // as the extension, so Makefile falls back to plain text.
    const struct {
        const char *extension;
        SyntaxLanguage expected;
    } cases[] = {
        {"swift", SyntaxLanguage::swift},
        {".swift", SyntaxLanguage::swift},
        {"Main.SWIFT", SyntaxLanguage::swift},
        {" .PY \n", SyntaxLanguage::python},
        {"tsx", SyntaxLanguage::typeScript},
        {"h", SyntaxLanguage::cFamily},
        {"storyboard", SyntaxLanguage::markup},
        {"less", SyntaxLanguage::scss},
        {"geojson", SyntaxLanguage::json},
        {"yml", SyntaxLanguage::yaml},
        {"command", SyntaxLanguage::shell},
        {"psql", SyntaxLanguage::sql},
        {"kts", SyntaxLanguage::genericCLike},
        {"toml", SyntaxLanguage::genericScript},
        {"Makefile", SyntaxLanguage::plainText},
        {"README", SyntaxLanguage::plainText},
        {"", SyntaxLanguage::plainText},
        {"archive.tar.gz", SyntaxLanguage::plainText},
    };
    for (const auto &row : cases)
        EXPECT_EQ(SyntaxLanguages::detect(QString::fromUtf8(row.extension)), row.expected) << row.extension;
}

TEST(SyntaxLanguageTest, RawValuesAndOrder)
{
    const auto &all = SyntaxLanguages::allCases();
    EXPECT_EQ(all.front(), SyntaxLanguage::plainText);
    EXPECT_EQ(all.back(), SyntaxLanguage::genericScript);
    // A set drops duplicates, so reaching 16 below proves that no two languages share a raw value.
    QSet<QString> raws;
    for (SyntaxLanguage language : all) {
        const QString raw = SyntaxLanguages::rawValue(language);
        raws.insert(raw);
        EXPECT_EQ(SyntaxLanguages::fromRawValue(raw), language);
    }
    EXPECT_EQ(raws.size(), 16);
    EXPECT_EQ(SyntaxLanguages::fromRawValue(u"cFamily"), SyntaxLanguage::cFamily);
    // Unlike detection from an extension, raw values are case-sensitive.
    EXPECT_FALSE(SyntaxLanguages::fromRawValue(u"cfamily"));
    EXPECT_EQ(syntaxTokenKindFromRawValue(7), SyntaxTokenKind::attribute);
    // Kind numbers end at 7; a number outside the range gives an empty optional, not a default
    // kind.
    EXPECT_FALSE(syntaxTokenKindFromRawValue(8));
}

TEST(SyntaxLexerStateTest, MultiLineConstructAndEquality)
{
    EXPECT_FALSE(SyntaxLexerState::initial().isInsideMultiLineConstruct());
    EXPECT_TRUE((SyntaxLexerState{SyntaxLexerState::TemplateLiteral{}, 0}).isInsideMultiLineConstruct());
    EXPECT_TRUE((SyntaxLexerState{SyntaxLexerState::BlockComment{1}, 0}).isInsideMultiLineConstruct());

    // A string state remembers the delimiter that will close it and whether it is raw. The number
    // after the mode is the nesting depth. States c and d each differ from a in just one of these,
    // so equality has to look at all of them.
    const SyntaxLexerState a{SyntaxLexerState::String{u"\"\"\"#", false}, 0};
    const SyntaxLexerState b{SyntaxLexerState::String{u"\"\"\"#", false}, 0};
    const SyntaxLexerState c{SyntaxLexerState::String{u"\"\"\"#", true}, 0};
    const SyntaxLexerState d{SyntaxLexerState::String{u"\"\"\"#", false}, 1};
    EXPECT_EQ(a, b);
    // Equal states must hash alike, or a hashed container would fail to find one by the other.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    // Equal associated values in different cases are different states.
    EXPECT_NE((SyntaxLexerState{SyntaxLexerState::BlockComment{1}, 0}),
              (SyntaxLexerState{SyntaxLexerState::YamlBlockScalar{1}, 0}));
}

TEST(LineBufferTest, MatchesFindsAndScans)
{
    // The indices used below are: opening quote 2, backslash 4, escaped quote 5, closing quote 7,
    // and a length of 9 units.
    const QString text = QStringLiteral("ab\"c\\\"d\"e");
    LineBuffer buffer(text);
    EXPECT_TRUE(buffer.matches(u"", 0));
    // An empty pattern matches at any position from 0 to the length inclusive, but find, below,
    // reports no hit for one.
    EXPECT_TRUE(buffer.matches(u"", buffer.length()));
    EXPECT_FALSE(buffer.matches(u"", -1));
    // The pattern would run past the end, which is a mismatch and not an out-of-range read.
    EXPECT_FALSE(buffer.matches(u"e!", 8));
    EXPECT_EQ(buffer.find(u"\"", 3), 5);
    EXPECT_FALSE(buffer.find(u"", 0));
    EXPECT_FALSE(buffer.find(u"zz", 0));
    EXPECT_EQ(buffer.scanString(3, u"\"", true, false), 8); // the escaped quote does not close
    // With escapes off, the quote at 5 closes the string. The result is the index after the
    // closing quote, hence 6.
    EXPECT_EQ(buffer.scanString(3, u"\"", false, false), 6);
    // The last argument ends the scan before index 7, where the closing quote stands, so the
    // string counts as unterminated.
    EXPECT_FALSE(buffer.scanString(3, u"\"", true, false, 7));
    EXPECT_FALSE(buffer.scanString(20, u"\"", true, false));

    const QString sql = QStringLiteral("'it''s' x");
    LineBuffer quoted(sql);
    // With doubled quotes on, the pair at 3 and 4 is content, and the quote at 6 closes the
    // string.
    EXPECT_EQ(quoted.scanString(1, u"'", false, true), 7);

    // The end is clamped to the length, so 2 to 99 becomes location 2 with length 7. The next two
    // calls add nothing, one for an empty range and one for the plain kind.
    buffer.emitToken(2, 99, SyntaxTokenKind::stringLiteral);
    buffer.emitToken(4, 4, SyntaxTokenKind::keyword);
    buffer.emitToken(0, 1, SyntaxTokenKind::plain);
    ASSERT_EQ(buffer.tokens().size(), 1);
    EXPECT_EQ(buffer.tokens()[0].utf16Range, (Utf16Range{2, 7}));
}

TEST(LineBufferTest, ScanNumberEnds)
{
    // A point belongs to the number only if a digit follows, so "1." and "2.x" both end at 1. An
    // exponent sign needs a digit too: "1e+" ends at 2, with the e taken as a suffix letter like
    // those in "123abc". Digits are not checked against the base, so "0b1012" is taken whole.
    const struct {
        const char *text;
        qint64 end;
    } cases[] = {
        {"0x1F+", 4}, {"1_000;", 5}, {"3.14e-2)", 7}, {"10u32 ", 5}, {"1.5f", 4}, {"123abc", 6},
        {"1.", 1},    {"1e", 2},     {"1e+", 2},      {".5", 2},     {"0b1012", 6}, {"2.x", 1},
    };
    for (const auto &row : cases) {
        const QString text = QString::fromUtf8(row.text);
        EXPECT_EQ(LineBuffer(text).scanNumber(0), row.end) << row.text;
    }
    const QString text = QStringLiteral("12\u00e9");
    EXPECT_EQ(LineBuffer(text).scanNumber(0), 2); // a unit above U+007F ends the suffix
    // The optional second argument is an end index that stops the scan even in the middle of the
    // digits.
    EXPECT_EQ(LineBuffer(QStringLiteral("12345")).scanNumber(0, 3), 3);
}

TEST(FastNativeSyntaxHighlighterTest, TokenizeLimitsAndPlainText)
{
    EXPECT_TRUE(Highlighter::tokenize(u"", u"swift", 10).isEmpty());
    EXPECT_TRUE(Highlighter::tokenize(u"let x = 1", u"txt", 100).isEmpty());
    const QString line = QStringLiteral("let abcd");
    // The limit is inclusive: this line has 8 units, so a limit of 7 gives nothing and a limit of
    // 8 gives spans.
    EXPECT_TRUE(Highlighter::tokenize(line, u"swift", line.size() - 1).isEmpty());
    EXPECT_EQ(describeSpans(line, Highlighter::tokenize(line, u"swift", line.size())), "kw:let");

    const FastNativeSyntaxHighlighter highlighter(8);
    EXPECT_EQ(highlighter.maxHighlightableLineLength(), 8);
    EXPECT_EQ(describeSpans(line, highlighter.highlightLine(line, QStringLiteral("swift"))), "kw:let");
    EXPECT_TRUE(highlighter.highlightLine(line + QLatin1Char(' '), QStringLiteral("swift")).isEmpty());
}

TEST(FastNativeSyntaxHighlighterTest, TokenizeLineCarriesStateAcrossLongLines)
{
    const SyntaxLexerState inComment{SyntaxLexerState::BlockComment{1}, 0};
    // Plain text resets the state as well as giving no spans, so an open comment does not outlive
    // a change to plain text.
    const TokenizedLine plain = Highlighter::tokenizeLine(u"*/ x", SyntaxLanguage::plainText, inComment, 100);
    EXPECT_TRUE(plain.tokens.isEmpty());
    EXPECT_EQ(plain.state, SyntaxLexerState::initial());

    // The line has 9 units against a limit of 3. Its spans are dropped, but the comment it opens
    // must still be reported, or the following lines would be coloured as code.
    const TokenizedLine longLine = Highlighter::tokenizeLine(u"/* opened", u"rs", SyntaxLexerState::initial(), 3);
    EXPECT_TRUE(longLine.tokens.isEmpty());
    EXPECT_EQ(longLine.state, inComment);

    // An empty line hands back the state it was given, so a blank line does not end a comment.
    const TokenizedLine empty = Highlighter::tokenizeLine(u"", u"rs", inComment, 100);
    EXPECT_TRUE(empty.tokens.isEmpty());
    EXPECT_EQ(empty.state, inComment);
}

TEST(FastNativeSyntaxHighlighterTest, DocumentKeepsCommentThroughOverlongLine)
{
    const QStringList lines{QStringLiteral("/* start"), QStringLiteral("a line longer than the limit"),
                            QStringLiteral("end */ let x"), QStringLiteral("var")};
    // With a limit of 12 only the second line is too long; the third has exactly 12 units. That
    // the third line starts as a comment shows the state passed through the skipped one.
    const QList<QList<SyntaxTokenSpan>> spans = Highlighter::tokenizeDocument(lines, u"swift", 12);
    ASSERT_EQ(spans.size(), 4);
    EXPECT_EQ(describeSpans(lines[0], spans[0]), "com:/* start");
    EXPECT_TRUE(spans[1].isEmpty());
    EXPECT_EQ(describeSpans(lines[2], spans[2]), "com:end */ kw:let");
    EXPECT_EQ(describeSpans(lines[3], spans[3]), "kw:var");

    const FastNativeSyntaxHighlighter highlighter(12);
    EXPECT_EQ(highlighter.highlightDocument(lines, QStringLiteral("swift")), spans);

    // Even without highlighting there is one empty list per line, so results can be indexed by
    // line number.
    const QList<QList<SyntaxTokenSpan>> plain = Highlighter::tokenizeDocument(lines, u"md", 100);
    ASSERT_EQ(plain.size(), 4);
    for (const auto &line : plain)
        EXPECT_TRUE(line.isEmpty());
    EXPECT_TRUE(Highlighter::tokenizeDocument({}, u"swift", 100).isEmpty());
}

TEST(FastNativeSyntaxHighlighterTest, UnitsOutsideTheBasicPlaneCountTwice)
{
    const QString line = QStringLiteral("let s = \"\U0001F600\" // x");
    const QList<SyntaxTokenSpan> spans = Highlighter::tokenize(line, u"swift", 100);
    ASSERT_EQ(spans.size(), 3);
    // The string starts at 8 and takes 4 units: two quotes and the two halves of the emoji. That
    // moves the comment to 13, where counting characters would give 12.
    EXPECT_EQ(spans[1].utf16Range, (Utf16Range{8, 4}));
    EXPECT_EQ(spans[2].utf16Range.location, 13);
}

// Every language over awkward input: spans stay well formed and in order, and one instance is
// safe to share between threads.
TEST(FastNativeSyntaxHighlighterTest, SpansAreWellFormedForEveryLanguage)
{
    const QStringList samples{
        QStringLiteral("let x = \"a\\\" /* `${y}` */ 'q' #if @attr 0x1F $v <<EOF"),
        QStringLiteral("<div class='a' id=b>&amp; <!-- c --> <![CDATA[x]]>"),
        QStringLiteral("a:hover { color: #fff; margin: -2px 10%; url(x) } // c"),
        QStringLiteral("{'k' : 1.5e-3, \"v\": \"x\", 'b': true} /* c"),
        QStringLiteral("- name: yes # c\n"),
        QStringLiteral("r#\"x\"# b'x' 'a '\\n' #[derive(Debug)] println!(\"\") \U0001F600 \\"),
        QStringLiteral("\"\"\"\t\r\f'''`unterminated ${ nested { } "),
        QStringLiteral("$'x' ${a{b}} $1 <<<w <<-\"T\" #! -- x"),
    };
    std::vector<std::thread> threads;
    // Each thread writes only to the slot of its own language, and the vector is not resized while
    // they run, so no lock is needed.
    std::vector<int> failures(SyntaxLanguages::allCases().size(), 0);
    for (size_t index = 0; index < SyntaxLanguages::allCases().size(); ++index) {
        // The index is captured by copy because the loop changes it while earlier threads are
        // still running; the rest is shared by reference.
        threads.emplace_back([&, index] {
            const SyntaxLanguage language = SyntaxLanguages::allCases()[index];
            for (int round = 0; round < 20; ++round) {
                SyntaxLexerState state = SyntaxLexerState::initial();
                for (const QString &sample : samples) {
                    // Prefixes in steps of three units break constructs off midway. In the sixth
                    // sample the cut at 51 falls between the two halves of the emoji, so a lone
                    // surrogate is covered as well.
                    for (qsizetype cut = 0; cut <= sample.size(); cut += 3) {
                        const QString line = sample.left(cut);
                        const TokenizedLine lexed = Highlighter::tokenizeLine(line, language, state, 1 << 20);
                        if (!spansAreWellFormed(line, lexed.tokens))
                            ++failures[index];
                        // The next prefix starts in whatever state this one left, so the lexers
                        // also meet text that does not fit the open construct.
                        state = lexed.state;
                    }
                }
            }
        });
    }
    // Joining first makes the counts safe to read and keeps the expectations on the test's own
    // thread.
    for (std::thread &thread : threads)
        thread.join();
    for (size_t index = 0; index < failures.size(); ++index)
        EXPECT_EQ(failures[index], 0) << SyntaxLanguages::rawValue(SyntaxLanguages::allCases()[index]).toStdString();
}

TEST(CodeProfileTest, ProfilesExistForCodeLanguagesOnly)
{
    // The sizes are exact, so adding or removing a word in a profile means changing its row here.
    const struct {
        SyntaxLanguage language;
        qsizetype keywords;
        qsizetype types;
        qsizetype functions;
    } cases[] = {
        {SyntaxLanguage::swift, 82, 0, 0},        {SyntaxLanguage::typeScript, 60, 9, 0},
        {SyntaxLanguage::python, 39, 10, 0},      {SyntaxLanguage::rust, 41, 17, 0},
        {SyntaxLanguage::go, 29, 21, 0},          {SyntaxLanguage::cFamily, 85, 25, 0},
        {SyntaxLanguage::shell, 17, 0, 39},       {SyntaxLanguage::sql, 84, 23, 0},
        {SyntaxLanguage::genericCLike, 59, 9, 0}, {SyntaxLanguage::genericScript, 41, 0, 0},
    };
    for (const auto &row : cases) {
        const CodeProfile *profile = CodeProfile::profile(row.language);
        // This has to be an ASSERT, since the lines below dereference the pointer.
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->keywords.size(), row.keywords) << SyntaxLanguages::rawValue(row.language).toStdString();
        EXPECT_EQ(profile->builtinTypes.size(), row.types) << SyntaxLanguages::rawValue(row.language).toStdString();
        EXPECT_EQ(profile->builtinFunctions.size(), row.functions);
    }
    for (SyntaxLanguage language : {SyntaxLanguage::plainText, SyntaxLanguage::markup, SyntaxLanguage::css,
                                    SyntaxLanguage::scss, SyntaxLanguage::json, SyntaxLanguage::yaml})
        EXPECT_EQ(CodeProfile::profile(language), nullptr);
    // Both calls must return the same address: one profile is shared, not built anew per call.
    EXPECT_EQ(CodeProfile::profile(SyntaxLanguage::rust), CodeProfile::profile(SyntaxLanguage::rust));
    EXPECT_TRUE(CodeProfile::profile(SyntaxLanguage::sql)->caseInsensitiveKeywords);
    // In shell a # opens a comment only at the start of a word, so the one in a#b is ordinary
    // text.
    EXPECT_EQ(CodeProfile::profile(SyntaxLanguage::shell)->hashComments, HashComment::wordBoundary);
}

} // namespace
