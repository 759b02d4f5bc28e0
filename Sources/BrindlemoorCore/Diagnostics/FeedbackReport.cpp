/*
 * Turns feedback typed by a user into a checked report and renders it for sending, either as a
 * mailto link with a readable body or as JSON. make is the entry point for user input: it trims,
 * validates and returns either a report or the first error found. The mail shows only the
 * environment's disclosure lines, whereas the JSON carries the whole environment. fromJson
 * rebuilds a report from that JSON and checks types and the kind, without repeating make's checks
 * on the text.
 */
#include "Diagnostics/FeedbackReport.h"

#include "Text/EmailAddress.h"
#include "Text/RawValues.h"

#include <QJsonDocument>
#include <QStringList>

namespace brindlemoor {

namespace {

// Counts code points, not UTF-16 units: a letter followed by an emoji stored as a surrogate pair
// occupies three units but counts as 2. An unpaired surrogate counts as one.
qsizetype unicodeScalarCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString percentEncodedQueryValue(const QString &value)
{
    // Everything but the unreserved characters is encoded, so "&", "#", "%", "+", blanks and line
    // breaks can never be read as query syntax or as a space.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

// feedbackKindFromRawValue searches this list, so a new kind must be added here as well as to the
// switches below before it can be decoded.
const std::array<FeedbackKind, 3> &allFeedbackKinds()
{
    static const std::array<FeedbackKind, 3> kinds{FeedbackKind::bug, FeedbackKind::idea, FeedbackKind::praise};
    return kinds;
}

// These strings are the "kind" values in the JSON, so changing one stops earlier payloads from
// decoding. With no default label, compilers can warn when a new kind lacks a case.
QString rawValue(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::bug:
        return QStringLiteral("bug");
    case FeedbackKind::idea:
        return QStringLiteral("idea");
    case FeedbackKind::praise:
        return QStringLiteral("praise");
    }
    return {};
}

std::optional<FeedbackKind> feedbackKindFromRawValue(const QString &raw)
{
    return caseWithRawValue(allFeedbackKinds(), raw);
}

QString title(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::bug:
        return QStringLiteral("Bug");
    case FeedbackKind::idea:
        return QStringLiteral("Idea");
    case FeedbackKind::praise:
        return QStringLiteral("Praise");
    }
    return {};
}

QString symbolName(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::bug:
        return QStringLiteral("ladybug");
    case FeedbackKind::idea:
        return QStringLiteral("lightbulb");
    case FeedbackKind::praise:
        return QStringLiteral("heart");
    }
    return {};
}

// Checks run in a fixed order, so an empty message is reported before a bad reply address. A blank
// reply address means none was given and is not an error.
std::variant<FeedbackReport, FeedbackValidationError> FeedbackReport::make(FeedbackKind kind, const QString &message,
                                                                           const QString &replyTo,
                                                                           const DiagnosticsEnvironment &environment)
{
    const QString trimmedMessage = message.trimmed();
    if (trimmedMessage.isEmpty())
        return FeedbackValidationError::emptyMessage;
    // The length is measured after trimming, so surrounding blanks do not count, and a message of
    // exactly maxMessageLength is accepted.
    if (unicodeScalarCount(trimmedMessage) > maxMessageLength)
        return FeedbackValidationError::messageTooLong;
    std::optional<QString> reply;
    if (const QString trimmedReply = replyTo.trimmed(); !trimmedReply.isEmpty()) {
        if (!isPlausibleEmailAddress(trimmedReply))
            return FeedbackValidationError::invalidReplyAddress;
        reply = trimmedReply;
    }
    return FeedbackReport{kind, trimmedMessage, reply, environment};
}

QString FeedbackReport::subject() const
{
    return QStringLiteral("Brindlemoor Feedback: ") + title(kind);
}

QString FeedbackReport::plainTextBody() const
{
    QStringList lines{message, QString(), QStringLiteral("\u2014"), QStringLiteral("Type: ") + title(kind)};
    if (replyTo)
        lines << QStringLiteral("Reply to: ") + *replyTo;
    for (const auto &[label, value] : environment.disclosureLines())
        lines << label + QStringLiteral(": ") + value;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QUrl> FeedbackReport::mailtoURL(const QString &recipient) const
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // A mailto URL has no host; the address is its path.
    url.setPath(recipient);
    QString query = QStringLiteral("subject=") + percentEncodedQueryValue(subject()) + QStringLiteral("&body=") +
                    percentEncodedQueryValue(plainTextBody());
    // Already encoded above; kept so no later change of the encoding lets a plus sign through.
    query.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    // The text is already percent-encoded, and strict mode takes it that way. Decoded mode would
    // encode the percent signs again, turning "%26" into "%2526".
    url.setQuery(query, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QByteArray FeedbackReport::jsonPayload() const
{
    // QJsonObject sorts its members by key. Outside strings JSON has no "/", so escaping every one
    // in the compact text escapes exactly those inside strings.
    QByteArray json = QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
    // JSON allows a slash to be written either way, so "a\/b" decodes to "a/b". This has to be
    // done on the finished bytes: a backslash added to the message earlier would itself be escaped
    // by the JSON writer.
    json.replace("/", "\\/");
    return json;
}

QJsonObject FeedbackReport::toJson() const
{
    QJsonObject object{{QStringLiteral("kind"), rawValue(kind)},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("environment"), environment.toJson()}};
    // Without a reply address the member is left out rather than written as null; fromJson accepts
    // both forms.
    if (replyTo)
        object.insert(QStringLiteral("reply_to"), *replyTo);
    return object;
}

std::optional<FeedbackReport> FeedbackReport::fromJson(const QJsonObject &object)
{
    const QJsonValue kindValue = object.value(QStringLiteral("kind"));
    const QJsonValue messageValue = object.value(QStringLiteral("message"));
    const QJsonValue environmentValue = object.value(QStringLiteral("environment"));
    const QJsonValue replyValue = object.value(QStringLiteral("reply_to"));
    const auto kind = kindValue.isString() ? feedbackKindFromRawValue(kindValue.toString()) : std::nullopt;
    const auto environment = environmentValue.isObject() ? DiagnosticsEnvironment::fromJson(environmentValue.toObject())
                                                         : std::nullopt;
    // Absent, null and text are all acceptable, but any other type, such as a number, fails the
    // whole report instead of being ignored.
    const bool replyDecodes = replyValue.isUndefined() || replyValue.isNull() || replyValue.isString();
    if (!kind || !messageValue.isString() || !environment || !replyDecodes)
        return std::nullopt;
    FeedbackReport report{*kind, messageValue.toString(), std::nullopt, *environment};
    if (replyValue.isString())
        report.replyTo = replyValue.toString();
    return report;
}

} // namespace brindlemoor
