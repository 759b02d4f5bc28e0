// The set-up checks behind the onboarding sheet. The probe, the configuration read and the save run
// on the I/O pool; results are published on the GUI thread.

#include "State/Onboarding/OnboardingModel.h"

#include "State/AppState.h"
#include "Support/EngineCall.h"

#include "Git/GitRunner.h"
#include "Platform/BrindlemoorLog.h"
#include "Support/LoadSteps.h"
#include "System/GlobalGitConfig.h"

#include <pwd.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

// What one refresh finds, gathered on the worker and handed over in one piece. `config` stays none
// when the probed git is not usable.
struct RefreshResult {
    GitInstallationStatus status;
    QStringList candidates;
    std::optional<GlobalGitConfigSnapshot> config;
};

} // namespace

OnboardingModel::OnboardingModel(AppState &state, QObject *parent) : TrackedObject(parent), m_state(state) {}

bool OnboardingModel::needsAttention() const
{
    const std::optional<GitInstallationStatus> &status = gitStatus.get();
    if (!status)
        return false;
    const std::optional<GitIdentityStatus> &found = identity.get();
    // The order matters: `found` is dereferenced only once it is known to hold a value. A usable
    // git with a name but an implausible address still needs attention.
    return !status->isUsable() || !found || !found->hasName() || !GitIdentityStatus::isPlausibleEmail(found->email);
}

bool OnboardingModel::canSaveIdentity() const
{
    // The saving flag counts as well, so a second save asked for while one is running is refused
    // by saveIdentity().
    return GitIdentityStatus::isValidName(nameField.get()) && GitIdentityStatus::isPlausibleEmail(emailField.get()) &&
           !isSavingIdentity.get();
}

QString OnboardingModel::systemFullUserName()
{
    // getpwuid() returns a pointer into storage the C library owns and may overwrite on the next
    // call, so the text is copied into a QString before returning. A null entry means the account
    // was not found.
    const passwd *entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_gecos)
        return {};
    // The comment field holds the full name first, then comma-separated extras.
    return QString::fromLocal8Bit(entry->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
}

void OnboardingModel::refresh(std::function<void()> done)
{
    // Each refresh remembers its own number. If a second one raises the counter from 1 to 2, the
    // first finds 2 where it expects 1 and is dropped. `isChecking` then stays true until the
    // newest refresh clears it.
    const quint64 ticket = ++m_refreshGeneration;
    isChecking = true;
    const std::shared_ptr<GitRunner> runner = m_state.runner();
    EngineCallOptions options = EngineCallOptions::currentWhile([this, ticket] { return m_refreshGeneration == ticket; });
    // A dropped call never reaches the result handler below, so `done` has to be run from here
    // too; that is why both lambdas hold a copy of it.
    options.whenDropped = [done] { LoadSteps::finish(done); };
    EngineCall::start(
        this,
        [runner](const CancellationToken &) {
            RefreshResult result;
            result.status = GitInstallationProbe::probe(runner->gitExecutableURL());
            for (const QString &path : GitInstallationProbe::installedCandidates())
                if (path != result.status.path)
                    result.candidates.append(path);
            // The configuration is read by running this same git, so an unusable one is not asked.
            if (result.status.isUsable())
                result.config = SystemEnvironmentHelper::loadGlobalGitConfig(*runner);
            return result;
        },
        [this, done](EngineOutcome<RefreshResult> outcome) {
            // Without a result only the checking flag is reset; the status, identity and
            // candidates of the last successful refresh stay as they were.
            if (!outcome.value) {
                isChecking = false;
                LoadSteps::finish(done);
                return;
            }
            RefreshResult &result = *outcome.value;
            gitStatus = result.status;
            candidates = result.candidates;
            // When no version was found the window keeps its former version text. A display string
            // of 2.43.0 becomes "git version 2.43.0".
            if (result.status.version)
                m_state.gitVersionString = QStringLiteral("git version ") + result.status.version->displayString();
            if (result.config) {
                identity = GitIdentityStatus{result.config->userName, result.config->userEmail};
                // The account's full name is only a suggestion for the field. `identity` keeps the
                // empty name from the configuration, so needsAttention() stays true until the user
                // saves. The address has no such fallback.
                if (nameField.get().isEmpty())
                    nameField = result.config->userName.isEmpty() ? systemFullUserName() : result.config->userName;
                if (emailField.get().isEmpty())
                    emailField = result.config->userEmail;
            } else {
                // An identity from an earlier refresh must not outlive the git it was read with;
                // the text fields are left alone.
                identity = std::nullopt;
            }
            const std::optional<GitIdentityStatus> &found = identity.get();
            const bool identityComplete =
                found && found->hasName() && GitIdentityStatus::isPlausibleEmail(found->email);
            // Only whether the identity is complete is logged, never the name or the address.
            BrindlemoorLog::git().notice(
                QStringLiteral("Onboarding check: git usable=%1 kind=%2 identity=%3"),
                {LogValue::publicValue(result.status.isUsable() ? QStringLiteral("1") : QStringLiteral("0")),
                 LogValue::publicValue(rawValue(result.status.kind)),
                 LogValue::publicValue(identityComplete ? QStringLiteral("1") : QStringLiteral("0"))});
            isChecking = false;
            LoadSteps::finish(done);
        },
        std::move(options));
}

void OnboardingModel::useGit(const QString &path, std::function<void()> done)
{
    // Has to come before refresh(), which takes the runner as soon as it is called and probes that
    // runner's executable.
    m_state.updatePreferences([&path](AppPreferences &preferences) { preferences.gitBinaryPath = path; });
    // The callback touches the model only while it still exists, but runs `done` in either case.
    const QPointer<OnboardingModel> self(this);
    refresh([self, done] {
        if (self) {
            const std::optional<GitInstallationStatus> &status = self->gitStatus.get();
            if (status && !status->isUsable())
                emit self->announcementRequested(status->issue ? status->issue->title()
                                                               : QStringLiteral("Git is still not usable"));
            else
                emit self->announcementRequested(QStringLiteral("Git is ready"));
        }
        LoadSteps::finish(done);
    });
}

void OnboardingModel::saveIdentity(std::function<void()> done)
{
    if (!canSaveIdentity()) {
        LoadSteps::finish(done);
        return;
    }
    isSavingIdentity = true;
    // Cleared only after the check above, so a refused save leaves the last message standing,
    // while a started one does not show an old result beside the new one.
    identityError = std::nullopt;
    identityMessage = std::nullopt;
    // Copies, because the user can go on typing during the save; what is written and what is
    // published below are then the same text.
    const QString name = nameField.get();
    const QString email = emailField.get();
    const std::shared_ptr<GitRunner> runner = m_state.runner();
    EngineCall::start(
        this,
        [name, email, runner](const CancellationToken &) { GitIdentityStatus::save(name, email, *runner); },
        [this, name, email, done](EngineOutcome<std::monostate> outcome) {
            if (outcome.value) {
                identity = GitIdentityStatus{name.trimmed(), email.trimmed()};
                identityMessage = QStringLiteral("Saved to your global Git configuration.");
                emit announcementRequested(QStringLiteral("Identity saved"));
            } else {
                // Neither a value nor an error means the call was cancelled.
                const QString description = outcome.error.value_or(QStringLiteral("The save was cancelled."));
                identityError = description;
                emit announcementRequested(QStringLiteral("Could not save identity: ") + description);
            }
            // Reset after success and failure alike, or canSaveIdentity() would refuse every later
            // save; and before `done`, so that it may start another one.
            isSavingIdentity = false;
            LoadSteps::finish(done);
        });
}

} // namespace brindlemoor
