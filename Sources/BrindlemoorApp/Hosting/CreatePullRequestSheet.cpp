/*
 * Builds the form for a new pull request, picks its starting branches and title, and sends the
 * result to PullRequestsState. m_source and m_target hold the chosen branches; the pickers write
 * to them and are refilled from them. Nearly every change ends in render(), which sets the widgets
 * from those members, the observed branches and remote, m_isCreating and m_errorText. create()
 * freezes the input with draft() and starts the request, whose answer comes back through landed().
 * The constructor makes all widgets before it connects signals and applies the defaults, because
 * render() uses almost all of them.
 */
#include "Hosting/CreatePullRequestSheet.h"

#include "Hosting/PullRequestVocabulary.h"
#include "State/AppState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Support/TaskHandle.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include "Git/GitOutputParsers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

namespace {

// A branch picker that elides a long name in the middle instead of cutting it off at the edge.
class PullRequestBranchBox final : public QComboBox {
public:
    explicit PullRequestBranchBox(QWidget *parent) : QComboBox(parent)
    {
        // The width hint follows the minimum of 12 characters instead of the longest branch name,
        // so one long name cannot widen the sheet; the expanding policy then fills the column.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(12);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // Draws the frame first and the label after it, with the text shortened in the style option
    // alone. The item keeps its full name, which the change handlers read back through itemText().
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width() - 4);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// The description editor's rounded backdrop in the chrome colour, edged with a hairline: on a sheet
// whose background is close to the chrome the field would otherwise have no visible bounds.
void paintDescriptionBackdrop(QPainter &painter, const QWidget &backdrop)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewColors colors = ViewColors::from(backdrop.palette());
    QPainterPath shape;
    // Inset by half a pixel so the hairline stays inside the widget: at a height of 150 the path
    // runs from 0.5 to 149.5 and the stroke covers 0 to 150.
    shape.addRoundedRect(QRectF(backdrop.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, colors.chrome);
    painter.setPen(QPen(colors.hairline, 1));
    painter.drawPath(shape);
}

QLabel *createSheetFormLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    return label;
}

// Fills a picker with `names` and shows `chosen`, or nothing when it is not among them, without
// reporting a choice.
void offerBranchNames(QComboBox *picker, const QStringList &names, const QString &chosen)
{
    // clear() and addItems() move the current index, first to -1 and then to 0. Unblocked, the
    // sheet's handlers would take those as choices, overwrite m_source or m_target and call
    // render() again from within itself.
    const QSignalBlocker quiet(picker);
    QStringList shown;
    for (int index = 0; index < picker->count(); ++index)
        shown.append(picker->itemText(index));
    // render() runs at each edit of the title, so an unchanged list is left as it is and not
    // rebuilt.
    if (shown != names) {
        picker->clear();
        picker->addItems(names);
    }
    // indexOf() gives -1 for a missing name, which is also the combo box's index for no selection.
    // With "main" and "dev" on offer and "dev" chosen, the index is 1.
    picker->setCurrentIndex(int(names.indexOf(chosen)));
    picker->setToolTip(chosen);
}

} // namespace

CreatePullRequestSheet::CreatePullRequestSheet(AppState &state, QWidget *parent)
    : SheetDialog(QStringLiteral("New Pull Request"), sheetWidth, 12, parent), m_state(state)
{
    addHeadline(QStringLiteral("New Pull Request"));
    m_caption = addCaption(QString());
    column()->addLayout(buildBranchesAndTitle());
    column()->addLayout(buildDescription());
    addOptionsAndNotes();

    addButtonRow(QStringLiteral("Create Pull Request"), [this] { create(); });
    m_busy = new BusyIndicator(14, this);
    m_busy->setAccessibleName(QStringLiteral("Creating"));
    m_busy->hide();
    buttonRow()->insertWidget(0, m_busy);

    // render() refills the pickers with their signals blocked, so these handlers hear of choices
    // and not of refills.
    connect(m_branches.sourcePicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_source = m_branches.sourcePicker->itemText(index);
        render();
    });
    connect(m_branches.targetPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_target = m_branches.targetPicker->itemText(index);
        render();
    });
    // The title has no member of its own; draft() reads it from the field, so a new render() is
    // enough.
    connect(m_branches.title, &QLineEdit::textChanged, this, [this] { render(); });
    connect(m_publish, &QCheckBox::toggled, this, [this] { render(); });

    // New branches or another remote only refresh the widgets. The defaults are not applied again,
    // so the user's choices and title survive.
    auto *observer = new StateObserver(&state.session(), {SessionKey::branches}, [this] { render(); }, this);
    observer->watch(&state.pullRequests(), {PullRequestsKey::detectedRemote});
    // Each presentation is a new sheet, so the defaults are applied once, as it is made.
    applyDefaults();
}

