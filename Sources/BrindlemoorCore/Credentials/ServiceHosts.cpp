/*
 * Produces the set of service addresses by starting from the struct's built-in values and
 * replacing a field only when its stored setting passes a check. Web hosts are checked as bare
 * names and API bases as URLs, so the two kinds go through separate helpers. Fields are
 * independent: a rejected setting leaves its own default standing and does not affect the others.
 */
#include "Credentials/ServiceHosts.h"

#include <QUrl>

namespace brindlemoor {

namespace {

// A bare host name, optionally with a port: no scheme, path, blank or control character.
bool isUsableHost(const QString &text)
{
    if (text.isEmpty() || text.contains(QLatin1String("://")))
        return false;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'/' || c == u'?' || c == u'#' || c == u'@')
            return false;
    }
    return true;
}

// A base may carry a port but no path beyond the root: a path of "/" passes, "/api/v3" does not.
// QUrl stores the scheme in lower case, so "HTTPS" matches too.
bool isUsableBase(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery()
        && url.userInfo().isEmpty();
}

} // namespace

QString ServiceHosts::settingKey(const QString &field)
{
    return QStringLiteral("BrindlemoorServiceHost.") + field;
}

ServiceHosts ServiceHosts::fromDefaults(const UserDefaults &defaults)
{
    ServiceHosts hosts;
    const auto host = [&](const char *field, QString &target) {
        const std::optional<QString> value = defaults.string(settingKey(QLatin1String(field)));
        if (value && isUsableHost(value->trimmed()))
            target = value->trimmed().toLower();
    };
    const auto base = [&](const char *field, QString &target) {
        const std::optional<QString> value = defaults.string(settingKey(QLatin1String(field)));
        if (value && isUsableBase(value->trimmed())) {
            target = value->trimmed();
            // The check admits at most the root path, so this brings the value to the slash-free
            // form of the built-in bases.
            while (target.endsWith(u'/'))
                target.chop(1);
        }
    };
    host("githubWebHost", hosts.githubWebHost);
    base("githubAPIBase", hosts.githubAPIBase);
    host("gitlabWebHost", hosts.gitlabWebHost);
    host("bitbucketWebHost", hosts.bitbucketWebHost);
    base("bitbucketAPIBase", hosts.bitbucketAPIBase);
    host("azureDevOpsWebHost", hosts.azureDevOpsWebHost);
    host("azureDevOpsLegacyDomain", hosts.azureDevOpsLegacyDomain);
    host("giteaWebHost", hosts.giteaWebHost);
    host("codebergWebHost", hosts.codebergWebHost);
    return hosts;
}

ServiceHosts ServiceHosts::current()
{
    return fromDefaults(UserDefaults::standard());
}

} // namespace brindlemoor
