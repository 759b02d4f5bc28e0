/*
 * Bridges HTTP to git by running `git http-backend` once for each request with the right
 * credentials and turning its CGI output back into a reply. The loopback server calls handle() on
 * its connection threads, so handle() reads only members that are set before that server starts.
 * The password survives only inside the finished Authorization value, which both the request check
 * and the authorized count compare against.
 */
#include "GitHttpBackendServer.h"

#include "TestEnvironment.h"

#include "Git/GitEnvironment.h"
#include "Process/ProcessRun.h"
#include "Process/Subprocess.h"

namespace brindlemoor::test {

// User "a" with password "b" gives "Basic YTpi", the Base64 form of "a:b".
GitHttpBackendServer::GitHttpBackendServer(QString projectRoot, QString user, QString password)
    : m_projectRoot(std::move(projectRoot)),
      m_expectedAuthorization("Basic " + (user + u':' + password).toUtf8().toBase64())
{
    // The server accepts connections as soon as it is built, so it comes after the members
    // handle() reads.
    m_server = std::make_unique<LoopbackHttpServer>([this](const ReceivedRequest &request) { return handle(request); });
}

int GitHttpBackendServer::authorizedRequestCount() const
{
    int count = 0;
    // A request without the header yields nullopt, which never equals the expected value.
    for (const ReceivedRequest &request : requests())
        count += request.header("Authorization") == m_expectedAuthorization ? 1 : 0;
    return count;
}

CannedResponse GitHttpBackendServer::handle(const ReceivedRequest &request) const
{
    // Git normally asks first without credentials and retries after this challenge, so one fetch
    // can leave refused requests in requests() too.
    if (request.header("Authorization") != m_expectedAuthorization)
        return {401, {{"WWW-Authenticate", "Basic realm=\"brindlemoor-tests\""}}, "authentication required"};

    const qsizetype query = request.target.indexOf('?');
    GitEnvironment environment = currentProcessEnvironment();
    environment[QStringLiteral("GIT_PROJECT_ROOT")] = m_projectRoot;
    // Without this, http-backend serves only repositories that contain a git-daemon-export-ok
    // file.
    environment[QStringLiteral("GIT_HTTP_EXPORT_ALL")] = QStringLiteral("1");
    environment[QStringLiteral("REQUEST_METHOD")] = QString::fromLatin1(request.method);
    // CGI wants the path decoded but the query as sent: "/r.git/info/refs?service=x" becomes
    // "/r.git/info/refs" and "service=x".
    environment[QStringLiteral("PATH_INFO")] = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path()));
    environment[QStringLiteral("QUERY_STRING")]
        = query < 0 ? QString() : QString::fromUtf8(request.target.mid(query + 1));
    environment[QStringLiteral("CONTENT_TYPE")]
        = QString::fromLatin1(request.header("Content-Type").value_or(QByteArray()));
    environment[QStringLiteral("CONTENT_LENGTH")] = QString::number(request.body.size());
    // http-backend allows pushes by default only when REMOTE_USER is set.
    environment[QStringLiteral("REMOTE_USER")] = QStringLiteral("tester");
    environment[QStringLiteral("REMOTE_ADDR")] = QStringLiteral("127.0.0.1");
    // Git may gzip its request body, and http-backend inflates it only when told the encoding.
    if (const auto encoding = request.header("Content-Encoding"))
        environment[QStringLiteral("HTTP_CONTENT_ENCODING")] = QString::fromLatin1(*encoding);
    if (const auto protocol = request.header("Git-Protocol"))
        environment[QStringLiteral("GIT_PROTOCOL")] = QString::fromLatin1(*protocol);

    ProcessLaunchSpec spec;
    spec.executable = gitExecutablePath();
    spec.arguments = {QStringLiteral("http-backend")};
    spec.workingDirectory = m_projectRoot;
    spec.environment = encodeEnvironment(environment);
    spec.stdinPipe = true;
    ProcessRunOptions options;
    options.stdinData = request.body;
    options.timeoutSeconds = 60;
    const ProcessRunOutcome outcome = runProcess(spec, options);

    // CGI output: header lines, a blank line, the body; "Status:" sets the code.
    const QByteArray &output = outcome.stdoutBytes;
    qsizetype split = output.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    if (split < 0) {
        split = output.indexOf("\n\n");
        separator = 2;
    }
    if (split < 0)
        return {500, {}, "http-backend said: " + outcome.stderrBytes};
    CannedResponse response;
    // Splitting at '\n' leaves a '\r' on CRLF lines, which trimmed() removes below.
    for (const QByteArray &line : output.left(split).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // "Status: 404 Not Found" sets 404; with no such line the status stays 200.
        if (name.compare("Status", Qt::CaseInsensitive) == 0)
            response.status = value.split(' ').value(0).toInt();
        else
            response.headers.append({name, value});
    }
    response.body = output.mid(split + separator);
    return response;
}

} // namespace brindlemoor::test
