/*
 * Answers HTTP requests on loopback the way the account form tests need, and helps them save
 * accounts and press keys. The handler picks its reply by path, then by method, then by the status
 * fields a test may change between requests. Accounts handed out are remembered, so the destructor
 * can clear their keyring items after it has let waiting creations go.
 */
#include "ServiceAccountViewsSupport.h"

#include "State/Accounts/AccountsState.h"
#include "State/StateTestSupport.h"

#include "Credentials/KeychainHelper.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <QUuid>

namespace brindlemoor::test {

GiteaLoopbackService::GiteaLoopbackService()
    : m_server([this](const ReceivedRequest &request) -> CannedResponse {
          if (request.path() == "/api/v1/user/keys")
              return CannedResponse::json("[]");
          if (request.path() != "/api/v1/user/repos")
              return {404, {}, "no"};
          if (request.method == "POST") {
              if (holdCreations)
                  creationGate.acquire();
              // Only 201 yields the new repository; with 409, say, the reply is 409 and this plain
              // text.
              if (creationStatus != 201)
                  return {creationStatus, {}, "name already taken"};
              return CannedResponse::json(
                  R"({"id": 9, "name": "fresh", "full_name": "ada/fresh", "description": "", "private": true,
                      "fork": false, "html_url": "https://tea.example/ada/fresh",
                      "clone_url": "https://tea.example/ada/fresh.git", "ssh_url": "",
                      "updated_at": "2024-03-02T11:22:33+01:00"})",
                  201);
          }
          if (listingStatus != 200)
              return {listingStatus, {}, listingFailureBody};
          return CannedResponse::json(fixtureBytes(QStringLiteral("ServiceAPI/gitea-repos.json")));
      })
{
}

GiteaLoopbackService::~GiteaLoopbackService()
{
    // The flag is cleared first so that later creations don't wait; up to eight that already wait
    // then get a permit each. Otherwise a handler could still be blocked when m_server is
    // destroyed.
    holdCreations = false;
    creationGate.release(8);
    for (const ServiceAccount &account : std::as_const(m_accounts))
        KeychainHelper::saveToken(QString(), account.keychainKey());
}

ServiceAccount GiteaLoopbackService::account(const std::optional<QString> &token, ServiceProviderKind kind)
{
    const ServiceAccount account =
        ServiceAccount::make(QUuid::createUuid(), kind, baseURL(), QStringLiteral("ada"), QString(), QString(),
                             CloneProtocolPreference::ssh, QDateTime::currentDateTimeUtc());
    // Remembered even without a token, so one saved later under this account's key is cleared too.
    m_accounts.append(account);
    if (token)
        KeychainHelper::saveToken(*token, account.keychainKey());
    return account;
}

int GiteaLoopbackService::count(const QByteArray &method, const QByteArray &path) const
{
    int found = 0;
    for (const ReceivedRequest &request : m_server.requests())
        found += request.method == method && request.path() == path ? 1 : 0;
    return found;
}

bool listedInState(AccountsState &accounts, const ServiceAccount &account)
{
    // The outer optional says whether the callback has run, the inner one holds its error.
    std::optional<std::optional<QString>> saved;
    accounts.saveServiceAccount(account, std::nullopt, [&](const std::optional<QString> &error) { saved = error; });
    return eventually([&] { return saved.has_value(); }) && !saved->has_value();
}

void pressKey(QWidget *window, Qt::Key key)
{
    // The focus widget is application-wide and may be null, hence the check for the same top-level
    // window.
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused && focused->window() == window->window() ? focused : window, key);
}

} // namespace brindlemoor::test
