/*
 * Shows the commit composer and keeps its widgets in step with a CommitComposerState that it owns.
 * Control runs in a circle: widget signals write to the state, observers of the composer, the
 * session and the preferences call render(), and render() writes the state back into the widgets.
 * So that this circle comes to rest, render() compares texts before it sets them and blocks the
 * signals of the check boxes it sets. The widgets are built once, before the first render, except
 * for the profile list, which is made anew for each opening. Keyboard focus and the popovers pass
 * through the state as well, and a change in the height needed is announced by a signal.
 */
#include "CommitViews/CommitComposerView.h"

#include "Theme/FormLayout.h"
#include "Theme/Symbols.h"
#include "CommitViews/ComposerControls.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Theme/MenuText.h"
#include "Theme/WorkspaceHeaderBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace brindlemoor {

namespace {

// Takes focus by Tab but not by a click, so clicking a toolbar button leaves the cursor in the
// text being written.
QToolButton *plainButton(const QString &accessibleName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A toggle of the toolbar: its glyph, and a word beside it while it is on.
void showToggle(QToolButton &button, Symbol symbol, const QString &word, bool on, const QColor &color)
{
    button.setIcon(symbolIcon(symbol, color, 14));
    button.setText(on ? word : QString());
    button.setToolButtonStyle(on ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, color);
    button.setPalette(palette);
    // The colour shows the state; a screen reader hears it.
    button.setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
}

void setTextColor(QWidget &widget, const QColor &color)
{
    setWidgetTextColor(widget, color);
}

// Counts the widget itself and is false when either pointer is null. isAncestorOf() does not look
// across window borders, so a popover that is a window of its own has to be asked about
// separately, as focusMoved does.
bool contains(const QWidget *ancestor, const QWidget *widget)
{
    return ancestor && widget && (ancestor == widget || ancestor->isAncestorOf(widget));
}

} // namespace

// The templates button's menu: an entry a template, made again only when the templates change.
class CommitTemplatesMenu final : public QMenu {
public:
    CommitTemplatesMenu(std::function<void(const CommitTemplate &)> apply, QWidget *parent)
        : QMenu(parent), m_apply(std::move(apply))
    {
    }

    // Called on each render. Rebuilding every time would delete the actions of a menu the user may
    // have open, hence the comparison first.
    void setTemplates(const QList<CommitTemplate> &templates)
    {
        // Both lists are empty at the start, so a first call without templates has nothing to
        // build.
        if (templates == m_templates)
            return;
        m_templates = templates;
        clear();
        for (const CommitTemplate &commitTemplate : templates) {
            QAction *action = addAction(menuTitle(commitTemplate.name));
            // The action holds its own copy of the template, so it does not depend on the list it
            // was made from. clear() deletes the action, and the connection goes with it.
            connect(action, &QAction::triggered, this, [this, commitTemplate] { m_apply(commitTemplate); });
        }
    }

private:
    // Run with the chosen template; it must hold a function, as it is called without a test.
    std::function<void(const CommitTemplate &)> m_apply;
    // The templates the present entries were made from.
    QList<CommitTemplate> m_templates;
};

// The order matters: the composer state exists before build() connects widgets to it, the widgets
// exist before any observer can call render(), and the last line fills them for the first time.
CommitComposerView::CommitComposerView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent), m_composer(std::make_unique<CommitComposerState>(state, std::move(confirmer)))
{
    setAccessibleName(QStringLiteral("Commit composer"));
    build();
    auto *stateObserver = new StateObserver(&state, {StateKey::preferences}, [this] { render(); }, this);
    stateObserver->watch(&state.session(), {SessionKey::status, SessionKey::userIdentity, SessionKey::activeService});
    // A composer property that render() shows needs its key in this list, or a change to it alone
    // would not reach the screen.
    m_composerObserver = new StateObserver(
        m_composer.get(),
        {ComposerKey::subject, ComposerKey::bodyText, ComposerKey::isPinnedOpen, ComposerKey::isAmend,
         ComposerKey::isSignOff, ComposerKey::isGPGSign, ComposerKey::isSkipHooks, ComposerKey::showOptionsPopover,
         ComposerKey::showProfilePopover, ComposerKey::isGeneratingAI, ComposerKey::focusedField,
         ComposerKey::isCommitting},
        [this] { render(); }, this);
    // Renders before passing the signal on, so that whoever hears it finds the rows shown or
    // hidden and preferredHeight() up to date.
    connect(m_composer.get(), &CommitComposerState::expandedChanged, this, [this](bool expanded) {
        render();
        emit expandedChanged(expanded);
    });
    // This signal reports focus changes in the whole application; focusMoved sorts out which of
    // them concern the composer.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
    render();
}

