/*
 * Turns typed search text into a scope and a term, then derives from that pair what a git log run
 * needs. Parsing walks a prefix table and falls back to the caller's default scope. The resulting
 * query answers through separate methods for options, pathspecs and a commit id prefix, and a
 * scope leaves empty those that don't apply to it. Scope names, labels and the JSON form come from
 * one constant table. The cursor code at the end merges the ids from which the next page
 * continues.
 */
#include "History/HistorySearch.h"

#include "Text/LineBreaks.h"

#include <QSet>

namespace brindlemoor {

namespace {

// The strings are read as Latin-1, so text outside that set would come out garbled.
struct ScopeRow {
    HistorySearchScope scope;
    const char *raw;
    const char *title;
    const char *placeholder;
};

// The message row must stay first, because rowOf falls back to the front row.
constexpr std::array<ScopeRow, 6> scopeRows{{
    {HistorySearchScope::message, "message", "Message", "Search Message (author: path: code:)"},
    {HistorySearchScope::author, "author", "Author", "Search Author Name or Email"},
    {HistorySearchScope::path, "path", "File Path", "Search File Path (globs allowed)"},
    {HistorySearchScope::hash, "hash", "Commit Hash", "Search Commit Hash Prefix"},
    {HistorySearchScope::pickaxe, "pickaxe", "Code Change (-S)", "Search Added/Removed Code"},
    {HistorySearchScope::regex, "regex", "Code Regex (-G)", "Search Changed Lines (Regex)"},
}};

const ScopeRow &rowOf(HistorySearchScope scope)
{
    for (const ScopeRow &row : scopeRows) {
        if (row.scope == scope)
            return row;
    }
    // Reached only when the value matches no row, such as an integer cast to the enum.
    return scopeRows.front();
}

bool isLowerHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

} // namespace

QString rawValue(HistorySearchScope scope)
{
    return QString::fromLatin1(rowOf(scope).raw);
}

// The match is exact and case-sensitive: "path" is found, "Path" is not.
std::optional<HistorySearchScope> historySearchScopeFromRawValue(QStringView raw)
{
    for (const ScopeRow &row : scopeRows) {
        if (raw == QLatin1String(row.raw))
            return row.scope;
    }
    return std::nullopt;
}

QString title(HistorySearchScope scope)
{
    return QString::fromLatin1(rowOf(scope).title);
}

QString placeholder(HistorySearchScope scope)
{
    return QString::fromLatin1(rowOf(scope).placeholder);
}

// This list is kept apart from scopeRows, so a new scope has to be added to both and the array
// sizes raised.
const std::array<HistorySearchScope, 6> &allHistorySearchScopes()
{
    static const std::array<HistorySearchScope, 6> all{HistorySearchScope::message, HistorySearchScope::author,
                                                       HistorySearchScope::path,    HistorySearchScope::hash,
                                                       HistorySearchScope::pickaxe, HistorySearchScope::regex};
    return all;
}

// If one prefix begins another, the longer must come first, or the shorter would match and leave
// the rest in the term.
const QList<std::pair<QString, HistorySearchScope>> &historySearchPrefixes()
{
    using S = HistorySearchScope;
    static const QList<std::pair<QString, HistorySearchScope>> table{
        {QStringLiteral("message:"), S::message}, {QStringLiteral("msg:"), S::message},
        {QStringLiteral("author:"), S::author},   {QStringLiteral("by:"), S::author},
        {QStringLiteral("path:"), S::path},       {QStringLiteral("file:"), S::path},
        {QStringLiteral("hash:"), S::hash},       {QStringLiteral("sha:"), S::hash},
        {QStringLiteral("commit:"), S::hash},     {QStringLiteral("code:"), S::pickaxe},
        {QStringLiteral("-S"), S::pickaxe},       {QStringLiteral("pickaxe:"), S::pickaxe},
        {QStringLiteral("regex:"), S::regex},     {QStringLiteral("-G"), S::regex},
    };
    return table;
}

QStringList queryPrefixes(HistorySearchScope scope)
{
    QStringList prefixes;
    for (const auto &[prefix, prefixScope] : historySearchPrefixes()) {
        if (prefixScope == scope)
            prefixes.append(prefix);
    }
    return prefixes;
}

// Stores the raw name, so renaming one in scopeRows makes values saved earlier fail to decode.
QJsonValue historySearchScopeToJson(HistorySearchScope scope)
{
    return QJsonValue(rawValue(scope));
}

HistorySearchScope historySearchScopeFromJson(const QJsonValue &value)
{
    if (!value.isString())
        throw HistorySearchScopeDecodingError("HistorySearchScope: expected a string");
    const QString raw = value.toString();
    if (const auto scope = historySearchScopeFromRawValue(raw))
        return *scope;
    throw HistorySearchScopeDecodingError("HistorySearchScope: cannot initialize from invalid value \""
                                          + raw.toStdString() + "\"");
}

// With message as default, "Author: Ann" gives author and "Ann", while "-s foo" fails the case
// check for "-S" and becomes a message search for the whole text.
std::optional<HistorySearchQuery> HistorySearchQuery::parse(const QString &text, HistorySearchScope defaultScope)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString lowered = trimmed.toLower();
    for (const auto &[prefix, scope] : historySearchPrefixes()) {
        if (!lowered.startsWith(prefix.toLower()))
            continue;
        // "-s" is not "-S": the dash prefixes are git's own case-sensitive flags.
        if (prefix.startsWith(QLatin1Char('-')) && !trimmed.startsWith(prefix))
            continue;
        // Cut from the trimmed text rather than the lowered copy, so the term keeps its case.
        QString rest = trimSpacesAndTabs(QStringView(trimmed).sliced(prefix.size())).toString();
        if (rest.isEmpty())
            return std::nullopt;
        return HistorySearchQuery{scope, std::move(rest)};
    }
    return HistorySearchQuery{defaultScope, trimmed};
}

