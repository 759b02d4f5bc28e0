/*
 * Works out the address of the page after the current one from a reply's headers or body.
 * nextPageURL picks the source by provider: a page number header with the Link header as fallback,
 * the Link header alone, or a link inside the JSON body. The helpers give no value for input they
 * cannot read, so malformed paging data ends the walk instead of raising an error. Whatever the
 * source, a candidate must share the origin of the current page.
 */
#include "Hosting/HostingPagination.h"

#include "Hosting/HostingJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrlQuery>

#include <limits>

namespace brindlemoor::HostingPagination {

namespace {

// Only the outer spaces and tabs go. Other white space and inner blanks stay.
QString trimmedSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start).toString();
}

// Commas inside <…> belong to the URL.
QStringList splitLinkHeader(const QString &value)
{
    QStringList entries;
    QString current;
    bool inAngle = false;
    for (QChar c : value) {
        if (c == QLatin1Char('<'))
            inAngle = true;
        else if (c == QLatin1Char('>'))
            inAngle = false;
        // The angle state is updated before this test, so "<p?ids=1,2>; rel=next, <q>; rel=last"
        // splits into two entries at the second comma only.
        if (c == QLatin1Char(',') && !inAngle) {
            entries.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    // The last entry has no comma after it and is added here. A blank rest, as after a trailing
    // comma, is dropped.
    if (!trimmedSpacesAndTabs(current).isEmpty())
        entries.append(current);
    return entries;
}

std::optional<QUrl> parsedURL(const QString &text)
{
    // Strict mode refuses a malformed address where the tolerant mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || text.isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QString> headerValue(const QList<HttpHeader> &headers, QByteArrayView name)
{
    if (std::optional<QByteArray> value = findHttpHeader(headers, name))
        return QString::fromUtf8(*value);
    return std::nullopt;
}

// An optional sign, then digits only, within 64 bits.
std::optional<qint64> decimalInteger(const QString &text)
{
    QStringView digits(text);
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
        negative = digits.startsWith(QLatin1Char('-'));
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // The minus goes back on before the conversion, because the lowest 64-bit value has no
    // positive counterpart to negate. A plus is simply left off, and a number out of range clears
    // ok.
    const qint64 value = (negative ? QStringLiteral("-") + digits.toString() : digits.toString()).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Maps each relation name to its address: <p2>; rel="next last" stores p2 under both names.
// Entries that cannot be read are skipped without losing the others, and a relation named twice
// keeps its last address.
QMap<QString, QUrl> parseLinkHeader(const QString &value)
{
    QMap<QString, QUrl> links;
    for (const QString &rawEntry : splitLinkHeader(value)) {
        const QString entry = trimmedSpacesAndTabs(rawEntry);
        // The first ">" closes the address, and what follows it is read as parameters.
        const qsizetype close = entry.indexOf(QLatin1Char('>'));
        if (!entry.startsWith(QLatin1Char('<')) || close < 0)
            continue;
        const std::optional<QUrl> url = parsedURL(entry.mid(1, close - 1));
        if (!url)
            continue;
        for (const QString &parameter : entry.mid(close + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype equals = parameter.indexOf(QLatin1Char('='));
            if (equals < 0)
                continue;
            const QString name = trimmedSpacesAndTabs(QStringView(parameter).left(equals));
            QString relations = trimmedSpacesAndTabs(QStringView(parameter).mid(equals + 1));
            // Only rel matters here, so parameters such as title are passed over.
            if (name.isEmpty() || relations.isEmpty() || name.compare(QLatin1String("rel"), Qt::CaseInsensitive) != 0)
                continue;
            // Quotes are optional, so rel=next and rel="next" read the same.
            while (relations.startsWith(QLatin1Char('"')))
                relations.remove(0, 1);
            while (relations.endsWith(QLatin1Char('"')))
                relations.chop(1);
            // One rel may list several relations. Lower case lets the later lookup of "next" match
            // "Next" as well.
            for (const QString &relation : relations.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                links.insert(relation.toLower(), *url);
        }
    }
    return links;
}

// Keeps the current query and changes only the page: "per_page=100&page=2" with a header of 3
// becomes "per_page=100&page=3".
std::optional<QUrl> gitLabNextPageURL(const std::optional<QString> &xNextPage, const QUrl &currentURL)
{
    if (!xNextPage)
        return std::nullopt;
    // An empty header has no digits and so means there is no next page. Zero and negative numbers
    // are refused too.
    const std::optional<qint64> page = decimalInteger(trimmedSpacesAndTabs(*xNextPage));
    if (!page || *page <= 0 || !currentURL.isValid())
        return std::nullopt;
    QUrl next = currentURL;
    QUrlQuery query(currentURL);
    // The old item must go first, or the query would carry two page values. The whole key is
    // matched, so per_page stays.
    query.removeAllQueryItems(QStringLiteral("page"));
    query.addQueryItem(QStringLiteral("page"), QString::number(*page));
    next.setQuery(query);
    if (!next.isValid())
        return std::nullopt;
    return next;
}

// The body is parsed here just for its "next" text. One that is too large, not an object or
// without that text gives no address.
std::optional<QUrl> bitbucketNextPageURL(const QByteArray &body)
{
    if (body.size() > maxDecodedReplyBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue next = document.object().value(QLatin1String("next"));
    if (!next.isString() || next.toString().isEmpty())
        return std::nullopt;
    return parsedURL(next.toString());
}

// Scheme and host are compared without regard to case. The port is compared as written, so an
// explicit 443 and an omitted port count as different.
bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().toLower() == b.scheme().toLower() && a.host().toLower() == b.host().toLower()
        && a.port() == b.port();
}

// The next address is taken from the reply and could name any host, so one that leaves the current
// scheme, host or port is treated as the end of the list.
std::optional<QUrl> nextPageURL(HostingProviderKind provider, const QList<HttpHeader> &headers, const QByteArray &body,
                                const QUrl &currentURL)
{
    std::optional<QUrl> candidate;
    const std::optional<QString> link = headerValue(headers, "Link");
    switch (provider) {
    case HostingProviderKind::gitlab:
        candidate = gitLabNextPageURL(headerValue(headers, "X-Next-Page"), currentURL);
        // The page number header goes first. The Link header is consulted only when that one is
        // absent or gives no usable page.
        if (!candidate && link)
            candidate = parseLinkHeader(*link).value(QStringLiteral("next"));
        break;
    case HostingProviderKind::bitbucket:
        candidate = bitbucketNextPageURL(body);
        break;
    case HostingProviderKind::github:
    case HostingProviderKind::forgejo:
        if (link)
            candidate = parseLinkHeader(*link).value(QStringLiteral("next"));
        break;
    }
    // An empty QUrl stands for "no next relation" in the link map.
    if (!candidate || candidate->isEmpty() || !isSameOrigin(*candidate, currentURL))
        return std::nullopt;
    return candidate;
}

} // namespace brindlemoor::HostingPagination
