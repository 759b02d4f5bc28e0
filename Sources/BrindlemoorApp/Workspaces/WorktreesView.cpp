/*
 * Shows the session's worktrees as a titled, scrolled column and turns its buttons into session
 * and window actions. The constructor, the observer on three session keys and a palette change all
 * lead to render(), which reads the session afresh and hands the list an id and a signature for
 * each worktree. The list calls back into makeRow() for rows it does not already hold unchanged,
 * so whatever a row shows must be in its id or its signature. Presses leave by switchTo() and by
 * remove(), which goes through the confirmer first.
 */
#include "Workspaces/WorktreesView.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"
#include "State/SafetyConfirmations.h"
#include "State/WorkspaceActions.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Theme/WorkspaceHeaderBar.h"
#include "Workspaces/WorkspaceRows.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

// The title's parent is the header bar, which is made in the body, so m_title starts null.
// render() writes to both the title and the list, which is why its first call comes last.
WorktreesView::WorktreesView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_confirmer(std::move(confirmer)),
      m_title(nullptr),
      m_list(new WorkspaceRowList(QStringLiteral("Worktrees"), this)),
      m_observer(new StateObserver(&state.session(),
                                   {SessionKey::worktrees, SessionKey::worktreeSummaries, SessionKey::activeService},
                                   [this] { render(); }, this))
{
    setObjectName(QStringLiteral("worktreesScreen"));
    fillWithCanvas(*this);
    auto *layout = columnLayout(this, 0);
    auto *header = new WorkspaceHeaderBar(this);
    m_title = workspaceTitle(QString(), header);
    header->row()->addWidget(m_title);
    header->row()->addStretch(1);
    auto *refresh = workspaceButton(QStringLiteral("Refresh"), QStringLiteral("Refresh Worktrees"), header);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    // The press only asks for new summaries; the counts reach the rows when worktreeSummaries
    // changes and the observer calls render().
    connect(refresh, &QPushButton::clicked, this, [this] { m_state.session().refreshWorktreeSummaries(); });
    auto *add = workspaceButton(QStringLiteral("Add Worktree\u2026"), QStringLiteral("Add Worktree"), header);
    add->setObjectName(QStringLiteral("addWorktreeButton"));
    connect(add, &QPushButton::clicked, this, &WorktreesView::addWorktreeRequested);
    header->row()->addWidget(refresh);
    header->row()->addWidget(add);
    layout->addWidget(header);
    layout->addWidget(m_list, 1);
    render();
}

WorktreesView::~WorktreesView() = default;

void WorktreesView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        renderAfterThemeChange(*this, *event, [this] {
            // A row takes its colours and its icon's pixmap when it is made, and no signature
            // mentions a colour, so render() alone would keep rows in the old palette. Emptying
            // the list first has them all made again; with no ids there is nothing to make, so the
            // function can be empty.
            m_list->setRows({}, {}, {});
            render();
        });
    }
}

void WorktreesView::render()
{
    const SessionState &session = m_state.session();
    const QList<WorktreeInfo> &worktrees = session.worktrees.get();
    const QString title = QStringLiteral("Worktrees (") + QString::number(worktrees.size()) + QLatin1Char(')');
    m_title->setText(title);
    m_title->setAccessibleName(title);
    const std::optional<QString> root = session.currentWorktreeRoot();
    const QMap<QString, RepoSummaryStatus> &summaries = session.worktreeSummaries.get();
    QStringList ids;
    QStringList signatures;
    QList<bool> current;
    QList<qint64> dirty;
    for (const WorktreeInfo &worktree : worktrees) {
        // Without a current root no row is marked as current, and every worktree that is not bare
        // then offers both buttons.
        const bool isCurrent = root && SessionState::isSameFolder(worktree.path, *root);
        const auto summary = summaries.constFind(worktree.path);
        // A worktree without a summary counts as 0 and looks the same as one with no changes: no
        // dirty badge.
        const qint64 count = summary == summaries.constEnd() ? 0 : summary->dirtyCount;
        ids.append(worktree.path);
        // A current worktree on "main", not bare, with 3 changed files gives "main", "01" and "3"
        // on three lines. The bare flag is in it because it decides whether the row has buttons;
        // the path is left out because it is the id. Anything new that a row shows has to be added
        // here, or a kept row goes stale.
        signatures.append(worktree.shortBranchName() + QLatin1Char('\n') + QString::number(worktree.isBare) +
                          QString::number(isCurrent) + QLatin1Char('\n') + QString::number(count));
        current.append(isCurrent);
        dirty.append(count);
    }
    // The index counts in the order of `ids`, so `worktrees`, `current` and `dirty` must stay
    // parallel to it. The function refers to locals of this call and must not be kept after
    // setRows() returns.
    m_list->setRows(ids, signatures, [&](int index, QWidget *parent) {
        return makeRow(worktrees[index], current[index], dirty[index], parent);
    });
}

