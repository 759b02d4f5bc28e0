#pragma once
// Everything that differs between the code languages coloured by the one profile-driven code lexer:
// word sets and switches that turn its individual rules on or off.

#include "Text/SyntaxTypes.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>

namespace brindlemoor {

// A constant set of words that is searched with a view into the line, so lookups allocate nothing.
class WordSet final {
public:
    WordSet() = default;
    WordSet(std::initializer_list<const char *> words);

    [[nodiscard]] bool contains(std::u16string_view word) const { return m_words.find(word) != m_words.end(); }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_words.size()); }
    [[nodiscard]] bool isEmpty() const { return m_words.empty(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::u16string_view word) const { return std::hash<std::u16string_view>{}(word); }
    };
    std::unordered_set<std::u16string, Hash, std::equal_to<>> m_words;
};

enum class HashComment { none, anywhere, wordBoundary };
enum class SingleQuote { string, character, rustCharOrLifetime, shellLiteral, sqlString, none };
enum class Backtick { none, templateLiteral, rawString, identifier, commandSubstitution };
enum class TripleQuotes { none, swift, python };
enum class AtToken { none, attribute, directive, variable };

struct CodeProfile {
    WordSet keywords;
    WordSet builtinTypes;
    WordSet builtinFunctions;
    bool caseInsensitiveKeywords = false;
    bool slashComments = false;
    HashComment hashComments = HashComment::none;
    bool dashDashComments = false;
    bool blockComments = false;
    bool nestedBlockComments = false;
    SingleQuote singleQuote = SingleQuote::none;
    Backtick backtick = Backtick::none;
    TripleQuotes tripleQuotes = TripleQuotes::none;
    bool swiftRawStrings = false;
    bool rustStringPrefixes = false;
    bool cppRawStrings = false;
    bool pythonStringPrefixes = false;
    bool stringsSpanLines = false;
    bool doubleQuoteIsIdentifier = false;
    AtToken atToken = AtToken::none;
    bool rustAttributes = false;
    bool preprocessor = false;
    bool poundKeywords = false;
    bool shellVariables = false;
    bool heredocs = false;
    bool macroBang = false;
    bool capitalizedTypes = false;
    bool dollarInIdentifiers = false;

    // The profile of a code language, or null for the languages with their own lexers or none.
    // Profiles are built once, on first use, and never change.
    [[nodiscard]] static const CodeProfile *profile(SyntaxLanguage language);
};

} // namespace brindlemoor
