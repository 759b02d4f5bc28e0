#pragma once
// The custom environment variables whose names say they hold a secret (a token, a password, a key):
// their values live in the keyring under the variable's id, and the preferences file keeps their
// names only.

#include "Preferences/AppPreferences.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace brindlemoor::EnvironmentSecrets {

inline const QString defaultService = QStringLiteral("de.copperwillow.brindlemoor.environment");

[[nodiscard]] bool isSecret(const CustomEnvVar &variable);
// The preferences as the file gets them: every secret variable without its value.
[[nodiscard]] AppPreferences withoutSecretValues(AppPreferences preferences);
// Makes the keyring hold exactly the values of the secret variables among `variables` under
// `service`, each under its id: an item no such variable has any more goes. Throws KeychainError.
void store(const QString &service, const QList<CustomEnvVar> &variables);
// The values the keyring holds for the secret variables among `variables` that have none, by id.
// Throws KeychainError.
[[nodiscard]] QHash<QUuid, QString> read(const QString &service, const QList<CustomEnvVar> &variables);

} // namespace brindlemoor::EnvironmentSecrets
