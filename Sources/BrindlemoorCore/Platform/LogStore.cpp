/*
 * Keeps log records as JSON lines in a current file plus numbered older ones. An append encodes
 * the record, takes the mutex, opens the file, writes the line and, once the file has grown past
 * the limit, shifts the files along by renaming. Reading goes through the same files from oldest
 * to newest, parses each line and filters the records. The mutex guards the directory setting and
 * orders the threads of one process, while a file lock settles which of several processes rotates.
 * Failures are swallowed: a line that cannot be written is dropped, and a damaged one is skipped.
 */
#include "Platform/LogStore.h"

#include "Platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

// Index 0 is the live file without a suffix; index 2 gives "brindlemoor.log.2".
QString rotatedPath(const QString &current, int index)
{
    return index == 0 ? current : current + QLatin1Char('.') + QString::number(index);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype remaining = bytes.size();
    // A write may take only part of the bytes, so the loop goes on from where it stopped, and a
    // call interrupted by a signal is simply repeated.
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        remaining -= written;
    }
    return true;
}

void makePrivateDirectory(const QString &path)
{
    if (QFileInfo::exists(path))
        return;
    // Only the last folder is made with mode 0700; mkpath creates its parents with default
    // permissions. A path that already exists keeps the permissions it has.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::mkdir(QFile::encodeName(path).constData(), 0700);
}

// Shifts current -> .1 -> .2 -> .3, dropping the oldest. `fd` is the file just written; under its
// lock another process that also saw it pass the limit finds it already moved and leaves it.
void rotateIfStillCurrent(int fd, const QString &current)
{
    // The lock belongs to the open file, not to its name, so it still holds while the file is
    // renamed below.
    if (::flock(fd, LOCK_EX) != 0)
        return;
    struct stat written {};
    struct stat atPath {};
    const QByteArray native = QFile::encodeName(current);
    // Device and inode together tell whether the path still leads to the file behind `fd`. Without
    // this test, a second process would shift the fresh file as well and push out an old one too
    // early.
    if (::fstat(fd, &written) == 0 && ::stat(native.constData(), &atPath) == 0 && written.st_ino == atPath.st_ino &&
        written.st_dev == atPath.st_dev) {
        // The highest index goes first, so each target has already been moved on: .2 replaces .3,
        // then .1 becomes .2, then the current file becomes .1. In the other order each rename
        // would overwrite a file not yet moved. A gap in the series only makes that one rename
        // fail.
        for (int index = LogStore::rotatedFileCount; index >= 1; --index) {
            ::rename(QFile::encodeName(rotatedPath(current, index - 1)).constData(),
                     QFile::encodeName(rotatedPath(current, index)).constData());
        }
    }
    ::flock(fd, LOCK_UN);
}

} // namespace

QJsonObject LogRecord::toJson() const
{
    return {{QStringLiteral("time"), time.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("subsystem"), subsystem},
            {QStringLiteral("category"), category},
            {QStringLiteral("level"), level},
            {QStringLiteral("message"), message},
            {QStringLiteral("pid"), processId}};
}

std::optional<LogRecord> LogRecord::fromJson(const QJsonObject &object)
{
    const QJsonValue time = object.value(QStringLiteral("time"));
    LogRecord record;
    record.time = QDateTime::fromString(time.toString(), Qt::ISODateWithMs);
    if (!time.isString() || !record.time.isValid())
        return std::nullopt;
    record.time = record.time.toUTC();
    for (const auto &[key, field] : {std::pair{QStringLiteral("subsystem"), &record.subsystem},
                                     std::pair{QStringLiteral("category"), &record.category},
                                     std::pair{QStringLiteral("level"), &record.level},
                                     std::pair{QStringLiteral("message"), &record.message}}) {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            return std::nullopt;
        *field = value.toString();
    }
    // Unlike the fields above, the process id is optional: a missing or non-integer one reads as 0
    // and the record is kept.
    record.processId = object.value(QStringLiteral("pid")).toInteger(0);
    return record;
}

LogStore::LogStore(QString directory) : m_directory(std::move(directory)) {}

LogStore &LogStore::shared()
{
    // Never destroyed: threads may still log while the process exits.
    static LogStore *const store = new LogStore;
    return *store;
}

void LogStore::setDirectory(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_directory = path;
}

QString LogStore::directory() const
{
    std::lock_guard lock(m_mutex);
    return resolvedDirectory();
}

// Takes the mutex through directory(). The mutex is not recursive, so code that already holds it
// must build the path from resolvedDirectory(), as append and read do.
QString LogStore::filePath() const
{
    return directory() + QLatin1Char('/') + fileName;
}

// The caller must hold m_mutex, since this const method may fill in m_directory. Setting an empty
// directory later brings the default back at the next use.
QString LogStore::resolvedDirectory() const
{
    if (m_directory.isEmpty())
        m_directory = AppPaths::applicationDataDirectory() + QStringLiteral("/Logs");
    return m_directory;
}

void LogStore::append(const LogRecord &record)
{
    // Compact JSON escapes line breaks inside strings, so a message of several lines still takes
    // one line of the file.
    const QByteArray line = QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact) + '\n';
    std::lock_guard lock(m_mutex);
    const QString folder = resolvedDirectory();
    makePrivateDirectory(folder);
    const QString current = folder + QLatin1Char('/') + fileName;
    // Opened per message: after another process rotates, the next line goes to the new file.
    const int fd = ::open(QFile::encodeName(current).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat info {};
    // The size is checked after the write, so a file ends with the whole line that took it past
    // 2,097,152 bytes; at exactly that size it stays current.
    if (writeAll(fd, line) && ::fstat(fd, &info) == 0 && info.st_size > rotationBytes)
        rotateIfStillCurrent(fd, current);
    ::close(fd);
}

std::vector<LogRecord> LogStore::read(const QDateTime &since, int maxEntries, std::optional<qint64> processId) const
{
    std::vector<LogRecord> records;
    if (maxEntries <= 0)
        return records;
    // Held so that this process does not rotate the files between two reads.
    std::lock_guard lock(m_mutex);
    const QString current = resolvedDirectory() + QLatin1Char('/') + fileName;
    for (int index = rotatedFileCount; index >= 0; --index) {
        QFile file(rotatedPath(current, index));
        // A file last written before `since` holds nothing newer (with a margin, as file times come
        // from a coarser clock than the records' times).
        if (since.isValid() && QFileInfo(file).lastModified() < since.addSecs(-1))
            continue;
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        for (const QByteArray &line : content.split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (!document.isObject())
                continue;
            auto record = LogRecord::fromJson(document.object());
            if (!record || (since.isValid() && record->time < since) ||
                (processId && record->processId != *processId))
                continue;
            records.push_back(std::move(*record));
        }
    }
    // The records are in file order, so the surplus is cut from the front: with 10 matches and a
    // maximum of 4, the first 6 go. The limit therefore bounds the result, not the amount read.
    if (records.size() > static_cast<std::size_t>(maxEntries))
        records.erase(records.begin(), records.end() - maxEntries);
    return records;
}

} // namespace brindlemoor
