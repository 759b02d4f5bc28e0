#pragma once
// The "SSH & Environment" section: which SSH agent's socket git and ssh are given, then the
// environment variables editor.

#include <QScrollArea>

namespace brindlemoor {

class AppState;

class SSHAndEnvironmentSettingsTab final : public QScrollArea {
    Q_OBJECT
public:
    SSHAndEnvironmentSettingsTab(AppState &state, QWidget *parent = nullptr);
};

} // namespace brindlemoor
