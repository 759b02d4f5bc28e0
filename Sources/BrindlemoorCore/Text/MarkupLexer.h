#pragma once
// Colours HTML, XML and their relatives: tags, attributes, comments, CDATA, declarations and entities,
// carrying unfinished tags and comments to the next line.

#include "Text/LineBuffer.h"
#include "Text/SyntaxTypes.h"

namespace brindlemoor::MarkupLexer {

void lex(LineBuffer &buffer, SyntaxLexerState &state);

} // namespace brindlemoor::MarkupLexer
