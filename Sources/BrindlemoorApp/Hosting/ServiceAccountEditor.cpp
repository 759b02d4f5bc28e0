/*
 * Edits one hosting account in a form, saves it, and tests the connection by loading the account
 * again. loadFields copies m_account into the widgets; saveAndTest goes the other way and hands a
 * copy built from the widgets to AccountsState. The outcome arrives in two steps: the save
 * callback starts a refresh and sets m_awaitingLoad, then the state observer calls concludeTest,
 * which reads the result from the shared state. m_running holds the number of the run whose answer
 * still counts, or 0 for none, so reloading the form drops a late answer.
 */
#include "Hosting/ServiceAccountEditor.h"

#include "Hosting/ServiceAccountForm.h"
#include "State/Accounts/AccountsState.h"
#include "Support/Confirmer.h"
#include "Support/StateObserver.h"

#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

ServiceAccountEditorView::ServiceAccountEditorView(AccountsState &accounts, std::shared_ptr<Confirmer> confirmer,
                                                   const ServiceAccount &account, QWidget *parent)
    : QScrollArea(parent), m_accounts(accounts), m_confirmer(std::move(confirmer)), m_account(account)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(QStringLiteral("Account"));
    auto *content = new QWidget(this);
    content->setAccessibleName(QStringLiteral("Account Credentials & Connection"));
    auto *column = columnLayout(content, 14, {28, 28, 28, 28});
    // Must exist before buildFields, which hands it to the grid by reference; showBanner uses it
    // too.
    m_colors = new ThemedTextColors(this);

    auto *title = new QLabel(QStringLiteral("Account Credentials & Connection"), content);
    title->setTextFormat(Qt::PlainText);
    title->setFont(viewFont(15, QFont::DemiBold));
    column->addWidget(title);

    buildFields(account, content);
    column->addLayout(m_grid->layout());

    column->addSpacing(8);
    column->addLayout(buildActions(content));
    column->addStretch(1);
    content->setMaximumWidth(640);
    setWidget(content);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidgetResizable(true);

    connect(m_host, &QLineEdit::textChanged, this, &ServiceAccountEditorView::updateOrganizationRow);
    connect(m_save, &QPushButton::clicked, this, &ServiceAccountEditorView::saveAndTest);
    connect(m_delete, &QPushButton::clicked, this, &ServiceAccountEditorView::confirmDeletion);
    // The loading ids tell when the tested load has ended, the account list tells when the account
    // was deleted meanwhile. Notifications outside a test fall through, because concludeTest
    // checks m_awaitingLoad first.
    new StateObserver(&m_accounts, {AccountsKey::loadingServiceAccountIds, AccountsKey::serviceAccounts},
                      [this] { concludeTest(); }, this);
    applyThemeColors();
    loadFields();
}

// The grid of the account's fields, each with its label.
void ServiceAccountEditorView::buildFields(const ServiceAccount &account, QWidget *content)
{
    m_grid = std::make_unique<AccountFormGrid>(content, *m_colors);
    m_provider = new QLabel(displayName(account.provider), content);
    m_provider->setTextFormat(Qt::PlainText);
    m_provider->setFont(viewFont(13, QFont::Medium));
    m_provider->setAccessibleName(QStringLiteral("Provider"));
    m_grid->addRow(QStringLiteral("Provider:"), m_provider);
    m_host = m_grid->field(QStringLiteral("Host"), QStringLiteral("e.g. github.com or gitlab.com"));
    m_grid->addRow(QStringLiteral("Host:"), m_host);
    m_organization = m_grid->field(QStringLiteral("Organization / Workspace"), QStringLiteral("e.g. my-azure-org"));
    // Read before the row is added, when the row count is still the index the new row will take.
    // updateOrganizationRow needs that index to show and hide the label together with the field.
    m_organizationRow = m_grid->layout()->rowCount();
    m_grid->addRow(QStringLiteral("Organization / Workspace:"), m_organization);
    m_username = m_grid->field(QStringLiteral("Username"), QStringLiteral("Username"));
    m_grid->addRow(QStringLiteral("Username:"), m_username);
    m_displayName = m_grid->field(QStringLiteral("Display Name"), QStringLiteral("Optional label"));
    m_grid->addRow(QStringLiteral("Display Name:"), m_displayName);
    m_protocol = new CloneProtocolPicker(160, content);
    m_grid->addRow(QStringLiteral("Clone Protocol:"), m_protocol, Qt::AlignLeft);
    m_token = m_grid->field(QStringLiteral("Personal Access Token"), QStringLiteral("Stored securely in the keyring"),
                            true);
    m_grid->addRow(QStringLiteral("Personal Access Token:"), m_token);
}

