#pragma once
// Keeps the preferences record as one JSON text in the user defaults. Loading never fails: what
// cannot be read gives the defaults, and an undecodable record is first kept under a backup key.

#include "Platform/UserDefaults.h"
#include "Preferences/AppPreferences.h"

#include <optional>

namespace brindlemoor {

class AppPreferencesPersistence final {
public:
    static inline const QString key = QStringLiteral("de.brindlemoor.preferences.v1");
    // Where a stored record that no longer decodes is copied before the defaults take over, so
    // the user's settings can still be recovered by hand.
    static inline const QString backupKey = QStringLiteral("de.brindlemoor.preferences.v1.backup");

    // No suite name (what the application passes), or one that names no usable suite: the standard domain.
    explicit AppPreferencesPersistence(std::optional<QString> suiteName = std::nullopt);
    // Stores in the given defaults file.
    explicit AppPreferencesPersistence(UserDefaults defaults);

    [[nodiscard]] const std::optional<QString> &suiteName() const { return m_place.suiteName(); }

    [[nodiscard]] AppPreferences load() const;
    // Reports nothing; a record that cannot be encoded leaves the stored one in place.
    void save(const AppPreferences &preferences) const;

private:
    UserDefaultsPlace m_place;
};

} // namespace brindlemoor
