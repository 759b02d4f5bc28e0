#pragma once
// Where feedback goes: the https endpoint and the mail recipient, each from the user defaults when
// present there, else from the values compiled into this build.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace brindlemoor {

class UserDefaults;

class FeedbackConfiguration final {
public:
    FeedbackConfiguration() = delete;

    static inline const QString endpointKey = QStringLiteral("BrindlemoorFeedbackEndpoint");
    static inline const QString emailKey = QStringLiteral("BrindlemoorFeedbackEmail");
    // The makers' own address (a build setting), used when neither the defaults nor the build's
    // recipient setting name a plausible one.
    static inline const QString builtInRecipient = QStringLiteral(BRINDLEMOOR_FEEDBACK_BUILTIN_EMAIL);

    // The values this build was configured with; none when left empty.
    [[nodiscard]] static std::optional<QString> buildEndpoint();
    [[nodiscard]] static std::optional<QString> buildEmail();

    // Read afresh on every call. Only an https URL with a host is an endpoint; a value in the
    // defaults wins even when it is unusable.
    [[nodiscard]] static std::optional<QUrl> endpointURL();
    [[nodiscard]] static std::optional<QUrl> endpointURL(const UserDefaults &defaults,
                                                         const std::optional<QString> &buildValue);
    // A plausible address from the defaults (else the build), otherwise builtInRecipient.
    [[nodiscard]] static QString recipient();
    [[nodiscard]] static QString recipient(const UserDefaults &defaults, const std::optional<QString> &buildValue);

    // The product's web pages, all https on the website's host (a build setting).
    [[nodiscard]] static QUrl websiteURL();
    [[nodiscard]] static QUrl privacyPolicyURL();
    // The German help for a first preferred language of German, else the English documentation.
    [[nodiscard]] static QUrl documentationURL();
    [[nodiscard]] static QUrl documentationURL(const QStringList &preferredLanguages);
};

} // namespace brindlemoor
