/*
 * Colours one line of YAML, using the state only to remember an open block scalar and the
 * indentation it hangs from. A line that continues such a scalar becomes one string token; any
 * other line is taken apart from the left: indentation, comment or document marker, list dashes,
 * then an optional key and its value. The key scan only looks ahead and emits nothing, so when it
 * finds no key the same text can be lexed as a value. Lines have to be passed in order with the
 * state carried along.
 */
#include "Text/YAMLLexer.h"

#include <QString>

namespace brindlemoor::YAMLLexer {

using namespace LexerUnits;
using Kind = SyntaxTokenKind;
using State = SyntaxLexerState;

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Text that starts with one of these is not tried as a plain key and goes to lexValue instead. "#"
// is included so that a comment with a colon in it, after a list dash, is not taken for a key.
bool isKeyIndicator(char16_t c)
{
    switch (c) {
    case u'[': case u'{': case u'&': case u'*': case u'!': case u'|': case u'>': case u'%': case u'@': case u'`':
    case u'#':
        return true;
    default:
        return false;
    }
}

// A ":" that ends a key: followed by whitespace or the end of the line.
bool isKeyColon(const LineBuffer &buffer, qint64 i)
{
    return buffer[i] == u':' && (i + 1 >= buffer.length() || isWhitespace(buffer[i + 1]));
}

// The range from start to end includes the quotes of a quoted key but not the blanks before its
// colon. start also becomes the parent indentation of a block scalar in the value.
struct Key {
    qint64 start = 0;
    qint64 end = 0;
    qint64 valueStart = 0; // just past the colon
};

std::optional<Key> scanKey(const LineBuffer &buffer, qint64 from)
{
    const qint64 length = buffer.length();
    if (from >= length)
        return std::nullopt;
    const char16_t first = buffer[from];
    if (first == u'"' || first == u'\'') {
        qint64 i = from + 1;
        std::optional<qint64> close;
        while (i < length) {
            const char16_t c = buffer[i];
            if (first == u'"' && c == u'\\') {
                // Skipping the escaped unit can carry i past the length when the backslash is
                // last; the loop then ends with no close, and no key is reported.
                i += 2;
            } else if (c == first) {
                // Inside single quotes a doubled quote stands for one quote character and does not
                // end the key.
                if (first == u'\'' && i + 1 < length && buffer[i + 1] == u'\'') {
                    i += 2;
                    continue;
                }
                close = i + 1;
                break;
            } else {
                ++i;
            }
        }
        if (!close)
            return std::nullopt;
        qint64 colon = *close;
        // Only blanks may stand between the closing quote and the colon; any other text there
        // means the quoted part is not a key.
        while (colon < length && isBlank(buffer[colon]))
            ++colon;
        if (colon >= length || !isKeyColon(buffer, colon))
            return std::nullopt;
        return Key{from, *close, colon + 1};
    }
    if (isKeyIndicator(first))
        return std::nullopt;
    for (qint64 i = from; i < length; ++i) {
        const char16_t c = buffer[i];
        if (c == u'#' && i > from && isWhitespace(buffer[i - 1]))
            return std::nullopt; // a comment starts before any colon
        // A colon inside a word does not count: in "a:b: c" the one at 1 is followed by "b", so
        // the key is "a:b" with start 0, end 3 and valueStart 4.
        if (isKeyColon(buffer, i)) {
            qint64 end = i;
            while (end > from && isBlank(buffer[end - 1]))
                --end;
            // A colon with nothing before it has no key text to colour.
            if (end == from)
                return std::nullopt;
            return Key{from, end, i + 1};
        }
    }
    return std::nullopt;
}

bool isLiteralWord(const QString &lowered)
{
    static const QLatin1String words[] = {QLatin1String("true"), QLatin1String("false"), QLatin1String("yes"),
                                          QLatin1String("no"),   QLatin1String("on"),    QLatin1String("off"),
                                          QLatin1String("null"), QLatin1String("~")};
    for (const QLatin1String &word : words) {
        if (lowered == word)
            return true;
    }
    return false;
}

bool isSpecialNumber(const QString &lowered)
{
    return lowered == QLatin1String(".inf") || lowered == QLatin1String("-.inf") ||
           lowered == QLatin1String("+.inf") || lowered == QLatin1String(".nan");
}

bool isHexNumber(const QString &lowered)
{
    if (lowered.size() <= 2 || !lowered.startsWith(QLatin1String("0x")))
        return false;
    for (qsizetype i = 2; i < lowered.size(); ++i) {
        if (!isHexDigit(lowered[i].unicode()))
            return false;
    }
    return true;
}

// Lower-casing first lets "True" or "0x1F" match the lower-case forms the helpers test for. What
// is neither a word nor a number, such as 1.2.3, is a string.
Kind plainScalarKind(std::u16string_view scalar)
{
    const QString lowered =
        QString(reinterpret_cast<const QChar *>(scalar.data()), qsizetype(scalar.size())).toLower();
    if (isLiteralWord(lowered))
        return Kind::keyword;
    if (isSpecialNumber(lowered) || isHexNumber(lowered) || isPlainNumber(lowered))
        return Kind::number;
    return Kind::stringLiteral;
}

// "#" needs whitespace before it to start a comment, so "a#b" stays one scalar.
bool endsPlainScalar(const LineBuffer &buffer, qint64 i)
{
    const char16_t c = buffer[i];
    return c == u',' || c == u']' || c == u'}' || (c == u'#' && i > 0 && isWhitespace(buffer[i - 1]));
}

// Emits tokens from the given index to the end of the line. Every branch either moves i forward or
// returns, which is what ends the loop. blockParent is used only when a block scalar header is
// found: following lines have to be indented deeper than it to belong to the scalar.
void lexValue(LineBuffer &buffer, qint64 from, SyntaxLexerState &state, qint64 blockParent)
{
    const qint64 length = buffer.length();
    qint64 i = from;
    while (i < length) {
        const char16_t c = buffer[i];
        if (isWhitespace(c) || c == u',' || c == u'[' || c == u']' || c == u'{' || c == u'}') {
            ++i;
            continue;
        }
        if (c == u'!') {
            qint64 end = i + 1;
            while (end < length && !isWhitespace(buffer[end]))
                ++end;
            buffer.emitToken(i, end, Kind::attribute);
            i = end;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            qint64 j = i + 1;
            // This start value stands when no closing quote is found, so the token then runs to
            // the end of the line.
            qint64 end = length;
            while (j < length) {
                if (c == u'"' && buffer[j] == u'\\') {
                    j += 2;
                } else if (buffer[j] == c) {
                    if (c == u'\'' && j + 1 < length && buffer[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    end = j + 1;
                    break;
                } else {
                    ++j;
                }
            }
            buffer.emitToken(i, end, Kind::stringLiteral);
            i = end;
            continue;
        }
        if (c == u'#' && (i == 0 || isWhitespace(buffer[i - 1]))) {
            buffer.emitToken(i, length, Kind::comment);
            return;
        }
        // A "&" or "*" that is followed by whitespace or ends the line names nothing and falls
        // through to the plain scalar scan.
        if ((c == u'&' || c == u'*') && i + 1 < length && !isWhitespace(buffer[i + 1])) {
            qint64 end = i + 1;
            while (end < length && !isWhitespace(buffer[end]) && buffer[end] != u',')
                ++end;
            buffer.emitToken(i, end, Kind::typeName);
            i = end;
            continue;
        }
        if (c == u'|' || c == u'>') {
            qint64 end = i + 1;
            while (end < length && (buffer[end] == u'+' || buffer[end] == u'-' || isDigit(buffer[end])))
                ++end;
            // The sign counts as a block header only when nothing but blanks or a comment follows
            // its "+", "-" and digits. "|2-" at the end of a line is one; "> 5" is not and is read
            // as a plain scalar.
            bool indicator = end >= length;
            if (!indicator && isBlank(buffer[end])) {
                qint64 k = end;
                while (k < length && isBlank(buffer[k]))
                    ++k;
                indicator = k >= length || buffer[k] == u'#';
            }
            if (indicator) {
                buffer.emitToken(i, end, Kind::keyword);
                state.mode = State::YamlBlockScalar{blockParent};
                // The rest of the line is still scanned, so a comment after the header gets its
                // own token; the new mode matters only from the next line on.
                i = end;
                continue;
            }
        }
        qint64 end = i + 1;
        while (end < length && !endsPlainScalar(buffer, end))
            ++end;
        // Trailing whitespace has to go before the kind is chosen: in "42  # note" the scalar ends
        // at the "#", and "42" followed by blanks would not pass as a number.
        qint64 trimmed = end;
        while (trimmed > i && isWhitespace(buffer[trimmed - 1]))
            --trimmed;
        buffer.emitToken(i, trimmed, plainScalarKind(buffer.slice(i, trimmed)));
        i = end;
    }
}

} // namespace

// Reads an optional minus, digits with at most one point, and an optional exponent, skipping
// underscores between these parts. The mantissa needs at least one digit on either side of the
// point, so "5." and ".5" pass while "." and "-" fail. An exponent without digits, as in "1e",
// fails too.
bool isPlainNumber(QStringView scalar)
{
    qsizetype i = 0;
    const qsizetype n = scalar.size();
    const auto digit = [&](qsizetype at) { return at < n && scalar[at] >= u'0' && scalar[at] <= u'9'; };
    const auto skipUnderscores = [&] {
        while (i < n && scalar[i] == u'_')
            ++i;
    };
    const auto takeDigits = [&] {
        qsizetype count = 0;
        for (;;) {
            skipUnderscores();
            if (!digit(i))
                break;
            ++i;
            ++count;
        }
        return count;
    };
    skipUnderscores();
    if (i < n && scalar[i] == u'-')
        ++i;
    qsizetype mantissaDigits = takeDigits();
    if (i < n && scalar[i] == u'.') {
        ++i;
        mantissaDigits += takeDigits();
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (scalar[i] == u'e' || scalar[i] == u'E')) {
        ++i;
        skipUnderscores();
        if (i < n && (scalar[i] == u'+' || scalar[i] == u'-'))
            ++i;
        if (takeDigits() == 0)
            return false;
    }
    skipUnderscores();
    // Anything left over means this is not a number: in 1.2.3 the scan stops at the second point.
    return i == n;
}

void lex(LineBuffer &buffer, SyntaxLexerState &state)
{
    const qint64 length = buffer.length();
    qint64 indent = 0;
    while (indent < length && isBlank(buffer[indent]))
        ++indent;

    if (auto *block = std::get_if<State::YamlBlockScalar>(&state.mode)) {
        qint64 first = 0;
        while (first < length && isWhitespace(buffer[first]))
            ++first;
        // A blank line inside a block scalar gets no token and leaves the mode alone, whatever its
        // indentation, so the scalar goes on after it.
        if (first >= length)
            return;
        // After a header in "  key: |" the parent indentation is 2: a line indented by 3 is still
        // scalar text, while one indented by 2 ends the scalar and is lexed as ordinary YAML
        // below.
        if (indent > block->parentIndent) {
            buffer.emitToken(first, length, Kind::stringLiteral);
            return;
        }
    }
    state.mode = State::Normal{};

    qint64 i = indent;
    if (i < length && buffer[i] == u'#') {
        buffer.emitToken(i, length, Kind::comment);
        return;
    }
    // The marker has to start the line and stand alone, so "---a" is not one. Testing for length 3
    // first keeps buffer[3] from being read past the end.
    if (indent == 0 && (buffer.matches(u"---", 0) || buffer.matches(u"...", 0)) &&
        (length == 3 || isWhitespace(buffer[3]))) {
        buffer.emitToken(0, 3, Kind::keyword);
        i = 3;
        while (i < length && isWhitespace(buffer[i]))
            ++i;
    }
    // Steps over nested list dashes, so "- - a" continues at "a". The whitespace test leaves the
    // minus of "-5" to the number.
    while (i < length && buffer[i] == u'-' && (i + 1 >= length || isWhitespace(buffer[i + 1]))) {
        ++i;
        while (i < length && isWhitespace(buffer[i]))
            ++i;
    }
    // The parent is the key's own column, not the line's indentation: in "- key: |" it is 2.
    // Without a key, as in "- |", the indentation 0 is used.
    if (const std::optional<Key> key = scanKey(buffer, i)) {
        buffer.emitToken(key->start, key->end, Kind::attribute);
        lexValue(buffer, key->valueStart, state, key->start);
    } else {
        lexValue(buffer, i, state, indent);
    }
}

} // namespace brindlemoor::YAMLLexer

