// Preference changes: nothing for an edit that changes nothing, the runner's environment, the history
// reaction by mode and section, the appearance, the update checks and the order of the announcements.

#include "State/StateTestSupport.h"
#include "State/History/HistoryState.h"

#include "Credentials/KeychainHelper.h"
#include "Git/GitRunner.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

#include <QFile>

namespace brindlemoor {
namespace {

using test::runnerEnvironmentValue;
using test::StateHarness;

// Records, in the order they come, the change of the preferences that the window's views follow and
// the signal that the other windows are told by.
struct CallbackLog {
    // Subscribes to the window's state, its preferencesDidChange signal and its history, and
    // appends one word for each matching emission, so that calls gives their order across the
    // three sources. The handlers capture this, so the log has to stay at its address while the
    // state still changes. Make it after the setup steps, or their changes are recorded too.
    explicit CallbackLog(AppState &state)
    {
        QObject::connect(&state, &TrackedObject::changed, [this](int key) {
            if (key == int(StateKey::preferences))
                calls.append(QStringLiteral("preferences"));
        });
        QObject::connect(&state, &AppState::preferencesDidChange, [this] { calls.append(QStringLiteral("signal")); });
        // The flag changes once when a page load starts and again when it ends, so a load seen to
        // its end would add two entries.
        QObject::connect(&state.history(), &TrackedObject::changed, [this](int key) {
            if (key == int(HistoryKey::isLoadingHistoryPage))
                calls.append(QStringLiteral("history"));
        });
    }
    QStringList calls;
};

TEST(AppStatePreferences, AnEditThatChangesNothingDoesNothing)
{
    StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    const QVariant stored = harness.defaults().value(AppPreferencesPersistence::key);
    CallbackLog log(*state);
    // The callback does run but leaves equal preferences, so updatePreferences has to decide by
    // comparing values and not by having been called.
    state->updatePreferences([](AppPreferences &p) { p.tabWidth = p.tabWidth; });
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_EQ(harness.defaults().value(AppPreferencesPersistence::key), stored);
}

TEST(AppStatePreferences, ChangesAreSavedAppliedAndAnnouncedInOrder)
{
    StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const std::unique_ptr<AppState> state = harness.make();
    test::showRepository(*state, repository.path());
    CallbackLog log(*state);

    // Four fields change in one callback, and together they give one change and one signal, not
    // four of each.
    state->updatePreferences([](AppPreferences &p) {
        p.commitDateFormat = CommitDateFormatOption::isoDate;
        p.workingCopyFontSize = WorkingCopyFontSize::large;
        p.setCombo(KeyCombo{QStringLiteral("j"), true, false, false, false}, ShortcutAction::refresh);
        p.appearanceMode = AppAppearanceMode::dark;
    });
    EXPECT_EQ(log.calls, (QStringList{QStringLiteral("preferences"), QStringLiteral("signal")}))
        << "one change for the views, then the other windows";
    // The context is filled as soon as a listing is asked for, so an empty one shows that none was
    // started.
    EXPECT_FALSE(state->history().historyPageContext->has_value()) << "only the date format changed: nothing reloads";

    state->updatePreferences([](AppPreferences &p) { p.appearanceMode = AppAppearanceMode::automatic; });
    using enum AppAppearanceMode;
    // The first entry is there before any edit and comes from the start of the state; the two
    // edits add dark and then automatic. The first edit's other three fields add nothing.
    EXPECT_EQ(*harness.appliedAppearances, (QList<AppAppearanceMode>{automatic, dark, automatic}));
    // A second state from the same harness reads what the first one saved.
    EXPECT_EQ(harness.make()->preferences->workingCopyFontSize, WorkingCopyFontSize::large);
}

TEST(AppStatePreferences, RunnerTakesTheAgentSocketAndTheCustomVariables)
{
    StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    state->updatePreferences([](AppPreferences &p) {
        p.sshAgent = SSHAgentOption::custom;
        // The blanks around the path are trimmed before the runner gets it as SSH_AUTH_SOCK.
        p.customSSHAgentSocket = QStringLiteral("  /tmp/agent.sock ");
        // The entry without a name must not keep the later ones from being applied. Of two entries
        // with the same name the last wins, so TWICE ends as second.
        p.customEnvironmentVariables = {
            {QUuid::createUuid(), QString(), QStringLiteral("ignored")},
            {QUuid::createUuid(), QStringLiteral("TWICE"), QStringLiteral("first")},
            {QUuid::createUuid(), QStringLiteral("TWICE"), QStringLiteral("second")},
        };
    });
    // The reference is used again after the next edit, which relies on the state changing this
    // runner in place and not replacing it.
    const GitRunner &runner = *state->runner();
    EXPECT_EQ(runnerEnvironmentValue(runner, QStringLiteral("SSH_AUTH_SOCK")), QStringLiteral("/tmp/agent.sock"));
    EXPECT_EQ(runnerEnvironmentValue(runner, QStringLiteral("TWICE")), QStringLiteral("second"));

    // A git path that names no executable leaves the runner on its own choice.
    const QString automatic = runner.gitExecutableURL();
    state->updatePreferences([](AppPreferences &p) { p.gitBinaryPath = QStringLiteral("/no/such/git"); });
    EXPECT_EQ(runner.gitExecutableURL(), automatic);
    // The preference keeps the path as entered, so it can differ from the executable that the
    // runner uses.
    EXPECT_EQ(state->preferences->gitBinaryPath, QStringLiteral("/no/such/git"));
}

// Reads the bytes on disk anew at each call, so a waiting condition sees the latest contents. A
// file that cannot be opened reads as empty, and text then counts as absent; check for text that
// must be there as well where that matters.
QByteArray preferencesFile(const StateHarness &harness)
{
    QFile file(harness.defaults().filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The item is filed under the variable's id and not its name, so variables that share a name have
// separate items. No value means that there is no item.
std::optional<QString> keyringValue(const StateHarness &harness, const CustomEnvVar &variable)
{
    return KeychainHelper::readGenericPassword(harness.environmentSecretsService,
                                               variable.id.toString(QUuid::WithoutBraces));
}

// A custom variable whose name says it holds a secret keeps its value in the keyring: the preferences
// file holds its name, the next start has the value back, and a removed variable leaves no item.
TEST(AppStatePreferences, ASecretVariableLivesInTheKeyringAndTheFileHoldsItsNameOnly)
{
    StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    const CustomEnvVar token{QUuid::createUuid(), QStringLiteral("GITHUB_TOKEN"), QStringLiteral("ghp_kept1234secret")};
    // A variable with an ordinary name, for contrast: its value stays in the file and gets no
    // keyring item.
    const CustomEnvVar editor{QUuid::createUuid(), QStringLiteral("EDITOR"), QStringLiteral("vim")};
    state->updatePreferences([&](AppPreferences &p) { p.customEnvironmentVariables = {token, editor}; });
    // The runner has the value at once, while the keyring item is written later and has to be
    // waited for.
    EXPECT_EQ(runnerEnvironmentValue(*state->runner(), token.key), token.value);
    ASSERT_TRUE(test::eventually([&] { return keyringValue(harness, token) == token.value; }));
    EXPECT_FALSE(keyringValue(harness, editor));
    // Read only after the keyring item exists. Finding the token's name and the editor's value
    // proves that the file was written, so the missing secret is not due to an empty file.
    const QByteArray file = preferencesFile(harness);
    EXPECT_FALSE(file.contains("ghp_kept1234secret"));
    EXPECT_TRUE(file.contains("GITHUB_TOKEN"));
    EXPECT_TRUE(file.contains("vim"));
    EXPECT_FALSE(state->environmentSecretsForSessionOnly.get());

    const std::unique_ptr<AppState> next = harness.make();
    // The value comes back from the keyring after the start, so the preferences are compared only
    // once the runner has it. The comparison covers the secret value too, which the file does not
    // hold.
    ASSERT_TRUE(test::eventually([&] { return runnerEnvironmentValue(*next->runner(), token.key) == token.value; }));
    EXPECT_EQ(next->preferences->customEnvironmentVariables, (QList<CustomEnvVar>{token, editor}));

    // The editor variable stays, so the item must go because its own variable was removed and not
    // because the list became empty.
    state->updatePreferences([&](AppPreferences &p) { p.customEnvironmentVariables = {editor}; });
    ASSERT_TRUE(test::eventually([&] { return !keyringValue(harness, token); }));
}

// A value the file holds from before moves into the keyring and out of the file.
TEST(AppStatePreferences, ASecretValueStoredInTheClearMovesIntoTheKeyring)
{
    StateHarness harness;
    const CustomEnvVar password{QUuid::createUuid(), QStringLiteral("PGPASSWORD"), QStringLiteral("old-clear-secret")};
    // Stored before the state is made, because the move happens as part of its start.
    harness.storePreferences([&](AppPreferences &p) { p.customEnvironmentVariables = {password}; });
    const std::unique_ptr<AppState> state = harness.make();
    // Once the value is gone from the file, the keyring is read without a further wait, so the
    // item has to be written first. In the reverse order a failed write would lose the value.
    ASSERT_TRUE(test::eventually([&] { return !preferencesFile(harness).contains("old-clear-secret"); }));
    EXPECT_EQ(keyringValue(harness, password), password.value);
    EXPECT_EQ(runnerEnvironmentValue(*state->runner(), password.key), password.value);
}

// Without a Secret Service the value is still used, for this session only, and never written down.
TEST(AppStatePreferences, WithoutAKeyringASecretValueLastsForTheSession)
{
    StateHarness harness;
    AppStateSetup setup = harness.setup();
    // The hook throws as an absent service would. Both starts below use this setup, so both of
    // them fail in the same way.
    setup.beforeEnvironmentKeyring = [] { throw KeychainError(QStringLiteral("no Secret Service")); };
    const std::unique_ptr<AppState> state = harness.make(setup);
    const CustomEnvVar token{QUuid::createUuid(), QStringLiteral("API_KEY"), QStringLiteral("session-only-value")};
    state->updatePreferences([&](AppPreferences &p) { p.customEnvironmentVariables = {token}; });
    // The failure becomes known later than the edit, so the flag is waited for before the file is
    // checked.
    ASSERT_TRUE(test::eventually([&] { return state->environmentSecretsForSessionOnly.get(); }));
    EXPECT_EQ(runnerEnvironmentValue(*state->runner(), token.key), token.value);
    EXPECT_FALSE(preferencesFile(harness).contains("session-only-value"));
    // This goes to KeychainHelper directly and not through the throwing hook, so an empty result
    // means that nothing was stored.
    EXPECT_FALSE(keyringValue(harness, token));

    // The next start cannot read it back either, and says so.
    const std::unique_ptr<AppState> next = harness.make(setup);
    ASSERT_TRUE(test::eventually([&] { return next->environmentSecretsForSessionOnly.get(); }));
    // The variable itself survives the restart; only its value is lost.
    EXPECT_EQ(next->preferences->customEnvironmentVariables.first().value, QString());
}

TEST(AppStatePreferences, CommitLimitReloadsTheHistoryOfTheShownSectionOnlyInAWorkspace)
{
    struct Case {
        const char *name;
        bool workspace;
        WorkspaceSection section;
        bool reloads;
        // The ref that the reloaded listing must have, compared only where reloads is true. No
        // value stands for a listing without a named ref.
        std::optional<QString> ref;
    };
    const Case cases[] = {
        {"home", false, WorkspaceSection::history(), false, std::nullopt},
        {"working copy", true, WorkspaceSection::of(WorkspaceSection::Kind::workingCopy), true, std::nullopt},
        {"history of a branch", true, WorkspaceSection::history(QStringLiteral("feature")), true,
         QStringLiteral("feature")},
    };
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    for (const Case &c : cases) {
        // A new harness for each case, because a limit saved by the case before would make the
        // same edit change nothing.
        StateHarness harness;
        const std::unique_ptr<AppState> state = harness.make();
        test::showRepository(*state, repository.path());
        if (!c.workspace)
            state->appMode = AppViewMode::repositoriesHome;
        // Set directly, because selectSection would start a listing of its own and fill the
        // context before the edit is made.
        state->activeSection = c.section;
        CallbackLog log(*state);
        state->updatePreferences([](AppPreferences &p) { p.historyCommitLimit = HistoryCommitLimit::thousand; });

        EXPECT_EQ(state->history().historyPageContext->has_value(), c.reloads) << c.name;
        if (c.reloads) {
            EXPECT_EQ(state->history().historyPageContext.get()->ref, c.ref) << c.name;
        }
        // One entry is the flag going up within updatePreferences. Its fall comes later, when the
        // result lands, and is not counted here.
        EXPECT_EQ(log.calls.count(QStringLiteral("history")), c.reloads ? 1 : 0) << c.name;
    }
}

TEST(AppStatePreferences, UpdateChecksReceiveOnlyChangesOfTheirSettings)
{
    StateHarness harness;
    auto checks = std::make_shared<test::RecordingUpdateChecks>();
    AppStateSetup setup = harness.setup();
    setup.sharedUpdateManager = checks;
    const std::unique_ptr<AppState> state = harness.make(setup);

    // The tab width is no setting of the update checks, so they must not be called at all, not
    // even with unchanged values.
    state->updatePreferences([](AppPreferences &p) { p.tabWidth = 8; });
    EXPECT_TRUE(checks->applied.isEmpty());
    const QString feed = QStringLiteral("https://example.com/feed.xml");
    state->updatePreferences([&](AppPreferences &p) { p.customUpdateFeedURL = feed; });
    // Fatal, because first() below needs an element. The count of one also shows that the earlier
    // edit was not delivered late.
    ASSERT_EQ(checks->applied.size(), 1);
    EXPECT_EQ(checks->applied.first().customUpdateFeedURL, feed);
}

} // namespace
} // namespace brindlemoor