// "Save & Test Connection", "Delete Account", the busy indicator and the result banner.
QLayout *ServiceAccountEditorView::buildActions(QWidget *content)
{
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    // A button text needs "&&" to show one ampersand, since a single one marks a shortcut key. The
    // accessible name has no such rule and takes a plain "&".
    m_save = new QPushButton(QStringLiteral("Save && Test Connection"), content);
    m_save->setAccessibleName(QStringLiteral("Save & Test Connection"));
    // Without this, Return in a text field could press the button when the view sits in a dialog.
    m_save->setAutoDefault(false);
    m_delete = new QPushButton(QStringLiteral("Delete Account"), content);
    m_delete->setAccessibleName(QStringLiteral("Delete Account"));
    m_delete->setAutoDefault(false);
    m_busy = new BusyIndicator(16, content);
    m_busy->setAccessibleName(QStringLiteral("Testing the connection"));
    m_busy->hide();
    m_banner = new QLabel(content);
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setWordWrap(true);
    m_banner->setFont(viewFont(12));
    m_banner->setMinimumWidth(140);
    m_banner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_banner->hide();
    // The buttons keep their natural width; without a banner the row's rest stays empty.
    m_save->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_delete->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    actions->addWidget(m_save, 0, Qt::AlignVCenter);
    actions->addWidget(m_delete, 0, Qt::AlignVCenter);
    actions->addWidget(m_busy, 0, Qt::AlignVCenter);
    actions->addWidget(m_banner, 1, Qt::AlignVCenter);
    actions->addStretch(0);
    return actions;
}

// Defined here, where AccountFormGrid is a complete type, as the unique_ptr in m_grid needs to
// delete it.
ServiceAccountEditorView::~ServiceAccountEditorView() = default;

// Only a different id refills the form. An update of the same account replaces m_account but
// leaves what the user is typing, and a running test, alone.
void ServiceAccountEditorView::setAccount(const ServiceAccount &account)
{
    const bool another = account.id != m_account.id;
    m_account = account;
    if (another)
        loadFields();
}

bool ServiceAccountEditorView::isOrganizationRowShown() const
{
    // isHidden reports the field's own flag, so the answer also holds while the whole view is off
    // screen, where isVisible would be false.
    return !m_organization->isHidden();
}

QString ServiceAccountEditorView::bannerText() const
{
    return m_banner->isHidden() ? QString() : m_banner->text();
}

void ServiceAccountEditorView::loadFields()
{
    // A run still going belongs to the account shown before.
    m_running = 0;
    m_awaitingLoad = false;
    m_busy->hide();
    m_provider->setText(displayName(m_account.provider));
    m_host->setText(m_account.host);
    m_username->setText(m_account.username);
    m_organization->setText(m_account.organization);
    m_displayName->setText(m_account.displayName);
    m_protocol->setValue(m_account.cloneProtocol);
    // The stored token is never read back.
    m_token->clear();
    m_banner->hide();
    m_banner->clear();
    // Called directly because setText emits textChanged only when the text differs: two accounts
    // with the same host but different providers would otherwise keep the previous row state.
    updateOrganizationRow();
}

void ServiceAccountEditorView::updateOrganizationRow()
{
    // The provider decides first; otherwise the host as typed does, in any letter case. Typing
    // "Dev.Azure.com" brings the row up at the "e" that completes "azure", and deleting that
    // letter hides it again.
    const bool shown = usesOrganizationField(m_account.provider)
        || m_host->text().toLower().contains(QStringLiteral("azure"));
    m_grid->setRowVisible(m_organizationRow, shown);
}

