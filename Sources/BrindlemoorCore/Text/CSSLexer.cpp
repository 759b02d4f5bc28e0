/*
 * Walks one line from left to right and hands coloured spans to the buffer, choosing by the unit
 * under the cursor and the one after it. Two things pass from line to line in the state: a block
 * comment left open and the depth of braces. The depth and the punctuation around a position,
 * worked out by a helper built per line, settle texts that read two ways: "#add" is an id in a
 * selector and a colour in a declaration's value. Lines must therefore be lexed in order, with the
 * state the line before left.
 */
#include "Text/CSSLexer.h"

#include <optional>
#include <vector>

namespace brindlemoor::CSSLexer {

using namespace LexerUnits;
using Kind = SyntaxTokenKind;
using State = SyntaxLexerState;

namespace {

// The hyphen is added to the shared test so that names such as "font-size" and "--gap" stay one
// word.
bool isCSSIdentifierUnit(char16_t c)
{
    return isIdentifierUnit(c) || c == u'-';
}

// The unit at `from` is tested too, so a caller that has already accepted the first unit passes
// the position after it. With no matching unit the answer is `from` itself.
qint64 identifierEnd(const LineBuffer &buffer, qint64 from)
{
    qint64 i = from;
    while (i < buffer.length() && isCSSIdentifierUnit(buffer[i]))
        ++i;
    return i;
}

// Whether a position is in a value and whether a colon ends a property name. Both depend only on the
// line's units, so one pass in each direction answers them for every position: asking by scanning
// from each position made long lines inside a block quadratic.
class DeclarationContext {
public:
    // Keeps a reference, so the buffer must outlive this object, and its units must not change
    // once the tables are built.
    explicit DeclarationContext(const LineBuffer &buffer) : m_buffer(buffer) {}

    [[nodiscard]] bool isValueContext(qint64 position, qint64 braceDepth)
    {
        // Scanning backwards from `position`, a ":" met before any ";", "{" or "}" (one of a "::"
        // does not count) whose declaration reaches its end before any "{".
        return braceDepth > 0 && tables().valueAt[size_t(position)];
    }

    // Inside a block "color : red;" makes "color" a property name, spaces before the colon
    // included. "a:hover {" does not make "a" one, because a "{" follows before the declaration
    // could end.
    [[nodiscard]] bool isPropertyName(qint64 nameEnd, qint64 braceDepth)
    {
        if (braceDepth <= 0)
            return false;
        qint64 i = nameEnd;
        while (i < m_buffer.length() && isWhitespace(m_buffer[i]))
            ++i;
        if (i >= m_buffer.length() || m_buffer[i] != u':' || m_buffer.at(i + 1) == u':')
            return false;
        return tables().reachesEnd[size_t(i)];
    }

private:
    struct Tables {
        // From the position on, the line reaches ";", "}" or its end before any "{".
        std::vector<bool> reachesEnd;
        std::vector<bool> valueAt;
    };

    // Built at the first question and kept for the rest of the line. Both callers test the brace
    // depth first, so a line that stays outside braces does not pay for the tables.
    const Tables &tables()
    {
        if (m_tables)
            return *m_tables;
        const qint64 length = m_buffer.length();
        Tables &t = m_tables.emplace();
        // One slot more than there are units: the position just past the end seeds the backward
        // pass.
        t.reachesEnd.resize(size_t(length) + 1);
        t.reachesEnd[size_t(length)] = true;
        for (qint64 i = length - 1; i >= 0; --i) {
            const char16_t c = m_buffer[i];
            // Filled from the right because a slot takes its answer from the one after it. In
            // "a:b{" the brace at 3 gives false, which spreads left to the colon at 1; in "a:b;"
            // the semicolon at 3 gives true.
            t.reachesEnd[size_t(i)] = c == u';' || c == u'}' || (c != u'{' && t.reachesEnd[size_t(i) + 1]);
        }
        t.valueAt.resize(size_t(length) + 1);
        bool inValue = false; // what the nearest marker before the position says
        for (qint64 i = 0; i < length; ++i) {
            // Stored before the unit is looked at, so a slot tells what lies before it: in "a: b"
            // the colon at 1 reads false and the space at 2 reads true.
            t.valueAt[size_t(i)] = inValue;
            const char16_t c = m_buffer[i];
            if (c == u';' || c == u'{' || c == u'}')
                inValue = false;
            else if (c == u':' && m_buffer.at(i - 1) != u':' && m_buffer.at(i + 1) != u':')
                inValue = t.reachesEnd[size_t(i)];
        }
        t.valueAt[size_t(length)] = inValue;
        return *m_tables;
    }

