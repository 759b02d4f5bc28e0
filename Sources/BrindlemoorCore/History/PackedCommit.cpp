/*
 * Packs a commit into one reference-counted heap block and decodes single fields from it on
 * demand. pack() measures the fields, allocates the header and its trailing bytes together, and
 * writes the items in a fixed order that the readers have to walk in the same way. A record made
 * of QStrings is encoded to UTF-8 first and then goes through pack() as well. Once packed, a block
 * changes only in its reference count, which lets copies share it until the last one destroys it.
 * Authors live outside the block, in shared objects that CommitAuthorPool can hand to many
 * commits.
 */
#include "History/PackedCommit.h"

#include <QAnyStringView>
#include <QUtf8StringView>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace brindlemoor {

// The block's header; the bytes follow it: the ids (each idBytes bytes, or each as a text), the
// short id when it is no prefix of the id, the subject, then the ref names when there are any.
// Texts are a 32-bit length and their UTF-8 bytes.
struct PackedCommit::Block {
    enum Flag : quint8 { hasDate = 1, shortIsPrefix = 2, hasDecorations = 4 };

    // Starts at 1 for the PackedCommit that pack() returns, so wrapping a new block must not count
    // it again.
    std::atomic<qint32> references{1};
    quint32 parentCount = 0;
    // Counted from bytes(), not from the start of the header; it spares subject() and
    // decorations() the walk over the ids.
    quint32 subjectOffset = 0;
    quint16 shortLength = 0; // of the short id, when it is a prefix of the id
    quint8 idBytes = 0; // 0: the ids are held as texts
    quint8 flags = 0;
    // Has a meaning only with hasDate set, since 0 is also a real date (the epoch itself).
    qint64 authorMSecs = 0;
    // This member has a destructor of its own, which is why the block's destructor must run before
    // its memory is freed.
    SharedCommitAuthor author;

    // The first byte past the header; it exists only because pack() allocates the header and the
    // data in one piece.
    [[nodiscard]] const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }
    [[nodiscard]] char *bytes() { return reinterpret_cast<char *>(this + 1); }
};

namespace {

// The byte count of an id has to fit the 8-bit idBytes, so a hex id of more than 510 digits is
// held as text.
constexpr qsizetype kMaxHexIdBytes = 255;
// The largest value the 16-bit shortLength can hold.
constexpr qsizetype kMaxShortLength = 65535;
constexpr char kHexDigits[] = "0123456789abcdef";

// True for an empty text as well, so pack() tests the id's length separately. Uppercase digits are
// refused because hexText() writes lowercase and could not give them back.
bool isLowerHex(QByteArrayView text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Expects a digit that isLowerHex() accepts: '7' gives 7, 'b' gives 11.
int nibble(char c)
{
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

quint32 readLength(const char *at)
{
    // Items follow each other without padding, so a length may sit at an unaligned address;
    // copying its bytes avoids reading it through a misaligned pointer.
    quint32 length = 0;
    std::memcpy(&length, at, sizeof length);
    return length;
}

// A text of the block: its bytes, and where the next item starts.
QByteArrayView readText(const char *at, const char **next = nullptr)
{
    // The view points into the block and lasts no longer than it. Callers may pass the same
    // variable as position and as next, because the position is taken by value.
    const quint32 length = readLength(at);
    if (next)
        *next = at + sizeof(quint32) + length;
    return QByteArrayView(at + sizeof(quint32), qsizetype(length));
}

char *writeText(char *at, QByteArrayView text)
{
    const quint32 length = quint32(text.size());
    // Writes the length even for an empty text, so readers find an item there. The bytes are
    // copied only when there are some, as an empty view may have a null data pointer.
    std::memcpy(at, &length, sizeof length);
    if (!text.isEmpty())
        std::memcpy(at + sizeof length, text.data(), size_t(text.size()));
    return at + sizeof length + text.size();
}

// Takes a count of digits, not bytes, so an odd-length short id works: 7 digits use three whole
// bytes and the high half of the fourth.
QString hexText(const char *bytes, qsizetype digits)
{
    QString text(digits, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < digits; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i / 2]);
        out[i] = QLatin1Char(kHexDigits[i % 2 == 0 ? byte >> 4 : byte & 15]);
    }
    return text;
}

} // namespace

