// The action path on a real repository: nothing outside a workspace, the texts of success and
// failure, the refresh and history reload only after success, and the identity switch built on it.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "Git/GitCommandResult.h"
#include "Git/GitProgressLines.h"
#include "Repository/GitRepositoryService.h"

#include "TestRepository.h"

#include <QFile>

#include <algorithm>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using Service = GitRepositoryService;
using Token = CancellationToken;

class AppStateActions : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        ShownRepositoryFixture::SetUp();
        test::countStatusBarChanges(*state, statusBarCalls);
    }
    ActionOutcome run(const QString &title, bool reloadHistoryAfter, AppState::ActionBody body)
    {
        return test::awaitedOutcome(
            [&](auto done) { state->runAction(title, reloadHistoryAfter, std::move(body), std::move(done)); });
    }

    int statusBarCalls = 0;
};

TEST_F(AppStateActions, DoNothingOutsideARepositoryWorkspace)
{
    for (const AppViewMode mode : {AppViewMode::repositoriesHome, AppViewMode::servicesHub}) {
        state->appMode = mode;
        bool ran = false;
        const ActionOutcome outcome =
            run(QStringLiteral("Stage All"), true, [&](Service &, const Token &) { ran = true; });
        EXPECT_EQ(outcome.kind, ActionOutcome::Kind::skipped);
        EXPECT_FALSE(ran);
        EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
        EXPECT_TRUE(state->activeActivities->isEmpty());
        EXPECT_EQ(statusBarCalls, 0);
    }
}

TEST_F(AppStateActions, AProgressActionShowsGitsLatestLineAndHowFarItIs)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::optional<ActionOutcome> outcome;
    state->runProgressAction(
        QStringLiteral("Push"), false,
        [released](Service &, const Token &, const AppState::ProgressReader &progress) {
            progress(QStringLiteral("Writing objects:  45% (9/20)"));
            (void)released.wait_for(std::chrono::seconds(20));
        },
        [&](const ActionOutcome &o) { outcome = o; });
    const auto shows = [&](const QString &title, std::optional<double> fraction) {
        const QList<ActivityItem> &items = state->activeActivities.get();
        return items.size() == 1 && items[0].title == title && items[0].progress == fraction;
    };
    EXPECT_TRUE(eventually([&] { return shows(QStringLiteral("Push\u2026 Writing objects:  45% (9/20)"), 0.45); }));
    release.set_value();
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, ActionOutcome::Kind::succeeded);

    // A real push hands its lines over as git writes them.
    test::TestRepository remote = repository.addBareRemote();
    repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
    auto lines = std::make_shared<std::pair<std::mutex, QStringList>>();
    const QString branch = repository.currentBranch();
    outcome.reset();
    state->runProgressAction(
        QStringLiteral("Push"), false,
        [lines, branch](Service &service, const Token &token, const AppState::ProgressReader &progress) {
            service.pushes().push(QStringLiteral("origin"), branch, PushForceMode::none, false,
                                  false, token, [&](const QString &line) {
                                      {
                                          const std::lock_guard lock(lines->first);
                                          lines->second.append(line);
                                      }
                                      progress(line);
                                  });
        },
        [&](const ActionOutcome &o) { outcome = o; });
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, ActionOutcome::Kind::succeeded) << state->lastError.get().value_or(QString()).toStdString();
    const std::lock_guard lock(lines->first);
    EXPECT_TRUE(std::any_of(lines->second.cbegin(), lines->second.cend(), [](const QString &line) {
        return GitProgressLines::fraction(line).has_value();
    })) << lines->second.join(QLatin1Char('|')).toStdString();
}

TEST_F(AppStateActions, SuccessClearsTheErrorRefreshesAndReloadsTheShownBranch)
{
    // The branch exists: a history of none fails after the action's outcome, and would set the error
    // anew whenever its failure came before the checks below.
    repository.createBranch(QStringLiteral("feature"));
    state->lastError = QStringLiteral("an earlier failure");
    state->activeSection = WorkspaceSection::history(QStringLiteral("feature"));
    repository.writeFile(QStringLiteral("a.txt"), "changed\n");
    bool errorClearedBeforeBody = false;
    const ActionOutcome outcome = run(QStringLiteral("Stage a.txt"), true, [&](Service &service, const Token &token) {
        errorClearedBeforeBody = true;
        service.staging().stageFile(QStringLiteral("a.txt"), token);
    });

    EXPECT_TRUE(outcome.succeeded());
    EXPECT_TRUE(errorClearedBeforeBody);
    EXPECT_FALSE(state->lastError->has_value());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stage a.txt succeeded"));
    EXPECT_TRUE(state->activeActivities->isEmpty());
    // The refresh's own activity withdrew the completion message again.
    EXPECT_FALSE(state->transientStatusMessage->has_value());
    ASSERT_TRUE(state->session().status->has_value());
    ASSERT_EQ(state->session().status.get()->entries.size(), 1);
    EXPECT_TRUE(state->session().status.get()->entries.first().hasStagedChanges());
    ASSERT_TRUE(state->history().historyPageContext->has_value());
    EXPECT_EQ(state->history().historyPageContext.get()->ref, QStringLiteral("feature"));

    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
    EXPECT_TRUE(run(QStringLiteral("Unstage All"), true, [](Service &service, const Token &token) {
                    service.staging().unstageAll(token);
                }).succeeded());
    EXPECT_EQ(state->history().historyPageContext.get()->ref, std::nullopt);
}

