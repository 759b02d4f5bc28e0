/*
 * Walks one line from left to right and emits a coloured span for each token it recognises;
 * punctuation, blanks and unknown words get none. The state carries an open block comment from one
 * line to the next, so lines must be lexed in order with the same state.
 */
#include "Text/JSONLexer.h"

namespace brindlemoor::JSONLexer {

using namespace LexerUnits;
using Kind = SyntaxTokenKind;
using State = SyntaxLexerState;

void lex(LineBuffer &buffer, SyntaxLexerState &state)
{
    const qint64 length = buffer.length();
    qint64 i = 0;
    if (std::holds_alternative<State::BlockComment>(state.mode)) {
        const std::optional<qint64> close = buffer.find(u"*/", 0);
        if (!close) {
            buffer.emitToken(0, length, Kind::comment);
            return;
        }
        i = *close + 2;
        buffer.emitToken(0, i, Kind::comment);
    }
    state.mode = State::Normal{};

    while (i < length) {
        const char16_t c = buffer[i];
        const char16_t n = buffer.at(i + 1);
        if (c == u'"' || c == u'\'') {
            qint64 j = i + 1;
            // Stays at the line's end when no closing quote turns up, so an open string colours
            // the rest.
            qint64 end = length;
            while (j < length) {
                if (buffer[j] == u'\\') {
                    // Skipping the escaped unit keeps \" from closing the string. After a final
                    // backslash j may pass length, but end does not depend on it.
                    j += 2;
                } else if (buffer[j] == c) {
                    end = j + 1;
                    break;
                } else {
                    ++j;
                }
            }
            qint64 after = end;
            while (after < length && isWhitespace(buffer[after]))
                ++after;
            // A colon after optional blanks makes the string a key: in "a" : 1 the string ends at
            // 3, after stops at 4 and finds the colon.
            const bool isKey = after < length && buffer[after] == u':';
            buffer.emitToken(i, end, isKey ? Kind::attribute : Kind::stringLiteral);
            i = end;
        } else if (c == u'/' && n == u'/') {
            buffer.emitToken(i, length, Kind::comment);
            return;
        } else if (c == u'/' && n == u'*') {
            const std::optional<qint64> close = buffer.find(u"*/", i + 2);
            if (!close) {
                buffer.emitToken(i, length, Kind::comment);
                state.mode = State::BlockComment{1};
                return;
            }
            buffer.emitToken(i, *close + 2, Kind::comment);
            i = *close + 2;
        } else if (isDigit(c) || (c == u'-' && isDigit(n))) {
            qint64 end = i + 1;
            while (end < length) {
                const char16_t u = buffer[end];
                if (!(isDigit(u) || u == u'.' || u == u'+' || u == u'-' || u == u'e' || u == u'E'))
                    break;
                ++end;
            }
            buffer.emitToken(i, end, Kind::number);
            i = end;
        } else if (isAsciiLetter(c)) {
            qint64 end = i + 1;
            while (end < length && isIdentifierUnit(buffer[end]))
                ++end;
            // The whole run is taken before comparing, so nullable is not coloured as null.
            const std::u16string_view word = buffer.slice(i, end);
            if (word == u"true" || word == u"false" || word == u"null")
                buffer.emitToken(i, end, Kind::keyword);
            i = end;
        } else {
            ++i;
        }
    }
}

} // namespace brindlemoor::JSONLexer
