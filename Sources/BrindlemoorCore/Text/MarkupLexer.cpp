/*
 * Colours one line of tag-based markup by walking it left to right with an index and emitting
 * tokens for the constructs it meets. The entry point first finishes whatever the previous line
 * left open, as told by the mode in the state, then scans for "<" and "&" while the mode is
 * normal. Once a tag name is read, lexTag takes the rest of the tag and hands back an index and a
 * mode. The lines of a text therefore have to come in order, with the same state passed along.
 */
#include "Text/MarkupLexer.h"

namespace brindlemoor::MarkupLexer {

using namespace LexerUnits;
using Kind = SyntaxTokenKind;
using State = SyntaxLexerState;

namespace {

constexpr std::u16string_view kCommentOpen = u"<!--";
constexpr std::u16string_view kCommentClose = u"-->";
constexpr std::u16string_view kCDataOpen = u"<![CDATA[";
constexpr std::u16string_view kCDataClose = u"]]>";

// Every unit above 0x7F counts, which takes in both halves of a surrogate pair, so a name is not
// cut inside a character. The colon keeps a prefixed name such as svg:rect in one token.
bool isTagNameUnit(char16_t c)
{
    return isAsciiAlphanumeric(c) || c == u'_' || c == u'-' || c == u'.' || c == u':' || c > 0x7F;
}

// The "#" lets numeric references pass the same scan as named ones. The closing ";" is left for
// the caller to check.
bool isEntityUnit(char16_t c)
{
    return isAsciiAlphanumeric(c) || c == u'_' || c == u'#' || c > 0x7F;
}

// Stops a name or an unquoted value at units that lexTag has its own branches for. "?" is not
// among them, so it is skipped before a run but kept inside one.
bool endsAttributeRun(char16_t c)
{
    return isWhitespace(c) || c == u'"' || c == u'\'' || c == u'/' || c == u'=' || c == u'>';
}

// Scans inside a tag; returns where the main scan resumes. The mode is `normal` after a ">", else
// the tag (or one of its quoted values) continues on the next line.
qint64 lexTag(LineBuffer &buffer, qint64 from, SyntaxLexerState &state)
{
    const qint64 length = buffer.length();
    qint64 i = from;
    while (i < length) {
        const char16_t c = buffer[i];
        if (isWhitespace(c) || c == u'/' || c == u'=' || c == u'?') {
            ++i;
        } else if (c == u'"' || c == u'\'') {
            // Only the quote character that opened the value closes it, so an apostrophe inside
            // double quotes is part of the value. If the line ends first, the mode remembers which
            // quote to look for.
            const std::optional<qint64> close = buffer.find(std::u16string_view(&c, 1), i + 1);
            if (!close) {
                buffer.emitToken(i, length, Kind::stringLiteral);
                state.mode = State::MarkupTagString{c};
                return length;
            }
            buffer.emitToken(i, *close + 1, Kind::stringLiteral);
            i = *close + 1;
        } else if (c == u'>') {
            state.mode = State::Normal{};
            return i + 1;
        } else {
            qint64 end = i + 1;
            while (end < length && !endsAttributeRun(buffer[end]))
                ++end;
            // Only an "=" directly before the run marks a value: in width=10 the "10" is a string,
            // but with a space after the "=" it is an attribute. The i > 0 test is needed because
            // a continued tag is scanned from index 0.
            const bool unquotedValue = i > 0 && buffer[i - 1] == u'=';
            buffer.emitToken(i, end, unquotedValue ? Kind::stringLiteral : Kind::attribute);
            i = end;
        }
    }
    state.mode = State::MarkupTag{};
    return length;
}

} // namespace

void lex(LineBuffer &buffer, SyntaxLexerState &state)
{
    const qint64 length = buffer.length();
    qint64 b = 0;

    if (auto *cdata = std::get_if<State::String>(&state.mode)) {
        const std::optional<qint64> close = buffer.find(cdata->closing, 0);
        if (!close) {
            buffer.emitToken(0, length, Kind::stringLiteral);
            return;
        }
        // cdata points into state.mode, so its closing units have to be read before the mode is
        // replaced.
        b = *close + qint64(cdata->closing.size());
        buffer.emitToken(0, b, Kind::stringLiteral);
        state.mode = State::Normal{};
    } else if (auto *tagString = std::get_if<State::MarkupTagString>(&state.mode)) {
        // This copy outlives the mode that tagString points into, which lexTag replaces.
        const char16_t quote = tagString->quote;
        const std::optional<qint64> close = buffer.find(std::u16string_view(&quote, 1), 0);
        if (!close) {
            buffer.emitToken(0, length, Kind::stringLiteral);
            return;
        }
        buffer.emitToken(0, *close + 1, Kind::stringLiteral);
        b = lexTag(buffer, *close + 1, state);
    } else if (std::holds_alternative<State::MarkupComment>(state.mode)) {
        const std::optional<qint64> close = buffer.find(kCommentClose, 0);
        if (!close) {
            buffer.emitToken(0, length, Kind::comment);
            return;
        }
        b = *close + qint64(kCommentClose.size());
        buffer.emitToken(0, b, Kind::comment);
        state.mode = State::Normal{};
    } else if (std::holds_alternative<State::MarkupTag>(state.mode)) {
        b = lexTag(buffer, 0, state);
    } else {
        // A mode that this lexer does not handle falls back to normal; otherwise the loop below
        // would not run and the line would get no tokens.
        state.mode = State::Normal{};
    }

    while (b < length && std::holds_alternative<State::Normal>(state.mode)) {
        const char16_t c = buffer[b];
        if (c == u'<') {
            // Comment and CDATA openers both begin with "<!", so both tests have to come before
            // the general "<!" branch, which would end them at the first ">".
            if (buffer.matches(kCommentOpen, b)) {
                // Searching past the opener keeps its own dashes from also serving as the start of
                // the close.
                const std::optional<qint64> close = buffer.find(kCommentClose, b + qint64(kCommentOpen.size()));
                if (!close) {
                    buffer.emitToken(b, length, Kind::comment);
                    state.mode = State::MarkupComment{};
                    return;
                }
                buffer.emitToken(b, *close + 3, Kind::comment);
                b = *close + 3;
                continue;
            }
            if (buffer.matches(kCDataOpen, b)) {
                const std::optional<qint64> close = buffer.find(kCDataClose, b + qint64(kCDataOpen.size()));
                if (!close) {
                    buffer.emitToken(b, length, Kind::stringLiteral);
                    state.mode = State::String{std::u16string(kCDataClose), false};
                    return;
                }
                buffer.emitToken(b, *close + 3, Kind::stringLiteral);
                b = *close + 3;
                continue;
            }
            const char16_t next = buffer.at(b + 1);
            if (b + 1 < length && next == u'!') {
                const std::optional<qint64> close = buffer.find(u">", b + 2);
                const qint64 end = close ? *close + 1 : length;
                buffer.emitToken(b, end, Kind::keyword);
                b = end;
                continue;
            }
            qint64 nameStart = b + 1;
            if (b + 1 < length && (next == u'/' || next == u'?'))
                nameStart = b + 2;
            qint64 nameEnd = nameStart;
            while (nameEnd < length && isTagNameUnit(buffer[nameEnd]))
                ++nameEnd;
            // A "<" with no name after it, as in "a < b", is plain text: the scan steps over it,
            // and over a "/" or "?" that follows, and stays in normal mode.
            if (nameEnd == nameStart) {
                b = nameStart;
                continue;
            }
            buffer.emitToken(nameStart, nameEnd, Kind::keyword);
            b = lexTag(buffer, nameEnd, state);
            continue;
        }
        if (c == u'&') {
            qint64 end = b + 1;
            // The loop may take an eleventh unit, which makes nameLength 11 and fails the test
            // below, so a long run after "&" is given up early. For "&amp;" at 0, end stops at 4,
            // nameLength is 3 and the token covers 0 to 5.
            while (end < length && end - (b + 1) <= 10 && isEntityUnit(buffer[end]))
                ++end;
            const qint64 nameLength = end - (b + 1);
            if (nameLength >= 1 && nameLength <= 10 && end < length && buffer[end] == u';') {
                buffer.emitToken(b, end + 1, Kind::typeName);
                b = end + 1;
                continue;
            }
        }
        ++b;
    }
}

} // namespace brindlemoor::MarkupLexer
