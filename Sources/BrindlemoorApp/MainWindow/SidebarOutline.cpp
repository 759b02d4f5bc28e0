/*
 * Shows the sidebar's node tree and turns clicks, keys and selection changes into signals that
 * carry a node or a workspace section. A selection the user makes goes through selectionDidChange
 * to activateNode, which records the key and emits sectionSelected; a click that changes no
 * selection gets there from the clicked handler instead. Selection made by code runs with
 * m_syncingSelection raised, so it activates nothing. A reload rebuilds the model, then restores
 * expansion before selection, because a row under a collapsed ancestor is not selected. The
 * delegate finds the node from the index and paints a section title, a two-line worktree, or an
 * icon with title and badge.
 */
#include "MainWindow/SidebarOutline.h"

#include "Theme/RowMetrics.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace brindlemoor {

namespace {

QColor systemBlue(const ViewColors &colors)
{
    return colors.accent;
}

QColor systemYellow(const ViewColors &colors)
{
    return colors.isDark ? QColor(0xff, 0xd6, 0x0a) : QColor(0xc9, 0x9a, 0x00);
}

// Renders at the device's pixel ratio, so a 15-wide box on a 2x screen gets a 30-pixel drawing,
// not a stretched one. The size comes from the width alone, so the box must be square.
void drawIcon(QPainter &painter, const QString &symbol, const QColor &tint, const QRect &box)
{
    painter.drawPixmap(box, windowSymbolPixmap(symbol, tint, box.width(), painter.device()->devicePixelRatioF()));
}

// Draws text in `box`, cut at the tail (or the middle) to fit; returns the width used.
int drawElided(QPainter &painter, const QString &text, const QFont &font, const QColor &color, const QRect &box,
               Qt::TextElideMode mode = Qt::ElideRight, Qt::Alignment alignment = Qt::AlignLeft)
{
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetrics metrics(font);
    // A very narrow row can give the box a negative width; it counts as 0 here.
    const QString shown = metrics.elidedText(text, mode, qMax(0, box.width()));
    painter.drawText(box, static_cast<int>(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    return metrics.horizontalAdvance(shown);
}

} // namespace

SidebarOutline::SidebarOutline(AppState &state, QWidget *parent) : QTreeView(parent), m_state(state)
{
    setModel(&m_model);
    // The view does not take ownership of a delegate, so the parent given here is what deletes it.
    setItemDelegate(new SidebarNodeDelegate(state, this));
    setHeaderHidden(true);
    // Worktree rows have their own height in sizeHint, so the view must ask for the height row by
    // row.
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(12);
    setRootIsDecorated(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("Sidebar"));
    setMouseTracking(true);
    // This must follow setModel, which installs a new selection model; a connection made earlier
    // would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SidebarOutline::selectionDidChange);
    // Open nodes are remembered by key because indexes do not survive a model reset. setExpanded
    // raises the same signal, so reloadSidebar refills the set just by opening rows.
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { m_expandedKeys.insert(index.data(SidebarItemModel::KeyRole).toString()); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { m_expandedKeys.remove(index.data(SidebarItemModel::KeyRole).toString()); });
    // A click on a section row opens or closes it; it cannot be selected.
    connect(this, &QTreeView::activated, this, [this](const QModelIndex &index) {
        if (const SidebarNode *node = SidebarItemModel::nodeAt(index))
            emit nodeOpened(*node);
    });
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const SidebarNode *node = SidebarItemModel::nodeAt(index);
        if (!node)
            return;
        if (node->isSection() && m_model.hasChildren(index))
            setExpanded(index, !isExpanded(index));
        // A click that changed no selection (the row was selected already, or cannot be) activates
        // the node itself; one that changed it has activated it through that change.
        if (!std::exchange(m_clickSelected, false))
            activateNode(*node);
    });
}

std::optional<QString> SidebarOutline::selectedKey() const
{
    // With single selection the first row is the whole answer.
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const SidebarNode *node = SidebarItemModel::nodeAt(rows.first());
    return node ? std::optional<QString>(node->key()) : std::nullopt;
}

bool SidebarOutline::isNodeShown(const QString &key) const
{
    QModelIndex index = m_model.indexOf(key);
    if (!index.isValid())
        return false;
    // The walk starts at the parent, so whether the node itself is open does not matter, and a
    // top-level node counts as shown at once.
    for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
        if (!isExpanded(ancestor))
            return false;
    }
    return true;
}

bool SidebarOutline::selectShownNode(const QString &key)
{
    if (!isNodeShown(key))
        return false;
    const QModelIndex index = m_model.indexOf(key);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the current index without touching the selection just made, so arrow keys and the
    // keyboard's context menu start from this row.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    return true;
}

