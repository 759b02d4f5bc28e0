#pragma once
// The "Templates" section of the Editor & Diff tab: the commit message templates the composer
// offers, added, edited (written on Save), removed and made the default.

class QWidget;

namespace brindlemoor {

class AppState;

[[nodiscard]] QWidget *makeTemplatesSettingsTab(AppState &state, QWidget *parent);

} // namespace brindlemoor
