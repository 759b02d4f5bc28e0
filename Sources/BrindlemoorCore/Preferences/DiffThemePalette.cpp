/*
 * Builds the six built-in colour palettes, finds them by id and converts a palette to and from
 * JSON. One table pairing member names with colour fields drives the filling of the palettes and
 * both JSON directions, so the three agree on names and order. Lookups hand out references or
 * pointers into a single static list. Unknown ids end at a default palette, while decoding reports
 * bad input by throwing.
 */
#include "Preferences/DiffThemePalette.h"

#include "Preferences/PreferencesCoding.h"

#include <array>

namespace brindlemoor {

namespace {

// The colour members in field order, after "id", "name" and "isDark".
using HexMember = QString DiffThemePalette::*;
// The row order is also the column order of the colour texts given to palette(). Moving a row
// without moving the same column in each built-in palette would swap colours with no compile
// error, as every colour is a plain text. The names are the stored JSON members.
const std::array<std::pair<const char *, HexMember>, 13> hexMembers{{
    {"backgroundHex", &DiffThemePalette::backgroundHex},
    {"plainTextHex", &DiffThemePalette::plainTextHex},
    {"invisibleHex", &DiffThemePalette::invisibleHex},
    {"keywordHex", &DiffThemePalette::keywordHex},
    {"identifierHex", &DiffThemePalette::identifierHex},
    {"functionHex", &DiffThemePalette::functionHex},
    {"numberHex", &DiffThemePalette::numberHex},
    {"stringHex", &DiffThemePalette::stringHex},
    {"symbolHex", &DiffThemePalette::symbolHex},
    {"commentHex", &DiffThemePalette::commentHex},
    {"selectionHex", &DiffThemePalette::selectionHex},
    {"addedBgHex", &DiffThemePalette::addedBgHex},
    {"deletedBgHex", &DiffThemePalette::deletedBgHex},
}};

// Matches hexes[i] to hexMembers[i], so index 0 fills backgroundHex and index 12 fills
// deletedBgHex. A list with fewer than 13 texts still compiles and leaves its last colours empty.
DiffThemePalette palette(const char *id, const char *name, bool isDark, const std::array<const char *, 13> &hexes)
{
    DiffThemePalette result;
    result.id = QString::fromLatin1(id);
    result.name = QString::fromLatin1(name);
    result.isDark = isDark;
    for (size_t index = 0; index < hexMembers.size(); ++index)
        result.*hexMembers[index].second = QString::fromLatin1(hexes[index]);
    return result;
}

// Exact, case-sensitive search. Null means no match and leaves the fallback to the caller, which
// differs between theme() and resolved().
const DiffThemePalette *findTheme(const QString &id)
{
    for (const DiffThemePalette &candidate : DiffThemePalette::builtInThemes()) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

} // namespace

// Filled on the first call and constant afterwards, so references to its elements stay valid for
// later callers.
const QList<DiffThemePalette> &DiffThemePalette::builtInThemes()
{
    // background, plain text, invisible, keyword, identifier, function, number, string, symbol,
    // comment, selection, added background, deleted background
    static const QList<DiffThemePalette> themes{
        palette("default-light", "Default (Light)", false,
                {"#FFFFFF", "#1F2328", "#8C959F", "#CF222E", "#0550AE", "#8250DF", "#0550AE", "#0A3069", "#953800",
                 "#6E7781", "#B6D7FF", "#DAFBE1", "#FFEBE9"}),
        palette("default-dark", "Default (Dark)", true,
                {"#1E1F22", "#E6EDF3", "#6E7681", "#FF7B72", "#79C0FF", "#D2A8FF", "#F2CC60", "#A5D6FF", "#FFA657",
                 "#8B949E", "#2E436E", "#1D3B28", "#442225"}),
        palette("monokai", "Monokai", true,
                {"#272822", "#F8F8F2", "#75715E", "#F92672", "#66D9EF", "#A6E22E", "#AE81FF", "#E6DB74", "#FD971F",
                 "#75715E", "#49483E", "#2A3E24", "#49232B"}),
        palette("solarized-dark", "Solarized (Dark)", true,
                {"#002B36", "#93A1A1", "#586E75", "#859900", "#268BD2", "#2AA198", "#D33682", "#2AA198", "#CB4B16",
                 "#586E75", "#073642", "#103D31", "#47252B"}),
        palette("solarized-light", "Solarized (Light)", false,
                {"#FDF6E3", "#586E75", "#93A1A1", "#859900", "#268BD2", "#2AA198", "#D33682", "#2AA198", "#CB4B16",
                 "#93A1A1", "#EEE8D5", "#E3F2D3", "#FBE3DF"}),
        palette("twilight", "Twilight", true,
                {"#141414", "#F8F8F8", "#5F5A60", "#CDA869", "#7587A6", "#9B703F", "#CF6A4C", "#8F9D6A", "#AC885B",
                 "#5F5A60", "#303440", "#1B3320", "#3D1D1F"}),
    };
    return themes;
}

const DiffThemePalette &DiffThemePalette::theme(const QString &id)
{
    if (const DiffThemePalette *found = findTheme(id))
        return *found;
    // The fallback is picked by position, so a palette inserted before "default-dark" would
    // silently become the fallback.
    return builtInThemes().at(1);
}

// A known id wins whatever the appearance: "monokai" stays dark under a light system.
const DiffThemePalette &DiffThemePalette::resolved(const QString &id, bool isDarkAppearance)
{
    // Keeps "default" reserved for the automatic choice, even if a palette with that id were
    // added.
    if (id != automaticThemeId) {
        if (const DiffThemePalette *found = findTheme(id))
            return *found;
    }
    // Both ids are in the built-in list, so the fallback inside theme() is not reached from here.
    return theme(isDarkAppearance ? QStringLiteral("default-dark") : QStringLiteral("default-light"));
}

// The automatic choice is no palette and has to be added by hand, giving seven pairs for six
// palettes.
QList<std::pair<QString, QString>> DiffThemePalette::selectableThemes()
{
    QList<std::pair<QString, QString>> choices{{automaticThemeId, automaticThemeName}};
    for (const DiffThemePalette &candidate : builtInThemes())
        choices.append({candidate.id, candidate.name});
    return choices;
}

// A colour added to hexMembers is written here and read in fromJson without further changes.
QJsonObject DiffThemePalette::toJson() const
{
    preferencescoding::MemberWriter writer;
    writer.write(QStringLiteral("id"), id);
    writer.write(QStringLiteral("name"), name);
    writer.write(QStringLiteral("isDark"), isDark);
    for (const auto &[member, field] : hexMembers)
        writer.write(QLatin1String(member), this->*field);
    return writer.object();
}

// The result is independent of the built-in list: it may carry a built-in id and yet have other
// colours.
DiffThemePalette DiffThemePalette::fromJson(const QJsonObject &object)
{
    const preferencescoding::RequiredMembers members(object);
    DiffThemePalette result;
    members.read(QStringLiteral("id"), result.id);
    members.read(QStringLiteral("name"), result.name);
    members.read(QStringLiteral("isDark"), result.isDark);
    for (const auto &[member, field] : hexMembers)
        members.read(QLatin1String(member), result.*field);
    return result;
}

} // namespace brindlemoor
