/*
 * Lets the user reorder a range of commits and choose an action for each, then emits the plan when
 * Start Rebase is pressed. m_steps is the source of what is shown: buttons, the row menu, drags
 * and typing change it or the selection and then call render, which rewrites rows, message editor,
 * preview and problem line. Rows are tied to steps by commit id, so the selection follows a commit
 * through a reorder. The widget changes made by render raise signals as well, and m_rendering
 * keeps the list's signals from being taken for user input.
 */
#include "Sheets/InteractiveRebaseSheet.h"

#include "State/Operations/OperationsState.h"
#include "Theme/FormLayout.h"
#include "Theme/PlainTextView.h"
#include "Theme/RowMetrics.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"

#include "Text/CountedNoun.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace brindlemoor {

namespace {

// Plan rows carry their commit id under the first role, preview rows their second line of text
// under the other. Both lie in the range Qt leaves to applications.
constexpr int oidRole = Qt::UserRole;
constexpr int detailRole = Qt::UserRole + 1;

// Where the parts of a plan row lie; the picker is where a click opens the action menu.
struct RowGeometry {
    QRect grip;
    QRect picker;
    QRect oid;
    QRect subject;
    QRect fold;
    QRect author;

    // paint and editorEvent both lay a row out through this, so the picker is hit where it is
    // drawn. Grip, picker and id are placed from the left edge, author and arrow from the right,
    // and the subject gets what remains between them. In a row starting at 0 the grip begins at 8
    // and the picker at 28; in a folding row the indent of 16 moves them to 24 and 44.
    static RowGeometry of(const QRect &row, bool folds, const QFontMetrics &oidMetrics, const QString &shortOID,
                          const QFontMetrics &authorMetrics, const QString &author)
    {
        RowGeometry geometry;
        int x = row.left() + 8 + (folds ? 16 : 0);
        const int top = row.top();
        const int height = row.height();
        geometry.grip = QRect(x, top, 12, height);
        x += 12 + 8;
        geometry.picker = QRect(x, top + 4, RowMetrics::rebase.pickerWidth, height - 8);
        x += RowMetrics::rebase.pickerWidth + 8;
        // Room for seven characters, or for the whole id where git abbreviates to more in a large repository.
        const int oidWidth =
            std::max(oidMetrics.horizontalAdvance(QStringLiteral("0000000")), oidMetrics.horizontalAdvance(shortOID));
        geometry.oid = QRect(x, top, oidWidth + 2, height);
        // right() is the last pixel inside the box, so adding 9 leaves 8 free pixels. A box that
        // starts at 100 and is 52 wide ends at 151, and the subject starts at 160.
        x = geometry.oid.right() + 9;
        // The author takes at most 140 pixels, and paint elides a longer name. In a row from 0 to
        // 599, a width of 92 puts the left edge at 599 - 8 - 92 = 499.
        const int authorWidth = std::min(authorMetrics.horizontalAdvance(author) + 2, 140);
        geometry.author = QRect(row.right() - 8 - authorWidth, top, authorWidth, height);
        // The arrow's box is worked out for every row, but the subject gives up room for it only
        // when the row folds. With the author at 499 the arrow starts at 477, and the subject ends
        // at 469 in a folding row and at 491 in another. In a very narrow row the subject's width
        // stops at 0 instead of going negative.
        geometry.fold = QRect(geometry.author.left() - 8 - 14, top, 14, height);
        const int subjectEnd = (folds ? geometry.fold.left() : geometry.author.left()) - 8;
        geometry.subject = QRect(x, top, std::max(0, subjectEnd - x), height);
        return geometry;
    }
};

// The strokes are pulled in by a pixel at both ends, so their round caps, 0.7 pixels in radius,
// stay inside the box.
void paintGrip(QPainter &painter, const QRect &box, const QColor &color)
{
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
    const int middle = box.center().y();
    for (int offset : {-4, 0, 4})
        painter.drawLine(QPointF(box.left() + 1, middle + offset), QPointF(box.right() - 1, middle + offset));
}

// An arrow that turns left and up: the commit folds into the one above.
void paintFoldArrow(QPainter &painter, const QRect &box, const QColor &color)
{
    // Painter coordinates grow downwards, so the path starts at the lower right, climbs, bends and
    // runs left. The two separate strokes at its end make the arrowhead.
    const QPointF centre = QRectF(box).center();
    QPainterPath path;
    path.moveTo(centre.x() + 5, centre.y() + 5);
    path.lineTo(centre.x() + 5, centre.y() + 1);
    path.quadTo(centre.x() + 5, centre.y() - 2, centre.x() + 2, centre.y() - 2);
    path.lineTo(centre.x() - 5, centre.y() - 2);
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.drawLine(QPointF(centre.x() - 5, centre.y() - 2), QPointF(centre.x() - 2, centre.y() - 5));
    painter.drawLine(QPointF(centre.x() - 5, centre.y() - 2), QPointF(centre.x() - 2, centre.y() + 1));
}

// Draws a plan row from its step and turns a click on the picker into a call. It keeps no step of
// its own: the lookup is asked by commit id for each paint and click, because the pointer it
// returns leads into m_steps and may not outlive a change to that list.
class PlanRowDelegate final : public QStyledItemDelegate {
public:
    using StepLookup = std::function<const InteractiveRebaseStep *(const QString &oid)>;
    using PickerClicked = std::function<void(int row, const QPoint &globalPosition)>;