SharedCommitAuthor CommitAuthorPool::intern(QByteArrayView name, QByteArrayView email)
{
    // In a log record the address follows the name and its NUL, so the key is usually read in place.
    QByteArray key;
    // The pointers are compared first, so the byte after the name is read only when the address
    // starts right behind it.
    if (email.data() == name.data() + name.size() + 1 && name.data()[name.size()] == '\0') {
        key = QByteArray::fromRawData(name.data(), name.size() + 1 + email.size());
    } else {
        // Views from separate places are joined into the same layout, name, NUL, address, so both
        // ways lead to the same entry.
        key.reserve(name.size() + 1 + email.size());
        key.append(name).append('\0').append(email);
    }
    const auto found = m_authors.constFind(key);
    if (found != m_authors.cend())
        return *found;
    auto *author = new CommitAuthor;
    author->name = QString::fromUtf8(name);
    author->email = QString::fromUtf8(email);
    SharedCommitAuthor shared(author);
    // A full pool starts afresh, so its memory stays bounded and the authors met from then on are
    // still held once; the rows keep the authors they were handed.
    if (m_authors.size() >= maximumAuthors)
        m_authors.clear();
    // The key may only borrow the caller's bytes, which can go away after the call; the stored key
    // therefore has to be a deep copy.
    m_authors.insert(QByteArray(key.constData(), key.size()), shared);
    return shared;
}

PackedCommit::PackedCommit(const CommitRecord &record)
{
    PackedCommitFields fields;
    // The fields hold views only, so these encoded arrays must stay alive until pack() has copied
    // their bytes.
    const QByteArray oid = record.oid.toUtf8();
    const QByteArray shortOID = record.shortOID.toUtf8();
    QList<QByteArray> parents;
    parents.reserve(record.parentOIDs.size());
    for (const QString &parent : record.parentOIDs)
        parents.append(parent.toUtf8());
    QList<QByteArray> decorations;
    decorations.reserve(record.decorations.size());
    for (const QString &name : record.decorations)
        decorations.append(name.toUtf8());
    const QByteArray subject = record.subject.toUtf8();

    fields.oid = oid;
    fields.shortOID = shortOID;
    for (const QByteArray &parent : std::as_const(parents))
        fields.parentOIDs.append(parent);
    // Without a name and an address the author stays null, and both getters then return an empty
    // string. An author made here is not pooled, so each record converted this way gets its own.
    if (!record.authorName.isEmpty() || !record.authorEmail.isEmpty()) {
        auto *author = new CommitAuthor;
        author->name = record.authorName;
        author->email = record.authorEmail;
        fields.author = SharedCommitAuthor(author);
    }
    if (record.authorDate.isValid())
        fields.authorMSecs = record.authorDate.toMSecsSinceEpoch();
    fields.subject = subject;
    for (const QByteArray &name : std::as_const(decorations))
        fields.decorations.append(name);
    *this = pack(fields);
}

PackedCommit::PackedCommit(const PackedCommit &other) : m_block(other.m_block)
{
    // Relaxed order is enough to add a reference, because the copied object already keeps the
    // block alive.
    if (m_block)
        m_block->references.fetch_add(1, std::memory_order_relaxed);
}

PackedCommit &PackedCommit::operator=(const PackedCommit &other)
{
    // The old block leaves with the local copy, after the new one has been counted, so assigning
    // an object to itself does no harm.
    PackedCommit copy(other);
    std::swap(m_block, copy.m_block);
    return *this;
}

PackedCommit &PackedCommit::operator=(PackedCommit &&other) noexcept
{
    // The old block moves into the other object and is released when that one is destroyed or
    // gives it up.
    std::swap(m_block, other.m_block);
    return *this;
}

PackedCommit::~PackedCommit()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last owner. The
    // acquire-release order makes the other owners' use of the block happen before its
    // destruction, which mirrors the raw allocation in pack().
    if (m_block && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_block->~Block();
        ::operator delete(m_block);
    }
}