CommitComposerView::~CommitComposerView() = default;

// Creates and connects the widgets without giving them values: texts, colours and check marks that
// depend on the state come from render().
void CommitComposerView::build()
{
    fillWithChrome(*this);
    auto *column = columnLayout(this, 0);
    column->addWidget(buildHeader());

    auto *stack = new QVBoxLayout;
    // Kept because render() has to invalidate this inner layout before it measures the height.
    m_fields = stack;
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(8);

    m_subjectBox = new FieldBox(this);
    // One line high whatever the composer's height: the body, or the space below, takes the rest.
    m_subjectBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *subjectLayout = new QHBoxLayout(m_subjectBox);
    subjectLayout->setContentsMargins(10, 6, 10, 7);
    m_subject = new ElidingLineEdit(m_subjectBox);
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setAccessibleName(QStringLiteral("Commit subject"));
    m_subject->setPlaceholderText(QStringLiteral("Commit Subject"));
    m_subject->setFrame(false);
    m_subject->setFont(viewFont(13));
    // No native focus ring on macOS: the box around the field shows the focus, set by render().
    m_subject->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette transparent = m_subject->palette();
    // A transparent base lets the box behind the field show through.
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_subject->setPalette(transparent);
    subjectLayout->addWidget(m_subject);
    // textEdited comes from the user's edits and not from setText(), so what render() puts in is
    // not written back.
    connect(m_subject, &QLineEdit::textEdited, this, [this](const QString &text) { m_composer->subject = text; });
    connect(m_subject, &QLineEdit::returnPressed, this, [this] {
        if (m_composer->canCommit())
            m_composer->submitCommit();
    });
    stack->addWidget(m_subjectBox);

    stack->addWidget(buildBodyBox(), 1);
    stack->addWidget(buildIdentityRow());

    m_warning = new IconTextLine(viewFont(11.5), this);
    m_warning->text()->setObjectName(QStringLiteral("commentWarning"));
    stack->addWidget(m_warning);

    m_missingSubject = new QLabel(QStringLiteral("Add a subject line: git would take the body's first line as the subject."),
                                  this);
    m_missingSubject->setObjectName(QStringLiteral("missingSubject"));
    m_missingSubject->setWordWrap(true);
    m_missingSubject->setFont(viewFont(11.5));
    stack->addWidget(m_missingSubject);

    // With stretch 0 this space gives way to the body box, which has stretch 1. When the composer
    // is folded and the body hidden, it takes the spare height and keeps the commit bar at the
    // bottom.
    stack->addStretch(0);
    stack->addWidget(buildCommitBar());
    column->addLayout(stack, 1);
    column->addWidget(new Divider(Qt::Horizontal, 0.35, 0, this));

    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut. Their
    // context limits both to the time when the focus is inside the composer.
    auto *commitShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    commitShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(commitShortcut, &QShortcut::activated, this, [this] { submitIfAllowed(); });
    auto *keypadShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    keypadShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(keypadShortcut, &QShortcut::activated, this, [this] { submitIfAllowed(); });
}

