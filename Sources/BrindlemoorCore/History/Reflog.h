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
// Read with -z, which ends every field with a NUL: an entry is six NUL-ended fields, whatever its
// subjects hold.
inline constexpr char prettyFormat[] = "%H%x00%h%x00%gd%x00%gs%x00%ct%x00%s";
inline constexpr qsizetype fieldCount = 6;
// Never fails: entries without an id, and a last entry that was cut short, are skipped.
[[nodiscard]] QList<ReflogEntry> parse(const QByteArray &output);
} // namespace ReflogParser

} // namespace brindlemoor
