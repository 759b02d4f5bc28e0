/*
 * Shows the session's local branches under a chosen filter and passes archive and delete clicks on
 * to WorkspaceActions. A change of the session's branches reaches render through the observer;
 * render filters them with visibleBranches, hands ids and signatures to the row list and lets
 * makeRow build the rows. setFilter and a palette change lead to the same render, so the view
 * holds no copy of the list beyond its rows. The actions draw nothing themselves: their effect
 * shows once the session's branches change.
 */
#include "Workspaces/BranchesReviewView.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/WorkspaceActions.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Theme/WorkspaceHeaderBar.h"
#include "Workspaces/WorkspaceRows.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The pixmap is drawn once, at the parent's pixel ratio and in the tint given, so a new theme
// needs a new label. The parent must not be null.
QLabel *iconLabel(const QString &symbol, const QColor &tint, int size, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(windowSymbolPixmap(symbol, tint, size, parent->devicePixelRatioF()));
    icon->setFixedSize(size, size);
    return icon;
}

// Sums up what a row displays, so that the list can tell a changed branch from an unchanged one.
// Whatever makeRow comes to show from the branch belongs in here too. The four flags end it as
// digits: a stale branch that is neither current, merged nor archived ends in 0010.
QString rowSignature(const BranchInfo &branch)
{
    return branch.name + QLatin1Char('\n') + branch.lastCommitDate.toString(Qt::ISODate) + QLatin1Char('\n') +
           branch.upstreamName.value_or(QString()) + QLatin1Char('\n') + QString::number(branch.isCurrent) +
           QString::number(branch.isMerged) + QString::number(branch.isStale) + QString::number(branch.isArchived);
}

} // namespace

// The titles serve as segment text, accessible names, part of the empty message and the key of
// filterFromRawValue, so rewording one also changes which strings that method accepts.
QString BranchesReviewView::rawValue(BranchFilter filter)
{
    switch (filter) {
    case BranchFilter::cleanup:
        return QStringLiteral("Merged & Stale");
    case BranchFilter::merged:
        return QStringLiteral("Merged");
    case BranchFilter::stale:
        return QStringLiteral("Stale (>30d)");
    case BranchFilter::archived:
        return QStringLiteral("Archived");
    case BranchFilter::all:
        return QStringLiteral("All Local");
    }
    return {};
}

// Compares whole titles, case included: 'Merged' gives the merged filter, 'merged' gives nullopt.
std::optional<BranchesReviewView::BranchFilter> BranchesReviewView::filterFromRawValue(const QString &raw)
{
    for (const BranchFilter filter : allFilters) {
        if (rawValue(filter) == raw)
            return filter;
    }
    return std::nullopt;
}

// Remote branches drop out before the filter is looked at. An archived branch is kept out of the
// first three filters whatever its other flags: one that is both merged and archived shows under
// Archived and All Local, not under Merged.
QList<BranchInfo> BranchesReviewView::visibleBranches(const QList<BranchInfo> &branches, BranchFilter filter)
{
    QList<BranchInfo> kept;
    for (const BranchInfo &branch : branches) {
        if (branch.isRemote)
            continue;
        bool keep = false;
        switch (filter) {
        case BranchFilter::cleanup:
            keep = !branch.isArchived && (branch.isMerged || branch.isStale);
            break;
        case BranchFilter::merged:
            keep = !branch.isArchived && branch.isMerged;
            break;
        case BranchFilter::stale:
            keep = !branch.isArchived && branch.isStale;
            break;
        case BranchFilter::archived:
            keep = branch.isArchived;
            break;
        case BranchFilter::all:
            keep = true;
            break;
        }
        if (keep)
            kept.append(branch);
    }
    return kept;
}