void SidebarOutline::reloadSidebar()
{
    const std::optional<QString> remembered = selectedKey();
    // A copy is needed: the member is cleared below and then filled again by the expanded signal
    // while this loop runs.
    const QSet<QString> expanded = m_expandedKeys;

    // Raised across the whole rebuild, so that rows deselected or selected on the way do not reach
    // activateNode as if the user had chosen them.
    m_syncingSelection = true;
    m_model.rebuild(m_state);
    // A reset forgets what was open; nodes that kept their key open again.
    m_expandedKeys.clear();
    for (const QString &key : expanded) {
        const QModelIndex index = m_model.indexOf(key);
        // A key that is gone, or has no children now, is not put back in m_expandedKeys, so a
        // later reload does not open it from this set.
        if (index.isValid() && m_model.hasChildren(index))
            setExpanded(index, true);
    }
    for (const auto &section : m_model.tree().sectionNodes()) {
        const SidebarSectionKind kind = std::get<SidebarSectionKind>(section->payload);
        // A kind is recorded once it has been opened with children in it. An empty section
        // therefore waits for a reload that fills it, and a section the user closes afterwards is
        // not forced open again until forgetAutoExpansion.
        if (!isExpandedAutomatically(kind) || section->children.isEmpty() || m_autoExpandedKinds.contains(kind))
            continue;
        setExpanded(m_model.indexOf(section.get()), true);
        m_autoExpandedKinds.insert(kind);
    }
    // The old selection wins if its node still exists and has a visible row; selectShownNode
    // selects it as part of this test. In the other cases the active section's node is tried. Both
    // depend on the expansion done above.
    if (!(remembered && m_model.tree().childNodeCache().contains(*remembered) && selectShownNode(*remembered)))
        syncSelectionToActiveSection();
    m_syncingSelection = false;

    // The pointer is null when no button was set or the button has been destroyed.
    if (m_cleanupButton)
        m_cleanupButton->setText(QString::number(m_state.session().cleanupBranchCount()));
}

void SidebarOutline::syncSelectionToActiveSection()
{
    const QString key = m_model.tree().keyForActiveSection(m_state, m_lastClickedKey);
    // A key without a node leaves the present selection as it is.
    if (!m_model.tree().childNodeCache().contains(key))
        return;
    // The earlier value is put back, not false, because reloadSidebar calls this with the flag
    // already raised and still needs it.
    const bool wasSyncing = m_syncingSelection;
    m_syncingSelection = true;
    selectShownNode(key);
    m_syncingSelection = wasSyncing;
}

void SidebarOutline::selectionDidChange()
{
    // Selections made by reloadSidebar and syncSelectionToActiveSection stop here, so following
    // the active section does not select it again.
    if (m_syncingSelection)
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    if (const SidebarNode *node = SidebarItemModel::nodeAt(rows.first())) {
        activateNode(*node);
        // Tells the clicked handler that this row has been activated. Arrow keys set it too, with
        // no click to use it up; the next mouse press clears it.
        m_clickSelected = true;
    }
}

void SidebarOutline::mousePressEvent(QMouseEvent *event)
{
    // Cleared before the base class runs, as its press handling may change the selection and set
    // the flag. On an unselected row the flag goes false, then true, and clicked skips its
    // activation; on the selected row it stays false and clicked activates the node.
    m_clickSelected = false;
    QTreeView::mousePressEvent(event);
}