// "From", "Into" and "Title", their labels right-aligned.
QLayout *CreatePullRequestSheet::buildBranchesAndTitle()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    m_branches.sourcePicker = new PullRequestBranchBox(this);
    m_branches.sourcePicker->setAccessibleName(QStringLiteral("From"));
    m_branches.targetPicker = new PullRequestBranchBox(this);
    m_branches.targetPicker->setAccessibleName(QStringLiteral("Into"));
    m_branches.title = new ElidingLineEdit(this);
    m_branches.title->setPlaceholderText(QStringLiteral("Short summary of the change"));
    m_branches.title->setAccessibleName(QStringLiteral("Title"));
    const std::pair<QString, QWidget *> rows[] = {
        {QStringLiteral("From"), m_branches.sourcePicker},
        {QStringLiteral("Into"), m_branches.targetPicker},
        {QStringLiteral("Title"), m_branches.title}};
    int rowIndex = 0;
    // The row number goes up only after the control is placed, so a label and its control share a
    // row: From 0, Into 1, Title 2.
    for (const auto &[label, control] : rows) {
        grid->addWidget(createSheetFormLabel(label, control, this), rowIndex, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, rowIndex++, 1);
    }
    // The layout has no parent yet; the constructor's addLayout() takes it over. The widgets in it
    // already belong to the sheet.
    return grid;
}

// The Markdown description on its backdrop.
QLayout *CreatePullRequestSheet::buildDescription()
{
    auto *description = new QVBoxLayout;
    description->setSpacing(4);
    auto *descriptionLabel = new QLabel(QStringLiteral("Description (Markdown)"), this);
    descriptionLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setFont(viewFont(11, QFont::DemiBold));
    colorText(descriptionLabel, &ViewColors::secondaryText);
    description->addWidget(descriptionLabel);
    auto *backdrop = new PaintedBox(&paintDescriptionBackdrop, this);
    backdrop->setFixedHeight(150);
    auto *inset = new QVBoxLayout(backdrop);
    inset->setContentsMargins(4, 4, 4, 4);
    m_body = new QPlainTextEdit(backdrop);
    m_body->setAccessibleName(QStringLiteral("Description"));
    m_body->setFont(monospacedFont(12.5));
    m_body->setFrameShape(QFrame::NoFrame);
    // Tab leaves the editor, as in every other field of the sheet.
    m_body->setTabChangesFocus(true);
    // Both the viewport's fill and the Base colour have to go, or the editor would paint a square
    // background over the rounded backdrop.
    m_body->viewport()->setAutoFillBackground(false);
    QPalette transparent = m_body->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_body->setPalette(transparent);
    inset->addWidget(m_body);
    descriptionLabel->setBuddy(m_body);
    description->addWidget(backdrop);
    return description;
}

// The draft and publish choices, and the lines that warn, validate and report an error.
void CreatePullRequestSheet::addOptionsAndNotes()
{
    m_draft = new QCheckBox(QStringLiteral("Create as draft"), this);
    m_draft->setAccessibleName(m_draft->text());
    column()->addWidget(m_draft);
    m_publish = new QCheckBox(this);
    // Checked before toggled is connected, since render() would otherwise run while the lines made
    // below are still null. Its text also comes from render(), as it names the source branch and
    // the remote.
    m_publish->setChecked(true);
    column()->addWidget(m_publish);
    m_publishWarning = makeWrappingLine(11, &ViewColors::orange);
    m_publishWarning->setText(
        QStringLiteral("The branch is not on the remote yet; the provider will reject the pull request."));
    column()->addWidget(m_publishWarning);
    m_validation = makeWrappingLine(11.5, &ViewColors::secondaryText);
    column()->addWidget(m_validation);
    m_error = makeWrappingLine(11.5, &ViewColors::destructiveText);
    column()->addWidget(m_error);
}