    PlanRowDelegate(StepLookup lookup, PickerClicked clicked, QObject *parent)
        : QStyledItemDelegate(parent), m_lookup(std::move(lookup)), m_clicked(std::move(clicked))
    {
    }

    // The height is the same for every row, which is what allows uniform item sizes on the plan
    // list.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {200, RowMetrics::rebase.rowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row whose id matches no step is left blank. That return comes before save, so save and
        // restore stay paired.
        const InteractiveRebaseStep *step = m_lookup(index.data(oidRole).toString());
        if (!step)
            return;
        const ViewColors colors = ViewColors::from(option.palette);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (selected) {
            const bool active = option.state.testFlag(QStyle::State_Active) &&
                                option.state.testFlag(QStyle::State_HasFocus);
            painter->fillRect(option.rect, active || option.widget->hasFocus() ? colors.selection
                                                                                 : colors.selectionUnfocused);
        }
        // On a selected row the three text colours all become the palette's highlighted text
        // colour, so the lesser parts stay readable on the selection.
        const QColor primary = selected ? option.palette.color(QPalette::HighlightedText) : colors.primaryText;
        const QColor secondary = selected ? primary : colors.secondaryText;
        const QColor tertiary = selected ? primary : colors.tertiaryText;
        const QFont oidFont = monospacedFont(11.5);
        const QFont authorFont = viewFont(11);
        const bool folds = foldsIntoPrevious(step->action);
        const RowGeometry geometry = RowGeometry::of(option.rect, folds, QFontMetrics(oidFont), step->commit.shortOID,
                                                     QFontMetrics(authorFont), step->commit.authorName);
        paintGrip(*painter, geometry.grip, tertiary);

        // The picker: the action's title on a bordered field with a chevron, as a pop-up button shows.
        const QRectF picker = QRectF(geometry.picker).adjusted(0.5, 0.5, -0.5, -0.5);
        // The field was inset by half a pixel so that its border, one pixel wide and centred on
        // the outline, covers whole pixels instead of blurring over two.
        painter->setPen(QPen(colors.hairline, 1));
        painter->setBrush(option.palette.color(QPalette::Button));
        painter->drawRoundedRect(picker, 5, 5);
        painter->setFont(viewFont(11.5));
        painter->setPen(option.palette.color(QPalette::ButtonText));
        // The right margin of 16 keeps the title clear of the chevron, which is centred 9 pixels
        // from the field's right edge.
        painter->drawText(picker.adjusted(8, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, title(step->action));
        const QPointF chevron(picker.right() - 9, picker.center().y());
        painter->drawLine(chevron + QPointF(-3, -1.5), chevron + QPointF(0, 1.5));
        painter->drawLine(chevron + QPointF(0, 1.5), chevron + QPointF(3, -1.5));

        painter->setFont(oidFont);
        painter->setPen(secondary);
        painter->drawText(geometry.oid, Qt::AlignVCenter | Qt::AlignLeft, step->commit.shortOID);

        // A dropped commit keeps its row, struck through and in the secondary colour, because it
        // is still a step of the plan and can be given another action.
        const bool dropped = step->action == InteractiveRebaseAction::drop;
        QFont subjectFont = viewFont(12.5);
        subjectFont.setStrikeOut(dropped);
        painter->setFont(subjectFont);
        painter->setPen(dropped ? secondary : primary);
        const QString subject = QFontMetrics(subjectFont).elidedText(InteractiveRebaseSheet::displaySubject(*step),
                                                                     Qt::ElideRight, geometry.subject.width());
        painter->drawText(geometry.subject, Qt::AlignVCenter | Qt::AlignLeft, subject);
        if (folds)
            paintFoldArrow(*painter, geometry.fold, secondary);
        painter->setFont(authorFont);
        painter->setPen(tertiary);
        painter->drawText(geometry.author, Qt::AlignVCenter | Qt::AlignRight,
                          QFontMetrics(authorFont).elidedText(step->commit.authorName, Qt::ElideRight,
                                                              geometry.author.width()));
        painter->restore();
    }

