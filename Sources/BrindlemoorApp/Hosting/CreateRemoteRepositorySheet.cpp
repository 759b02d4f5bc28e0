/*
 * Collects the details of a new repository and has `AccountsState` create it with the account's
 * service. `create()` sets `m_creating` and starts a request under `m_request`; `update()` then
 * derives the confirm button's text and state, and the busy look, from that flag. A failure clears
 * the flag and leaves the form open for another try, while success closes the sheet first and
 * announces the repository afterwards. The answer's callback holds a bare `this`, so both closing
 * and destruction cancel the request.
 */
#include "Hosting/CreateRemoteRepositorySheet.h"

#include "State/Accounts/AccountsState.h"

#include "Credentials/ServiceAccountAPI.h"
#include "Theme/SharedWidgets.h"
#include "Theme/MenuText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

CreateRemoteRepoSheet::CreateRemoteRepoSheet(AccountsState &accounts, const ServiceAccount &account,
                                             QWidget *parent)
    : ServiceSheetFrame(QStringLiteral("Create Repository on ") + displayName(account.provider), 450, parent),
      m_accounts(accounts), m_account(account)
{
    addHeadline(windowTitle())->setFont(viewFont(16, QFont::DemiBold));

    auto *colors = new ThemedTextColors(this);
    AccountFormGrid grid(this, *colors);
    const ServiceProviderKind kind = ServiceAccountAPI::effectiveAPIKind(account);
    // `m_project` stays null for other kinds of service, so the tab order and `create()` test it
    // before use.
    if (kind == ServiceProviderKind::azureDevOps || kind == ServiceProviderKind::azureDevOpsServer) {
        m_project = grid.field(QStringLiteral("Azure Project"), QStringLiteral("Project Name"));
        grid.addRow(QStringLiteral("Azure Project:"), m_project);
    }
    m_name = grid.field(QStringLiteral("Name"), QStringLiteral("my-new-repo"));
    grid.addRow(QStringLiteral("Name:"), m_name);
    m_description = grid.field(QStringLiteral("Description"), QStringLiteral("Optional description"));
    grid.addRow(QStringLiteral("Description:"), m_description);
    m_private = new QCheckBox(QStringLiteral("Private repository"), this);
    m_private->setAccessibleName(QStringLiteral("Private repository"));
    m_private->setChecked(true);
    grid.addRow(QStringLiteral("Visibility:"), m_private);
    column()->addLayout(grid.layout());

    addErrorLine();

    addButtons(QStringLiteral("Create && Clone"), [this] { create(); }, QStringLiteral("Creating the repository"));
    // Return must not create: the button has no key of its own.
    confirmButton()->setDefault(false);
    // Qt makes push buttons inside a QDialog auto-default, so clearing the default alone could
    // still let Return press this one.
    confirmButton()->setAutoDefault(false);
    tintProminentButton(confirmButton());
    connect(m_name, &QLineEdit::textChanged, this, &CreateRemoteRepoSheet::update);
    if (m_project)
        setTabOrder(m_project, m_name);
    // Each call links just two widgets; together they make the chain project (if there), name,
    // description, private, cancel, confirm.
    setTabOrder(m_name, m_description);
    setTabOrder(m_description, m_private);
    setTabOrder(m_private, cancelButton());
    setTabOrder(cancelButton(), confirmButton());
    // The name is still empty here, so the sheet opens with its confirm button disabled.
    update();
}

CreateRemoteRepoSheet::~CreateRemoteRepoSheet()
{
    m_request.cancel();
}

void CreateRemoteRepoSheet::closeEvent(QCloseEvent *event)
{
    m_request.cancel();
    ServiceSheetFrame::closeEvent(event);
}

void CreateRemoteRepoSheet::changeEvent(QEvent *event)
{
    ServiceSheetFrame::changeEvent(event);
    renderAfterThemeChange(*this, *event, [this] { tintProminentButton(confirmButton()); });
}

// Hides `QWidget::update()`: it sets widget states from `m_creating` and the name, so call it
// after changing the flag.
void CreateRemoteRepoSheet::update()
{
    confirmButton()->setEnabled(!m_creating && !trimmedFieldText(m_name).isEmpty());
    confirmButton()->setText(menuTitle(m_creating ? QStringLiteral("Creating…") : QStringLiteral("Create & Clone")));
    confirmButton()->setAccessibleName(m_creating ? QStringLiteral("Creating…") : QStringLiteral("Create & Clone"));
    setBusy(m_creating);
}

void CreateRemoteRepoSheet::create()
{
    // Holds the button's own conditions again; a second call while creating would replace the
    // `m_request` still in use. A name of spaces alone counts as empty.
    if (m_creating || trimmedFieldText(m_name).isEmpty())
        return;
    m_creating = true;
    clearError();
    update();
    m_request = TaskHandle::start();
    // Sent as typed: the service client trims the name itself.
    m_accounts.createRemoteRepository(
        m_account, m_name->text(), m_description->text(), m_private->isChecked(),
        m_project ? m_project->text() : QString(),
        [this](const EngineOutcome<RemoteServiceRepository> &outcome) {
            // Only reached while the sheet is open: closing it cancels the request.
            if (outcome.value) {
                close();
                emit created(*outcome.value);
                return;
            }
            // An outcome with neither value nor error also ends here: the form becomes usable
            // again without a message.
            m_creating = false;
            if (outcome.error)
                showError(*outcome.error);
            update();
        },
        m_request.token());
}

} // namespace brindlemoor
