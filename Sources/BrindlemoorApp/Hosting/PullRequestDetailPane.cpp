/*
 * Builds the view of one pull request and keeps it current by a single routine, render(), which
 * writes widget contents and colours from the members. Loading, choosing a tab, a theme change and
 * the two observed state keys all end in that routine. A reload asks for the detail and the checks
 * under one task handle and one load number, and each callback stores its result before it
 * renders. The constructor must create the header, the tab buttons and the pages before the first
 * render, because that pass uses their pointers without checking them.
 */
#include "Hosting/PullRequestDetailPane.h"

#include "Hosting/HostingWebLink.h"
#include "Hosting/PullRequestBadges.h"
#include "Hosting/PullRequestChecksTab.h"
#include "Hosting/PullRequestConversationTab.h"
#include "Hosting/PullRequestFilesTab.h"
#include "State/AppState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "Support/StateObserver.h"
#include "Theme/AppTheme.h"
#include "Theme/FormLayout.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

namespace {

// Caps the minimum width reserved for the target branch, in pixels. A name 60 wide reserves 62,
// while one 300 wide reserves 96 and is elided when the row is tight.
constexpr int detailPaneTargetWidthLimit = 96;

QLabel *detailPaneText(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The format is set before the text, so QLabel never gets to guess that a string holding angle
    // brackets is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

QPushButton *detailPaneButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(viewFont(11.5));
    // Without this, Return inside an enclosing dialog could press the button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

PullRequestDetailPane::PullRequestDetailPane(AppState &state, const PullRequestItem &pr, QWidget *parent)
    : QWidget(parent), m_state(state), m_pr(pr)
{
    fillWithCanvas(*this);
    setAccessibleName(QStringLiteral("Pull request #") + QString::number(pr.number));
    auto *column = columnLayout(this, 0);
    buildHeader(column);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));

    auto *tabList = new SegmentTabList(this);
    auto *switcher = rowLayout(tabList, 0, {14, 8, 14, 8});
    auto *tabGroup = new QButtonGroup(this);
    // The group keeps exactly one button checked; render() decides which one from m_tab.
    tabGroup->setExclusive(true);
    for (const PullRequestDetailTab tab : allPullRequestDetailTabs()) {
        auto *button = new SegmentButton(rawValue(tab), tabList);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        tabGroup->addButton(button, int(tab));
        // tabButton() looks buttons up by the number of the tab, so allPullRequestDetailTabs() has
        // to give the tabs in the order of their enum values, starting at 0.
        m_tabButtons.append(button);
        switcher->addWidget(button, 1);
        // This listens to clicked and not to toggled: setChecked() in render() emits no clicked,
        // so rendering can't call back into setTab().
        connect(button, &QAbstractButton::clicked, this, [this, tab] { setTab(tab); });
    }
    column->addWidget(tabList);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));

    // Two stacks are nested. The outer one chooses between loading, failure and the tabs; the
    // inner one chooses the tab, so the choice of tab holds while another outer page shows.
    m_content = new QStackedWidget(this);
    m_loadingPage = new QWidget(m_content);
    auto *loadingLayout = new QVBoxLayout(m_loadingPage);
    auto *bigBusy = new BusyIndicator(24, m_loadingPage);
    bigBusy->setAccessibleName(QStringLiteral("Loading pull request"));
    loadingLayout->addWidget(bigBusy, 0, Qt::AlignCenter);
    m_failure = new PullRequestPlaceholder(QStringLiteral("exclamationmark.triangle"), QString(), m_content);
    m_tabs = new QStackedWidget(m_content);
    // effectiveProvider() reads m_state and m_pr, which the initialiser list has already set. The
    // conversation stores the provider by value when it is made.
    m_conversation = new PullRequestConversationView(state.pullRequests(), pr, effectiveProvider(), m_tabs);
    m_files = new PullRequestFilesView(m_tabs);
    m_checksView = new PullRequestChecksView(m_tabs);
    m_tabs->addWidget(m_conversation);
    m_tabs->addWidget(m_files);
    m_tabs->addWidget(m_checksView);
    m_content->addWidget(m_loadingPage);
    m_content->addWidget(m_failure);
    m_content->addWidget(m_tabs);
    column->addWidget(m_content, 1);

    connect(m_conversation, &PullRequestConversationView::posted, this, [this] { reload(); });
    // The remote feeds effectiveProvider() and the cached checks feed effectiveChecks(). Both can
    // change without a load of this pane, so it has to watch them.
    new StateObserver(&state.pullRequests(),
                      {PullRequestsKey::detectedRemote, PullRequestsKey::pullRequestChecks},
                      [this] { render(); }, this);
    // Nothing is loading yet in this pass. reload() sets m_isLoading and renders again before it
    // sends a request, which brings up the loading page.
    render();
    reload();
}