QWidget *CommitComposerView::buildHeader()
{
    auto *header = new WorkspaceHeaderBar(this);
    m_title = new ElidedLabel(Qt::ElideMiddle, header);
    m_title->setObjectName(QStringLiteral("branchTitle"));
    m_title->setFont(viewFont(12.5, QFont::Medium));
    // Ignoring the width hint lets a long branch name be elided instead of forcing the composer
    // wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header->row()->addWidget(m_title, 1);
    m_optionsButton = plainButton(QStringLiteral("Commit options"), header);
    m_optionsButton->setObjectName(QStringLiteral("commitOptions"));
    m_optionsButton->setToolTip(QStringLiteral("Commit Options (GPG Sign, Skip Hooks)"));
    m_optionsButton->setFixedSize(22, 20);
    m_optionsButton->setIconSize(QSize(14, 14));
    connect(m_optionsButton, &QToolButton::clicked, this, [this] { toggleOptionsPopover(); });
    header->row()->addWidget(m_optionsButton);

    // Made once and kept. Its two boxes and the toggles in the editor's toolbar write the same
    // properties, so render() has to bring both into line.
    m_optionsPopover = new PopupPanel(this);
    m_optionsPopover->setFixedWidth(250);
    auto *options = columnLayout(m_optionsPopover, 10, {14, 14, 14, 14});
    auto *heading = new QLabel(QStringLiteral("Commit Options"), m_optionsPopover);
    heading->setFont(viewFont(12, QFont::DemiBold));
    options->addWidget(heading);
    m_popoverGPG = new QCheckBox(QStringLiteral("GPG Sign Commit (-S)"), m_optionsPopover);
    m_popoverSkipHooks = new QCheckBox(QStringLiteral("Skip Pre-Commit Hooks (--no-verify)"), m_optionsPopover);
    for (QCheckBox *box : {m_popoverGPG, m_popoverSkipHooks}) {
        box->setFont(viewFont(12.5));
        options->addWidget(box);
    }
    // toggled also fires when code sets the box, which is why renderPopovers blocks signals while
    // it does so.
    connect(m_popoverGPG, &QCheckBox::toggled, this, [this](bool on) { m_composer->isGPGSign = on; });
    connect(m_popoverSkipHooks, &QCheckBox::toggled, this, [this](bool on) { m_composer->isSkipHooks = on; });
    // When the panel reports that it closed, the flag must follow, or the next render would find
    // it still set and open the panel again.
    connect(m_optionsPopover, &PopupPanel::closed, this, [this] { m_composer->showOptionsPopover = false; });
    return header;
}

