#include "Safety/RepositoryTrustStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace brindlemoor {

namespace {

// Every store of the process takes this one lock, so two acceptances at the same moment, from two
// stores on one domain, both survive the read-modify-write.
std::mutex &storeMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString key()
{
    return QString::fromLatin1(RepositoryTrustStore::defaultsKey);
}

} // namespace

RepositoryTrustStore::RepositoryTrustStore(UserDefaults defaults) : m_defaults(std::move(defaults)) {}

QHash<QString, QString> RepositoryTrustStore::readEntries() const
{
    // Stored as JSON text; anything else, or an entry that is not text, reads as nothing stored.
    QHash<QString, QString> entries;
    const std::optional<QString> stored = m_defaults.string(key());
    if (!stored)
        return entries;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return entries;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return {};
        entries.insert(it.key(), it.value().toString());
    }
    return entries;
}

bool RepositoryTrustStore::isTrusted(const RepositoryTrustReport &report) const
{
    if (!report.requiresConfirmation())
        return true;
    if (report.couldNotBeChecked())
        return false;
    const QString fingerprint = report.trustFingerprint();
    const std::lock_guard lock(storeMutex());
    const QHash<QString, QString> entries = readEntries();
    const auto found = entries.constFind(report.directory);
    return found != entries.constEnd() && *found == fingerprint;
}

void RepositoryTrustStore::markTrusted(const RepositoryTrustReport &report)
{
    if (report.couldNotBeChecked())
        return;
    const QString fingerprint = report.trustFingerprint();
    const std::lock_guard lock(storeMutex());
    QHash<QString, QString> entries = readEntries();
    entries.insert(report.directory, fingerprint);
    QJsonObject object;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        object.insert(it.key(), it.value());
    m_defaults.setValue(key(), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace brindlemoor
