#pragma once
// Ranks the entries of the command palette and the searches against a typed query: exact and prefix
// hits first, then words, substrings, initials, in-order subsequences and small typos. Higher is
// better; an entry that does not match gets no score at all. Compares characters, not UTF-16 units.

#include <QStringList>
#include <QStringView>

#include <optional>

namespace brindlemoor::FuzzyMatcher {

// Nothing when some query token matches neither the title, a keyword nor the subtitle; 0 for a
// blank query, which every entry matches.
[[nodiscard]] std::optional<qint64> score(QStringView query, QStringView title, QStringView subtitle = {},
                                          const QStringList &keywords = {});

// The parts below take text that is already lower-cased.
[[nodiscard]] std::optional<qint64> scoreSingleToken(QStringView token, QStringView target, qint64 baseBonus,
                                                     bool allowFuzzyAndTypos);
[[nodiscard]] std::optional<qint64> subsequenceScore(QStringView token, QStringView target);
// Edit distance with adjacent transpositions; anything above `maxDistance` may be cut to maxDistance + 1.
[[nodiscard]] qint64 damerauLevenshtein(QStringView a, QStringView b, qint64 maxDistance);

} // namespace brindlemoor::FuzzyMatcher