QWidget *CommitComposerView::buildBodyBox()
{
    m_bodyBox = new FieldBox(this);
    auto *box = columnLayout(m_bodyBox, 0, {1, 1, 1, 1});
    m_body = new QPlainTextEdit(m_bodyBox);
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setAccessibleName(QStringLiteral("Commit description"));
    m_body->setPlaceholderText(QStringLiteral("Detailed description"));
    m_body->setFont(viewFont(12.5));
    m_body->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next widget instead of putting a tab character in the message.
    m_body->setTabChangesFocus(true);
    m_body->setMinimumHeight(72);
    m_body->document()->setDocumentMargin(5);
    QPalette transparent = m_body->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_body->setPalette(transparent);
    // The text edit draws its text in its viewport, so that must not fill its background either if
    // the box is to show through.
    m_body->viewport()->setAutoFillBackground(false);
    auto *editorArea = new QHBoxLayout;
    editorArea->setContentsMargins(5, 0, 5, 0);
    editorArea->addWidget(m_body);
    box->addLayout(editorArea, 1);
    // Unlike the subject's signal, this one also fires when render() sets the text. The circle
    // ends there, because the state then holds what the editor returns and the next comparison
    // finds no difference.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] { m_composer->bodyText = m_body->toPlainText(); });
    box->addWidget(new Divider(Qt::Horizontal, 0.35, 0, m_bodyBox));

    auto *toolbar = rowLayout(nullptr, 10, {10, 4, 10, 4});
    m_pinButton = plainButton(QStringLiteral("Keep composer expanded"), m_bodyBox);
    m_pinButton->setObjectName(QStringLiteral("pin"));
    // A click flips the property alone; the icon, description and tool tip follow when
    // renderToolbar runs. The two toggles below work the same way.
    connect(m_pinButton, &QToolButton::clicked, this, [this] { m_composer->isPinnedOpen = !m_composer->isPinnedOpen; });
    toolbar->addWidget(m_pinButton);
    toolbar->addWidget(new Divider(Qt::Vertical, 0.4, 12, m_bodyBox));
    m_gpgButton = plainButton(QStringLiteral("GPG signing"), m_bodyBox);
    m_gpgButton->setObjectName(QStringLiteral("gpgToggle"));
    m_gpgButton->setToolTip(QStringLiteral("Toggle GPG Signing (-S)"));
    connect(m_gpgButton, &QToolButton::clicked, this, [this] { m_composer->isGPGSign = !m_composer->isGPGSign; });
    toolbar->addWidget(m_gpgButton);
    m_skipHooksButton = plainButton(QStringLiteral("Skip hooks"), m_bodyBox);
    m_skipHooksButton->setObjectName(QStringLiteral("skipHooksToggle"));
    m_skipHooksButton->setToolTip(QStringLiteral("Toggle Skip Git Hooks (--no-verify)"));
    connect(m_skipHooksButton, &QToolButton::clicked, this,
            [this] { m_composer->isSkipHooks = !m_composer->isSkipHooks; });
    toolbar->addWidget(m_skipHooksButton);
    m_templatesButton = plainButton(QStringLiteral("Insert commit template"), m_bodyBox);
    m_templatesButton->setObjectName(QStringLiteral("templates"));
    m_templatesButton->setToolTip(QStringLiteral("Insert Commit Template"));
    // A press opens the menu at once, so this button has no clicked handler.
    m_templatesButton->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(m_templatesButton);
    m_templatesMenu = new CommitTemplatesMenu(
        [this](const CommitTemplate &commitTemplate) { m_composer->applyTemplate(commitTemplate); }, m_templatesButton);
    m_templatesButton->setMenu(m_templatesMenu);
    toolbar->addWidget(m_templatesButton);
    m_aiButton = plainButton(QStringLiteral("Generate commit message"), m_bodyBox);
    m_aiButton->setObjectName(QStringLiteral("aiMessage"));
    // The callback lets the composer state ask for the settings without knowing this view, which
    // turns the request into a signal.
    connect(m_aiButton, &QToolButton::clicked, this, [this] { m_composer->generateAIMessage([this] { emit settingsRequested(); }); });
    toolbar->addWidget(m_aiButton);
    // Stands in for the button while a message is being generated; renderToolbar shows at most one
    // of the two.
    m_aiProgress = new BusyIndicator(14, m_bodyBox);
    m_aiProgress->setAccessibleName(QStringLiteral("Generating commit message"));
    toolbar->addWidget(m_aiProgress);
    toolbar->addStretch(1);
    // In a narrow column the two lengths give way first, keeping their ends.
    m_gauge = new ElidedLabel(Qt::ElideLeft, m_bodyBox);
    m_gauge->setObjectName(QStringLiteral("bodyGauge"));
    m_gauge->setFont(monospacedFont(10.5));
    toolbar->addWidget(m_gauge);
    m_counter = new ElidedLabel(Qt::ElideLeft, m_bodyBox);
    m_counter->setObjectName(QStringLiteral("subjectCounter"));
    m_counter->setFont(monospacedFont(10.5));
    toolbar->addWidget(m_counter);
    box->addLayout(toolbar);
    return m_bodyBox;
}

