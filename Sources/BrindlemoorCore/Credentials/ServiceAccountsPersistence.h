#pragma once
// Keeps all hosting-service accounts as one JSON array in the user defaults, shared by the
// application and the credential helper. A stored list that cannot be read in full is first copied
// under a backup key, so the next save cannot lose the accounts it held.

#include "Credentials/ServiceAccount.h"
#include "Platform/UserDefaults.h"

#include <QList>

#include <optional>

namespace brindlemoor {

class ServiceAccountsPersistence final {
public:
    static inline const QString key = QStringLiteral("de.brindlemoor.serviceAccounts.v1");
    static inline const QString backupKey = QStringLiteral("de.brindlemoor.serviceAccounts.v1.backup");

    // No suite, or one that names no usable suite: the standard domain.
    explicit ServiceAccountsPersistence(std::optional<QString> suiteName = std::nullopt);
    explicit ServiceAccountsPersistence(const UserDefaults &defaults);

    [[nodiscard]] const std::optional<QString> &suiteName() const { return m_place.suiteName(); }

    // Empty when nothing is stored or the list cannot be read. Accounts stored without an id get one
    // here, and the list is written back, so their tokens stay reachable under the same key.
    [[nodiscard]] QList<ServiceAccount> load() const;
    void save(const QList<ServiceAccount> &accounts) const;

private:
    UserDefaultsPlace m_place;
};

} // namespace brindlemoor
