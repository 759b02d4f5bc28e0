#pragma once
// The hosting-service accounts of one window and what the services hub shows of them: each account's
// repositories and keys once loaded, its last load error, which accounts are loading, and the text
// that filters the repository list; saving and deleting accounts with their keyring tokens, and
// creating a remote repository.

#include "Support/EngineCall.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Credentials/ServiceAccount.h"
#include "Credentials/ServiceAccountsPersistence.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace brindlemoor {

class AppState;

enum class AccountsKey : int {
    serviceAccounts,
    selectedServiceAccountId,
    serviceReposByAccount,
    serviceSSHKeysByAccount,
    serviceErrorsByAccount,
    loadingServiceAccountIds,
    serviceRepoSearchQuery,
};

class AccountsState final : public TrackedObject {
    Q_OBJECT
public:
    // Reads the stored accounts and selects the first.
    AccountsState(AppState &app, ServiceAccountsPersistence persistence);
    ~AccountsState() override;

    [[nodiscard]] const ServiceAccountsPersistence &serviceAccountsPersistence() const { return m_persistence; }

    Tracked<QList<ServiceAccount>> serviceAccounts{this, AccountsKey::serviceAccounts};
    Tracked<std::optional<QUuid>> selectedServiceAccountId{this, AccountsKey::selectedServiceAccountId};
    Tracked<QMap<QUuid, QList<RemoteServiceRepository>>> serviceReposByAccount{this, AccountsKey::serviceReposByAccount};
    Tracked<QMap<QUuid, QList<SSHPublicKeyItem>>> serviceSSHKeysByAccount{this, AccountsKey::serviceSSHKeysByAccount};
    Tracked<QMap<QUuid, QString>> serviceErrorsByAccount{this, AccountsKey::serviceErrorsByAccount};
    Tracked<QSet<QUuid>> loadingServiceAccountIds{this, AccountsKey::loadingServiceAccountIds};
    Tracked<QString> serviceRepoSearchQuery{this, AccountsKey::serviceRepoSearchQuery};

    // Loads the account's repositories and keys; a newer load of the same account cancels this one,
    // and only the newest load of an account that still exists writes back. `done` runs in any case.
    void refreshServiceAccount(const ServiceAccount &account, std::function<void()> done = {});
    // The account with the id, when there is one.
    void loadServiceAccount(const QUuid &id, std::function<void()> done);
    // `done` has the keyring's failure, in which case nothing changed.
    void saveServiceAccount(const ServiceAccount &account, const std::optional<QString> &token,
                            std::function<void(const std::optional<QString> &error)> done = {});
    void deleteServiceAccount(const QUuid &id, std::function<void()> done = {});
    // Once `cancel` is cancelled the asker has gone (its sheet closed): `done` is not called, a repository
    // the service created all the same is still listed, and a failure is kept as the account's error.
    void createRemoteRepository(const ServiceAccount &account, const QString &name, const QString &description,
                                bool isPrivate, const QString &azureProject,
                                std::function<void(const EngineOutcome<RemoteServiceRepository> &)> done,
                                const CancellationToken &cancel = {});

private:
    [[nodiscard]] bool hasServiceAccount(const QUuid &id) const;

    AppState &m_app;
    ServiceAccountsPersistence m_persistence;
    QHash<QUuid, quint64> m_loadGenerations;
    // Raised by every save and delete of an account: only the newest write's answer is applied.
    QHash<QUuid, quint64> m_writeGenerations;
    QHash<QUuid, TaskHandle> m_loadTasks;
};

} // namespace brindlemoor
