#pragma once
// Renders spans and lexer states as short text, so lexer cases read as tables of expected output.

#include "Text/SyntaxHighlighter.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <ostream>
#include <string>

namespace brindlemoor::test {

// "kw:let num:1 com:// note" — each span's kind and the text it covers, in order.
std::string describeSpans(const QString &line, const QList<SyntaxTokenSpan> &spans);
// "normal", "blockComment(2)", "string(\"\"\"#,raw)", "template", "heredoc(EOF,tabs)", "yamlBlock(2)", ...
std::string describeMode(const SyntaxLexerState &state);

struct DocumentResult {
    std::string spans; // the lines' descriptions joined by " | "
    SyntaxLexerState state; // the state after the last line
};
// Lexes the lines in order from the initial state, as a view colouring a whole file would.
DocumentResult lexDocument(const QStringList &lines, SyntaxLanguage language, qint64 maxLength = 1 << 20);

// One row of a lexer table: lines lexed in order, the spans expected on each and the mode after the last.
struct LexerCase {
    const char *name;
    SyntaxLanguage language;
    QStringList lines;
    const char *spans; // per line, joined by " | "
    const char *mode = "normal";
    qint64 braceDepth = 0;
};
void PrintTo(const LexerCase &row, std::ostream *os);
void expectLexes(const LexerCase &row);
QStringList lines(std::initializer_list<const char *> texts);

// No plain or empty span, none past the line's end, and left to right without overlap.
bool spansAreWellFormed(const QString &line, const QList<SyntaxTokenSpan> &spans);

} // namespace brindlemoor::test
