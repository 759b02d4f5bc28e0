/*
 * Moves secret values between the variables and the keyring, with isSecret deciding by the name
 * alone for the other functions. withoutSecretValues empties those values, and read looks up just
 * the secret variables whose value is empty.
 */
#include "State/EnvironmentSecrets.h"

#include "Credentials/KeychainHelper.h"
#include "System/SystemEnvironmentHelper.h"

#include <QSet>

namespace brindlemoor::EnvironmentSecrets {

namespace {

QString accountOf(const CustomEnvVar &variable)
{
    // Keyed by id, so renaming a variable keeps its item. Changing this text form would orphan the
    // stored items.
    return variable.id.toString(QUuid::WithoutBraces);
}

} // namespace

bool isSecret(const CustomEnvVar &variable)
{
    return SystemEnvironmentHelper::isSensitiveEnvironmentName(variable.key);
}

AppPreferences withoutSecretValues(AppPreferences preferences)
{
    for (CustomEnvVar &variable : preferences.customEnvironmentVariables) {
        if (isSecret(variable))
            variable.value.clear();
    }
    return preferences;
}

void store(const QString &service, const QList<CustomEnvVar> &variables)
{
    QSet<QString> kept;
    for (const CustomEnvVar &variable : variables) {
        if (!isSecret(variable))
            continue;
        // An empty value removes the item.
        KeychainHelper::saveGenericPassword(variable.value, service, accountOf(variable));
        if (!variable.value.isEmpty())
            kept.insert(accountOf(variable));
    }
    // With items A and B stored and only A still a secret variable, B is removed here. This also
    // covers a variable renamed to something not secret.
    for (const QString &account : KeychainHelper::genericPasswordAccounts(service)) {
        if (!kept.contains(account))
            KeychainHelper::saveGenericPassword(QString(), service, account);
    }
}

QHash<QUuid, QString> read(const QString &service, const QList<CustomEnvVar> &variables)
{
    QHash<QUuid, QString> values;
    for (const CustomEnvVar &variable : variables) {
        // A value already present wins over the keyring's.
        if (!isSecret(variable) || !variable.value.isEmpty())
            continue;
        if (const std::optional<QString> value = KeychainHelper::readGenericPassword(service, accountOf(variable)))
            values.insert(variable.id, *value);
    }
    return values;
}

} // namespace brindlemoor::EnvironmentSecrets
