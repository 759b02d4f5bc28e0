/*
 * Fills and paints a banner card from two session values: the sync result and the branch it was
 * dismissed for. A StateObserver on both keys calls render(), which passes them through
 * activeInfo(), stores the outcome in m_shown and fills the widgets that the constructor built.
 * paintEvent() draws the card behind those widgets from the same m_shown. Dismissing writes a
 * branch name to the session and leaves the hiding to the observer. The menu's actions read
 * m_shown when they are triggered, not when the menu was filled.
 */
#include "CommitViews/ParentBranchSyncBanner.h"
#include "State/AppState.h"

#include "Theme/FormLayout.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"
#include "Theme/SharedWidgets.h"
#include "State/ParentBranchSyncActions.h"
#include "Support/StateObserver.h"
#include "Theme/MenuText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace ParentBranchSync {

// The dismissal is compared by branch name, not by result: with "feature" dismissed, a later
// result for "feature" stays hidden whatever its counts, while a result for "main" shows.
std::optional<ParentBranchSyncInfo> activeInfo(const std::optional<ParentBranchSyncInfo> &sync,
                                               const std::optional<QString> &dismissedBranch)
{
    if (!sync || (dismissedBranch && *dismissedBranch == sync->currentBranch))
        return std::nullopt;
    return sync;
}

Tint tint(const ParentBranchSyncInfo &info)
{
    // hasConflicts has three states: empty means there is no forecast yet and gives the accent,
    // true gives the conflict tint and false the clean one.
    if (!info.hasConflicts)
        return Tint::accent;
    return *info.hasConflicts ? Tint::conflicts : Tint::clean;
}

QString message(const ParentBranchSyncInfo &info)
{
    // The branch name is put in last, so a "%1" inside it is not taken for a place to fill. A
    // count of 1 gives "1 commit behind", 3 gives "3 commits behind".
    return QStringLiteral("Your branch is %1 commit%2 behind %3. Keeping your branch in sync helps prevent future "
                          "merge conflicts.")
        .arg(info.behindCount)
        .arg(info.behindCount == 1 ? QString() : QStringLiteral("s"))
        .arg(quotedName(info.parentBranch));
}

QString forecast(const ParentBranchSyncInfo &info)
{
    // The empty state has to be tested before the value is read; it gets a neutral sentence, and
    // render() hides the forecast's symbol for it.
    if (!info.hasConflicts)
        return QStringLiteral("Update available from ") + quotedName(info.parentBranch);
    return *info.hasConflicts ? QStringLiteral("Potential merge conflicts detected")
                              : QStringLiteral("No conflicts, update now!");
}

QString mergeTitle(const ParentBranchSyncInfo &info)
{
    return QStringLiteral("Merge ") + quotedName(info.parentBranch) + QStringLiteral(" into ") + quotedName(info.currentBranch);
}

QString rebaseTitle(const ParentBranchSyncInfo &info)
{
    return QStringLiteral("Rebase ") + quotedName(info.currentBranch) + QStringLiteral(" onto ") + quotedName(info.parentBranch);
}

} // namespace ParentBranchSync

// Plain pointers to widgets that Qt's parent tree owns, so destroying the struct deletes none of
// them.
struct ParentBranchSyncBanner::Card {
    QWidget *content = nullptr;
    QLabel *icon = nullptr;
    QToolButton *dismiss = nullptr;
    QLabel *message = nullptr;
};

struct ParentBranchSyncBanner::ForecastRow {
    QLabel *icon = nullptr;
    ElidedLabel *text = nullptr;
    QMenu *menu = nullptr;
};

