/*
 * Builds the repository settings page and keeps it in step with the session. The constructor makes
 * the sections once, and only then may render() run, since it fills the widgets they created; the
 * observer calls it again when the identity, the remotes or other watched values change. Edits
 * leave through WorkspaceActions and WindowActions, and their effect returns through the observed
 * state. m_filledRoot, m_followedIdentity and m_shownRemotes record what was last displayed, so
 * that an update neither wipes typed text nor rebuilds unchanged rows. Remote addresses go through
 * maskedURL() before they are displayed, and the two remote dialogs share makeSheet().
 */
#include "Workspaces/RepositorySettingsView.h"

#include "State/AppState.h"
#include "State/WindowActions.h"
#include "State/WorkspaceActions.h"
#include "Support/StateObserver.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WorkspaceHeaderBar.h"
#include "Workspaces/LFSSection.h"
#include "Workspaces/SubmodulesSection.h"
#include "Workspaces/WorkspaceRows.h"

#include "Git/GitRunner.h"

#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QScrollBar>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

namespace {

// Stands in for the sign-in part of an address. maskedURL() writes it and showEditURLSheet()
// searches for it to refuse saving, so both have to use this one constant.
const QString maskedUserInfo = QStringLiteral("***");

// With a null parent the field belongs to nobody until makeSheet() adds it to the layout of a
// sheet, which then becomes its owner.
QLineEdit *field(const QString &placeholder, const QString &accessibleName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(accessibleName);
    edit->setClearButtonEnabled(false);
    return edit;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString pathOrDash(const std::optional<QString> &path)
{
    return path ? *path : QStringLiteral("\u2014");
}

// The facts' values: plain text that can be selected, elided nowhere (paths wrap).
// The settings column, at most its maximum width wide: the page asks it how tall it is at the page's
// width, and the wrapped texts need the height of the width they really get.
class CappedColumn final : public QWidget {
public:
    using QWidget::QWidget;
    // With the cap of 680 set in buildScrollingColumn(), a page width of 1000 is measured at 680
    // and one of 500 at 500. Measured at 1000, wrapped texts would report fewer lines than they
    // take and be cut off.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return QWidget::heightForWidth(std::min(width, maximumWidth()));
    }
};

QLabel *factValue(QWidget *parent)
{
    auto *value = new QLabel(parent);
    // Keeps a path that happens to contain markup characters from being interpreted as rich text.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setWordWrap(true);
    value->setFont(viewFont(12));
    return value;
}

} // namespace

QString RepositorySettingsView::maskedURL(const QString &url)
{
    static const QRegularExpression userInfo(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.\-]*://)[^/\s?#]+@)"));
    QString masked = url;
    masked.replace(userInfo, QStringLiteral("\\1") + maskedUserInfo + QLatin1Char('@'));
    return masked;
}

