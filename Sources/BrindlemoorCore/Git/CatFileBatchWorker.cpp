/*
 * Reads git objects through one long-lived child process and keeps small answers in a cache. A
 * read first turns the name into a full object id, running a separate short git command if needed,
 * then takes the mutex, looks in the cache and only on a miss talks to the child. Requests and
 * answers carry no tags to match them up, so the code relies on strict order: one request is
 * written and its whole answer consumed before the next. When an answer breaks off or cannot be
 * parsed, the child is dropped and a later read starts a fresh one.
 */
#include "Git/CatFileBatchWorker.h"

#include "Git/GitCommandResult.h"
#include "Git/GitEnvironment.h"
#include "Git/GitRunner.h"
#include "Platform/FilePaths.h"
#include "Process/Subprocess.h"

#include <QList>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

using Clock = std::chrono::steady_clock;

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// A complete SHA-1 or SHA-256 object id. Only these name the same object in every worktree and
// for all time, so only these are looked up in, and sent straight to, the cache and the child.
bool isFullObjectId(const QString &name)
{
    if (name.size() != 40 && name.size() != 64)
        return false;
    for (QChar c : name) {
        if (!isHexDigit(c))
            return false;
    }
    return true;
}

// Accepts plain decimal digits only. The limit of 18 digits keeps the value below 10^18, so
// neither the multiplication here nor the later addition of 1 can overflow a qint64.
std::optional<qint64> parseSize(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Polls every 5 ms until the child exits or the time is up. The last poll catches an exit that
// happened during the final sleep.
bool waitForExit(Subprocess &child, double timeoutSeconds)
{
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeoutSeconds));
    while (!child.pollExit() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return child.pollExit().has_value();
}

// Shared by the launch arguments and the timeout error, so the error names the command that was
// run.
const QStringList &batchCommand()
{
    static const QStringList command{QStringLiteral("cat-file"), QStringLiteral("--batch")};
    return command;
}

} // namespace

// Starts no process; the child is launched by the first read that misses the cache.
CatFileBatchWorker::CatFileBatchWorker(const QString &commonGitDir, std::shared_ptr<const GitRunner> runner,
                                       int maxCachedObjects, double readTimeoutSeconds)
    : m_commonGitDir(standardizedPath(commonGitDir)), m_runner(std::move(runner)),
      m_maxCachedObjects(maxCachedObjects), m_readTimeoutSeconds(readTimeoutSeconds)
{
}

// restartInternal only stops the child and leaves none behind; starting the next one is the work
// of ensureRunning.
CatFileBatchWorker::~CatFileBatchWorker()
{
    std::lock_guard lock(m_mutex);
    restartInternal();
}

std::optional<GitObjectPayload> CatFileBatchWorker::readObject(const QString &name, const QString &worktree)
{
    // The name travels as one line: a line break would make git answer two requests, and the
    // answers would be read against the wrong ones from then on.
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) || name.contains(QChar(0)))
        throw GitError::operationFailed(
            QStringLiteral("The object name \"%1\" contains a line break or NUL character and cannot be read.")
                .arg(QString(name).replace(QLatin1Char('\n'), QLatin1String("\\n"))
                         .replace(QLatin1Char('\r'), QLatin1String("\\r"))
                         .replace(QChar(0), QLatin1String("\\0"))));

    QString oid;
    if (isFullObjectId(name)) {
        // Lower case gives both spellings of an id the same cache key.
        oid = name.toLower();
    } else {
        // A long-lived child reads the index once and keeps it, and knows only the common
        // directory's HEAD; a short run in the asked worktree resolves the name as it is now.
        const std::optional<QString> resolved = resolveName(name, worktree);
        if (!resolved)
            return std::nullopt;
        oid = *resolved;
    }

    // Taken only after the name is resolved, so the short git run does not hold up other readers.
    std::lock_guard lock(m_mutex);
    if (const auto cached = m_cache.constFind(oid); cached != m_cache.constEnd())
        return *cached;
    std::optional<GitObjectPayload> payload = exchange(oid);
    // An absent answer is not cached, so an object that appears later is found by the next read.
    if (payload)
        store(*payload);
    return payload;
}

std::optional<QString> CatFileBatchWorker::resolveName(const QString &name, const QString &worktree) const
{
    QStringList arguments;
    QString folder = worktree;
    // Without a worktree the common directory is named outright instead of being left for git to
    // discover.
    if (worktree.isEmpty()) {
        arguments << QStringLiteral("--git-dir") << m_commonGitDir;
        folder = m_commonGitDir;
    }
    // With --end-of-options a name that starts with a dash is read as a revision and not as an
    // option.
    arguments << QStringLiteral("rev-parse") << QStringLiteral("--verify") << QStringLiteral("--end-of-options")
              << name;
    const GitCommandResult result = m_runner->run(arguments, folder, GitRunOptions::probe());
    if (!result.succeeded())
        return std::nullopt;
    const QString oid = QString::fromLatin1(result.stdoutBytes).trimmed();
    // Only a single full id may go on to the child and the cache; other output counts as
    // unresolved.
    if (!isFullObjectId(oid))
        return std::nullopt;
    return oid.toLower();
}

