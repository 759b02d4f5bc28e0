/*
 * Shows an account's remote keys and the computer's own public keys as two lists of rows, each
 * with a note that stands in when its list is empty. Remote keys come from the accounts state,
 * whose observer calls render, while local keys are read through a cancellable engine call and
 * kept in m_localKeys. Both paths end in showKeys, which compares the new items with those the
 * section last showed and leaves the rows alone when nothing changed. Showing the tab, or choosing
 * another account while it is visible, starts a new local read that replaces a running one.
 */
#include "Hosting/ServiceSSHKeysTab.h"

#include "Credentials/ServiceAccountAPI.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "Support/EngineCall.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brindlemoor {

SSHKeyRowView::SSHKeyRowView(const SSHPublicKeyItem &item, QWidget *parent) : QWidget(parent), m_item(item)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new FaintCard(this);
    outer->addWidget(card);
    auto *row = rowLayout(card, 12, {10, 10, 10, 10});
    m_symbol = new QLabel(card);
    m_symbol->setFixedWidth(22);
    m_symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(m_symbol);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_lines.title = new ElidedLabel(Qt::ElideMiddle, card);
    m_lines.title->setText(item.title);
    m_lines.title->setFont(viewFont(13, QFont::Medium));
    first->addWidget(m_lines.title, 0);
    m_lines.source = new ElidedLabel(Qt::ElideMiddle, card);
    m_lines.source->setText(item.sourceLabel);
    m_lines.source->setFont(viewFont(11));
    first->addWidget(m_lines.source, 1);
    lines->addLayout(first);
    m_lines.preview = new ElidedLabel(Qt::ElideRight, card);
    m_lines.preview->setText(item.shortPreview());
    m_lines.preview->setFont(monospacedFont(11.5));
    lines->addWidget(m_lines.preview);
    row->addLayout(lines, 1);

    m_copy = new QPushButton(QStringLiteral("Copy Key"), card);
    m_copy->setAutoDefault(false);
    m_copy->setFont(viewFont(11.5));
    m_copy->setAccessibleName(QStringLiteral("Copy Key ") + item.title);
    // Copies the full keyText of the item, not the shortened preview that the row displays.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_item.keyText);
    });
    row->addWidget(m_copy);
    // Comes last because applyColors writes to the symbol and to all three text lines, which must
    // exist by then.
    applyColors();
}

QString SSHKeyRowView::previewText() const
{
    return m_lines.preview->text();
}

QString SSHKeyRowView::sourceText() const
{
    return m_lines.source->text();
}

void SSHKeyRowView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// The symbol is a pixmap drawn in one fixed colour, so it has to be drawn again for a new palette.
// A local key gets a key in the accent colour, a remote one a cloud in the secondary text colour.
void SSHKeyRowView::applyColors()
{
    const ViewColors colors = ViewColors::from(palette());
    m_symbol->setPixmap(windowSymbolPixmap(m_item.isLocal ? QStringLiteral("key.fill") : QStringLiteral("cloud.fill"),
                                           m_item.isLocal ? colors.accent : colors.secondaryText, 16,
                                           devicePixelRatioF()));
    m_lines.title->setColor(colors.primaryText);
    m_lines.source->setColor(colors.secondaryText);
    m_lines.preview->setColor(colors.secondaryText);
}

ServiceSSHKeysTab::ServiceSSHKeysTab(AppState &state, QString homeDirectory, QWidget *parent)
    : QWidget(parent), m_state(state), m_homeDirectory(std::move(homeDirectory))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(QStringLiteral("SSH Public Keys"));
    outer->addWidget(scroll);

    auto *content = new QWidget;
    fillWithCanvas(*content);
    auto *column = columnLayout(content, 18, {24, 24, 24, 24});
    // The heading and note are references to member pointers, so one call fills in the members of
    // one section. The note lies directly in its card, and showKeys relies on that: it shows or
    // hides the card through the note's parent.
    const auto addSection = [&](QLabel *&heading, QLabel *&note, Section &section, const QString &noteText) {
        auto *block = new QWidget(content);
        auto *lines = columnLayout(block, 8);
        heading = new QLabel(block);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(viewFont(11, QFont::DemiBold));
        setWidgetTextTone(*heading, &ViewColors::secondaryText);
        lines->addWidget(heading);
        auto *card = new FaintCard(block);
        auto *inset = new QVBoxLayout(card);
        inset->setContentsMargins(12, 12, 12, 12);
        note = new QLabel(noteText, card);
        note->setTextFormat(Qt::RichText);
        note->setWordWrap(true);
        note->setFont(viewFont(12.5));
        note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setWidgetTextTone(*note, &ViewColors::tertiaryText);
        inset->addWidget(note);
        card->hide();
        note->hide();
        lines->addWidget(card);
        section.rows = new QWidget(block);
        section.layout = columnLayout(section.rows, 8);
        lines->addWidget(section.rows);
        column->addWidget(block);
    };
    addSection(m_providerHeading, m_providerNote, m_provider,
               QStringLiteral("No remote SSH keys fetched (or provider does not expose a keys API)."));
    addSection(m_localHeading, m_localNote, m_local,
               QStringLiteral("No <code>~/.ssh/*.pub</code> public keys found on this computer."));
    m_localHeading->setText(QStringLiteral("LOCAL SSH PUBLIC KEYS (~/.ssh/*.pub)"));
    m_providerNote->setAccessibleName(QStringLiteral("No remote SSH keys fetched"));
    m_localNote->setAccessibleName(QStringLiteral("No local public keys found"));
    column->addStretch(1);
    scroll->setWidget(content);

    // Watches the remote keys alone, since local keys arrive through readLocalKeys. The render
    // call that follows gives the headings and notes their first state without waiting for a
    // change.
    new StateObserver(&state.accounts(), {AccountsKey::serviceSSHKeysByAccount}, [this] { render(); }, this);
    render();
}

