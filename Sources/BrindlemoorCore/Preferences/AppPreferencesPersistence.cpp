/*
 * Loads and saves the settings record as JSON text under one key of the user defaults. Each call
 * opens the defaults anew, so no settings are cached between calls. Loading always yields a usable
 * record: when decoding fails, it copies the stored value to a backup key, logs the error and
 * returns the defaults.
 */
#include "Preferences/AppPreferencesPersistence.h"

#include "Platform/BrindlemoorLog.h"

namespace brindlemoor {

AppPreferencesPersistence::AppPreferencesPersistence(std::optional<QString> suiteName)
    : m_place(std::move(suiteName))
{
}

AppPreferencesPersistence::AppPreferencesPersistence(UserDefaults defaults) : m_place(defaults) {}

AppPreferences AppPreferencesPersistence::load() const
{
    UserDefaults defaults = m_place.open();
    // One read, so the backup is exactly the value that failed.
    const QVariant stored = defaults.value(key);
    // Text is what save writes; a byte array is accepted too. A missing value or another type
    // gives the defaults, with no backup or log entry.
    QByteArray data;
    if (stored.typeId() == QMetaType::QString)
        data = stored.toString().toUtf8();
    else if (stored.typeId() == QMetaType::QByteArray)
        data = stored.toByteArray();
    else
        return AppPreferences::makeDefault();
    try {
        return AppPreferences::fromJsonData(data);
    } catch (const PreferencesCodingError &error) {
        // The stored value stays where it is until the next save; the copy outlives that save.
        if (defaults.value(backupKey) != stored)
            defaults.setValue(backupKey, stored);
        BrindlemoorLog::ui().error(
            QStringLiteral("Stored preferences could not be decoded (%1); kept a copy under %2 and using the defaults"),
            {LogValue::publicValue(QString::fromUtf8(error.what())), LogValue::publicValue(backupKey)});
        return AppPreferences::makeDefault();
    }
}

void AppPreferencesPersistence::save(const AppPreferences &preferences) const
{
    QByteArray json;
    try {
        json = preferences.toJsonData();
    } catch (const PreferencesCodingError &) {
        // Nothing has been written yet, so the previously stored value remains.
        return;
    }
    m_place.open().setValue(key, QString::fromUtf8(json));
}

} // namespace brindlemoor