    // A left-button release inside the picker is consumed by returning true; other events, the
    // press included, go on to the base class. The hit test uses the event's position in the list,
    // as option.rect does, while the menu gets the global position.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const InteractiveRebaseStep *step = m_lookup(index.data(oidRole).toString());
            if (step && mouse->button() == Qt::LeftButton) {
                const RowGeometry geometry =
                    RowGeometry::of(option.rect, foldsIntoPrevious(step->action), QFontMetrics(monospacedFont(11.5)),
                                    step->commit.shortOID, QFontMetrics(viewFont(11)), step->commit.authorName);
                if (geometry.picker.contains(mouse->position().toPoint())) {
                    m_clicked(index.row(), mouse->globalPosition().toPoint());
                    return true;
                }
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    StepLookup m_lookup;
    PickerClicked m_clicked;
};

// A commit the plan makes: a dot, its subject and what went into it.
class PreviewRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A row is 21 high with a subject alone and 35 with a detail line, so this list can't use
    // uniform item sizes as the plan does.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return {200, index.data(detailRole).toString().isEmpty() ? 21 : 35};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ViewColors colors = ViewColors::from(option.palette);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // After these margins a row of 21 leaves 16 pixels for the subject, and one of 35 leaves
        // 30 for both lines.
        const QRect row = option.rect.adjusted(4, 2, -4, -3);
        const QFont subjectFont = viewFont(12);
        const QFontMetrics subjectMetrics(subjectFont);
        // Six pixels for the dot and six for the gap after it.
        const int textLeft = row.left() + 6 + 6;
        const QRect subjectBox(textLeft, row.top(), row.right() - textLeft, subjectMetrics.height());
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.accent);
        // The centre lies four pixels above the subject's baseline, so the dot follows the font
        // and not the height of the row.
        painter->drawEllipse(QPointF(row.left() + 3, subjectBox.top() + subjectMetrics.ascent() - 4), 3, 3);
        painter->setFont(subjectFont);
        painter->setPen(colors.primaryText);
        painter->drawText(subjectBox, Qt::AlignLeft | Qt::AlignTop,
                          subjectMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                    subjectBox.width()));
        const QString detail = index.data(detailRole).toString();
        if (!detail.isEmpty()) {
            const QFont detailFont = viewFont(10.5);
            painter->setFont(detailFont);
            painter->setPen(colors.secondaryText);
            // bottom() is the last pixel row of the subject, so adding 2 leaves one pixel free
            // between the lines.
            const QRect detailBox(textLeft, subjectBox.bottom() + 2, subjectBox.width(),
                                  QFontMetrics(detailFont).height());
            painter->drawText(detailBox, Qt::AlignLeft | Qt::AlignTop, detail);
        }
        painter->restore();
    }
};

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(viewFont(12, QFont::DemiBold));
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    return label;
}

} // namespace