// Message and author terms match literally and ignore case, so "a.b" doesn't find "axb". Joining
// the term to its option with "=" keeps a leading dash from being read as another option.
QStringList HistorySearchQuery::logOptions() const
{
    switch (scope) {
    case HistorySearchScope::message:
        return {QStringLiteral("--regexp-ignore-case"), QStringLiteral("--fixed-strings"),
                QStringLiteral("--grep=") + term};
    case HistorySearchScope::author:
        return {QStringLiteral("--regexp-ignore-case"), QStringLiteral("--fixed-strings"),
                QStringLiteral("--author=") + term};
    // These add no option: a path travels through pathspecs() and a hash through oidPrefix().
    case HistorySearchScope::path:
    case HistorySearchScope::hash:
        return {};
    case HistorySearchScope::pickaxe:
        return {QStringLiteral("-S"), term};
    case HistorySearchScope::regex:
        return {QStringLiteral("-G"), term};
    }
    // Without a default label in the switch, compilers can warn when a new scope is left out.
    return {};
}

bool HistorySearchQuery::usesGlobPathspec() const
{
    if (scope != HistorySearchScope::path)
        return false;
    return term.contains(QLatin1Char('*')) || term.contains(QLatin1Char('?')) || term.contains(QLatin1Char('['));
}

QStringList HistorySearchQuery::pathspecs() const
{
    if (scope != HistorySearchScope::path)
        return {};
    // A glob is taken from the top of the repository whatever folder git runs in.
    if (usesGlobPathspec())
        return {QStringLiteral(":(top,glob)") + term};
    return {term};
}

// "DEADBEEF" gives "deadbeef"; "xyz" or a term over 64 characters gives none. The empty check
// matters because the digit loop would accept an empty term.
std::optional<QString> HistorySearchQuery::oidPrefix() const
{
    if (scope != HistorySearchScope::hash)
        return std::nullopt;
    const QString lowered = term.toLower();
    if (lowered.isEmpty() || lowered.size() > 64)
        return std::nullopt;
    for (const QChar c : lowered) {
        if (!isLowerHexDigit(c))
            return std::nullopt;
    }
    return lowered;
}

// Frontier a, b with pending tips b, c gives a, b, c. The set only tracks what was seen; the list
// carries the order.
QStringList HistoryCursor::startingPoints() const
{
    QStringList points;
    QSet<QString> seen;
    points.reserve(frontier.size() + pendingTips.size());
    for (const QStringList *list : {&frontier, &pendingTips}) {
        for (const QString &oid : *list) {
            if (!seen.contains(oid)) {
                seen.insert(oid);
                points.append(oid);
            }
        }
    }
    return points;
}

} // namespace brindlemoor
