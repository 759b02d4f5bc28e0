#include "Undo/UndoJournalRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace brindlemoor {

namespace {

constexpr qint64 referenceDateOffsetMSecs = 978'307'200'000; // 2001-01-01 00:00:00 UTC in Unix milliseconds
// Beyond this QDateTime's millisecond count would overflow; no real record comes near it.
constexpr double maximumReferenceSeconds = 1.0e14;

using Kind = UndoRecordDecodingError::Kind;

// Decodes one nested record at a coding path; specialised per record type below.
template <typename T> T decodeObject(const QJsonObject &object, const QString &path);

QString joinPath(const QString &base, const QString &key)
{
    return base.isEmpty() ? key : base + QLatin1Char('.') + key;
}

// Reads one JSON object with the record rules: required keys must be present with their type,
// optional keys may be missing or null, unknown keys are ignored.
class ObjectReader final {
public:
    ObjectReader(const QJsonObject &object, QString path) : m_object(object), m_path(std::move(path)) {}

    [[nodiscard]] QString string(const QString &key) const { return stringValue(key, required(key)); }
    [[nodiscard]] bool boolean(const QString &key) const { return boolValue(key, required(key)); }
    [[nodiscard]] qint64 integer(const QString &key) const { return integerValue(key, required(key)); }
    [[nodiscard]] double number(const QString &key) const { return numberValue(key, required(key)); }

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
        return decodeObject<T>(value->toObject(), joinPath(m_path, key));
    }

    template <typename T> [[nodiscard]] QList<T> list(const QString &key) const
    {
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
        for (qsizetype i = 0; i < array.size(); ++i)
            result.append(stringValue(key + QLatin1Char('.') + QString::number(i), array.at(i)));
        return result;
    }

    [[nodiscard]] quint16 unsigned16(const QString &key) const
    {
        const qint64 value = integer(key);
        if (value < 0 || value > std::numeric_limits<quint16>::max())
            throw UndoRecordDecodingError(Kind::dataCorrupted, joinPath(m_path, key),
                                          QStringLiteral("the number does not fit in 16 bits"));
        return static_cast<quint16>(value);
    }

private:
    [[nodiscard]] QJsonValue required(const QString &key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd())
            throw UndoRecordDecodingError(Kind::keyNotFound, joinPath(m_path, key), QStringLiteral("the key is missing"));
        if (it->isNull())
            throw UndoRecordDecodingError(Kind::typeMismatch, joinPath(m_path, key), QStringLiteral("the value is null"));
        return *it;
    }

    [[nodiscard]] std::optional<QJsonValue> optional(const QString &key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd() || it->isNull() || it->isUndefined())
            return std::nullopt;
        return *it;
    }

    [[nodiscard]] UndoRecordDecodingError mismatch(const QString &key, const char *expected) const
    {
        return UndoRecordDecodingError(Kind::typeMismatch, joinPath(m_path, key),
                                       QStringLiteral("expected %1").arg(QLatin1String(expected)));
    }

    [[nodiscard]] QString stringValue(const QString &key, const QJsonValue &value) const
    {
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
            const QString elementPath = joinPath(m_path, key + QLatin1Char('.') + QString::number(i));
            const QJsonValue element = array.at(i);
            if (!element.isObject())
                throw UndoRecordDecodingError(Kind::typeMismatch, elementPath, QStringLiteral("expected an object"));
            result.append(decodeObject<T>(element.toObject(), elementPath));
        }
        return result;
    }

    const QJsonObject &m_object;
    QString m_path;
};

void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

template <typename T> QJsonArray arrayOf(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(value.toJson());
    return array;
}

QJsonArray arrayOf(const QStringList &values)
{
    return QJsonArray::fromStringList(values);
}

template <> IndexStageSnapshot decodeObject<IndexStageSnapshot>(const QJsonObject &object, const QString &path)
{
    const ObjectReader in(object, path);
    return IndexStageSnapshot{in.string(QStringLiteral("mode")), in.string(QStringLiteral("oid")),
                              in.integer(QStringLiteral("stage"))};
}