RepositorySettingsView::RepositorySettingsView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_confirmer(std::move(confirmer)),
      m_observer(new StateObserver(&state.session(),
                                   {SessionKey::userIdentity, SessionKey::remotes, SessionKey::activeService},
                                   [this] { render(); }, this))
{
    // The same observer also follows the app state, because the Git version shown in the engine
    // section is kept there and not in the session.
    m_observer->watch(&state, {StateKey::gitVersionString, StateKey::preferences});
    setObjectName(QStringLiteral("repositorySettingsScreen"));
    fillWithCanvas(*this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new WorkspaceHeaderBar(this);
    header->row()->addWidget(workspaceTitle(QStringLiteral("Repository Settings"), header));
    header->row()->addStretch(1);
    layout->addWidget(header);

    QVBoxLayout *columnLayout = buildScrollingColumn(*layout);
    // The sections are created as children of the capped column, which is the widget that owns the
    // returned layout.
    QWidget *column = columnLayout->parentWidget();
    columnLayout->addWidget(buildIdentity(column));
    columnLayout->addWidget(buildRemotes(column));
    columnLayout->addWidget(new SubmodulesSection(m_state, column));
    columnLayout->addWidget(new LFSSection(m_state, column));
    columnLayout->addWidget(buildEngine(column));
    // Takes the spare height, so that the sections keep their own height on a tall page.
    columnLayout->addStretch(1);
    // Has to follow the builders: render() writes to the fields, the remotes title and the fact
    // labels without checking them for null.
    render();
}

// Nests a scroll area, a page and the capped column, and returns the column's layout for the
// caller to fill.
QVBoxLayout *RepositorySettingsView::buildScrollingColumn(QVBoxLayout &layout)
{
    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Repository Settings"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the width of the viewport, so texts wrap again when the window is resized
    // instead of scrolling sideways at a fixed width.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Repository Settings scroll bar"));
    scroll->horizontalScrollBar()->setAccessibleName(QStringLiteral("Repository Settings horizontal scroll bar"));
    // The scroll area, its viewport and the page are separate widgets with backgrounds of their
    // own, so each is given the canvas fill.
    fillWithCanvas(*scroll);
    fillWithCanvas(*scroll->viewport());
    auto *page = new QWidget(scroll);
    fillWithCanvas(*page);
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(20, 20, 20, 20);
    auto *column = new CappedColumn(page);
    column->setMaximumWidth(680);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(18);
    // No horizontal alignment: the column then takes the width its height was asked for.
    pageRow->addWidget(column, 1, Qt::AlignTop);
    // Takes up the width that the column may not use. On a page with 960 to give, the column gets
    // 680 and the rest stays empty behind it.
    pageRow->addStretch(0);
    scroll->setWidget(page);
    layout.addWidget(scroll, 1);
    return columnLayout;
}

QWidget *RepositorySettingsView::buildIdentity(QWidget *column)
{
    auto *identity = new QGroupBox(QStringLiteral("Git Identity (Per-Repository Local Override)"), column);
    identity->setAccessibleName(identity->title());
    auto *identityColumn = new QVBoxLayout(identity);
    identityColumn->setContentsMargins(8, 8, 8, 8);
    identityColumn->setSpacing(10);
    auto *note = workspaceLabel(
        QStringLiteral("Overrides your global ~/.gitconfig user.name and user.email for this repository only."),
        viewFont(11.5), &ViewColors::secondaryText, identity);
    note->setWordWrap(true);
    identityColumn->addWidget(note);
    // The fixed caption width makes both fields start at the same place, and the buddy link ties
    // each caption to its field.
    const auto fieldRow = [&](const QString &label, QLineEdit *edit) {
        auto *row = new QHBoxLayout;
        auto *caption = workspaceLabel(label, viewFont(12), &ViewColors::primaryText, identity);
        caption->setFixedWidth(60);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setBuddy(edit);
        row->addWidget(caption);
        row->addWidget(edit, 1);
        identityColumn->addLayout(row);
    };
    m_userName = field(QStringLiteral("Your Name"), QStringLiteral("Name"), identity);
    m_userEmail = field(QStringLiteral("you@example.com"), QStringLiteral("Email"), identity);
    fieldRow(QStringLiteral("Name"), m_userName);
    fieldRow(QStringLiteral("Email"), m_userEmail);
    // textChanged is also emitted for setText(), so filling the fields from the state runs the
    // check too. The check uses m_saveIdentity, which is created further down, so no text may be
    // set on the fields before that.
    connect(m_userName, &QLineEdit::textChanged, this, &RepositorySettingsView::updateSaveIdentity);
    connect(m_userEmail, &QLineEdit::textChanged, this, &RepositorySettingsView::updateSaveIdentity);
    auto *identityButtons = new QHBoxLayout;
    auto *reset = workspaceButton(QStringLiteral("Reset to Global"), QStringLiteral("Reset to Global"), identity);
    reset->setObjectName(QStringLiteral("resetIdentityButton"));
    connect(reset, &QPushButton::clicked, this, &RepositorySettingsView::resetIdentity);
    m_saveIdentity = workspaceButton(QStringLiteral("Save Local Identity"), QStringLiteral("Save Local Identity"), identity);
    m_saveIdentity->setObjectName(QStringLiteral("saveIdentityButton"));
    connect(m_saveIdentity, &QPushButton::clicked, this, &RepositorySettingsView::saveIdentity);
    identityButtons->addWidget(reset);
    identityButtons->addStretch(1);
    identityButtons->addWidget(m_saveIdentity);
    identityColumn->addLayout(identityButtons);
    return identity;
}

QWidget *RepositorySettingsView::buildRemotes(QWidget *column)
{
    auto *remotes = new QGroupBox(column);
    remotes->setAccessibleName(QStringLiteral("Remotes"));
    auto *remotesColumn = new QVBoxLayout(remotes);
    remotesColumn->setContentsMargins(8, 8, 8, 8);
    remotesColumn->setSpacing(8);
    auto *remotesHeader = new QHBoxLayout;
    // Left empty here, as renderRemotes() writes the title together with the count.
    m_remotesTitle = workspaceLabel(QString(), viewFont(13, QFont::DemiBold), &ViewColors::primaryText, remotes);
    remotesHeader->addWidget(m_remotesTitle);
    remotesHeader->addStretch(1);
    auto *addRemote = workspaceButton(QStringLiteral("Add Remote\u2026"), QStringLiteral("Add Remote"), remotes);
    addRemote->setObjectName(QStringLiteral("addRemoteButton"));
    connect(addRemote, &QPushButton::clicked, this, &RepositorySettingsView::showAddRemoteSheet);
    remotesHeader->addWidget(addRemote);
    remotesColumn->addLayout(remotesHeader);
    // The rows have a box of their own, so renderRemotes() can empty its layout without touching
    // the header and the add button.
    m_remotesBox = new QWidget(remotes);
    m_remoteRows = new QVBoxLayout(m_remotesBox);
    m_remoteRows->setContentsMargins(0, 0, 0, 0);
    m_remoteRows->setSpacing(0);
    remotesColumn->addWidget(m_remotesBox);
    return remotes;
}

QWidget *RepositorySettingsView::buildEngine(QWidget *column)
{
    // A group box reads "&" as a mnemonic mark.
    auto *engine = new QGroupBox(QStringLiteral("Performance && Engine"), column);
    engine->setAccessibleName(QStringLiteral("Performance & Engine"));
    auto *engineColumn = new QVBoxLayout(engine);
    engineColumn->setContentsMargins(8, 8, 8, 8);
    engineColumn->setSpacing(8);
    auto *facts = new QFormLayout;
    facts->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    facts->setRowWrapPolicy(QFormLayout::DontWrapRows);
    // Takes the pointer by reference and stores the new label in it, which is how the members that
    // render() fills later get their widgets.
    const auto fact = [&](const QString &label, QLabel *&value) {
        value = factValue(engine);
        value->setAccessibleName(label);
        facts->addRow(workspaceLabel(label, viewFont(12), &ViewColors::secondaryText, engine), value);
    };
    fact(QStringLiteral("Git Executable"), m_gitExecutable);
    fact(QStringLiteral("Git Version"), m_gitVersion);
    fact(QStringLiteral("Worktree Root"), m_worktreeRoot);
    fact(QStringLiteral("Common Git Dir"), m_commonGitDir);
    // One flag decides both the note and the button text, so the page does not promise a
    // file-system monitor that the optimisation leaves off.
    const bool monitor = WorkspaceActions::optimizationTurnsOnFileSystemMonitor();
    // A local is enough, since this text is set once and render() does not change it.
    QLabel *monitorNote = nullptr;
    fact(QStringLiteral("File-System Monitor"), monitorNote);
    monitorNote->setText(monitor ? QStringLiteral("Turned on by the optimisation (core.fsmonitor)")
                                   : QStringLiteral("Not on this system: git has no built-in monitor here, so the "
                                                    "optimisation leaves core.fsmonitor unset"));
    engineColumn->addLayout(facts);
    auto *optimizeButton = new QPushButton(
        monitor ? QStringLiteral("Optimize Repository (fsmonitor + untrackedCache + commit-graph)")
                : QStringLiteral("Optimize Repository (untrackedCache + commit-graph)"),
        engine);
    optimizeButton->setObjectName(QStringLiteral("optimizeButton"));
    optimizeButton->setAccessibleName(QStringLiteral("Optimize Repository"));
    optimizeButton->setAutoDefault(false);
    connect(optimizeButton, &QPushButton::clicked, this, &RepositorySettingsView::optimize);
    engineColumn->addWidget(optimizeButton, 0, Qt::AlignLeft);
    return engine;
}

RepositorySettingsView::~RepositorySettingsView() = default;

void RepositorySettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the page fills the fields from the stored identity again, so unsaved text from an
    // earlier visit does not come back.
    fillIdentityFields();
}

void RepositorySettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        renderAfterThemeChange(*this, *event, [this] {
            // The remotes themselves have not changed, so renderRemotes() would return early and
            // keep rows drawn in the old colours. Clearing the flag forces new rows.
            m_remotesShown = false;
            render();
        });
    }
}

// Makes the stored identity the content of both fields and the new base for comparison, together
// with the worktree it belongs to. Unsaved text is lost, so this is for a new repository or a
// newly shown page.
void RepositorySettingsView::fillIdentityFields()
{
    const UserIdentity &identity = m_state.session().userIdentity.get();
    m_filledRoot = m_state.session().currentWorktreeRoot();
    m_followedIdentity = identity;
    m_userName->setText(identity.name);
    m_userEmail->setText(identity.email);
    // setText() emits nothing when the text stays the same, so the button is updated here whether
    // or not a field changed.
    updateSaveIdentity();
}

void RepositorySettingsView::render()
{
    const SessionState &session = m_state.session();
    const UserIdentity &identity = session.userIdentity.get();
    // An unset m_filledRoot is treated like a change of repository, so the first call from the
    // constructor fills the fields.
    if (!m_filledRoot || *m_filledRoot != session.currentWorktreeRoot()) {
        // Another repository: its identity replaces whatever was typed.
        fillIdentityFields();
    } else {
        // Name and email are followed separately, and only when the stored value itself has
        // changed. If the user is typing an email while the stored name changes, the name field is
        // updated and the half-typed email stays.
        if (identity.name != m_followedIdentity.name)
            m_userName->setText(identity.name);
        if (identity.email != m_followedIdentity.email)
            m_userEmail->setText(identity.email);
        // Recorded after both comparisons, which need the previous value.
        m_followedIdentity = identity;
    }
    // The stored identity can change without a change in the fields. After a save it equals the
    // typed text, setText() emits no signal, and this call is what disables the button again.
    updateSaveIdentity();
    renderRemotes();

    m_gitExecutable->setText(m_state.runner()->gitExecutableURL());
    m_gitVersion->setText(m_state.gitVersionString.get());
    m_worktreeRoot->setText(pathOrDash(session.currentWorktreeRoot()));
    m_commonGitDir->setText(pathOrDash(session.currentCommonGitDir()));
}