// Sends one id and reads its answer; the caller must hold m_mutex. Each early return either leaves
// the pipe at the start of the next answer or drops the child.
std::optional<GitObjectPayload> CatFileBatchWorker::exchange(const QString &oid)
{
    ensureRunning();
    if (!m_child || m_child->stdinFd() < 0 || m_child->stdoutFd() < 0)
        return std::nullopt;

    const QByteArray request = oid.toUtf8() + '\n';
    if (!writeRequest(request)) {
        // The child went away between requests; one fresh child gets one more try.
        restartInternal();
        ensureRunning();
        if (!writeRequest(request))
            throw GitError::operationFailed(
                QStringLiteral("Could not send a request to git cat-file for %1.").arg(m_commonGitDir));
    }

    // The answer starts with a line of id, type and size, such as "<id> blob 12", followed by that
    // many bytes and a line feed.
    const std::optional<QByteArray> header = readLine();
    if (!header) {
        restartInternal();
        return std::nullopt;
    }
    const QList<QByteArray> pieces = [&] {
        QList<QByteArray> result;
        for (const QByteArray &piece : header->split(' ')) {
            if (!piece.isEmpty())
                result.append(piece);
        }
        return result;
    }();
    // No body follows this answer, so the pipe is still in step and the child can stay.
    if (pieces.size() == 2 && pieces.at(1) == "missing")
        return std::nullopt;
    // With an unknown header there is no telling where the next answer begins, so the child cannot
    // be used again.
    if (pieces.size() < 3) {
        restartInternal();
        return std::nullopt;
    }
    const std::optional<qint64> size = parseSize(pieces.at(2));
    if (!size) {
        restartInternal();
        return std::nullopt;
    }

    // For a size of 12 this takes 13 bytes. If the closing line feed stayed in the buffer, the
    // next readLine would return an empty header.
    QByteArray body = readExact(*size + 1);
    if (body.size() < *size + 1) {
        restartInternal();
        return std::nullopt;
    }
    body.truncate(*size); // git's closing line feed

    GitObjectPayload payload;
    payload.oid = QString::fromUtf8(pieces.at(0));
    payload.type = QString::fromUtf8(pieces.at(1));
    payload.size = *size;
    payload.data = std::move(body);
    return payload;
}

// Keeps a living child and replaces one that has exited. Spawning into a local first leaves
// m_child untouched if the launch throws.
void CatFileBatchWorker::ensureRunning()
{
    if (m_child && !m_child->pollExit())
        return;
    ProcessLaunchSpec spec;
    spec.executable = m_runner->gitExecutableURL();
    spec.arguments = QStringList{QStringLiteral("--git-dir"), m_commonGitDir} + batchCommand();
    spec.environment = encodeEnvironment(m_runner->makeEnvironment(false, true));
    spec.stdinPipe = true;
    std::unique_ptr<Subprocess> child = Subprocess::spawn(spec);
    m_child = std::move(child);
    // Bytes left over from the former child would be taken for the new child's first answer.
    m_readBuffer.clear();
    m_lineSearchFrom = 0;
}

// Stops the child in steps: end of input, SIGTERM after 0.5 seconds, SIGKILL after 1 more. The
// final wait collects the exit, and the caller must hold m_mutex throughout.
void CatFileBatchWorker::restartInternal()
{
    if (m_child) {
        m_child->closeStdin(); // git ends on the end of its input
        if (!m_child->pollExit() && !waitForExit(*m_child, 0.5)) {
            m_child->sendSignal(SIGTERM);
            if (!waitForExit(*m_child, 1.0))
                m_child->sendSignal(SIGKILL);
        }
        m_child->waitForExit();
    }
    clearChild();
}

void CatFileBatchWorker::killHungChild()
{
    // A child that sends nothing for the whole limit answers no signal short of SIGKILL either.
    if (m_child) {
        m_child->sendSignal(SIGKILL);
        m_child->waitForExit();
    }
    clearChild();
}

void CatFileBatchWorker::clearChild()
{
    m_child.reset();
    m_readBuffer.clear();
    m_lineSearchFrom = 0;
}

bool CatFileBatchWorker::writeRequest(const QByteArray &request)
{
    if (!m_child || m_child->stdinFd() < 0)
        return false;
    return writeAll(m_child->stdinFd(), request); // EPIPE: the child has gone
}