QWidget *CommitComposerView::buildIdentityRow()
{
    m_identityRow = new QWidget(this);
    auto *row = rowLayout(m_identityRow, 10, {0, 2, 0, 0});
    auto *checks = new QVBoxLayout;
    checks->setSpacing(5);
    m_amend = new QCheckBox(QStringLiteral("Amend"), m_identityRow);
    m_amend->setObjectName(QStringLiteral("amend"));
    m_signOff = new QCheckBox(QStringLiteral("Sign Off"), m_identityRow);
    m_signOff->setObjectName(QStringLiteral("signOff"));
    for (QCheckBox *box : {m_amend, m_signOff}) {
        box->setFont(viewFont(12.5));
        checks->addWidget(box);
    }
    connect(m_amend, &QCheckBox::toggled, this, [this](bool on) { m_composer->isAmend = on; });
    connect(m_signOff, &QCheckBox::toggled, this, [this](bool on) { m_composer->isSignOff = on; });
    row->addLayout(checks);
    row->addSpacing(8);
    row->addStretch(1);
    m_identityButton = new IdentityButton(m_identityRow);
    m_identityButton->setObjectName(QStringLiteral("identity"));
    // The profile list is not opened here: renderPopovers opens it when it finds
    // showProfilePopover set.
    connect(m_identityButton, &IdentityButton::clicked, this, [this] {
        m_composer->pressIdentityButton([this] { emit identitySettingsRequested(); });
    });
    row->addWidget(m_identityButton, 0, Qt::AlignVCenter);
    return m_identityRow;
}

QWidget *CommitComposerView::buildCommitBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 2, 0, 0);
    // Has no text yet, since one button serves both directions; render() names it and the composer
    // state chooses what a click does.
    m_stageButton = new QPushButton(bar);
    m_stageButton->setObjectName(QStringLiteral("stageAll"));
    connect(m_stageButton, &QPushButton::clicked, this, [this] { m_composer->stageOrUnstageAll(); });
    row->addWidget(m_stageButton);
    row->addStretch(1);
    m_commitButton = new CommitActionButton(bar);
    m_commitButton->setObjectName(QStringLiteral("commit"));
    m_commitButton->setToolTip(QStringLiteral("Commit the staged changes (Ctrl+Return)"));
    connect(m_commitButton, &QPushButton::clicked, this, [this] { submitIfAllowed(); });
    row->addWidget(m_commitButton);
    return bar;
}

// The shortcuts fire whether or not the commit button is enabled, so the condition is tested here
// again.
void CommitComposerView::submitIfAllowed()
{
    if (m_composer->canCommit())
        m_composer->submitCommit();
}

// The larger of the height designed for the folded or open state and the height the rows need. If
// the design said 200 and a warning made the rows need 230, this would give 230. The layout
// answers from its cache, so render() invalidates it first.
int CommitComposerView::preferredHeight() const
{
    const int design = m_composer->isExpanded() ? expandedHeight : collapsedHeight;
    return std::max(design, layout()->minimumSize().height());
}

