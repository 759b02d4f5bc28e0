#include "Settings/SettingsPages.h"

#include "Settings/AISettingsTab.h"
#include "Settings/AppearanceSettingsTab.h"
#include "Settings/EditorSettingsTab.h"
#include "Settings/GeneralSettingsTab.h"
#include "Settings/GitConfigSettingsTab.h"
#include "Settings/KeybindingsSettingsTab.h"
#include "Settings/RepositoryIndexSettingsTab.h"
#include "Settings/SSHAndEnvironmentSettingsTab.h"
#include "Settings/SettingsForm.h"
#include "Settings/TemplatesSettingsTab.h"
#include "Settings/UpdatesSettingsTab.h"
#include "Settings/UserProfilesSettingsTab.h"

namespace brindlemoor {

QList<SettingsSection> settingsSections(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return {{QStringLiteral("General"), makeGeneralSettingsTab},
                {QStringLiteral("Repository Index"), makeRepositoryIndexSettingsTab}};
    case SettingsTab::appearance:
        return {{settingsTabInfo(tab).title, makeAppearanceSettingsTab}};
    case SettingsTab::git:
        return {{QStringLiteral("Git Config"),
                 [](AppState &state, QWidget *parent) -> QWidget * { return new GitConfigSettingsTab(state, parent); }},
                {QStringLiteral("User Profiles"),
                 [](AppState &state, QWidget *parent) -> QWidget * { return new UserProfilesSettingsTab(state, parent); }},
                {QStringLiteral("SSH & Environment"),
                 [](AppState &state, QWidget *parent) -> QWidget * { return new SSHAndEnvironmentSettingsTab(state, parent); }}};
    case SettingsTab::editor:
        return {{QStringLiteral("Commit Editor"), makeEditorSettingsTab},
                {QStringLiteral("Diff & Text"), makeTextSettingsTab},
                {QStringLiteral("Templates"), makeTemplatesSettingsTab}};
    case SettingsTab::keybindings:
        return {{settingsTabInfo(tab).title, makeKeybindingsSettingsTab}};
    case SettingsTab::ai:
        return {{settingsTabInfo(tab).title, makeAISettingsTab}};
    case SettingsTab::updates:
        return {{settingsTabInfo(tab).title, makeUpdatesSettingsTab}};
    }
    return {};
}

QWidget *makeSettingsTabContent(SettingsTab tab, AppState &state, QWidget *parent)
{
    const QList<SettingsSection> sections = settingsSections(tab);
    if (sections.size() == 1)
        return sections.first().make(state, parent);
    QStringList titles;
    for (const SettingsSection &section : sections)
        titles.append(section.title);
    return new SettingsSubTabContainer(
        titles,
        [&state, sections](int index, QWidget *host) {
            return sections.at(qBound(0, index, int(sections.size()) - 1)).make(state, host);
        },
        parent);
}

} // namespace brindlemoor
