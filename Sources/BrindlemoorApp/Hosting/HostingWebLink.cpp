/*
 * Turns provider text into a URL after a strict parse and the shared policy check; `open()`
 * repeats neither, so pass it what `safeURL()` returned.
 */
#include "Hosting/HostingWebLink.h"

#include "Credentials/CredentialTransportPolicy.h"

#include <QDesktopServices>

namespace brindlemoor::HostingWebLink {

std::optional<QUrl> safeURL(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !CredentialTransportPolicy::isSafeWebURL(url))
        return std::nullopt;
    return url;
}

void open(const QUrl &url)
{
    (void)QDesktopServices::openUrl(url);
}

} // namespace brindlemoor::HostingWebLink