QString CreatePullRequestSheet::suggestedTitle(const QString &branch)
{
    return PullRequestTitleSuggestion::suggestedTitle(branch);
}

QStringList CreatePullRequestSheet::localBranches() const
{
    QStringList names;
    for (const BranchInfo &branch : m_state.session().branches.get()) {
        if (!branch.isRemote && !branch.isArchived)
            names.append(branch.name);
    }
    // A stable sort, so names that compare as equal keep the order the session lists them in.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return GitOutputParsers::compareNamesNaturally(a, b) < 0;
    });
    return names;
}

// With HEAD on "feature/login" and the targets "feature/login" and "main", the source becomes
// "feature/login" and the target "main". If the source is the sole target on offer, it is taken as
// target too, and with no branches at all both stay empty.
void CreatePullRequestSheet::applyDefaults()
{
    const QStringList locals = localBranches();
    const std::optional<RepositoryStatusSnapshot> &status = m_state.session().status.get();
    QString source = status ? status->branchName.value_or(QString()) : QString();
    // Covers a missing status, a status without a branch name, and a branch that localBranches()
    // leaves out, such as an archived one. value(0) gives an empty string for an empty list.
    if (!locals.contains(source))
        source = locals.value(0);
    const QStringList targets = m_state.pullRequests().pullRequestTargetBranchNames();
    const auto other = std::find_if(targets.cbegin(), targets.cend(), [&](const QString &name) { return name != source; });
    m_source = source;
    m_target = other != targets.cend() ? *other : targets.value(0);
    {
        // Keeps setText() from starting a render() of its own; the one at the end covers the
        // branches and the title together.
        const QSignalBlocker quiet(m_branches.title);
        m_branches.title->setText(suggestedTitle(source));
        // Puts the cursor at the front so that a long title shows its beginning.
        m_branches.title->setCursorPosition(0);
    }
    render();
}

// The branches come from the members, the rest straight from the widgets, so each call gives the
// form as it stands at that moment.
CreatePullRequestDraft CreatePullRequestSheet::draft() const
{
    return CreatePullRequestDraft{m_source, m_target, m_branches.title->text(), m_body->toPlainText(),
                                  m_draft->isChecked()};
}

bool CreatePullRequestSheet::needsPublish() const
{
    return !m_source.isEmpty() && !m_state.pullRequests().isBranchPublished(m_source);
}

QString CreatePullRequestSheet::remoteName() const
{
    const std::optional<DetectedHostingRemote> &remote = m_state.pullRequests().detectedRemote.get();
    // The fallback is git's usual remote name and serves only the wording of the publish box; the
    // request itself carries no remote name.
    return remote ? remote->remoteName : QStringLiteral("origin");
}

void CreatePullRequestSheet::create()
{
    // A copy taken now, so typing while the request runs does not change what is sent. The check
    // is the one render() uses to enable the button.
    const CreatePullRequestDraft request = draft();
    if (m_isCreating || request.validationError())
        return;
    // Set before the request goes out: if the answer came at once, landed() would clear the flag,
    // and setting it afterwards would leave the sheet busy for good.
    m_isCreating = true;
    m_errorText.reset();
    // Publishing is never asked for a branch the remote already has.
    const bool publish = needsPublish() && m_publish->isChecked();
    const TaskHandle task = startRequest();
    QPointer<CreatePullRequestSheet> self(this);
    m_state.pullRequests().createPullRequest(
        request, publish,
        [self, task](const EngineOutcome<PullRequestItem> &outcome) {
            // The answer may come after the sheet is deleted or after its request has stopped
            // being the current one; in both cases it is dropped.
            if (self && self->isCurrentRequest(task))
                self->landed(outcome.value, outcome.error);
        },
        task.token());
    render();
}

