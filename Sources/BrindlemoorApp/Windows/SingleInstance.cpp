/*
 * Lets a second start of the program hand its arguments to the first over a local socket in a
 * private folder. The second calls forward; if that fails, it can call listen and become the one
 * that receives. A request is one line of JSON, answered with "ok", and both ends check that the
 * other runs as the same user.
 */
#include "Windows/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

constexpr qint64 maximumRequestBytes = 1 << 20;

QString socketName()
{
    return QStringLiteral("instance");
}

// The folder and socket must be ours and closed to others, or a stranger could read our requests or
// answer in our place.
bool ownedPrivately(const QString &path, bool requirePrivateMode)
{
    // lstat looks at a symbolic link itself rather than at its target.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (info.st_uid != ::getuid())
        return false;
    // 077 covers all group and other bits: mode 0700 passes, 0750 leaves 050 and fails.
    return !requirePrivateMode || (info.st_mode & 077) == 0;
}

} // namespace

// Asks the kernel who is at the other end. The -1 of a failure matches no user id, as ids are
// unsigned before widening.
long long peerUserId(qintptr socketDescriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return static_cast<long long>(credentials.uid);
}

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent), m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && ownedPrivately(runtime, true))
        return QDir(runtime).filePath(QStringLiteral("brindlemoor"));
    // The user id keeps users apart in the shared temporary folder, as in "brindlemoor-1000".
    return QDir(QDir::tempPath()).filePath(QStringLiteral("brindlemoor-%1").arg(::getuid()));
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(socketName());
}

bool SingleInstance::prepareFolder() const
{
    if (!QFileInfo::exists(m_folder)) {
        QDir().mkpath(QFileInfo(m_folder).absolutePath());
        // Another start may create the folder between the check and this call, so a failure counts
        // only if it is still absent. Ownership and mode are checked below either way.
        if (::mkdir(QFile::encodeName(m_folder).constData(), 0700) != 0 && !QFileInfo::exists(m_folder))
            return false;
    }
    return ownedPrivately(m_folder, true);
}

bool SingleInstance::forward(const QStringList &arguments, const QString &currentDirectory, int timeoutMs) const
{
    if (!ownedPrivately(m_folder, true) || !ownedPrivately(socketPath(), false))
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // Each of the three waits gets the full timeout, so 500 ms can add up to about 1.5 s.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The listener must be ourselves as well.
    if (peerUserId(socket.socketDescriptor()) != static_cast<long long>(::getuid()))
        return false;
    QJsonObject request;
    request.insert(QStringLiteral("cwd"), currentDirectory);
    request.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(arguments));
    // Compact JSON holds no raw line breaks, so the newline marks the end of the request.
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The first program answers once it has taken the request.
    return socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
}

// Call it after forward has failed, since the retry removes whatever socket stands at the path.
bool SingleInstance::listen()
{
    if (!prepareFolder())
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        // A socket left by a program that ended without cleaning up: nobody answered on it.
        QLocalServer::removeServer(socketPath());
        if (!m_server->listen(socketPath()))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUserId(socket->socketDescriptor()) != static_cast<long long>(::getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maximumRequestBytes) {
                socket->abort();
                return;
            }
            // A request may arrive in pieces; they stay buffered until its newline is there.
            if (!socket->canReadLine())
                return;
            const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
            QStringList arguments;
            for (const QJsonValue &value : request.value(QStringLiteral("arguments")).toArray())
                arguments.append(value.toString());
            // Answered before the signal, so the sender does not wait for the receivers' work.
            socket->write("ok\n");
            socket->flush();
            emit requestReceived(arguments, request.value(QStringLiteral("cwd")).toString());
        });
    }
}

} // namespace brindlemoor