TEST_F(AppStateActions, FailureReportsWithoutRefreshOrReload)
{
    const QString title = QStringLiteral("Switch to nowhere");
    const ActionOutcome outcome = run(title, true, [](Service &service, const Token &token) {
        service.branches().checkoutBranch(QStringLiteral("nowhere"), token);
    });

    EXPECT_EQ(outcome.kind, ActionOutcome::Kind::failed);
    ASSERT_TRUE(state->lastError->has_value());
    EXPECT_EQ(outcome.error, state->lastError.get());
    EXPECT_FALSE(state->lastError->value().isEmpty());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Switch to nowhere failed"));
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_FALSE(state->session().status->has_value()) << "no refresh after a failure";
    EXPECT_FALSE(state->history().historyPageContext->has_value()) << "no history reload after a failure";
    EXPECT_GE(statusBarCalls, 2);

    // The error stays through a refresh and goes when the next action starts.
    bool refreshed = false;
    state->session().refreshWorkingCopyAndRefs([&] { refreshed = true; });
    ASSERT_TRUE(eventually([&] { return refreshed; }));
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_TRUE(run(QStringLiteral("Stage All"), false, [](Service &service, const Token &token) {
                    service.staging().stageAll(token);
                }).succeeded());
    EXPECT_FALSE(state->lastError->has_value());
}

TEST_F(AppStateActions, TextsShownCarryNoCredentials)
{
    const QString url = QStringLiteral("https://ann:pa55word@example.com/r.git");
    run(QStringLiteral("Fetch ") + url, false, [&](Service &, const Token &) {
        throw GitError::operationFailed(QStringLiteral("fatal: could not read from ") + url);
    });
    EXPECT_FALSE(state->statusMessage->contains(QStringLiteral("pa55word")));
    EXPECT_FALSE(state->lastError->value_or(QString()).contains(QStringLiteral("pa55word")));
    EXPECT_TRUE(state->lastError->value_or(QString()).contains(QStringLiteral("example.com")));
}

TEST_F(AppStateActions, IdentitySwitchWritesTheNonEmptyFieldsAsOneArgumentEach)
{
    repository.git({QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("user.signingkey"),
                    QStringLiteral("OLDKEY")});
    const UserProfile profile{QUuid::createUuid(), QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com"),
                              {}};
    std::optional<ActionOutcome> outcome;
    state->session().applyUserProfile(profile, [&](const ActionOutcome &o) { outcome = o; });
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));

    EXPECT_TRUE(outcome->succeeded());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Switch identity to Ada Lovelace succeeded"));
    const auto local = [&](const char *key) {
        return repository.gitText({QStringLiteral("config"), QStringLiteral("--local"), QString::fromLatin1(key)});
    };
    EXPECT_EQ(local("user.name"), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(local("user.email"), QStringLiteral("ada@example.com"));
    EXPECT_EQ(local("user.signingkey"), QStringLiteral("OLDKEY"));
    EXPECT_EQ(state->session().userIdentity->name, QStringLiteral("Ada Lovelace")) << "the refresh read the new identity";
}

TEST_F(AppStateActions, IdentitySwitchOfAnEmptyProfileRunsNoGitAndStillSucceeds)
{
    const QByteArray configBefore = repository.readFile(QStringLiteral(".git/config"));
    std::optional<ActionOutcome> outcome;
    state->session().applyUserProfile(UserProfile{QUuid::createUuid(), {}, {}, {}}, [&](const ActionOutcome &o) { outcome = o; });
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->succeeded());
    EXPECT_TRUE(state->session().status->has_value());
    EXPECT_EQ(repository.readFile(QStringLiteral(".git/config")), configBefore);
}

TEST_F(AppStateActions, IdentitySwitchFailsOnALockedConfigAndIsSilentWithoutARepository)
{
    QFile lock(repository.filePath(QStringLiteral(".git/config.lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    std::optional<ActionOutcome> outcome;
    state->session().applyUserProfile(UserProfile{QUuid::createUuid(), QStringLiteral("Grace"), {}, {}},
                            [&](const ActionOutcome &o) { outcome = o; });
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, ActionOutcome::Kind::failed);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Switch identity to Grace failed"));
    EXPECT_TRUE(state->lastError->has_value());

    const std::unique_ptr<AppState> home = harness.make();
    std::optional<ActionOutcome> skipped;
    home->session().applyUserProfile(UserProfile{QUuid::createUuid(), QStringLiteral("Grace"), {}, {}},
                           [&](const ActionOutcome &o) { skipped = o; });
    ASSERT_TRUE(skipped.has_value());
    EXPECT_EQ(skipped->kind, ActionOutcome::Kind::skipped);
    EXPECT_EQ(home->statusMessage.get(), QStringLiteral("Ready"));
}

} // namespace
} // namespace brindlemoor