    const LineBuffer &m_buffer;
    std::optional<Tables> m_tables;
};

// `digitStart` skips a sign: for "-.5" at k it is k + 1, though the caller's token still starts at
// k. It may be written even when the answer is false, so it counts only after true.
bool startsNumber(const LineBuffer &buffer, qint64 k, qint64 &digitStart)
{
    const char16_t c = buffer[k];
    const char16_t n = buffer.at(k + 1);
    if (isDigit(c) || (c == u'.' && isDigit(n))) {
        digitStart = k;
    } else if ((c == u'+' || c == u'-') && (isDigit(n) || (n == u'.' && isDigit(buffer.at(k + 2))))) {
        digitStart = k + 1;
    } else {
        return false;
    }
    return k == 0 || !isIdentifierUnit(buffer[k - 1]);
}

} // namespace

void lex(LineBuffer &buffer, SyntaxLexerState &state, bool allowsLineComments)
{
    const qint64 length = buffer.length();
    qint64 k = 0;
    if (std::holds_alternative<State::BlockComment>(state.mode)) {
        const std::optional<qint64> close = buffer.find(u"*/", 0);
        if (!close) {
            // The mode is left as it is, so the next line goes on inside the comment.
            buffer.emitToken(0, length, Kind::comment);
            return;
        }
        k = *close + 2;
        buffer.emitToken(0, k, Kind::comment);
    }
    // Set before the walk, so that an unclosed comment is the one thing that changes how the next
    // line starts; an unclosed string ends with its line.
    state.mode = State::Normal{};
    DeclarationContext context(buffer);

    while (k < length) {
        const char16_t c = buffer[k];
        const char16_t n = buffer.at(k + 1);
        if (isWhitespace(c)) {
            ++k;
            continue;
        }
        if (c == u'/' && n == u'*') {
            const std::optional<qint64> close = buffer.find(u"*/", k + 2);
            if (!close) {
                buffer.emitToken(k, length, Kind::comment);
                state.mode = State::BlockComment{1};
                return;
            }
            buffer.emitToken(k, *close + 2, Kind::comment);
            k = *close + 2;
            continue;
        }
        if (c == u'/' && n == u'/' && allowsLineComments) {
            buffer.emitToken(k, length, Kind::comment);
            return;
        }
        if (c == u'!' && isAsciiLetter(n)) {
            const qint64 end = identifierEnd(buffer, k + 1);
            buffer.emitToken(k, end, Kind::keyword);
            k = end;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            qint64 i = k + 1;
            qint64 end = length;
            while (i < length) {
                if (buffer[i] == u'\\') {
                    // Skips the escaped unit, so an escaped quote does not close the string. This
                    // may step past the end, which is harmless because `end` already holds the
                    // line's length.
                    i += 2;
                } else if (buffer[i] == c) {
                    end = i + 1;
                    break;
                } else {
                    ++i;
                }
            }
            buffer.emitToken(k, end, Kind::stringLiteral);
            k = end;
            continue;
        }
        if (c == u'#') {
            if (n == u'{') {
                k += 2; // interpolation
                continue;
            }
            qint64 digitsEnd = k + 1;
            while (digitsEnd < length && isHexDigit(buffer[digitsEnd]))
                ++digitsEnd;
            const qint64 count = digitsEnd - k - 1;
            // Hex colours have 3, 4, 6 or 8 digits and no further name unit, so "#fffx" fails
            // here. An id that happens to be hex, such as "#add" in a selector, fails the value
            // test instead.
            const bool bounded = digitsEnd >= length || !isCSSIdentifierUnit(buffer[digitsEnd]);
            if ((count == 3 || count == 4 || count == 6 || count == 8) && bounded &&
                context.isValueContext(k, state.braceDepth)) {
                buffer.emitToken(k, digitsEnd, Kind::number);
                k = digitsEnd;
            } else {
                const qint64 end = identifierEnd(buffer, k + 1);
                buffer.emitToken(k, end, Kind::typeName);
                k = end;
            }
            continue;
        }
        if (c == u'$' && isIdentifierStart(n) && k + 1 < length) {
            const qint64 end = identifierEnd(buffer, k + 1);
            buffer.emitToken(k, end, Kind::typeName);
            k = end;
            continue;
        }
        qint64 digitStart = 0;
        if (startsNumber(buffer, k, digitStart)) {
            qint64 end = buffer.scanNumber(digitStart);
            if (end < length && buffer[end] == u'%')
                ++end;
            buffer.emitToken(k, end, Kind::number);
            k = end;
            continue;
        }
        if (c == u'.' && k + 1 < length && isIdentifierStart(n)) {
            if (context.isValueContext(k, state.braceDepth)) {
                // Steps over the dot alone, so in a block's "width: math.div(10px, 2);" the "div"
                // is met next and coloured as a function, not as a class.
                ++k;
                continue;
            }
            const qint64 end = identifierEnd(buffer, k + 1);
            buffer.emitToken(k, end, Kind::typeName);
            k = end;
            continue;
        }
        if (c == u':') {
            // Both colons of "::before" belong to the one token.
            const qint64 colonsEnd = n == u':' ? k + 2 : k + 1;
            if (context.isValueContext(k, state.braceDepth)) {
                ++k;
                continue;
            }
            const char16_t after = buffer.at(colonsEnd);
            if (colonsEnd < length && (isIdentifierStart(after) || after == u'-')) {
                const qint64 end = identifierEnd(buffer, colonsEnd);
                buffer.emitToken(k, end, Kind::attribute);
                k = end;
            } else {
                k = colonsEnd;
            }
            continue;
        }
        if (c == u'@' && (isAsciiLetter(n) || n == u'_')) {
            const qint64 end = identifierEnd(buffer, k + 1);
            buffer.emitToken(k, end, Kind::keyword);
            k = end;
            continue;
        }
        if (c == u'{') {
            ++state.braceDepth;
            ++k;
            continue;
        }
        if (c == u'}') {
            // Held at zero, so a stray "}" cannot cancel the next block's "{".
            state.braceDepth = std::max<qint64>(state.braceDepth - 1, 0);
            ++k;
            continue;
        }
        // Numbers were tried earlier, so "-5" is gone by now and the hyphen case takes names such
        // as "-webkit-box" and "--gap".
        const bool identifierStart =
            isIdentifierStart(c) ||
            (c == u'-' && k + 1 < length && (isAsciiLetter(n) || n == u'-' || n == u'_' || n > 0x7F));
        if (identifierStart) {
            const qint64 end = identifierEnd(buffer, k + 1);
            if (end < length && buffer[end] == u'(') {
                buffer.emitToken(k, end, Kind::functionCall);
                const std::u16string_view name = buffer.slice(k, end);
                // Setting the 0x20 bit folds ASCII capitals, so "URL(" matches as well.
                const bool isUrl = name.size() == 3 && (name[0] | 0x20) == u'u' && (name[1] | 0x20) == u'r' &&
                                   (name[2] | 0x20) == u'l';
                if (isUrl) {
                    // The address is taken whole up to ")", which keeps the "//" in it from being
                    // read as a line comment.
                    const qint64 close = buffer.find(u")", end + 1).value_or(length);
                    buffer.emitToken(end + 1, close, Kind::stringLiteral);
                    k = close;
                } else {
                    k = end;
                }
                continue;
            }
            // In "a { color: red; }" the selector "a" becomes a keyword, "color" an attribute, and
            // "red" stays plain because it is in a value.
            if (context.isPropertyName(end, state.braceDepth))
                buffer.emitToken(k, end, Kind::attribute);
            else if (!context.isValueContext(k, state.braceDepth))
                buffer.emitToken(k, end, Kind::keyword);
            k = end;
            continue;
        }
        ++k;
    }
}

} // namespace brindlemoor::CSSLexer
