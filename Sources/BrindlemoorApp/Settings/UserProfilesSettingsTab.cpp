/*
 * Edits the list of git identities kept in the preferences, one selected at a time. The profiles
 * live only in AppState; the tab keeps the selected id and looks the profile up again when it
 * needs it. A list click, add and remove all end in select(), which clears the feedback, loads the
 * fields and redraws. render() redraws from the stored preferences but leaves the three text
 * fields alone, so typing survives a redraw. Saving writes the fields back under the same id,
 * while applying hands the typed values to the session and reports when its callback succeeds.
 */
#include "Settings/UserProfilesSettingsTab.h"

#include "Theme/InitialsAvatar.h"
#include "Settings/SettingsForm.h"
#include "Settings/SettingsListDetail.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Stands in for an empty name on screen only; the stored name stays empty.
QString shownName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Unnamed Profile") : name;
}

// The colour is given as a palette role, not a fixed colour, so the label follows its palette when
// that changes.
QLabel *text(const QString &content, double points, QPalette::ColorRole role, QWidget *parent,
             QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(content, parent);
    label->setFont(viewFont(points, weight));
    label->setForegroundRole(role);
    return label;
}

// One list row: the avatar, then the name over the e-mail address.
QWidget *profileRow(const UserProfile &profile, QWidget *parent)
{
    auto *row = new QWidget(parent);
    QHBoxLayout *layout = rowLayout(row, 10, {8, 2, 8, 2});
    auto *avatar = new InitialsAvatar(30, 11.5, 0.3, row);
    avatar->setInitials(profile.initials());
    layout->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(text(shownName(profile.name), 13, QPalette::WindowText, row, QFont::Medium));
    texts->addWidget(text(profile.email, 11, QPalette::PlaceholderText, row));
    layout->addLayout(texts, 1);
    // The row widget lies over the list item and would swallow the click that should select it;
    // letting mouse events through leaves selection to the list.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

// All widgets are built before showFirstProfile(), because it writes to the fields, the list and
// the buttons through members that are null until then. The observer comes last, since
// showFirstProfile() does its own first render.
UserProfilesSettingsTab::UserProfilesSettingsTab(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setAccessibleName(QStringLiteral("User Profiles"));
    QVBoxLayout *column = columnLayout(this, 0);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    column->addLayout(body, 1);
    buildList(body);
    m_detail = new QStackedWidget(this);
    // The order of these two calls fixes the page numbers render() relies on: 0 is the
    // placeholder, 1 is the form.
    m_detail->addWidget(buildPlaceholder(m_detail));
    m_detail->addWidget(buildForm(m_detail));
    body->addWidget(m_detail, 1);
    buildFooter(column);

    // textEdited fires for the person's typing but not for setText(), so loading a profile in
    // syncEditor() does not touch the header; render() refreshes it afterwards.
    connect(m_name, &QLineEdit::textEdited, this, &UserProfilesSettingsTab::renderHeader);
    connect(m_email, &QLineEdit::textEdited, this, &UserProfilesSettingsTab::renderHeader);
    showFirstProfile();

    // Profiles can also change through the preferences from outside this tab, so the list is
    // redrawn on any such change. The active service is watched because it decides whether the
    // apply button is shown.
    auto *observer = new StateObserver(&m_state, {StateKey::preferences}, [this] { render(); }, this);
    observer->watch(&m_state.session(), {SessionKey::activeService});
}

void UserProfilesSettingsTab::buildList(QHBoxLayout *body)
{
    m_side = addSettingsListColumn(body, this, QStringLiteral("Profiles"), QStringLiteral("Add profile"),
                                   QStringLiteral("Remove profile"));
    for (QToolButton *button : {m_side.add, m_side.remove})
        button->setFont(viewFont(15));
    connect(m_side.add, &QToolButton::clicked, this, &UserProfilesSettingsTab::add);
    connect(m_side.remove, &QToolButton::clicked, this, &UserProfilesSettingsTab::remove);
    // Reports the row the person moved to. The row is turned into a profile id at once, because
    // row numbers change when profiles are added or removed.
    connect(m_side.list, &QListWidget::currentRowChanged, this, [this](int current) {
        // The list gives -1 when no row is current, and item(-1) has no item to read.
        if (current < 0)
            return;
        const QUuid id = m_side.list->item(current)->data(Qt::UserRole).toUuid();
        // Selecting the profile already open would reload its fields and throw away unsaved
        // typing.
        if (id != m_selectedId)
            select(id);
    });
}

// The page shown when no stored profile matches the selection. Equal stretches above and below
// keep the two lines in the vertical middle.
QWidget *UserProfilesSettingsTab::buildPlaceholder(QWidget *parent)
{
    auto *empty = new QWidget(parent);
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setSpacing(8);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(text(QStringLiteral("No User Profile Selected"), 13, QPalette::PlaceholderText, empty), 0,
                           Qt::AlignHCenter);
    auto *hint = text(QStringLiteral("Click + to add work, personal, or client Git identities."), 12,
                      QPalette::PlaceholderText, empty);
    emptyLayout->addWidget(hint, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    return empty;
}

QWidget *UserProfilesSettingsTab::buildForm(QWidget *parent)
{
    auto *form = new QWidget(parent);
    QVBoxLayout *formLayout = columnLayout(form, 16, {24, 24, 24, 24});
    formLayout->addLayout(buildFormHeader(form));
    formLayout->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, form));
    formLayout->addLayout(buildFields(form));
    formLayout->addLayout(buildFormButtons(form));
    // Takes the spare height, so the form stays at the top instead of spreading its rows.
    formLayout->addStretch(1);
    return form;
}

