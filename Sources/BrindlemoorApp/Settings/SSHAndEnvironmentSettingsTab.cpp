/*
 * Builds a scrolling page with the SSH agent choice on top and the environment variables editor
 * below. Each control is bound to its preference by the helpers of SettingsForm, so the page keeps
 * no values of its own. The field for a custom socket is shown or hidden by the stored agent
 * choice, not by a signal from the picker.
 */
#include "Settings/SSHAndEnvironmentSettingsTab.h"

#include "Settings/EnvironmentVariablesEditor.h"
#include "Settings/SettingsForm.h"

#include "State/AppState.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brindlemoor {

SSHAndEnvironmentSettingsTab::SSHAndEnvironmentSettingsTab(AppState &state, QWidget *parent) : QScrollArea(parent)
{
    setAccessibleName(QStringLiteral("SSH & Environment"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setAccessibleName(QStringLiteral("SSH & Environment scroll bar"));
    horizontalScrollBar()->setAccessibleName(QStringLiteral("SSH & Environment horizontal scroll bar"));
    auto *page = new QWidget(this);
    QVBoxLayout *column = columnLayout(page, 0);

    auto *agent = new QWidget(page);
    QVBoxLayout *agentLayout = columnLayout(agent, 6);
    QComboBox *picker = preferenceChoice<SSHAgentOption>(
        state, QStringLiteral("SSH Agent"), &AppPreferences::sshAgent,
        {{QStringLiteral("System SSH Agent"), SSHAgentOption::system},
         {QStringLiteral("1Password SSH Agent"), SSHAgentOption::onePassword},
         {QStringLiteral("GnuPG Agent"), SSHAgentOption::gpgAgent},
         {QStringLiteral("GNOME Keyring"), SSHAgentOption::keyring},
         {QStringLiteral("Custom Socket Path"), SSHAgentOption::custom}},
        agent);
    agentLayout->addWidget(picker, 0, Qt::AlignLeft);
    // Needs its parent from the start: the visibility callback below may show it at once, and a
    // widget without a parent would open as a window of its own.
    QLineEdit *socket = preferenceLineEdit(state, QStringLiteral("Custom agent socket"), &AppPreferences::customSSHAgentSocket, agent);
    socket->setPlaceholderText(QStringLiteral("/path/to/agent.sock"));
    socket->setMinimumWidth(300);
    agentLayout->addWidget(socket);
    auto *note = new QLabel(QStringLiteral("Used for SSH remotes and SSH commit signing."), agent);
    note->setFont(viewFont(11));
    note->setForegroundRole(QPalette::PlaceholderText);
    agentLayout->addWidget(note);
    // Runs once now for the starting visibility, then after each preference change, including one
    // made elsewhere. Hiding the field leaves the stored socket path untouched, so it is back when
    // the custom choice is picked again.
    followPreferences(state, socket, [socket](const AppPreferences &preferences) {
        socket->setVisible(preferences.sshAgent == SSHAgentOption::custom);
    });

    auto *row = new QWidget(page);
    auto *rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(22, 14, 22, 14);
    // Moves the agent block into the row and limits it to 360 wide, which leaves room for the
    // socket field's minimum of 300.
    rowLayout->addWidget(prefFormRow(QStringLiteral("SSH Agent:"), agent, row));
    column->addWidget(row);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, page));
    column->addWidget(new EnvironmentVariablesEditor(state, page));
    column->addStretch(1);
    // Comes last because a scroll area expects the page to have its layout by then. The area owns
    // the page from here on.
    setWidget(page);
}

} // namespace brindlemoor