// The plan starts as the range itself, with pick for each commit and no message of its own. Plan
// column, side column and footer are built first and render comes last, because it writes to
// widgets of all three.
InteractiveRebaseSheet::InteractiveRebaseSheet(InteractiveRebaseRange range, QWidget *parent)
    : SheetDialog(QStringLiteral("Interactive Rebase"), minimumWidth, 12, parent), m_range(std::move(range))
{
    for (const InteractiveRebaseCommit &commit : m_range.commits)
        m_steps.append({commit, InteractiveRebaseAction::pick, std::nullopt});
    // With an empty range m_selection stays unset, and render then disables the move and action
    // buttons.
    if (!m_steps.isEmpty())
        m_selection = m_steps.first().commit.oid;

    // A sheet that grows with its window, from its smallest useful size.
    setMinimumSize(minimumWidth, minimumHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(idealWidth, idealHeight);
    column()->setContentsMargins(18, 18, 18, 18);

    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    const QString heading = QStringLiteral("Interactive Rebase of \"") + m_range.branchName() + QLatin1Char('"');
    auto *title = new QLabel(heading, this);
    title->setFont(viewFont(13, QFont::DemiBold));
    title->setTextFormat(Qt::PlainText);
    title->setAccessibleName(heading);
    header->addWidget(title);
    m_caption = new QLabel(countedNoun(m_range.commits.size(), "commit", "commits") + QLatin1Char(' ') +
                               (m_range.base ? QStringLiteral("on top of ") + m_range.base->left(8)
                                             : QStringLiteral("from the root commit")) +
                               QStringLiteral(" — oldest first, applied top to bottom. Drag to reorder. The whole "
                                              "rewrite is one Undo step (Ctrl+Alt+Z)."),
                           this);
    m_caption->setFont(viewFont(11));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    m_caption->setAccessibleName(m_caption->text());
    colorText(m_caption, &ViewColors::secondaryText);
    header->addWidget(m_caption);
    column()->addLayout(header);

    auto *main = new QHBoxLayout;
    main->setSpacing(12);
    main->addWidget(makePlanColumn(), 1);
    main->addWidget(makeSideColumn(), 0);
    column()->addLayout(main, 1);
    makeFooter();
    render();
}

QWidget *InteractiveRebaseSheet::makePlanColumn()
{
    auto *planColumn = new QWidget(this);
    planColumn->setMinimumWidth(520);
    auto *layout = columnLayout(planColumn, 6);
    m_plan = new QListWidget(planColumn);
    m_plan->setAccessibleName(QStringLiteral("Rebase Plan"));
    m_plan->setSelectionMode(QAbstractItemView::SingleSelection);
    m_plan->setDragDropMode(QAbstractItemView::InternalMove);
    m_plan->setDefaultDropAction(Qt::MoveAction);
    m_plan->setUniformItemSizes(true);
    // The lookup searches the live m_steps, so a changed action or message shows at the next paint
    // without being copied into the row.
    m_plan->setItemDelegate(new PlanRowDelegate(
        [this](const QString &oid) -> const InteractiveRebaseStep * {
            for (const InteractiveRebaseStep &step : m_steps)
                if (step.commit.oid == oid)
                    return &step;
            return nullptr;
        },
        [this](int row, const QPoint &at) { showActionMenu(row, at); }, m_plan));
    // Rows begin with nothing but their id; renderRows adds the text. Without the drop-enabled
    // flag a row can't be dropped onto, so a drag ends between rows. The signals below are
    // connected after this loop, so filling the list doesn't count as a reorder.
    for (const InteractiveRebaseStep &step : m_steps) {
        auto *item = new QListWidgetItem(m_plan);
        item->setData(oidRole, step.commit.oid);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    layout->addWidget(m_plan, 1);
    connect(m_plan->model(), &QAbstractItemModel::rowsMoved, this, &InteractiveRebaseSheet::takeListOrder);
    // A drop may also arrive as a copy inserted and the original removed.
    connect(m_plan->model(), &QAbstractItemModel::rowsInserted, this, &InteractiveRebaseSheet::takeListOrder);
    connect(m_plan->model(), &QAbstractItemModel::rowsRemoved, this, &InteractiveRebaseSheet::takeListOrder);
    // renderRows sets the current row itself and would come back here without the m_rendering
    // test. Row -1, which stands for no current row, is ignored and leaves m_selection as it was.
    connect(m_plan, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_rendering || row < 0 || row >= m_plan->count())
            return;
        m_selection = m_plan->item(row)->data(oidRole).toString();
        render();
    });

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(6);
    // The list runs from oldest to newest, so moving a commit up makes it earlier. The up arrow
    // therefore passes -1 to move and the down arrow 1.
    const auto moveButton = [this, planColumn](Qt::ArrowType arrow, const QString &help, int offset) {
        auto *button = new QToolButton(planColumn);
        button->setArrowType(arrow);
        button->setToolTip(help);
        button->setAccessibleName(help);
        button->setAutoRaise(false);
        connect(button, &QToolButton::clicked, this, [this, offset] { move(offset); });
        return button;
    };
    m_earlier = moveButton(Qt::UpArrow, QStringLiteral("Move earlier"), -1);
    m_later = moveButton(Qt::DownArrow, QStringLiteral("Move later"), 1);
    toolbar->addWidget(m_earlier);
    toolbar->addWidget(m_later);
    toolbar->addStretch(1);
    for (InteractiveRebaseAction action : allInteractiveRebaseActions()) {
        auto *button = new QPushButton(title(action), planColumn);
        button->setFont(viewFont(11.5));
        button->setAutoDefault(false);
        button->setAccessibleName(title(action));
        connect(button, &QPushButton::clicked, this, [this, action] { setAction(action); });
        toolbar->addWidget(button);
        // actionButton uses the integer value of an action as the index into this list, so
        // allInteractiveRebaseActions must yield the actions in the order of their values,
        // starting at 0.
        m_actionButtons.append(button);
    }
    layout->addLayout(toolbar);
    return planColumn;
}

