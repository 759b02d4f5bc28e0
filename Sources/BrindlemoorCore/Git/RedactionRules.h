#pragma once
// The rule engine behind every redaction: an ordered list of patterns, each with the text that
// replaces its matches, applied one after the other to the whole text. The transcript's credential
// rules and the diagnostics redactor's secret and identifying rules are tables for it.

#include <QRegularExpression>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace brindlemoor {

// The rules are written in ICU regular-expression syntax. This compiles such a pattern for
// QRegularExpression with ICU's meaning of `\s` (Unicode White_Space) and `\b` (ICU's word set, with
// combining marks and format characters skipped), which PCRE2 reads differently.
[[nodiscard]] QRegularExpression compileIcuPattern(const QString &pattern);
// Replaces every non-overlapping match; "$1" and "$2" in `replacement` insert capture groups (nothing
// when the group did not take part). Unpaired surrogates (undecodable path bytes) do not stop matching
// and are kept as they are outside the matches.
[[nodiscard]] QString replaceIcuMatches(const QString &text, const QRegularExpression &regex,
                                        const QString &replacement);

class RedactionRules final {
public:
    // Pairs of (ICU pattern, replacement); a pattern that does not compile is left out, the others apply.
    RedactionRules(std::initializer_list<std::pair<const char16_t *, const char16_t *>> table);

    // Each rule in order, every match of one replaced before the next rule sees the text.
    [[nodiscard]] QString apply(QString text) const;

private:
    struct Rule {
        QRegularExpression regex;
        QString replacement;
    };
    std::vector<Rule> m_rules;
};

} // namespace brindlemoor
