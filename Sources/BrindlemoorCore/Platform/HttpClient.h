#pragma once
// The engine's one web client: requests sent synchronously from worker threads over a
// QNetworkAccessManager that lives on a network thread of its own. It stores no cookies, caches
// nothing, keeps no credentials, and follows a redirect only when the rule it was built with agrees.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace brindlemoor {

struct HttpHeader {
    QByteArray name;
    QByteArray value;
    bool operator==(const HttpHeader &) const = default;
};

// Header names compare without regard to case, as HTTP says.
[[nodiscard]] std::optional<QByteArray> findHttpHeader(const QList<HttpHeader> &headers, QByteArrayView name);

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<HttpHeader> headers;
    QByteArray body;
    // For the whole exchange, redirects included.
    std::chrono::milliseconds timeout{60000};

    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const { return findHttpHeader(headers, name); }
    // Replaces every field of that name.
    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(QByteArrayView name);
    bool operator==(const HttpRequest &) const = default;
};

struct HttpResponse {
    int statusCode = 0;
    QList<HttpHeader> headers;
    QByteArray body;
    QUrl url; // the address that gave this answer, after the redirects that were followed

    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const { return findHttpHeader(headers, name); }
};

struct HttpFailure {
    enum class Kind {
        invalidRequest, // not an http or https URL, or no host
        connectionFailed, // name lookup, connection, TLS or transfer failure
        timedOut,
        cancelled,
        tooManyRedirects,
    };
    Kind kind;
    QString message;
};

using HttpResult = std::variant<HttpResponse, HttpFailure>;

// Given the request as first sent and the one a redirect proposes, the request to follow it with, or
// nothing to stop there; the redirect response is then the answer.
using HttpRedirectRule
    = std::function<std::optional<HttpRequest>(const HttpRequest &original, const HttpRequest &proposed)>;

class HttpClient final {
public:
    static constexpr int maxRedirects = 16;

    explicit HttpClient(HttpRedirectRule redirectRule);
    // The process-wide client every web request of the engine goes through; it follows redirects by
    // allowedCredentialRedirect (WebOrigin.h). Created on first use and kept for the life of the process.
    [[nodiscard]] static const HttpClient &shared();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;
    // Aborts what is still running; its callers get a cancelled failure.
    ~HttpClient();

    // Blocks until the answer, a failure, or the stop request (which aborts the transfer). Must not be
    // called on the client's own network thread. Any HTTP status is an answer, not a failure.
    [[nodiscard]] HttpResult send(const HttpRequest &request, std::stop_token stop = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace brindlemoor
