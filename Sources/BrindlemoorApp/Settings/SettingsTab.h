#pragma once
// The settings window's seven tabs, in toolbar order, with their titles, short labels and symbols.

#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

enum class SettingsTab { general, appearance, git, editor, keybindings, ai, updates };

struct SettingsTabInfo {
    SettingsTab tab;
    QString id;
    QString title;
    QString toolbarLabel;
    QString symbolName;
};

[[nodiscard]] const QList<SettingsTabInfo> &allSettingsTabs();
[[nodiscard]] const SettingsTabInfo &settingsTabInfo(SettingsTab tab);
// "settings.tab." followed by the tab's id.
[[nodiscard]] QString toolbarIdentifier(SettingsTab tab);
// Exactly the ids of the table; anything else is no tab.
[[nodiscard]] std::optional<SettingsTab> settingsTabFromRawValue(const QString &raw);

} // namespace brindlemoor