// m_list and m_emptyText take m_content as their parent, so m_content has to stay declared before
// them in the class.
BranchesReviewView::BranchesReviewView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_confirmer(std::move(confirmer)),
      m_segments(new QButtonGroup(this)),
      m_content(new QStackedWidget(this)),
      m_list(new WorkspaceRowList(QStringLiteral("Branches"), m_content)),
      m_emptyText(new QLabel(m_content)),
      m_observer(new StateObserver(&state.session(), {SessionKey::branches}, [this] { render(); }, this))
{
    setObjectName(QStringLiteral("branchesReviewScreen"));
    fillWithCanvas(*this);
    auto *layout = columnLayout(this, 0);

    auto *header = new WorkspaceHeaderBar(this);
    header->row()->addWidget(workspaceTitle(QStringLiteral("Branches Review"), header));
    header->row()->addStretch(1);
    auto *picker = new QWidget(header);
    picker->setAccessibleName(QStringLiteral("Branch Filter"));
    auto *pickerRow = rowLayout(picker, 0);
    m_segments->setExclusive(true);
    for (const BranchFilter filter : allFilters) {
        auto *segment = new SegmentButton(rawValue(filter), picker);
        segment->setFont(viewFont(11));
        segment->setAccessibleName(rawValue(filter));
        segment->setChecked(filter == m_filter);
        // The enum value is the button's id, from 0 for cleanup to 4 for all. The click handler
        // casts it back, and setFilter finds its button by the same id.
        m_segments->addButton(segment, static_cast<int>(filter));
        pickerRow->addWidget(segment);
    }
    // Measured after the segments are in: a hint of 350 gives 390, one of 420 stays 420, so longer
    // titles still get their room.
    picker->setFixedWidth(std::max(390, picker->sizeHint().width()));
    // idClicked comes from a user's click, not from setChecked, so setFilter can check a segment
    // without being called again.
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { setFilter(static_cast<BranchFilter>(id)); });
    header->row()->addWidget(picker);
    layout->addWidget(header);

    auto *empty = new QWidget(m_content);
    fillWithCanvas(*empty);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    auto *seal = iconLabel(QStringLiteral("checkmark.circle.fill"), ViewColors::from(palette()).green, 32, empty);
    seal->setObjectName(QStringLiteral("emptySeal"));
    emptyColumn->addWidget(seal, 0, Qt::AlignHCenter);
    m_emptyText->setParent(empty);
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setFont(viewFont(13));
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    // render picks the page by index, so the list must stay 0 and the empty page 1.
    m_content->addWidget(m_list);
    m_content->addWidget(empty);
    layout->addWidget(m_content, 1);
    render();
}

BranchesReviewView::~BranchesReviewView() = default;

// Checks the segment as well, for callers other than the picker; after a click it is checked
// already.
void BranchesReviewView::setFilter(BranchFilter filter)
{
    m_filter = filter;
    if (QAbstractButton *segment = m_segments->button(static_cast<int>(filter)))
        segment->setChecked(true);
    render();
}

void BranchesReviewView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        renderAfterThemeChange(*this, *event, [this] {
            // The rows paint their icons and texts in the theme's colours: make them anew.
            m_list->setRows({}, {}, {});
            render();
        });
    }
}

void BranchesReviewView::render()
{
    const QList<BranchInfo> branches = visibleBranches(m_state.session().branches.get(), m_filter);
    const ViewColors colors = ViewColors::from(palette());
    setWidgetTextColor(*m_emptyText, colors.secondaryText);
    const QString emptyText =
        QStringLiteral("All clean \u2014 no branches match '") + rawValue(m_filter) + QLatin1Char('\'');
    // Renewed even while rows are shown, so the message names the current filter as soon as the
    // list runs empty.
    m_emptyText->setText(emptyText);
    m_emptyText->setAccessibleName(emptyText);
    QStringList ids;
    QStringList signatures;
    for (const BranchInfo &branch : branches) {
        // Ids, signatures and branches run in step: the index handed to the factory below counts
        // in all three.
        ids.append(branch.fullRefName);
        signatures.append(rowSignature(branch));
    }
    // The factory borrows the local list, so it may be called while setRows runs and not later.
    m_list->setRows(ids, signatures, [this, &branches](int index, QWidget *parent) {
        return makeRow(branches[index], parent);
    });
    m_content->setCurrentIndex(branches.isEmpty() ? 1 : 0);
}

