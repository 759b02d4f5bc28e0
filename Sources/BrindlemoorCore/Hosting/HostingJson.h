#pragma once
// Strict reading of provider JSON into decode-only records: a listed key must have its type whether
// or not the caller uses it, so a document that breaks its shape fails whole and names the place.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

// Replies above this are refused before they are parsed; pages of the lists stay far below it.
inline constexpr qsizetype maxDecodedReplyBytes = 16 * 1024 * 1024;

class JsonCursor final {
public:
    // Parses a whole reply; throws HostingDecodingError when it is too large or not JSON.
    [[nodiscard]] static JsonCursor parse(const QByteArray &body);

    JsonCursor(QJsonValue value, QString path) : m_value(std::move(value)), m_path(std::move(path)) {}

    // Each throws HostingDecodingError naming the path when the value or key does not fit. An
    // optional key may be missing or null; a required one may be neither.
    [[nodiscard]] QString requiredString(const QString &key) const;
    [[nodiscard]] std::optional<QString> optionalString(const QString &key) const;
    [[nodiscard]] qint64 requiredInteger(const QString &key) const;
    [[nodiscard]] std::optional<qint64> optionalInteger(const QString &key) const;
    [[nodiscard]] std::optional<bool> optionalBool(const QString &key) const;
    [[nodiscard]] JsonCursor requiredMember(const QString &key) const;
    [[nodiscard]] std::optional<JsonCursor> optionalMember(const QString &key) const;

    template <typename Record>
    [[nodiscard]] Record required(const QString &key) const
    {
        return Record::decode(requiredMember(key));
    }
    template <typename Record>
    [[nodiscard]] std::optional<Record> optional(const QString &key) const
    {
        if (std::optional<JsonCursor> member = optionalMember(key))
            return Record::decode(*member);
        return std::nullopt;
    }
    // This value as an array, every element decoded as Record.
    template <typename Record>
    [[nodiscard]] QList<Record> elements() const
    {
        QList<Record> records;
        const QList<JsonCursor> items = arrayItems();
        records.reserve(items.size());
        for (const JsonCursor &item : items)
            records.append(Record::decode(item));
        return records;
    }
    template <typename Record>
    [[nodiscard]] std::optional<QList<Record>> optionalList(const QString &key) const
    {
        if (std::optional<JsonCursor> member = optionalMember(key))
            return member->elements<Record>();
        return std::nullopt;
    }
    template <typename Record>
    [[nodiscard]] QList<Record> requiredList(const QString &key) const
    {
        return requiredMember(key).elements<Record>();
    }

    // One member of a record read by its type: a plain member is required, an optional one may be absent.
    void read(const QString &key, QString &into) const { into = requiredString(key); }
    void read(const QString &key, std::optional<QString> &into) const { into = optionalString(key); }
    void read(const QString &key, qint64 &into) const { into = requiredInteger(key); }
    void read(const QString &key, std::optional<qint64> &into) const { into = optionalInteger(key); }
    void read(const QString &key, std::optional<bool> &into) const { into = optionalBool(key); }
    template <typename Record>
    void read(const QString &key, Record &into) const
    {
        into = required<Record>(key);
    }
    template <typename Record>
    void read(const QString &key, std::optional<Record> &into) const
    {
        into = optional<Record>(key);
    }
    template <typename Record>
    void read(const QString &key, QList<Record> &into) const
    {
        into = requiredList<Record>(key);
    }
    template <typename Record>
    void read(const QString &key, std::optional<QList<Record>> &into) const
    {
        into = optionalList<Record>(key);
    }

    // Fails unless this value is an object; records call it first so an array or a text in its place
    // is refused even when the record lists no required key.
    void expectObject() const;
    [[nodiscard]] QList<JsonCursor> arrayItems() const;
    [[nodiscard]] const QJsonValue &value() const { return m_value; }
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    [[nodiscard]] QString memberPath(const QString &key) const;
    [[noreturn]] void fail(const QString &path, const QString &problem) const;

    QJsonValue m_value;
    QString m_path;
};

} // namespace brindlemoor
