/*
 * Lays out a sidebar of accounts, grouped by header, beside either a connect screen or the
 * selected account's header, error banner and three tabs. The accounts state holds the accounts,
 * the selection and the errors; a click writes the selection there, and the observer answers with
 * render, which hands the resolved account to the sidebar and to the detail side. The sidebar
 * makes its rows anew when a snapshot of what they show differs, while the detail widgets are kept
 * and updated. The chosen tab is the view's own and outlives a change of account. Sheets for
 * adding accounts and creating repositories open window-modal, and their signals lead back into
 * the state or out to the window.
 */
#include "Hosting/ServicesHubView.h"

#include "Hosting/AddServiceAccountSheet.h"
#include "Hosting/CreateRemoteRepositorySheet.h"
#include "Hosting/ServiceAccountEditor.h"
#include "Hosting/ServiceRepositoriesTab.h"
#include "Hosting/ServiceSSHKeysTab.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "Support/StateObserver.h"
#include "Text/RawValues.h"
#include "Theme/AppVersionFooterBadge.h"
#include "Theme/FormLayout.h"
#include "Theme/PartAccessible.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

// The array gives the tab picker its segments and tabButtons its order. The pages in
// buildAccountDetail are added in the same order.
const std::array<ServiceAccountDetailTab, 3> &allServiceAccountDetailTabs()
{
    static const std::array<ServiceAccountDetailTab, 3> tabs{
        ServiceAccountDetailTab::repositories, ServiceAccountDetailTab::publicKeys, ServiceAccountDetailTab::account};
    return tabs;
}

QString rawValue(ServiceAccountDetailTab tab)
{
    // There is no default case, so a compiler can warn when a new tab has no text here. The empty
    // string after the switch covers a value outside the enum.
    switch (tab) {
    case ServiceAccountDetailTab::repositories:
        return QStringLiteral("Repositories");
    case ServiceAccountDetailTab::publicKeys:
        return QStringLiteral("Public Keys");
    case ServiceAccountDetailTab::account:
        return QStringLiteral("Account");
    }
    return {};
}

std::optional<ServiceAccountDetailTab> serviceAccountDetailTabFromRawValue(const QString &raw)
{
    return caseWithRawValue(allServiceAccountDetailTabs(), raw);
}

QColor serviceProviderColor(ServiceProviderKind kind, bool dark)
{
    // The platform's named colours, each in its light and dark tone.
    const auto tone = [dark](QColor light, QColor darkTone) { return dark ? darkTone : light; };
    // The hosted and self-hosted kinds of one service share a colour. Like above, there is no
    // default case; a value outside the enum gets the light grey even in dark mode.
    switch (kind) {
    case ServiceProviderKind::github:
    case ServiceProviderKind::githubEnterprise:
        return tone(QColor(175, 82, 222), QColor(191, 90, 242));
    case ServiceProviderKind::beanstalk:
    case ServiceProviderKind::gitea:
    case ServiceProviderKind::giteaServer:
        return tone(QColor(40, 167, 69), QColor(48, 209, 88));
    case ServiceProviderKind::bitbucket:
    case ServiceProviderKind::bitbucketServer:
        return tone(QColor(88, 86, 214), QColor(94, 92, 230));
    case ServiceProviderKind::gitlab:
    case ServiceProviderKind::gitlabSelfHosted:
        return tone(QColor(230, 126, 0), QColor(255, 159, 10));
    case ServiceProviderKind::azureDevOps:
    case ServiceProviderKind::azureDevOpsServer:
        return tone(QColor(0, 122, 255), QColor(10, 132, 255));
    case ServiceProviderKind::codeberg:
        return tone(QColor(30, 150, 200), QColor(100, 210, 255));
    case ServiceProviderKind::forgejo:
        return tone(QColor(255, 59, 48), QColor(255, 69, 58));
    case ServiceProviderKind::customServer:
        return tone(QColor(142, 142, 147), QColor(152, 152, 157));
    }
    return QColor(142, 142, 147);
}

// Groups appear in the order their headers first occur, and accounts keep their order within a
// group. Accounts with the headers A, B, A give A with the first and third account, then B with
// the second.
QList<ServiceAccountGroup> groupedServiceAccounts(const QList<ServiceAccount> &accounts)
{
    QList<ServiceAccountGroup> groups;
    for (const ServiceAccount &account : accounts) {
        const QString header = account.groupHeaderTitle();
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ServiceAccountGroup &item) { return item.header == header; });
        if (group == groups.end()) {
            groups.append({header, {}});
            // Appending may move the list's storage and leaves the old iterator unusable, so it is
            // taken again from the new end.
            group = std::prev(groups.end());
        }
        group->items.append(account);
    }
    return groups;
}

// An id that is missing, or that belongs to no account in the list, falls back to the first
// account. So the result is empty just when there are no accounts, and the id held by the state is
// not corrected here.
std::optional<ServiceAccount> selectedServiceAccount(const QList<ServiceAccount> &accounts,
                                                     const std::optional<QUuid> &selectedId)
{
    if (selectedId) {
        for (const ServiceAccount &account : accounts) {
            if (account.id == *selectedId)
                return account;
        }
    }
    if (accounts.isEmpty())
        return std::nullopt;
    return accounts.first();
}

