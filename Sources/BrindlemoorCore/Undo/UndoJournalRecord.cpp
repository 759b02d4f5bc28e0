/*
 * Converts the undo journal's records to and from JSON, and answers what undoing a record would
 * touch. A record type has one table of keys and members, and both directions run through it:
 * encoding hands the members to a writer, decoding hands them to a reader that picks its rule from
 * the member's C++ type. Nested records go through the same two templates, so a record's JSON
 * mirrors its structure. While descending, the reader carries a dotted path, and a value that
 * breaks a rule throws an error naming that path. The queries at the end work on the decoded
 * members alone and read nothing from git or the disk.
 */
#include "Undo/UndoJournalRecord.h"

#include "Text/JSONFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace brindlemoor {

namespace {

// 11,323 days lie between 1970-01-01 and 2001-01-01 (31 years with 8 leap days), and 11,323 ×
// 86,400,000 ms gives this number. Changing it would shift the dates of records already stored.
constexpr qint64 referenceDateOffsetMSecs = 978'307'200'000; // 2001-01-01 00:00:00 UTC in Unix milliseconds
// Beyond this QDateTime's millisecond count would overflow; no real record comes near it.
constexpr double maximumReferenceSeconds = 1.0e14;

using Kind = UndoRecordDecodingError::Kind;

// Decodes one nested record at a coding path; specialised per record type below.
template <typename T> T decodeObject(const QJsonObject &object, const QString &path);

QString joinPath(const QString &base, const QString &key)
{
    // The empty base is the top-level record, so "id" stays "id" without a leading dot, while
    // "fileSnapshots.0" and "isSymlink" become "fileSnapshots.0.isSymlink".
    return base.isEmpty() ? key : base + QLatin1Char('.') + key;
}

// Reads one JSON object with the record rules: required keys must be present with their type,
// optional keys may be missing or null, unknown keys are ignored.
class ObjectReader final {
public:
    // Keeps a reference to the object and not a copy, so the object must outlive the reader.
    // decodeObject meets this by building the reader as a temporary inside one expression.
    ObjectReader(const QJsonObject &object, QString path) : m_object(object), m_path(std::move(path)) {}

    // The four plain getters fetch first and check the type second, so a missing key is reported
    // as keyNotFound and a value of another type as typeMismatch.
    [[nodiscard]] QString string(const QString &key) const { return stringValue(key, required(key)); }
    [[nodiscard]] bool boolean(const QString &key) const { return boolValue(key, required(key)); }
    [[nodiscard]] qint64 integer(const QString &key) const { return integerValue(key, required(key)); }
    [[nodiscard]] double number(const QString &key) const { return numberValue(key, required(key)); }

    // Optional covers absence, not a wrong type: a missing or null value gives nullopt, but a
    // number under this key still throws.
    [[nodiscard]] std::optional<QString> optionalString(const QString &key) const
    {
        const auto value = optional(key);
        return value ? std::optional(stringValue(key, *value)) : std::nullopt;
    }
    [[nodiscard]] std::optional<bool> optionalBoolean(const QString &key) const
    {
        const auto value = optional(key);
        return value ? std::optional(boolValue(key, *value)) : std::nullopt;
    }
    [[nodiscard]] std::optional<qint64> optionalInteger(const QString &key) const
    {
        const auto value = optional(key);
        return value ? std::optional(integerValue(key, *value)) : std::nullopt;
    }

    template <typename T> [[nodiscard]] std::optional<T> optionalObject(const QString &key) const
    {
        const auto value = optional(key);
        if (!value)
            return std::nullopt;
        if (!value->isObject())
            throw mismatch(key, "an object");
        // Extending the path here lets an error deep inside the nested record name its full
        // position from the top.
        return decodeObject<T>(value->toObject(), joinPath(m_path, key));
    }

