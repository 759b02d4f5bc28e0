#include "Settings/SettingsTab.h"

namespace brindlemoor {

const QList<SettingsTabInfo> &allSettingsTabs()
{
    static const QList<SettingsTabInfo> tabs{
        {SettingsTab::general, QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("General"),
         QStringLiteral("gearshape")},
        {SettingsTab::appearance, QStringLiteral("appearance"), QStringLiteral("Appearance & Themes"),
         QStringLiteral("Appearance"), QStringLiteral("paintpalette")},
        {SettingsTab::git, QStringLiteral("git"), QStringLiteral("Git & Profiles"), QStringLiteral("Git"),
         QStringLiteral("arrow.triangle.branch")},
        {SettingsTab::editor, QStringLiteral("editor"), QStringLiteral("Editor & Diff"), QStringLiteral("Editor"),
         QStringLiteral("square.and.pencil")},
        {SettingsTab::keybindings, QStringLiteral("keybindings"), QStringLiteral("Keybindings"),
         QStringLiteral("Keybindings"), QStringLiteral("keyboard")},
        {SettingsTab::ai, QStringLiteral("ai"), QStringLiteral("AI"), QStringLiteral("AI"), QStringLiteral("sparkles")},
        {SettingsTab::updates, QStringLiteral("updates"), QStringLiteral("Updates"), QStringLiteral("Updates"),
         QStringLiteral("arrow.down.circle")},
    };
    return tabs;
}

const SettingsTabInfo &settingsTabInfo(SettingsTab tab)
{
    return allSettingsTabs().at(static_cast<int>(tab));
}

QString toolbarIdentifier(SettingsTab tab)
{
    return QStringLiteral("settings.tab.") + settingsTabInfo(tab).id;
}

std::optional<SettingsTab> settingsTabFromRawValue(const QString &raw)
{
    for (const SettingsTabInfo &info : allSettingsTabs())
        if (info.id == raw)
            return info.tab;
    return std::nullopt;
}

} // namespace brindlemoor
