// Service accounts of a window against a loopback server and the test keyring: the hub loads the
// selected account once, overlapping loads of one account are ordered and a newer one cancels the
// older, a load that ends after its account was deleted writes nothing, a failed load keeps what
// was shown, a created repository is listed first, and deleting re-chooses the selection.

#include "State/StateTestSupport.h"
#include "State/Accounts/AccountsState.h"

#include "Credentials/KeychainHelper.h"

#include "LoopbackHttpServer.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

namespace brindlemoor {
namespace {

using test::eventually;

ServiceAccount giteaAccount(const QString &host)
{
    return ServiceAccount::make(QUuid::createUuid(), ServiceProviderKind::giteaServer, host, QStringLiteral("ada"),
                                QString(), QString(), CloneProtocolPreference::https, QDateTime::currentDateTimeUtc());
}

class AppStateAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = harness.make();
        for (int i = 0; i < 3; ++i) {
            accounts.append(giteaAccount(server.baseURL()));
            std::optional<std::optional<QString>> saved;
            state->accounts().saveServiceAccount(accounts.last(), QStringLiteral("token-%1").arg(i),
                                      [&](const std::optional<QString> &error) { saved = error; });
            ASSERT_TRUE(eventually([&] { return saved.has_value(); }));
            ASSERT_FALSE(saved->has_value()) << saved->value_or(QString()).toStdString();
        }
    }
    void TearDown() override
    {
        // A request still held would keep the server from ending.
        hold = false;
        gate.release(8);
        for (const ServiceAccount &account : accounts)
            KeychainHelper::saveToken(QString(), account.keychainKey());
    }
    bool loaded(const ServiceAccount &account)
    {
        return test::finishes([&](auto done) { state->accounts().refreshServiceAccount(account, done); });
    }

    // Repository listings wait while `hold` is set; the first `failures` to arrive fail.
    std::atomic<bool> hold{false};
    std::atomic<int> failures{0};
    std::atomic<int> listings{0};
    QSemaphore gate;
    test::LoopbackHttpServer server{[this](const test::ReceivedRequest &request) -> test::CannedResponse {
        if (request.path() == "/api/v1/user/keys")
            return test::CannedResponse::json(R"([{"id": 7, "title": "laptop", "key": "ssh-ed25519 AAAAC3Nza"}])");
        if (request.path() != "/api/v1/user/repos")
            return {404, {}, "no"};
        if (request.method == "POST") {
            if (hold)
                gate.acquire();
            return test::CannedResponse::json(
                R"({"id": 9, "name": "fresh", "full_name": "ada/fresh", "description": "", "private": true,
                    "fork": false, "html_url": "https://tea.example/ada/fresh",
                    "clone_url": "https://tea.example/ada/fresh.git", "ssh_url": "git@tea.example:ada/fresh.git",
                    "updated_at": "2024-03-02T11:22:33+01:00"})",
                201);
        }
        ++listings;
        const bool fails = failures.fetch_sub(1) > 0;
        if (hold)
            gate.acquire();
        if (fails)
            return {500, {}, "down"};
        return test::CannedResponse::json(test::fixtureBytes(QStringLiteral("ServiceAPI/gitea-repos.json")));
    }};
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    QList<ServiceAccount> accounts;
};

TEST_F(AppStateAccounts, TheHubLoadsTheSelectedAccountOnlyUntilItHasLoaded)
{
    state->accounts().selectedServiceAccountId = accounts.first().id;
    failures = 1;
    ASSERT_TRUE(test::finishes([&](auto done) { state->showServicesHub(done); }));
    EXPECT_TRUE(state->accounts().serviceErrorsByAccount->contains(accounts.first().id));
    EXPECT_FALSE(state->accounts().serviceReposByAccount->contains(accounts.first().id));
    ASSERT_TRUE(test::finishes([&](auto done) { state->showServicesHub(done); }));
    EXPECT_TRUE(state->accounts().serviceReposByAccount->contains(accounts.first().id)) << "a failed load loads again";
    EXPECT_FALSE(state->accounts().serviceErrorsByAccount->contains(accounts.first().id));
    ASSERT_TRUE(test::finishes([&](auto done) { state->showServicesHub(done); }));
    EXPECT_EQ(listings.load(), 2);
    EXPECT_TRUE(state->accounts().loadingServiceAccountIds->isEmpty());
}

