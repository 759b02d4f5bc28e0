/*
 * Holds the tables and conversions behind the syntax types: names and file extensions to
 * languages, stored numbers to token kinds, and hashes for languages and lexer states. Several
 * conversions cast between an index and an enumerator, so the tables and the enumerations have to
 * change together. The extension map and the list of cases are built on first use and then shared.
 */
#include "Text/SyntaxTypes.h"

#include <QStringList>

namespace brindlemoor {

// The check relies on attribute being the highest kind and on values that run from 0 without gaps:
// 7 gives attribute, 8 gives nothing. A kind added after attribute needs this bound moved.
std::optional<SyntaxTokenKind> syntaxTokenKindFromRawValue(std::uint8_t raw)
{
    if (raw > std::uint8_t(SyntaxTokenKind::attribute))
        return std::nullopt;
    return SyntaxTokenKind(raw);
}

namespace SyntaxLanguages {

namespace {

// Indexed by the enumerator's value, so the order has to match SyntaxLanguage entry for entry:
// index 7 is "markup" in both. A swap would misname languages in both directions.
constexpr std::array<const char *, 16> kRawValues{
    "plainText", "swift", "typeScript", "python", "rust",   "go",    "cFamily",      "markup",
    "css",       "scss",  "json",       "yaml",   "shell",  "sql",   "genericCLike", "genericScript",
};

struct ExtensionRow {
    SyntaxLanguage language;
    const char *extensions;
};

// Extensions have to be lower case, since detect lowers its input, and separated by exactly one
// space: a double space would register the empty string as an extension. One listed twice belongs
// to the later row.
const ExtensionRow kExtensionRows[] = {
    {SyntaxLanguage::swift, "swift"},
    {SyntaxLanguage::typeScript, "ts tsx js jsx mjs cjs mts cts"},
    {SyntaxLanguage::python, "py pyi pyw"},
    {SyntaxLanguage::rust, "rs"},
    {SyntaxLanguage::go, "go"},
    {SyntaxLanguage::cFamily, "c h cpp hpp cc hh cxx hxx m mm metal cu ino"},
    {SyntaxLanguage::markup, "html htm xhtml xml svg plist xib storyboard xsd xsl vue svelte"},
    {SyntaxLanguage::css, "css"},
    {SyntaxLanguage::scss, "scss less sass"},
    {SyntaxLanguage::json, "json jsonc json5 geojson"},
    {SyntaxLanguage::yaml, "yml yaml"},
    {SyntaxLanguage::shell, "sh bash zsh ksh command"},
    {SyntaxLanguage::sql, "sql psql mysql"},
    {SyntaxLanguage::genericCLike, "java kt kts cs dart scala php groovy gradle"},
    {SyntaxLanguage::genericScript, "rb toml pl pm r"},
};

} // namespace

const std::array<SyntaxLanguage, 16> &allCases()
{
    static const std::array<SyntaxLanguage, 16> cases = [] {
        std::array<SyntaxLanguage, 16> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = SyntaxLanguage(i);
        return all;
    }();
    return cases;
}

QString rawValue(SyntaxLanguage language)
{
    return QString::fromLatin1(kRawValues[size_t(language)]);
}

std::optional<SyntaxLanguage> fromRawValue(QStringView raw)
{
    for (size_t i = 0; i < kRawValues.size(); ++i) {
        // The comparison is case-sensitive, so "Swift" gives nothing.
        if (raw == QLatin1String(kRawValues[i]))
            return SyntaxLanguage(i);
    }
    return std::nullopt;
}

const QHash<QString, SyntaxLanguage> &extensionMap()
{
    // Function-local statics are initialised once and thread-safely.
    static const QHash<QString, SyntaxLanguage> map = [] {
        QHash<QString, SyntaxLanguage> built;
        for (const ExtensionRow &row : kExtensionRows) {
            const QStringList extensions = QString::fromLatin1(row.extensions).split(QLatin1Char(' '));
            for (const QString &extension : extensions)
                built.insert(extension, row.language);
        }
        return built;
    }();
    return map;
}

SyntaxLanguage detect(QStringView fileExtension)
{
    QString text = fileExtension.trimmed().toString().toLower();
    // Without a dot the whole text is taken as the extension, so a bare "go" is found. A trailing
    // dot leaves an empty text, which maps to plain text.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        text = text.mid(dot + 1);
    return extensionMap().value(text, SyntaxLanguage::plainText);
}

} // namespace SyntaxLanguages

size_t qHash(SyntaxLanguage language, size_t seed)
{
    // Hashing the name rather than the number keeps the hash independent of the enumerator's
    // position.
    return ::qHash(SyntaxLanguages::rawValue(language), seed);
}

namespace {

// Mixes in the fields of the active mode. The seed it is given already contains the mode's index,
// which is why modes without fields can return it unchanged.
struct ModeHasher {
    size_t seed;
    size_t operator()(const SyntaxLexerState::Normal &) const { return seed; }
    size_t operator()(const SyntaxLexerState::BlockComment &mode) const { return ::qHash(mode.depth, seed); }
    size_t operator()(const SyntaxLexerState::String &mode) const
    {
        return qHashMulti(seed, QStringView(mode.closing.data(), qsizetype(mode.closing.size())), mode.escapes);
    }
    size_t operator()(const SyntaxLexerState::TemplateLiteral &) const { return seed; }
    size_t operator()(const SyntaxLexerState::MarkupComment &) const { return seed; }
    size_t operator()(const SyntaxLexerState::MarkupTag &) const { return seed; }
    size_t operator()(const SyntaxLexerState::MarkupTagString &mode) const { return ::qHash(mode.quote, seed); }
    size_t operator()(const SyntaxLexerState::Heredoc &mode) const
    {
        return qHashMulti(seed, mode.terminator, mode.stripsTabs);
    }
    size_t operator()(const SyntaxLexerState::YamlBlockScalar &mode) const
    {
        return ::qHash(mode.parentIndent, seed);
    }
};

} // namespace

size_t qHash(const SyntaxLexerState &state, size_t seed)
{
    // With the index, braceDepth and the mode's own fields, everything that equality compares
    // takes part. A field added to a mode belongs in ModeHasher too, or states that differ only
    // there will hash alike.
    const size_t discriminated = qHashMulti(seed, qsizetype(state.mode.index()), state.braceDepth);
    return std::visit(ModeHasher{discriminated}, state.mode);
}

} // namespace brindlemoor
