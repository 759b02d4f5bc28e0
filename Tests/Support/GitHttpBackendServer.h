#pragma once
// git's smart HTTP on 127.0.0.1 for tests: `git http-backend` behind the loopback server, serving
// the bare repositories under one folder, with basic authentication for one user.

#include "LoopbackHttpServer.h"

#include <QString>

#include <memory>

namespace brindlemoor::test {

class GitHttpBackendServer final {
public:
    GitHttpBackendServer(QString projectRoot, QString user, QString password);

    // "http://127.0.0.1:<port>"; a repository "r.git" under the root is at baseURL() + "/r.git".
    [[nodiscard]] QString baseURL() const { return m_server->baseURL(); }
    [[nodiscard]] quint16 port() const { return m_server->port(); }
    [[nodiscard]] std::vector<ReceivedRequest> requests() const { return m_server->requests(); }
    // Requests that came with the right credentials.
    [[nodiscard]] int authorizedRequestCount() const;

private:
    [[nodiscard]] CannedResponse handle(const ReceivedRequest &request) const;

    QString m_projectRoot;
    QByteArray m_expectedAuthorization;
    std::unique_ptr<LoopbackHttpServer> m_server;
};

} // namespace brindlemoor::test
