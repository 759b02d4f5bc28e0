/*
 * Works out where feedback is sent and which web pages the application links to. The methods
 * without parameters gather the standard defaults, build values or interface languages and hand
 * them to overloads that make the decision from their arguments alone. An unusable endpoint yields
 * nothing, while an unusable recipient is replaced by the built-in address, so recipient always
 * has an answer to give.
 */
#include "Diagnostics/FeedbackConfiguration.h"

#include "Platform/UserDefaults.h"
#include "Text/EmailAddress.h"

#include <QLocale>

#ifndef BRINDLEMOOR_FEEDBACK_ENDPOINT
#define BRINDLEMOOR_FEEDBACK_ENDPOINT ""
#endif
#ifndef BRINDLEMOOR_FEEDBACK_EMAIL
#define BRINDLEMOOR_FEEDBACK_EMAIL ""
#endif
#ifndef BRINDLEMOOR_WEBSITE_HOST
#define BRINDLEMOOR_WEBSITE_HOST "brindlemoor.invalid"
#endif

namespace brindlemoor {

namespace {

std::optional<QString> nonEmpty(const char *value)
{
    const QString text = QString::fromUtf8(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A key present in the defaults decides alone, even when its value is not text: the build's value is
// then not consulted.
std::optional<QString> lookup(const UserDefaults &defaults, const QString &key,
                              const std::optional<QString> &buildValue)
{
    if (defaults.contains(key))
        return defaults.string(key);
    return buildValue;
}

} // namespace

std::optional<QString> FeedbackConfiguration::buildEndpoint()
{
    return nonEmpty(BRINDLEMOOR_FEEDBACK_ENDPOINT);
}

std::optional<QString> FeedbackConfiguration::buildEmail()
{
    return nonEmpty(BRINDLEMOOR_FEEDBACK_EMAIL);
}

std::optional<QUrl> FeedbackConfiguration::endpointURL()
{
    return endpointURL(UserDefaults::standard(), buildEndpoint());
}

std::optional<QUrl> FeedbackConfiguration::endpointURL(const UserDefaults &defaults,
                                                       const std::optional<QString> &buildValue)
{
    const std::optional<QString> value = lookup(defaults, endpointKey, buildValue);
    if (!value)
        return std::nullopt;
    // Strict parsing makes a malformed address invalid instead of repairing it. When the rejected
    // value came from the defaults, the build's endpoint is not tried as a second choice.
    const QUrl url(value->trimmed(), QUrl::StrictMode);
    // A plain-http address would send the report unencrypted, so it is never used.
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString FeedbackConfiguration::recipient()
{
    return recipient(UserDefaults::standard(), buildEmail());
}

QString FeedbackConfiguration::recipient(const UserDefaults &defaults, const std::optional<QString> &buildValue)
{
    // An implausible address in the defaults leads straight to builtInRecipient and skips the
    // build's recipient, because lookup has already settled on the stored value.
    if (const std::optional<QString> value = lookup(defaults, emailKey, buildValue)) {
        const QString trimmed = value->trimmed();
        if (isPlausibleEmailAddress(trimmed))
            return trimmed;
    }
    return builtInRecipient;
}

namespace {

// The path must start with "/", since QUrl treats a URL with a host and a relative path as
// invalid.
QUrl websitePage(const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral(BRINDLEMOOR_WEBSITE_HOST));
    url.setPath(path);
    return url;
}

} // namespace

QUrl FeedbackConfiguration::websiteURL()
{
    return websitePage(QStringLiteral("/"));
}

QUrl FeedbackConfiguration::privacyPolicyURL()
{
    return websitePage(QStringLiteral("/en/privacy/"));
}

QUrl FeedbackConfiguration::documentationURL()
{
    return documentationURL(QLocale().uiLanguages());
}

QUrl FeedbackConfiguration::documentationURL(const QStringList &preferredLanguages)
{
    // Only the first language counts: "de-AT" leads to the German help, while a list of "en" then
    // "de" gets the English pages, as does an empty list.
    const bool german = !preferredLanguages.isEmpty() && preferredLanguages.first().toLower().startsWith(u"de");
    return websitePage(german ? QStringLiteral("/hilfe/") : QStringLiteral("/en/docs/"));
}

} // namespace brindlemoor
