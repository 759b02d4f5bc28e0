/*
 * Asks for a merge method and commit title, then merges the pull request through
 * `PullRequestsState`. Members hold the state (`m_method`, `m_isMerging`, `m_errorText`), and
 * `render()` redraws the sheet from them, so code that changes one calls it afterwards. The flow
 * runs from the confirm button to `merge()`, and from its answer to `landed()`, which emits
 * `merged` or keeps the error. The provider is looked up anew on each use, since a remote detected
 * while the sheet is open can change the wording and the methods offered.
 */
#include "Hosting/MergePullRequestSheet.h"

#include "State/AppState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "Support/StateObserver.h"
#include "Support/TaskHandle.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Theme/MenuText.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

namespace {

QLabel *mergeSheetFormLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MergePullRequestSheet::MergePullRequestSheet(AppState &state, const PullRequestItem &pr,
                                             const std::optional<PullRequestDetail> &detail,
                                             const std::optional<CIStatusSummary> &checks, QWidget *parent)
    : SheetDialog(QStringLiteral("Merge Pull Request"), sheetWidth, 14, parent), m_state(state), m_pr(pr),
      m_detail(detail), m_checks(checks)
{
    addHeadline(QStringLiteral("Merge Pull Request #") + QString::number(pr.number) + QLatin1Char('?'));

    m_explanation = makeWrappingLine(12, &ViewColors::secondaryText);
    m_explanation->show();
    column()->addWidget(m_explanation);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    form->setColumnStretch(1, 1);
    QLabel *methodLabel = mergeSheetFormLabel(QStringLiteral("Merge method"), this);
    form->addWidget(methodLabel, 0, 0, Qt::AlignRight | Qt::AlignTop);
    m_methodColumn = new QWidget(this);
    m_methodColumn->setAccessibleName(QStringLiteral("Merge method"));
    columnLayout(m_methodColumn, 4);
    m_methods = new QButtonGroup(this);
    m_methods->setExclusive(true);
    form->addWidget(m_methodColumn, 0, 1);
    m_commitTitleLabel = mergeSheetFormLabel(QStringLiteral("Commit title"), this);
    m_commitTitle = new ElidingLineEdit(this);
    m_commitTitle->setAccessibleName(QStringLiteral("Commit title"));
    m_commitTitleLabel->setBuddy(m_commitTitle);
    form->addWidget(m_commitTitleLabel, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    form->addWidget(m_commitTitle, 1, 1);
    column()->addLayout(form);

    m_warningRow = new IconTextLine(viewFont(11.5), this);
    m_warningRow->icon()->setFixedSize(14, 14);
    m_warningRow->icon()->setAccessibleName(QStringLiteral("Warning"));
    QLabel *warning = m_warningRow->text();
    warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    warning->setTextInteractionFlags(Qt::TextSelectableByMouse);
    warning->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    colorText(warning, &ViewColors::orange);
    column()->addWidget(m_warningRow);

    m_error = makeWrappingLine(11.5, &ViewColors::destructiveText);
    column()->addWidget(m_error);

    // This title is a placeholder: the provider's first method is chosen further down, and
    // `render()` then relabels the button.
    addButtonRow(title(m_method), [this] { merge(); });
    m_busy = new BusyIndicator(14, this);
    m_busy->setAccessibleName(QStringLiteral("Merging"));
    m_busy->hide();
    buttonRow()->insertWidget(0, m_busy);

    // Shown anew with each presentation: the suggested title and the provider's first method.
    m_commitTitle->setText(pr.title + QStringLiteral(" (#") + QString::number(pr.number) + QLatin1Char(')'));
    // `setText()` leaves the cursor at the end, which would scroll a long title to its tail. A
    // pull request 42 titled "Fix crash" gives "Fix crash (#42)", shown from its start.
    m_commitTitle->setCursorPosition(0);
    const QList<PullRequestMergeMethod> supported = supportedMergeMethods(effectiveProvider());
    // With no supported methods the choice falls back to a plain merge, and no radio buttons
    // appear.
    m_method = supported.isEmpty() ? PullRequestMergeMethod::merge : supported.first();

    // `idClicked` comes from clicks and not from `setChecked()`, so `render()` can check a button
    // without coming back here. The id is the enum value given in `offerMethods()`.
    connect(m_methods, &QButtonGroup::idClicked, this,
            [this](int id) { setMethod(static_cast<PullRequestMergeMethod>(id)); });
    new StateObserver(&state.pullRequests(), {PullRequestsKey::detectedRemote}, [this] { render(); }, this);
    render();
}

// The detected remote wins over the provider recorded in the pull request, which serves only until
// a remote is known.
HostingProviderKind MergePullRequestSheet::effectiveProvider() const
{
    const std::optional<DetectedHostingRemote> &remote = m_state.pullRequests().detectedRemote.get();
    return remote ? remote->provider : m_pr.provider;
}

// Gives at most one warning, the first that applies: draft, then unmet merge requirements, then
// checks. Once details are loaded their draft flag replaces the one in `m_pr`, even when the two
// differ. The warning is advice: `render()` does not disable the confirm button for it.
std::optional<QString> MergePullRequestSheet::warning() const
{
    static const QString draft = QStringLiteral("This pull request is still a draft.");
    if (m_detail) {
        if (m_detail->isDraft)
            return draft;
        if (m_detail->isMergeable == false)
            return rawValue(effectiveProvider()) + QStringLiteral(" reports conflicts or unmet merge requirements.");
    } else if (m_pr.isDraft) {
        return draft;
    }
    if (!m_checks)
        return std::nullopt;
    // Checks without an aggregate count as neutral and so give no warning.
    switch (m_checks->aggregate().value_or(CICheckState::neutral)) {
    case CICheckState::failure:
        return QStringLiteral("Some checks failed.");
    case CICheckState::pending:
        return QStringLiteral("Checks are still running.");
    case CICheckState::success:
    case CICheckState::neutral:
        break;
    }
    return std::nullopt;
}

// Null when the method is not among the buttons now offered.
QRadioButton *MergePullRequestSheet::methodButton(PullRequestMergeMethod method) const
{
    for (const auto &[offered, button] : m_methodButtons) {
        if (offered == method)
            return button;
    }
    return nullptr;
}

// Rebuilds the radio buttons only when the supported list differs in content or order. `render()`
// also runs from within a radio button's click, where deleting the buttons would destroy the
// sender of the signal being handled.
void MergePullRequestSheet::offerMethods()
{
    const QList<PullRequestMergeMethod> supported = supportedMergeMethods(effectiveProvider());
    QList<PullRequestMergeMethod> offered;
    for (const auto &entry : std::as_const(m_methodButtons))
        offered.append(entry.first);
    if (offered != supported) {
        // A deleted button leaves its group and layout by itself; just the list of pointers needs
        // clearing.
        for (const auto &entry : std::as_const(m_methodButtons))
            delete entry.second;
        m_methodButtons.clear();
        for (const PullRequestMergeMethod method : supported) {
            auto *button = new QRadioButton(title(method), m_methodColumn);
            button->setAccessibleName(title(method));
            m_methods->addButton(button, int(method));
            m_methodColumn->layout()->addWidget(button);
            m_methodButtons.append({method, button});
        }
        // Another remote was detected while the sheet was open: a method it lacks gives way to its first.
        if (!supported.isEmpty() && !supported.contains(m_method))
            m_method = supported.first();
    }
    // The group is exclusive, so checking this button unchecks the one chosen before.
    if (QRadioButton *chosen = methodButton(m_method))
        chosen->setChecked(true);
}

void MergePullRequestSheet::setMethod(PullRequestMergeMethod method)
{
    if (m_method == method)
        return;
    m_method = method;
    render();
}

void MergePullRequestSheet::merge()
{
    if (m_isMerging)
        return;
    // Set before the request goes out, so an answer arriving during the call finds the merging
    // state in place and can end it; the `render()` at the end then shows whichever state holds.
    m_isMerging = true;
    m_errorText.reset();
    // Rebase sends no title at all, matching the hidden field; other methods send the text as it
    // stands, even when empty.
    const std::optional<QString> commitTitle =
        m_method == PullRequestMergeMethod::rebase ? std::nullopt : std::optional<QString>(m_commitTitle->text());
    const TaskHandle task = startRequest();
    // The answer may come after the sheet is gone. `self` turns null then, and the task comparison
    // drops answers to a request that is no longer the current one.
    QPointer<MergePullRequestSheet> self(this);
    m_state.pullRequests().mergePullRequest(
        m_pr, m_method, commitTitle,
        [self, task](const EngineOutcome<std::monostate> &outcome) {
            if (self && self->isCurrentRequest(task))
                self->landed(outcome.succeeded(), outcome.error);
        },
        task.token());
    render();
}

// Listeners of `merged` run while `m_isMerging` is still true. After a failure the flag is
// cleared, so the confirm button can start another attempt.
void MergePullRequestSheet::landed(bool succeeded, const std::optional<QString> &error)
{
    if (succeeded)
        emit merged();
    // A cancelled merge shows nothing: the sheet that cancelled it is going away.
    else if (error)
        m_errorText = error;
    m_isMerging = false;
    render();
}

void MergePullRequestSheet::changeEvent(QEvent *event)
{
    SheetDialog::changeEvent(event);
    // Palette changes can arrive while the constructor is still building. `m_busy` is the last
    // widget created there, so once it is set, the others that `render()` touches exist too.
    if (event->type() == QEvent::PaletteChange && m_busy)
        render();
}

void MergePullRequestSheet::render()
{
    const QString provider = rawValue(effectiveProvider());
    m_explanation->setText(QChar(0x201C) + m_pr.title + QChar(0x201D) + QStringLiteral(" \u2014 ") + m_pr.sourceBranch
                           + QStringLiteral(" into ") + m_pr.targetBranch + QStringLiteral(". This merges on ") + provider
                           + QStringLiteral(" right away and cannot be undone from Brindlemoor."));
    // Must come before the lines below: it may replace `m_method`, which decides whether the title
    // field shows and what the confirm button says.
    offerMethods();

    const bool titled = m_method != PullRequestMergeMethod::rebase;
    m_commitTitleLabel->setVisible(titled);
    m_commitTitle->setVisible(titled);

    const std::optional<QString> shownWarning = warning();
    m_warningRow->setVisible(shownWarning.has_value());
    m_warningRow->text()->setText(shownWarning.value_or(QString()));
    // Colours are read again on each pass because the icon is a painted pixmap, which does not
    // follow a palette change by itself.
    const ViewColors colors = ViewColors::from(palette());
    m_warningRow->icon()->setPixmap(windowSymbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), colors.orange,
                                                       14, devicePixelRatioF()));

    m_error->setText(m_errorText.value_or(QString()));
    m_error->setVisible(m_errorText.has_value());

    m_busy->setVisible(m_isMerging);
    confirmButton()->setText(menuTitle(title(m_method)));
    confirmButton()->setAccessibleName(title(m_method));
    confirmButton()->setEnabled(!m_isMerging);
    tintButton(confirmButton(), colors.accentFill);
    // The height follows the lines as they come and go.
    fitHeight();
}

QWidget *MergePullRequestSheet::warningRow() const
{
    return m_warningRow;
}

QLabel *MergePullRequestSheet::warningLine() const
{
    return m_warningRow->text();
}

} // namespace brindlemoor
