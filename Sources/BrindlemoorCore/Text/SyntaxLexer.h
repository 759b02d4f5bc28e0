#pragma once
// Sends one line to the lexer of its language. Internal to the syntax engine.

#include "Text/SyntaxTypes.h"

#include <QList>
#include <QStringView>

namespace brindlemoor::SyntaxLexer {

struct Result {
    QList<SyntaxTokenSpan> tokens;
    SyntaxLexerState state;
};

[[nodiscard]] Result lex(QStringView line, SyntaxLanguage language, const SyntaxLexerState &state);

} // namespace brindlemoor::SyntaxLexer
