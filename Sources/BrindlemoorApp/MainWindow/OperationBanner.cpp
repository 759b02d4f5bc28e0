/*
 * Builds a two-row card widget and redraws it from the session's status. A StateObserver on the
 * status key, and palette changes, lead to render(), which copies the operation and conflict state
 * into m_shown and m_hasConflicts; the texts, the buttons, tint() and paintEvent() all follow from
 * those. The buttons only emit signals, and makeHosted() is where these are wired to commands and
 * the banner to its own visibility. Both rows must be built before the first render(), which
 * writes to their widgets unchecked.
 */
#include "MainWindow/OperationBanner.h"

#include "Commands/OperationCommands.h"
#include "Theme/FormLayout.h"
#include "Theme/ViewTheme.h"
#include "Theme/SharedWidgets.h"
#include "Theme/WindowIcons.h"
#include "State/WindowActions.h"
#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "Support/Confirmer.h"
#include "Support/StateObserver.h"
#include "Text/CountedNoun.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Used for the icon only while nothing is in conflict; otherwise render() shows a warning triangle
// instead.
QString kindSymbol(RepositoryOperationKind kind)
{
    switch (kind) {
    case RepositoryOperationKind::merge:
        return QStringLiteral("arrow.triangle.merge");
    case RepositoryOperationKind::rebase:
        return QStringLiteral("arrow.triangle.branch");
    case RepositoryOperationKind::cherryPick:
        return QStringLiteral("arrow.right.doc.on.clipboard");
    case RepositoryOperationKind::revert:
        return QStringLiteral("arrow.uturn.backward");
    case RepositoryOperationKind::applyMailbox:
        return QStringLiteral("envelope");
    }
    // Reached only by a value outside the listed kinds; the switch has no default, so compilers
    // can warn when a new kind is not handled.
    return {};
}

QPushButton *smallButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(viewFont(11.5));
    // Inside a dialog, an auto-default button could be triggered by Enter; none of these should
    // run that way.
    button->setAutoDefault(false);
    button->setAccessibleName(title);
    // As wide as its title: the style's usual minimum would crowd out the detail text.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(title) + 22);
    return button;
}

} // namespace

// Plain pointers: the labels are children of the banner, which deletes them. They stay null until
// the row builders have run.
struct OperationBanner::Texts {
    QLabel *icon = nullptr;
    ElidedLabel *title = nullptr;
    ElidedLabel *detail = nullptr;
};

// Filled by buildDetailRow(). The banner owns the buttons, and the menu belongs to the Resolve
// button.
struct OperationBanner::WaysOut {
    QPushButton *resolve = nullptr;
    QMenu *resolveMenu = nullptr;
    QPushButton *abort = nullptr;
    QPushButton *skip = nullptr;
    QPushButton *continueButton = nullptr;
};

