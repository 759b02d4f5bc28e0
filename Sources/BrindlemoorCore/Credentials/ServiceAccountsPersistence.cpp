/*
 * Loads and saves the account list as compact JSON text under one defaults key. Loading is all or
 * nothing: if the text does not parse, or one element does not decode, the raw text is copied to
 * the backup key and the caller gets an empty list. Both directions reopen the defaults through
 * m_place and share encode, so a list that load writes back after filling in ids has the same form
 * as one written by save.
 */
#include "Credentials/ServiceAccountsPersistence.h"

#include "Platform/BrindlemoorLog.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace brindlemoor {

namespace {

QByteArray encode(const QList<ServiceAccount> &accounts)
{
    QJsonArray array;
    for (const ServiceAccount &account : accounts)
        array.append(account.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

ServiceAccountsPersistence::ServiceAccountsPersistence(std::optional<QString> suiteName)
    : m_place(std::move(suiteName))
{
}

ServiceAccountsPersistence::ServiceAccountsPersistence(const UserDefaults &defaults) : m_place(defaults) {}

QList<ServiceAccount> ServiceAccountsPersistence::load() const
{
    UserDefaults defaults = m_place.open();
    const std::optional<QByteArray> data = defaults.data(key);
    if (!data)
        return {};

    QList<ServiceAccount> accounts;
    bool madeIds = false;
    bool readable = false;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isArray()) {
        readable = true;
        for (const QJsonValue &element : document.array()) {
            std::optional<ServiceAccount::Decoded> decoded;
            if (element.isObject())
                decoded = ServiceAccount::fromJson(element.toObject());
            // One bad element condemns the whole list. The accounts already appended are
            // discarded, because the unreadable branch below returns an empty list.
            if (!decoded) {
                readable = false;
                break;
            }
            madeIds = madeIds || decoded->idWasMissing;
            accounts.append(decoded->account);
        }
    }
    if (!readable) {
        const QString copy = QString::fromUtf8(*data);
        // Loading the same unreadable text again leaves the backup alone; a different unreadable
        // text replaces the earlier copy. The value under the main key is not touched here.
        if (defaults.string(backupKey) != copy)
            defaults.setValue(backupKey, copy);
        BrindlemoorLog::ui().error(
            QStringLiteral("Stored service accounts could not be read; kept a copy under %1"),
            {LogValue::publicValue(backupKey)});
        return {};
    }
    // A fresh id that is not stored would change on every read, and the account's token, kept under
    // that id, would never be found again.
    if (madeIds)
        defaults.setValue(key, QString::fromUtf8(encode(accounts)));
    return accounts;
}

void ServiceAccountsPersistence::save(const QList<ServiceAccount> &accounts) const
{
    m_place.open().setValue(key, QString::fromUtf8(encode(accounts)));
}

} // namespace brindlemoor
