/*
 * Turns a provider's failed answer into readable text and builds the exceptions that carry it. An
 * error body is first searched for the JSON shapes providers use for messages, and if none fits,
 * the start of the raw text serves instead. The API error then joins provider, status and message
 * into one description. Decoding errors come in two forms, the bare reason and the same reason
 * with provider and status in front.
 */
#include "Hosting/HostingErrors.h"

#include "Hosting/HostingJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>

namespace brindlemoor {

namespace {

QString apiErrorDescription(HostingProviderKind provider, qint64 statusCode, const QString &message)
{
    QString text = rawValue(provider) + QStringLiteral(" API returned ") + QString::number(statusCode);
    if (!message.isEmpty())
        text += QStringLiteral(": ") + message;
    // GitHub, for one, answers 404 for a private repository the caller may not see, so the token
    // hint belongs there as much as on 401 and 403.
    if (statusCode == 401 || statusCode == 403 || statusCode == 404)
        text += QStringLiteral(" (add or check the access token for this host; private repositories and write "
                               "actions need one).");
    return text;
}

// Field errors arrive as texts, lists of texts or, rarely, nested values.
QString textualForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Going through QVariant lets a whole number print as an integer with all its digits.
        return value.toVariant().toString();
    case QJsonValue::Array: {
        QStringList parts;
        // Lists are flattened by recursion: ["too short", ["taken"]] becomes "too short, taken".
        for (const QJsonValue &element : value.toArray())
            parts.append(textualForm(element));
        return parts.join(QStringLiteral(", "));
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

// Tries "message", then "error", then "errors", and the first shape that fits wins. No value means
// that none did, which lets messageFrom fall back to the raw text.
std::optional<QString> messageFromJson(const QJsonObject &object)
{
    const QJsonValue message = object.value(QLatin1String("message"));
    if (message.isString())
        return message.toString();
    if (message.isObject()) {
        const QJsonObject fields = message.toObject();
        QStringList renderings;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            renderings.append(it.key() + QLatin1Char(' ') + textualForm(it.value()));
        // Sorting makes the text independent of member order: title "is blank" and base "is
        // invalid" give "base is invalid; title is blank".
        std::sort(renderings.begin(), renderings.end());
        return renderings.join(QStringLiteral("; "));
    }
    const QJsonValue error = object.value(QLatin1String("error"));
    if (error.isObject() && error.toObject().value(QLatin1String("message")).isString())
        return error.toObject().value(QLatin1String("message")).toString();
    if (error.isString())
        return error.toString();
    const QJsonValue errors = object.value(QLatin1String("errors"));
    if (errors.isArray()) {
        const QJsonArray list = errors.toArray();
        // An empty list passes this test too and gives an empty text, not a missing one, so the
        // raw body is then not shown.
        if (std::all_of(list.begin(), list.end(), [](const QJsonValue &element) { return element.isObject(); })) {
            QStringList messages;
            for (const QJsonValue &element : list) {
                const QJsonValue text = element.toObject().value(QLatin1String("message"));
                if (text.isString())
                    messages.append(text.toString());
            }
            return messages.join(QStringLiteral("; "));
        }
    }
    return std::nullopt;
}

} // namespace

// The base class is initialised before the members, so the description is built while message is
// still intact. Only the last member moves it away.
HostingAPIError::HostingAPIError(HostingProviderKind provider, qint64 statusCode, QString message)
    : EngineError(apiErrorDescription(provider, statusCode, message)),
      m_provider(provider),
      m_statusCode(statusCode),
      m_message(std::move(message))
{
}

QString HostingAPIError::messageFrom(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    // A larger body is not parsed, but its first bytes are still used below.
    if (body.size() <= maxDecodedReplyBytes) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (document.isObject()) {
            if (std::optional<QString> text = messageFromJson(document.object()))
                return *text;
        }
    }
    // The cut is made in bytes before decoding, which bounds the work for a huge body. Trimming
    // comes before the test for "<", so an HTML page with leading blank lines is still recognised
    // and dropped.
    const QString start = QString::fromUtf8(body.left(300)).trimmed();
    return start.startsWith(QLatin1Char('<')) ? QString() : start;
}

HostingDecodingError::HostingDecodingError(QString reason)
    : EngineError(QStringLiteral("The reply could not be read: ") + reason), m_reason(std::move(reason))
{
}

HostingDecodingError::HostingDecodingError(HostingProviderKind provider, int statusCode, QString reason)
    : EngineError(rawValue(provider) + QStringLiteral(" API returned ") + QString::number(statusCode)
                  + QStringLiteral(" with a reply that could not be read: ") + reason),
      m_reason(std::move(reason)),
      m_provider(provider),
      m_statusCode(statusCode)
{
}

} // namespace brindlemoor