template <> StashUndoEntry decodeObject<StashUndoEntry>(const QJsonObject &object, const QString &path)
{
    const ObjectReader in(object, path);
    return StashUndoEntry{in.string(QStringLiteral("oid")), in.string(QStringLiteral("message")),
                          in.integer(QStringLiteral("originalIndex"))};
}

template <> RefUndoSnapshot decodeObject<RefUndoSnapshot>(const QJsonObject &object, const QString &path)
{
    const ObjectReader in(object, path);
    return RefUndoSnapshot{in.string(QStringLiteral("refName")), in.optionalString(QStringLiteral("oldOID")),
                           in.optionalString(QStringLiteral("recoveryRefName")),
                           in.optionalString(QStringLiteral("expectedNewOID"))};
}

template <> FileUndoSnapshot decodeObject<FileUndoSnapshot>(const QJsonObject &object, const QString &path)
{
    const ObjectReader in(object, path);
    FileUndoSnapshot snapshot;
    snapshot.relativePath = in.string(QStringLiteral("relativePath"));
    snapshot.existedBefore = in.boolean(QStringLiteral("existedBefore"));
    snapshot.isSymlink = in.boolean(QStringLiteral("isSymlink"));
    snapshot.symlinkDestination = in.optionalString(QStringLiteral("symlinkDestination"));
    snapshot.originalPOSIXMode = in.unsigned16(QStringLiteral("originalPOSIXMode"));
    snapshot.journalPayloadPath = in.optionalString(QStringLiteral("journalPayloadPath"));
    snapshot.payloadOffset = in.integer(QStringLiteral("payloadOffset"));
    snapshot.payloadLength = in.integer(QStringLiteral("payloadLength"));
    snapshot.originalSHA256 = in.optionalString(QStringLiteral("originalSHA256"));
    snapshot.expectedPostOpFingerprint = in.optionalString(QStringLiteral("expectedPostOpFingerprint"));
    snapshot.originalIndexMode = in.optionalString(QStringLiteral("originalIndexMode"));
    snapshot.originalIndexOID = in.optionalString(QStringLiteral("originalIndexOID"));
    snapshot.originalUnmergedStages = in.optionalList<IndexStageSnapshot>(QStringLiteral("originalUnmergedStages"));
    snapshot.skippedOversizeByteCount = in.optionalInteger(QStringLiteral("skippedOversizeByteCount"));
    return snapshot;
}

template <> UndoInFlightStep decodeObject<UndoInFlightStep>(const QJsonObject &object, const QString &path)
{
    const ObjectReader in(object, path);
    return UndoInFlightStep{in.boolean(QStringLiteral("capturesHead")), in.boolean(QStringLiteral("capturesIndexTree"))};
}

