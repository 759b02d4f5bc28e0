#pragma once
// Colours JSON and its commented relatives: object keys, strings, numbers, literals and comments.

#include "Text/LineBuffer.h"
#include "Text/SyntaxTypes.h"

namespace brindlemoor::JSONLexer {

void lex(LineBuffer &buffer, SyntaxLexerState &state);

} // namespace brindlemoor::JSONLexer
