#pragma once
// What the set-up sheet shows and repairs: whether the window's git is usable, and whether the global
// git configuration holds a name and a plausible address for commits. One model per check; what it
// changes goes to the preferences (the git path) or to the global configuration (the identity).

#include "Support/Tracked.h"

#include "Git/GitInstallationProbe.h"
#include "System/GitIdentityStatus.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brindlemoor {

class AppState;

enum class OnboardingKey : int {
    gitStatus,
    identity,
    nameField,
    emailField,
    isChecking,
    isSavingIdentity,
    identityMessage,
    identityError,
    candidates,
};

class OnboardingModel final : public TrackedObject {
    Q_OBJECT
public:
    explicit OnboardingModel(AppState &state, QObject *parent = nullptr);

    // None until the first refresh has probed.
    Tracked<std::optional<GitInstallationStatus>> gitStatus{this, OnboardingKey::gitStatus};
    // As last read from or saved to the global configuration; none while git is not usable.
    Tracked<std::optional<GitIdentityStatus>> identity{this, OnboardingKey::identity};
    Tracked<QString> nameField{this, OnboardingKey::nameField};
    Tracked<QString> emailField{this, OnboardingKey::emailField};
    Tracked<bool> isChecking{this, OnboardingKey::isChecking, false};
    Tracked<bool> isSavingIdentity{this, OnboardingKey::isSavingIdentity, false};
    Tracked<std::optional<QString>> identityMessage{this, OnboardingKey::identityMessage};
    Tracked<std::optional<QString>> identityError{this, OnboardingKey::identityError};
    // Other installed git executables, never the probed one.
    Tracked<QStringList> candidates{this, OnboardingKey::candidates};

    // False while nothing is known yet.
    [[nodiscard]] bool needsAttention() const;
    [[nodiscard]] bool canSaveIdentity() const;

    // Probes the window's git and, when usable, reads the global identity; fills only empty fields,
    // so typed text survives. A newer refresh overtakes an older one, which then publishes nothing.
    // `done` runs once this refresh has ended, also when it was overtaken.
    void refresh(std::function<void()> done = {});
    // Makes the path the git preference (which applies it to the window's git), refreshes and says
    // whether git is ready now.
    void useGit(const QString &path, std::function<void()> done = {});
    // Writes the two fields to the global configuration; nothing while they cannot be saved.
    void saveIdentity(std::function<void()> done = {});

    // The logged-in user's full name from the account database, else empty.
    [[nodiscard]] static QString systemFullUserName();

signals:
    // A text to speak for the window, at high priority.
    void announcementRequested(const QString &text);

private:
    AppState &m_state;
    quint64 m_refreshGeneration = 0;
};

} // namespace brindlemoor
