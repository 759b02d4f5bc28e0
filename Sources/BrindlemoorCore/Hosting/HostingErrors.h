#pragma once
// The errors of the pull-request client: a provider's refusal or failed answer, and a reply that is
// not the JSON the client expected.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/EngineError.h"
#include "Repository/PullRequestItem.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace brindlemoor {

class HostingAPIError final : public EngineError {
public:
    // statusCode: the HTTP status of a failed answer; -1 when no valid URL could be formed; 0 when
    // the input was refused before anything was sent.
    HostingAPIError(HostingProviderKind provider, qint64 statusCode, QString message);

    [[nodiscard]] HostingProviderKind provider() const { return m_provider; }
    [[nodiscard]] qint64 statusCode() const { return m_statusCode; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const QString &errorDescription() const { return description(); }

    // The provider's own explanation in an error body, or an empty text.
    [[nodiscard]] static QString messageFrom(const QByteArray &body);

    bool operator==(const HostingAPIError &other) const
    {
        return m_provider == other.m_provider && m_statusCode == other.m_statusCode && m_message == other.m_message;
    }

private:
    HostingProviderKind m_provider;
    qint64 m_statusCode;
    QString m_message;
};

// A reply that is not the expected document (not JSON, cut short, too large, a key of the wrong
// type). The decoders raise it with the reason alone; the client adds the provider and the status.
class HostingDecodingError final : public EngineError {
public:
    explicit HostingDecodingError(QString reason);
    HostingDecodingError(HostingProviderKind provider, int statusCode, QString reason);

    [[nodiscard]] const QString &reason() const { return m_reason; }
    [[nodiscard]] std::optional<HostingProviderKind> provider() const { return m_provider; }
    [[nodiscard]] std::optional<int> statusCode() const { return m_statusCode; }

private:
    QString m_reason;
    std::optional<HostingProviderKind> m_provider;
    std::optional<int> m_statusCode;
};

// Runs a decoder on a reply body, naming the provider and the reply's status in its error.
template <typename Decode>
auto decodingReply(HostingProviderKind provider, int statusCode, Decode &&decode) -> decltype(decode())
{
    try {
        return decode();
    } catch (const HostingDecodingError &error) {
        throw HostingDecodingError(provider, statusCode, error.reason());
    }
}

// Runs an optional extra of a fetch: its failure gives nothing, a cancellation still ends the call.
template <typename Fetch>
auto unlessItFails(Fetch &&fetch) -> std::optional<decltype(fetch())>
{
    try {
        return fetch();
    } catch (const CancelledError &) {
        throw;
    } catch (const EngineError &) {
        return std::nullopt;
    }
}

} // namespace brindlemoor