    template <typename T> [[nodiscard]] QList<T> list(const QString &key) const
    {
        // The key itself is required, but an empty array is valid and gives an empty list.
        return listValue<T>(key, required(key));
    }
    template <typename T> [[nodiscard]] std::optional<QList<T>> optionalList(const QString &key) const
    {
        const auto value = optional(key);
        return value ? std::optional(listValue<T>(key, *value)) : std::nullopt;
    }
    [[nodiscard]] std::optional<QStringList> optionalStringList(const QString &key) const
    {
        const auto value = optional(key);
        if (!value)
            return std::nullopt;
        const QJsonArray array = arrayValue(key, *value);
        QStringList result;
        result.reserve(array.size());
        // The index becomes part of the key, so a number in third place of "stashPinRefs" is
        // reported at "stashPinRefs.2". One bad element rejects the whole list.
        for (qsizetype i = 0; i < array.size(); ++i)
            result.append(stringValue(key + QLatin1Char('.') + QString::number(i), array.at(i)));
        return result;
    }

    [[nodiscard]] quint16 unsigned16(const QString &key) const
    {
        const qint64 value = integer(key);
        // Without this check the cast below would wrap: 65536 would silently become 0. A fraction
        // such as 1.5 has already been refused by integer() as a typeMismatch, so dataCorrupted
        // here means a whole number outside 0 to 65535.
        if (value < 0 || value > std::numeric_limits<quint16>::max())
            throw UndoRecordDecodingError(Kind::dataCorrupted, joinPath(m_path, key),
                                          QStringLiteral("the number does not fit in 16 bits"));
        return static_cast<quint16>(value);
    }

    // A member read by its type, for the records' field tables.
    void read(const QString &key, QString &into) const { into = string(key); }
    void read(const QString &key, bool &into) const { into = boolean(key); }
    void read(const QString &key, qint64 &into) const { into = integer(key); }
    void read(const QString &key, quint16 &into) const { into = unsigned16(key); }
    // These overloads for optional strings, booleans and integers must stay beside the optional<T>
    // template further down. Being exact non-template matches they win over it; without them a
    // plain value would be decoded as a nested record.
    void read(const QString &key, std::optional<QString> &into) const { into = optionalString(key); }
    void read(const QString &key, std::optional<bool> &into) const { into = optionalBoolean(key); }
    void read(const QString &key, std::optional<qint64> &into) const { into = optionalInteger(key); }
    // QStringList is a QList<QString>, so this overload also keeps string lists away from the
    // QList<T> template, which expects its elements to be JSON objects.
    void read(const QString &key, std::optional<QStringList> &into) const { into = optionalStringList(key); }
    template <typename T> void read(const QString &key, QList<T> &into) const { into = list<T>(key); }
    // More specialised than the optional<T> overload below, so an optional list is chosen here and
    // read as an array, not as a single object.
    template <typename T> void read(const QString &key, std::optional<QList<T>> &into) const
    {
        into = optionalList<T>(key);
    }
    template <typename T> void read(const QString &key, std::optional<T> &into) const { into = optionalObject<T>(key); }
    // Dates are kept as seconds since 2001-01-01 UTC.
    void read(const QString &key, QDateTime &into) const
    {
        const double seconds = number(key);
        // Must come before the conversion, because llround has no defined result for a value
        // outside its range. At the limit of 1.0e14 seconds the count is 1.0e17 milliseconds,
        // which still fits in a qint64 after the 2001 offset is added.
        if (!std::isfinite(seconds) || std::fabs(seconds) > maximumReferenceSeconds)
            throw UndoRecordDecodingError(Kind::dataCorrupted, joinPath(m_path, key),
                                          QStringLiteral("the date is out of range"));
        into = dateFromReferenceSeconds(seconds);
    }

private:
    // Null is kept apart from missing: null is a typeMismatch, an absent key is keyNotFound.
    // Neither falls back to the member's default value.
    [[nodiscard]] QJsonValue required(const QString &key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd())
            throw UndoRecordDecodingError(Kind::keyNotFound, joinPath(m_path, key), QStringLiteral("the key is missing"));
        if (it->isNull())
            throw UndoRecordDecodingError(Kind::typeMismatch, joinPath(m_path, key), QStringLiteral("the value is null"));
        return *it;
    }

