/*
 * Shows whether Git and the commit identity are set up, and offers the means to repair either one.
 * The constructor builds the blocks from top to bottom, wires the controls and then draws the
 * state that OnboardingModel holds. Typing, saving, checking again and picking a listed Git go to
 * the model; a change of an observed key comes back through render, which sets the widgets afresh
 * from the model. Choosing a Git by hand, adding or cloning a repository and closing are passed on
 * as signals.
 */
#include "Sheets/OnboardingSheet.h"

#include "State/Onboarding/OnboardingModel.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Uses the text as the accessible name too. A label made with an empty text gets both later
// through setLabelText.
QLabel *makeLabel(const QString &text, int size, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    label->setFont(viewFont(size, weight));
    label->setAccessibleName(text);
    return label;
}

// Changes the shown text and the accessible name together, so that a screen reader does not go on
// reading the old words. It is a template because render uses it for labels and for the close
// button.
template <class Widget>
void setLabelText(Widget *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

// Judges the identity the model holds, not what is being typed in the two fields. An identity that
// is absent counts as not ready, as does one without a name or with an implausible email.
bool identityIsReady(const OnboardingModel &model)
{
    const std::optional<GitIdentityStatus> &identity = model.identity.get();
    return identity && identity->hasName() && GitIdentityStatus::isPlausibleEmail(identity->email);
}

} // namespace

OnboardingSheet::OnboardingSheet(OnboardingModel *model, QWidget *parent)
    : SheetDialog(QStringLiteral("Set Up Brindlemoor"), 520, 16, parent), m_model(model)
{
    column()->setContentsMargins(22, 22, 22, 22);
    column()->addLayout(buildHeader());
    column()->addWidget(buildGitCard());
    column()->addWidget(buildIdentityCard());
    column()->addLayout(buildRepositoryBlock());
    column()->addLayout(buildBottomBar());
    // The connections and render use the widget pointers, so both have to come after the build
    // calls above.
    connectControls();

    // The keys whose changes redraw the sheet. When render comes to depend on a further model
    // value, its key belongs in this list; otherwise a change of that value alone would leave the
    // old display standing.
    new StateObserver(
        m_model,
        {OnboardingKey::gitStatus, OnboardingKey::identity, OnboardingKey::nameField, OnboardingKey::emailField,
         OnboardingKey::isChecking, OnboardingKey::isSavingIdentity, OnboardingKey::identityMessage,
         OnboardingKey::identityError, OnboardingKey::candidates},
        [this] { render(); }, this);
    render();
}

// The app's icon, the titles and the busy indicator.
QLayout *OnboardingSheet::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *appIcon = new QLabel(this);
    appIcon->setPixmap(QApplication::windowIcon().pixmap(44, 44));
    appIcon->setFixedSize(44, 44);
    // Without an application icon the label is hidden, so the titles do not stand beside an empty
    // square.
    appIcon->setVisible(!QApplication::windowIcon().isNull());
    header->addWidget(appIcon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeLabel(QStringLiteral("Set Up Brindlemoor"), 17, this, QFont::DemiBold));
    QLabel *subtitle = makeLabel(QStringLiteral("Two quick checks so commits and history work right away."), 12, this);
    subtitle->setWordWrap(true);
    colorText(subtitle, &ViewColors::secondaryText);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_busy = new BusyIndicator(16, this);
    m_busy->setAccessibleName(QStringLiteral("Checking"));
    header->addWidget(m_busy, 0, Qt::AlignTop);
    return header;
}