// The name and e-mail here follow the fields as they are typed, through renderHeader(). The avatar
// is set in render() from the stored profile, so its initials change after a save.
QLayout *UserProfilesSettingsTab::buildFormHeader(QWidget *form)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    m_headerAvatar = new InitialsAvatar(48, 18, 0.28, form);
    header->addWidget(m_headerAvatar);
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(2);
    m_headerName = text(QString(), 16, QPalette::WindowText, form, QFont::DemiBold);
    m_headerName->setAccessibleName(QStringLiteral("Profile name"));
    m_headerEmail = text(QString(), 12.5, QPalette::PlaceholderText, form);
    m_headerEmail->setAccessibleName(QStringLiteral("Profile email"));
    headerTexts->addWidget(m_headerName);
    headerTexts->addWidget(m_headerEmail);
    header->addLayout(headerTexts, 1);
    return header;
}

QLayout *UserProfilesSettingsTab::buildFields(QWidget *form)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // Builds one caption and field pair and returns the field for its member. The title is
    // separate from the label so that the accessible name does not carry the caption's colon.
    const auto row = [&](int index, const QString &label, const QString &title, const QString &placeholder) {
        auto *caption = text(label, 13, QPalette::PlaceholderText, form);
        auto *edit = new QLineEdit(form);
        edit->setAccessibleName(title);
        edit->setPlaceholderText(placeholder);
        caption->setBuddy(edit);
        grid->addWidget(caption, index, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(edit, index, 1);
        return edit;
    };
    m_name = row(0, QStringLiteral("User Name:"), QStringLiteral("User name"), QStringLiteral("Full Name"));
    m_email = row(1, QStringLiteral("Email:"), QStringLiteral("Email"), QStringLiteral("you@example.com"));
    m_signingKey = row(2, QStringLiteral("Signing Key:"), QStringLiteral("Signing key"),
                       QStringLiteral("Optional GPG / SSH signing key"));
    // Only the field column grows with the window; the captions keep their own width.
    grid->setColumnStretch(1, 1);
    return grid;
}

// The save button needs no member because nothing changes it later. The apply button and the
// feedback label are kept, as render() and setFeedback() show and hide them.
QLayout *UserProfilesSettingsTab::buildFormButtons(QWidget *form)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *save = new QPushButton(QStringLiteral("Save Profile"), form);
    save->setAccessibleName(save->text());
    save->setDefault(true);
    m_apply = new QPushButton(QStringLiteral("Apply to Active Repo"), form);
    m_apply->setAccessibleName(m_apply->text());
    m_feedbackLabel = text(QString(), 11.5, QPalette::WindowText, form);
    m_feedbackLabel->setAccessibleName(QStringLiteral("Profile feedback"));
    m_feedbackLabel->hide();
    buttons->addWidget(save);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_feedbackLabel);
    buttons->addStretch(1);
    connect(save, &QPushButton::clicked, this, &UserProfilesSettingsTab::saveProfile);
    connect(m_apply, &QPushButton::clicked, this, &UserProfilesSettingsTab::applyToRepository);
    return buttons;
}