PullRequestDetailPane::~PullRequestDetailPane()
{
    // Ends the requests of a pane that goes away. The callbacks also hold a QPointer, for a result
    // that still arrives afterwards.
    m_load.cancel();
}

// Title, number, author and branches are written once here from m_pr. The pill, the badge, the
// totals and the colours stay unset until render() fills them.
void PullRequestDetailPane::buildHeader(QVBoxLayout *column)
{
    auto *header = new QWidget(this);
    auto *rows = columnLayout(header, 8, {14, 14, 14, 14});

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = new SelectableLabel(header);
    m_title->setFont(viewFont(15, QFont::DemiBold));
    m_title->setLabelText(m_pr.title);
    // Reached by a click, so that the pane's first Tab goes to its actions rather than unfolding the title.
    m_title->setFocusPolicy(Qt::ClickFocus);
    titleRow->addWidget(m_title, 1);
    m_number = detailPaneText(QStringLiteral("#") + QString::number(m_pr.number), monospacedFont(13), header);
    titleRow->addWidget(m_number);
    m_busy = new BusyIndicator(14, header);
    m_busy->setAccessibleName(QStringLiteral("Loading"));
    titleRow->addWidget(m_busy);
    rows->addLayout(titleRow);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_pill = new Pill(QString(), QColor(), header);
    statusRow->addWidget(m_pill);
    m_badge = new CIStateBadge(std::nullopt, 12, header);
    statusRow->addWidget(m_badge);
    // One line: a long author name is elided rather than widening the pane.
    m_wants = new ElidedLabel(Qt::ElideMiddle, header);
    m_wants->setText(m_pr.author + QStringLiteral(" wants to merge"));
    m_wants->setFont(viewFont(11.5));
    statusRow->addWidget(m_wants);
    m_source = new ElidedLabel(Qt::ElideMiddle, header);
    m_source->setText(m_pr.sourceBranch);
    m_source->setFont(monospacedFont(11));
    statusRow->addWidget(m_source);
    m_into = detailPaneText(QStringLiteral("into"), viewFont(11.5), header);
    statusRow->addWidget(m_into);
    m_target = new ElidedLabel(Qt::ElideMiddle, header);
    m_target->setText(m_pr.targetBranch);
    m_target->setFont(monospacedFont(11));
    // The target is mostly a short main-line name: it keeps its text (up to a limit) and the long
    // source branch gives way first.
    m_target->setMinimumWidth(
        std::min(QFontMetrics(m_target->font()).horizontalAdvance(m_pr.targetBranch) + 2, detailPaneTargetWidthLimit));
    statusRow->addWidget(m_target);
    statusRow->addStretch(1);
    rows->addLayout(statusRow);

    auto *actionRow = new QHBoxLayout;
    actionRow->setSpacing(8);
    // At the narrowest detail side the three actions keep their labels and the totals give way.
    m_statistics = new ElidedLabel(Qt::ElideRight, header);
    m_statistics->setFont(monospacedFont(11));
    actionRow->addWidget(m_statistics, 1);
    m_checkout = detailPaneButton(QStringLiteral("Checkout"), header);
    connect(m_checkout, &QPushButton::clicked, this, [this] { m_state.pullRequests().checkoutPullRequest(m_pr); });
    actionRow->addWidget(m_checkout);
    // Where the link is refused, no button is made and m_browser stays null, so users of
    // browserButton() must check it.
    if (const std::optional<QUrl> url = HostingWebLink::safeURL(m_pr.url)) {
        m_browser = detailPaneButton(QStringLiteral("Open in Browser"), header);
        // The URL is copied into the lambda, because the optional ends with this block while the
        // button lives on.
        connect(m_browser, &QPushButton::clicked, this, [url = *url] { HostingWebLink::open(url); });
        actionRow->addWidget(m_browser);
    }
    m_merge = detailPaneButton(QStringLiteral("Merge…"), header);
    // The pane merges nothing itself; the outcome comes back through mergeFinished().
    connect(m_merge, &QPushButton::clicked, this, [this] { emit mergeRequested(m_pr); });
    actionRow->addWidget(m_merge);
    rows->addLayout(actionRow);
    column->addWidget(header);
}

// The remote detected for the window wins over the provider recorded in the pull request, which
// serves only while no remote is detected.
HostingProviderKind PullRequestDetailPane::effectiveProvider() const
{
    const std::optional<DetectedHostingRemote> &remote = m_state.pullRequests().detectedRemote.get();
    return remote ? remote->provider : m_pr.provider;
}