void SidebarOutline::keyPressEvent(QKeyEvent *event)
{
    // The menu key and Shift+F10 open the menu of the current row. Where the platform also turns the
    // menu key into a context-menu event, that event reaches the menu already open, not this view.
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    if (menuKey || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        // The positions can stay empty, since contextMenuEvent places a keyboard menu by the
        // current row.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menuEvent);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void SidebarOutline::contextMenuEvent(QContextMenuEvent *event)
{
    const bool fromMouse = event->reason() == QContextMenuEvent::Mouse;
    const QModelIndex index = fromMouse ? indexAt(event->pos()) : currentIndex();
    const SidebarNode *node = SidebarItemModel::nodeAt(index);
    if (!node)
        return;
    // visualRect is in viewport coordinates, so it is mapped through the viewport and not the
    // view. The keyboard's menu opens at the row's lower left corner.
    const QPoint at = fromMouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(index).bottomLeft());
    emit contextMenuRequested(*node, at);
    event->accept();
}

void SidebarOutline::activateNode(const SidebarNode &node)
{
    // Stored before the signal, so a slot that leads back to syncSelectionToActiveSection already
    // passes on the new key. It is stored even for a node that has no section.
    m_lastClickedKey = node.key();
    const std::optional<WorkspaceSection> section = sectionForSidebarNode(node);
    if (section)
        emit sectionSelected(*section);
}

// The first match wins: a current branch that is also merged shows "HEAD". Otherwise 2 ahead and 1
// behind give "↑2 ↓1", and a count below 1 is left out, so a branch level with its upstream has an
// empty badge.
QString SidebarNodeDelegate::branchBadge(const BranchInfo &branch)
{
    if (branch.isCurrent)
        return QStringLiteral("HEAD");
    if (branch.isMerged)
        return QStringLiteral("✓ Merged");
    QStringList parts;
    if (branch.aheadCount >= 1)
        parts.append(QStringLiteral("↑") + QString::number(branch.aheadCount));
    if (branch.behindCount >= 1)
        parts.append(QStringLiteral("↓") + QString::number(branch.behindCount));
    return parts.join(QLatin1Char(' '));
}

QColor SidebarNodeDelegate::headBadgeFill(bool isDark)
{
    return isDark ? QColor::fromRgbF(1, 1, 1, 0.14f) : QColor::fromRgbF(0, 0, 0, 0.08f);
}

QSize SidebarNodeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SidebarNode *node = SidebarItemModel::nodeAt(index);
    const bool twoLines = node && std::holds_alternative<WorktreeInfo>(node->payload);
    // An index without a node gets the ordinary row height.
    return {option.rect.width(), twoLines ? RowMetrics::sidebar.worktreeHeight : RowMetrics::sidebar.rowHeight};
}

namespace {

// A worktree's two lines: its folder's name beside its icon (and a lock), its branch below.
void paintWorktreeRow(QPainter &painter, const SidebarNode &node, const WorktreeInfo &worktree, bool isCurrent,
                      const QRect &rect, const ViewColors &colors)
{
    // The offsets are fixed from the row's top, so the worktree row height must leave room for
    // both lines: with the top at 0 the title box covers 3 to 20 and the branch icon 23 to 33.
    const QRect icon(rect.left() + 4, rect.top() + 5, 15, 15);
    drawIcon(painter, isCurrent ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("square.stack.3d.up"),
             isCurrent ? systemBlue(colors) : colors.secondaryText, icon);
    int titleRight = rect.right() - 8;
    if (worktree.isLocked) {
        // With the row's right edge at 199 the lock starts at 180 and the title ends at 176;
        // without a lock it ends at 191.
        const QRect lock(rect.right() - 8 - 11, icon.center().y() - 5, 11, 11);
        drawIcon(painter, QStringLiteral("lock.fill"), colors.tertiaryText, lock);
        titleRight = lock.left() - 4;
    }
    // QRect::right() is the last pixel inside, hence the 1 before the gap of 6. For a row starting
    // at 0 the icon ends at 18 and the title starts at 25.
    const int titleLeft = icon.right() + 1 + 6;
    const QRect titleBox(titleLeft, icon.center().y() - 9, titleRight - titleLeft, 18);
    drawElided(painter, SidebarItemModel::title(node), viewFont(12.5, isCurrent ? QFont::DemiBold : QFont::Normal),
               colors.primaryText, titleBox);
    const QRect branchIcon(titleLeft, titleBox.bottom() + 3, 11, 11);
    drawIcon(painter, QStringLiteral("arrow.triangle.branch"), colors.tertiaryText, branchIcon);
    const int lineLeft = branchIcon.right() + 1 + 3;
    // Cut in the middle, so the start and the end of a long branch name both stay readable.
    drawElided(painter, worktree.shortBranchName(), viewFont(11), colors.secondaryText,
               QRect(lineLeft, branchIcon.center().y() - 8, rect.right() - 8 - lineLeft, 16), Qt::ElideMiddle);
}

// The badge at the row's trailing end (the current branch's in a filled box); returns where the
// title must end.
int paintBadge(QPainter &painter, const QString &badge, bool headBadge, const QFont &badgeFont, const QRect &rect,
               const ViewColors &colors)
{
    int titleRight = rect.right() - 10;
    if (headBadge) {
        // The filled badge has its own font; badgeFont applies to the plain one.
        const QFont headFont = viewFont(10, QFont::Bold);
        const QFontMetrics metrics(headFont);
        const QSize size(metrics.horizontalAdvance(badge) + 12, metrics.height() + 4);
        // A text 30 wide makes a box of 42. With the row's right edge at 199 the box starts at
        // 147, and the title must end at 141.
        const QRect fill(rect.right() - 10 - size.width(), rect.center().y() - size.height() / 2 + 1, size.width(),
                         size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarNodeDelegate::headBadgeFill(colors.isDark));
        painter.drawRoundedRect(fill, 4, 4);
        painter.setFont(headFont);
        painter.setPen(colors.primaryText);
        painter.drawText(fill, Qt::AlignCenter, badge);
        titleRight = fill.left() - 6;
    } else if (!badge.isEmpty()) {
        const QFontMetrics metrics(badgeFont);
        const int width = metrics.horizontalAdvance(badge);
        const QRect box(rect.right() - 10 - width, rect.top(), width, rect.height());
        // The box is as wide as the measured text, so there is nothing to elide.
        drawElided(painter, badge, badgeFont, colors.secondaryText, box, Qt::ElideNone, Qt::AlignRight);
        titleRight = box.left() - 6;
    }
    return titleRight;
}

} // namespace

void SidebarNodeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SidebarNode *node = SidebarItemModel::nodeAt(index);
    if (!node)
        return;
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With text and icon removed, the style paints just the row's panel, such as hover and
    // selection; the content is drawn by hand below.
    background.text.clear();
    background.icon = {};
    QStyle *style = option.widget ? option.widget->style() : nullptr;
    if (style)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);

    ViewColors colors = ViewColors::from(option.palette);
    if (option.state.testFlag(QStyle::State_Selected)) {
        // On the selection every tone becomes the selection's text colour, so icons stay visible.
        const QColor selected = option.palette.color(QPalette::Active, QPalette::HighlightedText);
        colors.accent = colors.primaryText = colors.secondaryText = colors.tertiaryText = selected;
    }
    const QRect rect = option.rect;
    // The painter is shared with the rows drawn after this one, so each return below restores it
    // first.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (const auto *kind = std::get_if<SidebarSectionKind>(&node->payload)) {
        drawElided(*painter, rawValue(*kind), viewFont(11, QFont::DemiBold), colors.secondaryText,
                   rect.adjusted(6, 0, -6, 0));
        painter->restore();
        return;
    }

    if (const auto *worktree = std::get_if<WorktreeInfo>(&node->payload)) {
        const std::optional<QString> root = openWorktreeRoot(m_state);
        // Compared at painting time, so the current worktree's mark follows the state on the next
        // repaint.
        const bool isCurrent = root && *root == worktree->path;
        paintWorktreeRow(*painter, *node, *worktree, isCurrent, rect, colors);
        painter->restore();
        return;
    }

    // Starting values for the remaining node types; the branches below change what differs. A node
    // whose type sets no symbol gets no icon.
    QString symbol;
    QColor tint = systemBlue(colors);
    QFont titleFont = viewFont(13);
    QColor titleColor = colors.primaryText;
    QString badge;
    QFont badgeFont = viewFont(11.5, QFont::Medium);
    bool headBadge = false;
    if (const auto *item = std::get_if<SidebarWorkspaceItem>(&node->payload)) {
        symbol = item->symbol;
        badge = item->badge.value_or(QString());
    } else if (std::holds_alternative<SidebarFolder>(node->payload)) {
        symbol = QStringLiteral("folder");
    } else if (const auto *branch = std::get_if<SidebarBranch>(&node->payload)) {
        const BranchInfo &info = branch->info;
        symbol = QStringLiteral("arrow.triangle.branch");
        if (info.isMerged)
            tint = colors.tertiaryText;
        if (info.isCurrent)
            titleFont.setWeight(QFont::DemiBold);
        if (info.isMerged || info.isRemote)
            titleColor = colors.secondaryText;
        // The text is "HEAD" exactly when isCurrent is set, which is also what chooses the filled
        // box.
        badge = branchBadge(info);
        headBadge = info.isCurrent;
        badgeFont = viewFont(10.5, info.isMerged ? QFont::Medium : QFont::DemiBold);
    } else if (std::holds_alternative<TagInfo>(node->payload)) {
        symbol = QStringLiteral("tag");
        tint = systemYellow(colors);
    } else if (std::holds_alternative<SubmoduleInfo>(node->payload)) {
        symbol = QStringLiteral("shippingbox");
        tint = colors.secondaryText;
    }

    // In a row 24 high the centre is 11, so the icon covers 4 to 19 and leaves 4 pixels above and
    // below.
    const QRect icon(rect.left() + 4, rect.center().y() - 7, 16, 16);
    drawIcon(*painter, symbol, tint, icon);
    // The badge goes first because its width decides where the title ends; in a narrow row the
    // title is shortened, not the badge.
    const int titleRight = paintBadge(*painter, badge, headBadge, badgeFont, rect, colors);
    const int titleLeft = icon.right() + 1 + 6;
    drawElided(*painter, SidebarItemModel::title(*node), titleFont, titleColor,
               QRect(titleLeft, rect.top(), titleRight - titleLeft, rect.height()));
    painter->restore();
}

} // namespace brindlemoor