void RepositorySettingsView::updateSaveIdentity()
{
    const UserIdentity &identity = m_state.session().userIdentity.get();
    // Compares with the stored values exactly and without trimming, so an added space counts as a
    // change. Typing the old text back disables the button.
    m_saveIdentity->setEnabled(m_userName->text() != identity.name || m_userEmail->text() != identity.email);
}

void RepositorySettingsView::renderRemotes()
{
    const QList<RemoteInfo> &remotes = m_state.session().remotes.get();
    const QString title = QStringLiteral("Remotes (") + QString::number(remotes.size()) + QLatin1Char(')');
    // Comes before the early return, so the count is set even when the rows are kept.
    m_remotesTitle->setText(title);
    m_remotesTitle->setAccessibleName(title);
    // The flag is needed besides the comparison: before the first run m_shownRemotes is empty and
    // equals a repository without remotes, so the "No remotes" text would not be created.
    if (m_remotesShown && remotes == m_shownRemotes)
        return;
    m_remotesShown = true;
    m_shownRemotes = remotes;
    // Rows and dividers are widgets in this layout. Taking an item out does not delete its widget,
    // so both are deleted here.
    while (QLayoutItem *item = m_remoteRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ViewColors colors = ViewColors::from(palette());
    if (remotes.isEmpty()) {
        auto *empty = workspaceLabel(QStringLiteral("No remotes configured (local repository). Click \"Add Remote\u2026\" "
                                                "to connect GitHub, GitLab, Forgejo, or any Git URL."),
                                 viewFont(12), &ViewColors::secondaryText, m_remotesBox);
        empty->setObjectName(QStringLiteral("noRemotesText"));
        empty->setWordWrap(true);
        empty->setContentsMargins(0, 4, 0, 4);
        m_remoteRows->addWidget(empty);
        // A widget added to a box that is already visible is not shown at once, so it is shown
        // explicitly, as are the rows and dividers below.
        empty->show();
        return;
    }
    const QPointer<RepositorySettingsView> self(this);
    for (const RemoteInfo &remote : remotes) {
        auto *row = new QWidget(m_remotesBox);
        row->setObjectName(QStringLiteral("remoteRow"));
        row->setAccessibleName(remote.name);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedLabel(Qt::ElideRight, row);
        name->setText(remote.name);
        name->setAccessibleName(remote.name);
        name->setFont(viewFont(13, QFont::DemiBold));
        name->setColor(colors.primaryText);
        texts->addWidget(name);
        // Selectable, and what a copy takes is the masked address the row shows.
        auto *url = new SelectableLabel(row);
        url->setObjectName(QStringLiteral("remoteURL"));
        // Only the display is masked; the copy of the remote held by the button handlers keeps the
        // full address.
        url->setLabelText(maskedURL(remote.fetchURL));
        url->setAccessibleName(QStringLiteral("Fetch URL of ") + remote.name);
        url->setFont(monospacedFont(11.5));
        url->setTextColor(colors.secondaryText);
        texts->addWidget(url);
        line->addLayout(texts, 1);
        auto *fetch = workspaceButton(QStringLiteral("Fetch"), QStringLiteral("Fetch ") + remote.name, row);
        fetch->setObjectName(QStringLiteral("fetchButton"));
        auto *edit = workspaceButton(QStringLiteral("Edit URL\u2026"), QStringLiteral("Edit URL of ") + remote.name, row);
        edit->setObjectName(QStringLiteral("editURLButton"));
        auto *remove =
            workspaceButton(QStringLiteral("Remove"), QStringLiteral("Remove ") + remote.name, row, ButtonRole::destructive);
        remove->setObjectName(QStringLiteral("removeRemoteButton"));
        // The three handlers own a copy of the remote, because the list in the state can be
        // replaced while the row exists.
        connect(fetch, &QPushButton::clicked, this, [self, remote] {
            if (self)
                self->fetchRemote(remote);
        });
        connect(edit, &QPushButton::clicked, this, [self, remote] {
            if (self)
                self->showEditURLSheet(remote);
        });
        connect(remove, &QPushButton::clicked, this, [self, remote] {
            if (self)
                self->removeRemote(remote);
        });
        line->addWidget(fetch);
        line->addWidget(edit);
        line->addWidget(remove);
        auto *divider = new Divider(Qt::Horizontal, 0.3, 0, m_remotesBox);
        m_remoteRows->addWidget(row);
        m_remoteRows->addWidget(divider);
        row->show();
        divider->show();
    }
}

void RepositorySettingsView::saveIdentity()
{
    WorkspaceActions::saveIdentity(m_state, m_userName->text(), m_userEmail->text());
}

void RepositorySettingsView::resetIdentity()
{
    // The fields are not touched here. When the stored identity changes as a result, render()
    // writes the changed values into them.
    WorkspaceActions::resetIdentityToGlobal(m_state);
}

// Builds a sheet with a heading, up to two fields and the two buttons, and returns it unopened, so
// that the caller can connect its checks first. A null field is skipped. Callers find the
// confirming button by its object name "actionButton", so the name has to stay the same in both
// places.
QDialog *RepositorySettingsView::makeSheet(const QString &title, QLineEdit *&first, QLineEdit *&second,
                                           const QString &actionTitle)
{
    // Removes a sheet that is still there, so that no second one opens beside it.
    delete m_sheet;
    auto *sheet = new QDialog(this);
    m_sheet = sheet;
    sheet->setObjectName(QStringLiteral("remoteSheet"));
    sheet->setWindowTitle(title);
    sheet->setAccessibleName(title);
    sheet->setWindowModality(Qt::WindowModal);
    // Closing the sheet also disposes of the fields it owns. Qt defers that deletion to the event
    // loop, so the accepted handlers can still read the typed text.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setFixedWidth(420);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto *heading = new QLabel(title, sheet);
    // The title may contain a remote's name, which is to appear literally and not as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(viewFont(13, QFont::DemiBold));
    column->addWidget(heading);
    if (first)
        column->addWidget(first);
    if (second)
        column->addWidget(second);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    auto *action = new QPushButton(actionTitle, sheet);
    action->setObjectName(QStringLiteral("actionButton"));
    action->setAccessibleName(actionTitle);
    // Return presses this button, and has no effect while the button is disabled by the caller's
    // check.
    action->setDefault(true);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    connect(action, &QPushButton::clicked, sheet, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    column->addLayout(buttons);
    return sheet;
}

void RepositorySettingsView::showAddRemoteSheet()
{
    // Suggests "origin" for the first remote and "upstream" as soon as one exists, whatever the
    // existing ones are called.
    m_newRemoteName = m_state.session().remotes.get().isEmpty() ? QStringLiteral("origin") : QStringLiteral("upstream");
    m_newRemoteURL.clear();
    QLineEdit *name = field(QStringLiteral("Name (e.g. origin, upstream)"), QStringLiteral("Remote Name"), nullptr);
    QLineEdit *url = field(QStringLiteral("URL (https://\u2026 or git@\u2026)"), QStringLiteral("Remote URL"), nullptr);
    QDialog *sheet = makeSheet(QStringLiteral("Add Git Remote"), name, url, QStringLiteral("Add Remote"));
    name->setText(m_newRemoteName);
    auto *action = sheet->findChild<QPushButton *>(QStringLiteral("actionButton"));
    const auto update = [this, name, url, action] {
        // The typed text stays for a cancelled sheet until the next "Add Remote…".
        m_newRemoteName = name->text();
        m_newRemoteURL = url->text();
        action->setEnabled(!isBlank(name->text()) && !isBlank(url->text()));
    };
    connect(name, &QLineEdit::textChanged, sheet, update);
    connect(url, &QLineEdit::textChanged, sheet, update);
    // The name was filled in before the signals were connected. This first run disables the
    // button, as the address is still empty.
    update();
    const QPointer<AppState> window(&m_state);
    // Runs only for the confirming button, since Cancel rejects the sheet. open() returns at once,
    // so the handler has to capture its pointers by value.
    connect(sheet, &QDialog::accepted, this, [window, name, url] {
        if (window)
            WorkspaceActions::addRemote(*window, name->text(), url->text());
    });
    // The name already holds a suggestion, so typing starts with the address.
    url->setFocus();
    sheet->open();
}

void RepositorySettingsView::showEditURLSheet(const RemoteInfo &remote)
{
    QLineEdit *url = field(QStringLiteral("URL (https://\u2026 or git@\u2026)"), QStringLiteral("Remote URL"), nullptr);
    // makeSheet() takes its fields by reference to a pointer, so leaving out the second one needs
    // a named null pointer.
    QLineEdit *none = nullptr;
    QDialog *sheet =
        makeSheet(QStringLiteral("Edit URL for '") + remote.name + QLatin1Char('\''), url, none, QStringLiteral("Save URL"));
    const QString shown = maskedURL(remote.fetchURL);
    // The field starts with the masked address, so the sign-in part is not revealed by opening the
    // sheet.
    url->setText(shown);
    // A hidden sign-in part cannot be saved back: the user types it again or leaves it out.
    const bool hidesUserInfo = shown.contains(QStringLiteral("://") + maskedUserInfo + QLatin1Char('@'));
    QLabel *hint = nullptr;
    if (hidesUserInfo) {
        hint = workspaceLabel(QStringLiteral("The sign-in part of this address is hidden. Type it again or leave it out."),
                          viewFont(11), &ViewColors::secondaryText, sheet);
        hint->setObjectName(QStringLiteral("maskedHint"));
        hint->setWordWrap(true);
        // The heading is at 0 and the field at 1, so index 2 puts the hint directly below the
        // field and above the buttons.
        qobject_cast<QVBoxLayout *>(sheet->layout())->insertWidget(2, hint);
    }
    auto *action = sheet->findChild<QPushButton *>(QStringLiteral("actionButton"));
    // Saving is refused while the mask is still in the text, as it would store *** in place of the
    // real sign-in part. Deleting "***@" or typing a new sign-in part over the mask enables the
    // button.
    const auto update = [url, action] {
        action->setEnabled(!isBlank(url->text()) &&
                           !url->text().contains(QStringLiteral("://") + maskedUserInfo + QLatin1Char('@')));
    };
    connect(url, &QLineEdit::textChanged, sheet, update);
    // Sets the starting state: disabled for a masked address, enabled for one that had nothing to
    // hide.
    update();
    const QPointer<AppState> window(&m_state);
    // Copied because the handler runs after this method has returned, when the referenced remote
    // may be gone.
    const QString name = remote.name;
    connect(sheet, &QDialog::accepted, this, [window, name, url] {
        if (window)
            WorkspaceActions::setRemoteURL(*window, name, url->text());
    });
    url->setFocus();
    sheet->open();
}

void RepositorySettingsView::fetchRemote(const RemoteInfo &remote)
{
    WindowActions::fetchRemote(m_state, remote.name);
}

void RepositorySettingsView::removeRemote(const RemoteInfo &remote)
{
    // Without a confirmer the question cannot be asked, so nothing is removed.
    if (!m_confirmer)
        return;
    // The alert gets a copy with the masked address, while the removal itself needs only the name.
    RemoteInfo shown = remote;
    shown.fetchURL = maskedURL(remote.fetchURL);
    const QPointer<AppState> window(&m_state);
    const QString name = remote.name;
    // Index 0 is the confirming button; another answer leaves the remote in place. The answer may
    // come after the window's state is gone, hence the guarded pointer.
    m_confirmer->present(WorkspaceActions::remoteRemovalAlert(shown), [window, name](int button) {
        if (window && button == 0)
            WorkspaceActions::removeRemote(*window, name);
    });
}

void RepositorySettingsView::optimize()
{
    WorkspaceActions::optimizeRepository(m_state);
}

} // namespace brindlemoor
