/*
 * Runs a small HTTP server for tests on one accepting thread plus one thread per connection. Each
 * connection thread reads a single request, records it, calls the handler, writes the reply and
 * closes. Handlers therefore run concurrently and must guard what they share. m_mutex covers the
 * recorded requests, while the stop flag and the wake pipe let the destructor end the threads and
 * join them.
 */
#include "LoopbackHttpServer.h"

#include "TestEnvironment.h"

#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace brindlemoor::test {

namespace {

// Waiting in short slices lets a blocked reader notice the stop flag within about 100 ms.
constexpr int pollSliceMs = 100;
constexpr int idleLimitMs = 30000;

// Reads more bytes into `buffer`; false on end of stream, error, stop or a long silence.
bool readMore(int fd, QByteArray &buffer, const std::atomic<bool> &stopping)
{
    // The silence is counted per call: 300 empty slices of 100 ms make the 30 s limit, and
    // arriving data starts a new count with the next call.
    int waited = 0;
    while (!stopping.load()) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, pollSliceMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready == 0) {
            waited += pollSliceMs;
            if (waited >= idleLimitMs)
                return false;
            continue;
        }
        char chunk[16384];
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        // A count of zero means that the peer closed its sending side.
        if (count <= 0)
            return false;
        buffer.append(chunk, count);
        return true;
    }
    return false;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a vanished
        // client an error return instead of a SIGPIPE that would kill the test process.
        const ssize_t count
            = ::send(fd, bytes.data() + written, static_cast<size_t>(bytes.size() - written), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Parses one request from the connection; nothing when the peer went away first.
std::optional<ReceivedRequest> readRequest(int fd, const std::atomic<bool> &stopping)
{
    QByteArray buffer;
    qsizetype headerEnd = -1;
    // Reads may end anywhere, so the whole buffer is searched again after each one. It can already
    // hold the start of the body when the blank line is found.
    while ((headerEnd = buffer.indexOf("\r\n\r\n")) < 0) {
        if (!readMore(fd, buffer, stopping))
            return std::nullopt;
    }
    ReceivedRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 2)
        return std::nullopt;
    request.method = requestLine[0];
    request.target = requestLine[1];
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray line = lines[index].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or with nothing before it, are skipped.
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    QByteArray rest = buffer.mid(headerEnd + 4);
    if (request.header("Transfer-Encoding").value_or(QByteArray()).toLower() == "chunked") {
        for (;;) {
            qsizetype lineEnd;
            while ((lineEnd = rest.indexOf("\r\n")) < 0) {
                if (!readMore(fd, rest, stopping))
                    return std::nullopt;
            }
            bool ok = false;
            // Chunk sizes are hexadecimal, and anything after ';' is an extension to ignore.
            const qsizetype size = rest.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return std::nullopt;
            // Waits for the size line, its CRLF, the data and the closing CRLF. For
            // "5\r\nhello\r\n" lineEnd is 1, so 1+2+5+2 = 10 bytes are needed, and the data starts
            // at offset 3.
            while (rest.size() < lineEnd + 2 + size + 2) {
                if (!readMore(fd, rest, stopping))
                    return std::nullopt;
            }
            request.body.append(rest.mid(lineEnd + 2, size));
            rest.remove(0, lineEnd + 2 + size + 2);
            // The zero-size chunk marks the end of the body.
            if (size == 0)
                break;
        }
    } else {
        // A missing or unreadable Content-Length counts as 0, which leaves the body empty.
        const qsizetype length = request.header("Content-Length").value_or(QByteArray("0")).toLongLong();
        while (rest.size() < length) {
            if (!readMore(fd, rest, stopping))
                return std::nullopt;
        }
        // Bytes past the declared length are dropped, since a connection carries one request.
        request.body = rest.left(length);
    }
    return request;
}

} // namespace

std::optional<QByteArray> ReceivedRequest::header(QByteArrayView name) const
{
    // Names match without regard to case, and the first of several equal headers wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QByteArray ReceivedRequest::path() const
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

CannedResponse CannedResponse::json(QByteArray body, int status)
{
    return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

CannedResponse CannedResponse::redirect(const QByteArray &location, int status)
{
    return {status, {{"Location", location}}, {}};
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so parallel test runs don't collide; getsockname()
    // below reads back which one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot start the loopback HTTP server");
    m_port = ntohs(address.sin_port);
    // The thread starts last because it uses the listener and the wake pipe at once.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag stops the connection threads, while the byte in the pipe wakes the acceptor from a
    // poll that has no timeout.
    m_stopping = true;
    (void)!::write(m_wakePipe[1], "x", 1);
    // The acceptor must be joined first: after that nothing appends to m_connections, so the loop
    // below can walk it without the lock. Descriptors are closed only when no thread uses them.
    m_acceptor.join();
    for (std::thread &connection : m_connections)
        connection.join();
    ::close(m_listener);
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
}

LoopbackHttpServer::Handler LoopbackHttpServer::routes(std::map<QByteArray, CannedResponse> table)
{
    return [table = std::move(table)](const ReceivedRequest &request) {
        // The key includes the query, and the match is exact.
        const auto it = table.find(request.method + ' ' + request.target);
        return it != table.end() ? it->second : CannedResponse{404, {}, "no such route"};
    };
}

QString LoopbackHttpServer::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const
{
    // Returns a copy made under the lock, so callers can walk it while new requests arrive.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackHttpServer::acceptLoop()
{
    while (!m_stopping.load()) {
        pollfd entries[2] = {{m_listener, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0)
            continue;
        // The wake pipe is checked before accepting, so a pending connection doesn't delay
        // shutdown.
        if (entries[1].revents)
            return;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, connection] {
            serve(connection);
            ::close(connection);
        });
    }
}

void LoopbackHttpServer::serve(int connection)
{
    const std::optional<ReceivedRequest> request = readRequest(connection, m_stopping);
    if (!request)
        return;
    {
        // The request is recorded before the handler runs, so a client that has its reply can
        // count on finding it in requests(). The lock ends here, which lets a handler call
        // requests() too.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(*request);
    }
    const CannedResponse response = m_handler(*request);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : response.headers) {
        // A Content-Length set by the handler is sent as given; otherwise the body's size is
        // added.
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
        head += name + ": " + value + "\r\n";
    }
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // A HEAD reply carries the same headers, length included, but no body.
    if (writeAll(connection, head) && request->method != "HEAD")
        writeAll(connection, response.body);
    ::shutdown(connection, SHUT_WR);
}

QByteArray fixtureBytes(const QString &relativePath)
{
    QFile file(fixturesPath() + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + relativePath.toStdString());
    return file.readAll();
}

} // namespace brindlemoor::test