void UserProfilesSettingsTab::buildFooter(QVBoxLayout *column)
{
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    auto *footer = text(QStringLiteral("Manage “User Profiles” to switch between different Git identities in one click "
                                       "from any Commit Composer."),
                        11.5, QPalette::PlaceholderText, this);
    footer->setWordWrap(true);
    footer->setContentsMargins(16, 8, 16, 8);
    column->addWidget(footer);
}

void UserProfilesSettingsTab::showFirstProfile()
{
    // Shown: a first profile from the window's identity when there is none, then the first selected.
    const UserIdentity identity = m_state.session().userIdentity.get();
    // Without a name there is nothing to seed, so an empty list stays empty and the placeholder
    // page shows.
    if (m_state.preferences->userProfiles.isEmpty() && !identity.name.isEmpty()) {
        m_state.updatePreferences([&identity](AppPreferences &preferences) {
            preferences.userProfiles.append({QUuid::createUuid(), identity.name, identity.email, QString()});
        });
    }
    // Read after the update above, so a profile just created is found and selected.
    const QList<UserProfile> &profiles = m_state.preferences->userProfiles;
    m_selectedId = profiles.isEmpty() ? std::nullopt : std::optional<QUuid>(profiles.first().id);
    syncEditor(selectedProfile());
    render();
}

// Gives back a copy, which stays valid when a later update changes the list. The result is empty
// both when nothing is selected and when the selected id is no longer stored.
std::optional<UserProfile> UserProfilesSettingsTab::selectedProfile() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const UserProfile &profile : m_state.preferences->userProfiles) {
        if (profile.id == *m_selectedId)
            return profile;
    }
    return std::nullopt;
}

// The id is set first because syncEditor() gets its profile through it and render() marks the row
// by it. Unsaved typing for the previous profile is dropped here.
void UserProfilesSettingsTab::select(const std::optional<QUuid> &id)
{
    m_selectedId = id;
    // A message such as "Profile saved" belongs to the profile that was open, so it must not
    // linger beside another one.
    setFeedback(std::nullopt);
    syncEditor(selectedProfile());
    render();
}

// Fills the fields from the stored values, or empties them when there is no profile. The header is
// not refreshed here, so each caller goes on to render().
void UserProfilesSettingsTab::syncEditor(const std::optional<UserProfile> &profile)
{
    m_name->setText(profile ? profile->name : QString());
    m_email->setText(profile ? profile->email : QString());
    m_signingKey->setText(profile ? profile->signingKey : QString());
}

// Rebuilds the list from scratch and brings the rest of the tab in line with the stored state. It
// can be called at any time after construction, because it neither changes the selection nor
// writes to the fields.
void UserProfilesSettingsTab::render()
{
    const QList<UserProfile> &profiles = m_state.preferences->userProfiles;
    {
        // Clearing and refilling moves the current row; unblocked, those moves could reach the
        // handler that calls select(), which would call render() again from inside this loop.
        const QSignalBlocker quiet(m_side.list);
        m_side.list->clear();
        for (const UserProfile &profile : profiles) {
            auto *item = new QListWidgetItem(m_side.list);
            item->setData(Qt::UserRole, profile.id);
            item->setData(Qt::AccessibleTextRole, shownName(profile.name));
            QWidget *row = profileRow(profile, m_side.list);
            // The item itself has no text to measure, so it takes its height from the row widget.
            // Width 0 asks for no particular width.
            item->setSizeHint(QSize(0, row->sizeHint().height()));
            m_side.list->setItemWidget(item, row);
            // An empty selection equals no id, so then no row becomes current.
            if (profile.id == m_selectedId)
                m_side.list->setCurrentItem(item);
        }
    }
    m_side.remove->setEnabled(m_selectedId.has_value());
    const std::optional<UserProfile> profile = selectedProfile();
    // Decided by the profile found, not by the id alone: an id whose profile has gone shows the
    // placeholder.
    m_detail->setCurrentIndex(profile ? 1 : 0);
    if (profile)
        m_headerAvatar->setInitials(profile->initials());
    m_apply->setVisible(m_state.session().activeService.get() != nullptr);
    renderHeader();
}

