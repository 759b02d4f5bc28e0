#pragma once
// The Updates tab: the running version, a check on request (or the found version's download page),
// the channel, automatic checks and their interval, and what the last check said.

class QWidget;

namespace brindlemoor {

class AppState;

[[nodiscard]] QWidget *makeUpdatesSettingsTab(AppState &state, QWidget *parent);

} // namespace brindlemoor