PackedCommit PackedCommit::pack(const PackedCommitFields &fields)
{
    const qsizetype idLength = fields.oid.size();
    bool hexIds = idLength > 0 && idLength % 2 == 0 && idLength / 2 <= kMaxHexIdBytes && isLowerHex(fields.oid);
    // The ids share one form and one width, so a single parent of another length or with other
    // characters turns every id of this commit into text.
    for (const QByteArrayView parent : fields.parentOIDs)
        hexIds = hexIds && parent.size() == idLength && isLowerHex(parent);
    // An empty short id counts as a prefix of length 0. The size test comes first because first()
    // must not be asked for more than the id has.
    const bool shortIsPrefix = fields.shortOID.size() <= std::min(idLength, kMaxShortLength)
                               && fields.oid.first(fields.shortOID.size()) == fields.shortOID;

    // This sum must match the writes below byte for byte. With a 40-digit id, one parent, a prefix
    // short id, the subject "Fix" and no ref names, the ids take 2 * 20 = 40 bytes, the subject
    // starts at 40 and takes 4 + 3, and the size is 47.
    const qsizetype idCount = 1 + fields.parentOIDs.size();
    qsizetype size = 0;
    if (hexIds) {
        size += idCount * (idLength / 2);
    } else {
        size += qsizetype(sizeof(quint32)) * idCount + idLength;
        for (const QByteArrayView parent : fields.parentOIDs)
            size += parent.size();
    }
    if (!shortIsPrefix)
        size += qsizetype(sizeof(quint32)) + fields.shortOID.size();
    const qsizetype subjectOffset = size;
    size += qsizetype(sizeof(quint32)) + fields.subject.size();
    if (!fields.decorations.isEmpty()) {
        size += qsizetype(sizeof(quint32)) * (1 + fields.decorations.size());
        for (const QByteArrayView name : fields.decorations)
            size += name.size();
    }

    auto *block = new (::operator new(sizeof(Block) + size_t(size))) Block;
    block->parentCount = quint32(fields.parentOIDs.size());
    block->subjectOffset = quint32(subjectOffset);
    block->idBytes = hexIds ? quint8(idLength / 2) : 0;
    // Tests whether a date is present, not its value, so a commit dated exactly at the epoch keeps
    // its date.
    block->flags = quint8((fields.authorMSecs ? Block::hasDate : 0) | (shortIsPrefix ? Block::shortIsPrefix : 0)
                          | (fields.decorations.isEmpty() ? 0 : Block::hasDecorations));
    block->shortLength = shortIsPrefix ? quint16(fields.shortOID.size()) : 0;
    block->authorMSecs = fields.authorMSecs.value_or(0);
    block->author = fields.author;

    char *at = block->bytes();
    auto writeId = [&](QByteArrayView id) {
        if (!hexIds) {
            at = writeText(at, id);
            return;
        }
        // Two digits make one byte: "a1" becomes 10 * 16 + 1 = 161. The even length checked above
        // guarantees a second digit.
        for (qsizetype i = 0; i < id.size(); i += 2)
            *at++ = char((nibble(id[i]) << 4) | nibble(id[i + 1]));
    };
    writeId(fields.oid);
    for (const QByteArrayView parent : fields.parentOIDs)
        writeId(parent);
    if (!shortIsPrefix)
        at = writeText(at, fields.shortOID);
    at = writeText(at, fields.subject);
    if (!fields.decorations.isEmpty()) {
        const quint32 count = quint32(fields.decorations.size());
        std::memcpy(at, &count, sizeof count);
        at += sizeof count;
        for (const QByteArrayView name : fields.decorations)
            at = writeText(at, name);
    }
    return PackedCommit(block);
}

QString PackedCommit::oid() const
{
    if (!m_block)
        return {};
    if (m_block->idBytes > 0)
        return hexText(m_block->bytes(), 2 * qsizetype(m_block->idBytes));
    return QString::fromUtf8(readText(m_block->bytes()));
}

bool PackedCommit::hasOID(QStringView oid) const
{
    if (!m_block)
        return oid.isEmpty();
    const qsizetype bytes = m_block->idBytes;
    // Compares the UTF-8 text with the UTF-16 one directly, without building a QString.
    if (bytes == 0)
        return QAnyStringView::equal(QUtf8StringView(readText(m_block->bytes())), oid);
    if (oid.size() != 2 * bytes)
        return false;
    const char *id = m_block->bytes();
    // Compares digit by digit against the lowercase form, so an uppercase spelling of a hex id
    // does not match.
    for (qsizetype i = 0; i < oid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(id[i / 2]);
        if (oid[i] != QLatin1Char(kHexDigits[i % 2 == 0 ? byte >> 4 : byte & 15]))
            return false;
    }
    return true;
}

