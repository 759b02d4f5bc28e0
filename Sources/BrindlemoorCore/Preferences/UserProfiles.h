#pragma once
// The small records the preferences keep in lists: git identities, commit-message templates, AI
// prompt presets and extra environment variables. Each carries a random id; none validates its texts.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

namespace brindlemoor {

struct UserProfile {
    QUuid id;
    QString name;       // becomes user.name
    QString email;      // becomes user.email
    QString signingKey; // becomes user.signingkey; empty when none

    // First letters of the first and last words of the name (commas count as spaces), or "?".
    [[nodiscard]] QString initials() const;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static UserProfile fromJson(const QJsonObject &object); // throws PreferencesCodingError

    friend bool operator==(const UserProfile &, const UserProfile &) = default;
};

struct CommitTemplate {
    QUuid id;
    QString name;
    QString content;
    bool isDefault = false;

    // The template new preferences start with; the same value (and id) for the whole run.
    [[nodiscard]] static const CommitTemplate &starterTemplate();

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static CommitTemplate fromJson(const QJsonObject &object); // throws PreferencesCodingError

    friend bool operator==(const CommitTemplate &, const CommitTemplate &) = default;
};

struct AIPromptPreset {
    QUuid id;
    QString name;
    QString prompt;
    bool isDefault = false;

    // Built once per run with fresh ids; a stored preset keeps the id it was stored with.
    [[nodiscard]] static const QList<AIPromptPreset> &builtInPresets();

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static AIPromptPreset fromJson(const QJsonObject &object); // throws PreferencesCodingError

    friend bool operator==(const AIPromptPreset &, const AIPromptPreset &) = default;
};

struct CustomEnvVar {
    QUuid id;
    QString key;
    QString value;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static CustomEnvVar fromJson(const QJsonObject &object); // throws PreferencesCodingError

    friend bool operator==(const CustomEnvVar &, const CustomEnvVar &) = default;
};

} // namespace brindlemoor