TEST_F(AppStateAccounts, AnOlderLoadAndALoadOfADeletedAccountWriteNothing)
{
    const ServiceAccount account = accounts.at(1);
    hold = true;
    failures = 1;
    bool olderDone = false;
    state->accounts().refreshServiceAccount(account, [&] { olderDone = true; });
    ASSERT_TRUE(eventually([&] { return listings == 1; }));
    hold = false;
    ASSERT_TRUE(loaded(account));
    EXPECT_TRUE(state->accounts().serviceReposByAccount->contains(account.id));
    EXPECT_TRUE(state->accounts().loadingServiceAccountIds->isEmpty()) << "the newest load has ended";
    gate.release();
    ASSERT_TRUE(eventually([&] { return olderDone; }));
    EXPECT_FALSE(state->accounts().serviceErrorsByAccount->contains(account.id)) << "the older failure came last";
    EXPECT_TRUE(state->accounts().serviceReposByAccount->contains(account.id));

    hold = true;
    bool deletedDone = false;
    state->accounts().refreshServiceAccount(account, [&] { deletedDone = true; });
    ASSERT_TRUE(eventually([&] { return listings == 3; }));
    ASSERT_TRUE(test::finishes([&](auto done) { state->accounts().deleteServiceAccount(account.id, done); }));
    gate.release();
    ASSERT_TRUE(eventually([&] { return deletedDone; }));
    EXPECT_FALSE(state->accounts().serviceReposByAccount->contains(account.id));
    EXPECT_FALSE(state->accounts().serviceSSHKeysByAccount->contains(account.id));
    EXPECT_FALSE(state->accounts().serviceErrorsByAccount->contains(account.id));
    EXPECT_FALSE(state->accounts().loadingServiceAccountIds->contains(account.id));
    EXPECT_FALSE(KeychainHelper::readToken(account.keychainKey()).has_value());
}

TEST_F(AppStateAccounts, ANewerLoadOfAnAccountCancelsTheOlderOnesRequest)
{
    const ServiceAccount account = accounts.at(0);
    hold = true;
    bool olderDone = false;
    state->accounts().refreshServiceAccount(account, [&] { olderDone = true; });
    ASSERT_TRUE(eventually([&] { return listings == 1; }));
    hold = false;
    ASSERT_TRUE(loaded(account));
    // The server still holds the older request; the older load has ended all the same.
    ASSERT_TRUE(eventually([&] { return olderDone; }));
    EXPECT_TRUE(state->accounts().serviceReposByAccount->contains(account.id));
    EXPECT_FALSE(state->accounts().serviceErrorsByAccount->contains(account.id));
    EXPECT_TRUE(state->accounts().loadingServiceAccountIds->isEmpty());
    gate.release();
}

TEST_F(AppStateAccounts, DeletingReChoosesTheSelectionAndSavesTheList)
{
    struct Step {
        int deleted;
        std::optional<int> selectedAfter; // index into `accounts`
    };
    state->accounts().selectedServiceAccountId = accounts.at(0).id;
    for (const Step &step : {Step{0, 1}, Step{2, 1}, Step{1, std::nullopt}}) {
        ASSERT_TRUE(test::finishes([&](auto done) { state->accounts().deleteServiceAccount(accounts.at(step.deleted).id, done); }));
        EXPECT_EQ(state->accounts().selectedServiceAccountId.get(),
                  step.selectedAfter ? std::optional<QUuid>(accounts.at(*step.selectedAfter).id) : std::nullopt)
            << step.deleted;
        QList<QUuid> stored, held;
        for (const ServiceAccount &account : state->accounts().serviceAccountsPersistence().load())
            stored.append(account.id);
        for (const ServiceAccount &account : state->accounts().serviceAccounts.get())
            held.append(account.id);
        EXPECT_EQ(stored, held);
    }
    EXPECT_FALSE(state->lastError->has_value());
}

TEST_F(AppStateAccounts, SavingWithoutATokenKeepsTheStoredOneAndThePlace)
{
    ServiceAccount renamed = accounts.at(1);
    renamed.displayName = QStringLiteral("Renamed");
    std::optional<std::optional<QString>> saved;
    state->accounts().saveServiceAccount(renamed, QString(), [&](const std::optional<QString> &error) { saved = error; });
    ASSERT_TRUE(eventually([&] { return saved.has_value(); }));
    EXPECT_EQ(state->accounts().serviceAccounts->at(1).displayName, QStringLiteral("Renamed"));
    EXPECT_EQ(KeychainHelper::readToken(renamed.keychainKey()), QStringLiteral("token-1"));
}