QWidget *WorktreesView::makeRow(const WorktreeInfo &worktree, bool isCurrent, qint64 dirtyCount, QWidget *parent)
{
    const ViewColors colors = ViewColors::from(palette());
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("worktreeRow"));
    // The last part of the path stands for the worktree: "/src/app-fix" is shown as "app-fix",
    // with the full path on the line below.
    const QString folderName = QFileInfo(worktree.path).fileName();
    row->setAccessibleName(folderName);
    auto *line = rowLayout(row, 12, {0, 4, 0, 4});
    auto *icon = new QLabel(row);
    icon->setObjectName(isCurrent ? QStringLiteral("currentIcon") : QStringLiteral("folderIcon"));
    icon->setPixmap(windowSymbolPixmap(isCurrent ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("folder"),
                                       isCurrent ? colors.accent : colors.secondaryText, 16, devicePixelRatioF()));
    icon->setFixedSize(16, 16);
    line->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    auto *name = new ElidedLabel(Qt::ElideMiddle, row);
    name->setObjectName(QStringLiteral("worktreeName"));
    name->setText(folderName);
    name->setAccessibleName(folderName);
    name->setFont(viewFont(13, QFont::DemiBold));
    name->setColor(colors.primaryText);
    nameLine->addWidget(name);
    auto *branch = capsuleBadge(worktree.shortBranchName(), colors.accent, monospacedFont(11), row);
    branch->setObjectName(QStringLiteral("branchPill"));
    nameLine->addWidget(branch);
    if (dirtyCount > 0) {
        auto *dirty = capsuleBadge(QString::number(dirtyCount) + QStringLiteral(" dirty"), colors.orange,
                                       viewFont(10.5, QFont::DemiBold), row);
        dirty->setObjectName(QStringLiteral("dirtyPill"));
        nameLine->addWidget(dirty);
    }
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    auto *path = new ElidedLabel(Qt::ElideMiddle, row);
    path->setObjectName(QStringLiteral("worktreePath"));
    path->setText(worktree.path);
    path->setAccessibleName(worktree.path);
    path->setFont(viewFont(11));
    path->setColor(colors.secondaryText);
    texts->addWidget(path);
    line->addLayout(texts, 1);

    // The worktree already shown and a bare one get neither button, so they can be neither
    // switched to nor removed from here.
    if (!isCurrent && !worktree.isBare) {
        const QPointer<WorktreesView> self(this);
        auto *switchHere = workspaceButton(QStringLiteral("Switch Here"), QStringLiteral("Switch to ") + folderName, row);
        switchHere->setObjectName(QStringLiteral("switchButton"));
        // The worktree is captured as a copy: the reference passed in points into the session's
        // list, which can change while the row lives on.
        connect(switchHere, &QPushButton::clicked, this, [self, worktree] {
            if (self)
                self->switchTo(worktree);
        });
        auto *remove =
            workspaceButton(QStringLiteral("Remove"), QStringLiteral("Remove ") + folderName, row, ButtonRole::destructive);
        remove->setObjectName(QStringLiteral("removeButton"));
        connect(remove, &QPushButton::clicked, this, [self, worktree] {
            if (self)
                self->remove(worktree);
        });
        line->addWidget(switchHere);
        line->addWidget(remove);
    }
    return row;
}

void WorktreesView::switchTo(const WorktreeInfo &worktree)
{
    m_state.session().openRepository(worktree.path, true);
}

void WorktreesView::remove(const WorktreeInfo &worktree)
{
    if (!m_confirmer)
        return;
    // The answer can come after this view has gone, so the callback holds a guarded pointer to the
    // state and a copy of the path, and nothing of the view. Only button 0 goes ahead with the
    // removal; another answer, or a state that has ended, leaves the worktree alone.
    const QPointer<AppState> window(&m_state);
    const QString path = worktree.path;
    m_confirmer->present(SafetyConfirmations::worktreeRemovalAlert(path), [window, path](int button) {
        if (window && button == 0)
            WindowActions::removeWorktree(*window, path);
    });
}

} // namespace brindlemoor