// Placeholder and editor share the top of the column, and renderMessageEditor shows one or the
// other. The preview below takes the height that is left.
QWidget *InteractiveRebaseSheet::makeSideColumn()
{
    auto *side = new QWidget(this);
    side->setFixedWidth(330);
    auto *layout = columnLayout(side, 12);

    auto *editorStack = new QVBoxLayout;
    editorStack->setSpacing(4);
    m_message.placeholder = new QLabel(QStringLiteral("Select a Reword or Squash commit to edit its message."), side);
    m_message.placeholder->setFont(viewFont(11.5));
    m_message.placeholder->setWordWrap(true);
    m_message.placeholder->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_message.placeholder->setFixedHeight(40);
    m_message.placeholder->setAccessibleName(m_message.placeholder->text());
    colorText(m_message.placeholder, &ViewColors::secondaryText);
    editorStack->addWidget(m_message.placeholder);
    m_message.title = sectionTitle(QString(), side);
    editorStack->addWidget(m_message.title);
    m_message.editor = new PlainTextView(true, side);
    m_message.editor->setAccessibleName(QStringLiteral("Commit Message"));
    m_message.editor->setFixedHeight(150);
    m_message.editor->setTabChangesFocus(true);
    // messageEdited doesn't test m_rendering, so this signal has to stand for typing and not for
    // the setText call in renderMessageEditor; otherwise render would start itself again.
    connect(m_message.editor, &PlainTextView::userEdited, this, &InteractiveRebaseSheet::messageEdited);
    editorStack->addWidget(m_message.editor);
    m_message.hint = new QLabel(QStringLiteral("Leave empty to keep Git's combined message."), side);
    m_message.hint->setFont(viewFont(11));
    m_message.hint->setAccessibleName(m_message.hint->text());
    colorText(m_message.hint, &ViewColors::secondaryText);
    editorStack->addWidget(m_message.hint);
    layout->addLayout(editorStack);

    auto *previewStack = new QVBoxLayout;
    previewStack->setSpacing(6);
    previewStack->addWidget(sectionTitle(QStringLiteral("Result preview"), side));
    m_preview.list = new QListWidget(side);
    m_preview.list->setAccessibleName(QStringLiteral("Result Preview"));
    // The preview is output alone, so it takes neither selection nor focus and needs no link back
    // to the steps.
    m_preview.list->setSelectionMode(QAbstractItemView::NoSelection);
    m_preview.list->setFocusPolicy(Qt::NoFocus);
    m_preview.list->setFrameShape(QFrame::NoFrame);
    m_preview.list->viewport()->setAutoFillBackground(false);
    m_preview.list->setItemDelegate(new PreviewRowDelegate(m_preview.list));
    previewStack->addWidget(m_preview.list, 1);
    m_preview.dropped = new QLabel(side);
    m_preview.dropped->setFont(viewFont(11));
    colorText(m_preview.dropped, &ViewColors::red);
    previewStack->addWidget(m_preview.dropped);
    layout->addLayout(previewStack, 1);
    return side;
}

void InteractiveRebaseSheet::makeFooter()
{
    // The state of the button is tested again, so a trigger that arrives while the plan has a
    // problem or no change emits nothing.
    addButtonRow(QStringLiteral("Start Rebase"), [this] {
        if (confirmButton()->isEnabled())
            emit startRequested(m_steps);
    });
    m_problemRow = new QWidget(this);
    auto *problem = rowLayout(m_problemRow, 5);
    auto *icon = new QLabel(m_problemRow);
    icon->setPixmap(symbolIcon(Symbol::warningFilled, ViewColors::from(palette()).orange, 13).pixmap(13, 13));
    icon->setAlignment(Qt::AlignTop);
    problem->addWidget(icon);
    m_problem = new QLabel(m_problemRow);
    m_problem->setFont(viewFont(11.5));
    m_problem->setWordWrap(true);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setAccessibleName(QStringLiteral("Plan Problem"));
    // At most two lines.
    m_problem->setMaximumHeight(QFontMetrics(m_problem->font()).lineSpacing() * 2 + 2);
    colorText(m_problem, &ViewColors::orange);
    problem->addWidget(m_problem, 1);
    // The row goes to the left end with a large stretch factor, so the wrapping text gets the
    // width that the buttons leave over.
    buttonRow()->insertWidget(0, m_problemRow, 100);
}