QString serviceAccountSubtitle(const ServiceAccount &account)
{
    // Empty parts are skipped, so no separator is left dangling: user "sam" with no organization
    // on host "git.test" gives "sam · git.test", and an account with none of the three gives an
    // empty string.
    QStringList parts;
    if (!account.username.isEmpty())
        parts.append(account.username);
    if (!account.organization.isEmpty())
        parts.append(QStringLiteral("Org: ") + account.organization);
    if (!account.host.isEmpty())
        parts.append(account.host);
    return parts.join(QStringLiteral(" \u00B7 "));
}

namespace {

constexpr int hubSidebarWidth = 235;
const QColor hubWarningYellow(255, 204, 0);

void paintHubAvatar(QPainter &painter, const QRectF &circle, const QString &initials, const QColor &fill,
                    const QColor &text, const QFont &font)
{
    // Saving and restoring keeps the pen, brush and font set here from leaking into what the
    // caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    painter.setPen(text);
    painter.setFont(font);
    painter.drawText(circle, Qt::AlignCenter, initials);
    painter.restore();
}

// The detail header's avatar: the initials on the provider colour.
class HubHeaderAvatar final : public QWidget {
public:
    explicit HubHeaderAvatar(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }
    void setAccount(const ServiceAccount &account)
    {
        m_initials = account.initials();
        m_provider = account.provider;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is worked out at paint time, so the avatar follows a switch between light and
        // dark without a new call to setAccount.
        const QColor color = serviceProviderColor(m_provider, ViewColors::from(palette()).isDark);
        paintHubAvatar(painter, QRectF(rect()), m_initials, withAlpha(color, 0.22), color, viewFont(13.5, QFont::Bold));
    }

private:
    QString m_initials;
    ServiceProviderKind m_provider = ServiceProviderKind::customServer;
};

// The banner's error: two lines at most, the second ending in an ellipsis when more is left.
class HubBannerText final : public QLabel {
public:
    explicit HubBannerText(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        // The ignored width keeps a long error from widening the banner. The label takes the width
        // it is given, and relayout sets the height to match.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        setAccessibleName(text);
        relayout();
    }
    [[nodiscard]] const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        relayout();
    }

private:
    // Lays the text out at the current width and keeps what fits on two lines. It runs again on
    // every resize, always starting from m_full, so text cut in a narrow window returns when the
    // window grows.
    void relayout()
    {
        // The lower bound gives the line breaking some room while the label has no real size yet.
        const int width = qMax(40, contentsRect().width());
        QTextLayout layout(m_full, font());
        layout.beginLayout();
        QString shown;
        for (int line = 0; line < 2; ++line) {
            QTextLine text = layout.createLine();
            if (!text.isValid())
                break;
            text.setLineWidth(width);
            const QString part = m_full.mid(text.textStart(), text.textLength());
            // When text remains after the second line, everything from that line's start is elided
            // to the width, so the ellipsis falls on the second line. Simplifying first turns line
            // breaks and runs of spaces into single spaces.
            if (line == 1 && text.textStart() + text.textLength() < m_full.size())
                shown += fontMetrics().elidedText(m_full.mid(text.textStart()).simplified(), Qt::ElideRight, width);
            else
                shown += part;
        }
        layout.endLayout();
        if (shown != text())
            setText(shown);
        // One line when the whole text fits the width unbroken, else two, plus 2 pixels. With a
        // line spacing of 16 that makes 18 or 34.
        setFixedHeight(fontMetrics().lineSpacing() * (fontMetrics().horizontalAdvance(m_full) > width ? 2 : 1) + 2);
    }

    QString m_full;
};

// The banner behind the error: yellow at 14 % with a hairline along its bottom.
void paintHubBanner(QPainter &painter, const QWidget &banner)
{
    painter.fillRect(banner.rect(), withAlpha(hubWarningYellow, 0.14));
    // The hairline at 40 %, a little stronger than a usual divider's 35 %.
    const QColor hairline = ViewColors::from(banner.palette()).hairline;
    // Scales the alpha the colour already has by 0.4 / 0.35. An alpha of 0.35 becomes 0.40, while
    // 0.9 would pass 1 and is capped there.
    painter.fillRect(QRect(0, banner.height() - 1, banner.width(), 1),
                     withAlpha(hairline, std::min(1.0, hairline.alphaF() * 0.4 / Divider::usualOpacity)));
}

// A sidebar row reads as a button that is selected or not, rather than as a toggle that is
// checked: the selection is the accounts state's, a press only asks for it.
class ServiceAccountRowAccessible final : public QAccessibleWidget {
public:
    explicit ServiceAccountRowAccessible(ServiceAccountRowButton *row) : QAccessibleWidget(row, QAccessible::Button) {}

    // Reads the selection from the row at each query, so no copy of it can become outdated.
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<ServiceAccountRowButton *>(widget())->isSelectedRow();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    // A press from assistive technology goes through click(), and so through the same signal as a
    // mouse click.
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<ServiceAccountRowButton *>(widget())->click();
    }
};

