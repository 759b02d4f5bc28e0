/*
 * Rewrites paths in two independent ways: expandTilde puts a home folder in place of a leading
 * tilde, and resolvingSymlinks canonicalises the part of a path that exists. Neither reports an
 * error; a part that cannot be resolved is returned as written.
 */
#include "System/PathExpansion.h"

#include "Platform/PathBytes.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace brindlemoor {

namespace {

std::optional<QString> homeOfUser(const QString &user)
{
    // sysconf gives -1 when the system names no size, hence the fallback.
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    const QByteArray name = encodePathBytes(user);
    if (getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::nullopt;
    // pw_dir points into buffer, so the text has to be decoded before this function returns.
    return decodePathBytes(found->pw_dir);
}

} // namespace

QString expandTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // "~ann/x" has its slash at 4, which gives user "ann" and rest "/x"; without a slash, the
    // length -1 takes everything after the tilde.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return QDir::homePath() + rest;
    const std::optional<QString> home = homeOfUser(user);
    return home ? *home + rest : path;
}

QString resolvingSymlinks(const QString &absolutePath)
{
    QString existing = absolutePath;
    QString missing;
    // Moves one part at a time from existing to missing. For "/a/b/c" where only "/a" exists,
    // missing grows from "/c" to "/b/c". exists() follows links, so a dangling link counts as
    // missing and keeps its name.
    while (existing != QLatin1String("/") && !existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return absolutePath;
        missing = existing.mid(slash) + missing;
        existing = slash > 0 ? existing.left(slash) : QStringLiteral("/");
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    const QString base = canonical.isEmpty() ? existing : canonical;
    if (missing.isEmpty())
        return base;
    // missing already begins with a slash, so putting it after "/" would double it.
    return base == QLatin1String("/") ? missing : base + missing;
}

} // namespace brindlemoor
