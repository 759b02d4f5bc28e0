/*
 * Starts a private sshd on the loopback address for tests that need git over SSH. The constructor
 * generates a host key, writes the configuration, spawns the daemon and returns only once the port
 * accepts connections. Keys made later by makeClientKey() are appended to the authorized_keys file
 * that the running daemon consults, and sshCommand() and url() give git what it needs to connect.
 * The keys and the configuration live in m_folder.
 */
#include "LoopbackSshd.h"

#include "Git/GitEnvironment.h"
#include "Process/ProcessRun.h"
#include "Process/Subprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace brindlemoor::test {

namespace {

constexpr const char *sshdPath = "/usr/sbin/sshd";

// Binding to port 0 makes the kernel choose a port. The socket is closed again so that sshd can
// bind the number, which has to be known before the configuration is written.
quint16 unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("no free loopback port");
    ::close(fd);
    return ntohs(address.sin_port);
}

// Probes with a real connection and drops it at once; a refused connection means that nothing
// listens there yet.
bool accepts(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A short write counts as a failure, so sshd isn't started on a truncated configuration.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

// Runs a program to its end with a 60 s limit and throws on a nonzero exit code, with its standard
// error in the message.
void runTool(const QString &executable, const QStringList &arguments)
{
    ProcessLaunchSpec spec;
    spec.executable = executable;
    spec.arguments = arguments;
    spec.workingDirectory = QDir::tempPath();
    spec.environment = encodeEnvironment(currentProcessEnvironment());
    ProcessRunOptions options;
    options.timeoutSeconds = 60;
    const ProcessRunOutcome outcome = runProcess(spec, options);
    if (outcome.status.exitCode != 0)
        throw std::runtime_error((executable + u' ' + arguments.join(u' ')).toStdString() + " failed: "
                                 + outcome.stderrBytes.toStdString());
}

LoopbackSshd::LoopbackSshd() : m_folder(QStringLiteral("sshd"))
{
    if (!QFileInfo(QString::fromLatin1(sshdPath)).isExecutable())
        throw std::runtime_error("sshd is not installed (scripts/bootstrap installs openssh-server)");
    // sshd logs clients in as system accounts, so url() must name the account that runs the tests.
    if (const passwd *entry = ::getpwuid(::getuid()))
        m_user = QString::fromLocal8Bit(entry->pw_name);
    // sshd started by root insists on its privilege-separation folder.
    if (::getuid() == 0 && !QFileInfo::exists(QStringLiteral("/run/sshd")))
        QDir().mkpath(QStringLiteral("/run/sshd"));

    const QString hostKey = m_folder.filePath(QStringLiteral("host_ed25519"));
    // -N supplies the passphrase as an argument, so ssh-keygen doesn't stop to ask for one.
    runTool(QStringLiteral("/usr/bin/ssh-keygen"),
        {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
            QStringLiteral("-f"), hostKey});
    // The file exists from the start because makeClientKey() only appends. sshd reads it at each
    // login, so new keys work without a restart.
    writeText(m_folder.filePath(QStringLiteral("authorized_keys")), {});
    m_port = unusedLoopbackPort();
    const QString config = m_folder.filePath(QStringLiteral("sshd_config"));
    // StrictModes is off because sshd would otherwise check the ownership and modes of the key
    // file and its parent folders, which a temporary folder may not satisfy. With passwords and
    // keyboard-interactive logins off, clients have to use a key.
    writeText(config,
        QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\nPidFile none\n"
                       "UsePAM no\nStrictModes no\nPermitRootLogin yes\nPubkeyAuthentication yes\n"
                       "PasswordAuthentication no\nKbdInteractiveAuthentication no\nAllowTcpForwarding no\n"
                       "X11Forwarding no\nPrintMotd no\nLogLevel ERROR\n")
            .arg(m_port)
            .arg(hostKey, m_folder.filePath(QStringLiteral("authorized_keys")))
            .toUtf8());

    ProcessLaunchSpec spec;
    spec.executable = QString::fromLatin1(sshdPath);
    // -D keeps sshd in the foreground, so the spawned process is the daemon itself and can be
    // signalled and waited for; -e sends its log to standard error.
    spec.arguments = {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config};
    spec.workingDirectory = m_folder.path();
    spec.environment = encodeEnvironment(currentProcessEnvironment());
    m_process = Subprocess::spawn(spec);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!accepts(m_port)) {
        // An early exit, for example over a rejected configuration, ends the wait at once;
        // otherwise it lasts up to 20 s with a probe about every 20 ms.
        if (m_process->pollExit() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("sshd did not start listening on the loopback port");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

LoopbackSshd::~LoopbackSshd()
{
    // Signals only a process whose exit hasn't been recorded. Waiting here means sshd has ended
    // before the members, m_folder among them, are destroyed.
    if (m_process && !m_process->exitStatus()) {
        m_process->sendSignal(SIGTERM);
        m_process->waitForExit();
    }
}

// Creates a key pair and authorizes its public half, returning the path of the private key. Each
// name should be used once, as ssh-keygen asks before overwriting an existing file.
QString LoopbackSshd::makeClientKey(const QString &name, const QString &passphrase)
{
    const QString key = m_folder.filePath(name);
    runTool(QStringLiteral("/usr/bin/ssh-keygen"),
            {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), passphrase,
             QStringLiteral("-f"), key});
    QFile publicKey(key + QStringLiteral(".pub"));
    QFile authorized(m_folder.filePath(QStringLiteral("authorized_keys")));
    if (!publicKey.open(QIODevice::ReadOnly) || !authorized.open(QIODevice::Append))
        throw std::runtime_error("cannot authorize the client key");
    // Appending keeps the earlier clients' keys valid.
    authorized.write(publicKey.readAll());
    return key;
}

QString LoopbackSshd::sshCommand(const QString &knownHostsFile, const QString &identityFile) const
{
    // /dev/null as configuration and global host list shuts out the machine's own SSH settings,
    // and IdentitiesOnly stops an agent from offering other keys. An unknown host key leads to a
    // question, so tests can exercise that prompt. The single quotes keep paths with spaces whole
    // in a shell.
    return QStringLiteral("ssh -F /dev/null -o UserKnownHostsFile='%1' -o GlobalKnownHostsFile=/dev/null "
                          "-o StrictHostKeyChecking=ask -o IdentityFile='%2' -o IdentitiesOnly=yes "
                          "-o PreferredAuthentications=publickey -o BatchMode=no -o ConnectTimeout=20")
        .arg(knownHostsFile, identityFile);
}

QString LoopbackSshd::url(const QString &absolutePath) const
{
    return QStringLiteral("ssh://%1@127.0.0.1:%2%3").arg(m_user).arg(m_port).arg(absolutePath);
}

} // namespace brindlemoor::test
