#pragma once
// A record's JSON keys listed once beside its members, so one table reads and writes the record.
// The reader and writer choose how each member type is coded; the table only names the keys.

#include <QString>

#include <tuple>

namespace brindlemoor {

template <class Record, class Member>
struct JSONField {
    const char *key;
    Member Record::*member;
};

template <class Record, class Member>
[[nodiscard]] constexpr JSONField<Record, Member> jsonField(const char *key, Member Record::*member)
{
    return {key, member};
}

template <class Record, class... Members>
class JSONFields final {
public:
    constexpr explicit JSONFields(JSONField<Record, Members>... fields) : m_fields(fields...) {}

    // Calls reader.read(key, member) for each field in the table's order, so the first key that fails
    // is the one reported.
    template <class Reader>
    [[nodiscard]] Record read(const Reader &reader) const
    {
        Record record{};
        readInto(reader, record);
        return record;
    }
    // The same over a record that already holds its defaults.
    template <class Reader>
    void readInto(const Reader &reader, Record &record) const
    {
        std::apply(
            [&](const auto &...field) { (reader.read(QString::fromLatin1(field.key), record.*field.member), ...); },
            m_fields);
    }

    // Calls writer.write(key, member) for each field; the writer decides whether an empty one is left out.
    template <class Writer>
    void write(const Record &record, Writer &writer) const
    {
        std::apply(
            [&](const auto &...field) { (writer.write(QString::fromLatin1(field.key), record.*field.member), ...); },
            m_fields);
    }

private:
    std::tuple<JSONField<Record, Members>...> m_fields;
};

// A record read through a table written where it is read: readJSONFields(json, jsonField("id", &R::id), …).
template <class Reader, class Record, class... Members>
[[nodiscard]] Record readJSONFields(const Reader &reader, JSONField<Record, Members>... fields)
{
    return JSONFields<Record, Members...>(fields...).read(reader);
}

} // namespace brindlemoor
