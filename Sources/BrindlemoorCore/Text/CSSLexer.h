#pragma once
// Colours CSS and its SCSS, Less and Sass relatives: selectors, properties, values, at-rules and
// comments. It alone uses the state's brace depth, to tell declarations from selectors.

#include "Text/LineBuffer.h"
#include "Text/SyntaxTypes.h"

namespace brindlemoor::CSSLexer {

void lex(LineBuffer &buffer, SyntaxLexerState &state, bool allowsLineComments);

} // namespace brindlemoor::CSSLexer
