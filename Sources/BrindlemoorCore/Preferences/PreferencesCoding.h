#pragma once
// JSON coding rules shared by the settings records: strict member reads that fail the way a typed
// decoder does (missing member, null, wrong JSON type, a value no case or UUID accepts).

#include "Concurrency/EngineError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace brindlemoor {

class PreferencesCodingError final : public EngineError {
public:
    enum class Kind {
        keyNotFound,   // a required member is missing
        valueNotFound, // a required member holds null
        typeMismatch,  // a member holds another JSON type
        dataCorrupted, // right type, but not an accepted value (unknown raw value, bad UUID, not JSON)
        invalidValue,  // encoding: the value cannot be written as JSON
    };

    PreferencesCodingError(Kind kind, QString codingPath, QString detail);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // Dotted member path from the top record, e.g. "commitTemplates[0].id"; empty for the top level.
    [[nodiscard]] const QString &codingPath() const noexcept { return m_codingPath; }
    // What is wrong, without the path (the description holds both).
    [[nodiscard]] const QString &detail() const noexcept { return m_detail; }

    // The same error seen from an enclosing record: `prefix` goes in front of the path.
    [[nodiscard]] PreferencesCodingError nestedIn(const QString &prefix) const;

private:
    Kind m_kind;
    QString m_codingPath;
    QString m_detail;
};

namespace preferencescoding {

[[nodiscard]] QString joinPath(const QString &parent, const QString &member);

// The member of a record in which every member is required.
[[nodiscard]] QJsonValue requiredMember(const QJsonObject &object, const QString &key);

// Typed reads of one JSON value; `path` only names it in errors. None of them accepts null.
[[nodiscard]] bool decodeBool(const QJsonValue &value, const QString &path);
[[nodiscard]] qint64 decodeInt64(const QJsonValue &value, const QString &path);
[[nodiscard]] double decodeDouble(const QJsonValue &value, const QString &path);
[[nodiscard]] QString decodeString(const QJsonValue &value, const QString &path);
[[nodiscard]] QJsonObject decodeObject(const QJsonValue &value, const QString &path);
[[nodiscard]] QJsonArray decodeArray(const QJsonValue &value, const QString &path);
// The 8-4-4-4-12 hexadecimal form, either letter case, without braces.
[[nodiscard]] QUuid decodeUuid(const QJsonValue &value, const QString &path);
[[nodiscard]] QString encodeUuid(const QUuid &uuid);

// A record list: every element must be an object that Record::fromJson accepts.
template <typename Record>
[[nodiscard]] QList<Record> decodeRecordList(const QJsonValue &value, const QString &path)
{
    const QJsonArray array = decodeArray(value, path);
    QList<Record> records;
    records.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QString elementPath = path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
        const QJsonObject object = decodeObject(array.at(index), elementPath);
        try {
            records.append(Record::fromJson(object));
        } catch (const PreferencesCodingError &error) {
            throw error.nestedIn(elementPath);
        }
    }
    return records;
}

template <typename Record>
[[nodiscard]] QJsonArray encodeRecordList(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}

} // namespace preferencescoding
} // namespace brindlemoor