// The Git card: what was found, or what is wrong and how to repair it.
QWidget *OnboardingSheet::buildGitCard()
{
    // All the lines the card can show are made once, here, and render then chooses among them by
    // visibility. Their order in the loop below is their order on the card.
    auto *gitContent = new QWidget(this);
    auto *gitColumn = columnLayout(gitContent, 6);
    m_gitChecking = makeLabel(QStringLiteral("Checking Git…"), 12, gitContent);
    colorText(m_gitChecking, &ViewColors::secondaryText);
    m_gitVersion = makeLabel(QString(), 12, gitContent);
    m_gitPath = makeLabel(QString(), 11, gitContent);
    m_gitPath->setFont(monospacedFont(11));
    // Lets the user select the path with mouse or keyboard and copy it.
    m_gitPath->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    colorText(m_gitPath, &ViewColors::secondaryText);
    m_issueTitle = makeLabel(QString(), 13, gitContent, QFont::DemiBold);
    m_issueAdvice = makeLabel(QString(), 12, gitContent);
    m_issueAdvice->setWordWrap(true);
    colorText(m_issueAdvice, &ViewColors::secondaryText);
    m_repairRow = new QWidget(gitContent);
    auto *repair = rowLayout(m_repairRow, 8);
    m_chooseGit = new QPushButton(QStringLiteral("Choose Git…"), m_repairRow);
    m_chooseGit->setAccessibleName(QStringLiteral("Choose Git…"));
    // An auto-default button becomes its dialog's default when it gets the focus. With this off
    // here and on the other buttons, Return is left to the close button, whose default state
    // render sets.
    m_chooseGit->setAutoDefault(false);
    connect(m_chooseGit, &QPushButton::clicked, this, &OnboardingSheet::chooseGitRequested);
    m_useAnother = new QToolButton(m_repairRow);
    m_useAnother->setText(QStringLiteral("Use Another Git"));
    m_useAnother->setAccessibleName(QStringLiteral("Use Another Git"));
    m_useAnother->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty and render fills it with the Gits found. The button is its parent and
    // so deletes it; setMenu does not take ownership.
    m_useAnother->setMenu(new QMenu(m_useAnother));
    repair->addWidget(m_chooseGit);
    repair->addWidget(m_useAnother);
    repair->addStretch(1);
    // The casts give the list a single element type, which the range-based loop needs: the labels
    // and the repair row have different pointer types.
    for (QWidget *line : {static_cast<QWidget *>(m_gitChecking), static_cast<QWidget *>(m_gitVersion),
                          static_cast<QWidget *>(m_gitPath), static_cast<QWidget *>(m_issueTitle),
                          static_cast<QWidget *>(m_issueAdvice), m_repairRow})
        gitColumn->addWidget(line);
    return makeCard(QStringLiteral("Git"), m_gitIcon, gitContent);
}

// The Identity card: the note, and the name and email form with its save row.
QWidget *OnboardingSheet::buildIdentityCard()
{
    auto *identityContent = new QWidget(this);
    auto *identityColumn = columnLayout(identityContent, 6);
    m_identityNote = makeLabel(QString(), 12, identityContent);
    m_identityNote->setWordWrap(true);
    colorText(m_identityNote, &ViewColors::secondaryText);
    identityColumn->addWidget(m_identityNote);
    // The fields and the save row share one widget, so render can hide them in a single call while
    // the note above stays visible.
    m_identityForm = new QWidget(identityContent);
    auto *form = columnLayout(m_identityForm, 8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    QLabel *nameLabel = makeLabel(QStringLiteral("Name"), 12, m_identityForm);
    QLabel *emailLabel = makeLabel(QStringLiteral("Email"), 12, m_identityForm);
    colorText(nameLabel, &ViewColors::secondaryText);
    colorText(emailLabel, &ViewColors::secondaryText);
    m_name = new QLineEdit(m_identityForm);
    m_name->setPlaceholderText(QStringLiteral("Alex Example"));
    m_name->setAccessibleName(QStringLiteral("Name for commits"));
    m_email = new QLineEdit(m_identityForm);
    m_email->setPlaceholderText(QStringLiteral("alex@example.com"));
    m_email->setAccessibleName(QStringLiteral("Email for commits"));
    nameLabel->setBuddy(m_name);
    emailLabel->setBuddy(m_email);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(emailLabel, 1, 0);
    grid->addWidget(m_email, 1, 1);
    form->addLayout(grid);
    auto *saveRow = new QHBoxLayout;
    m_message = makeLabel(QString(), 11, m_identityForm);
    colorText(m_message, &ViewColors::green);
    m_error = makeLabel(QString(), 11, m_identityForm);
    m_error->setWordWrap(true);
    colorText(m_error, &ViewColors::red);
    // The green message and the red error share the space left of the button; render shows or
    // hides each on its own.
    auto *notes = new QVBoxLayout;
    notes->addWidget(m_message);
    notes->addWidget(m_error);
    saveRow->addLayout(notes, 1);
    m_save = new QPushButton(QStringLiteral("Save Identity"), m_identityForm);
    m_save->setAccessibleName(QStringLiteral("Save Identity"));
    m_save->setAutoDefault(false);
    saveRow->addWidget(m_save, 0, Qt::AlignTop);
    form->addLayout(saveRow);
    identityColumn->addWidget(m_identityForm);
    return makeCard(QStringLiteral("Identity"), m_identityIcon, identityContent);
}

// Adding or cloning a first repository.
QLayout *OnboardingSheet::buildRepositoryBlock()
{
    auto *repositories = new QVBoxLayout;
    repositories->setSpacing(8);
    repositories->addWidget(makeLabel(QStringLiteral("Start with a repository"), 12, this, QFont::DemiBold));
    auto *repositoryRow = new QHBoxLayout;
    repositoryRow->setSpacing(8);
    m_add = new QPushButton(QStringLiteral("Add Local Repository…"), this);
    m_add->setAccessibleName(QStringLiteral("Add Local Repository…"));
    m_clone = new QPushButton(QStringLiteral("Clone Repository…"), this);
    m_clone->setAccessibleName(QStringLiteral("Clone Repository…"));
    for (QPushButton *button : {m_add, m_clone}) {
        button->setAutoDefault(false);
        repositoryRow->addWidget(button);
    }
    repositoryRow->addStretch(1);
    repositories->addLayout(repositoryRow);
    return repositories;
}

// "Check Again" and "Done".
QLayout *OnboardingSheet::buildBottomBar()
{
    auto *bottom = new QHBoxLayout;
    m_checkAgain = new QPushButton(QStringLiteral("Check Again"), this);
    m_checkAgain->setAccessibleName(QStringLiteral("Check Again"));
    m_checkAgain->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("Done"), this);
    // Its accessible name is set in render, since the text changes between "Later" and "Done".
    m_close->setAutoDefault(false);
    bottom->addWidget(m_checkAgain);
    bottom->addStretch(1);
    bottom->addWidget(m_close);
    return bottom;
}

