/*
 * Builds the title and body of the host-key question from the parsed prompt, then adds a paragraph
 * according to how the offered fingerprint compares with the provider's published keys; the
 * function shows nothing and keeps no state.
 */
#include "AskpassPresenter.h"

namespace brindlemoor {

HostKeyDialogText hostKeyDialogText(const SSHHostKeyPrompt &prompt)
{
    QString label = prompt.host.isEmpty() ? QStringLiteral("this server") : prompt.host;
    // The port is added only to a real host name: host example.com with port 2222 gives
    // "example.com:2222", while an empty host stays "this server" even if a port is set.
    if (!prompt.host.isEmpty() && prompt.port)
        label += u':' + QString::number(*prompt.port);

    HostKeyDialogText text;
    text.title = QStringLiteral("Trust the SSH host \u201C") + label + QStringLiteral("\u201D?");
    text.body = QStringLiteral("This is the first connection to ") + label
        + (prompt.ipAddress ? QStringLiteral(" (") + *prompt.ipAddress + u')' : QString())
        + QStringLiteral(". Make sure the fingerprint below is the one your hosting provider publishes before "
                         "trusting it. Trusted keys are added to ~/.ssh/known_hosts.");
    const PublishedHostKeyCheck check = prompt.publishedKeyCheck();
    switch (check.kind) {
    case PublishedHostKeyCheck::Kind::matches:
        text.body += QStringLiteral("\n\n\u2713 This fingerprint matches ") + check.provider
            + QStringLiteral("\u2019s published host key.");
        break;
    // Only a mismatch sets critical; the other two results leave it false.
    case PublishedHostKeyCheck::Kind::mismatch:
        text.critical = true;
        text.body += QStringLiteral("\n\n\u26A0\uFE0E This fingerprint does NOT match any host key ") + check.provider
            + QStringLiteral(" publishes. Someone may be intercepting the connection. Do not trust it unless you know "
                             "why the key changed.");
        break;
    case PublishedHostKeyCheck::Kind::notPublished: break;
    }
    return text;
}

} // namespace brindlemoor
