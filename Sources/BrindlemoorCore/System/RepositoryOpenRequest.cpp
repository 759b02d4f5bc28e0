/*
 * Turns a URL or a path into the absolute path of an existing folder, or throws a
 * RepositoryOpenRequestError. Both resolve overloads end in resolvePath; the one for URLs first
 * takes the path out of the URL and passes the URL along, which is what makes a relative path an
 * error there. commandLinePaths only sorts arguments and touches no file. openURL goes the other
 * way and builds a URL that resolve can read back.
 */
#include "System/RepositoryOpenRequest.h"

#include "Platform/PathBytes.h"
#include "System/PathExpansion.h"

#include <QDir>
#include <QFileInfo>
#include <QUrlQuery>

namespace brindlemoor {

namespace {

// Percent-decoding that keeps bytes which are not UTF-8, as every other path in the engine does.
QString decodePercentEncodedPath(const QString &encoded)
{
    // Fully encoded text is plain ASCII, so toLatin1 loses nothing. Decoding to bytes first lets a
    // byte such as %FF reach decodePathBytes intact.
    return decodePathBytes(QByteArray::fromPercentEncoding(encoded.toLatin1()));
}

// refusedURL: when the path came in a URL, a path that is not absolute is refused with that URL.
QString resolvePath(const QString &path, const QString &baseDirectory, const std::optional<QString> &refusedURL)
{
    // Trimming comes first so that a "~" or "/" behind blanks is still seen as the start of the
    // path.
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        throw RepositoryOpenRequestError::missingPath();
    // "~name" with an unknown user comes back unchanged and therefore counts as relative: refused
    // when it came in a URL, otherwise looked for below baseDirectory.
    QString candidate = expandTilde(trimmed);
    if (!candidate.startsWith(QLatin1Char('/'))) {
        if (refusedURL)
            throw RepositoryOpenRequestError::unsupportedURL(*refusedURL);
        candidate = baseDirectory + QLatin1Char('/') + candidate;
    }
    // ".." is folded as text before links are resolved, so "/a/link/.." means "/a" and not the
    // parent of the link's target. The error below then names the resolved path.
    const QString resolved = resolvingSymlinks(QDir::cleanPath(candidate));
    const QFileInfo info(resolved);
    if (!info.exists())
        throw RepositoryOpenRequestError::pathNotFound(resolved);
    if (info.isDir())
        return resolved;
    // The links are already resolved, so a link to a file gives the folder of the file it points
    // to.
    return info.absolutePath();
}

// Empty text passes too, so "path=" without a value is reported as a missing path.
bool consistsOfSpacesAndTabs(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

// The base class is initialised first, so describe reads value before it is moved into m_value.
RepositoryOpenRequestError::RepositoryOpenRequestError(Kind kind, QString value)
    : EngineError(describe(kind, value)), m_kind(kind), m_value(std::move(value))
{
}

RepositoryOpenRequestError RepositoryOpenRequestError::unsupportedURL(const QString &url)
{
    return {Kind::unsupportedURL, url};
}

RepositoryOpenRequestError RepositoryOpenRequestError::pathNotFound(const QString &path)
{
    return {Kind::pathNotFound, path};
}

RepositoryOpenRequestError RepositoryOpenRequestError::missingPath()
{
    return {Kind::missingPath, {}};
}

QString RepositoryOpenRequestError::describe(Kind kind, const QString &value)
{
    switch (kind) {
    case Kind::unsupportedURL:
        return QStringLiteral("Brindlemoor cannot open \u201C") + value +
               QStringLiteral("\u201D. Use brindlemoor://open?path=/path/to/repository.");
    case Kind::pathNotFound:
        return QStringLiteral("There is no file or folder at ") + displayPath(value) + QStringLiteral(".");
    case Kind::missingPath:
        break;
    }
    return QStringLiteral("The request did not name a repository path.");
}

QString RepositoryOpenRequest::resolve(const QUrl &url, const QString &baseDirectory)
{
    const QString whole = url.toString();
    // File URLs have to be handled before the scheme check, which would refuse them. The path is
    // taken fully encoded so that the decoding above sees the original bytes.
    if (url.isLocalFile())
        return resolvePath(decodePercentEncodedPath(url.path(QUrl::FullyEncoded)), baseDirectory, whole);
    if (url.scheme().toLower() != urlScheme || !url.isValid())
        throw RepositoryOpenRequestError::unsupportedURL(whole);

    const QString host = url.host().toLower();
    // With the slashes stripped, "/open/" and "open" are the same action. When the host already is
    // "open", the path is not looked at.
    QString trimmedPath = url.path();
    while (trimmedPath.startsWith(QLatin1Char('/')))
        trimmedPath.remove(0, 1);
    while (trimmedPath.endsWith(QLatin1Char('/')))
        trimmedPath.chop(1);
    // "brindlemoor:open?…" and "brindlemoor:///open?…" carry no host but name the action in the path.
    const bool accepted =
        host == QLatin1String("open") || (host.isEmpty() && trimmedPath.toLower() == QLatin1String("open"));
    if (!accepted)
        throw RepositoryOpenRequestError::unsupportedURL(whole);

    const auto items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    // The first "path" or "repo" item decides, even when it is blank or names nothing:
    // "x=1&repo=/a&path=/b" opens /a. Items with other names are passed over.
    for (const auto &[encodedName, encodedValue] : items) {
        const QString name = decodePercentEncodedPath(encodedName);
        if (name != QLatin1String("path") && name != QLatin1String("repo"))
            continue;
        const QString value = decodePercentEncodedPath(encodedValue);
        if (consistsOfSpacesAndTabs(value))
            throw RepositoryOpenRequestError::missingPath();
        return resolvePath(value, baseDirectory, whole);
    }
    throw RepositoryOpenRequestError::missingPath();
}

QString RepositoryOpenRequest::resolve(const QString &path, const QString &baseDirectory)
{
    return resolvePath(path, baseDirectory, std::nullopt);
}

std::optional<QUrl> RepositoryOpenRequest::openURL(const QString &folderPath)
{
    // Only an absolute path can be opened from a URL again.
    if (!folderPath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QUrl url;
    url.setScheme(urlScheme);
    url.setHost(QStringLiteral("open"));
    // Slashes stay readable, while characters with a meaning in a query are encoded so they cannot
    // cut the value short: "/a b&c" becomes path=/a%20b%26c.
    url.setQuery(QStringLiteral("path=") + QString::fromLatin1(encodePathBytes(folderPath).toPercentEncoding("/")),
                 QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

CommandLineOpenRequests RepositoryOpenRequest::commandLinePaths(const QStringList &arguments)
{
    CommandLineOpenRequests requests;
    const QString urlPrefix = urlScheme + QLatin1Char(':');
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // These are dropped alone and must be tested before the single dash, which would also take
        // the argument after them. From "-style fusion --new repo" only "repo" remains as a path.
        if (argument.startsWith(QLatin1String("-psn_")) || argument.startsWith(QLatin1String("--")) ||
            argument == QLatin1String("-"))
            continue;
        if (argument.startsWith(QLatin1Char('-'))) {
            ++i; // an option's value, whatever it looks like
            continue;
        }
        // The desktop hands URLs of our scheme over as arguments; they go to the URL handler.
        if (argument.toLower().startsWith(urlPrefix))
            requests.urls.append(argument);
        else
            requests.paths.append(argument);
    }
    return requests;
}

} // namespace brindlemoor