TEST_F(AppStateAccounts, AnAccountDeletedWhileItsSaveRunsStaysDeletedWithoutItsToken)
{
    // A new account and an existing one, each saved and deleted before the save has answered.
    accounts.append(giteaAccount(server.baseURL()));
    ServiceAccount renamed = accounts.at(0);
    renamed.displayName = QStringLiteral("Renamed");
    int answered = 0;
    for (const ServiceAccount &account : {accounts.last(), renamed})
        state->accounts().saveServiceAccount(account, QStringLiteral("late-token"), [&](const auto &) { ++answered; });
    for (const QUuid &id : {accounts.last().id, accounts.at(0).id})
        ASSERT_TRUE(test::finishes([&](auto done) { state->accounts().deleteServiceAccount(id, done); }));
    ASSERT_TRUE(eventually([&] { return answered == 2; }));

    QList<QUuid> held;
    for (const ServiceAccount &account : state->accounts().serviceAccounts.get())
        held.append(account.id);
    EXPECT_EQ(held, (QList<QUuid>{accounts.at(1).id, accounts.at(2).id}));
    QList<QUuid> stored;
    for (const ServiceAccount &account : state->accounts().serviceAccountsPersistence().load())
        stored.append(account.id);
    EXPECT_EQ(stored, held);
    for (const ServiceAccount &account : {accounts.last(), accounts.at(0)})
        EXPECT_TRUE(eventually([&] { return !KeychainHelper::readToken(account.keychainKey()).has_value(); }));
}

TEST_F(AppStateAccounts, TheHubLoadsNothingWithoutASelectedAccount)
{
    const std::optional<QUuid> selections[] = {std::nullopt, QUuid::createUuid()};
    for (const std::optional<QUuid> &selected : selections) {
        state->accounts().selectedServiceAccountId = selected;
        ASSERT_TRUE(test::finishes([&](auto done) { state->showServicesHub(done); }));
        EXPECT_EQ(state->appMode.get(), AppViewMode::servicesHub);
        EXPECT_TRUE(state->accounts().loadingServiceAccountIds->isEmpty());
    }
    EXPECT_EQ(listings.load(), 0);
    EXPECT_TRUE(state->accounts().serviceReposByAccount->isEmpty());
}

TEST_F(AppStateAccounts, AFailedRefreshKeepsWhatWasShownAndReportsForThatAccountOnly)
{
    ASSERT_TRUE(loaded(accounts.at(0)));
    ASSERT_TRUE(loaded(accounts.at(1)));
    const auto repositories = state->accounts().serviceReposByAccount.get();
    const auto keys = state->accounts().serviceSSHKeysByAccount.get();
    ASSERT_EQ(repositories.value(accounts.at(0).id).size(), 1);
    ASSERT_EQ(keys.value(accounts.at(0).id).size(), 1);

    failures = 1;
    ASSERT_TRUE(loaded(accounts.at(0)));
    EXPECT_TRUE(state->accounts().serviceErrorsByAccount->contains(accounts.at(0).id));
    EXPECT_EQ(state->accounts().serviceErrorsByAccount->size(), 1);
    EXPECT_EQ(state->accounts().serviceReposByAccount.get(), repositories);
    EXPECT_EQ(state->accounts().serviceSSHKeysByAccount.get(), keys);
    EXPECT_FALSE(state->lastError->has_value()) << "the hub shows the account's own error";
}

TEST_F(AppStateAccounts, ACreatedRepositoryIsListedFirstUnlessItsAccountWasDeletedMeanwhile)
{
    ASSERT_TRUE(loaded(accounts.at(0)));
    std::optional<EngineOutcome<RemoteServiceRepository>> outcome;
    state->accounts().createRemoteRepository(accounts.at(0), QStringLiteral("fresh"), QString(), true, QString(),
                                             [&](const auto &answer) { outcome = answer; });
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->value) << outcome->error.value_or(QString()).toStdString();
    const QList<RemoteServiceRepository> listed = state->accounts().serviceReposByAccount->value(accounts.at(0).id);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.first().fullName, QStringLiteral("ada/fresh"));
    EXPECT_EQ(listed.last().fullName, QStringLiteral("ada/tea"));
    EXPECT_EQ(listings.load(), 1) << "no reload";

    hold = true;
    outcome.reset();
    state->accounts().createRemoteRepository(accounts.at(1), QStringLiteral("fresh"), QString(), true, QString(),
                                             [&](const auto &answer) { outcome = answer; });
    ASSERT_TRUE(eventually([&] { return server.requests().size() >= 4; }));
    ASSERT_TRUE(test::finishes([&](auto done) { state->accounts().deleteServiceAccount(accounts.at(1).id, done); }));
    gate.release();
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    EXPECT_FALSE(state->accounts().serviceReposByAccount->contains(accounts.at(1).id));
}

} // namespace
} // namespace brindlemoor
