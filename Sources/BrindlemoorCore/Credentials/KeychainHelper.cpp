/*
 * Turns the platform keyring's results into values or KeychainError, and builds the git credential
 * store on top. The store's methods add their service name and go through the static helper, which
 * makes the keyring calls. Nothing is cached, so each call asks the keyring again.
 */
#include "Credentials/KeychainHelper.h"

#include "Platform/Keychain.h"

#include <algorithm>

namespace brindlemoor {

std::optional<QString> KeychainHelper::readGenericPassword(const QString &service, const QString &account)
{
    const KeychainLookup lookup = Keychain::read(service, account);
    // Tested before the value, or an unreachable keyring would look like a missing item.
    if (lookup.failure)
        throw KeychainError(*lookup.failure);
    if (!lookup.value)
        return std::nullopt;
    return QString::fromUtf8(*lookup.value);
}

void KeychainHelper::saveGenericPassword(const QString &value, const QString &service, const QString &account)
{
    const std::optional<QString> failure
        = value.isEmpty() ? Keychain::remove(service, account) : Keychain::store(service, account, value.toUtf8());
    if (failure)
        throw KeychainError(*failure);
}

QStringList KeychainHelper::genericPasswordAccounts(const QString &service)
{
    KeychainListing listing = Keychain::accounts(service);
    if (listing.failure)
        throw KeychainError(*listing.failure);
    // std::unique drops only neighbouring duplicates, so sorting comes first: b, a, b becomes a,
    // b, b and then a, b.
    std::sort(listing.accounts.begin(), listing.accounts.end());
    listing.accounts.erase(std::unique(listing.accounts.begin(), listing.accounts.end()), listing.accounts.end());
    return listing.accounts;
}

void KeychainHelper::saveToken(const QString &token, const QString &host)
{
    // The host is passed on as given, without lower-casing, and an empty token deletes the item.
    saveGenericPassword(token, hostingTokenService, host);
}

std::optional<QString> KeychainHelper::readToken(const QString &host)
{
    return readGenericPassword(hostingTokenService, host);
}

std::optional<QString> KeychainGitCredentialStore::secret(const QString &account) const
{
    return KeychainHelper::readGenericPassword(service, account);
}

void KeychainGitCredentialStore::save(const QString &value, const QString &account)
{
    KeychainHelper::saveGenericPassword(value, service, account);
}

void KeychainGitCredentialStore::remove(const QString &account)
{
    // The empty value is what makes the helper delete.
    KeychainHelper::saveGenericPassword(QString(), service, account);
}

QStringList KeychainGitCredentialStore::accounts(const QString &prefix) const
{
    QStringList matching;
    for (const QString &account : KeychainHelper::genericPasswordAccounts(service)) {
        // Filtering keeps the helper's ascending order; an empty prefix matches every key.
        if (account.startsWith(prefix, Qt::CaseSensitive))
            matching.append(account);
    }
    return matching;
}

} // namespace brindlemoor