QWidget *BranchesReviewView::makeRow(const BranchInfo &branch, QWidget *parent)
{
    const ViewColors colors = ViewColors::from(palette());
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("branchRow"));
    row->setAccessibleName(branch.name);
    auto *line = rowLayout(row, 10, {0, 4, 0, 4});
    line->addWidget(iconLabel(QStringLiteral("arrow.triangle.branch"),
                              branch.isCurrent ? colors.accent : colors.secondaryText, 14, row));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto *name = new ElidedLabel(Qt::ElideMiddle, row);
    name->setObjectName(QStringLiteral("branchName"));
    name->setText(branch.name);
    name->setFont(viewFont(12.5, branch.isCurrent ? QFont::DemiBold : QFont::Normal));
    name->setColor(colors.primaryText);
    name->setAccessibleName(branch.name);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    nameLine->addWidget(name);
    const QFont badgeFont = viewFont(10, QFont::DemiBold);
    const auto badge = [&](bool shown, const QString &text, const QColor &color) {
        if (shown)
            nameLine->addWidget(capsuleBadge(text, color, badgeFont, row));
    };
    badge(branch.isCurrent, QStringLiteral("HEAD"), QColor(0x2f, 0x7c, 0xf6));
    badge(branch.isMerged, QStringLiteral("\u2713 Merged"), colors.green);
    badge(branch.isStale, QStringLiteral("Stale"), colors.orange);
    badge(branch.isArchived, QStringLiteral("Archived"), QColor(0x8e, 0x8e, 0x93));
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    auto *detail = new ElidedLabel(Qt::ElideRight, row);
    detail->setObjectName(QStringLiteral("branchDetail"));
    // The day is taken in local time: a commit at 23:30 UTC shows the next day's date two hours
    // east of it.
    const QString date = QLocale().toString(branch.lastCommitDate.toLocalTime().date(), QLocale::ShortFormat);
    const QString detailText = QStringLiteral("Last commit ") + date + QStringLiteral(" \u00B7 ") +
                               branch.upstreamName.value_or(QStringLiteral("local only"));
    detail->setText(detailText);
    detail->setAccessibleName(detailText);
    detail->setFont(viewFont(11));
    detail->setColor(colors.secondaryText);
    texts->addWidget(detail);
    line->addLayout(texts, 1);

    // The current branch gets no buttons; git refuses to delete a branch that is checked out.
    if (!branch.isCurrent) {
        const QPointer<BranchesReviewView> self(this);
        const QString archiveTitle = branch.isArchived ? QStringLiteral("Unarchive") : QStringLiteral("Archive");
        auto *archive = workspaceButton(archiveTitle, archiveTitle + QLatin1Char(' ') + branch.name, row);
        archive->setObjectName(QStringLiteral("archiveButton"));
        // The branch is captured by value because the click comes long after the list behind the
        // reference is gone.
        connect(archive, &QPushButton::clicked, this, [self, branch] {
            if (self)
                self->toggleArchived(branch);
        });
        auto *remove =
            workspaceButton(QStringLiteral("Delete"), QStringLiteral("Delete ") + branch.name, row, ButtonRole::destructive);
        remove->setObjectName(QStringLiteral("deleteButton"));
        connect(remove, &QPushButton::clicked, this, [self, branch] {
            if (self)
                self->deleteBranch(branch);
        });
        line->addWidget(archive);
        line->addWidget(remove);
    }
    return row;
}

// A merged branch is deleted at once, without a question. An unmerged one needs a yes first, so
// with no confirmer nothing is deleted.
void BranchesReviewView::deleteBranch(const BranchInfo &branch)
{
    if (branch.isMerged || !m_confirmer) {
        if (branch.isMerged)
            WorkspaceActions::deleteBranch(m_state, branch);
        return;
    }
    // Guards the state rather than this view: the answer still counts when the view has gone, and
    // is dropped when the state has.
    const QPointer<AppState> window(&m_state);
    m_confirmer->present(WorkspaceActions::forceDeleteAlert(branch.name), [window, branch](int button) {
        if (window && button == 0)
            WorkspaceActions::deleteBranch(*window, branch);
    });
}

void BranchesReviewView::toggleArchived(const BranchInfo &branch)
{
    WorkspaceActions::toggleArchived(m_state, branch);
}

} // namespace brindlemoor