// Brings every widget in line with the state and can be called at any time after build(). It runs
// after each keystroke, so it must not disturb the cursor or set off writes to the state beyond
// those described in the steps below.
void CommitComposerView::render()
{
    const CommitComposerState &composer = *m_composer;
    const AppState &state = composer.appState();
    const ViewColors colors = ViewColors::from(palette());

    m_title->setText(composer.branchTitle());
    m_title->setColor(colors.primaryText);
    const bool optionsActive = composer.isGPGSign || composer.isSkipHooks;
    m_optionsButton->setIcon(symbolIcon(Symbol::sliders, optionsActive ? colors.accent : colors.secondaryText, 14));

    // While the user types, field and state already agree and nothing is set. Setting the text
    // regardless would throw the cursor to the end and clear the undo history.
    if (m_subject->text() != composer.subject.get()) {
        m_subject->setText(composer.subject);
        // Text put in from elsewhere (a template, the AI) is shown from its start.
        if (!m_subject->hasFocus())
            m_subject->setCursorPosition(0);
    }
    // The same guard for the body, where setPlainText() would send the cursor to the start and
    // drop the undo history.
    if (m_body->toPlainText() != composer.bodyText.get())
        m_body->setPlainText(composer.bodyText);
    m_subjectBox->setFocused(composer.focusedField.get() == ComposerField::subject);
    // The state counts the toolbar and the identity row as the body, so the editor's own focus is
    // asked for too; otherwise the box would light up for a check box.
    m_bodyBox->setFocused(composer.focusedField.get() == ComposerField::body && m_body->hasFocus());
    // After a commit the state lets go of the focus; the fields follow.
    if (!composer.focusedField->has_value() && (contains(m_subjectBox, focusWidget()) || contains(m_bodyBox, focusWidget()))) {
        // The focusWidget() tested above is the child the window remembers, even while the window
        // is inactive. Focus is cleared only from the widget that holds it now, and only inside
        // the composer. The focus change this causes reaches focusMoved with null, which returns
        // at once.
        if (QWidget *focused = QApplication::focusWidget(); contains(this, focused))
            focused->clearFocus();
    }

    const bool expanded = composer.isExpanded();
    m_bodyBox->setVisible(expanded);
    m_identityRow->setVisible(expanded);
    renderToolbar(colors);

    // Setting a check box emits toggled, whose handler writes to the state; the blockers hold this
    // back until render() returns.
    const QSignalBlocker amendBlocker(m_amend);
    const QSignalBlocker signOffBlocker(m_signOff);
    m_amend->setChecked(composer.isAmend);
    m_signOff->setChecked(composer.isSignOff);
    m_identityButton->setIdentity(
        {state.session().userIdentity->name, state.session().userIdentity->email, composer.authorInitials()});

    // A warning about a removal is shown quietly as information, the other kind in orange with a
    // warning sign.
    if (const std::optional<CommentLineWarning> warning = composer.commentLineWarning()) {
        const QColor color = warning->isRemoval ? colors.secondaryText : colors.orange;
        m_warning->icon()->setPixmap(
            symbolIcon(warning->isRemoval ? Symbol::info : Symbol::warning, color, 13).pixmap(13, 13));
        m_warning->text()->setText(warning->text);
        setTextColor(*m_warning->text(), color);
        m_warning->show();
    } else {
        m_warning->hide();
    }
    m_missingSubject->setVisible(composer.lacksSubject());
    setTextColor(*m_missingSubject, colors.orange);

    // Staging comes first: with one file staged and another not, the button says "Stage All". It
    // turns to "Unstage All" once nothing is unstaged, and is disabled if nothing is staged
    // either.
    const bool unstaged = composer.hasUnstagedChanges();
    m_stageButton->setText(unstaged ? QStringLiteral("Stage All") : QStringLiteral("Unstage All"));
    m_stageButton->setAccessibleName(m_stageButton->text());
    m_stageButton->setEnabled(unstaged || composer.hasStagedChanges());
    m_commitButton->setText(composer.isAmend ? QStringLiteral("Amend") : QStringLiteral("Commit"));
    m_commitButton->setAccessibleName(m_commitButton->text());
    m_commitButton->setEnabled(composer.canCommit());
    // The text may have changed between "Commit" and "Amend", so the layout is told to ask for the
    // button's size again.
    m_commitButton->updateGeometry();

    renderPopovers();
    // A row shown or hidden (the body on folding, the missing-subject hint after a commit, a warning)
    // changes the height the composer needs. Hiding a row marks only the outer layout for a new
    // measure; the rows' own layout would answer with the height it measured before.
    m_fields->invalidate();
    if (const int needed = preferredHeight(); needed != m_lastPreferredHeight) {
        // Stored before the signal goes out, so a render that a listener sets off finds the height
        // unchanged and does not announce it again.
        m_lastPreferredHeight = needed;
        emit preferredHeightChanged();
    }
}