    // Treats null like a missing key, although the writer leaves absent members out and does not
    // write null.
    [[nodiscard]] std::optional<QJsonValue> optional(const QString &key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd() || it->isNull() || it->isUndefined())
            return std::nullopt;
        return *it;
    }

    // Builds the error and leaves the throw to the caller, so the compiler sees that the getter
    // does not continue past it.
    [[nodiscard]] UndoRecordDecodingError mismatch(const QString &key, const char *expected) const
    {
        return UndoRecordDecodingError(Kind::typeMismatch, joinPath(m_path, key),
                                       QStringLiteral("expected %1").arg(QLatin1String(expected)));
    }

    [[nodiscard]] QString stringValue(const QString &key, const QJsonValue &value) const
    {
        // The explicit check is needed because toString() answers an empty string for other types,
        // which would pass a damaged value on as real data. The getters below check for the same
        // reason.
        if (!value.isString())
            throw mismatch(key, "a string");
        return value.toString();
    }
    [[nodiscard]] bool boolValue(const QString &key, const QJsonValue &value) const
    {
        if (!value.isBool())
            throw mismatch(key, "a boolean");
        return value.toBool();
    }
    [[nodiscard]] double numberValue(const QString &key, const QJsonValue &value) const
    {
        if (!value.isDouble())
            throw mismatch(key, "a number");
        return value.toDouble();
    }
    [[nodiscard]] qint64 integerValue(const QString &key, const QJsonValue &value) const
    {
        if (!value.isDouble())
            throw mismatch(key, "an integer");
        // toInteger answers its default for fractions and out-of-range numbers; two defaults tell them apart.
        const qint64 first = value.toInteger(0);
        // 7 gives 7 both times and is accepted, and a stored 0 gives 0 both times. 1.5 gives 0 and
        // then 1, so it is refused; a single call could not tell it from a real 0.
        if (first != value.toInteger(1))
            throw mismatch(key, "an integer");
        return first;
    }
    [[nodiscard]] QJsonArray arrayValue(const QString &key, const QJsonValue &value) const
    {
        if (!value.isArray())
            throw mismatch(key, "an array");
        return value.toArray();
    }

    template <typename T> [[nodiscard]] QList<T> listValue(const QString &key, const QJsonValue &value) const
    {
        const QJsonArray array = arrayValue(key, value);
        QList<T> result;
        result.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            // The path is built before the element is checked, so a wrong element and an error
            // inside a correct one both carry the index, as in
            // "fileSnapshots.0.originalUnmergedStages.1".
            const QString elementPath = joinPath(m_path, key + QLatin1Char('.') + QString::number(i));
            const QJsonValue element = array.at(i);
            if (!element.isObject())
                throw UndoRecordDecodingError(Kind::typeMismatch, elementPath, QStringLiteral("expected an object"));
            result.append(decodeObject<T>(element.toObject(), elementPath));
        }
        return result;
    }

    // A reference owned by the caller; a reader must not be stored beyond the call that made it.
    const QJsonObject &m_object;
    QString m_path;
};

// Keeps the list's order, and listValue reads it back in the same order. The element type needs a
// toJson(), which is why string lists have their own overload in the writer.
template <typename T> QJsonArray arrayOf(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(value.toJson());
    return array;
}

// Writes a member by its type; an absent optional leaves its key out.
class ObjectWriter final {
public:
    void write(const QString &key, const QString &value) { m_object.insert(key, value); }
    void write(const QString &key, bool value) { m_object.insert(key, value); }
    void write(const QString &key, qint64 value) { m_object.insert(key, value); }
    void write(const QString &key, quint16 value) { m_object.insert(key, static_cast<qint64>(value)); }
    void write(const QString &key, const QDateTime &value) { m_object.insert(key, referenceDateSeconds(value)); }
    void write(const QString &key, const QStringList &values)
    {
        m_object.insert(key, QJsonArray::fromStringList(values));
    }
    template <typename T> void write(const QString &key, const QList<T> &values)
    {
        m_object.insert(key, arrayOf(values));
    }
    // Unwraps the optional and calls write again, so the inner type picks the overload. A present
    // but empty list is still written as [], and so stays distinct from an absent one after
    // reading.
    template <typename T> void write(const QString &key, const std::optional<T> &value)
    {
        if (value)
            write(key, *value);
    }
    // Takes the types no closer overload matches, which here are the nested records. A new member
    // type without a toJson() fails to compile at this point.
    template <typename T> void write(const QString &key, const T &record) { m_object.insert(key, record.toJson()); }