// Qt asks installed factories by class name. Returning null for other classes lets it go on to the
// next factory or the base class.
QAccessibleInterface *serviceAccountRowAccessibleFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String(ServiceAccountRowButton::staticMetaObject.className()))
        return new ServiceAccountRowAccessible(static_cast<ServiceAccountRowButton *>(object));
    return nullptr;
}

} // namespace

// Selection and error are given once at construction; renderSidebar makes new rows when either
// changes. The accessible name puts into words what is otherwise just painted, as in "Work,
// GitHub, sign-in problem".
ServiceAccountRowButton::ServiceAccountRowButton(const ServiceAccount &account, bool selected, bool hasError,
                                                 QWidget *parent)
    : QAbstractButton(parent), m_account(account), m_selected(selected), m_hasError(hasError)
{
    installAccessibleFactoryOnce<serviceAccountRowAccessibleFactory>();
    setFocusPolicy(Qt::StrongFocus);
    // The hover tint needs a repaint on entering and leaving.
    setAttribute(Qt::WA_Hover);
    QString label = account.effectiveTitle() + QStringLiteral(", ") + displayName(account.provider);
    if (hasError)
        label += QStringLiteral(", sign-in problem");
    setAccessibleName(label);
    setToolTip(account.effectiveTitle());
}

QString ServiceAccountRowButton::secondLine() const
{
    return m_account.username.isEmpty() ? m_account.host : m_account.username;
}

QSize ServiceAccountRowButton::sizeHint() const
{
    // The sidebar's 235 less the list's margin of 10 on both sides, which gives 215.
    return {hubSidebarWidth - 20, 42};
}

QSize ServiceAccountRowButton::minimumSizeHint() const
{
    return {80, 42};
}

// Paints from back to front: selection or hover fill, focus ring, avatar, warning, then the two
// text lines in the width that is left. A selected row draws its contents in a colour readable on
// the accent fill.
void ServiceAccountRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewColors colors = ViewColors::from(palette());
    const QColor provider = serviceProviderColor(m_account.provider, colors.isDark);
    // Half a pixel of inset keeps the smoothed edge of the rounded box inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_selected) {
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        painter.fillPath(path, colors.accentFill);
    } else if (underMouse()) {
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        painter.fillPath(path, withAlpha(colors.primaryText, 0.05));
    }
    if (hasFocus() && !m_selected) {
        painter.setPen(QPen(colors.accent, 1.5));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    }
    const QColor onAccent = labelOn(colors.accentFill);
    // An accent-coloured ring would vanish on the accent fill, so a selected row's ring takes the
    // label colour instead.
    if (hasFocus() && m_selected) {
        painter.setPen(QPen(onAccent, 1.5));
        painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
    const QRectF circle(8, (height() - 28) / 2.0, 28, 28);
    paintHubAvatar(painter, circle, m_account.initials(), m_selected ? withAlpha(onAccent, 0.24) : withAlpha(provider, 0.24),
                   m_selected ? onAccent : provider, viewFont(11.5, QFont::DemiBold));

    // Marks where the free space ends and moves left past the warning. In a row 215 wide it starts
    // at 207; the triangle takes 195 to 207 and leaves 191. With the text starting at 44, that
    // gives 143 pixels of text, or 159 without the warning.
    int right = width() - 8;
    if (m_hasError) {
        const QPixmap warning = windowSymbolPixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                   m_selected ? onAccent : hubWarningYellow, 12, devicePixelRatioF());
        painter.drawPixmap(QPointF(right - 12, (height() - 12) / 2.0), warning);
        right -= 12 + 4;
    }
    const int left = 8 + 28 + 8;
    // A very narrow row could give a negative width, which is raised to zero.
    const int textWidth = qMax(0, right - 4 - left);
    const QFont titleFont = viewFont(12.5, QFont::DemiBold);
    const QFont lineFont = viewFont(11);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics lineMetrics(lineFont);
    const int block = titleMetrics.height() + lineMetrics.height();
    // The two lines are centred as one block, using the fonts' own heights rather than fixed
    // offsets.
    const int top = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(m_selected ? onAccent : colors.primaryText);
    painter.drawText(QRect(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_account.effectiveTitle(), Qt::ElideRight, textWidth));
    painter.setFont(lineFont);
    painter.setPen(m_selected ? withAlpha(onAccent, 0.78) : colors.secondaryText);
    painter.drawText(QRect(left, top + titleMetrics.height(), textWidth, lineMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, lineMetrics.elidedText(secondLine(), Qt::ElideRight, textWidth));
}

// Return and Enter press the row here; other keys, Space among them, go to the base class. Up and
// Down are handled entirely here, so the base class's own arrow handling does not run.
void ServiceAccountRowButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The arrows walk the rows of the whole sidebar, across the groups.
        QWidget *list = parentWidget();
        const QList<ServiceAccountRowButton *> rows =
            list ? list->findChildren<ServiceAccountRowButton *>() : QList<ServiceAccountRowButton *>();
        // Rows are siblings in display order, so a step of one crosses from one group to the next.
        // At the first or last row the step leads out of range and the focus stays where it is.
        const qsizetype at = rows.indexOf(this) + (event->key() == Qt::Key_Up ? -1 : 1);
        if (at >= 0 && at < rows.size())
            rows.at(at)->setFocus(Qt::TabFocusReason);
        return;
    }
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