quint64 PackedCommit::idKey() const
{
    if (!m_block)
        return 0;
    const qsizetype bytes = m_block->idBytes;
    if (bytes == 0)
        return qHash(readText(m_block->bytes()));
    quint64 key = 0;
    const char *id = m_block->bytes();
    // The first byte ends up highest, and an id of fewer than eight bytes uses what it has: "0102"
    // gives 258.
    for (qsizetype i = 0; i < std::min<qsizetype>(bytes, 8); ++i)
        key = (key << 8) | static_cast<unsigned char>(id[i]);
    return key;
}

QString PackedCommit::shortOID() const
{
    if (!m_block)
        return {};
    if (m_block->flags & Block::shortIsPrefix) {
        if (m_block->idBytes > 0)
            return hexText(m_block->bytes(), m_block->shortLength);
        return QString::fromUtf8(readText(m_block->bytes()).first(m_block->shortLength));
    }
    const char *at = m_block->bytes();
    if (m_block->idBytes > 0) {
        // Skips the commit's own id and its parents, which all have the same width in this form.
        at += qsizetype(m_block->idBytes) * (1 + qsizetype(m_block->parentCount));
    } else {
        // The bound is inclusive because the commit's own id comes before the parents; text ids
        // differ in length and must be walked one by one.
        for (quint32 i = 0; i <= m_block->parentCount; ++i)
            readText(at, &at);
    }
    return QString::fromUtf8(readText(at));
}

QStringList PackedCommit::parentOIDs() const
{
    QStringList parents;
    if (!m_block || m_block->parentCount == 0)
        return parents;
    parents.reserve(qsizetype(m_block->parentCount));
    const qsizetype bytes = m_block->idBytes;
    const char *at = m_block->bytes();
    if (bytes > 0) {
        // Slot 0 is the commit's own id, so the parents start at slot 1.
        for (quint32 i = 1; i <= m_block->parentCount; ++i)
            parents.append(hexText(at + qsizetype(i) * bytes, 2 * bytes));
        return parents;
    }
    readText(at, &at);
    for (quint32 i = 0; i < m_block->parentCount; ++i)
        parents.append(QString::fromUtf8(readText(at, &at)));
    return parents;
}

qsizetype PackedCommit::parentCount() const
{
    return m_block ? qsizetype(m_block->parentCount) : 0;
}

QString PackedCommit::authorName() const
{
    return m_block && m_block->author ? m_block->author->name : QString();
}

QString PackedCommit::authorEmail() const
{
    return m_block && m_block->author ? m_block->author->email : QString();
}

QDateTime PackedCommit::authorDate() const
{
    if (!m_block || !(m_block->flags & Block::hasDate))
        return {};
    return QDateTime::fromMSecsSinceEpoch(m_block->authorMSecs, Qt::UTC);
}

QString PackedCommit::subject() const
{
    if (!m_block)
        return {};
    return QString::fromUtf8(readText(m_block->bytes() + m_block->subjectOffset));
}

QStringList PackedCommit::decorations() const
{
    QStringList names;
    if (!m_block || !(m_block->flags & Block::hasDecorations))
        return names;
    const char *at = nullptr;
    // Read only for where the subject ends, which is where the count of ref names lies. Without
    // hasDecorations not even a count is stored there, hence the check above.
    readText(m_block->bytes() + m_block->subjectOffset, &at);
    const quint32 count = readLength(at);
    at += sizeof count;
    names.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i)
        names.append(QString::fromUtf8(readText(at, &at)));
    return names;
}

CommitRecord PackedCommit::toRecord() const
{
    CommitRecord record;
    record.oid = oid();
    record.shortOID = shortOID();
    record.parentOIDs = parentOIDs();
    record.authorName = authorName();
    record.authorEmail = authorEmail();
    record.authorDate = authorDate();
    record.subject = subject();
    record.decorations = decorations();
    return record;
}

bool operator==(const PackedCommit &left, const PackedCommit &right)
{
    // Copies of one block are equal at once. Otherwise the decoded fields decide, so separate
    // blocks with separate author objects still compare equal when their contents do.
    return left.m_block == right.m_block || left.toRecord() == right.toRecord();
}

} // namespace brindlemoor