// The options popover's boxes, and both popovers opened or closed as the state says.
void CommitComposerView::renderPopovers()
{
    const CommitComposerState &composer = *m_composer;
    {
        // The blockers live in a scope of their own, so the boxes respond again before the popover
        // opens.
        const QSignalBlocker gpgBlocker(m_popoverGPG);
        const QSignalBlocker skipBlocker(m_popoverSkipHooks);
        m_popoverGPG->setChecked(composer.isGPGSign);
        m_popoverSkipHooks->setChecked(composer.isSkipHooks);
    }
    // Acts only where flag and panel disagree, so repeated renders do nothing. While the composer
    // is hidden no panel opens; the flag stays set and a later render can act on it.
    if (composer.showOptionsPopover && !m_optionsPopover->isVisible() && isVisible())
        m_optionsPopover->openBelow(m_optionsButton);
    else if (!composer.showOptionsPopover && m_optionsPopover->isVisible())
        m_optionsPopover->hide();
    // There is no list until its first opening, hence the null tests.
    if (composer.showProfilePopover && (!m_profilePopover || !m_profilePopover->isVisible()) && isVisible())
        openProfilePopover();
    else if (!composer.showProfilePopover && m_profilePopover && m_profilePopover->isVisible())
        m_profilePopover->hide();
}

void CommitComposerView::renderToolbar(const ViewColors &colors)
{
    const CommitComposerState &composer = *m_composer;
    const bool pinned = composer.isPinnedOpen;
    m_pinButton->setIcon(symbolIcon(pinned ? Symbol::pinFilled : Symbol::pin, pinned ? colors.accent : colors.secondaryText, 13));
    m_pinButton->setAccessibleDescription(pinned ? QStringLiteral("On") : QStringLiteral("Off"));
    m_pinButton->setToolTip(pinned ? QStringLiteral("Unpin Expanded Composer") : QStringLiteral("Keep Composer Expanded"));
    showToggle(*m_gpgButton, Symbol::seal, QStringLiteral("GPG"), composer.isGPGSign,
               composer.isGPGSign ? colors.accent : colors.secondaryText);
    showToggle(*m_skipHooksButton, Symbol::boltSlash, QStringLiteral("No Hooks"), composer.isSkipHooks,
               composer.isSkipHooks ? colors.orange : colors.secondaryText);

    m_templatesButton->setVisible(composer.showsTemplatesMenu());
    m_templatesButton->setIcon(symbolIcon(Symbol::document, &ViewColors::secondaryText, 13));
    m_templatesMenu->setTemplates(m_composer->appState().preferences->commitTemplates);

    // The preference decides just the colour here. showsAIButton() decides whether the button is
    // seen, so a grey one can still be clicked, and its tool tip comes from the state.
    const bool aiEnabled = composer.appState().preferences->enableAIAgent;
    const bool showsAI = composer.showsAIButton();
    m_aiButton->setVisible(showsAI && !composer.isGeneratingAI);
    m_aiProgress->setVisible(showsAI && composer.isGeneratingAI);
    m_aiButton->setEnabled(!composer.isGeneratingAI);
    m_aiButton->setIcon(symbolIcon(Symbol::sparkles, aiEnabled ? colors.accent : colors.secondaryText, 14));
    m_aiButton->setToolTip(composer.aiButtonToolTip());

    // Without a gauge the label is hidden rather than emptied, so it takes no room in the toolbar.
    // Orange marks a length over the limit, here and for the subject.
    if (const std::optional<LengthGauge> gauge = composer.bodyLineGauge()) {
        m_gauge->setText(gauge->text);
        m_gauge->setHelp(gauge->help);
        m_gauge->setColor(gauge->isOver ? colors.orange : colors.tertiaryText);
        m_gauge->show();
    } else {
        m_gauge->hide();
    }
    if (const std::optional<LengthGauge> counter = composer.subjectCounter()) {
        m_counter->setText(counter->text);
        m_counter->setColor(counter->isOver ? colors.orange : colors.tertiaryText);
        m_counter->show();
    } else {
        m_counter->hide();
    }
}