// The summary this pane loaded comes first, then the cached one under the pull request's id, then
// nothing. m_checks is empty before the first result and after a failed load, so the cache fills
// both gaps.
std::optional<CIStatusSummary> PullRequestDetailPane::effectiveChecks() const
{
    if (m_checks)
        return m_checks;
    const QMap<QString, CIStatusSummary> &cached = m_state.pullRequests().pullRequestChecks.get();
    if (const auto found = cached.constFind(m_pr.id); found != cached.constEnd())
        return *found;
    return std::nullopt;
}

PullRequestDetailPane::StatePill PullRequestDetailPane::statePill(const QString &state, bool isDraft,
                                                                  const ViewColors &colors)
{
    // Draft is tested first and hides the state: an open draft reads "DRAFT", not "OPEN".
    if (isDraft)
        return {QStringLiteral("DRAFT"), colors.secondaryText};
    const QString word = state.toLower();
    QColor tint = colors.secondaryText;
    if (word == QLatin1String("open") || word == QLatin1String("opened"))
        tint = colors.green;
    else if (word == QLatin1String("closed") || word == QLatin1String("declined") || word == QLatin1String("locked"))
        tint = colors.red;
    else if (word == QLatin1String("merged"))
        tint = colors.purple;
    // The word is only put in capitals, not unified: "opened" gives a green "OPENED". A state that
    // matches none of the words above keeps the secondary colour.
    return {state.toUpper(), tint};
}

// The whole word is compared, so "reopened" does not count. render() disables the Merge button for
// each state this turns down.
bool PullRequestDetailPane::isMergeable(const QString &state)
{
    const QString word = state.toLower();
    return word == QLatin1String("open") || word == QLatin1String("opened");
}

// A count of zero and a detail that has not arrived both give the bare title, while three comments
// add " (3)". The conversation counts its comments only, not the reviews.
QString PullRequestDetailPane::tabTitle(PullRequestDetailTab tab) const
{
    const auto counted = [](const QString &title, qsizetype count) {
        return count == 0 ? title : title + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
    };
    switch (tab) {
    case PullRequestDetailTab::conversation:
        return counted(rawValue(tab), m_detail ? m_detail->comments.size() : 0);
    case PullRequestDetailTab::files:
        return counted(rawValue(tab), m_detail ? m_detail->files.size() : 0);
    case PullRequestDetailTab::checks:
        // The checks are counted below the switch, since they come from effectiveChecks() and may
        // be known before the detail is.
        break;
    }
    const std::optional<CIStatusSummary> summary = effectiveChecks();
    return counted(rawValue(tab), summary ? summary->checks().size() : 0);
}

SegmentButton *PullRequestDetailPane::tabButton(PullRequestDetailTab tab) const
{
    // value() gives null for a number outside the list, where indexing would fail an assertion or
    // read out of bounds.
    return m_tabButtons.value(int(tab));
}

void PullRequestDetailPane::setTab(PullRequestDetailTab tab)
{
    m_tab = tab;
    render();
}

// Looks through the outer stack: when the tabs are up, the answer is the chosen tab and not the
// stack that holds it.
QWidget *PullRequestDetailPane::shownContent() const
{
    return m_content->currentWidget() == m_tabs ? m_tabs->currentWidget() : m_content->currentWidget();
}

void PullRequestDetailPane::reload()
{
    // A newer load replaces the one still running: its requests end and nothing of it lands.
    m_load.cancel();
    m_load = TaskHandle::start();
    // Cancelling may come too late for a result already on its way. If load 1 still reports after
    // load 2 has started, its 1 no longer equals m_loadNumber and the callback returns.
    const quint64 number = ++m_loadNumber;
    m_isLoading = true;
    // Only the error is cleared. The former detail and checks stay, so a reload keeps the tabs on
    // screen with the small busy indicator beside the title.
    m_loadError.reset();
    render();

    // Each result is shown as it comes: the detail does not wait for the checks, which may take up
    // to the transport's time limit.
    QPointer<PullRequestDetailPane> self(this);
    PullRequestsState &prs = m_state.pullRequests();
    prs.fetchPullRequestDetail(
        m_pr,
        [self, number](const EngineOutcome<PullRequestDetail> &detail) {
            // The pointer is tested first, because the load number can't be read from a pane that
            // is gone.
            if (!self || number != self->m_loadNumber)
                return;
            // A failed load records its error and leaves the older detail as it was; render() then
            // keeps showing that detail.
            if (detail.value)
                self->m_detail = detail.value;
            else if (detail.error)
                self->m_loadError = detail.error;
            // Loading ends with the detail alone; checks still under way do not keep the busy
            // indicator up.
            self->m_isLoading = false;
            self->render();
        },
        m_load.token());
    prs.fetchPullRequestChecks(
        m_pr,
        [self, number](const EngineOutcome<CIStatusSummary> &checks) {
            // The checks carry the same number as the detail, so both results of a replaced load
            // are dropped.
            if (!self || number != self->m_loadNumber)
                return;
            // A failed checks load is quiet: the list's cached summary shows instead.
            self->m_checks = checks.value;
            self->render();
        },
        m_load.token());
}