// The members behind m_card and m_forecastRow are made in the initializer list because the build
// functions below write into them. m_observer stays null until the widgets exist, which
// changeEvent() relies on.
ParentBranchSyncBanner::ParentBranchSyncBanner(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent), m_state(state), m_confirmer(std::move(confirmer)), m_card(std::make_unique<Card>()),
      m_forecastRow(std::make_unique<ForecastRow>())
{
    setAccessibleName(QStringLiteral("Integrate changes from parent branch"));
    auto *banner = new QVBoxLayout(this);
    banner->setContentsMargins(0, 0, 0, 0);
    // The widgets below are made with the banner as parent, but adding their layouts to this
    // widget's layout moves them under it. Hiding this one widget therefore hides the whole card.
    m_card->content = new QWidget(this);
    banner->addWidget(m_card->content);
    auto *outer = new QHBoxLayout(m_card->content);
    // 10 × 8 around the card, 12 inside it.
    outer->setContentsMargins(22, 20, 22, 20);
    outer->setSpacing(12);
    m_card->icon = new QLabel(this);
    m_card->icon->setFixedSize(22, 22);
    outer->addWidget(m_card->icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addLayout(buildTitleRow());
    m_card->message = new QLabel(this);
    m_card->message->setObjectName(QStringLiteral("bannerMessage"));
    m_card->message->setTextFormat(Qt::PlainText);
    m_card->message->setWordWrap(true);
    m_card->message->setFont(viewFont(11.5));
    column->addWidget(m_card->message);
    column->addLayout(buildForecastRow());
    outer->addLayout(column, 1);

    m_observer = new StateObserver(&state.session(), {SessionKey::parentBranchSync, SessionKey::dismissedParentSyncBranch},
                                   [this] { render(); }, this);
    // The observer reports later changes; this first call shows what the session already holds.
    render();
}

// Defined here because the unique_ptr members need the complete Card and ForecastRow to delete
// them.
ParentBranchSyncBanner::~ParentBranchSyncBanner() = default;

QHBoxLayout *ParentBranchSyncBanner::buildTitleRow()
{
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Integrate Changes from Parent Branch"), this);
    title->setFont(viewFont(13, QFont::DemiBold));
    title->setWordWrap(true);
    titleRow->addWidget(title, 1, Qt::AlignTop);
    auto *dismissButton = new QToolButton(this);
    m_card->dismiss = dismissButton;
    dismissButton->setObjectName(QStringLiteral("dismissBanner"));
    dismissButton->setAutoRaise(true);
    dismissButton->setAccessibleName(QStringLiteral("Dismiss"));
    dismissButton->setToolTip(QStringLiteral("Dismiss"));
    dismissButton->setIconSize(QSize(11, 11));
    connect(dismissButton, &QToolButton::clicked, this, [this] { dismiss(); });
    titleRow->addWidget(dismissButton, 0, Qt::AlignTop);
    return titleRow;
}

QHBoxLayout *ParentBranchSyncBanner::buildForecastRow()
{
    ForecastRow &row = *m_forecastRow;
    auto *actions = rowLayout(nullptr, 8, {0, 2, 0, 0});
    row.icon = new QLabel(this);
    row.icon->setFixedSize(13, 13);
    actions->addWidget(row.icon);
    // A long forecast is shortened at its end rather than widening the banner.
    row.text = new ElidedLabel(Qt::ElideRight, this);
    row.text->setObjectName(QStringLiteral("bannerForecast"));
    row.text->setFont(viewFont(11.5, QFont::Medium));
    row.text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    actions->addWidget(row.text, 1);
    auto *update = new QPushButton(QStringLiteral("Update Branch…"), this);
    update->setObjectName(QStringLiteral("updateBranch"));
    update->setFont(viewFont(11.5));
    // setMenu() does not take ownership, so the button is made the menu's parent.
    row.menu = new QMenu(update);
    update->setMenu(row.menu);
    actions->addWidget(update);
    return actions;
}

QMenu *ParentBranchSyncBanner::updateMenu() const
{
    return m_forecastRow->menu;
}

// m_shown is left as it is; the session's change brings render(), which clears it. The session
// holds one dismissed name, so dismissing a second branch replaces the first.
void ParentBranchSyncBanner::dismiss()
{
    if (m_shown)
        m_state.session().dismissedParentSyncBranch = m_shown->currentBranch;
}

void ParentBranchSyncBanner::mergeParent()
{
    if (m_shown)
        ParentBranchSyncActions::merge(m_state, ParentBranchSyncActions::parentBranchRef(m_shown->parentBranch));
}

void ParentBranchSyncBanner::rebaseOntoParent()
{
    if (m_shown)
        ParentBranchSyncActions::rebase(m_state, ParentBranchSyncActions::parentBranchRef(m_shown->parentBranch), m_confirmer);
}

// Reads m_shown, not an argument, so render() has to store the new info before it asks for a
// colour. Without info or without a forecast the accent is used.
QColor ParentBranchSyncBanner::tintColor(const ViewColors &colors) const
{
    if (!m_shown)
        return colors.accent;
    switch (ParentBranchSync::tint(*m_shown)) {
    case ParentBranchSync::Tint::conflicts:
        return colors.orange;
    case ParentBranchSync::Tint::clean:
        return QColor::fromRgbF(0.18F, 0.80F, 0.36F);
    case ParentBranchSync::Tint::accent:
        break;
    }
    return colors.accent;
}

void ParentBranchSyncBanner::render()
{
    const std::optional<ParentBranchSyncInfo> info =
        ParentBranchSync::activeInfo(m_state.session().parentBranchSync, m_state.session().dismissedParentSyncBranch);
    // Compared before m_shown is overwritten. A render after a theme change finds the same info
    // and so emits no signal.
    const bool changed = info != m_shown;
    m_shown = info;
    // The host shows or hides the banner's place; without something to say it takes no room.
    m_card->content->setVisible(info.has_value());
    if (info) {
        const ViewColors colors = ViewColors::from(palette());
        const QColor tint = tintColor(colors);
        m_card->icon->setPixmap(symbolIcon(Symbol::merge, tint, 20).pixmap(20, 20));
        m_card->dismiss->setIcon(symbolIcon(Symbol::cross, &ViewColors::secondaryText, 11));
        m_card->message->setText(ParentBranchSync::message(*info));
        m_forecastRow->text->setText(ParentBranchSync::forecast(*info));
        setWidgetTextColor(*m_card->message, colors.secondaryText);
        m_forecastRow->text->setColor(colors.secondaryText);
        const bool hasForecast = info->hasConflicts.has_value();
        m_forecastRow->icon->setVisible(hasForecast);
        if (hasForecast)
            m_forecastRow->icon->setPixmap(
                symbolIcon(*info->hasConflicts ? Symbol::warningFilled : Symbol::checkmarkCircleFilled, tint, 12)
                    .pixmap(12, 12));
        // The titles name the branches, so the menu is filled anew on each render with info;
        // without the clear, the two actions would be added again each time.
        m_forecastRow->menu->clear();
        connect(m_forecastRow->menu->addAction(menuTitle(ParentBranchSync::mergeTitle(*info))), &QAction::triggered, this,
                [this] { mergeParent(); });
        connect(m_forecastRow->menu->addAction(menuTitle(ParentBranchSync::rebaseTitle(*info))), &QAction::triggered, this,
                [this] { rebaseOntoParent(); });
        // The card's fill and outline are painted by paintEvent() in the tint, which the child
        // widgets' own updates would not refresh.
        update();
    }
    if (changed)
        emit visibilityChanged(info.has_value());
}

void ParentBranchSyncBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewColors colors = ViewColors::from(palette());
    painter.fillRect(rect(), colors.canvas);
    if (!m_shown)
        return;
    const QColor tint = tintColor(colors);
    // The half points put the 1-point outline on whole pixels: a pen centred at 10.5 covers 10 to
    // 11. This is the 10 × 8 margin that the layout's 22 and 20 allow for, leaving 12 inside.
    const QRectF card = QRectF(rect()).adjusted(10.5, 8.5, -10.5, -8.5);
    painter.setBrush(withAlpha(tint, 0.11));
    painter.setPen(QPen(withAlpha(tint, 0.28), 1));
    painter.drawRoundedRect(card, 10, 10);
}

void ParentBranchSyncBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change event can arrive while the constructor is still building the widgets that render()
    // fills; a set m_observer says that they are there.
    if (m_observer)
        renderAfterThemeChange(*this, *event, [this] { render(); });
}

} // namespace brindlemoor