    [[nodiscard]] QJsonObject object() const { return m_object; }

private:
    QJsonObject m_object;
};

// Each record's keys, read and written in this order.
template <typename T> struct RecordFields;

// The key strings are the stored format: renaming one makes existing records lose that value or
// fail to load. A member added to a table should be a std::optional, since a plain one is required
// and records written before it would be refused.
template <> struct RecordFields<IndexStageSnapshot> {
    using R = IndexStageSnapshot;
    static constexpr JSONFields table{jsonField("mode", &R::mode), jsonField("oid", &R::oid),
                                      jsonField("stage", &R::stage)};
};

template <> struct RecordFields<StashUndoEntry> {
    using R = StashUndoEntry;
    static constexpr JSONFields table{jsonField("oid", &R::oid), jsonField("message", &R::message),
                                      jsonField("originalIndex", &R::originalIndex)};
};

template <> struct RecordFields<RefUndoSnapshot> {
    using R = RefUndoSnapshot;
    static constexpr JSONFields table{jsonField("refName", &R::refName), jsonField("oldOID", &R::oldOID),
                                      jsonField("recoveryRefName", &R::recoveryRefName),
                                      jsonField("expectedNewOID", &R::expectedNewOID)};
};

template <> struct RecordFields<FileUndoSnapshot> {
    using R = FileUndoSnapshot;
    // originalPOSIXMode is written as a decimal number, so the mode 0644 appears as 420 in the
    // JSON. Payload offset and length are plain integers and must be present even for a file that
    // has no payload path.
    static constexpr JSONFields table{
        jsonField("relativePath", &R::relativePath), jsonField("existedBefore", &R::existedBefore),
        jsonField("isSymlink", &R::isSymlink), jsonField("symlinkDestination", &R::symlinkDestination),
        jsonField("originalPOSIXMode", &R::originalPOSIXMode), jsonField("journalPayloadPath", &R::journalPayloadPath),
        jsonField("payloadOffset", &R::payloadOffset), jsonField("payloadLength", &R::payloadLength),
        jsonField("originalSHA256", &R::originalSHA256),
        jsonField("expectedPostOpFingerprint", &R::expectedPostOpFingerprint),
        jsonField("originalIndexMode", &R::originalIndexMode), jsonField("originalIndexOID", &R::originalIndexOID),
        jsonField("originalUnmergedStages", &R::originalUnmergedStages),
        jsonField("skippedOversizeByteCount", &R::skippedOversizeByteCount)};
};

template <> struct RecordFields<UndoInFlightStep> {
    using R = UndoInFlightStep;
    // Both flags are required once the enclosing "inFlight" object is present; leaving out that
    // whole object is how a completed step is stored.
    static constexpr JSONFields table{jsonField("capturesHead", &R::capturesHead),
                                      jsonField("capturesIndexTree", &R::capturesIndexTree)};
};

template <> struct RecordFields<UndoJournalRecord> {
    using R = UndoJournalRecord;
    static constexpr JSONFields table{
        jsonField("id", &R::id), jsonField("createdAt", &R::createdAt), jsonField("label", &R::label),
        jsonField("worktreePath", &R::worktreePath), jsonField("commonGitDirPath", &R::commonGitDirPath),
        jsonField("headSymbolicRefBefore", &R::headSymbolicRefBefore), jsonField("headOIDBefore", &R::headOIDBefore),
        jsonField("headSymbolicRefAfter", &R::headSymbolicRefAfter), jsonField("headOIDAfter", &R::headOIDAfter),
        jsonField("switchBackOnUndo", &R::switchBackOnUndo), jsonField("refSnapshots", &R::refSnapshots),
        jsonField("fileSnapshots", &R::fileSnapshots), jsonField("indexTreeBefore", &R::indexTreeBefore),
        jsonField("indexTreeAfter", &R::indexTreeAfter),
        jsonField("worktreeHadUnmergedIndex", &R::worktreeHadUnmergedIndex),
        jsonField("isPartialFailure", &R::isPartialFailure),
        jsonField("checkoutRestoredRefOnUndo", &R::checkoutRestoredRefOnUndo),
        jsonField("recoverFilesToSeparateDirectoryOnUndo", &R::recoverFilesToSeparateDirectoryOnUndo),
        jsonField("droppedStashes", &R::droppedStashes), jsonField("stashStackBeforeDrop", &R::stashStackBeforeDrop),
        jsonField("createdStashOIDs", &R::createdStashOIDs), jsonField("stashPinRefs", &R::stashPinRefs),
        jsonField("inFlight", &R::inFlight)};
};

