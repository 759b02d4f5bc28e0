/*
 * Colours one line of code by a profile of switches and word lists, so that one walk serves many
 * languages. lexLine first finishes what the line before left open, then gives the rest to
 * lexCode, which tries its branches in a fixed order and calls scanners for strings, comments and
 * templates. A construct still open at the end is recorded in a mode, which lexLine stores in the
 * state for the next line, so lines must be lexed in order. Template substitutions make lexCode
 * and scanTemplate call each other, up to a set depth.
 */
#include "Text/CodeLexer.h"

#include <QString>

#include <algorithm>

namespace brindlemoor {

using namespace LexerUnits;
using Kind = SyntaxTokenKind;
using State = SyntaxLexerState;

namespace {

constexpr std::u16string_view kCommentClose = u"*/";
constexpr std::u16string_view kCommentOpen = u"/*";

// Scans a block comment body from `from` up to `limit`, adjusting `depth`; returns the position just
// past the "*/" that closes the outermost level, or nothing while a level stays open.
std::optional<qint64> scanBlockComment(const LineBuffer &buffer, qint64 from, qint64 limit, qint64 &depth,
                                       bool nested)
{
    qint64 i = from;
    while (i < limit) {
        if (i + 1 < limit && buffer.matches(kCommentClose, i)) {
            i += 2;
            if (--depth == 0)
                return i;
        } else if (nested && i + 1 < limit && buffer.matches(kCommentOpen, i)) {
            ++depth;
            i += 2;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// The position just past the bracket that balances the opening one at `open`, or nothing before `limit`.
std::optional<qint64> findBalanced(const LineBuffer &buffer, qint64 open, qint64 limit, char16_t opening,
                                   char16_t closing)
{
    // Starts at zero because the opening bracket is counted by the loop: "[a[0]]" runs through 1,
    // 2, 1, 0.
    qint64 depth = 0;
    for (qint64 i = open; i < limit; ++i) {
        if (buffer[i] == opening) {
            ++depth;
        } else if (buffer[i] == closing) {
            if (--depth == 0)
                return i + 1;
        }
    }
    return std::nullopt;
}

// A string literal opened at `start` with its body from `bodyStart`, emitted through its closing, or
// up to `limit` when it stays open; then the caller carries it into the next line.
std::optional<qint64> emitStringLiteral(LineBuffer &buffer, qint64 start, qint64 bodyStart,
                                        std::u16string_view closing, bool escapes, bool doubledQuote, qint64 limit)
{
    const std::optional<qint64> end = buffer.scanString(bodyStart, closing, escapes, doubledQuote, limit);
    buffer.emitToken(start, end.value_or(limit), Kind::stringLiteral);
    return end;
}

// A quoted run opened at `start` with its body from `bodyStart`, emitted as `kind` through its closing
// or up to `limit`; it never carries into the next line. Answers where it ends.
qint64 emitQuotedRun(LineBuffer &buffer, qint64 start, qint64 bodyStart, std::u16string_view closing, bool escapes,
                     bool doubledQuote, qint64 limit, Kind kind)
{
    const qint64 end = buffer.scanString(bodyStart, closing, escapes, doubledQuote, limit).value_or(limit);
    buffer.emitToken(start, end, kind);
    return end;
}

// A string opened by `quote` at `start`, emitted through its closing quote; where the line ends
// first, `mode` carries it into the next line and nothing is answered.
std::optional<qint64> emitQuotedString(LineBuffer &buffer, qint64 start, std::u16string_view quote, bool escapes,
                                       bool doubledQuote, qint64 limit, SyntaxLexerState::Mode &mode)
{
    // The body is taken to start one unit after `start`, so `quote` has to be a single unit.
    const std::optional<qint64> end = emitStringLiteral(buffer, start, start + 1, quote, escapes, doubledQuote, limit);
    if (!end)
        mode = State::String{std::u16string(quote), escapes};
    return end;
}

// Builds the closing of a raw string: a quote as `head` with two "#" gives the quote followed by
// "##".
std::u16string repeated(std::u16string_view head, char16_t unit, qint64 count)
{
    std::u16string text(head);
    text.append(size_t(count), unit);
    return text;
}

QString toQString(std::u16string_view units)
{
    // QChar and char16_t share one 16-bit layout, and this constructor copies the units, so the
    // result can outlive the line, as a heredoc's terminator must.
    return QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));
}

bool isPythonPrefixUnit(char16_t c)
{
    switch (c) {
    case u'r': case u'R': case u'b': case u'B': case u'f': case u'F': case u'u': case u'U':
        return true;
    default:
        return false;
    }
}

// Tests single units; "u8" passes as two of them, which is why scanPrefixedString tries prefix
// lengths up to 2.
bool isCppEncodingUnit(char16_t c)
{
    return c == u'u' || c == u'U' || c == u'8' || c == u'L';
}

// The hyphen lets a terminator such as "END-TEXT" be read whole.
bool isHeredocWordUnit(char16_t c)
{
    return isAsciiAlphanumeric(c) || c == u'_' || c == u'-' || c > 0x7F;
}

} // namespace

void CodeLexer::lexLine(LineBuffer &buffer, SyntaxLexerState &state)
{
    m_braceClosesBuilt = false; // what was learnt belongs to the line before
    m_templateNesting = 0;
    const qint64 length = buffer.length();
    qint64 position = 0;

    if (auto *comment = std::get_if<State::BlockComment>(&state.mode)) {
        // A depth below 1 would be counted down past zero and the comment would not close, so it
        // is raised to 1.
        qint64 depth = std::max<qint64>(comment->depth, 1);
        const auto end = scanBlockComment(buffer, 0, length, depth, m_profile.nestedBlockComments);
        buffer.emitToken(0, end.value_or(length), Kind::comment);
        if (!end) {
            state.mode = State::BlockComment{depth};
            return;
        }
        position = *end;
    } else if (auto *string = std::get_if<State::String>(&state.mode)) {
        // A view into the string held by `state.mode`, so the mode must not be replaced while
        // `closing` is in use.
        const std::u16string_view closing = string->closing;
        // The saved string is created from its closing and its escapes alone, so whether a doubled
        // quote stays inside is worked out again from the profile.
        const bool sqlQuote = m_profile.singleQuote == SingleQuote::sqlString && closing == u"'";
        const std::optional<qint64> end = buffer.scanString(0, closing, string->escapes, sqlQuote);
        if (!end) {
            // The state is left untouched, so the same string goes on in the next line.
            buffer.emitToken(0, length, Kind::stringLiteral);
            return;
        }
        buffer.emitToken(0, *end, Kind::stringLiteral);
        position = *end;
    } else if (std::holds_alternative<State::TemplateLiteral>(state.mode)) {
        Mode mode = State::TemplateLiteral{};
        // The body and the coloured span both start at 0, since the opening backtick was on an
        // earlier line.
        position = scanTemplate(buffer, 0, 0, mode);
        if (!std::holds_alternative<State::Normal>(mode)) {
            state.mode = State::TemplateLiteral{};
            return;
        }
    } else if (auto *heredoc = std::get_if<State::Heredoc>(&state.mode)) {
        qint64 start = 0;
        // Skipping the tabs decides where the terminator's colour begins; the comparison below
        // trims whitespace on both sides in either case, so "  EOF " ends a body that waits for
        // "EOF".
        if (heredoc->stripsTabs) {
            while (start < length && buffer[start] == u'\t')
                ++start;
        }
        qint64 trimmedStart = start;
        qint64 trimmedEnd = length;
        while (trimmedStart < trimmedEnd && isWhitespace(buffer[trimmedStart]))
            ++trimmedStart;
        while (trimmedEnd > trimmedStart && isWhitespace(buffer[trimmedEnd - 1]))
            --trimmedEnd;
        if (toQString(buffer.slice(trimmedStart, trimmedEnd)) == heredoc->terminator) {
            buffer.emitToken(start, length, Kind::attribute);
            state.mode = State::Normal{};
        } else {
            buffer.emitToken(0, length, Kind::stringLiteral);
        }
        // A line met inside a heredoc is wholly body or wholly terminator, so no code is looked
        // for in it.
        return;
    }

    // The old mode has been finished by now. A fresh one starts as Normal, and lexCode changes it
    // when something stays open at the line's end.
    Mode mode = State::Normal{};
    std::optional<PendingHeredoc> pending;
    lexCode(buffer, position, length, mode, pending);
    // A heredoc's body starts on the next line, so it is entered after the whole line was read as
    // code. A string or comment left open on this line takes precedence.
    if (std::holds_alternative<State::Normal>(mode) && pending)
        state.mode = State::Heredoc{pending->terminator, pending->stripsTabs};
    else
        state.mode = std::move(mode);
}

// Reads the units from `from` up to `to` as code. `mode` is written when a construct stays open at
// `to` and is otherwise left alone, so callers pass Normal and look at it afterwards.
void CodeLexer::lexCode(LineBuffer &buffer, qint64 from, qint64 to, Mode &mode,
                        std::optional<PendingHeredoc> &pendingHeredoc)
{
    const CodeProfile &p = m_profile;
    const qint64 length = buffer.length();
    // `to` may be the closing brace of a template substitution, so the scanners are given it as
    // their limit in place of the line's end.
    to = std::min(to, length);
    // Where the run of "#" that the walk is in ends: each "#" of a long run would count it again.
    qint64 hashRunEnd = -1;

    qint64 a = from;
    // A string that may run on into the next line; false when it does, and the line is done.
    const auto quotedString = [&](std::u16string_view quote, bool escapes, bool doubled) {
        const std::optional<qint64> end = emitQuotedString(buffer, a, quote, escapes, doubled, to, mode);
        if (end)
            a = *end;
        return end.has_value();
    };
    // A string in `quote`, tripled or single; false when it runs on into the next line.
    const auto tripledOrSingle = [&](char16_t quote) {
        // Three quotes are tried first; read singly, they would be an empty string followed by the
        // opening of another.
        ScanResult result = scanTripleQuote(buffer, a, quote, to, mode);
        if (result.outcome == ScanOutcome::notHere)
            result = scanQuoted(buffer, a, a + 1, quote, to, mode);
        if (result.outcome == ScanOutcome::lineEnded)
            return false;
        a = result.end;
        return true;
    };
    while (a < to) {
        const char16_t c = buffer[a];
        // Zero at `to`, so a two-unit opener cannot reach past the end of a substitution.
        const char16_t n = a + 1 < to ? buffer[a + 1] : char16_t(0);

        if (isWhitespace(c)) {
            ++a;
            continue;
        }

        if ((c == u'/' && n == u'/' && p.slashComments) || (c == u'-' && n == u'-' && p.dashDashComments)) {
            // The mode is not touched, so a line comment ends with its line.
            buffer.emitToken(a, to, Kind::comment);
            return;
        }

        if (c == u'"') {
            if (p.doubleQuoteIsIdentifier) {
                // A doubled quote stays inside the name and a backslash is an ordinary unit. A
                // name left open stops at `to` and is not carried on.
                a = emitQuotedRun(buffer, a, a + 1, u"\"", false, true, to, Kind::typeName);
                continue;
            }
            if (!tripledOrSingle(c))
                return;
            continue;
        }

        if (c == u'#') {
            // The "#" readings are tried from the most specific to the least: an attribute, a
            // directive, a raw string, a keyword and last a comment. Testing for a comment first
            // would swallow the others where a profile enables both.
            if (p.rustAttributes && (n == u'[' || (n == u'!' && a + 2 < length && buffer[a + 2] == u'['))) {
                const qint64 open = n == u'[' ? a + 1 : a + 2;
                // Brackets are balanced so that "#[a[0]]" is one token; without a closing bracket
                // the attribute takes the rest of the range.
                const qint64 end = findBalanced(buffer, open, to, u'[', u']').value_or(to);
                buffer.emitToken(a, end, Kind::attribute);
                a = end;
                continue;
            }
            // A directive must be the first thing on its line. Spaces between "#" and its name are
            // allowed and coloured with them, as in "#  define".
            if (p.preprocessor && a == buffer.firstNonWhitespace()) {
                qint64 i = a + 1;
                while (i < to && isWhitespace(buffer[i]))
                    ++i;
                const qint64 nameStart = i;
                while (i < to && isIdentifierUnit(buffer[i]))
                    ++i;
                const qint64 nameEnd = i;
                buffer.emitToken(a, nameEnd, Kind::attribute);
                a = nameEnd;
                const std::u16string_view name = buffer.slice(nameStart, nameEnd);
                if (name == u"include" || name == u"import") {
                    // A header name in angle brackets is coloured as a string here, since "<"
                    // opens none elsewhere. A quoted one is left to the walk, which resumes right
                    // after the directive's name.
                    while (i < to && isWhitespace(buffer[i]))
                        ++i;
                    if (i < to && buffer[i] == u'<') {
                        const auto close = buffer.find(u">", i + 1);
                        // The search runs over the whole line, so a ">" at or beyond `to` has to
                        // be refused.
                        if (close && *close < to) {
                            buffer.emitToken(i, *close + 1, Kind::stringLiteral);
                            a = *close + 1;
                        }
                    }
                }
                continue;
            }
            if (p.swiftRawStrings) {
                // In "###x" the run is measured once at 0, giving 3, and the walk's stops at 1 and
                // 2 reuse that.
                if (a >= hashRunEnd) {
                    hashRunEnd = a;
                    while (hashRunEnd < to && buffer[hashRunEnd] == u'#')
                        ++hashRunEnd;
                }
                const qint64 quote = hashRunEnd;
                // Counted from the current "#", and the closing needs as many: two of them before
                // a quote ask for a quote and "##". Escapes are off, so a backslash does not hide
                // the closing.
                const qint64 hashes = quote - a;
                if (quote < to && buffer[quote] == u'"') {
                    const bool triple = buffer.matches(u"\"\"\"", quote);
                    const std::u16string closing = repeated(triple ? u"\"\"\"" : u"\"", u'#', hashes);
                    const qint64 bodyStart = quote + (triple ? 3 : 1);
                    if (const auto end = emitStringLiteral(buffer, a, bodyStart, closing, false, false, to)) {
                        a = *end;
                        continue;
                    }
                    // The tripled form alone runs on into the next line. A single-quoted raw
                    // string has been coloured to `to` and ends there.
                    if (triple)
                        mode = State::String{closing, false};
                    return;
                }
            }
            if (p.poundKeywords && a + 1 < to && isIdentifierStart(n)) {
                qint64 end = a + 1;
                while (end < to && isIdentifierUnit(buffer[end]))
                    ++end;
                buffer.emitToken(a, end, Kind::keyword);
                a = end;
                continue;
            }
            bool startsComment = p.hashComments == HashComment::anywhere;
            if (p.hashComments == HashComment::wordBoundary) {
                const char16_t before = a > 0 ? buffer[a - 1] : char16_t(0);
                // The "#" in "a#b" follows a word and is no comment, while the one in "a #b" or
                // "a;#b" is.
                startsComment = a == 0 || isWhitespace(before) || before == u'&' || before == u'(' ||
                                before == u';' || before == u'|';
            }
            if (startsComment) {
                buffer.emitToken(a, to, Kind::comment);
                return;
            }
            ++a;
            continue;
        }

        if (c == u'\'') {
            switch (p.singleQuote) {
            case SingleQuote::string:
                if (!tripledOrSingle(c))
                    return;
                continue;
            case SingleQuote::character:
                // A character literal ends with the line at the latest, so a stray quote cannot
                // colour the lines below.
                a = emitQuotedRun(buffer, a, a + 1, u"'", true, false, to, Kind::stringLiteral);
                continue;
            case SingleQuote::rustCharOrLifetime:
                a = scanRustQuote(buffer, a, to);
                continue;
            case SingleQuote::shellLiteral:
            case SingleQuote::sqlString:
                // Backslashes are ordinary units in both forms. For SQL a doubled quote stays
                // inside, so 'it''s' is one string.
                if (!quotedString(u"'", false, p.singleQuote == SingleQuote::sqlString))
                    return;
                continue;
            case SingleQuote::none:
                ++a;
                continue;
            }
        }

        if (c == u'/' && n == u'*' && p.blockComments) {
            qint64 depth = 1;
            const auto end = scanBlockComment(buffer, a + 2, to, depth, p.nestedBlockComments);
            if (end) {
                buffer.emitToken(a, *end, Kind::comment);
                a = *end;
                continue;
            }
            buffer.emitToken(a, to, Kind::comment);
            mode = State::BlockComment{depth};
            return;
        }

        if (c == u'@' && p.atToken != AtToken::none) {
            if (p.atToken == AtToken::directive && n == u'"') {
                // The "@" is coloured together with the string it introduces.
                a = emitQuotedRun(buffer, a, a + 2, u"\"", true, false, to, Kind::stringLiteral);
                continue;
            }
            // The first unit after "@" must start a word, except that a variable may have a second
            // "@", as in "@@name".
            const bool startsWord = a + 1 < to && (isIdentifierStart(n) || (p.atToken == AtToken::variable && n == u'@'));
            if (!startsWord) {
                ++a;
                continue;
            }
            qint64 end = a + 1;
            while (end < to) {
                const char16_t u = buffer[end];
                if (isIdentifierUnit(u) || u == u'@') {
                    ++end;
                } else if (p.atToken == AtToken::attribute && u == u'.' && end + 1 < length &&
                           isIdentifierStart(buffer[end + 1])) {
                    // A dot joins the attribute when a name follows it: "@app.route" is one token,
                    // but a trailing dot is left out.
                    ++end;
                } else {
                    break;
                }
            }
            buffer.emitToken(a, end, p.atToken == AtToken::directive ? Kind::keyword : Kind::attribute);
            a = end;
            continue;
        }

        if (c == u'`' && p.backtick != Backtick::none) {
            switch (p.backtick) {
            case Backtick::templateLiteral: {
                // A mode of its own lets the template's outcome be tested before the outer mode is
                // changed.
                Mode templateMode = State::Normal{};
                const qint64 end = scanTemplate(buffer, a + 1, a, templateMode, to);
                if (!std::holds_alternative<State::Normal>(templateMode)) {
                    mode = State::TemplateLiteral{};
                    return;
                }
                a = end;
                continue;
            }
            case Backtick::rawString:
            case Backtick::commandSubstitution:
                // The backslash escapes a unit in a command substitution and is an ordinary unit
                // in a raw string. Both may run on into the next line.
                if (!quotedString(u"`", p.backtick == Backtick::commandSubstitution, false))
                    return;
                continue;
            case Backtick::identifier:
                a = emitQuotedRun(buffer, a, a + 1, u"`", false, false, to, Kind::typeName);
                continue;
            case Backtick::none:
                break;
            }
        }

        if (c == u'$' && p.shellVariables) {
            qint64 end = a;
            if (n == u'\'') {
                // Unlike a plain shell quote, this form takes backslash escapes, so "\'" stays
                // inside it.
                end = emitQuotedRun(buffer, a, a + 2, u"'", true, false, to, Kind::stringLiteral);
            } else if (n == u'{') {
                // Braces are matched, so "${a:-${b}}" is one token; without a match the token runs
                // to `to`.
                end = closingBrace(buffer, a + 1, to).value_or(to);
                buffer.emitToken(a, end, Kind::typeName);
            } else if (a + 1 < to && isIdentifierStart(n)) {
                end = a + 1;
                while (end < to && isIdentifierUnit(buffer[end]))
                    ++end;
                buffer.emitToken(a, end, Kind::typeName);
            } else if (a + 1 < to && (isDigit(n) || n == u'@' || n == u'*' || n == u'#' || n == u'?' || n == u'$' ||
                                      n == u'!' || n == u'-')) {
                // These parameters are one unit long, so "$12" gives the token "$1".
                end = a + 2;
                buffer.emitToken(a, end, Kind::typeName);
            } else {
                // Passes over the "$" alone, so that in "$(ls)" what stands in the parentheses is
                // lexed as ordinary code.
                end = a + 1;
            }
            a = end;
            continue;
        }

        if (c == u'<' && n == u'<' && p.heredocs) {
            if (a + 2 < to && buffer[a + 2] == u'<') {
                a += 3; // a here-string, not a here-document
                continue;
            }
            qint64 i = a + 2;
            bool stripsTabs = false;
            if (i < to && buffer[i] == u'-') {
                stripsTabs = true;
                ++i;
            }
            while (i < to && isWhitespace(buffer[i]))
                ++i;
            char16_t quote = 0;
            // The terminator may be quoted. The quote is skipped, so the stored word is the bare
            // one that the closing line is compared with.
            if (i < to && (buffer[i] == u'\'' || buffer[i] == u'"'))
                quote = buffer[i++];
            const qint64 wordStart = i;
            while (i < to && isHeredocWordUnit(buffer[i]))
                ++i;
            if (i == wordStart) {
                // With no word after it this is not a heredoc, and the walk goes on just past the
                // "<<".
                a += 2;
                continue;
            }
            const qint64 wordEnd = i;
            if (quote && i < length && buffer[i] == quote)
                ++i;
            buffer.emitToken(a, i, Kind::attribute);
            pendingHeredoc = PendingHeredoc{toQString(buffer.slice(wordStart, wordEnd)), stripsTabs};
            // The rest of the line is still code: in "cat <<EOF | sort" the pipe and "sort" are
            // lexed before the body begins.
            a = i;
            continue;
        }

        if (isDigit(c) || (c == u'.' && a + 1 < to && isDigit(n))) {
            const char16_t before = a > 0 ? buffer[a - 1] : char16_t(0);
            // Digits that belong to a name or a member are not numbers: in "t.0" the ".0" follows
            // a name and the "0" follows a dot, so neither is coloured.
            if (a == 0 || !(before == u'.' || isIdentifierUnit(before))) {
                const qint64 end = buffer.scanNumber(a, to);
                buffer.emitToken(a, end, Kind::number);
                a = end;
                continue;
            }
        }

        if (isIdentifierStart(c) || (c == u'$' && p.dollarInIdentifiers)) {
            // Prefixes come before words; otherwise the "r" of a raw string would be read as a
            // name and the backslashes in its body as escapes.
            const ScanResult prefixed = scanPrefixedString(buffer, a, to, mode);
            if (prefixed.outcome == ScanOutcome::lineEnded)
                return;
            if (prefixed.outcome == ScanOutcome::closed) {
                a = prefixed.end;
                continue;
            }
            qint64 end = a + 1;
            while (end < to && (isIdentifierUnit(buffer[end]) || (p.dollarInIdentifiers && buffer[end] == u'$')))
                ++end;
            std::u16string_view word = buffer.slice(a, end);
            std::u16string lowered;
            if (p.caseInsensitiveKeywords) {
                // ASCII letters are folded in place, and the slower QString conversion runs only
                // for a word with other units. A profile with this switch has to list its words in
                // lower case.
                lowered.assign(word);
                bool ascii = true;
                for (char16_t &u : lowered) {
                    if (u >= u'A' && u <= u'Z')
                        u = char16_t(u + 32);
                    else if (u > 0x7F)
                        ascii = false;
                }
                if (!ascii) {
                    const QString text = toQString(word).toLower();
                    lowered.assign(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
                }
                // `word` now views `lowered`, which must live until the lookups are done. The
                // tokens still use `a` and `end`, so a change of length in the folding does not
                // move them.
                word = lowered;
            }
            const char16_t after = end < length ? buffer[end] : char16_t(0);
            // The order decides between overlapping readings: a listed word keeps its colour even
            // before "(", and the guess from a capital letter comes last.
            if (p.keywords.contains(word)) {
                buffer.emitToken(a, end, Kind::keyword);
            } else if (p.builtinTypes.contains(word)) {
                buffer.emitToken(a, end, Kind::typeName);
            } else if (p.builtinFunctions.contains(word)) {
                buffer.emitToken(a, end, Kind::functionCall);
            } else if (p.macroBang && after == u'!' && buffer.at(end + 1) != u'=') {
                // The "!" belongs to the macro's name, as in "println!". The test for "=" keeps
                // "a!=b" from being read as a macro "a".
                buffer.emitToken(a, end + 1, Kind::functionCall);
                end += 1;
            } else if (after == u'(') {
                buffer.emitToken(a, end, Kind::functionCall);
            } else if (p.capitalizedTypes && c >= u'A' && c <= u'Z') {
                buffer.emitToken(a, end, Kind::typeName);
            }
            a = end;
            continue;
        }

        ++a;
    }
}

// `open` must be the position of a "{". The answer is just past its match: for "${x}" the open
// brace is at 1 and the answer is 4.
std::optional<qint64> CodeLexer::closingBrace(const LineBuffer &buffer, qint64 open, qint64 limit)
{
    if (!m_braceClosesBuilt) {
        // Counting braces from an opening one finds the same closing one as matching all of the
        // line's braces at once, so one pass answers every later question.
        m_braceCloses.assign(size_t(buffer.length()), -1);
        // A stack of open braces. In "{a{b}" the "}" at 4 pairs with the "{" at 2, and the one at
        // 0 keeps -1, meaning unclosed.
        std::vector<qint64> unmatched;
        for (qint64 i = 0; i < buffer.length(); ++i) {
            if (buffer[i] == u'{') {
                unmatched.push_back(i);
            } else if (buffer[i] == u'}' && !unmatched.empty()) {
                m_braceCloses[size_t(unmatched.back())] = i;
                unmatched.pop_back();
            }
        }
        m_braceClosesBuilt = true;
    }
    const qint64 close = m_braceCloses[size_t(open)];
    // A match at or beyond the limit counts as none, since the table covers the whole line and not
    // just the caller's range.
    if (close < 0 || close >= limit)
        return std::nullopt;
    return close + 1;
}

// Reads template text from `bodyStart` and colours it from `spanStart`, which also covers the
// opening backtick when that is on this line. The answer is the position after the closing
// backtick, or the end of the range with `mode` set to the template.
qint64 CodeLexer::scanTemplate(LineBuffer &buffer, qint64 bodyStart, qint64 spanStart, Mode &mode,
                               std::optional<qint64> limit)
{
    const qint64 end = limit ? std::min(*limit, buffer.length()) : buffer.length();
    qint64 span = spanStart;
    qint64 i = bodyStart;
    for (;;) {
        // A backslash as the last unit can carry `i` past the end, so the token and the answer use
        // `end`.
        if (i >= end) {
            buffer.emitToken(span, end, Kind::stringLiteral);
            mode = State::TemplateLiteral{};
            return end;
        }
        const char16_t c = buffer[i];
        if (c == u'\\') {
            i += 2;
        } else if (c == u'`') {
            buffer.emitToken(span, i + 1, Kind::stringLiteral);
            mode = State::Normal{};
            return i + 1;
        } else if (c == u'$' && i + 1 < end && buffer[i + 1] == u'{') {
            // With backticks around it, a${b}c spans 0 to 7. This token covers 0 to 3, the code is
            // at 4, and the last token runs from the "}" at 5 through the backtick at 7.
            buffer.emitToken(span, i + 2, Kind::stringLiteral);
            const std::optional<qint64> afterClose = closingBrace(buffer, i + 1, end);
            const qint64 codeEnd = afterClose ? *afterClose - 1 : end;
            // lexCode may meet another template and come back here, so this bounds the recursion.
            // Beyond the cap the substitution is left uncoloured, but its end is still found and
            // the text after it is read as usual.
            if (m_templateNesting < maxTemplateNesting) {
                ++m_templateNesting;
                // Whatever the code leaves open inside the substitution is dropped along with this
                // mode, and so is a pending heredoc; a quote left open there cannot spill into the
                // template's text.
                Mode codeMode = State::Normal{};
                std::optional<PendingHeredoc> ignored;
                lexCode(buffer, i + 2, codeEnd, codeMode, ignored);
                --m_templateNesting;
            }
            if (!afterClose) {
                // The substitution has no closing brace on this line, so the next line resumes as
                // template text.
                mode = State::TemplateLiteral{};
                return end;
            }
            span = codeEnd; // the "}" is coloured with the string that follows
            i = codeEnd + 1;
        } else {
            ++i;
        }
    }
}

// Answers notHere, with nothing emitted and `mode` untouched, when the profile or the text has no
// triple quote at `at`. Otherwise the string is coloured, and one left open is put into `mode`.
CodeLexer::ScanResult CodeLexer::scanTripleQuote(LineBuffer &buffer, qint64 at, char16_t quote, qint64 end,
                                                 Mode &mode, std::optional<qint64> spanStart) const
{
    // The Python style takes either quote; the Swift style takes the double one alone.
    const bool applies = m_profile.tripleQuotes == TripleQuotes::python ||
                         (m_profile.tripleQuotes == TripleQuotes::swift && quote == u'"');
    const std::u16string triple(3, quote);
    if (!applies || !buffer.matches(triple, at))
        return {};
    // A caller with a string prefix passes its position, so that the prefix gets the string's
    // colour.
    const qint64 start = spanStart.value_or(at);
    qint64 i = at + 3;
    while (i < end) {
        if (buffer[i] == u'\\') {
            i += 2;
        } else if (buffer.matches(triple, i)) {
            buffer.emitToken(start, i + 3, Kind::stringLiteral);
            return {ScanOutcome::closed, i + 3};
        } else {
            ++i;
        }
    }
    buffer.emitToken(start, end, Kind::stringLiteral);
    mode = State::String{triple, true};
    return {ScanOutcome::lineEnded, end};
}

// Adds to scanQuotedLine the choice of whether an unclosed string goes on in the next line.
CodeLexer::ScanResult CodeLexer::scanQuoted(LineBuffer &buffer, qint64 spanStart, qint64 bodyStart, char16_t quote,
                                            qint64 end, Mode &mode) const
{
    const ScanResult result = scanQuotedLine(buffer, spanStart, bodyStart, quote, end);
    if (result.outcome == ScanOutcome::closed)
        return result;
    // A trailing backslash continues the string on the next line even where strings do not span lines.
    if (m_profile.stringsSpanLines || (end > 0 && buffer[end - 1] == u'\\'))
        mode = State::String{std::u16string(1, quote), true};
    // Returned whether or not the string carries on: the caller's line is finished in both cases,
    // and `mode` holds the difference.
    return {ScanOutcome::lineEnded, end};
}

// Colours a quoted string within this line and does not record an open one, so a caller that wants
// it carried on has to set the mode itself.
CodeLexer::ScanResult CodeLexer::scanQuotedLine(LineBuffer &buffer, qint64 spanStart, qint64 bodyStart,
                                                char16_t quote, qint64 end)
{
    qint64 i = bodyStart;
    while (i < end) {
        if (buffer[i] == u'\\') {
            // Skipping two units keeps an escaped quote inside the string. The step may pass
            // `end`, which the code after the loop does not depend on.
            i += 2;
        } else if (buffer[i] == quote) {
            buffer.emitToken(spanStart, i + 1, Kind::stringLiteral);
            return {ScanOutcome::closed, i + 1};
        } else {
            ++i;
        }
    }
    buffer.emitToken(spanStart, end, Kind::stringLiteral);
    return {ScanOutcome::lineEnded, end};
}

// Tells a string prefix from an ordinary word. notHere means nothing was emitted, so lexCode then
// reads the same position as a word.
CodeLexer::ScanResult CodeLexer::scanPrefixedString(LineBuffer &buffer, qint64 at, qint64 end, Mode &mode) const
{
    const CodeProfile &p = m_profile;
    const qint64 length = buffer.length();

    if (p.pythonStringPrefixes && isPythonPrefixUnit(buffer[at])) {
        // A prefix is one or two units and must touch the quote: "rb" before a quote qualifies,
        // while "but" passes both units and then fails on the "t".
        qint64 q = at + 1;
        if (q < end && isPythonPrefixUnit(buffer[q]))
            ++q;
        if (q < end && (buffer[q] == u'\'' || buffer[q] == u'"')) {
            const char16_t quote = buffer[q];
            // The prefix is coloured with the string it opens.
            if (const ScanResult triple = scanTripleQuote(buffer, q, quote, end, mode, at);
                triple.outcome != ScanOutcome::notHere)
                return triple;
            // Triple quotes have been ruled out. This scanner leaves `mode` alone, so the next
            // line starts as code.
            return scanQuotedLine(buffer, at, q + 1, quote, end);
        }
    }

    if (p.rustStringPrefixes) {
        qint64 i = at;
        // The "b" may stand before the "r" but not after it, which gives the prefixes b, r and br.
        const bool byte = buffer[i] == u'b';
        if (byte)
            ++i;
        const bool raw = i < end && buffer[i] == u'r';
        if (raw)
            ++i;
        if (byte || raw) {
            const qint64 hashStart = i;
            // Hashes count for raw strings alone. If no quote follows them, as in "r#type", the
            // text falls through and is read as a word.
            if (raw) {
                while (i < end && buffer[i] == u'#')
                    ++i;
            }
            const qint64 hashes = i - hashStart;
            if (i < end && buffer[i] == u'"') {
                const std::u16string closing = repeated(u"\"", u'#', hashes);
                // Escapes apply exactly when the string is not raw, and the same setting goes into
                // the mode if it stays open.
                const std::optional<qint64> close = buffer.scanString(i + 1, closing, !raw, false, end);
                if (close) {
                    buffer.emitToken(at, *close, Kind::stringLiteral);
                    return {ScanOutcome::closed, *close};
                }
                buffer.emitToken(at, end, Kind::stringLiteral);
                mode = State::String{closing, !raw};
                return {ScanOutcome::lineEnded, end};
            }
            // A byte character such as b'x'. Left open, it finishes the line without setting the
            // mode, so it does not reach the next one.
            if (!raw && i < end && buffer[i] == u'\'') {
                const std::optional<qint64> close = buffer.scanString(i + 1, u"'", true, false, end);
                buffer.emitToken(at, close.value_or(end), Kind::stringLiteral);
                return close ? ScanResult{ScanOutcome::closed, *close} : ScanResult{ScanOutcome::lineEnded, end};
            }
        }
    }

    if (p.cppRawStrings) {
        // Tries zero, one and two encoding units before the "R", which covers R, LR and u8R.
        for (qint64 prefix = 0; prefix <= 2; ++prefix) {
            bool encoding = true;
            for (qint64 k = 0; k < prefix; ++k)
                encoding = encoding && at + k < end && isCppEncodingUnit(buffer[at + k]);
            const qint64 r = at + prefix;
            if (!encoding || r + 1 >= end || buffer[r] != u'R' || buffer[r + 1] != u'"')
                continue;
            const qint64 delimiterStart = r + 2;
            qint64 open = delimiterStart;
            // The delimiter runs up to the "(". Whitespace, or more than 17 units before the
            // bracket, means this is not a raw string and the text is read as a word.
            while (open < length && buffer[open] != u'(' && !isWhitespace(buffer[open]) &&
                   open - delimiterStart <= 17)
                ++open;
            if (open >= length || buffer[open] != u'(' || open - delimiterStart > 17)
                return {};
            // The delimiter has to come back before the quote: with the delimiter "x" the closing
            // is ")x" and a quote, so a bare ")" in the body does not end it.
            std::u16string closing = u")";
            closing.append(buffer.slice(delimiterStart, open));
            closing.push_back(u'"');
            const std::optional<qint64> close = buffer.scanString(open + 1, closing, false, false, end);
            if (close) {
                buffer.emitToken(at, *close, Kind::stringLiteral);
                return {ScanOutcome::closed, *close};
            }
            buffer.emitToken(at, end, Kind::stringLiteral);
            mode = State::String{closing, false};
            return {ScanOutcome::lineEnded, end};
        }
    }
    return {};
}

// Tells character literals from lifetimes. The literal forms are tested first, since 'a' would
// otherwise be taken for a lifetime followed by a stray quote.
qint64 CodeLexer::scanRustQuote(LineBuffer &buffer, qint64 at, qint64 end)
{
    const char16_t next = at + 1 < end ? buffer[at + 1] : char16_t(0);
    // The body starts at the backslash, so the escape is read as one and the quote in '\'' does
    // not close the literal.
    if (next == u'\\')
        return emitQuotedRun(buffer, at, at + 1, u"'", true, false, end, Kind::stringLiteral);
    if (at + 2 < end && buffer[at + 2] == u'\'') {
        buffer.emitToken(at, at + 3, Kind::stringLiteral);
        return at + 3;
    }
    // A character outside the basic plane takes two UTF-16 units, which puts its closing quote one
    // place further on.
    if (at + 3 < end && buffer[at + 3] == u'\'') {
        buffer.emitToken(at, at + 4, Kind::stringLiteral);
        return at + 4;
    }
    // A name with no closing quote after its first unit or two is a lifetime or a label, as in
    // 'static.
    if (at + 1 < end && isIdentifierStart(next)) {
        qint64 i = at + 1;
        while (i < end && isIdentifierUnit(buffer[i]))
            ++i;
        buffer.emitToken(at, i, Kind::attribute);
        return i;
    }
    // A lone quote is passed over uncoloured, so the walk still moves forward.
    return at + 1;
}

} // namespace brindlemoor
