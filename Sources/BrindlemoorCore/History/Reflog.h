#pragma once
// Where a ref has pointed, newest first: git's reflog of one ref read into entries with the kind of
// each move and git's description of it.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

struct ReflogEntry {
    QString oid;
    QString shortOID;
    QString selector; // such as "HEAD@{3}"
    QString action; // the reflog subject before its first ": "
    QString message; // the rest of the subject
    QString commitSubject;
    QDateTime date; // the commit's committer time

    [[nodiscard]] const QString &id() const { return selector; }
    // The number inside the selector's last braces; none for a date selector.
    [[nodiscard]] std::optional<qint64> index() const;

    bool operator==(const ReflogEntry &) const = default;
};

namespace ReflogParser {
inline constexpr char prettyFormat[] = "%H%x1f%h%x1f%gd%x1f%gs%x1f%ct%x1f%s";
// Never fails: entries with too few fields or no id are skipped.
[[nodiscard]] QList<ReflogEntry> parse(const QByteArray &output);
} // namespace ReflogParser

} // namespace brindlemoor