// The order of building matters: the two tabs must exist before buildAccountDetail puts them into
// its stack, and the observer, the colours and the first render come after every widget they
// touch.
ServicesHubView::ServicesHubView(AppState &state, std::shared_ptr<Confirmer> confirmer, QString homeDirectory,
                                 QWidget *parent)
    : QWidget(parent), m_state(state), m_confirmer(std::move(confirmer))
{
    setAccessibleName(QStringLiteral("Services"));
    auto *row = rowLayout(this, 0);
    row->addWidget(buildSidebar());
    auto *rule = new Divider(Qt::Vertical, Divider::usualOpacity, 0, this);
    // Frees the rule's height so that it runs the full height of the view.
    rule->setMinimumHeight(0);
    rule->setMaximumHeight(QWIDGETSIZE_MAX);
    rule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(rule);

    m_detail = new QStackedWidget(this);
    m_connect.page = buildConnectScreen();
    m_detail->addWidget(m_connect.page);
    // Made without a parent; the tab stack takes ownership of both when buildAccountDetail adds
    // them.
    m_repositoriesTab = new ServiceRepositoriesTab(state);
    m_keysTab = new ServiceSSHKeysTab(state, std::move(homeDirectory));
    m_accountPage = buildAccountDetail();
    m_detail->addWidget(m_accountPage);
    row->addWidget(m_detail, 1);

    connect(m_repositoriesTab, &ServiceRepositoriesTab::createRepositoryRequested, this,
            &ServicesHubView::presentCreateRemoteRepoSheet);
    connect(m_repositoriesTab, &ServiceRepositoriesTab::cloneRequested, this, &ServicesHubView::cloneRemoteRepoRequested);
    connect(m_repositoriesTab, &ServiceRepositoriesTab::openURLRequested, this, &ServicesHubView::openURLRequested);

    // The remote keys are not among the watched keys, as the keys tab observes them itself.
    m_observer = new StateObserver(&state.accounts(),
                                   {AccountsKey::serviceAccounts, AccountsKey::selectedServiceAccountId,
                                    AccountsKey::serviceErrorsByAccount},
                                   [this] { render(); }, this);
    // The observer is set by now, so applyColors already renders once. The call after it finds the
    // sidebar's snapshot unchanged and keeps the rows.
    applyColors();
    render();
}

ServicesHubView::~ServicesHubView() = default;

QWidget *ServicesHubView::buildSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setFixedWidth(hubSidebarWidth);
    fillWithChrome(*sidebar);
    auto *column = columnLayout(sidebar, 0);

    m_sidebarScroll = new QScrollArea(sidebar);
    m_sidebarScroll->setWidgetResizable(true);
    m_sidebarScroll->setFrameShape(QFrame::NoFrame);
    m_sidebarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sidebarScroll->setAccessibleName(QStringLiteral("Service Accounts"));
    // Without a fill of its own the viewport lets the sidebar's background show through. The list
    // widget made in renderSidebar is left unfilled for the same reason.
    m_sidebarScroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_sidebarScroll, 1);

    m_noAccounts = new QLabel(QStringLiteral("No accounts yet"), sidebar);
    m_noAccounts->setFont(viewFont(12));
    m_noAccounts->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noAccounts->setContentsMargins(0, 24, 0, 0);
    m_noAccounts->setAccessibleName(m_noAccounts->text());
    // The message and the scroll area have the same stretch and share one place: renderSidebar
    // shows one and hides the other.
    column->insertWidget(0, m_noAccounts, 1);

    column->addWidget(new Divider(Qt::Horizontal, 0.4, 0, sidebar));
    auto *footer = new QWidget(sidebar);
    auto *bar = rowLayout(footer, 8, {10, 6, 10, 6});
    m_addMenuButton = new QToolButton(footer);
    m_addMenuButton->setAutoRaise(true);
    m_addMenuButton->setIconSize(QSize(16, 16));
    m_addMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_addMenuButton->setToolTip(QStringLiteral("Add Service Account"));
    m_addMenuButton->setAccessibleName(QStringLiteral("Add Service Account"));
    m_addMenuButton->setFocusPolicy(Qt::StrongFocus);
    hideMenuIndicator(m_addMenuButton);
    // This menu's actions carry symbol names, which applyColors turns into icons. The icons can
    // therefore be drawn again whenever the palette changes.
    m_addMenuButton->setMenu(providerMenu(m_addMenuButton, true));
    bar->addWidget(m_addMenuButton);
    bar->addStretch(1);
    m_feedbackButton = feedbackFooterButton(footer);
    connect(m_feedbackButton, &QToolButton::clicked, this, &ServicesHubView::feedbackRequested);
    bar->addWidget(m_feedbackButton);
    auto *version = new AppVersionFooterBadge(m_state, AppVersionFooterBadge::Style::capsule, footer);
    connect(version, &AppVersionFooterBadge::updateSettingsRequested, this, &ServicesHubView::updateSettingsRequested);
    bar->addWidget(version);
    column->addWidget(footer);
    return sidebar;
}

