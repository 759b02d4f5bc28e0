#include "MainWindow/MainWindowController.h"

#include "State/AppState.h"
#include "Support/StateObserver.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

namespace brindlemoor {

MainWindowController::MainWindowController(AppState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    auto *layout = new QVBoxLayout(this);
    m_modeLabel = new QLabel(this);
    m_modeLabel->setTextFormat(Qt::PlainText);
    m_modeLabel->setAlignment(Qt::AlignCenter);
    m_modeLabel->setAccessibleName(QStringLiteral("Workspace"));
    m_statusLabel = new QLabel(this);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setAccessibleName(QStringLiteral("Status"));
    layout->addWidget(m_modeLabel, 1);
    layout->addWidget(m_statusLabel);

    m_observer = new StateObserver(
        state, {StateKey::appMode, StateKey::status, StateKey::statusMessage, StateKey::lastError},
        [this] {
            updateActiveModeAndSectionUI();
            reloadStatusBarUI();
        },
        this);
    wireCallbacks();
    updateActiveModeAndSectionUI();
    reloadStatusBarUI();
}

MainWindowController::~MainWindowController() = default;

void MainWindowController::wireCallbacks()
{
    const QPointer<MainWindowController> self(this);
    auto weakly = [self](void (MainWindowController::*reload)()) {
        return [self, reload] {
            if (self)
                (self.data()->*reload)();
        };
    };
    m_state->onModeDidChange = weakly(&MainWindowController::updateActiveModeAndSectionUI);
    m_state->onStatusBarDidChange = weakly(&MainWindowController::reloadStatusBarUI);
    m_state->onCommitInspectorDidChange = weakly(&MainWindowController::reloadStatusBarUI);
}

bool MainWindowController::validateMenuItem(QAction *item, const QByteArray &actionName)
{
    if (actionName == "toggleWorkspaceSidebarAction") {
        item->setText(m_workspaceSidebarCollapsed ? QStringLiteral("Show Sidebar") : QStringLiteral("Hide Sidebar"));
        return m_state->appMode.get() == AppViewMode::repositoryWorkspace;
    }
    return true;
}

QString MainWindowController::tabTitle() const
{
    switch (m_state->appMode.get()) {
    case AppViewMode::repositoriesHome:
        return QStringLiteral("Repositories");
    case AppViewMode::servicesHub:
        return QStringLiteral("Services & Accounts");
    case AppViewMode::repositoryWorkspace:
        break;
    }
    const auto &status = m_state->status.get();
    return status && status->branchName ? *status->branchName : QStringLiteral("Repository");
}

void MainWindowController::checkForUpdatesAction() {}

void MainWindowController::showRepositoriesHomeAction()
{
    m_state->appMode = AppViewMode::repositoriesHome;
    updateActiveModeAndSectionUI();
}

void MainWindowController::toggleWorkspaceSidebarAction()
{
    m_workspaceSidebarCollapsed = !m_workspaceSidebarCollapsed;
}

void MainWindowController::toggleTranscriptAction()
{
    m_state->isTranscriptVisible = !m_state->isTranscriptVisible.get();
}

void MainWindowController::updateActiveModeAndSectionUI()
{
    m_modeLabel->setText(tabTitle());
    emit tabTitleChanged();
}

void MainWindowController::reloadStatusBarUI()
{
    const std::optional<QString> &error = m_state->lastError.get();
    m_statusLabel->setText(error ? *error : m_state->statusMessage.get());
}

} // namespace brindlemoor
