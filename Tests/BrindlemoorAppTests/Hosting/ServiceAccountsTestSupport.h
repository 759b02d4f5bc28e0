/*
 * Serves key and repository requests from JSON that a test can swap between loads, and keeps saved
 * accounts with a state to load them through. A test sets the replies, saves an account through
 * the window object, then loads it or waits for the state to go idle. The setters and the handler
 * share the JSON under a mutex, while atomics and a semaphore control failing and holding.
 */
#pragma once
// What the services hub tests share: a Gitea-style service on loopback whose repository listing can
// be changed, failed or held and which creates one repository, accounts saved with their tokens into the test keyring (and removed
// again), and a window state over them.

#include "State/Accounts/AccountsState.h"
#include "State/StateTestSupport.h"

#include "Credentials/KeychainHelper.h"

#include "LoopbackHttpServer.h"

#include <QSemaphore>
#include <QTimeZone>

#include <atomic>
#include <mutex>

namespace brindlemoor::test {

class ServiceAccountsServer final {
public:
    // Held listings are let go before the members are destroyed, the server first among them since
    // it is declared last.
    ~ServiceAccountsServer() { releaseHeld(); }

    [[nodiscard]] QString baseURL() const { return server.baseURL(); }
    void setRepositories(QByteArray json)
    {
        const std::lock_guard lock(m_mutex);
        m_repositories = std::move(json);
    }
    void setKeys(QByteArray json)
    {
        const std::lock_guard lock(m_mutex);
        m_keys = std::move(json);
    }
    // Lets every held listing answer, and the later ones go through.
    void releaseHeld()
    {
        // With the flag down first, a listing that arrives afterwards doesn't wait, and one that
        // already saw it set takes one of the 16 permits.
        hold = false;
        gate.release(16);
    }

    std::atomic<bool> failing{false};
    std::atomic<bool> hold{false};
    std::atomic<int> listings{0};
    QSemaphore gate;

private:
    std::mutex m_mutex;
    QByteArray m_repositories = "[]";
    QByteArray m_keys = "[]";

public:
    // Declared after the fields its handler reads, so they exist before it can answer and are
    // destroyed after it.
    LoopbackHttpServer server{[this](const ReceivedRequest &request) -> CannedResponse {
        if (request.path() == "/api/v1/user/keys") {
            const std::lock_guard lock(m_mutex);
            return CannedResponse::json(m_keys);
        }
        if (request.path() != "/api/v1/user/repos")
            return {404, {}, "no"};
        if (request.method == "POST") {
            return CannedResponse::json(
                R"({"id": 90, "name": "fresh", "full_name": "ada/fresh", "description": "", "private": true,
                    "fork": false, "html_url": "https://tea.example/ada/fresh",
                    "clone_url": "https://tea.example/ada/fresh.git", "ssh_url": "git@tea.example:ada/fresh.git"})",
                201);
        }
        // Counted before any wait, so a test can watch this number to learn that a held listing
        // has arrived. Failed listings count too; creations and key requests don't.
        ++listings;
        if (hold)
            gate.acquire();
        // Read after the wait, so a held listing fails or succeeds by the value at its release,
        // not at its arrival.
        if (failing)
            return {401, {}, "bad credentials"};
        const std::lock_guard lock(m_mutex);
        return CannedResponse::json(m_repositories);
    }};
};

// A Gitea listing entry as the service sends it.
[[nodiscard]] inline QByteArray giteaRepositoryJson(int id, const QString &name, const QString &description,
                                                    bool isPrivate = false)
{
    // The first arg fills %1, the second fills %2 to %4 in one pass, so a marker inside a name
    // isn't replaced again. Nothing is escaped for JSON, so names and descriptions must not
    // contain quotes or backslashes.
    return QStringLiteral(R"({"id": %1, "name": "%2", "full_name": "ada/%2", "description": "%3", "private": %4,
        "fork": false, "html_url": "https://tea.example/ada/%2", "clone_url": "https://tea.example/ada/%2.git",
        "ssh_url": "git@tea.example:ada/%2.git", "updated_at": "2024-03-02T11:22:33+01:00"})")
        .arg(id)
        .arg(name, description, isPrivate ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

[[nodiscard]] inline ServiceAccount hubAccount(ServiceProviderKind kind, const QString &host, const QString &username,
                                               const QString &displayName = {}, const QString &organization = {})
{
    // The organization goes before the display name here, the reverse of this helper's own
    // parameters.
    return ServiceAccount::make(QUuid::createUuid(), kind, host, username, organization, displayName,
                                CloneProtocolPreference::https, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
}

// A window state whose accounts are saved with tokens, which are removed from the keyring again at the end.
class ServiceAccountsWindow final {
public:
    ServiceAccountsWindow() : state(harness.make()) {}
    ~ServiceAccountsWindow()
    {
        for (const ServiceAccount &account : saved)
            KeychainHelper::saveToken(QString(), account.keychainKey());
    }
    [[nodiscard]] bool save(const ServiceAccount &account, const QString &token = QStringLiteral("token"))
    {
        std::optional<std::optional<QString>> outcome;
        state->accounts().saveServiceAccount(account, token, [&](const std::optional<QString> &error) { outcome = error; });
        if (!eventually([&] { return outcome.has_value(); }) || outcome->has_value())
            return false;
        // Only an account whose save reported no error is remembered for the clean-up.
        saved.append(account);
        return true;
    }
    [[nodiscard]] bool load(const ServiceAccount &account)
    {
        // True means the refresh came to an end, not that it succeeded: the tab tests expect true
        // with the server failing as well.
        return finishes([&](auto done) { state->accounts().refreshServiceAccount(account, done); });
    }
    // For loads started by a button, which give the test no callback to wait on.
    [[nodiscard]] bool idle() const
    {
        return eventually([&] { return state->accounts().loadingServiceAccountIds->isEmpty(); });
    }

    // The state is made from the harness, so the harness is declared first and destroyed after it.
    StateHarness harness;
    std::unique_ptr<AppState> state;
    QList<ServiceAccount> saved;
};

} // namespace brindlemoor::test
