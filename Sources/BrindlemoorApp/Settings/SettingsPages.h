#pragma once
// What the settings window shows for each tab: the tab's one view, or its sections under a
// segmented control. Each view is built with the window's state.

#include "Settings/SettingsTab.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace brindlemoor {

class AppState;

struct SettingsSection {
    QString title;
    std::function<QWidget *(AppState &state, QWidget *parent)> make;
};

// One entry for a tab without sections (its title is the tab's), several for a tab with them.
[[nodiscard]] QList<SettingsSection> settingsSections(SettingsTab tab);
// The tab's content: its one view, or a segmented control over its sections.
[[nodiscard]] QWidget *makeSettingsTabContent(SettingsTab tab, AppState &state, QWidget *parent);

} // namespace brindlemoor