// An index outside the list gives a null pointer.
QPushButton *InteractiveRebaseSheet::actionButton(InteractiveRebaseAction action) const
{
    return m_actionButtons.value(int(action));
}

// Searches by commit id, since the position of the selected commit changes with each move or drag.
// An id that is no longer in the plan counts as no selection.
std::optional<qsizetype> InteractiveRebaseSheet::selectedIndex() const
{
    if (!m_selection)
        return std::nullopt;
    for (qsizetype index = 0; index < m_steps.size(); ++index)
        if (m_steps[index].commit.oid == *m_selection)
            return index;
    return std::nullopt;
}

// Tells whether running the plan would leave the history as it is, in which case render keeps
// Start Rebase disabled. Order and ids must match the range, and each step must be a pick or a
// reword that changes nothing. A reword without a message, or with the commit's own text typed
// again, still counts as unchanged; one with an emptied message doesn't. A message left on a step
// that went back to pick is ignored.
bool InteractiveRebaseSheet::isUnchanged() const
{
    if (m_steps.size() != m_range.commits.size())
        return false;
    for (qsizetype index = 0; index < m_steps.size(); ++index) {
        const InteractiveRebaseStep &step = m_steps[index];
        if (step.commit.oid != m_range.commits[index].oid)
            return false;
        if (step.action == InteractiveRebaseAction::pick)
            continue;
        if (step.action != InteractiveRebaseAction::reword || step.message.value_or(step.commit.message) != step.commit.message)
            return false;
    }
    return true;
}

// Finds the step that holds the message for the selection, which need not be the selected step. A
// squash folds into the commits above it, and the message of the result is kept on the head of
// that group. With A as pick and B as squash in one group, selecting either gives the index of A.
// With A and B both as pick, there is nothing to edit.
std::optional<qsizetype> InteractiveRebaseSheet::editableMessageIndex() const
{
    const std::optional<qsizetype> selected = selectedIndex();
    if (!selected)
        return std::nullopt;
    const QString &oid = m_steps[*selected].commit.oid;
    for (const InteractiveRebasePlanner::Group &group : InteractiveRebasePlanner::groups(m_steps)) {
        // The head is compared separately, so the match doesn't depend on whether the group also
        // lists it among its members.
        bool inGroup = group.head.commit.oid == oid;
        bool squashes = false;
        for (const InteractiveRebaseStep &member : group.members) {
            inGroup = inGroup || member.commit.oid == oid;
            squashes = squashes || member.action == InteractiveRebaseAction::squash;
        }
        if (!inGroup)
            continue;
        // A group has an editable message if its head is reworded or a squash is in it. A group
        // that merely folds by another action has none.
        if (group.head.action != InteractiveRebaseAction::reword && !squashes)
            return std::nullopt;
        // Groups hand out steps and not positions, so the head is looked up again to get its index
        // in m_steps.
        for (qsizetype index = 0; index < m_steps.size(); ++index)
            if (m_steps[index].commit.oid == group.head.commit.oid)
                return index;
        return std::nullopt;
    }
    return std::nullopt;
}

// A reworded commit shows the first line of its new message in the plan. Without a message, with
// an empty one, or when no first line comes out of it, the original subject stays. Other actions
// show the original subject even if a message is still stored.
QString InteractiveRebaseSheet::displaySubject(const InteractiveRebaseStep &step)
{
    if (step.action == InteractiveRebaseAction::reword && step.message && !step.message->isEmpty()) {
        const QString line = InteractiveRebasePlanner::firstLine(*step.message);
        if (!line.isEmpty())
            return line;
    }
    return step.commit.subject;
}

// An index outside the plan is ignored and the present selection kept.
void InteractiveRebaseSheet::selectStep(qsizetype index)
{
    if (index < 0 || index >= m_steps.size())
        return;
    m_selection = m_steps[index].commit.oid;
    render();
}