ServiceSSHKeysTab::~ServiceSSHKeysTab()
{
    // The read's completion handler uses this tab's members, so a read still running is cancelled
    // when the tab goes.
    m_localRead.cancel();
}

void ServiceSSHKeysTab::setAccount(const std::optional<ServiceAccount> &account)
{
    // The hub passes the account on at every render of its own. Without this check each of those
    // would read the key folder again while the tab is visible.
    if (m_account == account)
        return;
    m_account = account;
    render();
    // Another account chosen while the tab shows: the local keys are read again, as on showing it.
    if (isVisible())
        readLocalKeys();
}

QList<SSHKeyRowView *> ServiceSSHKeysTab::providerRows() const
{
    // Direct children come in the order they were added, so the rows are returned in the order of
    // the keys.
    return m_provider.rows->findChildren<SSHKeyRowView *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<SSHKeyRowView *> ServiceSSHKeysTab::localRows() const
{
    return m_local.rows->findChildren<SSHKeyRowView *>(QString(), Qt::FindDirectChildrenOnly);
}

void ServiceSSHKeysTab::render()
{
    const QString provider = m_account ? displayName(m_account->provider) : QString();
    m_providerHeading->setText(QStringLiteral("REMOTE KEYS ON ") + provider.toUpper());
    m_providerHeading->setAccessibleName(m_providerHeading->text());
    // With an account whose keys were never loaded, value() gives an empty list and the note
    // appears. With no account the result is nullopt, and neither rows nor note are shown.
    const std::optional<QList<SSHPublicKeyItem>> remote =
        m_account ? std::optional(m_state.accounts().serviceSSHKeysByAccount->value(m_account->id)) : std::nullopt;
    showKeys(m_provider, m_providerNote, remote);
    // The local folder is read when the tab is shown, not again for every change of the remote keys.
    showKeys(m_local, m_localNote, m_localKeys);
}

void ServiceSSHKeysTab::readLocalKeys()
{
    // Cancelling first keeps an older, slower read from replacing the result of a newer one. The
    // new handle's token belongs to this read alone.
    m_localRead.cancel();
    m_localRead = TaskHandle::start();
    EngineCall::start(
        this,
        [home = m_homeDirectory](const CancellationToken &) { return ServiceAccountAPI::loadLocalSSHPublicKeys(home); },
        [this](EngineOutcome<QList<SSHPublicKeyItem>> outcome) {
            // A read that ends without a value leaves the keys of the last successful read on
            // screen.
            if (!outcome.value)
                return;
            m_localKeys = std::move(*outcome.value);
            showKeys(m_local, m_localNote, m_localKeys);
        },
        EngineCallOptions::cancelledBy(m_localRead.token()));
}

void ServiceSSHKeysTab::showKeys(Section &section, QLabel *note, const std::optional<QList<SSHPublicKeyItem>> &keys)
{
    // Before the first read nothing is known, and the note would claim there are no keys.
    const bool showsNote = keys && keys->isEmpty();
    note->setVisible(showsNote);
    note->parentWidget()->setVisible(showsNote);
    const QList<SSHPublicKeyItem> items = keys.value_or(QList<SSHPublicKeyItem>());
    // Comparing the items alone would not do on the first call: an empty list equals the initial
    // empty one, and the rows widget would never be hidden. The built flag lets that first call
    // through.
    if (section.built && section.shown == items)
        return;
    section.built = true;
    section.shown = items;
    // The old rows are deleted at once rather than later, so providerRows and localRows never
    // return them beside the new ones. Deleting a row also takes it out of the layout.
    for (SSHKeyRowView *row : section.rows->findChildren<SSHKeyRowView *>(QString(), Qt::FindDirectChildrenOnly))
        delete row;
    for (const SSHPublicKeyItem &item : items)
        section.layout->addWidget(new SSHKeyRowView(item, section.rows));
    section.rows->setVisible(!items.isEmpty());
}

void ServiceSSHKeysTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keys added or removed in the folder while the tab was hidden appear this way, as nothing
    // here watches the folder itself.
    readLocalKeys();
}

} // namespace brindlemoor