void ServiceAccountEditorView::saveAndTest()
{
    // Starting from m_account carries over the values the form has no input for, such as the id
    // and the provider. m_account itself stays unchanged until setAccount brings a new one.
    ServiceAccount copy = m_account;
    copy.host = trimmedFieldText(m_host);
    copy.username = trimmedFieldText(m_username);
    copy.organization = trimmedFieldText(m_organization);
    copy.displayName = trimmedFieldText(m_displayName);
    copy.cloneProtocol = m_protocol->value();
    const QString token = m_token->text();
    // Each press gets a new number. If run 4 is still saving when run 5 starts, m_running is 5 and
    // the answer to 4 is ignored.
    const quint64 run = ++m_generation;
    m_running = run;
    // A load left over from an earlier run must not conclude this one before its save has been
    // answered.
    m_awaitingLoad = false;
    m_busy->show();
    // The save may answer after the view is gone, so the callback checks this pointer before it
    // touches a member.
    QPointer<ServiceAccountEditorView> self(this);
    m_accounts.saveServiceAccount(
        copy, token.isEmpty() ? std::nullopt : std::optional<QString>(token),
        [self, run, copy](const std::optional<QString> &error) {
            if (!self || self->m_running != run)
                return;
            if (error) {
                self->showBanner(*error, false);
                return;
            }
            // Any newer load of the account stands for this test: the last one to end decides.
            self->m_accounts.refreshServiceAccount(copy);
            // Set after the refresh call returns, so a notification delivered during that call
            // does not reach a verdict.
            self->m_awaitingLoad = true;
        });
}

void ServiceAccountEditorView::concludeTest()
{
    // A test ends once its account is no longer among the loading ids. m_account is still the
    // tested account here, since switching to another one clears m_awaitingLoad through
    // loadFields.
    if (!m_awaitingLoad || m_accounts.loadingServiceAccountIds->contains(m_account.id))
        return;
    m_awaitingLoad = false;
    const auto &accounts = m_accounts.serviceAccounts.get();
    if (std::none_of(accounts.cbegin(), accounts.cend(),
                     [this](const ServiceAccount &account) { return account.id == m_account.id; })) {
        // Deleted meanwhile: there is nothing left to report on.
        m_running = 0;
        m_busy->hide();
        return;
    }
    // An entry for this account means the load failed, and its text becomes the banner. No entry
    // counts as success, and only then is saved() emitted; a save whose test fails does not emit
    // it.
    if (const auto error = m_accounts.serviceErrorsByAccount->constFind(m_account.id);
        error != m_accounts.serviceErrorsByAccount->constEnd()) {
        showBanner(*error, false);
        return;
    }
    showBanner(QStringLiteral("Connected successfully!"), true);
    emit saved();
}

// Ends the run as well as reporting it: failed saves, failed loads and successes all come through
// here, which is why the busy indicator stops in this one place.
void ServiceAccountEditorView::showBanner(const QString &text, bool succeeded)
{
    m_running = 0;
    m_busy->hide();
    m_bannerSucceeded = succeeded;
    m_banner->setText(text);
    m_banner->show();
    // Passes which colour to use, not its current value, as a pointer to a ViewColors member.
    m_colors->set(m_banner, succeeded ? &ViewColors::green : &ViewColors::orange);
}

void ServiceAccountEditorView::confirmDeletion()
{
    // A deletion cannot be taken back, so Return keeps the account.
    Alert alert = proceedOrCancel(QStringLiteral("Delete Account"), ReturnKey::cancels);
    alert.message = QStringLiteral("Delete account '") + m_account.effectiveTitle() + QStringLiteral("'?");
    alert.informativeText =
        QStringLiteral("This removes the account and deletes its Personal Access Token from the keyring.");
    // The answer needs only the state and the id, not this view. Taking the id now means the
    // account named in the question is the one deleted, even if the editor has moved to another
    // account by then.
    QPointer<AccountsState> accounts(&m_accounts);
    const QUuid id = m_account.id;
    m_confirmer->present(alert, [accounts, id](int button) {
        if (accounts && button == 0)
            accounts->deleteServiceAccount(id);
    });
}

void ServiceAccountEditorView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // A window shown again (restored, back on its desktop) is no new visit of the tab.
    if (event->spontaneous())
        return;
    // The constructor has already filled the form for the first showing. Each later visit starts
    // again from m_account, which discards unsaved edits, a typed token, the old banner and a test
    // still running.
    if (m_shownBefore)
        loadFields();
    m_shownBefore = true;
}

void ServiceAccountEditorView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    renderAfterThemeChange(*this, *event, [this] { applyThemeColors(); });
}

void ServiceAccountEditorView::applyThemeColors()
{
    const ViewColors colors = ViewColors::from(palette());
    tintProminentButton(m_save);
    // Changes one role on a copy of the button's own palette, so its other colours stay as they
    // are.
    QPalette destructive = m_delete->palette();
    destructive.setColor(QPalette::ButtonText, colors.destructiveText);
    m_delete->setPalette(destructive);
}

} // namespace brindlemoor
