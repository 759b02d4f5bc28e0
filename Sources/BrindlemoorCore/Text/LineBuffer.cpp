/*
 * Finds where strings and numbers end within one line, for the lexers to turn into spans. Both
 * scans only read the units and return a position, leaving the token list untouched. An optional
 * limit stops them earlier than the line's end.
 */
#include "Text/LineBuffer.h"

#include <algorithm>

namespace brindlemoor {

using namespace LexerUnits;

std::optional<qint64> LineBuffer::scanString(qint64 from, std::u16string_view closing, bool escapes,
                                             bool doubledQuoteEscape, std::optional<qint64> limit) const
{
    const qint64 end = limit ? std::min(*limit, m_length) : m_length;
    // An empty closing would match at once, without any body being read.
    if (closing.empty())
        return std::nullopt;
    qint64 i = from;
    while (i < end) {
        const char16_t c = m_units[i];
        if (escapes && c == u'\\') {
            // Steps over the escaped unit too, so an escaped closing is not taken for the end.
            i += 2;
            continue;
        }
        if (matches(closing, i)) {
            if (doubledQuoteEscape && closing.size() == 1) {
                // A doubled quote stands for one quote inside the body: in a''b' the pair at 1 is
                // skipped and the quote at 4 closes, giving 5.
                if (i + 1 < m_length && m_units[i + 1] == closing[0]) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            return i + qint64(closing.size());
        }
        ++i;
    }
    return std::nullopt;
}

qint64 LineBuffer::scanNumber(qint64 from, std::optional<qint64> limit) const
{
    const qint64 end = limit ? std::min(*limit, m_length) : m_length;
    qint64 i = from;
    const auto takeDigits = [&] {
        while (i < end && (isDigit(m_units[i]) || m_units[i] == u'_'))
            ++i;
    };
    bool prefixed = false;
    if (i + 1 < end && m_units[i] == u'0') {
        const char16_t prefix = m_units[i + 1];
        prefixed = prefix == u'x' || prefix == u'X' || prefix == u'b' || prefix == u'B' || prefix == u'o' || prefix == u'O';
    }
    if (prefixed) {
        // Binary and octal digits are taken from the same set as hexadecimal ones.
        i += 2;
        while (i < end && (isHexDigit(m_units[i]) || m_units[i] == u'_'))
            ++i;
    } else {
        takeDigits();
        // The point needs a digit after it, so 1..5 ends after the 1 and a range or member access
        // keeps its dots.
        if (i + 1 < end && m_units[i] == u'.' && isDigit(m_units[i + 1])) {
            ++i;
            takeDigits();
        }
        if (i < end && (m_units[i] == u'e' || m_units[i] == u'E')) {
            // An e counts as an exponent only with digits behind it, signed or not: 2e-3 is taken
            // whole, while in 1em the e is left to the suffix loop.
            if (i + 1 < end && isDigit(m_units[i + 1])) {
                ++i;
                takeDigits();
            } else if (i + 2 < end && (m_units[i + 1] == u'+' || m_units[i + 1] == u'-') && isDigit(m_units[i + 2])) {
                i += 2;
                takeDigits();
            }
        }
    }
    // Suffixes such as u32, f or px belong to the number.
    while (i < end && (isAsciiAlphanumeric(m_units[i]) || m_units[i] == u'_'))
        ++i;
    return i;
}

} // namespace brindlemoor