// Reads the fields, not the stored profile, so a redraw in the middle of typing keeps the header
// in step with what is typed.
void UserProfilesSettingsTab::renderHeader()
{
    m_headerName->setText(shownName(m_name->text()));
    m_headerEmail->setText(m_email->text());
}

// The profile is stored at once, without waiting for a save. Each one gets a new id, so adding
// twice from the same identity gives two separate entries.
void UserProfilesSettingsTab::add()
{
    const UserIdentity identity = m_state.session().userIdentity.get();
    const UserProfile profile{QUuid::createUuid(),
                              identity.name.isEmpty() ? QStringLiteral("New Identity") : identity.name, identity.email,
                              QString()};
    m_state.updatePreferences([&profile](AppPreferences &preferences) { preferences.userProfiles.append(profile); });
    // Must follow the update, since select() looks the id up in the preferences and would find
    // nothing before it.
    select(profile.id);
}

// Afterwards the first remaining profile is selected: with A, B and C stored, removing B selects
// A. Removing the last one leaves no selection and brings back the placeholder.
void UserProfilesSettingsTab::remove()
{
    if (!m_selectedId)
        return;
    const QUuid id = *m_selectedId;
    m_state.updatePreferences([id](AppPreferences &preferences) {
        preferences.userProfiles.removeIf([id](const UserProfile &profile) { return profile.id == id; });
    });
    const QList<UserProfile> &profiles = m_state.preferences->userProfiles;
    select(profiles.isEmpty() ? std::nullopt : std::optional<QUuid>(profiles.first().id));
}

// Writes the trimmed fields into the profile with the selected id, leaving its place in the list
// and its id unchanged. A name of spaces alone is stored as empty and listed as "Unnamed Profile".
void UserProfilesSettingsTab::saveProfile()
{
    if (!m_selectedId)
        return;
    const QUuid id = *m_selectedId;
    const QString name = m_name->text().trimmed();
    const QString email = m_email->text().trimmed();
    const QString key = m_signingKey->text().trimmed();
    m_state.updatePreferences([&](AppPreferences &preferences) {
        for (UserProfile &profile : preferences.userProfiles) {
            if (profile.id == id) {
                profile.name = name;
                profile.email = email;
                profile.signingKey = key;
                break;
            }
        }
    });
    // render() and not select(), which would reload the fields; the redraw brings the new name,
    // e-mail and initials into the list row.
    render();
    setFeedback(QStringLiteral("Profile saved"));
}

void UserProfilesSettingsTab::applyToRepository()
{
    // The fields as typed, saved or not.
    const UserProfile profile{QUuid::createUuid(), m_name->text(), m_email->text(), m_signingKey->text()};
    // Raised before the call, so the count is right even if the callback runs before the call
    // returns. With two requests under way it goes 1, 2, then 1 and 0 as they finish, and
    // isApplying() holds until the last.
    ++m_applying;
    // The tab can be destroyed before the outcome arrives; the QPointer is null by then and the
    // callback touches nothing.
    m_state.session().applyUserProfile(profile, [guard = QPointer<UserProfilesSettingsTab>(this)](const ActionOutcome &outcome) {
        if (!guard)
            return;
        --guard->m_applying;
        // A failure is told by the window's status line and error; this text claims success only.
        if (outcome.succeeded())
            guard->setFeedback(QStringLiteral("Applied to active repository"));
    });
}

// Keeps the message for feedbackMessage() and shows it in the label; no message hides and empties
// the label. The tone is fixed to green because the messages passed here report success.
void UserProfilesSettingsTab::setFeedback(const std::optional<QString> &message)
{
    m_feedback = message;
    m_feedbackLabel->setVisible(message.has_value());
    m_feedbackLabel->setText(message.value_or(QString()));
    setWidgetTextTone(*m_feedbackLabel, &ViewColors::green);
}

} // namespace brindlemoor