// Makes a separate menu for its button at every call. Choosing an entry opens the add sheet for
// that provider; the kind is captured by value because the loop variable does not last.
QMenu *ServicesHubView::providerMenu(QWidget *parent, bool withSymbols)
{
    auto *menu = new QMenu(parent);
    for (const ServiceProviderKind kind : selectableServiceProviders()) {
        // Provider names are ours, but "&" would still turn into a shortcut marker.
        QAction *action = menu->addAction(displayName(kind).replace(QLatin1Char('&'), QStringLiteral("&&")));
        if (withSymbols)
            action->setData(symbolName(kind));
        connect(action, &QAction::triggered, this, [this, kind] { presentAddAccountSheet(kind); });
    }
    return menu;
}

QWidget *ServicesHubView::buildConnectScreen()
{
    auto *page = new QWidget;
    fillWithCanvas(*page);
    auto *column = columnLayout(page, 0, {24, 24, 24, 24});
    column->addStretch(1);
    m_connect.symbol = new QLabel(page);
    m_connect.symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_connect.symbol);
    column->addSpacing(14);
    m_connect.title = new QLabel(QStringLiteral("Connect a Hosting Service"), page);
    m_connect.title->setFont(viewFont(17, QFont::DemiBold));
    m_connect.title->setAlignment(Qt::AlignCenter);
    m_connect.title->setAccessibleName(m_connect.title->text());
    column->addWidget(m_connect.title);
    column->addSpacing(6);
    m_connect.text = new QLabel(page);
    m_connect.text->setTextFormat(Qt::RichText);
    m_connect.text->setText(QStringLiteral("<p style=\"line-height: 120%\">Browse, clone and create repositories in "
                                           "one click.<br>Works with GitHub, GitLab, Azure DevOps, Bitbucket, Forgejo "
                                           "and more.</p>"));
    m_connect.text->setFont(viewFont(12.5));
    m_connect.text->setAlignment(Qt::AlignCenter);
    m_connect.text->setWordWrap(true);
    // The spoken text is the visible one without its markup, so the two have to be changed
    // together.
    m_connect.text->setAccessibleName(QStringLiteral("Browse, clone and create repositories in one click. Works "
                                                     "with GitHub, GitLab, Azure DevOps, Bitbucket, Forgejo and "
                                                     "more."));
    column->addWidget(m_connect.text);
    column->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    // The order counts: applyColors tints the first button as the main choice.
    const std::array<std::pair<QString, ServiceProviderKind>, 3> connects{{
        {QStringLiteral("Connect GitHub\u2026"), ServiceProviderKind::github},
        {QStringLiteral("Connect Azure DevOps\u2026"), ServiceProviderKind::azureDevOps},
        {QStringLiteral("Connect GitLab\u2026"), ServiceProviderKind::gitlab},
    }};
    for (const auto &[title, kind] : connects) {
        auto *button = new QPushButton(title, page);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, kind = kind] { presentAddAccountSheet(kind); });
        buttons->addWidget(button);
        m_connect.buttons.append(button);
    }
    auto *more = new QPushButton(QStringLiteral("More\u2026"), page);
    more->setAutoDefault(false);
    // No symbol names here, since applyColors gives icons to the sidebar's menu alone.
    more->setMenu(providerMenu(more, false));
    buttons->addWidget(more);
    m_connect.buttons.append(more);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return page;
}

QWidget *ServicesHubView::buildAccountDetail()
{
    auto *page = new QWidget;
    fillWithCanvas(*page);
    auto *column = columnLayout(page, 0);

    column->addWidget(buildDetailHeader(page));
    column->addWidget(buildBanner(page));
    column->addWidget(new Divider(Qt::Horizontal, 0.45, 0, page));

    // setDetailTab uses the tab's enum value as the page index, so these pages must be added in
    // the order of the enum: repositories, public keys, account.
    m_tabContent = new QStackedWidget(page);
    m_tabContent->addWidget(m_repositoriesTab);
    m_tabContent->addWidget(m_keysTab);
    // The account editor comes with the first account shown.
    m_accountTab = new QWidget(m_tabContent);
    // The layout is set up while the page is still empty, because renderDetail later adds the
    // editor through m_accountTab->layout().
    auto *accountColumn = new QVBoxLayout(m_accountTab);
    accountColumn->setContentsMargins(0, 0, 0, 0);
    m_tabContent->addWidget(m_accountTab);
    column->addWidget(m_tabContent, 1);
    return page;
}

