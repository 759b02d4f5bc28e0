#pragma once
// JSON coding rules shared by the settings records: strict member reads that fail the way a typed
// decoder does (missing member, null, wrong JSON type, a value no case or UUID accepts).

#include "Concurrency/EngineError.h"
#include "Text/JSONFields.h"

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

// The members of a record in which every member is required, read by their type (for JSONFields).
class RequiredMembers final {
public:
    explicit RequiredMembers(const QJsonObject &object) : m_object(object) {}

    void read(const QString &key, QString &into) const { into = decodeString(requiredMember(m_object, key), key); }
    void read(const QString &key, bool &into) const { into = decodeBool(requiredMember(m_object, key), key); }
    void read(const QString &key, QUuid &into) const { into = decodeUuid(requiredMember(m_object, key), key); }

private:
    const QJsonObject &m_object;
};

class MemberWriter final {
public:
    void write(const QString &key, const QString &value) { m_object.insert(key, value); }
    void write(const QString &key, bool value) { m_object.insert(key, value); }
    void write(const QString &key, const QUuid &value) { m_object.insert(key, encodeUuid(value)); }

    [[nodiscard]] const QJsonObject &object() const { return m_object; }

private:
    QJsonObject m_object;
};

template <typename Record, typename... Members>
[[nodiscard]] Record decodeRequiredMembers(const QJsonObject &object, const JSONFields<Record, Members...> &fields)
{
    return fields.read(RequiredMembers(object));
}

template <typename Record, typename... Members>
[[nodiscard]] QJsonObject encodeMembers(const Record &record, const JSONFields<Record, Members...> &fields)
{
    MemberWriter writer;
    fields.write(record, writer);
    return writer.object();
}

} // namespace preferencescoding
} // namespace brindlemoor
