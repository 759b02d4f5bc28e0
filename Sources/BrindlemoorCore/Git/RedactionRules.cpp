#include "Git/RedactionRules.h"

#include <QStringList>

namespace brindlemoor {

namespace {

// ICU's \s is the White_Space property; PCRE2's is ASCII unless told otherwise.
constexpr auto kIcuSpaceSet = u"\\p{White_Space}";

// ICU's \b: a word character (ICU's \w) on exactly one side, never just before a combining mark or
// format character, and looking past those to the character before them.
QString icuWordBoundary()
{
    const QString word = QStringLiteral("[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}]");
    const QString skipped = QStringLiteral("[\\p{Gr_Ext}\\p{Cf}]");
    // Look-behinds must have a fixed length, so up to three skipped characters are looked past.
    QStringList behind;
    for (int skippedCount = 0; skippedCount <= 3; ++skippedCount)
        behind << QStringLiteral("(?<=(?!%1)%2%3)").arg(skipped, word, skipped.repeated(skippedCount));
    const QString previousIsWord = QStringLiteral("(?:%1)").arg(behind.join(QLatin1Char('|')));
    return QStringLiteral("(?:(?!%1)(?:(?=%2)(?!%3)|(?!%2)%3))").arg(skipped, word, previousIsWord);
}

bool isUnpairedSurrogate(const QString &text, qsizetype i)
{
    const QChar unit = text.at(i);
    if (unit.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (unit.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

// PCRE2 refuses to match invalid UTF-16 at all; ICU treats a lone surrogate as a character of its
// own. U+FFFD takes its place one for one, so offsets stay valid for the original text.
QString withPairedSurrogates(const QString &text)
{
    QString repaired;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSurrogate() && isUnpairedSurrogate(text, i)) {
            if (repaired.isNull())
                repaired = text;
            repaired[i] = QChar::ReplacementCharacter;
        }
    }
    return repaired.isNull() ? text : repaired;
}

void appendReplacement(QString &out, const QString &replacement, const QRegularExpressionMatch &match,
                       const QString &original)
{
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == QLatin1Char('\\') && i + 1 < replacement.size()) {
            out += replacement.at(++i);
        } else if (c == QLatin1Char('$') && i + 1 < replacement.size() && replacement.at(i + 1).isDigit()) {
            const int group = replacement.at(++i).digitValue();
            const qsizetype start = match.capturedStart(group);
            if (start >= 0)
                out += QStringView(original).mid(start, match.capturedLength(group));
        } else {
            out += c;
        }
    }
}

} // namespace

QRegularExpression compileIcuPattern(const QString &pattern)
{
    static const QString boundary = icuWordBoundary();
    QString translated;
    translated.reserve(pattern.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            const QChar escaped = pattern.at(++i);
            if (escaped == QLatin1Char('s'))
                translated += inClass ? QString::fromUtf16(kIcuSpaceSet)
                                      : QLatin1Char('[') + QString::fromUtf16(kIcuSpaceSet) + QLatin1Char(']');
            else if (escaped == QLatin1Char('S') && !inClass)
                translated += QStringLiteral("[^") + QString::fromUtf16(kIcuSpaceSet) + QLatin1Char(']');
            else if (escaped == QLatin1Char('b') && !inClass)
                translated += boundary;
            else
                translated += c + QString(escaped);
            continue;
        }
        if (!inClass && c == QLatin1Char('[')) {
            inClass = true;
            translated += c;
            // A ']' right after '[' or '[^' is a member, not the end.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('^'))
                translated += pattern.at(++i);
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char(']')) {
                translated += QStringLiteral("\\]");
                ++i;
            }
            continue;
        }
        if (inClass && c == QLatin1Char(']'))
            inClass = false;
        translated += c;
    }
    QRegularExpression regex(translated);
    if (regex.isValid())
        regex.optimize(); // compiled once, before threads share it
    return regex;
}

QString replaceIcuMatches(const QString &text, const QRegularExpression &regex, const QString &replacement)
{
    if (!regex.isValid())
        return text;
    const QString subject = withPairedSurrogates(text);
    QRegularExpressionMatchIterator it = regex.globalMatch(subject);
    if (!it.hasNext())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        appendReplacement(out, replacement, match, text);
        copied = match.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

RedactionRules::RedactionRules(std::initializer_list<std::pair<const char16_t *, const char16_t *>> table)
{
    for (const auto &[pattern, replacement] : table) {
        QRegularExpression regex = compileIcuPattern(QString::fromUtf16(pattern));
        if (regex.isValid())
            m_rules.push_back({std::move(regex), QString::fromUtf16(replacement)});
    }
}

QString RedactionRules::apply(QString text) const
{
    for (const Rule &rule : m_rules)
        text = replaceIcuMatches(text, rule.regex, rule.replacement);
    return text;
}

} // namespace brindlemoor