// Changes the action alone. A message already typed stays on the step, so switching from reword to
// pick and back brings it up again.
void InteractiveRebaseSheet::setAction(InteractiveRebaseAction action)
{
    const std::optional<qsizetype> selected = selectedIndex();
    if (!selected)
        return;
    m_steps[*selected].action = action;
    render();
}

// Swaps the selected step with its neighbour. With offset -1 the step at 2 trades places with the
// one at 1, and the selection goes along because it is held by commit id. A target past either end
// changes nothing.
void InteractiveRebaseSheet::move(int offset)
{
    const std::optional<qsizetype> selected = selectedIndex();
    if (!selected)
        return;
    const qsizetype target = *selected + offset;
    if (target < 0 || target >= m_steps.size())
        return;
    m_steps.swapItemsAt(*selected, target);
    render();
}

// Rebuilds m_steps in the order of the rows after a drag, carrying over action and message with
// each step. When a drop inserts a copy first, a plan of four has five rows for a moment and is
// left alone; the removal that follows brings it back to four, and the new order is taken.
void InteractiveRebaseSheet::takeListOrder()
{
    if (m_rendering)
        return;
    QList<InteractiveRebaseStep> ordered;
    // Ids that match no step add nothing to the ordered list, which is why its size is tested as
    // well as the number of rows.
    for (int row = 0; row < m_plan->count(); ++row) {
        const QString oid = m_plan->item(row)->data(oidRole).toString();
        for (const InteractiveRebaseStep &step : std::as_const(m_steps))
            if (step.commit.oid == oid) {
                ordered.append(step);
                break;
            }
    }
    // Mid-drag the list may hold a row twice or not at all; only a whole permutation is taken.
    if (ordered.size() != m_steps.size() || m_plan->count() != m_steps.size())
        return;
    m_steps = ordered;
    render();
}

// Selects the clicked row before the menu opens, so editor and buttons already belong to the
// commit whose action is being chosen.
void InteractiveRebaseSheet::showActionMenu(int row, const QPoint &globalPosition)
{
    if (row < 0 || row >= m_steps.size())
        return;
    m_selection = m_steps[row].commit.oid;
    render();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Action"));
    // popup returns at once and the choice comes later, so the entries hold the commit id by
    // value. The choice then applies to the commit that was clicked, even if the selection or the
    // order has changed by that time.
    const QString oid = *m_selection;
    for (InteractiveRebaseAction action : allInteractiveRebaseActions()) {
        QAction *item = menu->addAction(title(action));
        item->setCheckable(true);
        item->setChecked(m_steps[row].action == action);
        connect(item, &QAction::triggered, this, [this, oid, action] {
            m_selection = oid;
            setAction(action);
        });
    }
    menu->popup(globalPosition);
}

// Writes to m_editedIndex and not to the selection, because for a squash the text belongs to the
// head of the group. Emptying the editor stores an empty string rather than no message, so the
// original text of a reword doesn't come back at the next render.
void InteractiveRebaseSheet::messageEdited(const QString &text)
{
    if (!m_editedIndex || *m_editedIndex >= m_steps.size())
        return;
    m_steps[*m_editedIndex].message = text;
    render();
}

// Brings all widgets into line with m_steps and m_selection, and has to follow each change to
// either. While m_rendering is set, takeListOrder and the handler for the current row return at
// once, so the updates made here don't start another round.
void InteractiveRebaseSheet::render()
{
    m_rendering = true;
    renderRows();
    renderMessageEditor();
    renderPreview();
    const std::optional<QString> problem = OperationsState::rebasePlanProblem(m_steps);
    m_problem->setText(problem.value_or(QString()));
    m_problemRow->setVisible(problem.has_value());
    // Starting needs a plan without a problem that also changes something. An untouched plan shows
    // no warning but can't be started.
    confirmButton()->setEnabled(!problem && !isUnchanged());
    m_rendering = false;
}

