// The service accounts and the hub's loads. Loads of one account are ordered by a generation and a
// newer one cancels the older; one whose account has been deleted meanwhile writes nothing back.

#include "State/Accounts/AccountsState.h"

#include "Credentials/KeychainHelper.h"
#include "Credentials/ServiceAccountAPI.h"
#include "State/AppState.h"
#include "Support/LoadSteps.h"

#include <algorithm>

namespace brindlemoor {

// Keeps the hosting accounts in memory, on disk and in the keyring in step, and fills the hub's
// maps from the service. Requests start here and run as engine calls; each answer comes back to
// this object, which then changes the tracked fields. Loads and writes are counted per account in
// separate generations, so an answer that was overtaken is recognised by its number. Saves write
// the keyring before the account list, while deletes change the list first and clear the keyring
// last.
AccountsState::AccountsState(AppState &app, ServiceAccountsPersistence persistence)
    : m_app(app), m_persistence(std::move(persistence))
{
    const QList<ServiceAccount> accounts = m_persistence.load();
    serviceAccounts.initialize(accounts);
    if (!accounts.isEmpty())
        selectedServiceAccountId.initialize(accounts.first().id);
}

AccountsState::~AccountsState()
{
    // Only loads are held in this map, so keyring writes and repository creations are not
    // cancelled here.
    for (const TaskHandle &task : std::as_const(m_loadTasks))
        task.cancel();
}

bool AccountsState::hasServiceAccount(const QUuid &id) const
{
    return std::any_of(serviceAccounts->cbegin(), serviceAccounts->cend(),
                       [&](const ServiceAccount &account) { return account.id == id; });
}

void AccountsState::loadServiceAccount(const QUuid &id, std::function<void()> done)
{
    const auto found = std::find_if(serviceAccounts->cbegin(), serviceAccounts->cend(),
                                    [&](const ServiceAccount &account) { return account.id == id; });
    // An unknown id is no error: nothing is loaded, and the caller still hears that the step
    // ended.
    if (found == serviceAccounts->cend()) {
        LoadSteps::finish(done);
        return;
    }
    refreshServiceAccount(*found, std::move(done));
}

void AccountsState::refreshServiceAccount(const ServiceAccount &account, std::function<void()> done)
{
    const QUuid id = account.id;
    // A missing entry counts from 0, so the first load is 1. If a second load raises it to 2, the
    // first one's answer still carries 1, fails the comparison below and writes nothing.
    const quint64 generation = ++m_loadGenerations[id];
    TaskHandle &slot = m_loadTasks[id];
    slot.cancel();
    slot = TaskHandle::start();
    loadingServiceAccountIds.mutate([&](QSet<QUuid> &ids) { ids.insert(id); });
    // Only the old error goes when a load starts; repositories and keys from the last load stay
    // until new ones replace them.
    serviceErrorsByAccount.mutate([&](QMap<QUuid, QString> &errors) { errors.remove(id); });
    EngineCall::start(
        this,
        [account](const CancellationToken &token) {
            // The token is read inside the engine call, which keeps the keyring access off the GUI
            // thread and uses whatever is stored when the load runs.
            return ServiceAccountAPI::fetchAccountOverview(account, KeychainHelper::readToken(account.keychainKey()),
                                                           token);
        },
        [this, id, generation, done](EngineOutcome<ServiceAccountOverview> outcome) {
            // Only the newest load of an account that still exists writes back.
            if (m_loadGenerations.value(id) == generation) {
                // Cleaning up belongs to the newest load alone: an overtaken one would drop the
                // handle and the loading mark of its successor.
                m_loadTasks.remove(id);
                loadingServiceAccountIds.mutate([&](QSet<QUuid> &ids) { ids.remove(id); });
                if (hasServiceAccount(id)) {
                    if (outcome.value) {
                        serviceReposByAccount.mutate([&](auto &map) { map.insert(id, outcome.value->repositories); });
                        serviceSSHKeysByAccount.mutate([&](auto &map) { map.insert(id, outcome.value->keys); });
                        // Cleared a second time because a cancelled repository creation can have
                        // stored an error while this load was running.
                        serviceErrorsByAccount.mutate([&](QMap<QUuid, QString> &errors) { errors.remove(id); });
                    } else if (outcome.error) {
                        // A failed load adds its error but leaves the last loaded repositories and
                        // keys in place.
                        serviceErrorsByAccount.mutate([&](QMap<QUuid, QString> &errors) {
                            errors.insert(id, *outcome.error);
                        });
                    }
                }
            }
            // Outside the generation check, so callers of overtaken loads are told as well.
            LoadSteps::finish(done);
        },
        EngineCallOptions::cancelledBy(slot.token()));
}

// Writes the keyring first and touches the list only in the answer, so a keyring failure leaves
// both the tracked list and the stored accounts as they were.
void AccountsState::saveServiceAccount(const ServiceAccount &account, const std::optional<QString> &token,
                                       std::function<void(const std::optional<QString> &error)> done)
{
    const quint64 generation = ++m_writeGenerations[account.id];
    // A missing or empty token means the keyring is left alone, so an account can be edited
    // without entering its token again.
    const bool savesToken = token && !token->isEmpty();
    EngineCall::start(
        this,
        [account, token](const CancellationToken &) {
            if (token && !token->isEmpty())
                KeychainHelper::saveToken(*token, account.keychainKey());
        },
        [this, account, done, generation, savesToken](EngineOutcome<std::monostate> outcome) {
            if (m_writeGenerations.value(account.id) != generation) {
                // A later save or delete has the last word. A delete that ran first may have cleared
                // the keyring before this token landed in it, so it is cleared once more.
                if (outcome.value && savesToken && !hasServiceAccount(account.id))
                    EngineCall::start(
                        this, [key = account.keychainKey()](const CancellationToken &) { KeychainHelper::saveToken(QString(), key); },
                        [](EngineOutcome<std::monostate>) {});
                // An overtaken save still reports its own keyring result. A failure without a text
                // becomes an empty string, not nullopt, because nullopt stands for success.
                if (done)
                    done(outcome.value ? std::optional<QString>() : std::optional<QString>(outcome.error.value_or(QString())));
                return;
            }
            if (outcome.value) {
                serviceAccounts.mutate([&](QList<ServiceAccount> &accounts) {
                    const auto same = std::find_if(accounts.begin(), accounts.end(),
                                                   [&](const ServiceAccount &item) { return item.id == account.id; });
                    // A known account is replaced in place and keeps its position; a new one goes
                    // to the end.
                    if (same != accounts.end())
                        *same = account;
                    else
                        accounts.append(account);
                });
                m_persistence.save(serviceAccounts);
            }
            if (done)
                done(outcome.value ? std::optional<QString>() : std::optional<QString>(outcome.error.value_or(QString())));
        });
}

void AccountsState::deleteServiceAccount(const QUuid &id, std::function<void()> done)
{
    // Raised before anything else so that a save still under way cannot bring the account back: a
    // save holding 1 finds 2 here and skips the list.
    ++m_writeGenerations[id];
    const auto found = std::find_if(serviceAccounts->cbegin(), serviceAccounts->cend(),
                                    [&](const ServiceAccount &account) { return account.id == id; });
    // Taken before the list changes, since the removal invalidates the iterator and the key can be
    // had only from the account itself.
    const std::optional<QString> key =
        found == serviceAccounts->cend() ? std::nullopt : std::optional<QString>(found->keychainKey());

    serviceAccounts.mutate([&](QList<ServiceAccount> &accounts) {
        accounts.removeIf([&](const ServiceAccount &account) { return account.id == id; });
    });
    serviceReposByAccount.mutate([&](auto &map) { map.remove(id); });
    serviceSSHKeysByAccount.mutate([&](auto &map) { map.remove(id); });
    serviceErrorsByAccount.mutate([&](QMap<QUuid, QString> &errors) { errors.remove(id); });
    loadingServiceAccountIds.mutate([&](QSet<QUuid> &ids) { ids.remove(id); });
    // The generation stays: a load cancelled here must not pass for a load of the account saved again.
    if (const auto task = m_loadTasks.constFind(id); task != m_loadTasks.constEnd()) {
        task->cancel();
        m_loadTasks.erase(task);
    }
    // Runs after the removal, so the first account is one that remains. With A, B and C listed and
    // B selected, deleting B selects A; deleting an account that is not selected leaves the
    // selection alone.
    if (selectedServiceAccountId.get() == id)
        selectedServiceAccountId = serviceAccounts->isEmpty() ? std::nullopt
                                                              : std::optional<QUuid>(serviceAccounts->first().id);
    // Stored before the keyring is asked, so the account stays deleted even if its token cannot be
    // removed.
    m_persistence.save(serviceAccounts);
    if (!key) {
        LoadSteps::finish(done);
        return;
    }
    // The token must not stay behind unnoticed: a keyring that refuses is reported.
    EngineCall::start(
        this, [key](const CancellationToken &) { KeychainHelper::saveToken(QString(), *key); },
        [this, done](EngineOutcome<std::monostate> outcome) {
            if (outcome.error) {
                m_app.lastError = QStringLiteral("The account's token could not be removed from the keyring: ")
                    + *outcome.error;
            }
            LoadSteps::finish(done);
        });
}

void AccountsState::createRemoteRepository(const ServiceAccount &account, const QString &name,
                                           const QString &description, bool isPrivate, const QString &azureProject,
                                           std::function<void(const EngineOutcome<RemoteServiceRepository> &)> done,
                                           const CancellationToken &cancel)
{
    // The token stops the request but not the delivery: a service that answered before the cancel
    // reached it has created the repository, and that must show.
    EngineCall::start(
        this,
        [account, name, description, isPrivate, azureProject, cancel](const CancellationToken &) {
            const std::optional<QString> secret = KeychainHelper::readToken(account.keychainKey());
            return ServiceAccountAPI::createRemoteRepository(account, secret, name, description, isPrivate,
                                                             azureProject, cancel);
        },
        [this, id = account.id, name, done, cancel](EngineOutcome<RemoteServiceRepository> outcome) {
            // The account may have been deleted during the request; without this check, the map's
            // index operator would create an entry for it again.
            const bool accountExists = hasServiceAccount(id);
            // Comes before the cancel check so that a repository created despite the cancel is
            // listed. It goes to the front, and an account never loaded gets a list with just this
            // one.
            if (outcome.value && accountExists)
                serviceReposByAccount.mutate([&](auto &map) { map[id].prepend(*outcome.value); });
            if (cancel.isCancelled()) {
                if (outcome.error && accountExists) {
                    // With the asker gone, the account's error is the only place left to show the
                    // failure; it replaces an earlier one and lasts until the next load starts.
                    serviceErrorsByAccount.mutate([&](QMap<QUuid, QString> &errors) {
                        errors.insert(id, QStringLiteral("Creating the repository “") + name.trimmed()
                                              + QStringLiteral("” failed: ") + *outcome.error);
                    });
                }
                return;
            }
            // The asker gets the outcome even when the account has been deleted meanwhile.
            if (done)
                done(outcome);
        });
}

} // namespace brindlemoor
