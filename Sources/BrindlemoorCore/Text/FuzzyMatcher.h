#pragma once
// Ranks the entries of the command palette and the searches against a typed query: exact and prefix
// hits first, then words, substrings, initials, in-order subsequences and small typos. Higher is
// better; an entry that does not match gets no score at all. Compares characters, not UTF-16 units.
// A list scored on every keystroke prepares its entries once and each query once.

#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace brindlemoor::FuzzyMatcher {

// Where one prepared text lies in a block of characters, and what is known of it without reading it:
// lower-cased, one key per character (its code point, or an id that equal characters made of several
// code points share), followed by its words' first characters and a record per word.
struct TextRecord {
    // Sets of the characters (64 bits) and of the pairs of adjacent characters (128 bits, since long
    // texts have many): one absent from a set is absent from the text.
    quint64 mask = 0;
    std::array<quint64, 2> pairMask{};
    quint32 offset = 0;
    quint32 length = 0;
    quint32 wordCount = 0;
    char32_t first = 0;
};

// A typed query, trimmed, lower-cased and cut into tokens once.
class PreparedQuery final {
public:
    explicit PreparedQuery(QStringView query);
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery &other);
    PreparedQuery &operator=(const PreparedQuery &other);
    PreparedQuery(PreparedQuery &&) noexcept;
    PreparedQuery &operator=(PreparedQuery &&) noexcept;

    // A blank query, which every entry matches.
    [[nodiscard]] bool isBlank() const { return m_tokens.empty(); }

    struct Token; // what matching needs of one token, worked out once

private:
    friend class PreparedEntries;

    std::u32string m_characters;
    std::vector<Token> m_tokens;
};

// Entries prepared once for scoring against every query. They are kept side by side, titles apart
// from subtitles, so that scoring them all in order reads memory in order.
class PreparedEntries final {
public:
    void reserve(qsizetype count);
    // Returns the new entry's index.
    qsizetype append(QStringView title, QStringView subtitle = {}, const QStringList &keywords = {});
    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }

    // Nothing when some query token matches neither the title, a keyword nor the subtitle; 0 for a
    // blank query, which every entry matches.
    [[nodiscard]] std::optional<qint64> score(const PreparedQuery &query, qsizetype index) const;

private:
    struct Entry {
        TextRecord title;
        TextRecord subtitle;
        quint32 firstKeyword = 0;
        quint32 keywordCount = 0;
    };

    std::u32string m_titles; // titles and keywords, read for most entries
    std::u32string m_subtitles; // read only for entries that come close
    std::vector<TextRecord> m_keywords;
    std::vector<Entry> m_entries;
};

// One entry against one query, for a single question; lists prepare their entries instead.
[[nodiscard]] std::optional<qint64> score(QStringView query, QStringView title, QStringView subtitle = {},
                                          const QStringList &keywords = {});

// The parts below take text that is already lower-cased.
[[nodiscard]] std::optional<qint64> scoreSingleToken(QStringView token, QStringView target, qint64 baseBonus,
                                                     bool allowFuzzyAndTypos);
[[nodiscard]] std::optional<qint64> subsequenceScore(QStringView token, QStringView target);
// Edit distance with adjacent transpositions; anything above `maxDistance` comes back as maxDistance + 1.
[[nodiscard]] qint64 damerauLevenshtein(QStringView a, QStringView b, qint64 maxDistance);

} // namespace brindlemoor::FuzzyMatcher