// Turns the newly focused widget into the field the state knows: subject, body or none. Storing it
// can fold or unfold the composer, so a widget added to the composer needs a place in these tests
// if focusing it should keep the body open.
void CommitComposerView::focusMoved(QWidget *now)
{
    if (!now)
        return; // the window lost focus; the fields keep theirs for when it comes back
    // The options belong to no field, so opening them leaves the stored field as it was and does
    // not fold the composer.
    if (contains(m_optionsPopover, now))
        return;
    std::optional<ComposerField> field;
    if (contains(m_subjectBox, now))
        field = ComposerField::subject;
    // The editor's toolbar, the identity row and its list belong to the expanded body, so moving
    // the keyboard to them keeps the composer open.
    else if (contains(m_bodyBox, now) || contains(m_identityRow, now) || contains(m_profilePopover, now))
        field = ComposerField::body;
    m_composer->focusedField = field;
}

// Changes the flag alone; renderPopovers opens or hides the panel to match.
void CommitComposerView::toggleOptionsPopover()
{
    m_composer->showOptionsPopover = !m_composer->showOptionsPopover;
}

// Builds the list from the present preferences at each opening, so new profiles and the mark on
// the current one are right without any updating in between.
void CommitComposerView::openProfilePopover()
{
    // Removes the list of the last opening, or does nothing the first time. The caller comes here
    // only when no list is visible, so none is deleted under the user's hands.
    delete m_profilePopover;
    m_profilePopover = new PopupPanel(this);
    m_profilePopover->setFixedWidth(245);
    auto *list = columnLayout(m_profilePopover, 6, {12, 12, 12, 12});
    auto *heading = new QLabel(QStringLiteral("Switch Git Identity"), m_profilePopover);
    heading->setFont(viewFont(11.5, QFont::DemiBold));
    list->addWidget(heading);
    for (const UserProfile &profile : m_composer->appState().preferences->userProfiles) {
        auto *row = new ProfileRowButton({profile.name, profile.email, profile.initials()},
                                         m_composer->isCurrentProfile(profile), m_profilePopover);
        // Each row keeps a copy of its profile, so the click does not depend on the preferences'
        // list staying as it is.
        connect(row, &ProfileRowButton::clicked, this, [this, profile] { m_composer->switchToProfile(profile); });
        list->addWidget(row);
    }
    list->addWidget(new Divider(Qt::Horizontal, 1.0, 0, m_profilePopover));
    auto *settings = new QPushButton(QStringLiteral("Repository Identity Settings…"), m_profilePopover);
    settings->setFlat(true);
    settings->setFont(viewFont(12));
    QPalette accent = settings->palette();
    accent.setColor(QPalette::ButtonText, ViewColors::from(palette()).accent);
    settings->setPalette(accent);
    // The flag is dropped before the signal goes out, so the state no longer wants the list open
    // when the settings are asked for.
    connect(settings, &QPushButton::clicked, this, [this] {
        m_composer->showProfilePopover = false;
        emit identitySettingsRequested();
    });
    list->addWidget(settings, 0, Qt::AlignLeft);
    // As with the options, a list that closes by itself must clear its flag, or the next render
    // would open a new one.
    connect(m_profilePopover, &PopupPanel::closed, this, [this] { m_composer->showProfilePopover = false; });
    m_profilePopover->openBelow(m_identityButton);
}

// The observer is made after build(), so its presence also tells that the widgets render() writes
// to exist.
void CommitComposerView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are baked into icons and labels; the first change comes while the view is built.
    if (m_composerObserver)
        renderAfterThemeChange(*this, *event, [this] { render(); });
}

} // namespace brindlemoor