void OnboardingSheet::connectControls()
{
    // The handlers capture a QPointer, which becomes null when the model is destroyed, so a click
    // or an edit after that does nothing.
    const QPointer<OnboardingModel> guard(m_model);
    connect(m_checkAgain, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->refresh();
    });
    connect(m_save, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->saveIdentity();
    });
    connect(m_email, &QLineEdit::returnPressed, this, [guard] {
        if (guard)
            guard->saveIdentity();
    });
    // textEdited reports only what the user types. textChanged would also fire for the setText
    // calls in render and send the model's own value back to it.
    connect(m_name, &QLineEdit::textEdited, this, [guard](const QString &text) {
        if (guard)
            guard->nameField = text;
    });
    connect(m_email, &QLineEdit::textEdited, this, [guard](const QString &text) {
        if (guard)
            guard->emailField = text;
    });
    connect(m_add, &QPushButton::clicked, this, &OnboardingSheet::addRepositoryRequested);
    connect(m_clone, &QPushButton::clicked, this, &OnboardingSheet::cloneRepositoryRequested);
    connect(m_close, &QPushButton::clicked, this, &OnboardingSheet::closeRequested);
    // Cancelling the sheet ends in the same signal as the close button, so the receiver has one
    // way out to handle.
    connect(this, &SheetDialog::cancelRequested, this, &OnboardingSheet::closeRequested);
}

// Puts the content beside an icon and under a title. The icon label is made here and handed back
// through the reference; it stays blank until setCardReady draws it, so the card must be built
// before render runs.
QWidget *OnboardingSheet::makeCard(const QString &title, QLabel *&icon, QWidget *content)
{
    auto *card = new FaintCard(this);
    auto *row = rowLayout(card, 10, {12, 12, 12, 12});
    icon = new QLabel(card);
    icon->setFixedSize(18, 18);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(6);
    stack->addWidget(makeLabel(title, 12, card, QFont::DemiBold));
    stack->addWidget(content);
    row->addLayout(stack, 1);
    return card;
}

// Draws the icon in the colours of the present palette. The accessible name says in words what the
// colour shows, for example "Git ready" or "Git needs attention".
void OnboardingSheet::setCardReady(QLabel *icon, const QString &title, bool ready)
{
    const ViewColors colors = ViewColors::from(palette());
    icon->setPixmap(symbolIcon(ready ? Symbol::checkmarkCircleFilled : Symbol::warningFilled,
                               ready ? colors.green : colors.orange, 18)
                        .pixmap(18, 18));
    icon->setAccessibleName(title + (ready ? QStringLiteral(" ready") : QStringLiteral(" needs attention")));
}

// A finished pixmap keeps its old colours when the palette changes, so the icons have to be drawn
// again. The icon test holds back a change that arrives before the Identity card has made its
// icon.
void OnboardingSheet::changeEvent(QEvent *event)
{
    SheetDialog::changeEvent(event);
    // The card icons are drawn in the look's colours.
    if (event->type() == QEvent::PaletteChange && m_identityIcon)
        render();
}

