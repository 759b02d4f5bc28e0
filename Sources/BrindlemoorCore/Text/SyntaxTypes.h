#pragma once
// The shared vocabulary of syntax colouring: token kinds, coloured spans, the languages and the lexer
// state that carries open comments, strings and markup constructs from one line to the next.

#include "Text/Utf16Range.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace brindlemoor {

enum class SyntaxTokenKind : std::uint8_t {
    plain = 0,
    keyword = 1,
    typeName = 2,
    stringLiteral = 3,
    comment = 4,
    number = 5,
    functionCall = 6,
    attribute = 7,
};

[[nodiscard]] std::optional<SyntaxTokenKind> syntaxTokenKindFromRawValue(std::uint8_t raw);
[[nodiscard]] inline size_t qHash(SyntaxTokenKind kind, size_t seed = 0)
{
    return ::qHash(std::uint8_t(kind), seed);
}

struct SyntaxTokenSpan {
    Utf16Range utf16Range;
    SyntaxTokenKind kind = SyntaxTokenKind::plain;

    bool operator==(const SyntaxTokenSpan &) const = default;
};

enum class SyntaxLanguage {
    plainText,
    swift,
    typeScript,
    python,
    rust,
    go,
    cFamily,
    markup,
    css,
    scss,
    json,
    yaml,
    shell,
    sql,
    genericCLike,
    genericScript,
};

namespace SyntaxLanguages {
[[nodiscard]] const std::array<SyntaxLanguage, 16> &allCases();
// The case name, which is also the raw value.
[[nodiscard]] QString rawValue(SyntaxLanguage language);
[[nodiscard]] std::optional<SyntaxLanguage> fromRawValue(QStringView raw);
// Lower-case extensions without the dot; every extension not in it is plain text.
[[nodiscard]] const QHash<QString, SyntaxLanguage> &extensionMap();
// Accepts "swift", ".swift" or "Main.SWIFT"; only the part after the last dot counts.
[[nodiscard]] SyntaxLanguage detect(QStringView fileExtension);
} // namespace SyntaxLanguages

[[nodiscard]] size_t qHash(SyntaxLanguage language, size_t seed = 0);

struct SyntaxLexerState {
    struct Normal {
        bool operator==(const Normal &) const = default;
    };
    struct BlockComment {
        qint64 depth = 1; // open nested comments, at least 1
        bool operator==(const BlockComment &) const = default;
    };
    struct String {
        std::u16string closing; // the units that end the string
        bool escapes = true; // a backslash escapes the next unit
        bool operator==(const String &) const = default;
    };
    struct TemplateLiteral {
        bool operator==(const TemplateLiteral &) const = default;
    };
    struct MarkupComment {
        bool operator==(const MarkupComment &) const = default;
    };
    struct MarkupTag {
        bool operator==(const MarkupTag &) const = default;
    };
    struct MarkupTagString {
        char16_t quote = u'"';
        bool operator==(const MarkupTagString &) const = default;
    };
    struct Heredoc {
        QString terminator;
        bool stripsTabs = false; // the <<- form
        bool operator==(const Heredoc &) const = default;
    };
    struct YamlBlockScalar {
        qint64 parentIndent = 0; // lines indented further belong to the scalar
        bool operator==(const YamlBlockScalar &) const = default;
    };
    // The alternatives' order is the hash discriminator.
    using Mode = std::variant<Normal, BlockComment, String, TemplateLiteral, MarkupComment, MarkupTag,
                              MarkupTagString, Heredoc, YamlBlockScalar>;

    Mode mode = Normal{};
    qint64 braceDepth = 0; // open "{" blocks, counted by the CSS lexer only

    [[nodiscard]] static SyntaxLexerState initial() { return {}; }
    [[nodiscard]] bool isInsideMultiLineConstruct() const { return !std::holds_alternative<Normal>(mode); }
    bool operator==(const SyntaxLexerState &) const = default;
};

[[nodiscard]] size_t qHash(const SyntaxLexerState &state, size_t seed = 0);

} // namespace brindlemoor
