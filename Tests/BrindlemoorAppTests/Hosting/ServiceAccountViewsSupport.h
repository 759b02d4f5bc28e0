#pragma once
// What the tests of the account forms share: a Gitea-family service on loopback whose listing
// replays a recorded reply and whose creations can be held or refused, accounts on it whose keyring
// items are removed afterwards, keys as a person uses them, and a state with a shown window for the
// forms to open over.

#include "Credentials/ServiceAccount.h"
#include "State/AppState.h"

#include "LoopbackHttpServer.h"
#include "ShownWindows.h"
#include "State/StateTestSupport.h"

#include <QList>
#include <QSemaphore>
#include <QSize>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace brindlemoor {
class AccountsState;
}

namespace brindlemoor::test {

class GiteaLoopbackService final {
public:
    GiteaLoopbackService();
    ~GiteaLoopbackService();

    // An account of the service; with a token, it is in the keyring until the service ends.
    [[nodiscard]] ServiceAccount account(const std::optional<QString> &token = QStringLiteral("secret-token"),
                                         ServiceProviderKind kind = ServiceProviderKind::giteaServer);
    // Also removed from the keyring at the end.
    void forgetLater(const ServiceAccount &account) { m_accounts.append(account); }
    [[nodiscard]] QString baseURL() const { return m_server.baseURL(); }
    [[nodiscard]] int count(const QByteArray &method, const QByteArray &path) const;
    [[nodiscard]] std::vector<ReceivedRequest> requests() const { return m_server.requests(); }

    // Creations wait while set, until released.
    std::atomic<bool> holdCreations{false};
    std::atomic<int> creationStatus{201};
    std::atomic<int> listingStatus{200};
    QByteArray listingFailureBody = "boom";
    QSemaphore creationGate;

private:
    QList<ServiceAccount> m_accounts;
    LoopbackHttpServer m_server;
};

// The account is one of the state's, as the hub lists it.
[[nodiscard]] bool listedInState(AccountsState &accounts, const ServiceAccount &account);

// The key to whatever has the focus in `window`, else to the window.
void pressKey(QWidget *window, Qt::Key key);

class AccountFormsFixture : public ::testing::Test {
protected:
    explicit AccountFormsFixture(QSize windowSize = QSize(700, 500)) : m_windowSize(windowSize) {}
    void SetUp() override
    {
        state = harness.make();
        window.resize(m_windowSize);
        window.show();
    }
    // The state goes before a loopback service its accounts talk to.
    void TearDown() override { state.reset(); }

    StateHarness harness;
    std::unique_ptr<AppState> state;
    QWidget window;

private:
    QSize m_windowSize;
};

} // namespace brindlemoor::test
