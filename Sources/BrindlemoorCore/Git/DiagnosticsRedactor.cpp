/*
 * Hides credentials and identifying data in diagnostics by two separate routes. Free text passes
 * through lists of regular expressions: the secret rules alone for masking, or the secret rules
 * followed by the identifying rules for full redaction. Command lines use neither list; they are
 * rebuilt argument by argument, and what is not recognised as a harmless name, flag or small
 * number becomes a placeholder. The rule lists and the patterns for arguments are function-local
 * statics, so they are built once, on first use.
 */
#include "Git/DiagnosticsRedactor.h"

#include "Git/GitVersion.h"
#include "Git/RedactionRules.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace brindlemoor {

namespace {

const RedactionRules &secretRules()
{
    static const RedactionRules rules{
        {uR"(([A-Za-z][A-Za-z0-9+.-]*://)[^/\s"'<>?#]+@)", u"$1***@"},
        // RFC 7468 boundaries; a block without its end line is hidden to the end of the text.
        {uR"(-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----[\s\S]*?(?:-----END [A-Z0-9 ]*PRIVATE KEY-----|\z))",
         u"<private-key>"},
        {uR"((?i)\b(proxy-authorization|authorization)\s*[:=]\s*[^\r\n]+)", u"$1: <redacted>"},
        {uR"((?i)\b(bearer|basic|token)\s+[A-Za-z0-9._~+/=-]{8,})", u"$1 <redacted>"},
        // GitHub: personal access, OAuth, user-to-server, server-to-server and refresh tokens.
        {uR"(\bgh[pousr]_[A-Za-z0-9]{16,})", u"<token>"},
        {uR"(\bgithub_pat_[A-Za-z0-9_]{16,})", u"<token>"},
        {uR"(\bglpat-[A-Za-z0-9_-]{16,})", u"<token>"},
        {uR"(\bxox[abprs]-[A-Za-z0-9-]{10,})", u"<token>"},
        // AWS access key ids: long-term and temporary.
        {uR"(\b(?:AKIA|ASIA)[A-Z0-9]{16}\b)", u"<token>"},
        {uR"(\bAIza[A-Za-z0-9_-]{30,})", u"<token>"},
        {uR"(\bsk-[A-Za-z0-9_-]{16,})", u"<token>"},
        // A compact JWT: the header segment begins with the encoding of '{"'.
        {uR"(\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})", u"<token>"},
        {uR"((?i)\b(password|passwd|pwd|secret|token|api[_-]?key|access[_-]?key|private[_-]?key|client[_-]?secret|passphrase)\b(\s*[=:]\s*)("[^"]*"|'[^']*'|[^\s&;,]+))",
         u"$1$2<redacted>"},
    };
    return rules;
}

const RedactionRules &identifyingRules()
{
    // The path rule's lookbehind keeps a slash inside a word from starting a path, so
    // "origin/main" stays. The object id rule's two lookaheads demand a letter and a digit, so
    // neither the number "1234567" nor the word "defaced" is taken for an id, while "1a2b3c4" is.
    static const RedactionRules rules{
        {uR"(\b[A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>]+)", u"<url>"},
        {uR"(\b[A-Za-z0-9._-]+@[A-Za-z0-9.-]+:[A-Za-z0-9._~/-]+)", u"<remote>"},
        {uR"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})", u"<email>"},
        {uR"((?<![A-Za-z0-9_.:/<-])(?:~/|/)[^\s"'<>(),;]+)", u"<path>"},
        {uR"(\b[A-Za-z]:\\[^\s"'<>]+)", u"<path>"},
        {uR"(\b(?=[0-9a-f]*[a-f])(?=[0-9a-f]*[0-9])[0-9a-f]{7,64}\b)", u"<oid>"},
    };
    return rules;
}

bool matchesWhole(const QString &text, const QRegularExpression &regex)
{
    return regex.match(text).hasMatch();
}

QRegularExpression wholePattern(const char *pattern)
{
    // Anchoring makes the pattern cover the whole string, so an argument that merely begins like a
    // flag, or ends in a newline, does not match.
    QRegularExpression regex(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    regex.optimize();
    return regex;
}

bool isSafeOptionName(const QString &name)
{
    static const QRegularExpression safe = wholePattern("--?[A-Za-z][A-Za-z0-9-]*");
    // ASCII only once it matches, so the length is the count of characters.
    return matchesWhole(name, safe) && name.size() <= 48;
}

bool isSubcommandName(const QString &word)
{
    static const QRegularExpression subcommand = wholePattern("[a-z][a-z0-9-]*");
    return matchesWhole(word, subcommand) && word.size() <= 32;
}

// The user-perceived character at `position`.
QString graphemeAt(const QString &text, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const qsizetype end = finder.toNextBoundary();
    // With no further boundary the finder returns -1, and a single code unit is taken instead.
    return text.mid(position, end < 0 ? 1 : end - position);
}

bool isLetter(const QString &grapheme)
{
    if (grapheme.isEmpty())
        return false;
    char32_t first = grapheme.at(0).unicode();
    // Joins a surrogate pair so that a letter outside the basic plane is tested as one code point.
    // Only the first code point counts; combining marks after it are ignored.
    if (grapheme.size() > 1 && grapheme.at(0).isHighSurrogate() && grapheme.at(1).isLowSurrogate())
        first = QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1));
    return u_hasBinaryProperty(static_cast<UChar32>(first), UCHAR_ALPHABETIC);
}

// Expects an argument that starts with a dash; redactCommand handles "-" and "--" itself
// beforehand. For example, "--format=%H" becomes "--format=<redacted>", "-n5" and "-20" stay
// whole, and "-mfix typo" becomes "-m<redacted>".
QString redactOption(const QString &argument)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        const QString name = argument.left(equals);
        return isSafeOptionName(name) ? name + QStringLiteral("=<redacted>") : DiagnosticsRedactor::placeholderArgument;
    }
    if (!argument.startsWith(QLatin1String("--"))) {
        static const QRegularExpression shortFlags = wholePattern("-[A-Za-z]{1,3}");
        static const QRegularExpression letterNumber = wholePattern("-[A-Za-z][0-9]{1,6}");
        static const QRegularExpression bareNumber = wholePattern("-[0-9]{1,6}");
        if (matchesWhole(argument, shortFlags) || matchesWhole(argument, letterNumber) ||
            matchesWhole(argument, bareNumber))
            return argument;
        // The flag is cut out as a whole grapheme, so a letter is not separated from its accent or
        // from the second half of its surrogate pair.
        const QString option = argument.size() > 1 ? graphemeAt(argument, 1) : QString();
        if (isLetter(option))
            return QLatin1Char('-') + option + QStringLiteral("<redacted>");
        return DiagnosticsRedactor::placeholderArgument;
    }
    return isSafeOptionName(argument) ? argument : DiagnosticsRedactor::placeholderArgument;
}

// Lists options whose value is the next argument when they stand before the subcommand. The match
// is exact, so the form "--git-dir=/x" is not found here and has its value hidden by redactOption.
bool isValueTakingGlobalOption(const QString &argument)
{
    static const QStringList options = {QStringLiteral("-C"),          QStringLiteral("-c"),
                                        QStringLiteral("--git-dir"),   QStringLiteral("--work-tree"),
                                        QStringLiteral("--namespace"), QStringLiteral("--exec-path"),
                                        QStringLiteral("--config-env")};
    return options.contains(argument);
}

} // namespace

