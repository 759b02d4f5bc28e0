#pragma once
// The user's keyring as generic-password items over the Secret Service (libsecret). An item is found
// by two attributes, its service and its account, so the accounts of one service can be listed.
// There is no file fallback: when no Secret Service answers, every call says so.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

struct KeychainLookup {
    std::optional<QByteArray> value; // absent: no such item
    std::optional<QString> failure; // set when the keyring could not be asked
};

struct KeychainListing {
    QStringList accounts; // in the order the Secret Service gave them
    std::optional<QString> failure;
};

class Keychain final {
public:
    Keychain() = delete;

    // The schema our items carry; other programs' items never match it.
    static constexpr const char *schemaName = "de.copperwillow.brindlemoor.GenericPassword";

    [[nodiscard]] static KeychainLookup read(const QString &service, const QString &account);
    // Adds the item, or replaces the value of the one with the same service and account. Returns the
    // failure, if any.
    [[nodiscard]] static std::optional<QString> store(const QString &service, const QString &account,
                                                      const QByteArray &value);
    // Removing an item that does not exist succeeds.
    [[nodiscard]] static std::optional<QString> remove(const QString &service, const QString &account);
    [[nodiscard]] static KeychainListing accounts(const QString &service);
};

} // namespace brindlemoor
