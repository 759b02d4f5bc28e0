/*
 * Keeps a small JSON file that maps a key to the time it was last answered automatically, so that
 * separate runs of the helper can recognise a repeat. Lookups and changes read the file afresh;
 * record and forget then write the whole map back through a temporary file. An unreadable file
 * counts as having no entries, while an empty path makes record return false, upon which
 * AskpassRunner asks the person instead of answering.
 */
#include "RecentAutomaticAnswers.h"

#include "Platform/AppPaths.h"
#include "Undo/UndoJournalRecord.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

QByteArray readNoFollow(const QString &path)
{
    // O_NOFOLLOW refuses a symbolic link at the last part of the path. The checks below use fstat
    // on the open descriptor, so they concern the file that is read even if the name changes
    // meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    QByteArray bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() && info.st_size < 1024 * 1024) {
        char buffer[8192];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            bytes.append(buffer, count);
        }
    }
    ::close(fd);
    return bytes;
}

// A new file, 0600 from the moment it exists, renamed over the old one.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    // The temporary file sits beside the target so that rename stays within one file system;
    // mkstemp fills in the X's in this buffer, which rename and unlink then use.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // O_EXCL with mode 0600: never an existing file or link
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype written = 0;
    while (ok && written < bytes.size()) {
        // A short write continues from where it stopped: if 60 of 100 bytes go out, the next call
        // sends the last 40.
        const ssize_t count = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        ok = count > 0;
        written += count > 0 ? count : 0;
    }
    // close stands first so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    // rename replaces a symbolic link at the target rather than writing through it.
    if (!ok || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace

QString RecentAutomaticAnswers::defaultFilePath()
{
    try {
        return AppPaths::privateTemporaryDirectory() + u'/' + fileName;
    } catch (const AppPathsError &) {
        return {};
    }
}

std::map<QString, QDateTime> RecentAutomaticAnswers::read() const
{
    std::map<QString, QDateTime> entries;
    if (m_filePath.isEmpty())
        return entries;
    const QJsonObject object = QJsonDocument::fromJson(readNoFollow(m_filePath)).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isDouble())
            entries[it.key()] = dateFromReferenceSeconds(it.value().toDouble());
    }
    return entries;
}

bool RecentAutomaticAnswers::wasJustAnswered(const QString &key, const QDateTime &now) const
{
    const auto entries = read();
    const auto it = entries.find(key);
    return it != entries.end() && static_cast<double>(it->second.msecsTo(now)) / 1000.0 < m_window;
}

bool RecentAutomaticAnswers::record(const QString &key, const QDateTime &now) const
{
    if (m_filePath.isEmpty())
        return false;
    QJsonObject object;
    for (const auto &[name, time] : read()) {
        // Expired entries are dropped at each record, so the file does not gather old keys.
        if (static_cast<double>(time.msecsTo(now)) / 1000.0 < m_window)
            object.insert(name, referenceDateSeconds(time));
    }
    object.insert(key, referenceDateSeconds(now));
    return writeAtomically(m_filePath, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void RecentAutomaticAnswers::forget(const QStringList &keys) const
{
    if (m_filePath.isEmpty())
        return;
    std::map<QString, QDateTime> entries = read();
    bool changed = false;
    // erase stands before the || so that later keys are still removed once changed is true.
    for (const QString &key : keys)
        changed = entries.erase(key) > 0 || changed;
    if (!changed)
        return;
    QJsonObject object;
    for (const auto &[name, time] : entries)
        object.insert(name, referenceDateSeconds(time));
    (void)writeAtomically(m_filePath, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString RecentAutomaticAnswers::usernameKey(const QString &hostWithPort)
{
    return QStringLiteral("username|") + hostWithPort;
}

} // namespace brindlemoor