template <> UndoJournalRecord decodeObject<UndoJournalRecord>(const QJsonObject &object, const QString &path)
{
    const ObjectReader in(object, path);
    UndoJournalRecord record;
    record.id = in.string(QStringLiteral("id"));
    const double created = in.number(QStringLiteral("createdAt"));
    if (!std::isfinite(created) || std::fabs(created) > maximumReferenceSeconds)
        throw UndoRecordDecodingError(Kind::dataCorrupted, joinPath(path, QStringLiteral("createdAt")),
                                      QStringLiteral("the date is out of range"));
    record.createdAt = dateFromReferenceSeconds(created);
    record.label = in.string(QStringLiteral("label"));
    record.worktreePath = in.string(QStringLiteral("worktreePath"));
    record.commonGitDirPath = in.string(QStringLiteral("commonGitDirPath"));
    record.headSymbolicRefBefore = in.optionalString(QStringLiteral("headSymbolicRefBefore"));
    record.headOIDBefore = in.optionalString(QStringLiteral("headOIDBefore"));
    record.headSymbolicRefAfter = in.optionalString(QStringLiteral("headSymbolicRefAfter"));
    record.headOIDAfter = in.optionalString(QStringLiteral("headOIDAfter"));
    record.switchBackOnUndo = in.boolean(QStringLiteral("switchBackOnUndo"));
    record.refSnapshots = in.list<RefUndoSnapshot>(QStringLiteral("refSnapshots"));
    record.fileSnapshots = in.list<FileUndoSnapshot>(QStringLiteral("fileSnapshots"));
    record.indexTreeBefore = in.optionalString(QStringLiteral("indexTreeBefore"));
    record.indexTreeAfter = in.optionalString(QStringLiteral("indexTreeAfter"));
    record.worktreeHadUnmergedIndex = in.boolean(QStringLiteral("worktreeHadUnmergedIndex"));
    record.isPartialFailure = in.boolean(QStringLiteral("isPartialFailure"));
    record.checkoutRestoredRefOnUndo = in.optionalString(QStringLiteral("checkoutRestoredRefOnUndo"));
    record.recoverFilesToSeparateDirectoryOnUndo =
        in.optionalBoolean(QStringLiteral("recoverFilesToSeparateDirectoryOnUndo"));
    record.droppedStashes = in.optionalList<StashUndoEntry>(QStringLiteral("droppedStashes"));
    record.stashStackBeforeDrop = in.optionalList<StashUndoEntry>(QStringLiteral("stashStackBeforeDrop"));
    record.createdStashOIDs = in.optionalStringList(QStringLiteral("createdStashOIDs"));
    record.stashPinRefs = in.optionalStringList(QStringLiteral("stashPinRefs"));
    record.inFlight = in.optionalObject<UndoInFlightStep>(QStringLiteral("inFlight"));
    return record;
}

// Two absent values are equal; an absent value never equals a present one.
bool differs(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a != b;
}

} // namespace

UndoRecordDecodingError::UndoRecordDecodingError(Kind kind, QString codingPath, const QString &detail)
    : EngineError(QStringLiteral("The undo record could not be read") +
                  (codingPath.isEmpty() ? QString() : QStringLiteral(" at \"%1\"").arg(codingPath)) +
                  QStringLiteral(": %1.").arg(detail)),
      m_kind(kind), m_codingPath(std::move(codingPath))
{
}

double referenceDateSeconds(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateOffsetMSecs) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    const auto msecs = static_cast<qint64>(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(msecs + referenceDateOffsetMSecs, Qt::UTC);
}

QJsonObject IndexStageSnapshot::toJson() const
{
    return QJsonObject{{QStringLiteral("mode"), mode}, {QStringLiteral("oid"), oid}, {QStringLiteral("stage"), stage}};
}

QJsonObject StashUndoEntry::toJson() const
{
    return QJsonObject{{QStringLiteral("oid"), oid},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("originalIndex"), originalIndex}};
}

QJsonObject UndoInFlightStep::toJson() const
{
    return QJsonObject{{QStringLiteral("capturesHead"), capturesHead},
                       {QStringLiteral("capturesIndexTree"), capturesIndexTree}};
}

QJsonObject RefUndoSnapshot::toJson() const
{
    QJsonObject object{{QStringLiteral("refName"), refName}};
    putOptional(object, QStringLiteral("oldOID"), oldOID);
    putOptional(object, QStringLiteral("recoveryRefName"), recoveryRefName);
    putOptional(object, QStringLiteral("expectedNewOID"), expectedNewOID);
    return object;
}

QJsonObject FileUndoSnapshot::toJson() const
{
    QJsonObject object{{QStringLiteral("relativePath"), relativePath},
                       {QStringLiteral("existedBefore"), existedBefore},
                       {QStringLiteral("isSymlink"), isSymlink},
                       {QStringLiteral("originalPOSIXMode"), static_cast<qint64>(originalPOSIXMode)},
                       {QStringLiteral("payloadOffset"), payloadOffset},
                       {QStringLiteral("payloadLength"), payloadLength}};
    putOptional(object, QStringLiteral("symlinkDestination"), symlinkDestination);
    putOptional(object, QStringLiteral("journalPayloadPath"), journalPayloadPath);
    putOptional(object, QStringLiteral("originalSHA256"), originalSHA256);
    putOptional(object, QStringLiteral("expectedPostOpFingerprint"), expectedPostOpFingerprint);
    putOptional(object, QStringLiteral("originalIndexMode"), originalIndexMode);
    putOptional(object, QStringLiteral("originalIndexOID"), originalIndexOID);
    if (originalUnmergedStages)
        object.insert(QStringLiteral("originalUnmergedStages"), arrayOf(*originalUnmergedStages));
    if (skippedOversizeByteCount)
        object.insert(QStringLiteral("skippedOversizeByteCount"), *skippedOversizeByteCount);
    return object;
}

