#pragma once
// What the user sends from the feedback sheet: the validated report and its three deliverable forms,
// a JSON body for the endpoint, a mail link with subject and body, and a plain text for the clipboard.

#include "Diagnostics/DiagnosticsBundle.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <variant>

namespace brindlemoor {

enum class FeedbackKind { bug, idea, praise };

[[nodiscard]] const std::array<FeedbackKind, 3> &allFeedbackKinds();
// The raw value, which is also the kind's id.
[[nodiscard]] QString rawValue(FeedbackKind kind);
[[nodiscard]] std::optional<FeedbackKind> feedbackKindFromRawValue(const QString &raw);
[[nodiscard]] QString title(FeedbackKind kind);
// Name of the icon the sheet shows beside the title.
[[nodiscard]] QString symbolName(FeedbackKind kind);

// Never thrown: FeedbackReport::make hands it back as its result. The sheet words each case.
enum class FeedbackValidationError { emptyMessage, messageTooLong, invalidReplyAddress };

struct FeedbackReport {
    static constexpr qsizetype maxMessageLength = 5000; // Unicode scalars

    FeedbackKind kind = FeedbackKind::bug;
    QString message; // trimmed, not empty
    std::optional<QString> replyTo; // trimmed; absent when the user gave none
    DiagnosticsEnvironment environment;

    // The first failing check, in the order: message empty, message too long, reply address.
    [[nodiscard]] static std::variant<FeedbackReport, FeedbackValidationError>
    make(FeedbackKind kind, const QString &message, const QString &replyTo, const DiagnosticsEnvironment &environment);

    [[nodiscard]] QString subject() const;
    [[nodiscard]] QString plainTextBody() const;
    // A mailto link with subject and body as query items and every "+" written "%2B"; nothing when
    // no valid URL can be formed.
    [[nodiscard]] std::optional<QUrl> mailtoURL(const QString &recipient) const;
    // Compact JSON, members sorted by key, forward slashes escaped.
    [[nodiscard]] QByteArray jsonPayload() const;

    bool operator==(const FeedbackReport &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    // A missing "reply_to" means no reply address; every other member is required.
    [[nodiscard]] static std::optional<FeedbackReport> fromJson(const QJsonObject &object);
};

} // namespace brindlemoor