template <typename T> T decodeObject(const QJsonObject &object, const QString &path)
{
    // The temporary reader lives until the end of this expression, long enough for the table to
    // fill the record. A throw midway discards the half-filled record, so callers get a complete
    // one or none.
    return RecordFields<T>::table.read(ObjectReader(object, path));
}

template <typename T> QJsonObject encodeObject(const T &record)
{
    ObjectWriter writer;
    RecordFields<T>::table.write(record, writer);
    return writer.object();
}

// Two absent values are equal; an absent value never equals a present one.
bool differs(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a != b;
}

} // namespace

// The base class is initialised before the members, so the message reads codingPath before it is
// moved into m_codingPath. With a path the text is: The undo record could not be read at
// "createdAt": the value is null. Without one the "at" part is dropped.
UndoRecordDecodingError::UndoRecordDecodingError(Kind kind, QString codingPath, const QString &detail)
    : EngineError(QStringLiteral("The undo record could not be read") +
                  (codingPath.isEmpty() ? QString() : QStringLiteral(" at \"%1\"").arg(codingPath)) +
                  QStringLiteral(": %1.").arg(detail)),
      m_kind(kind), m_codingPath(std::move(codingPath))
{
}

double referenceDateSeconds(const QDateTime &date)
{
    // Subtracts as integers and divides last, which keeps the milliseconds exact up to the
    // division. 2001-01-01 00:00:01.500 UTC gives 1500 ms and so 1.5; earlier dates come out
    // negative.
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateOffsetMSecs) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounds because a product such as seconds × 1000 can land just below the whole millisecond,
    // and cutting it off would shift the date by one. Callers check the range first, as read()
    // does for dates.
    const auto msecs = static_cast<qint64>(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(msecs + referenceDateOffsetMSecs, Qt::UTC);
}

// The writer calls these toJson() methods for nested records, so they are part of encoding the
// whole record and not just entry points for callers.
QJsonObject IndexStageSnapshot::toJson() const
{
    return encodeObject(*this);
}

QJsonObject StashUndoEntry::toJson() const
{
    return encodeObject(*this);
}

QJsonObject UndoInFlightStep::toJson() const
{
    return encodeObject(*this);
}

QJsonObject RefUndoSnapshot::toJson() const
{
    return encodeObject(*this);
}

QJsonObject FileUndoSnapshot::toJson() const
{
    return encodeObject(*this);
}

QJsonObject UndoJournalRecord::toJson() const
{
    return encodeObject(*this);
}

QByteArray UndoJournalRecord::toJsonBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

// Called directly, a fromJson starts with an empty path, so errors are named relative to this
// record. Nested records do not come through here; the reader passes them to decodeObject with
// their path.
IndexStageSnapshot IndexStageSnapshot::fromJson(const QJsonObject &object)
{
    return decodeObject<IndexStageSnapshot>(object, {});
}

UndoInFlightStep UndoInFlightStep::fromJson(const QJsonObject &object)
{
    return decodeObject<UndoInFlightStep>(object, {});
}

StashUndoEntry StashUndoEntry::fromJson(const QJsonObject &object)
{
    return decodeObject<StashUndoEntry>(object, {});
}

RefUndoSnapshot RefUndoSnapshot::fromJson(const QJsonObject &object)
{
    return decodeObject<RefUndoSnapshot>(object, {});
}

