#pragma once
// The colour schemes of the diff and text views: six built-in palettes, and the "default" choice
// that follows the system's light or dark appearance. Colours are "#RRGGBB" texts, unvalidated.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

namespace brindlemoor {

struct DiffThemePalette {
    QString id;
    QString name;
    bool isDark = false;
    QString backgroundHex;
    QString plainTextHex;
    QString invisibleHex;
    QString keywordHex;
    QString identifierHex;
    QString functionHex;
    QString numberHex;
    QString stringHex;
    QString symbolHex;
    QString commentHex;
    QString selectionHex;
    QString addedBgHex;
    QString deletedBgHex;

    static inline const QString automaticThemeId = QStringLiteral("default");
    static inline const QString automaticThemeName = QStringLiteral("Default (Automatic)");

    // In picker order; the second one, "default-dark", is the fallback of theme(id).
    [[nodiscard]] static const QList<DiffThemePalette> &builtInThemes();
    // The palette with exactly this id, else "default-dark" (also for "default": no appearance here).
    [[nodiscard]] static const DiffThemePalette &theme(const QString &id);
    // "default" and unknown ids follow the appearance: "default-dark" or "default-light".
    [[nodiscard]] static const DiffThemePalette &resolved(const QString &id, bool isDarkAppearance);
    // (id, name) pairs: the automatic choice first, then every built-in palette.
    [[nodiscard]] static QList<std::pair<QString, QString>> selectableThemes();

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static DiffThemePalette fromJson(const QJsonObject &object); // throws PreferencesCodingError

    friend bool operator==(const DiffThemePalette &, const DiffThemePalette &) = default;
};

} // namespace brindlemoor