// The account's avatar, name, provider and subtitle, and the tab picker.
QWidget *ServicesHubView::buildDetailHeader(QWidget *page)
{
    auto *header = new QWidget(page);
    auto *bar = rowLayout(header, 12, {20, 12, 20, 12});
    // The avatar class is private to this source, so renderDetail casts the member back before
    // calling setAccount. The object made here must stay a HubHeaderAvatar.
    m_headerAvatar = new HubHeaderAvatar(header);
    bar->addWidget(m_headerAvatar);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_headerTitle = new ElidedLabel(Qt::ElideRight, header);
    m_headerTitle->setFont(viewFont(14, QFont::DemiBold));
    titleLine->addWidget(m_headerTitle, 0);
    m_headerProvider = new QLabel(header);
    m_headerProvider->setTextFormat(Qt::PlainText);
    m_headerProvider->setFont(viewFont(12));
    titleLine->addWidget(m_headerProvider, 0);
    titleLine->addStretch(1);
    lines->addLayout(titleLine);
    m_headerSubtitle = new ElidedLabel(Qt::ElideRight, header);
    m_headerSubtitle->setFont(viewFont(11.5));
    lines->addWidget(m_headerSubtitle);
    bar->addLayout(lines, 1);

    bar->addWidget(buildDetailTabs(header));
    return header;
}

QWidget *ServicesHubView::buildDetailTabs(QWidget *header)
{
    auto *picker = new SegmentTabList(header);
    picker->setFixedWidth(280);
    // The buttons' ids are the enum values, which the click handler casts back to a tab. The
    // signal is for clicks alone, so checking a button in setDetailTab does not call the handler
    // again.
    m_tabs = addSegmentRow(picker, segmentsOf(allServiceAccountDetailTabs()), this);
    connect(m_tabs, &QButtonGroup::idClicked, this,
            [this](int id) { setDetailTab(static_cast<ServiceAccountDetailTab>(id)); });
    return picker;
}

// The warning over the tabs, with its way to the credentials and a retry.
QWidget *ServicesHubView::buildBanner(QWidget *page)
{
    m_banner = new PaintedBox(&paintHubBanner, page);
    auto *banner = rowLayout(m_banner, 12, {20, 9, 20, 9});
    m_bannerSymbol = new QLabel(m_banner);
    m_bannerSymbol->setAccessibleName(QStringLiteral("Warning"));
    banner->addWidget(m_bannerSymbol);
    auto *text = new HubBannerText(m_banner);
    text->setFont(viewFont(12.5));
    // Kept under its base type, and cast back to HubBannerText in renderDetail to set the full
    // text.
    m_bannerText = text;
    banner->addWidget(m_bannerText, 1);
    m_editCredentials = new QPushButton(QStringLiteral("Edit Account Credentials"), m_banner);
    m_editCredentials->setAutoDefault(false);
    m_editCredentials->setFont(viewFont(11.5));
    connect(m_editCredentials, &QPushButton::clicked, this, [this] { setDetailTab(ServiceAccountDetailTab::account); });
    banner->addWidget(m_editCredentials);
    m_retry = new QPushButton(QStringLiteral("Retry"), m_banner);
    m_retry->setAutoDefault(false);
    m_retry->setFont(viewFont(11.5));
    // Looks up the selection when clicked, so the retry goes to the account then shown and not to
    // the one shown when the banner was built.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (const std::optional<ServiceAccount> account = selectedAccount())
            refreshAccount(*account);
    });
    banner->addWidget(m_retry);
    return m_banner;
}

// Worked out from the state at every call, with the fallback to the first account. Callers thus
// get an account even when no id was ever chosen, provided there is one.
std::optional<ServiceAccount> ServicesHubView::selectedAccount() const
{
    const AccountsState &accounts = m_state.accounts();
    return selectedServiceAccount(accounts.serviceAccounts.get(), accounts.selectedServiceAccountId.get());
}

QList<ServiceAccountGroup> ServicesHubView::groupedAccounts() const
{
    return groupedServiceAccounts(m_state.accounts().serviceAccounts.get());
}

// Keeps the picker and the page in step and remembers the choice, which renderDetail applies
// again. Code that changes tabs should come through here, or the next render would return to the
// remembered tab.
void ServicesHubView::setDetailTab(ServiceAccountDetailTab tab)
{
    m_detailTab = tab;
    if (QAbstractButton *button = m_tabs->button(static_cast<int>(tab)))
        button->setChecked(true);
    m_tabContent->setCurrentIndex(static_cast<int>(tab));
}

QList<QAbstractButton *> ServicesHubView::tabButtons() const
{
    QList<QAbstractButton *> buttons;
    for (const ServiceAccountDetailTab tab : allServiceAccountDetailTabs())
        buttons.append(m_tabs->button(static_cast<int>(tab)));
    return buttons;
}

QWidget *ServicesHubView::currentTabContent() const
{
    return m_tabContent->currentWidget();
}

bool ServicesHubView::isShowingConnectScreen() const
{
    return m_detail->currentWidget() == m_connect.page;
}

