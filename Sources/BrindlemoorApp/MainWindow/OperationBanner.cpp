#include "MainWindow/OperationBanner.h"

#include "CommitViews/CommitViewTheme.h"
#include "CommitViews/ViewParts.h"
#include "MainWindow/WindowIcons.h"
#include "State/AppState.h"
#include "Support/StateObserver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

QString kindSymbol(RepositoryOperationKind kind)
{
    switch (kind) {
    case RepositoryOperationKind::merge:
        return QStringLiteral("arrow.triangle.pull");
    case RepositoryOperationKind::rebase:
        return QStringLiteral("arrow.triangle.branch");
    case RepositoryOperationKind::cherryPick:
        return QStringLiteral("doc");
    case RepositoryOperationKind::revert:
        return QStringLiteral("arrow.uturn.backward");
    case RepositoryOperationKind::applyMailbox:
        return QStringLiteral("tray.full");
    }
    return {};
}

QPushButton *smallButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(viewFont(11.5));
    button->setAutoDefault(false);
    button->setAccessibleName(title);
    return button;
}

} // namespace

OperationBanner::OperationBanner(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setAccessibleName(QStringLiteral("Operation in progress"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 15, 22, 15);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(18, 18);
    row->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new ElidedLabel(Qt::ElideRight, this);
    m_title->setFont(viewFont(13, QFont::DemiBold));
    m_detail = new ElidedLabel(Qt::ElideRight, this);
    m_detail->setFont(viewFont(11.5));
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    m_abort = smallButton(QStringLiteral("Abort"), this);
    m_skip = smallButton(QStringLiteral("Skip"), this);
    m_skip->setToolTip(QStringLiteral("Drop the commit currently being applied and continue"));
    m_continue = smallButton(QStringLiteral("Continue"), this);
    for (QPushButton *button : {m_abort, m_skip, m_continue})
        row->addWidget(button);
    const auto relay = [](const std::function<void()> &callback) {
        if (callback)
            callback();
    };
    connect(m_abort, &QPushButton::clicked, this, [this, relay] { relay(onAbort); });
    connect(m_skip, &QPushButton::clicked, this, [this, relay] { relay(onSkip); });
    connect(m_continue, &QPushButton::clicked, this, [this, relay] { relay(onContinue); });
    new StateObserver(&state, {StateKey::status}, [this] { render(); }, this);
    render();
}

QString OperationBanner::detailText(const RepositoryOperationState &operation, qsizetype conflicts)
{
    QString text = conflicts < 1 ? QStringLiteral("No conflicts left — Continue to proceed.")
                                 : QString::number(conflicts) + QStringLiteral(" conflicted file") +
                                       (conflicts == 1 ? QString() : QStringLiteral("s")) +
                                       QStringLiteral(" — resolve, then Continue.");
    if (operation.currentCommitOID)
        text += QStringLiteral(" Applying ") + operation.currentCommitOID->left(8) + QLatin1Char('.');
    return text;
}

QString OperationBanner::titleText() const
{
    return m_title->text();
}

QString OperationBanner::shownDetailText() const
{
    return m_detail->text();
}

QColor OperationBanner::tint() const
{
    const CommitViewColors colors = CommitViewColors::from(palette());
    return m_hasConflicts ? colors.orange : colors.accent;
}

void OperationBanner::render()
{
    const auto &status = m_state.status.get();
    const std::optional<RepositoryOperationState> operation = status ? status->operation : std::nullopt;
    const qsizetype conflicts = status ? status->conflictedEntries().size() : 0;
    const bool changed = operation != m_shown;
    m_shown = operation;
    m_hasConflicts = conflicts > 0;
    if (operation) {
        const QString kind = displayName(operation->kind);
        m_title->setText(operation->summary() + QStringLiteral(" in progress"));
        m_detail->setText(detailText(*operation, conflicts));
        m_detail->setColor(CommitViewColors::from(palette()).secondaryText);
        m_icon->setPixmap(windowSymbolIcon(m_hasConflicts ? QStringLiteral("exclamationmark.triangle.fill")
                                                          : kindSymbol(operation->kind),
                                           tint(), 18)
                              .pixmap(18, 18));
        m_abort->setToolTip(QStringLiteral("Return to the state before the ") + kind.toLower() +
                            QStringLiteral(" started (undoable)"));
        m_skip->setVisible(operation->canSkip());
        m_continue->setEnabled(!m_hasConflicts);
        m_continue->setToolTip(m_hasConflicts ? QStringLiteral("Resolve and mark all conflicts as resolved first")
                                              : QStringLiteral("Commit the resolution and continue"));
    }
    update();
    if (changed && onVisibilityChanged)
        onVisibilityChanged(operation.has_value());
}

void OperationBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_shown)
        return;
    const QColor color = tint();
    const QRectF card = QRectF(rect()).adjusted(10.5, 6.5, -10.5, -6.5);
    painter.setBrush(withAlpha(color, 0.11));
    painter.setPen(QPen(withAlpha(color, 0.3), 1));
    painter.drawRoundedRect(card, 10, 10);
}

} // namespace brindlemoor