QJsonObject UndoJournalRecord::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("createdAt"), referenceDateSeconds(createdAt)},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("worktreePath"), worktreePath},
                       {QStringLiteral("commonGitDirPath"), commonGitDirPath},
                       {QStringLiteral("switchBackOnUndo"), switchBackOnUndo},
                       {QStringLiteral("refSnapshots"), arrayOf(refSnapshots)},
                       {QStringLiteral("fileSnapshots"), arrayOf(fileSnapshots)},
                       {QStringLiteral("worktreeHadUnmergedIndex"), worktreeHadUnmergedIndex},
                       {QStringLiteral("isPartialFailure"), isPartialFailure}};
    putOptional(object, QStringLiteral("headSymbolicRefBefore"), headSymbolicRefBefore);
    putOptional(object, QStringLiteral("headOIDBefore"), headOIDBefore);
    putOptional(object, QStringLiteral("headSymbolicRefAfter"), headSymbolicRefAfter);
    putOptional(object, QStringLiteral("headOIDAfter"), headOIDAfter);
    putOptional(object, QStringLiteral("indexTreeBefore"), indexTreeBefore);
    putOptional(object, QStringLiteral("indexTreeAfter"), indexTreeAfter);
    putOptional(object, QStringLiteral("checkoutRestoredRefOnUndo"), checkoutRestoredRefOnUndo);
    if (recoverFilesToSeparateDirectoryOnUndo)
        object.insert(QStringLiteral("recoverFilesToSeparateDirectoryOnUndo"), *recoverFilesToSeparateDirectoryOnUndo);
    if (droppedStashes)
        object.insert(QStringLiteral("droppedStashes"), arrayOf(*droppedStashes));
    if (stashStackBeforeDrop)
        object.insert(QStringLiteral("stashStackBeforeDrop"), arrayOf(*stashStackBeforeDrop));
    if (createdStashOIDs)
        object.insert(QStringLiteral("createdStashOIDs"), arrayOf(*createdStashOIDs));
    if (stashPinRefs)
        object.insert(QStringLiteral("stashPinRefs"), arrayOf(*stashPinRefs));
    if (inFlight)
        object.insert(QStringLiteral("inFlight"), inFlight->toJson());
    return object;
}

QByteArray UndoJournalRecord::toJsonBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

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
    if (parseError.error != QJsonParseError::NoError)
        throw UndoRecordDecodingError(Kind::dataCorrupted, {},
                                      QStringLiteral("invalid JSON at offset %1 (%2)")
                                          .arg(parseError.offset)
                                          .arg(parseError.errorString()));
    if (!document.isObject())
        throw UndoRecordDecodingError(Kind::typeMismatch, {}, QStringLiteral("expected an object"));
    return fromJson(document.object());
}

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
        if (differs(ref.oldOID, ref.expectedNewOID))
            return true;
    }
    // Undo then restores the checked-out branch itself and carries HEAD along; HEAD is not compared.
    if (checkoutRestoredRefOnUndo)
        return false;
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

bool UndoJournalRecord::isHollow() const
{
    for (const FileUndoSnapshot &file : fileSnapshots) {
        if (!file.skippedOversizeByteCount)
            return false;
    }
    if (movesRefsOrHead())
        return false;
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
    return std::visit([](const auto &outcome) -> const QString & { return outcome.label; }, value);
}

} // namespace brindlemoor