// Appends one chunk of the child's output to m_readBuffer. The deadline starts anew with each
// call, so a large object arriving slowly does not time out as long as chunks keep coming; output
// on stderr does not extend it.
bool CatFileBatchWorker::fillBuffer()
{
    if (m_readChunk.isEmpty())
        m_readChunk = QByteArray(65536, Qt::Uninitialized);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(m_readTimeoutSeconds));
    for (;;) {
        const auto remaining = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
        if (remaining <= 0) {
            killHungChild();
            throw GitError::timedOut(batchCommand(), m_readTimeoutSeconds);
        }
        std::array<pollfd, 2> fds{};
        nfds_t count = 0;
        fds[count++] = pollfd{m_child->stdoutFd(), POLLIN, 0};
        if (m_child->stderrFd() >= 0)
            fds[count++] = pollfd{m_child->stderrFd(), POLLIN, 0};
        // Rounding up keeps a remainder of 0.4 ms from becoming a zero timeout and a busy loop.
        // The cap keeps the value within int; a longer limit simply takes several rounds.
        const int ready = ::poll(fds.data(), count, static_cast<int>(std::min(std::ceil(remaining), 60000.0)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // git's warnings are not wanted, but an unread pipe would stall the child once full.
        if (count == 2 && fds[1].revents != 0) {
            const ssize_t n = ::read(fds[1].fd, m_readChunk.data(), static_cast<size_t>(m_readChunk.size()));
            // A pipe at its end is reported ready by every poll, so leaving it open would make the
            // loop spin.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                m_child->closeStderr();
        }
        // Any event counts, a hang-up included, because only the read tells remaining data from
        // the end of output.
        if (fds[0].revents != 0) {
            const ssize_t n = ::read(fds[0].fd, m_readChunk.data(), static_cast<size_t>(m_readChunk.size()));
            if (n > 0) {
                m_readBuffer.append(m_readChunk.constData(), n);
                return true;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return false;
        }
    }
}

// Takes one line without its line feed and leaves what follows, the start of the body, in the
// buffer.
std::optional<QByteArray> CatFileBatchWorker::readLine()
{
    for (;;) {
        const qsizetype end = m_readBuffer.indexOf('\n', m_lineSearchFrom);
        if (end >= 0) {
            QByteArray line = m_readBuffer.left(end);
            m_readBuffer.remove(0, end + 1);
            m_lineSearchFrom = 0;
            return line;
        }
        // Bytes already searched are not searched again: after 30 bytes without a line feed, the
        // next search starts at 30.
        m_lineSearchFrom = m_readBuffer.size();
        if (!fillBuffer())
            return std::nullopt;
    }
}

// Returns fewer bytes than asked when the output ends early, which the caller must check by size.
QByteArray CatFileBatchWorker::readExact(qint64 count)
{
    if (m_readBuffer.size() < count)
        m_readBuffer.reserve(count);
    while (m_readBuffer.size() < count) {
        if (!fillBuffer())
            break;
    }
    m_lineSearchFrom = 0;
    // Hands over the whole buffer without copying it, which matters for large objects.
    if (m_readBuffer.size() <= count)
        return std::exchange(m_readBuffer, QByteArray());
    QByteArray result = m_readBuffer.left(count);
    m_readBuffer.remove(0, count);
    return result;
}

// Objects over the size limit are skipped. With room for three objects, storing a fourth drops the
// three and leaves one.
void CatFileBatchWorker::store(const GitObjectPayload &payload)
{
    if (payload.size > maxCachedObjectBytes)
        return;
    // Emptied as a whole when full: cheaper than keeping a recency order for a preview cache.
    if (m_cache.size() >= m_maxCachedObjects)
        m_cache.clear();
    m_cache.insert(payload.oid.toLower(), payload);
}

// Waits on the mutex for a read in progress, so it never cuts an answer short.
void CatFileBatchWorker::shutdown()
{
    std::lock_guard lock(m_mutex);
    restartInternal();
    m_cache.clear();
}

// Waits for a running read too, and the child may exit right after the answer is given.
std::optional<qint32> CatFileBatchWorker::runningProcessIdentifier() const
{
    std::lock_guard lock(m_mutex);
    if (m_child && !m_child->pollExit())
        return static_cast<qint32>(m_child->pid());
    return std::nullopt;
}

int CatFileBatchWorker::cachedObjectCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_cache.size());
}

// Lowers the id's case to match the keys that store writes.
bool CatFileBatchWorker::isCached(const QString &oid) const
{
    std::lock_guard lock(m_mutex);
    return m_cache.contains(oid.toLower());
}

} // namespace brindlemoor