// Writes steps to rows by position, so after a move the rows stay where they are and receive other
// ids.
void InteractiveRebaseSheet::renderRows()
{
    const std::optional<qsizetype> selected = selectedIndex();
    for (qsizetype index = 0; index < m_steps.size() && index < m_plan->count(); ++index) {
        const InteractiveRebaseStep &step = m_steps[index];
        QListWidgetItem *item = m_plan->item(int(index));
        item->setData(oidRole, step.commit.oid);
        // The delegate paints from the step and doesn't draw this text. The list uses it for
        // keyboard search and for accessibility.
        item->setText(title(step.action) + QLatin1Char(' ') + step.commit.shortOID + QLatin1Char(' ') +
                      displaySubject(step));
        item->setToolTip(foldsIntoPrevious(step.action) ? QStringLiteral("Folds into the commit above") : QString());
    }
    if (selected) {
        m_plan->setCurrentRow(int(*selected));
    } else {
        m_plan->clearSelection();
        m_plan->setCurrentRow(-1);
    }
    // The rows are painted from m_steps, so a repaint is asked for outright instead of relying on
    // changes to the items.
    m_plan->viewport()->update();
    m_earlier->setEnabled(selected && *selected > 0);
    m_later->setEnabled(selected && *selected + 1 < m_steps.size());
    for (QPushButton *button : std::as_const(m_actionButtons))
        button->setEnabled(selected.has_value());
}

// Shows the editor for the step that editableMessageIndex names, or the placeholder if there is
// none. In the latter case m_editedIndex is cleared, so that a late edit has nowhere to go.
void InteractiveRebaseSheet::renderMessageEditor()
{
    const std::optional<qsizetype> index = editableMessageIndex();
    m_message.placeholder->setVisible(!index);
    m_message.title->setVisible(index.has_value());
    m_message.editor->setVisible(index.has_value());
    // An empty message falls back to Git's combined one when the head isn't a reword, so the hint
    // appears for that case alone.
    m_message.hint->setVisible(index && m_steps[*index].action != InteractiveRebaseAction::reword);
    if (!index) {
        m_editedIndex.reset();
        return;
    }
    const InteractiveRebaseStep &step = m_steps[*index];
    const bool rewords = step.action == InteractiveRebaseAction::reword;
    m_message.title->setText(rewords ? QStringLiteral("New message for ") + step.commit.shortOID
                                    : QStringLiteral("Message for the squashed commit"));
    m_message.title->setAccessibleName(m_message.title->text());
    // Until something is typed, a reword starts from the commit's own message and a squashed
    // commit from an empty editor.
    m_message.editor->setText(step.message.value_or(rewords ? step.commit.message : QString()));
    // Undo stays within one commit's message.
    if (m_editedIndex != index)
        m_message.editor->document()->clearUndoRedoStacks();
    // Set after the comparison above, which needs the previous index. As positions are compared,
    // moving the edited commit clears its undo steps too.
    m_editedIndex = index;
}

// Existing rows are reused, and just the difference in number is added or removed. If a fixup
// takes the result from five commits to four, one row goes and the other four are rewritten.
void InteractiveRebaseSheet::renderPreview()
{
    const QList<InteractiveRebasePreviewCommit> preview = InteractiveRebasePlanner::preview(m_steps);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    while (m_preview.list->count() > preview.size())
        delete m_preview.list->takeItem(m_preview.list->count() - 1);
    while (m_preview.list->count() < preview.size())
        new QListWidgetItem(m_preview.list);
    for (qsizetype index = 0; index < preview.size(); ++index) {
        const InteractiveRebasePreviewCommit &commit = preview[index];
        // Three commits folded into one with a new text read "combines 3 commits · new message".
        // When neither part applies the joined string is empty, and the delegate gives the row its
        // lower height.
        QStringList detail;
        if (commit.sourceOIDs.size() >= 2)
            detail.append(QStringLiteral("combines ") + QString::number(commit.sourceOIDs.size()) +
                          QStringLiteral(" commits"));
        if (commit.rewordsMessage)
            detail.append(QStringLiteral("new message"));
        QListWidgetItem *item = m_preview.list->item(int(index));
        item->setText(commit.subject);
        item->setData(detailRole, detail.join(QStringLiteral(" · ")));
    }
    // Dropped commits are counted from the plan itself and named in the line below the preview,
    // which is hidden when there are none.
    const auto drops = std::count_if(m_steps.cbegin(), m_steps.cend(), [](const InteractiveRebaseStep &step) {
        return step.action == InteractiveRebaseAction::drop;
    });
    m_preview.dropped->setText(drops > 0 ? countedNoun(drops, "commit", "commits") + QStringLiteral(" dropped")
                                         : QString());
    m_preview.dropped->setAccessibleName(m_preview.dropped->text());
    m_preview.dropped->setVisible(drops > 0);
}

} // namespace brindlemoor
