#pragma once
// The working state of one lexer run over one line: its UTF-16 units and the spans emitted so far.
// Internal to the syntax engine; every position is a unit index into the line.

#include "Text/SyntaxTypes.h"

#include <QList>
#include <QStringView>

#include <optional>
#include <string_view>

namespace brindlemoor {

namespace LexerUnits {
// Line feed and the other Unicode spaces are deliberately not whitespace here.
[[nodiscard]] constexpr bool isWhitespace(char16_t c)
{
    return c == u'\t' || c == u'\f' || c == u'\r' || c == u' ';
}
[[nodiscard]] constexpr bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
[[nodiscard]] constexpr bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
[[nodiscard]] constexpr bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
[[nodiscard]] constexpr bool isAsciiAlphanumeric(char16_t c) { return isAsciiLetter(c) || isDigit(c); }
// Letters, "_" and every unit above U+007F.
[[nodiscard]] constexpr bool isIdentifierStart(char16_t c) { return isAsciiLetter(c) || c == u'_' || c > 0x7F; }
[[nodiscard]] constexpr bool isIdentifierUnit(char16_t c) { return isIdentifierStart(c) || isDigit(c); }
} // namespace LexerUnits

class LineBuffer final {
public:
    explicit LineBuffer(QStringView line)
        : m_units(reinterpret_cast<const char16_t *>(line.utf16())), m_length(line.size())
    {
    }

    [[nodiscard]] qint64 length() const { return m_length; }
    [[nodiscard]] const char16_t *units() const { return m_units; }
    // The unit at `index`; callers check the bounds first.
    [[nodiscard]] char16_t operator[](qint64 index) const { return m_units[index]; }
    // The unit at `index`, or U+0000 outside the line, for lookahead that only compares.
    [[nodiscard]] char16_t at(qint64 index) const
    {
        return index >= 0 && index < m_length ? m_units[index] : char16_t(0);
    }
    [[nodiscard]] std::u16string_view slice(qint64 start, qint64 end) const
    {
        return {m_units + start, size_t(end - start)};
    }

    [[nodiscard]] const QList<SyntaxTokenSpan> &tokens() const { return m_tokens; }
    [[nodiscard]] QList<SyntaxTokenSpan> takeTokens() { return std::move(m_tokens); }

    // Named so because Qt defines `emit` as a macro.
    void emitToken(qint64 start, qint64 end, SyntaxTokenKind kind)
    {
        if (end > m_length)
            end = m_length;
        if (start >= end || kind == SyntaxTokenKind::plain)
            return;
        m_tokens.append(SyntaxTokenSpan{Utf16Range{start, end - start}, kind});
    }

    [[nodiscard]] bool matches(std::u16string_view sequence, qint64 position) const
    {
        if (position < 0 || position + qint64(sequence.size()) > m_length)
            return false;
        return std::u16string_view(m_units + position, sequence.size()) == sequence;
    }

    [[nodiscard]] std::optional<qint64> find(std::u16string_view sequence, qint64 from) const
    {
        if (sequence.empty())
            return std::nullopt;
        if (from < 0)
            from = 0;
        if (from >= m_length)
            return std::nullopt;
        const std::u16string_view line(m_units, size_t(m_length));
        const size_t found = line.find(sequence, size_t(from));
        if (found == std::u16string_view::npos)
            return std::nullopt;
        return qint64(found);
    }

    // The position just past the closing of a string body, or nothing when the body stays open.
    [[nodiscard]] std::optional<qint64> scanString(qint64 from, std::u16string_view closing, bool escapes,
                                                   bool doubledQuoteEscape,
                                                   std::optional<qint64> limit = std::nullopt) const;
    // The end of a numeric literal starting at `from` (a digit, or "." before a digit).
    [[nodiscard]] qint64 scanNumber(qint64 from, std::optional<qint64> limit = std::nullopt) const;

    // Kept once found: lexers ask for it at many positions of one line.
    [[nodiscard]] qint64 firstNonWhitespace() const
    {
        if (m_firstNonWhitespace < 0) {
            qint64 i = 0;
            while (i < m_length && LexerUnits::isWhitespace(m_units[i]))
                ++i;
            m_firstNonWhitespace = i;
        }
        return m_firstNonWhitespace;
    }

private:
    const char16_t *m_units;
    qint64 m_length;
    QList<SyntaxTokenSpan> m_tokens;
    mutable qint64 m_firstNonWhitespace = -1;
};

} // namespace brindlemoor
