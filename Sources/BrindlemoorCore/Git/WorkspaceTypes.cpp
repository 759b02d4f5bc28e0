/*
 * Supplies the behaviour behind the plain workspace records: line totals, status labels, hashes,
 * the conversion of hosting providers to and from text and JSON, and the splitting of relative
 * paths. The provider functions all rest on rawValue(), so the text it returns is at once the
 * stored form, the parsed form and the hashed form. The path functions share one trimming step,
 * which makes them agree on what the last component is. Nothing here keeps state or reads the
 * disk.
 */
#include "Git/WorkspaceTypes.h"

#include <QJsonValue>

namespace brindlemoor {

namespace {

// The member pointer picks the column to add up, so additions and deletions share one loop. An
// empty list gives 0.
template <typename Stat>
qint64 sumOf(const QList<Stat> &files, qint64 Stat::*field)
{
    qint64 total = 0;
    for (const Stat &file : files)
        total += file.*field;
    return total;
}

size_t hashOptionalSize(const std::optional<qint64> &value, size_t seed)
{
    // Absence hashes apart from 0, as it compares apart from 0.
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

constexpr std::array<HostingProviderKind, 4> kHostingProviderKinds{
    HostingProviderKind::github, HostingProviderKind::gitlab, HostingProviderKind::bitbucket,
    HostingProviderKind::forgejo};

// "./src/lib/" becomes "src/lib". The result is a view into the caller's text, so it must be
// copied before that text goes away, as the callers do with toString().
QStringView trimmedRelativePath(QStringView path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    while (path.startsWith(QLatin1String("./")))
        path = path.sliced(2);
    return path;
}

} // namespace

QString CommitFileStat::statusLabel() const
{
    if (status == QLatin1String("A"))
        return QStringLiteral("added");
    if (status == QLatin1String("D"))
        return QStringLiteral("deleted");
    if (status == QLatin1String("R"))
        return QStringLiteral("renamed");
    if (status == QLatin1String("C"))
        return QStringLiteral("copied");
    // "M" and every letter not handled above end here, a type change "T" included.
    return QStringLiteral("modified");
}

qint64 totalAdditions(const QList<CommitFileStat> &files)
{
    return sumOf(files, &CommitFileStat::additions);
}

qint64 totalDeletions(const QList<CommitFileStat> &files)
{
    return sumOf(files, &CommitFileStat::deletions);
}

qint64 CommitDetail::totalAdditions() const
{
    // The qualification is needed: inside the member function the plain name finds the member,
    // which takes no argument, and hides the free function.
    return brindlemoor::totalAdditions(files);
}

qint64 CommitDetail::totalDeletions() const
{
    return brindlemoor::totalDeletions(files);
}

// Changing one of these strings changes what hostingProviderKindFromJson() accepts, so values
// written earlier would no longer be read.
QString rawValue(HostingProviderKind kind)
{
    switch (kind) {
    case HostingProviderKind::github:
        return QStringLiteral("GitHub");
    case HostingProviderKind::gitlab:
        return QStringLiteral("GitLab");
    case HostingProviderKind::bitbucket:
        return QStringLiteral("Bitbucket");
    case HostingProviderKind::forgejo:
        return QStringLiteral("Forgejo");
    }
    return {};
}

std::optional<HostingProviderKind> hostingProviderKindFromRawValue(QStringView raw)
{
    for (HostingProviderKind kind : kHostingProviderKinds) {
        // The comparison is exact and respects case: "GitHub" matches, "github" does not.
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

const std::array<HostingProviderKind, 4> &allHostingProviderKinds()
{
    return kHostingProviderKinds;
}

size_t qHash(HostingProviderKind kind, size_t seed)
{
    return qHash(rawValue(kind), seed);
}

QJsonValue hostingProviderKindToJson(HostingProviderKind kind)
{
    return QJsonValue(rawValue(kind));
}

HostingProviderKind hostingProviderKindFromJson(const QJsonValue &value)
{
    // Checked first because toString() gives an empty string for a value of another type, which
    // would then be reported as an unknown name instead of a type mismatch.
    if (!value.isString())
        throw HostingProviderDecodingError(HostingProviderDecodingError::Kind::typeMismatch,
                                           "Expected a hosting provider name as a string.");
    const QString raw = value.toString();
    if (const auto kind = hostingProviderKindFromRawValue(raw))
        return *kind;
    throw HostingProviderDecodingError(HostingProviderDecodingError::Kind::dataCorrupted,
                                       "Cannot initialize HostingProviderKind from invalid String value " +
                                           raw.toStdString());
}

size_t qHash(const GitTreeEntry &entry, size_t seed)
{
    // The size goes through its own helper, with the hash of the other fields as its seed, so all
    // six fields that equality compares take part.
    return hashOptionalSize(entry.size, qHashMulti(seed, entry.mode, entry.type, entry.oid, entry.name, entry.path));
}

size_t qHash(const SubmoduleInfo &submodule, size_t seed)
{
    return qHashMulti(seed, submodule.oid, submodule.path, submodule.statusPrefix);
}

size_t qHash(const RemoteInfo &remote, size_t seed)
{
    return qHashMulti(seed, remote.name, remote.fetchURL, remote.pushURL);
}

namespace RepositoryRelativePath {

QString fileName(QStringView path)
{
    const QStringView trimmed = trimmedRelativePath(path);
    const auto slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? trimmed : trimmed.sliced(slash + 1)).toString();
}

std::optional<QString> directory(QStringView path)
{
    const QStringView trimmed = trimmedRelativePath(path);
    const auto slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // No slash means the file lies at the root, and a slash at position 0 has nothing before it;
    // both give no directory. "src/lib/a.cpp" gives "src/lib".
    if (slash <= 0)
        return std::nullopt;
    return trimmed.first(slash).toString();
}

QString fileExtension(QStringView path)
{
    const QString name = fileName(path);
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot marks a hidden file, not an extension: ".gitignore" gives an empty string,
    // while "archive.tar.gz" gives "gz".
    if (dot <= 0)
        return {};
    return name.sliced(dot + 1);
}

} // namespace RepositoryRelativePath

} // namespace brindlemoor