// Before the first render there is no list and the result is empty. The headers are direct
// children of the list, in the order of the groups.
QList<ElidedLabel *> ServicesHubView::sidebarGroupHeaders() const
{
    if (!m_sidebarList)
        return {};
    return m_sidebarList->findChildren<ElidedLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<ServiceAccountRowButton *> ServicesHubView::accountRows() const
{
    if (!m_sidebarList)
        return {};
    return m_sidebarList->findChildren<ServiceAccountRowButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void ServicesHubView::render()
{
    // The selection is resolved once and passed on, so the highlighted row and the detail side
    // cannot disagree.
    const std::optional<ServiceAccount> selected = selectedAccount();
    renderSidebar(selected);
    renderDetail(selected);
}

// Gathers everything the rows depend on into one snapshot: the selected id, the accounts and which
// of them are failing. The wording of an error is left out, so a new message for an account that
// already fails updates the banner without making new rows.
void ServicesHubView::renderSidebar(const std::optional<ServiceAccount> &selected)
{
    const AccountsState &accounts = m_state.accounts();
    const QList<ServiceAccountGroup> groups = groupedAccounts();
    SidebarContent content{selected ? std::optional(selected->id) : std::nullopt, accounts.serviceAccounts.get(), {}};
    for (const ServiceAccount &account : content.accounts) {
        if (accounts.serviceErrorsByAccount->contains(account.id))
            content.failing.append(account.id);
    }
    const bool empty = groups.isEmpty();
    m_noAccounts->setVisible(empty);
    m_sidebarScroll->setVisible(!empty);
    // Keeping the rows also keeps the focus and the scroll position. The check for a list makes
    // sure the first render builds one even when there are no accounts.
    if (content == m_sidebarShown && m_sidebarList)
        return;
    m_sidebarShown = std::move(content);

    // The focus stays on the same account's row when the rows are made anew.
    std::optional<QUuid> focused;
    // Has to happen before the old rows are deleted below. The account's id is noted rather than
    // the row, as the row itself will be gone.
    for (ServiceAccountRowButton *row : accountRows()) {
        if (row->hasFocus())
            focused = row->account().id;
    }
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *column = columnLayout(list, 4, {10, 12, 10, 12});
    ServiceAccountRowButton *focusTarget = nullptr;
    const ViewColors colors = ViewColors::from(palette());
    for (const ServiceAccountGroup &group : groups) {
        if (column->count() > 0)
            column->addSpacing(8); // 12 between groups with the 4 every item has
        // A custom server's host can be long: the header elides rather than widening the sidebar.
        auto *header = new ElidedLabel(Qt::ElideMiddle, list);
        header->setText(group.header);
        header->setFont(viewFont(11, QFont::DemiBold));
        header->setAccessibleName(group.header);
        header->setColor(colors.secondaryText);
        column->addWidget(header);
        for (const ServiceAccount &account : group.items) {
            auto *row = new ServiceAccountRowButton(account, selected && selected->id == account.id,
                                                    accounts.serviceErrorsByAccount->contains(account.id), list);
            connect(row, &QAbstractButton::clicked, this, [this, account] { selectAccount(account); });
            column->addWidget(row);
            // An empty optional equals no id, so without a focused row no target is set. The same
            // holds when the focused account has been removed.
            if (focused == account.id)
                focusTarget = row;
        }
    }
    column->addStretch(1);
    // Removes the old list before the new one goes in. On the first render there is nothing to
    // take, and deleting null does nothing.
    delete m_sidebarScroll->takeWidget();
    m_sidebarScroll->setWidget(list);
    m_sidebarList = list;
    // Done after the list is in the scroll area, because a row outside the window could not take
    // over the window's focus.
    if (focusTarget)
        focusTarget->setFocus(Qt::OtherFocusReason);
}

void ServicesHubView::renderDetail(const std::optional<ServiceAccount> &selected)
{
    // Both tabs are told even when there is no account, so they drop the previous one instead of
    // keeping its contents behind the connect screen.
    m_repositoriesTab->setAccount(selected);
    m_keysTab->setAccount(selected);
    if (!selected) {
        m_detail->setCurrentWidget(m_connect.page);
        return;
    }
    m_detail->setCurrentWidget(m_accountPage);
    static_cast<HubHeaderAvatar *>(m_headerAvatar)->setAccount(*selected);
    m_headerTitle->setText(selected->effectiveTitle());
    // The provider appears as "(GitHub)" beside the title, and is hidden for an account without a
    // host.
    m_headerProvider->setVisible(!selected->host.isEmpty());
    m_headerProvider->setText(QStringLiteral("(") + displayName(selected->provider) + QStringLiteral(")"));
    m_headerProvider->setAccessibleName(m_headerProvider->text());
    m_headerSubtitle->setText(serviceAccountSubtitle(*selected));
    const auto error = m_state.accounts().serviceErrorsByAccount->constFind(selected->id);
    const bool failed = error != m_state.accounts().serviceErrorsByAccount->constEnd();
    m_banner->setVisible(failed);
    // Without an error the text is cleared, so the hidden banner does not keep an old message as
    // its tooltip and accessible name.
    static_cast<HubBannerText *>(m_bannerText)->setFullText(failed ? *error : QString());
    // The editor needs an account to be constructed, so it is made with the first one and
    // afterwards given each new selection. Its saved signal is connected just this once, and leads
    // back to the repositories.
    if (!m_accountEditor) {
        m_accountEditor = new ServiceAccountEditorView(m_state.accounts(), m_confirmer, *selected, m_accountTab);
        m_accountTab->layout()->addWidget(m_accountEditor);
        connect(m_accountEditor, &ServiceAccountEditorView::saved, this,
                [this] { setDetailTab(ServiceAccountDetailTab::repositories); });
    } else {
        m_accountEditor->setAccount(*selected);
    }
    // Applies the remembered tab, so choosing another account in the sidebar stays on the same
    // tab.
    setDetailTab(m_detailTab);
}

// Selects the account in the state and then refreshes it. The row itself is not highlighted here;
// that follows when the observer sees the new id. Clicking the row already selected still asks for
// a refresh.
void ServicesHubView::selectAccount(const ServiceAccount &account)
{
    m_state.accounts().selectedServiceAccountId = account.id;
    refreshAccount(account);
}

void ServicesHubView::refreshAccount(const ServiceAccount &account)
{
    m_state.accounts().refreshServiceAccount(account);
}

// Unlike a click in the sidebar, a new account also switches to the repositories, whichever tab
// was open before.
void ServicesHubView::accountCreated(const ServiceAccount &account)
{
    m_state.accounts().selectedServiceAccountId = account.id;
    setDetailTab(ServiceAccountDetailTab::repositories);
    refreshAccount(account);
}

void ServicesHubView::presentAddAccountSheet(ServiceProviderKind kind)
{
    // At most one add sheet stays open: choosing another provider closes the earlier sheet before
    // the new kind is noted.
    if (m_addSheet)
        m_addSheet->close();
    m_addingProvider = kind;
    auto *sheet = new AddServiceAccountSheet(m_state.accounts(), kind, this);
    connect(sheet, &AddServiceAccountSheet::created, this, &ServicesHubView::accountCreated);
    // The sheet closes itself in every way; the kind is forgotten once no add sheet is left.
    connect(sheet, &QObject::destroyed, this, [this](QObject *gone) {
        // A closed sheet may be destroyed after its successor has opened. If a GitHub sheet gives
        // way to a GitLab one, m_addSheet already points to the new sheet when the old one goes,
        // so GitLab stays noted. When the last sheet goes, the guarded pointer is empty and the
        // kind is reset.
        if (!m_addSheet || m_addSheet.data() == gone)
            m_addingProvider.reset();
    });
    m_addSheet = sheet;
    // The sheet deletes itself once closed. open() returns at once instead of waiting, so results
    // arrive through the signals connected above.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void ServicesHubView::presentCreateRemoteRepoSheet()
{
    if (m_createSheet)
        m_createSheet->close();
    QDialog *sheet = nullptr;
    // The account and its clone protocol are fixed when the sheet opens; choosing another account
    // later does not change where this sheet creates its repository.
    if (const std::optional<ServiceAccount> account = selectedAccount()) {
        auto *create = new CreateRemoteRepoSheet(m_state.accounts(), *account, this);
        // The new repository can be cloned at once, by the account's protocol.
        connect(create, &CreateRemoteRepoSheet::created, this,
                [this, protocol = account->cloneProtocol](const RemoteServiceRepository &repository) {
                    emit cloneRemoteRepoRequested(repository.preferredCloneURL(protocol));
                });
        sheet = create;
    } else {
        // Nothing to create a repository on: an empty sheet that only closes.
        sheet = new QDialog(this);
        sheet->setWindowTitle(QStringLiteral("Create Remote Repository"));
        auto *column = new QVBoxLayout(sheet);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
        // The Close button has the reject role, so pressing it emits rejected rather than
        // accepted.
        connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::close);
        column->addWidget(buttons);
    }
    m_createSheet = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void ServicesHubView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Pixmaps and explicitly set text colours do not follow a new palette by themselves, so they
    // are applied again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// Draws the fixed-colour symbols again and sets the text colours, then drops the sidebar's
// snapshot. The render at the end therefore builds new rows and headers, although the accounts are
// the same.
void ServicesHubView::applyColors()
{
    const ViewColors colors = ViewColors::from(palette());
    m_addMenuButton->setIcon(windowSymbolIcon(QStringLiteral("plus.circle.fill"), &ViewColors::secondaryText, 16));
    if (QMenu *menu = m_addMenuButton->menu()) {
        // The symbol name comes from the data that providerMenu stored in the action.
        for (QAction *action : menu->actions())
            action->setIcon(windowSymbolIcon(action->data().toString(), colors.secondaryText, 16));
    }
    setWidgetTextColor(*m_noAccounts, colors.secondaryText);
    m_connect.symbol->setPixmap(
        windowSymbolPixmap(QStringLiteral("cloud"), colors.tertiaryText, 36, devicePixelRatioF()));
    setWidgetTextColor(*m_connect.title, colors.primaryText);
    setWidgetTextColor(*m_connect.text, colors.secondaryText);
    if (!m_connect.buttons.isEmpty())
        tintButton(m_connect.buttons.first(), colors.accentFill);
    m_headerTitle->setColor(colors.primaryText);
    setWidgetTextColor(*m_headerProvider, colors.secondaryText);
    m_headerSubtitle->setColor(colors.secondaryText);
    m_bannerSymbol->setPixmap(windowSymbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), hubWarningYellow, 14,
                                                 devicePixelRatioF()));
    // The sidebar's rows and headers take their colours when they are made.
    m_sidebarShown.reset();
    // The observer is created after the widgets, so its presence means that the view is complete
    // enough to render.
    if (m_observer)
        render();
}

} // namespace brindlemoor