FileUndoSnapshot FileUndoSnapshot::fromJson(const QJsonObject &object)
{
    return decodeObject<FileUndoSnapshot>(object, {});
}

UndoJournalRecord UndoJournalRecord::fromJson(const QJsonObject &object)
{
    return decodeObject<UndoJournalRecord>(object, {});
}

UndoJournalRecord UndoJournalRecord::fromJsonBytes(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Bytes that do not parse have no member to blame, so the path stays empty and the message
    // gives the byte offset instead.
    if (parseError.error != QJsonParseError::NoError)
        throw UndoRecordDecodingError(Kind::dataCorrupted, {},
                                      QStringLiteral("invalid JSON at offset %1 (%2)")
                                          .arg(parseError.offset)
                                          .arg(parseError.errorString()));
    // A valid document may still be an array, which would otherwise turn into an empty object and
    // be reported as a missing key.
    if (!document.isObject())
        throw UndoRecordDecodingError(Kind::typeMismatch, {}, QStringLiteral("expected an object"));
    return fromJson(document.object());
}

// Present but empty lists count as nothing to restore. stashStackBeforeDrop and stashPinRefs do
// not count either.
bool UndoJournalRecord::restoresStashes() const
{
    if (droppedStashes && !droppedStashes->isEmpty())
        return true;
    return createdStashOIDs && !createdStashOIDs->isEmpty();
}

bool UndoJournalRecord::movesRefsOrHead() const
{
    if (switchBackOnUndo)
        return true;
    for (const RefUndoSnapshot &ref : refSnapshots) {
        // An absent OID on one side counts as a move: a ref with no oldOID but an expectedNewOID
        // differs, while one with both absent does not.
        if (differs(ref.oldOID, ref.expectedNewOID))
            return true;
    }
    // Undo then restores the checked-out branch itself and carries HEAD along; HEAD is not compared.
    if (checkoutRestoredRefOnUndo)
        return false;
    // The name is compared as well as the commit: going from refs/heads/a to refs/heads/b at the
    // same commit leaves the OIDs equal but still moves HEAD.
    if (differs(headSymbolicRefBefore, headSymbolicRefAfter))
        return true;
    return differs(headOIDBefore, headOIDAfter);
}

QStringList UndoJournalRecord::skippedLargeFilePaths() const
{
    QStringList paths;
    for (const FileUndoSnapshot &file : fileSnapshots) {
        if (file.skippedOversizeByteCount)
            paths.append(file.relativePath);
    }
    return paths;
}

// Looks for one thing undo could bring back and is true when none is found. A record whose only
// file was skipped for its size, with HEAD and refs unmoved, no index tree and no stashes, is
// hollow; so is one with no snapshots at all.
bool UndoJournalRecord::isHollow() const
{
    for (const FileUndoSnapshot &file : fileSnapshots) {
        // One snapshot that was not skipped is enough to keep the record, including one for a file
        // that did not exist before.
        if (!file.skippedOversizeByteCount)
            return false;
    }
    if (movesRefsOrHead())
        return false;
    // The tree's presence alone decides; it is not compared with indexTreeAfter, so an unchanged
    // index still keeps the record.
    if (indexTreeBefore)
        return false;
    return !restoresStashes();
}

UndoOutcome UndoOutcome::restoredCleanly(QString label)
{
    return UndoOutcome{RestoredCleanly{std::move(label)}};
}

UndoOutcome UndoOutcome::recoveredToSeparateDirectory(QString label, QString recoveryDirectory,
                                                      QStringList modifiedExternally)
{
    return UndoOutcome{
        RecoveredToSeparateDirectory{std::move(label), std::move(recoveryDirectory), std::move(modifiedExternally)}};
}

const QString &UndoOutcome::label() const
{
    // The spelled-out return type matters: a plain auto lambda would return a copy, and the
    // reference handed out would dangle. The result refers into this outcome and is valid while
    // that lives unchanged. A new alternative in the variant needs a label member too.
    return std::visit([](const auto &outcome) -> const QString & { return outcome.label; }, value);
}

} // namespace brindlemoor
