/*
 * Turns lexer output into short strings and checks table rows against them. lexDocument passes
 * each line's end state into the next call and joins the span texts; describeMode then renders
 * only the state that is left at the end. expectLexes ties these together for one row, while
 * spansAreWellFormed checks ranges that the rendered text cannot show to be wrong.
 */
#include "SyntaxTestSupport.h"

#include <gtest/gtest.h>

namespace brindlemoor::test {

namespace {

// The switch has no default label, so compilers that warn about unhandled enumerators can point at
// a newly added kind; at run time such a kind shows as "?".
const char *kindName(SyntaxTokenKind kind)
{
    switch (kind) {
    case SyntaxTokenKind::plain: return "plain";
    case SyntaxTokenKind::keyword: return "kw";
    case SyntaxTokenKind::typeName: return "type";
    case SyntaxTokenKind::stringLiteral: return "str";
    case SyntaxTokenKind::comment: return "com";
    case SyntaxTokenKind::number: return "num";
    case SyntaxTokenKind::functionCall: return "fn";
    case SyntaxTokenKind::attribute: return "attr";
    }
    return "?";
}

} // namespace

std::string describeSpans(const QString &line, const QList<SyntaxTokenSpan> &spans)
{
    std::string text;
    for (const SyntaxTokenSpan &span : spans) {
        if (!text.empty())
            text += ' ';
        text += kindName(span.kind);
        text += ':';
        // mid() cuts a range at the end of the line, so a span that runs too far still renders as
        // ordinary text here; spansAreWellFormed is the check that rejects it.
        text += line.mid(span.utf16Range.location, span.utf16Range.length).toStdString();
    }
    return text;
}

std::string describeMode(const SyntaxLexerState &state)
{
    using S = SyntaxLexerState;
    if (std::holds_alternative<S::Normal>(state.mode))
        return "normal";
    if (auto *comment = std::get_if<S::BlockComment>(&state.mode))
        return "blockComment(" + std::to_string(comment->depth) + ")";
    if (auto *string = std::get_if<S::String>(&state.mode)) {
        // The size is passed along, so the closing delimiter needs no terminating zero.
        const QString closing = QString::fromUtf16(string->closing.data(), qsizetype(string->closing.size()));
        return "string(" + closing.toStdString() + (string->escapes ? ")" : ",raw)");
    }
    if (std::holds_alternative<S::TemplateLiteral>(state.mode))
        return "template";
    if (std::holds_alternative<S::MarkupComment>(state.mode))
        return "markupComment";
    if (std::holds_alternative<S::MarkupTag>(state.mode))
        return "markupTag";
    if (auto *tagString = std::get_if<S::MarkupTagString>(&state.mode))
        return std::string("markupTagString(") + char(tagString->quote) + ")";
    if (auto *heredoc = std::get_if<S::Heredoc>(&state.mode))
        return "heredoc(" + heredoc->terminator.toStdString() + (heredoc->stripsTabs ? ",tabs)" : ")");
    if (auto *block = std::get_if<S::YamlBlockScalar>(&state.mode))
        return "yamlBlock(" + std::to_string(block->parentIndent) + ")";
    return "?";
}

DocumentResult lexDocument(const QStringList &lines, SyntaxLanguage language, qint64 maxLength)
{
    DocumentResult result;
    SyntaxLexerState state = SyntaxLexerState::initial();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TokenizedLine lexed = FastNativeSyntaxHighlighter::tokenizeLine(lines[i], language, state, maxLength);
        // The index decides, not whether the text is empty, so a line without spans keeps its
        // place: a blank line between two others gives " |  | ".
        if (i > 0)
            result.spans += " | ";
        result.spans += describeSpans(lines[i], lexed.tokens);
        state = lexed.state;
    }
    result.state = state;
    return result;
}

void PrintTo(const LexerCase &row, std::ostream *os)
{
    *os << row.name;
}

void expectLexes(const LexerCase &row)
{
    const DocumentResult result = lexDocument(row.lines, row.language);
    EXPECT_EQ(result.spans, row.spans);
    EXPECT_EQ(describeMode(result.state), row.mode);
    // describeMode leaves the brace depth out, so it needs its own comparison.
    EXPECT_EQ(result.state.braceDepth, row.braceDepth);
}

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

bool spansAreWellFormed(const QString &line, const QList<SyntaxTokenSpan> &spans)
{
    // Starting at 0 also rejects a negative location. Touching spans pass: after {0, 3}, a span at
    // 3 is fine and one at 2 fails.
    qint64 end = 0;
    for (const SyntaxTokenSpan &span : spans) {
        if (span.kind == SyntaxTokenKind::plain || span.utf16Range.length <= 0)
            return false;
        if (span.utf16Range.location < end || span.utf16Range.end() > line.size())
            return false;
        end = span.utf16Range.end();
    }
    return true;
}

} // namespace brindlemoor::test