// Returns the texts the Git card shows now, from top to bottom. It asks isHidden because isVisible
// is false for every child while the sheet itself is not on screen; render has set the visibility
// of each of these labels explicitly.
QStringList OnboardingSheet::gitCardLines() const
{
    QStringList lines;
    for (const QLabel *label : {m_gitChecking, m_gitVersion, m_gitPath, m_issueTitle, m_issueAdvice})
        if (!label->isHidden())
            lines.append(label->text());
    return lines;
}

QString OnboardingSheet::identityCardNote() const
{
    return m_identityNote->text();
}

// Sets the widgets from the model and can be repeated at will. Without a status, for example, the
// checking line shows, the Git icon warns, the identity form is hidden, and adding and cloning are
// off.
void OnboardingSheet::render()
{
    const OnboardingModel &model = *m_model;
    const std::optional<GitInstallationStatus> &status = model.gitStatus.get();
    const bool gitReady = status && status->isUsable();

    m_busy->setVisible(model.isChecking.get());
    setCardReady(m_gitIcon, QStringLiteral("Git"), gitReady);
    // This follows the missing status, not isChecking: a check that runs while a status is held
    // shows only the busy indicator and leaves the earlier result readable.
    m_gitChecking->setVisible(!status);
    const bool showsVersion = gitReady && status->version.has_value();
    m_gitVersion->setVisible(showsVersion);
    m_gitPath->setVisible(showsVersion);
    // The labels are written only when shown. Hidden ones may keep an older text, which
    // gitCardLines skips.
    if (showsVersion) {
        setLabelText(m_gitVersion, QStringLiteral("Git ") + status->version->displayString() + QStringLiteral(" · ") +
                                       displayName(status->kind));
        setLabelText(m_gitPath, status->path);
    }
    const bool hasIssue = status && status->issue.has_value();
    m_issueTitle->setVisible(hasIssue);
    m_issueAdvice->setVisible(hasIssue);
    m_repairRow->setVisible(hasIssue);
    if (hasIssue) {
        setLabelText(m_issueTitle, status->issue->title());
        setLabelText(m_issueAdvice, status->issue->advice());
        const QStringList &candidates = model.candidates.get();
        // With no candidates the plain button opens the choice directly; with some, the menu
        // button takes its place and offers the same choice as its last entry.
        m_chooseGit->setVisible(candidates.isEmpty());
        m_useAnother->setVisible(!candidates.isEmpty());
        QMenu *menu = m_useAnother->menu();
        // Each render with an issue fills the menu anew, so the earlier entries have to go first
        // or they would pile up.
        menu->clear();
        const QPointer<OnboardingModel> guard(m_model);
        // Each entry captures its own copy of the path, because it may be chosen long after this
        // loop and the candidate list may have changed by then.
        for (const QString &path : candidates)
            menu->addAction(path, this, [guard, path] {
                if (guard)
                    guard->useGit(path);
            });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Choose Git…"), this, &OnboardingSheet::chooseGitRequested);
    }

    setCardReady(m_identityIcon, QStringLiteral("Identity"), identityIsReady(model));
    setLabelText(m_identityNote, gitReady
                                     ? QStringLiteral("Git records this name and email in every commit you make.")
                                     : QStringLiteral("Fix Git first; your name and email are stored in Git's configuration."));
    m_identityForm->setVisible(gitReady);
    // setText moves the cursor to the end. After an edit the model already holds the field's text,
    // so the comparison leaves the field alone and typing in the middle of a name is not
    // disturbed.
    if (m_name->text() != model.nameField.get())
        m_name->setText(model.nameField.get());
    if (m_email->text() != model.emailField.get())
        m_email->setText(model.emailField.get());
    const std::optional<QString> &message = model.identityMessage.get();
    const std::optional<QString> &error = model.identityError.get();
    m_message->setVisible(message.has_value());
    m_error->setVisible(error.has_value());
    setLabelText(m_message, message.value_or(QString()));
    setLabelText(m_error, error.value_or(QString()));
    m_save->setEnabled(model.canSaveIdentity());

    // Adding and cloning wait for a usable Git only; an incomplete identity does not hold them
    // back.
    m_add->setEnabled(gitReady);
    m_clone->setEnabled(gitReady);
    // Off while a check runs, so this button cannot ask for a second one on top of it.
    m_checkAgain->setEnabled(!model.isChecking.get());
    // "Later" with Escape while something needs fixing, else "Done" with Return.
    const bool later = model.needsAttention();
    setLabelText(m_close, later ? QStringLiteral("Later") : QStringLiteral("Done"));
    // Taking the default away while the button reads "Later" keeps Return from pressing it as the
    // default button before the setup is finished.
    m_close->setDefault(!later);
}

} // namespace brindlemoor