OperationBanner::OperationBanner(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_texts(std::make_unique<Texts>()), m_waysOut(std::make_unique<WaysOut>())
{
    setAccessibleName(QStringLiteral("Operation in progress"));
    // Two rows, so that a column as narrow as the file list still shows what is stopped in full:
    // the icon and title above, the detail and the ways out below.
    auto *rows = columnLayout(this, 2, {22, 11, 18, 11});
    rows->addLayout(buildTitleRow());
    rows->addLayout(buildDetailRow());
    new StateObserver(&state.session(), {SessionKey::status}, [this] { render(); }, this);
    render();
}

// Defined here because the unique_ptr members need Texts and WaysOut to be complete types when
// they are destroyed.
OperationBanner::~OperationBanner() = default;

QHBoxLayout *OperationBanner::buildTitleRow()
{
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_texts->icon = new QLabel(this);
    m_texts->icon->setFixedSize(18, 18);
    top->addWidget(m_texts->icon);
    m_texts->title = new ElidedLabel(Qt::ElideRight, this);
    m_texts->title->setFont(viewFont(13, QFont::DemiBold));
    top->addWidget(m_texts->title, 1);
    return top;
}

QHBoxLayout *OperationBanner::buildDetailRow()
{
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    m_texts->detail = new ElidedLabel(Qt::ElideRight, this);
    m_texts->detail->setFont(viewFont(11.5));
    // 26 is the icon's width of 18 plus the title row's spacing of 8, so the detail starts right
    // under the title.
    bottom->addSpacing(26);
    bottom->addWidget(m_texts->detail, 1);
    WaysOut &ways = *m_waysOut;
    ways.resolve = smallButton(QStringLiteral("Resolve…"), this);
    // Room for the menu's arrow when it lists several files.
    ways.resolve->setFixedWidth(ways.resolve->width() + 16);
    ways.resolveMenu = new QMenu(ways.resolve);
    ways.resolveMenu->setAccessibleName(QStringLiteral("Conflicted Files"));
    bottom->addWidget(ways.resolve);
    ways.abort = smallButton(QStringLiteral("Abort"), this);
    ways.skip = smallButton(QStringLiteral("Skip"), this);
    ways.skip->setToolTip(QStringLiteral("Drop the commit currently being applied and continue"));
    ways.continueButton = smallButton(QStringLiteral("Continue"), this);
    for (QPushButton *button : {ways.abort, ways.skip, ways.continueButton})
        bottom->addWidget(button);
    setButtonLook(ways.abort, ButtonLook::destructive);
    setButtonLook(ways.continueButton, ButtonLook::prominent);
    // One file opens at once; several are listed in the button's menu.
    connect(ways.resolve, &QPushButton::clicked, this, [this] {
        // The status is read again at the click, so the path is the current one. With two or more
        // conflicts this does nothing, since the menu's entries send the request.
        const auto &status = m_state.session().status.get();
        const QList<WorkingTreeEntry> conflicts = status ? status->conflictedEntries() : QList<WorkingTreeEntry>();
        if (conflicts.size() == 1)
            emit resolveConflictRequested(conflicts.first().path);
    });
    connect(ways.abort, &QPushButton::clicked, this, &OperationBanner::abortRequested);
    connect(ways.skip, &QPushButton::clicked, this, &OperationBanner::skipRequested);
    connect(ways.continueButton, &QPushButton::clicked, this, &OperationBanner::continueRequested);
    return bottom;
}

QPushButton *OperationBanner::continueButton() const
{
    return m_waysOut->continueButton;
}

QPushButton *OperationBanner::resolveButton() const
{
    return m_waysOut->resolve;
}

QPushButton *OperationBanner::skipButton() const
{
    return m_waysOut->skip;
}

QPushButton *OperationBanner::abortButton() const
{
    return m_waysOut->abort;
}

// The state is held weakly and checked at each request, while the confirmer is shared and kept
// alive by the connections. The banner is the context of each connection, so they end with it.
OperationBanner *OperationBanner::makeHosted(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
{
    auto *banner = new OperationBanner(state, parent);
    // An ignored width lets the column shrink without the banner's texts and buttons holding it
    // open.
    banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    banner->setFixedHeight(shownHeight);
    // The constructor's own render() has already emitted its signal, before anyone could connect,
    // so the first visibility is set by hand.
    banner->setVisible(banner->shownOperation().has_value());
    connect(banner, &OperationBanner::visibilityChanged, banner, &QWidget::setVisible);
    const QPointer<AppState> guard(&state);
    connect(banner, &OperationBanner::resolveConflictRequested, banner, [guard](const QString &path) {
        if (guard)
            guard->operations().requestConflictResolver(path);
    });
    connect(banner, &OperationBanner::continueRequested, banner, [guard] {
        if (guard)
            WindowActions::continueOperation(*guard);
    });
    connect(banner, &OperationBanner::abortRequested, banner, [guard, confirmer] {
        if (guard && confirmer)
            OperationCommands::confirmAndAbort(*guard, *confirmer);
    });
    connect(banner, &OperationBanner::skipRequested, banner, [guard, confirmer] {
        if (guard && confirmer)
            OperationCommands::confirmAndSkip(*guard, *confirmer);
    });
    return banner;
}

// With 2 conflicts and a commit id of 1a2b3c4d5e6f, this gives "2 conflicted files — resolve, then
// Continue. Applying 1a2b3c4d."; with none left, the first sentence tells the user to continue.
QString OperationBanner::detailText(const RepositoryOperationState &operation, qsizetype conflicts)
{
    QString text = conflicts < 1 ? QStringLiteral("No conflicts left — Continue to proceed.")
                                 : countedNoun(conflicts, "conflicted file", "conflicted files") +
                                       QStringLiteral(" — resolve, then Continue.");
    if (operation.currentCommitOID)
        text += QStringLiteral(" Applying ") + operation.currentCommitOID->left(8) + QLatin1Char('.');
    return text;
}

QString OperationBanner::titleText() const
{
    return m_texts->title->text();
}

QString OperationBanner::shownDetailText() const
{
    return m_texts->detail->text();
}

void OperationBanner::renderResolveControl(const QList<WorkingTreeEntry> &conflicted)
{
    m_waysOut->resolve->setVisible(!conflicted.isEmpty());
    // Clearing deletes the actions the menu owns, and their connections with them, so old entries
    // don't pile up across renders.
    m_waysOut->resolveMenu->clear();
    for (const WorkingTreeEntry &entry : conflicted) {
        QString title = entry.path;
        // A single & would mark a shortcut letter and vanish from the label, so R&D.txt is written
        // R&&D.txt. The signal carries the untouched path instead.
        QAction *item = m_waysOut->resolveMenu->addAction(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(item, &QAction::triggered, this, [this, path = entry.path] { emit resolveConflictRequested(path); });
    }
    // With a menu set, a press opens it; with null, the button goes back to a plain click, which
    // the handler in buildDetailRow() answers for a single file.
    m_waysOut->resolve->setMenu(conflicted.size() > 1 ? m_waysOut->resolveMenu : nullptr);
    m_waysOut->resolve->setToolTip(conflicted.size() == 1 ? conflicted.first().path : QString());
}

QColor OperationBanner::tint() const
{
    const ViewColors colors = ViewColors::from(palette());
    return m_hasConflicts ? colors.orange : colors.accent;
}

// Going from 3 conflicts to 0 turns the tint from orange to accent, hides Resolve and enables
// Continue. If the operation itself compares equal, no signal is sent. Without a status there is
// neither an operation nor a conflict, and the old texts simply stay.
void OperationBanner::render()
{
    const auto &status = m_state.session().status.get();
    const std::optional<RepositoryOperationState> operation = status ? status->operation : std::nullopt;
    const QList<WorkingTreeEntry> conflicted = status ? status->conflictedEntries() : QList<WorkingTreeEntry>();
    const qsizetype conflicts = conflicted.size();
    // Must be compared before m_shown is overwritten on the next line.
    const bool changed = operation != m_shown;
    m_shown = operation;
    // Set before the icon is drawn below, because tint() reads it.
    m_hasConflicts = conflicts > 0;
    if (operation) {
        const QString kind = displayName(operation->kind);
        m_texts->title->setText(operation->summary() + QStringLiteral(" in progress"));
        m_texts->detail->setText(detailText(*operation, conflicts));
        m_texts->detail->setToolTip(m_texts->detail->text());
        m_texts->detail->setColor(ViewColors::from(palette()).secondaryText);
        m_texts->icon->setPixmap(windowSymbolIcon(m_hasConflicts ? QStringLiteral("exclamationmark.triangle.fill")
                                                          : kindSymbol(operation->kind),
                                           tint(), 18)
                              .pixmap(18, 18));
        m_waysOut->abort->setToolTip(QStringLiteral("Return to the state before the ") + kind.toLower() +
                            QStringLiteral(" started (undoable)"));
        m_waysOut->skip->setVisible(operation->canSkip());
        renderResolveControl(conflicted);
        m_waysOut->continueButton->setEnabled(!m_hasConflicts);
        m_waysOut->continueButton->setToolTip(m_hasConflicts ? QStringLiteral("Resolve and mark all conflicts as resolved first")
                                              : QStringLiteral("Commit the resolution and continue"));
    }
    // The card's colour can change while the operation stays the same, so a repaint is always
    // requested.
    update();
    if (changed)
        emit visibilityChanged(operation.has_value());
}

void OperationBanner::changeEvent(QEvent *event)
{
    // A palette change leaves the operation as it was, so this render() recolours without emitting
    // visibilityChanged.
    QWidget::changeEvent(event);
    // The texts and the icon take their colours from the appearance.
    if (event->type() == QEvent::PaletteChange)
        render();
}

void OperationBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_shown)
        return;
    const QColor color = tint();
    // The half-pixel insets centre the 1-pixel outline on whole pixels, which keeps its straight
    // edges sharp under antialiasing.
    const QRectF card = QRectF(rect()).adjusted(10.5, 6.5, -10.5, -6.5);
    painter.setBrush(withAlpha(color, 0.11));
    painter.setPen(QPen(withAlpha(color, 0.3), 1));
    painter.drawRoundedRect(card, 10, 10);
}

} // namespace brindlemoor