void PullRequestDetailPane::mergeFinished(bool merged)
{
    if (merged)
        reload();
}

// Writes the whole display from the members and starts no load, so it can be called after each
// change, however small. Anything new that should follow state or theme belongs here, not in
// buildHeader().
void PullRequestDetailPane::render()
{
    const ViewColors colors = ViewColors::from(palette());
    const QColor hash = AppThemeColors::resolve(ThemeRole::hashText, AppThemeColors::appearanceOf(palette()));
    // The draft flag comes from the detail once there is one, and from the list's record until
    // then.
    const bool isDraft = m_detail ? m_detail->isDraft : m_pr.isDraft;
    const StatePill pill = statePill(m_pr.state, isDraft, colors);
    m_pill->setText(pill.text);
    m_pill->setTint(pill.tint);
    const std::optional<CIStatusSummary> checks = effectiveChecks();
    m_badge->setState(checks ? checks->aggregate() : std::nullopt);
    // Hidden when there are no checks, and also when a summary exists but has no aggregate state.
    m_badge->setVisible(m_badge->state().has_value());
    m_busy->setVisible(m_isLoading);

    setWidgetTextColor(*m_title, colors.primaryText);
    setWidgetTextColor(*m_number, colors.secondaryText);
    m_wants->setColor(colors.secondaryText);
    setWidgetTextColor(*m_into, colors.secondaryText);
    m_statistics->setColor(colors.tertiaryText);
    m_source->setColor(hash);
    m_target->setColor(hash);

    m_statistics->setVisible(m_detail.has_value());
    if (m_detail) {
        // Three files with 10 lines added and 2 deleted read "3 files · +10 −2".
        m_statistics->setText(QString::number(m_detail->files.size()) + QStringLiteral(" files · +")
                              + QString::number(m_detail->totalAdditions()) + QStringLiteral(" \u2212")
                              + QString::number(m_detail->totalDeletions()));
    }
    m_merge->setEnabled(isMergeable(m_pr.state));
    m_merge->setToolTip(QStringLiteral("Merge this pull request on ") + rawValue(effectiveProvider()));
    tintButton(m_merge, colors.accentFill);

    for (const PullRequestDetailTab tab : allPullRequestDetailTabs()) {
        SegmentButton *button = tabButton(tab);
        button->setText(tabTitle(tab));
        button->setAccessibleName(tabTitle(tab));
        button->setChecked(tab == m_tab);
    }

    // Loading and failure take the whole area only while there is no detail. Once one has been
    // shown, a reload or a failed reload leaves the tabs in place.
    if (m_isLoading && !m_detail) {
        m_content->setCurrentWidget(m_loadingPage);
    } else if (m_loadError && !m_detail) {
        m_failure->setContent(QStringLiteral("exclamationmark.triangle"), *m_loadError);
        m_content->setCurrentWidget(m_failure);
    } else {
        m_content->setCurrentWidget(m_tabs);
    }
    // All three tabs get their data whichever is in front, so switching needs no load. This runs
    // on each render, and the conversation and the file list both ignore data equal to what they
    // hold, which spares the user's scroll position.
    m_conversation->setDetail(m_detail);
    m_files->setFiles(m_detail ? m_detail->files : QList<PullRequestChangedFile>());
    m_checksView->setSummary(checks);
    switch (m_tab) {
    case PullRequestDetailTab::conversation:
        m_tabs->setCurrentWidget(m_conversation);
        break;
    case PullRequestDetailTab::files:
        m_tabs->setCurrentWidget(m_files);
        break;
    case PullRequestDetailTab::checks:
        m_tabs->setCurrentWidget(m_checksView);
        break;
    }
}

void PullRequestDetailPane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are resolved inside render(), so another pass is all that a theme change needs.
    renderAfterThemeChange(*this, *event, [this] { render(); });
}

} // namespace brindlemoor
