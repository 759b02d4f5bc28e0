/*
 * Collects the details of a new hosting account, keeps the confirm button in step with them, and
 * hands the finished account to AccountsState to be saved. The constructor builds the fields and
 * then runs applyThemeColors() and update() once; later edits of the host or user name lead back
 * to update(). add() turns the fields into a ServiceAccount and starts the save, whose callback
 * either shows the error and lets the user try again, or emits created and closes the sheet.
 * m_saving ties these steps together: while it is set the button is off and add() returns at once.
 */
#include "Hosting/AddServiceAccountSheet.h"

#include "State/Accounts/AccountsState.h"

#include "Theme/SharedWidgets.h"
#include "Theme/WindowIcons.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

QString addAccountOrganizationPlaceholder(ServiceProviderKind provider)
{
    return provider == ServiceProviderKind::azureDevOps ? QStringLiteral("e.g. contoso (dev.azure.com/contoso)")
                                                        : QStringLiteral("Optional");
}

} // namespace

AddServiceAccountSheet::AddServiceAccountSheet(AccountsState &accounts, ServiceProviderKind provider, QWidget *parent)
    : ServiceSheetFrame(QStringLiteral("Add ") + displayName(provider) + QStringLiteral(" Account"), 480, parent),
      m_accounts(accounts), m_provider(provider), m_defaultHost(defaultHost(provider))
{
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(22, 22);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *title = new ElidedLabel(Qt::ElideMiddle, this);
    title->setFont(viewFont(16, QFont::DemiBold));
    title->setText(windowTitle());
    title->setAccessibleName(windowTitle());
    colorText(title, &ViewColors::primaryText);
    header->addWidget(title, 1, Qt::AlignVCenter);
    column()->addLayout(header);

    auto *colors = new ThemedTextColors(this);
    // The grid helper lives only as long as this constructor; the layout it builds is handed to
    // column() below.
    AccountFormGrid grid(this, *colors);
    // A kind without a default host gets an example as placeholder and starts with an empty field,
    // so the button stays off until a host is typed.
    m_fields.host = grid.field(QStringLiteral("Server Host"),
                               m_defaultHost.isEmpty() ? QStringLiteral("git.company.internal") : m_defaultHost);
    // The public host stands in the field, ready to be changed.
    m_fields.host->setText(m_defaultHost);
    grid.addRow(QStringLiteral("Server Host:"), m_fields.host);
    // For other kinds m_fields.organization stays null, which add() has to test before reading it.
    if (usesOrganizationField(provider)) {
        const bool workspace = provider == ServiceProviderKind::bitbucket;
        m_fields.organization = grid.field(workspace ? QStringLiteral("Workspace") : QStringLiteral("Organization"),
                                           addAccountOrganizationPlaceholder(provider));
        grid.addRow(workspace ? QStringLiteral("Workspace:") : QStringLiteral("Organization:"), m_fields.organization);
    }
    m_fields.username = grid.field(QStringLiteral("Username"), QStringLiteral("Your handle / username"));
    grid.addRow(QStringLiteral("Username:"), m_fields.username);
    m_fields.token =
        grid.field(QStringLiteral("Access Token (PAT)"), QStringLiteral("Stored securely in the keyring"), true);
    grid.addRow(QStringLiteral("Access Token (PAT):"), m_fields.token);
    m_fields.protocol = new CloneProtocolPicker(150, this);
    grid.addRow(QStringLiteral("Clone Protocol:"), m_fields.protocol, Qt::AlignLeft);
    column()->addLayout(grid.layout());

    addErrorLine();

    column()->addSpacing(6);
    addButtons(QStringLiteral("Add Account"), [this] { add(); }, QStringLiteral("Saving the account"));
    // Connected after the host was prefilled and the buttons were added, so no edit signal reaches
    // update() while there is no confirm button to set.
    connect(m_fields.host, &QLineEdit::textChanged, this, &AddServiceAccountSheet::update);
    connect(m_fields.username, &QLineEdit::textChanged, this, &AddServiceAccountSheet::update);
    applyThemeColors();
    update();
}

void AddServiceAccountSheet::changeEvent(QEvent *event)
{
    ServiceSheetFrame::changeEvent(event);
    renderAfterThemeChange(*this, *event, [this] { applyThemeColors(); });
}

// The pixmap has the accent colour and the pixel ratio drawn into it, so a new palette needs a new
// pixmap, not just a repaint.
void AddServiceAccountSheet::applyThemeColors()
{
    const ViewColors colors = ViewColors::from(palette());
    // Kinds without a bundled drawing show the title alone.
    m_icon->setVisible(hasWindowSymbol(symbolName(m_provider)));
    m_icon->setPixmap(windowSymbolPixmap(symbolName(m_provider), colors.accent, 20, devicePixelRatioF()));
    tintProminentButton(confirmButton());
}

// Hides QWidget::update(): a call on this class sets the button and the busy state and asks for no
// repaint.
void AddServiceAccountSheet::update()
{
    // Trimmed, so that a host of spaces counts as none: an account must know its server.
    const bool hasHost = !trimmedFieldText(m_fields.host).isEmpty() || !m_defaultHost.isEmpty();
    // With a default host the field may be cleared, since add() then falls back to that default.
    // Without one, a field of three spaces trims to nothing and the button goes off.
    confirmButton()->setEnabled(hasHost && !m_saving);
    setBusy(m_saving);
}

void AddServiceAccountSheet::add()
{
    // Testing the button as well holds every caller of add() to the host rule that update()
    // applies.
    if (m_saving || !confirmButton()->isEnabled())
        return;
    const QString typedHost = trimmedFieldText(m_fields.host);
    // Each attempt makes a new id and creation time, so a retry after a failed save does not reuse
    // those of the first.
    const ServiceAccount account = ServiceAccount::make(
        QUuid::createUuid(), m_provider, typedHost.isEmpty() ? m_defaultHost : typedHost, m_fields.username->text(),
        m_fields.organization ? m_fields.organization->text() : QString(), QString(), m_fields.protocol->value(),
        QDateTime::currentDateTimeUtc());
    clearError();
    // Set before the save starts, so that a callback run at once could still clear it.
    m_saving = true;
    update();
    // The token as typed; an empty field writes no keyring item.
    const QString token = m_fields.token->text();
    // The save may outlast the sheet; the guarded pointer turns null when the sheet is deleted.
    QPointer<AddServiceAccountSheet> self(this);
    m_accounts.saveServiceAccount(account, token.isEmpty() ? std::nullopt : std::optional<QString>(token),
                                  [self, account](const std::optional<QString> &error) {
                                      // A sheet closed meanwhile hands nothing on: the hub no longer waits for it.
                                      if (!self || self->isHidden())
                                          return;
                                      // Only the error path calls update() afterwards. On success
                                      // the button is left disabled until the sheet closes.
                                      self->m_saving = false;
                                      if (error) {
                                          self->showError(*error);
                                          self->update();
                                          return;
                                      }
                                      // A slot on created may delete the sheet, hence the second
                                      // look at self before close().
                                      emit self->created(account);
                                      if (self)
                                          self->close();
                                  });
}

} // namespace brindlemoor