// A result is reported through created and an error is kept for the error line. Whatever the
// outcome, the flag is cleared; after a failure the fields still hold the input, so the user can
// try again.
void CreatePullRequestSheet::landed(const std::optional<PullRequestItem> &pullRequest,
                                    const std::optional<QString> &error)
{
    if (pullRequest)
        emit created(*pullRequest);
    // A cancelled creation shows nothing: the sheet that cancelled it is going away.
    else if (error)
        m_errorText = error;
    m_isCreating = false;
    render();
}

void CreatePullRequestSheet::changeEvent(QEvent *event)
{
    // Such events can arrive while the constructor is still running. m_busy is the last widget it
    // makes, so once that is set render() finds all the others too.
    SheetDialog::changeEvent(event);
    // The button's tint and the elided branch name follow the appearance and the font.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) && m_busy)
        render();
}

// Sets the widgets from the current state and changes no member, so it can run as often as needed
// and in answer to any change.
void CreatePullRequestSheet::render()
{
    const std::optional<DetectedHostingRemote> &remote = m_state.pullRequests().detectedRemote.get();
    m_caption->setVisible(remote.has_value());
    // Reads as provider, a dot, then owner/repo. Without a remote the old text stays in place, but
    // the line is hidden.
    if (remote) {
        const QString caption = rawValue(remote->provider) + QStringLiteral(" · ") + remote->owner + QLatin1Char('/')
            + remote->repo;
        m_caption->setText(caption);
        m_caption->setAccessibleName(caption);
    }
    offerBranchNames(m_branches.sourcePicker, localBranches(), m_source);
    offerBranchNames(m_branches.targetPicker, m_state.pullRequests().pullRequestTargetBranchNames(), m_target);

    // The whole label names the branch for a screen reader; on screen a long name is elided.
    const bool publishable = needsPublish();
    // For the source "feature/login" and the remote "origin" the whole label reads: Publish
    // “feature/login” to origin first.
    const QString ending = QStringLiteral("” to ") + remoteName() + QStringLiteral(" first");
    const QString whole = QStringLiteral("Publish “") + m_source + ending;
    // The width left for the label's text. With a 16 pixel indicator and 6 pixels of spacing it is
    // 520 - 40 - 16 - 6 - 8 = 450; if the fixed words take 150 of that, the branch name is elided
    // to 300.
    const int room = sheetWidth - 40 - style()->pixelMetric(QStyle::PM_IndicatorWidth)
        - style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) - 8;
    const QFontMetrics metrics(m_publish->font());
    const QString shownSource = metrics.elidedText(
        m_source, Qt::ElideMiddle, room - metrics.horizontalAdvance(QStringLiteral("Publish “") + ending));
    m_publish->setText(QStringLiteral("Publish “") + shownSource + ending);
    m_publish->setAccessibleName(whole);
    // The tooltip is needed only when the name was shortened; otherwise the label already says it
    // all.
    m_publish->setToolTip(shownSource == m_source ? QString() : whole);
    m_publish->setVisible(publishable);
    // Warns only when the remote lacks the branch and the user has turned publishing off.
    m_publishWarning->setVisible(publishable && !m_publish->isChecked());

    const CreatePullRequestDraft current = draft();
    // The line and the button follow different rules. An empty title with two different branches
    // shows no line yet still keeps the button off; with the same branch on both sides, an invalid
    // input is explained even before a title is typed.
    const std::optional<QString> invalid = current.validationError();
    // An empty title with two branches is the ordinary start of typing, not worth a line.
    const bool explained = invalid && (!m_branches.title->text().isEmpty() || m_source == m_target);
    m_validation->setText(explained ? *invalid : QString());
    m_validation->setVisible(explained);
    m_error->setText(m_errorText.value_or(QString()));
    m_error->setVisible(m_errorText.has_value());

    m_busy->setVisible(m_isCreating);
    confirmButton()->setEnabled(!m_isCreating && !invalid);
    tintButton(confirmButton(), ViewColors::from(palette()).accentFill);
    // Comes last, because the height depends on which of the lines above are now shown and how far
    // their text wraps.
    fitHeight();
}

} // namespace brindlemoor