QString DiagnosticsRedactor::redactCommand(const QStringList &arguments)
{
    QStringList words{QStringLiteral("git")};
    bool subcommandSeen = false;
    bool valueExpected = false;
    for (const QString &argument : arguments) {
        // Tested before everything else, so a value that starts with a dash, or looks like a
        // subcommand, is still hidden: "-C /repo status" gives "git -C <arg> status".
        if (valueExpected) {
            words << placeholderArgument;
            valueExpected = false;
        } else if (argument == QLatin1String("--") || argument == QLatin1String("-")) {
            words << argument;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            // After the subcommand these letters mean something else, so no value is awaited; a
            // plain word that follows becomes a placeholder anyway.
            if (!subcommandSeen && isValueTakingGlobalOption(argument)) {
                words << argument;
                valueExpected = true;
            } else {
                words << redactOption(argument);
            }
        } else if (!subcommandSeen) {
            words << (isSubcommandName(argument) ? argument : placeholderArgument);
            // Set even when the word was replaced, so a later word cannot be shown as the
            // subcommand.
            subcommandSeen = true;
        } else {
            words << placeholderArgument;
        }
    }
    return words.join(QLatin1Char(' '));
}

QString DiagnosticsRedactor::redact(const QString &text)
{
    // Secrets must go first. In "Bearer ab+/cdefgh" the path rule would otherwise take "/cdefgh",
    // leaving "ab+", which is too short for the bearer rule to match.
    return identifyingRules().apply(secretRules().apply(text));
}

QString DiagnosticsRedactor::maskSecrets(const QString &text)
{
    return secretRules().apply(text);
}

QString DiagnosticsRedactor::sanitizeGitVersion(const QString &text)
{
    const auto version = GitVersion::parse(text);
    // Text that does not parse is replaced whole, not echoed.
    return version ? version->displayString() : QStringLiteral("unknown");
}

} // namespace brindlemoor
