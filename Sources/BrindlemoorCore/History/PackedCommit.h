#pragma once
// The commit record of the history, and the small form a history row keeps it in: one block per
// commit holding the ids as bytes and the texts as UTF-8, with an author shared by that author's rows.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>

namespace brindlemoor {

struct CommitRecord {
    QString oid;
    QString shortOID;
    QStringList parentOIDs; // first parent first; empty for a root commit
    QString authorName;
    QString authorEmail;
    QDateTime authorDate; // UTC
    QString subject;
    QStringList decorations; // each ref name as git prints it ("tag: v1", "HEAD -> main")

    [[nodiscard]] const QString &id() const { return oid; }
    [[nodiscard]] bool isMerge() const { return parentOIDs.size() > 1; }

    bool operator==(const CommitRecord &) const = default;
};

// An author's name and address, held once for all the commits that have them.
struct CommitAuthor : QSharedData {
    QString name;
    QString email;
};
using SharedCommitAuthor = QExplicitlySharedDataPointer<const CommitAuthor>;

// Hands out one shared author per distinct name and address. The pages of one listing share one,
// each in turn, so an author met on any page is held once for the whole listing.
class CommitAuthorPool {
public:
    static constexpr qsizetype maximumAuthors = 65536;

    [[nodiscard]] SharedCommitAuthor intern(QByteArrayView name, QByteArrayView email);

private:
    QHash<QByteArray, SharedCommitAuthor> m_authors; // keyed by name, NUL, address
};

// A record's fields as git printed them (UTF-8), to be packed without decoding them first.
struct PackedCommitFields {
    QByteArrayView oid;
    QByteArrayView shortOID;
    QVarLengthArray<QByteArrayView, 4> parentOIDs;
    SharedCommitAuthor author;
    std::optional<qint64> authorMSecs; // since the epoch; none for no date
    QByteArrayView subject;
    QVarLengthArray<QByteArrayView, 2> decorations;
};

// A commit record as a history row keeps it, read field by field. Copies share one immutable
// block. Ids of even-length lowercase hex (all of git's) are held as bytes, other ids as text.
class PackedCommit {
public:
    PackedCommit() = default;
    PackedCommit(const CommitRecord &record); // implicit: a record stands wherever a row's commit does
    PackedCommit(const PackedCommit &other);
    PackedCommit(PackedCommit &&other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    PackedCommit &operator=(const PackedCommit &other);
    PackedCommit &operator=(PackedCommit &&other) noexcept;
    ~PackedCommit();

    [[nodiscard]] static PackedCommit pack(const PackedCommitFields &fields);

    [[nodiscard]] QString oid() const;
    [[nodiscard]] QString id() const { return oid(); }
    // Whether the commit's id is `oid`, without building the id's text.
    [[nodiscard]] bool hasOID(QStringView oid) const;
    // A number for the id, without building its text: equal ids give equal keys, and distinct ids of
    // git's almost never the same one (the id's first 64 bits; a hash for an id held as text).
    [[nodiscard]] quint64 idKey() const;
    [[nodiscard]] QString shortOID() const;
    [[nodiscard]] QStringList parentOIDs() const;
    [[nodiscard]] qsizetype parentCount() const;
    [[nodiscard]] bool isMerge() const { return parentCount() > 1; }
    [[nodiscard]] QString authorName() const;
    [[nodiscard]] QString authorEmail() const;
    [[nodiscard]] QDateTime authorDate() const; // UTC; invalid when the record had none
    [[nodiscard]] QString subject() const;
    [[nodiscard]] QStringList decorations() const;
    [[nodiscard]] CommitRecord toRecord() const;

    friend bool operator==(const PackedCommit &left, const PackedCommit &right);

private:
    struct Block;
    explicit PackedCommit(Block *block) : m_block(block) {}

    Block *m_block = nullptr;
};

} // namespace brindlemoor
