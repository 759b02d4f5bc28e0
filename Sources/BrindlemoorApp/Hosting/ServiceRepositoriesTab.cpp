/*
 * Shows one account's remote repositories as a filtered list with buttons to clone a repository or
 * open its page. The account state's observer and setAccount both lead to render, which filters
 * the list and then picks either the rows or a message page. showRows rebuilds the rows only when
 * the list or the protocol differs, and leaves repositories that have no row yet in m_pending;
 * scrolling, resizing and keyboard focus make appendRowsWhenNeeded turn more of them into rows.
 * Clone and open clicks leave the tab as signals, while a refresh goes to the account state.
 */
#include "Hosting/ServiceRepositoriesTab.h"

#include "Hosting/HostingWebLink.h"

#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "Support/StateObserver.h"
#include "Text/CountedNoun.h"
#include "Text/FuzzyMatcher.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace brindlemoor {

// A query that is blank after trimming returns the list in its given order. Otherwise repositories
// without a score drop out and the rest come best first, equal scores keeping their order. With
// scores 5, none, 9 and 5 for indexes 0 to 3, the result holds indexes 2, 0 and 3.
QList<RemoteServiceRepository> filteredServiceRepositories(const QList<RemoteServiceRepository> &repositories,
                                                           const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return repositories;
    FuzzyMatcher::PreparedEntries entries;
    entries.reserve(repositories.size());
    // One entry is appended for each repository, without skipping, so that index i means the same
    // repository in the entries and in the list.
    for (const RemoteServiceRepository &repo : repositories)
        entries.append(repo.name, repo.description, {repo.fullName, repo.projectName.value_or(QString())});
    const FuzzyMatcher::PreparedQuery prepared(trimmed);
    QList<QPair<qint64, qsizetype>> scored;
    for (qsizetype i = 0; i < repositories.size(); ++i) {
        if (const std::optional<qint64> score = entries.score(prepared, i))
            scored.append({*score, i});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<RemoteServiceRepository> result;
    result.reserve(scored.size());
    for (const auto &[score, index] : std::as_const(scored))
        result.append(repositories.at(index));
    return result;
}

QString repositoryCountText(qsizetype count)
{
    return countedNoun(count, "repository", "repositories");
}

std::optional<QUrl> repositoryWebPage(const RemoteServiceRepository &repository)
{
    // The address comes from the server: only a web address with a host is handed to the browser.
    return repository.webURL ? HostingWebLink::safeURL(*repository.webURL) : std::nullopt;
}

namespace {

// How many rows a list makes at a time: a screenful and more, so scrolling seldom waits.
constexpr qsizetype repositoryRowsBatch = 40;

// The date of "updated …": Qt has no medium date style, the abbreviated month stands in for it.
QString repositoryRowDate(const QDateTime &date)
{
    static const QLocale locale; // one formatter for every row
    // Converting to local time comes before taking the date: 23:30 UTC on May 3 reads as May 4 for
    // a user two hours ahead.
    return locale.toString(date.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

// Maps the role kept beside each label in m_texts: 1 is secondary, 2 is tertiary, and everything
// else, 0 for the name included, is primary.
QColor repositoryTextColor(const ViewColors &colors, int role)
{
    switch (role) {
    case 1:
        return colors.secondaryText;
    case 2:
        return colors.tertiaryText;
    default:
        return colors.primaryText;
    }
}

void setRepositoryLabelColor(QWidget *label, const QColor &color)
{
    if (auto *elided = qobject_cast<ElidedLabel *>(label)) {
        elided->setColor(color);
        return;
    }
    setWidgetTextColor(*label, color);
}

} // namespace

RemoteRepositoryRowView::RemoteRepositoryRowView(const RemoteServiceRepository &repo,
                                                 CloneProtocolPreference cloneProtocol, QWidget *parent)
    : QWidget(parent), m_repo(repo)
{
    auto *row = rowLayout(this, 14, {28, 10, 28, 10});
    row->addWidget(buildLockSlot(repo));
    m_folder = new QLabel(this);
    m_folder->setFixedWidth(28);
    m_folder->setAlignment(Qt::AlignCenter);
    row->addWidget(m_folder);
    row->addLayout(buildTexts(repo), 1);
    row->addSpacing(12);
    addButtons(row, repo, cloneProtocol);
    applyColors();
}

// A fixed slot that shows a lock for a private repository, so the rows' folders line up.
QWidget *RemoteRepositoryRowView::buildLockSlot(const RemoteServiceRepository &repo)
{
    auto *lockSlot = new QWidget(this);
    lockSlot->setFixedWidth(14);
    if (repo.isPrivate) {
        auto *slotLayout = new QHBoxLayout(lockSlot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        m_lock = new QLabel(lockSlot);
        m_lock->setAccessibleName(QStringLiteral("Private"));
        m_lock->setToolTip(QStringLiteral("Private"));
        slotLayout->addWidget(m_lock, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    return lockSlot;
}

// The name, project, update date, description and fork origin.
QLayout *RemoteRepositoryRowView::buildTexts(const RemoteServiceRepository &repo)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto *name = new ElidedLabel(Qt::ElideRight, this);
    name->setText(repo.name);
    name->setFont(viewFont(13.5, QFont::DemiBold));
    // The name has to be the first entry: shownTexts puts the project's name right after it.
    m_texts.append({name, 0});
    titleLine->addWidget(name, 0);
    if (repo.projectName) {
        // The pill stays out of m_texts because applyColors gives it a style sheet of its own
        // rather than a role colour.
        m_pill = new QLabel(*repo.projectName, this);
        m_pill->setTextFormat(Qt::PlainText);
        m_pill->setFont(viewFont(10.5, QFont::Medium));
        titleLine->addWidget(m_pill, 0, Qt::AlignVCenter);
    }
    if (repo.updatedAt) {
        auto *updated = new QLabel(QStringLiteral("updated ") + repositoryRowDate(*repo.updatedAt), this);
        updated->setTextFormat(Qt::PlainText);
        updated->setFont(viewFont(11.5));
        m_texts.append({updated, 2});
        titleLine->addWidget(updated, 0);
    }
    titleLine->addStretch(1);
    column->addLayout(titleLine);

    auto *description = new ElidedLabel(Qt::ElideRight, this);
    description->setText(repo.description.isEmpty() ? QStringLiteral("No description given") : repo.description);
    description->setFont(viewFont(12));
    m_texts.append({description, repo.description.isEmpty() ? 2 : 1});
    column->addWidget(description);
    if (repo.isFork) {
        // Eliding in the middle keeps both ends of a long address readable, the host and the
        // repository's name.
        auto *fork = new ElidedLabel(Qt::ElideMiddle, this);
        fork->setText(repo.forkedFromURL ? QStringLiteral("forked from ") + *repo.forkedFromURL
                                         : QStringLiteral("Forked repository"));
        fork->setFont(viewFont(11));
        m_texts.append({fork, 2});
        column->addWidget(fork);
    }
    return column;
}

// "Open in Browser" where the repository has a page, and "Clone".
void RemoteRepositoryRowView::addButtons(QHBoxLayout *row, const RemoteServiceRepository &repo,
                                         CloneProtocolPreference cloneProtocol)
{
    if (const std::optional<QUrl> page = repositoryWebPage(repo)) {
        m_open = new QToolButton(this);
        m_open->setAutoRaise(true);
        m_open->setIconSize(QSize(15, 15));
        m_open->setToolTip(QStringLiteral("Open in Browser"));
        m_open->setAccessibleName(QStringLiteral("Open ") + repo.name + QStringLiteral(" in Browser"));
        m_open->setFocusPolicy(Qt::StrongFocus);
        connect(m_open, &QToolButton::clicked, this, [this, url = *page] { emit openRequested(url); });
        row->addWidget(m_open);
    }
    m_clone = new QPushButton(QStringLiteral("Clone"), this);
    m_clone->setAutoDefault(false);
    // The address depends on the protocol and is fixed here, so showRows makes new rows when the
    // protocol changes.
    const QString address = repo.preferredCloneURL(cloneProtocol);
    m_clone->setToolTip(QStringLiteral("Clone via ") +
                        (cloneProtocol == CloneProtocolPreference::ssh ? QStringLiteral("SSH") : QStringLiteral("HTTPS")) +
                        QStringLiteral(": ") + address);
    m_clone->setAccessibleName(QStringLiteral("Clone ") + repo.name);
    connect(m_clone, &QPushButton::clicked, this, &RemoteRepositoryRowView::cloneRequested);
    row->addWidget(m_clone);
}

// Lists the texts in the order they are displayed: name, project, update date, description and
// fork origin, leaving out the project, date or fork line where the row has none.
QStringList RemoteRepositoryRowView::shownTexts() const
{
    QStringList texts;
    for (const auto &[label, role] : m_texts) {
        if (auto *elided = qobject_cast<ElidedLabel *>(label))
            texts.append(elided->text());
        else if (auto *plain = qobject_cast<QLabel *>(label))
            texts.append(plain->text());
        if (label == m_texts.first().first && m_pill)
            texts.append(m_pill->text());
    }
    return texts;
}

void RemoteRepositoryRowView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The pixmaps and the pill's style sheet hold colours fixed when they were made, so a theme
    // change has to make them again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void RemoteRepositoryRowView::applyColors()
{
    const ViewColors colors = ViewColors::from(palette());
    if (m_lock)
        m_lock->setPixmap(windowSymbolPixmap(QStringLiteral("lock.fill"), colors.secondaryText, 11, devicePixelRatioF()));
    m_folder->setPixmap(
        windowSymbolPixmap(QStringLiteral("folder.badge.gearshape"), colors.secondaryText, 22, devicePixelRatioF()));
    for (const auto &[label, role] : std::as_const(m_texts))
        setRepositoryLabelColor(label, repositoryTextColor(colors, role));
    if (m_pill) {
        // HexArgb keeps the alpha channel in the background's colour name; the plain name would
        // drop it and give a solid accent.
        m_pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; padding: 1px 6px; }")
                                  .arg(colors.accent.name(), withAlpha(colors.accent, 0.16).name(QColor::HexArgb)));
    }
    if (m_open)
        m_open->setIcon(windowSymbolIcon(QStringLiteral("arrow.up.right.square"), &ViewColors::secondaryText, 15));
}

ServiceRepositoriesTab::ServiceRepositoriesTab(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    auto *column = columnLayout(this, 0);

    auto *header = new QWidget(this);
    auto *bar = rowLayout(header, 12, {28, 10, 28, 10});
    m_caption = new QLabel(QStringLiteral("REPOSITORIES"), header);
    m_caption->setFont(viewFont(11, QFont::DemiBold));
    bar->addWidget(m_caption);
    m_create = new QPushButton(QStringLiteral("Create Repository"), header);
    m_create->setAutoDefault(false);
    m_create->setFont(viewFont(11.5));
    connect(m_create, &QPushButton::clicked, this, &ServiceRepositoriesTab::createRepositoryRequested);
    bar->addWidget(m_create);
    m_busy = new BusyIndicator(14, header);
    m_busy->setAccessibleName(QStringLiteral("Loading Repositories"));
    m_busy->hide();
    bar->addWidget(m_busy);
    bar->addStretch(1);
    m_count = new QLabel(header);
    m_count->setFont(viewFont(11.5));
    bar->addWidget(m_count);
    m_refresh = new QToolButton(header);
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(14, 14));
    m_refresh->setToolTip(QStringLiteral("Refresh Remote Repositories"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh Remote Repositories"));
    m_refresh->setFocusPolicy(Qt::StrongFocus);
    connect(m_refresh, &QToolButton::clicked, this, &ServiceRepositoriesTab::refresh);
    bar->addWidget(m_refresh);
    column->addWidget(header);
    column->addWidget(new Divider(Qt::Horizontal, 0.35, 0, this));

    m_body = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAccessibleName(QStringLiteral("Remote Repositories"));
    m_body->addWidget(m_scroll);
    // A scroll moves the value; new rows or a resized window change the range. Listening to both
    // also fills a tall window whose first batch doesn't reach the bottom, where no scrolling is
    // possible.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ServiceRepositoriesTab::appendRowsWhenNeeded);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &ServiceRepositoriesTab::appendRowsWhenNeeded);
    // Tab can move the focus without a scroll, so focus arriving inside the rows also asks for
    // more. The application outlives the tab; passing this as the context ends the connection with
    // it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_rowsHost && m_rowsHost->isAncestorOf(now))
            appendRowsWhenNeeded();
    });

    m_emptyPage = new QWidget(m_body);
    fillWithCanvas(*m_emptyPage);
    auto *empty = new QVBoxLayout(m_emptyPage);
    empty->setSpacing(8);
    empty->addStretch(1);
    m_emptyMessage = new QLabel(m_emptyPage);
    m_emptyMessage->setTextFormat(Qt::PlainText);
    m_emptyMessage->setWordWrap(true);
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    m_emptyMessage->setFont(viewFont(14, QFont::Medium));
    empty->addWidget(m_emptyMessage);
    m_fetch = new QPushButton(QStringLiteral("Fetch Repositories"), m_emptyPage);
    m_fetch->setAutoDefault(false);
    connect(m_fetch, &QPushButton::clicked, this, &ServiceRepositoriesTab::refresh);
    empty->addWidget(m_fetch, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_body->addWidget(m_emptyPage);
    column->addWidget(m_body, 1);

    // Watches the four values that render reads, so the page follows them. The tab is its parent
    // and deletes it.
    new StateObserver(&state.accounts(),
                      {AccountsKey::serviceReposByAccount, AccountsKey::serviceErrorsByAccount,
                       AccountsKey::loadingServiceAccountIds, AccountsKey::serviceRepoSearchQuery},
                      [this] { render(); }, this);
    fillWithCanvas(*this);
    applyColors();
    render();
}

ServiceRepositoriesTab::~ServiceRepositoriesTab() = default;

void ServiceRepositoriesTab::setAccount(const std::optional<ServiceAccount> &account)
{
    if (m_account == account)
        return;
    m_account = account;
    render();
}

// Also true while a load runs and no repository has arrived yet, as render shows the list page
// then.
bool ServiceRepositoriesTab::isShowingList() const
{
    return m_body->currentWidget() == m_scroll;
}

// Returns the rows in list order, since children are found in the order they were made and
// appendRows makes them in that order. Repositories still in m_pending aren't included. Empty
// before the first rebuild.
QList<RemoteRepositoryRowView *> ServiceRepositoriesTab::rows() const
{
    if (!m_rowsHost)
        return {};
    return m_rowsHost->findChildren<RemoteRepositoryRowView *>(QString(), Qt::FindDirectChildrenOnly);
}

void ServiceRepositoriesTab::render()
{
    const AccountsState &accounts = m_state.accounts();
    const QList<RemoteServiceRepository> listed =
        m_account ? filteredServiceRepositories(accounts.serviceReposByAccount->value(m_account->id),
                                                accounts.serviceRepoSearchQuery.get())
                  : QList<RemoteServiceRepository>();
    const bool loading = m_account && accounts.loadingServiceAccountIds->contains(m_account->id);
    m_busy->setVisible(loading);
    // Counts the repositories that pass the search, including those that have no row yet.
    m_count->setText(repositoryCountText(listed.size()));
    m_count->setAccessibleName(m_count->text());
    m_refresh->setEnabled(m_account.has_value());
    m_create->setEnabled(m_account.has_value());

    // Either condition implies an account, so m_account can be dereferenced. A load with nothing
    // to show keeps the list page, with the busy indicator on, instead of saying that nothing is
    // loaded.
    if (!listed.isEmpty() || loading) {
        showRows(listed, m_account->cloneProtocol);
        m_body->setCurrentWidget(m_scroll);
        return;
    }
    showRows({}, CloneProtocolPreference::https);
    const QString &query = accounts.serviceRepoSearchQuery.get();
    if (!query.isEmpty()) {
        m_emptyMessage->setText(QStringLiteral("No repositories match \"") + query + QLatin1Char('"'));
        m_fetch->hide();
    } else {
        m_emptyMessage->setText(QStringLiteral("No repositories loaded"));
        // The fetch button is offered only with an account and without a recorded error; after an
        // error the header's refresh button stays enabled for another try.
        m_fetch->setVisible(m_account && !accounts.serviceErrorsByAccount->contains(m_account->id));
    }
    m_emptyMessage->setAccessibleName(m_emptyMessage->text());
    m_body->setCurrentWidget(m_emptyPage);
}

void ServiceRepositoriesTab::showRows(const QList<RemoteServiceRepository> &repositories,
                                      CloneProtocolPreference cloneProtocol)
{
    // render runs for every watched change, such as a load starting; an equal list and protocol
    // stop here, which keeps the rows, the scroll position and the focus.
    if (m_shown && m_shown->first == repositories && m_shown->second == cloneProtocol)
        return;
    m_shown = qMakePair(repositories, cloneProtocol);

    // The focus stays on the same repository's button when the list is made anew.
    QString focusedId;
    bool focusedOpen = false;
    for (RemoteRepositoryRowView *row : rows()) {
        if (row->isAncestorOf(QApplication::focusWidget())) {
            focusedId = row->repository().id;
            focusedOpen = row->openButton() && row->openButton()->hasFocus();
        }
    }

    auto *host = new QWidget;
    fillWithCanvas(*host);
    m_rowsLayout = columnLayout(host, 0, {0, 4, 0, 4});
    m_rowsLayout->addStretch(1);
    // Deletes the old host with its rows; on the first call takeWidget returns null and the delete
    // does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(host);
    m_rowsHost = host;
    m_pending = repositories;
    m_pendingProtocol = cloneProtocol;
    // The first rows, and as many more as reach the focused repository's.
    qsizetype first = repositoryRowsBatch;
    if (!focusedId.isEmpty()) {
        // A focused repository at index 57 raises the first batch from 40 to 58 rows; at index 10
        // it stays 40. One that has left the list changes nothing, and the focus isn't restored.
        for (qsizetype at = 0; at < repositories.size(); ++at) {
            if (repositories.at(at).id == focusedId)
                first = qMax(first, at + 1);
        }
    }
    appendRows(first);
    // A repository that no longer has a page gets the focus on its clone button. Focusing one of
    // the last rows can bring in another batch through focusChanged.
    for (RemoteRepositoryRowView *row : rows()) {
        if (!focusedId.isEmpty() && row->repository().id == focusedId) {
            QWidget *target = focusedOpen && row->openButton() ? static_cast<QWidget *>(row->openButton())
                                                               : row->cloneButton();
            target->setFocus();
        }
    }
}

// Turns up to count pending repositories into rows, each followed by a divider line. With 40 asked
// for and 15 pending it makes 15.
void ServiceRepositoriesTab::appendRows(qsizetype count)
{
    if (!m_rowsHost || m_pending.isEmpty())
        return;
    // Rows made later still follow the last made one in the Tab order.
    const QList<RemoteRepositoryRowView *> made = rows();
    QWidget *previous = made.isEmpty() ? nullptr : made.last()->cloneButton();
    const QList<RemoteServiceRepository> next = m_pending.first(qMin(count, m_pending.size()));
    // Taken off the list before any widget is made, so a scroll bar or focus signal that arrives
    // meanwhile can't make the same rows twice.
    m_pending.remove(0, next.size());
    for (const RemoteServiceRepository &repo : next) {
        auto *row = new RemoteRepositoryRowView(repo, m_pendingProtocol, m_rowsHost);
        const QString address = repo.preferredCloneURL(m_pendingProtocol);
        connect(row, &RemoteRepositoryRowView::cloneRequested, this, [this, address] { emit cloneRequested(address); });
        connect(row, &RemoteRepositoryRowView::openRequested, this, &ServiceRepositoriesTab::openURLRequested);
        // Before the closing stretch.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        auto *rule = new QWidget(m_rowsHost);
        auto *indent = new QHBoxLayout(rule);
        indent->setContentsMargins(72, 0, 0, 0);
        indent->addWidget(new Divider(Qt::Horizontal, 0.28, 0, rule));
        // With only the stretch in the layout, count is 1 and the row goes to index 0; count is
        // then 2 and its line goes to index 1.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, rule);
        // Chains the previous clone button to this row's open button and then to its clone button;
        // a row without a page links straight to clone.
        for (QWidget *button : {static_cast<QWidget *>(row->openButton()), static_cast<QWidget *>(row->cloneButton())}) {
            if (!button)
                continue;
            if (previous)
                QWidget::setTabOrder(previous, button);
            previous = button;
        }
        // A child added to a host that is already on screen starts hidden until it is shown.
        row->show();
        rule->show();
    }
}

void ServiceRepositoriesTab::appendRowsWhenNeeded()
{
    if (m_pending.isEmpty() || !m_rowsHost)
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // With a maximum of 2400 and a viewport height of 600, a value of 1700 leaves 700 and asks for
    // nothing; at 1800 the remaining 600 brings the next batch. When all the rows fit, 0 remains
    // and more are made.
    bool needed = bar->maximum() - bar->value() <= m_scroll->viewport()->height();
    // The focus on one of the last rows: Tab must find the next row made.
    const QList<RemoteRepositoryRowView *> made = rows();
    // Looks at the last two rows, indexes 38 and 39 of 40; qMax keeps the start at 0 when there is
    // just one.
    for (qsizetype at = qMax<qsizetype>(0, made.size() - 2); at < made.size() && !needed; ++at)
        needed = made.at(at)->isAncestorOf(QApplication::focusWidget());
    // The new rows lengthen the range, whose signal calls this again, until more than a viewport
    // lies below or nothing is pending.
    if (needed)
        appendRows(repositoryRowsBatch);
}

// Serves both the header's button and the empty page's; without an account it does nothing. The
// observer renders the tab again as the state changes.
void ServiceRepositoriesTab::refresh()
{
    if (m_account)
        m_state.accounts().refreshServiceAccount(*m_account);
}

void ServiceRepositoriesTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void ServiceRepositoriesTab::applyColors()
{
    const ViewColors colors = ViewColors::from(palette());
    for (QLabel *label : {m_caption, m_count, m_emptyMessage})
        setRepositoryLabelColor(label, colors.secondaryText);
    m_refresh->setIcon(windowSymbolIcon(QStringLiteral("arrow.clockwise"), &ViewColors::secondaryText, 14));
}

} // namespace brindlemoor
