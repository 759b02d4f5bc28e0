#pragma once
// Colours YAML: keys, scalars by their resolved type, anchors, tags, comments, document markers and
// block scalars, whose indented lines are carried as strings from line to line.

#include "Text/LineBuffer.h"
#include "Text/SyntaxTypes.h"

#include <QStringView>

namespace brindlemoor::YAMLLexer {

void lex(LineBuffer &buffer, SyntaxLexerState &state);

// A plain scalar that converts completely to a double: decimal and exponent forms only (no sign "+",
// no inf, nan or hexadecimal floats), after every "_" is removed.
[[nodiscard]] bool isPlainNumber(QStringView scalar);

} // namespace brindlemoor::YAMLLexer
