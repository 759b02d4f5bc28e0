#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests: every request is recorded and answered by a handler
// (a table of recorded responses, or code such as a CGI bridge), one connection per request.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace brindlemoor::test {

struct ReceivedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // de-chunked

    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
    [[nodiscard]] QByteArray path() const; // the target without its query
};

struct CannedResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] static CannedResponse json(QByteArray body, int status = 200);
    [[nodiscard]] static CannedResponse redirect(const QByteArray &location, int status = 302);
};

class LoopbackHttpServer final {
public:
    using Handler = std::function<CannedResponse(const ReceivedRequest &request)>;

    explicit LoopbackHttpServer(Handler handler);
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;
    ~LoopbackHttpServer();

    // A handler that answers "METHOD target" (target with its query) from the table, else 404.
    [[nodiscard]] static Handler routes(std::map<QByteArray, CannedResponse> table);

    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    [[nodiscard]] QString baseURL() const;
    [[nodiscard]] std::vector<ReceivedRequest> requests() const;

private:
    void acceptLoop();
    void serve(int connection);

    Handler m_handler;
    int m_listener = -1;
    int m_wakePipe[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<ReceivedRequest> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

// Reads a fixture file under Tests/Fixtures; throws when it is missing.
[[nodiscard]] QByteArray fixtureBytes(const QString &relativePath);

} // namespace brindlemoor::test
