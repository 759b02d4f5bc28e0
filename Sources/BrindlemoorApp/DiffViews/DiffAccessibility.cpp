/*
 * Presents a painted diff to screen readers as a list of row elements, with a chunk header row
 * acting as a group of buttons. The list interface asks the element store of its view for
 * children; the store creates row elements on demand, registers them with QAccessible and keeps
 * them by document line. Elements hold hardly any state: they ask an adapter over the view for
 * labels, rectangles and selection, and send presses back through it to the view or its
 * DiffStagingReview. Because the store is keyed by line index, it has to be reset when the
 * document is replaced.
 */
#include "DiffViews/DiffAccessibility.h"

#include "Diff/DiffAccessibilityText.h"
#include "DiffViews/CoreTextDiffView.h"
#include "DiffViews/DiffStagingReview.h"
#include "Theme/PartAccessible.h"

#include <QPointer>
#include <QWindow>

namespace brindlemoor {

namespace {

class DiffHunkButtonAccessible;

// One displayed line. The rows answer only while their view exists.
class DiffRowAccessible : public WidgetPartAccessible, public QAccessibleActionInterface {
public:
    DiffRowAccessible(DiffAccessibleRows &rows, qsizetype displayIndex, qint64 lineIndex)
        : m_widget(rows.widget()), m_rows(rows), m_displayIndex(displayIndex), m_lineIndex(lineIndex)
    {
    }

    // The same element can move to another display row when the set of displayed lines changes, so
    // the store updates this index each time it hands the element out.
    void setDisplayIndex(qsizetype index) { m_displayIndex = index; }
    [[nodiscard]] qsizetype displayIndex() const { return m_displayIndex; }
    [[nodiscard]] qint64 lineIndex() const { return m_lineIndex; }
    // The QPointer becomes null when the widget is destroyed, while the m_rows reference cannot
    // show that. Callers therefore test this result before touching m_rows.
    [[nodiscard]] DiffAccessibleRows *rows() const { return m_widget ? &m_rows : nullptr; }
    // A line of a view that is not on screen (a hidden tab or screen) is not showing either.
    [[nodiscard]] bool isShown() const { return m_widget && m_widget->isVisible(); }

    // Stays true after the view has gone; the name and rectangle are then empty and the state
    // reports the row as invisible.
    bool isValid() const override { return true; }
    QString text(QAccessible::Text t) const override
    {
        // Queries other than the name, such as help or description, get an empty string, and so
        // does a name query once the view is gone.
        if (t != QAccessible::Name || !rows())
            return {};
        return m_rows.labelForLine(m_lineIndex);
    }
    QRect rect() const override { return rows() ? m_rows.rowRect(m_displayIndex) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = rows() && m_rows.selectsLines();
        s.selected = rows() && m_rows.isSelected(m_lineIndex);
        s.invisible = !isShown();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString &name) override
    {
        // Press and toggle lead to the same selectLine() call; an unknown name is ignored.
        if (rows() && (name == pressAction() || name == toggleAction()))
            m_rows.selectLine(m_lineIndex);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    QWidget *ownerWidget() const override { return m_widget; }

private:
    QPointer<QWidget> m_widget;
    DiffAccessibleRows &m_rows;
    // Position among the displayed lines, from which the rectangle is computed. It may be out of
    // date until the store hands the element out again.
    qsizetype m_displayIndex;
    // Index into the document's lines, fixed for the element's life and also its key in the store.
    const qint64 m_lineIndex;
};

using HunkButtonKind = DiffHunkButton;

class DiffHunkAccessible;

// One action pill of a chunk header. It keeps just its kind and its owner, and works out its name,
// place and state from the owner at each query.
class DiffHunkButtonAccessible final : public LeafAccessible, public QAccessibleActionInterface {
public:
    DiffHunkButtonAccessible(HunkButtonKind kind, DiffHunkAccessible *owner) : m_kind(kind), m_owner(owner) {}
    [[nodiscard]] HunkButtonKind kind() const { return m_kind; }

    bool isValid() const override { return true; }
    // The members without a body here are defined after DiffHunkAccessible, because they call into
    // it and it is merely declared at this point.
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            press();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    bool press();

private:
    const HunkButtonKind m_kind;
    // Not owned. The pointer stays good because the owner deletes its buttons in its own
    // destructor.
    DiffHunkAccessible *m_owner;
};

// The header line of a chunk: a group of its action buttons.
class DiffHunkAccessible final : public DiffRowAccessible {
public:
    DiffHunkAccessible(DiffAccessibleRows &rows, qsizetype displayIndex, qint64 lineIndex, qint64 hunkIndex)
        : DiffRowAccessible(rows, displayIndex, lineIndex), m_hunkIndex(hunkIndex)
    {
    }
    // The buttons point back at this object, so they have to leave the QAccessible registry before
    // it does.
    ~DiffHunkAccessible() override { dropButtons(); }

    [[nodiscard]] qint64 hunkIndex() const { return m_hunkIndex; }

    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override
    {
        // Built afresh rather than taken from the row class, so a header is not reported as
        // selectable or selected.
        QAccessible::State s;
        s.invisible = !isShown();
        return s;
    }
    // Drops the press and toggle actions inherited from the row; what can be done with a chunk is
    // offered by its button children.
    QStringList actionNames() const override { return {}; }
    void doAction(const QString &) override {}
    int childCount() const override { return int(buttons().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessible::Id> &list = buttons();
        return index >= 0 && index < list.size() ? QAccessible::accessibleInterface(list[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QList<QAccessible::Id> &list = buttons();
        for (int k = 0; k < list.size(); ++k) {
            // The list holds registry ids, so each one is resolved to its interface before the
            // pointers are compared.
            if (QAccessible::accessibleInterface(list[k]) == child)
                return k;
        }
        return -1;
    }

private:
    // Rebuilt only when the set of offered actions changes, so repeated queries see the same buttons.
    const QList<QAccessible::Id> &buttons() const
    {
        // The order of appending is the child order: review, discard, stage. With discarding
        // offered and staging not, the children are review at 0 and discard at 1. When the view is
        // gone the list stays empty, which removes the existing buttons below.
        QList<HunkButtonKind> wanted;
        if (const DiffAccessibleRows *source = rows()) {
            const DiffStagingReview &review = source->stagingReview();
            wanted.append(HunkButtonKind::review);
            if (review.canDiscardHunks() && review.handles(DiffStagingReview::Request::discardHunk))
                wanted.append(HunkButtonKind::discard);
            if (review.canStageHunks() && review.handles(DiffStagingReview::Request::stageOrUnstageHunk))
                wanted.append(HunkButtonKind::stage);
        }
        if (wanted != m_kinds) {
            // Accessibility queries are const, yet the button list is a cache filled by the first
            // of them, hence the cast.
            auto *self = const_cast<DiffHunkAccessible *>(this);
            self->dropButtons();
            // Has to follow dropButtons(), which clears m_kinds as well. Set earlier, the list
            // would be lost and the next query would build new buttons again.
            self->m_kinds = wanted;
            for (HunkButtonKind kind : wanted)
                self->m_buttons.append(
                    QAccessible::registerAccessibleInterface(new DiffHunkButtonAccessible(kind, self)));
        }
        return m_buttons;
    }
    void dropButtons()
    {
        // Registration gave the button to QAccessible, so it is deleted through its id. Clearing
        // the list alone would leave the object registered with a pointer to this header.
        for (QAccessible::Id id : std::as_const(m_buttons))
            QAccessible::deleteAccessibleInterface(id);
        m_buttons.clear();
        m_kinds.clear();
    }

    // Zero-based position in the document's hunks; spoken labels add one.
    const qint64 m_hunkIndex;
    // Runs parallel to m_buttons: entry k here is the kind of the button whose id is entry k
    // there.
    QList<HunkButtonKind> m_kinds;
    QList<QAccessible::Id> m_buttons;
};

QWindow *DiffHunkButtonAccessible::window() const
{
    return m_owner->window();
}

QAccessibleInterface *DiffHunkButtonAccessible::parent() const
{
    return m_owner;
}

QAccessible::State DiffHunkButtonAccessible::state() const
{
    QAccessible::State s;
    s.invisible = !m_owner->isShown();
    return s;
}

QString DiffHunkButtonAccessible::text(QAccessible::Text t) const
{
    DiffAccessibleRows *view = m_owner->rows();
    if (t != QAccessible::Name || !view)
        return {};
    // Chunks are counted from one in speech, so hunk index 0 reads as "Stage chunk 1".
    const QString n = QString::number(m_owner->hunkIndex() + 1);
    switch (m_kind) {
    case HunkButtonKind::stage:
        return (view->stagingReview().isStagedMode() ? QStringLiteral("Unstage ") : QStringLiteral("Stage ")) + QStringLiteral("chunk ") + n;
    case HunkButtonKind::discard:
        return QStringLiteral("Discard chunk ") + n + QStringLiteral("…");
    case HunkButtonKind::review: {
        const DiffDocument *document = view->document();
        const qint64 hunk = m_owner->hunkIndex();
        // Reviewed chunks are looked up by content hash, not by position. The index is checked
        // against the current document first, and a chunk that cannot be found reads as not
        // reviewed.
        const bool reviewed = document && hunk >= 0 && hunk < document->hunks.size() &&
                              view->stagingReview().reviewedContentHashes().contains(document->hunks[hunk].contentHash);
        return QStringLiteral("Mark chunk ") + n +
               (reviewed ? QStringLiteral(" as not reviewed") : QStringLiteral(" as reviewed"));
    }
    }
    return {};
}

QRect DiffHunkButtonAccessible::rect() const
{
    const DiffAccessibleRows *view = m_owner->rows();
    return view ? view->buttonRect(m_kind, m_owner->displayIndex()) : QRect();
}

// Runs the button's action and returns false when nothing could be requested. Conditions are
// tested again here because they may have changed since the button was built. Staging goes through
// the view, whose own result is passed on; discarding and reviewing go straight to the
// DiffStagingReview.
bool DiffHunkButtonAccessible::press()
{
    DiffAccessibleRows *view = m_owner->rows();
    if (!view)
        return false;
    const qint64 hunk = m_owner->hunkIndex();
    switch (m_kind) {
    case HunkButtonKind::stage:
        return view->stageHunk(hunk);
    case HunkButtonKind::discard:
        if (!view->stagingReview().canDiscardHunks() || !view->stagingReview().handles(DiffStagingReview::Request::discardHunk))
            return false;
        view->stagingReview().request(DiffStagingReview::Request::discardHunk, hunk);
        return true;
    case HunkButtonKind::review: {
        const DiffDocument *document = view->document();
        if (!document || hunk < 0 || hunk >= document->hunks.size() || !view->stagingReview().handles(DiffStagingReview::Request::toggleHunkReviewed))
            return false;
        // Sends the hash rather than the index, matching the lookup that text() uses for its
        // wording.
        view->stagingReview().requestToggleReviewed(document->hunks[hunk].contentHash);
        return true;
    }
    }
    return false;
}

// The unified view's rows: its display index, its selection and its painted chunk pills.
class CoreTextDiffRows final : public DiffAccessibleRows {
public:
    // Does not own the view. The view owns the element store, which in turn owns this adapter.
    explicit CoreTextDiffRows(CoreTextDiffView &view) : m_view(view) {}

    QWidget *widget() const override { return &m_view; }
    const DiffDocument *document() const override { return m_view.document(); }
    DiffStagingReview &stagingReview() const override { return m_view.stagingReview(); }
    const QList<qint64> &displayLines() const override { return m_view.visibleLineIndices(); }
    std::pair<qsizetype, qsizetype> childRows() const override { return m_view.accessibleChildRows(); }
    QString labelForLine(qint64 line) const override { return m_view.accessibilityLabelForLine(line); }
    bool selectsLines() const override { return true; }
    bool isSelected(qint64 line) const override { return m_view.selectedLines().count(line) > 0; }
    void selectLine(qint64 line) override { m_view.selectLineFromAccessibility(line); }
    bool stageHunk(qint64 hunk) override { return m_view.stageHunkFromAccessibility(hunk); }
    QRect rowRect(qsizetype displayRow) const override
    {
        // Spans the full document width, so the rectangle can reach past the viewport or lie
        // outside it when the row is scrolled away.
        return onScreen(QRectF(0, m_view.rowTop(displayRow), m_view.documentSize().width(), m_view.lineHeight()));
    }
    QRect buttonRect(DiffHunkButton button, qsizetype displayRow) const override
    {
        // The pills are placed relative to the top of their header row, so the display row is
        // enough to find them.
        const double y = m_view.rowTop(displayRow);
        switch (button) {
        case DiffHunkButton::stage:
            return onScreen(m_view.hunkStageButtonRect(y));
        case DiffHunkButton::discard:
            return onScreen(m_view.hunkDiscardButtonRect(y));
        case DiffHunkButton::review:
            return onScreen(m_view.hunkReviewedButtonRect(y));
        }
        return {};
    }

private:
    [[nodiscard]] QRect onScreen(const QRectF &inDocument) const
    {
        // Before the top-level window has a native handle there is no screen position to report,
        // so the rectangle is null.
        if (!m_view.window()->windowHandle())
            return {};
        // Subtracting the top left of the visible part turns document coordinates into viewport
        // ones. With a line height of 18, row 3 starts at 48 + 3 * 18 = 102; scrolled down by 60
        // it sits at 42. toAlignedRect() rounds outwards, so fractional edges stay covered.
        const QRect local = inDocument.translated(-m_view.visibleRect().topLeft()).toAlignedRect();
        return QRect(m_view.viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    CoreTextDiffView &m_view;
};

// The unified view: a list of the rows around the visible area, with chunk and selection actions.
class CoreTextDiffViewAccessible final : public DiffListAccessible {
public:
    explicit CoreTextDiffViewAccessible(CoreTextDiffView *view) : DiffListAccessible(view, QAccessible::List) {}

    // The cast holds because the constructor accepts nothing but a CoreTextDiffView.
    [[nodiscard]] CoreTextDiffView *view() const { return static_cast<CoreTextDiffView *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return view()->accessibleLabel();
        case QAccessible::Help:
            return view()->accessibleHelp();
        case QAccessible::Description:
            return QStringLiteral("diff");
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // Lists what can be done at this moment: nothing without a document, chunk jumps with one, and
    // the selection actions when lines are selected. doAction() uses the same list as its gate, so
    // a condition changed here changes both.
    QStringList actionNames() const override
    {
        QStringList names;
        if (!view()->document())
            return names;
        names << QStringLiteral("Next Chunk") << QStringLiteral("Previous Chunk");
        const bool selected = !view()->selectedLines().empty();
        if (view()->stagingReview().canStageHunks() && selected)
            names << (view()->stagingReview().isStagedMode() ? QStringLiteral("Unstage Selection") : QStringLiteral("Stage Selection"));
        // The test of selectedHunkIndex() matters beyond the wording: doAction() dereferences that
        // value for this action.
        if (view()->stagingReview().canDiscardHunks() && view()->selectedHunkIndex() && selected && view()->stagingReview().handles(DiffStagingReview::Request::discardLines))
            names << QStringLiteral("Discard Selected Lines…");
        if (selected)
            names << QStringLiteral("Copy Selected Lines");
        return names;
    }
    void doAction(const QString &name) override
    {
        CoreTextDiffView *v = view();
        // A client may send a name it read earlier. Rebuilding the list ignores actions whose
        // conditions no longer hold.
        if (!actionNames().contains(name))
            return;
        // Names are matched by their parts: the ending "Selection" covers both staging and
        // unstaging, and the last branch takes whatever remains, which is copying. A new action
        // needs its own branch before that one.
        if (name == QLatin1String("Next Chunk"))
            v->jumpHunkFromAccessibility(DiffKeyboardSelection::Direction::down);
        else if (name == QLatin1String("Previous Chunk"))
            v->jumpHunkFromAccessibility(DiffKeyboardSelection::Direction::up);
        else if (name.endsWith(QLatin1String("Selection")))
            v->stageKeyboardSelection();
        else if (name.startsWith(QLatin1String("Discard")))
            v->stagingReview().request(DiffStagingReview::Request::discardLines, *v->selectedHunkIndex(), v->selectedLines());
        else
            v->copy();
    }

protected:
    DiffAccessibilityElements &elements() const override { return view()->accessibilityElements(); }
};

// Returning null for other objects lets Qt go on to its other factories.
QAccessibleInterface *diffViewFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<CoreTextDiffView *>(object))
        return new CoreTextDiffViewAccessible(view);
    return nullptr;
}

} // namespace

// Builds the spoken text of one line. A chunk header is described by its position, ranges and
// reviewed state and returns early, without the selected suffix; a header whose hunk index does
// not fit the document is labelled like an ordinary line.
QString diffLineLabel(const DiffDocument &document, qint64 lineIndex, const DiffStagingReview &review, bool selected)
{
    if (lineIndex < 0 || lineIndex >= document.lineCount())
        return {};
    const DiffLineIndex &line = document.lines[lineIndex];
    if (line.kind == DiffLineKind::hunkHeader && line.hunkIndex >= 0 && line.hunkIndex < document.hunks.size()) {
        const DiffHunkDescriptor &hunk = document.hunks[line.hunkIndex];
        return DiffAccessibilityText::hunkLabel(line.hunkIndex + 1, document.hunks.size(), hunk.oldStart,
                                                hunk.oldCount, hunk.newStart, hunk.newCount, review.isStagedMode(),
                                                review.reviewedContentHashes().contains(hunk.contentHash));
    }
    QString code = document.displayText(lineIndex, 400);
    const bool isCode =
        line.kind == DiffLineKind::context || line.kind == DiffLineKind::addition || line.kind == DiffLineKind::deletion;
    // Only these three kinds carry a one-character marker: "+return x;" becomes "return x;". The
    // marker's meaning is kept, since the kind is passed to the label. Other kinds keep their text
    // whole.
    if (isCode && !code.isEmpty())
        code.remove(0, 1); // the diff marker
    QString label = DiffAccessibilityText::lineLabel(line.kind, line.oldLineNumber, line.newLineNumber, code);
    if (selected)
        label += QStringLiteral(", selected");
    return label;
}

QString diffViewLabel(const DiffDocument &document, const QStringList &summary)
{
    QString title = QStringLiteral("Diff");
    if (document.files.size() == 1) {
        const DiffFileDescriptor &file = document.files.first();
        // A deleted file has /dev/null as its new path, so the old path is named instead.
        title = QStringLiteral("Diff of ") + (file.newPath == QLatin1String("/dev/null") ? file.oldPath : file.newPath);
    }
    QStringList parts{title};
    for (const QString &line : summary) {
        if (!line.isEmpty())
            parts.append(line);
    }
    return parts.join(QStringLiteral(", "));
}

int DiffListAccessible::childCount() const
{
    // The range is half open and covers a part of the rows, not the whole diff: rows 100 to 140
    // give 40 children.
    const auto [first, last] = elements().rows().childRows();
    return int(last - first);
}

QAccessibleInterface *DiffListAccessible::child(int index) const
{
    const auto [first, last] = elements().rows().childRows();
    // Child indices count from the first row of the range. With rows 100 to 140, child 5 is
    // display row 105, and child 40 would be row 140, which is already outside.
    if (index < 0 || first + index >= last)
        return nullptr;
    return elements().element(first + index);
}

int DiffListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const qsizetype displayRow = elements().displayRowOf(child);
    const auto [first, last] = elements().rows().childRows();
    // The reverse of child(). Elements that are unknown, or whose row is now outside the range,
    // give -1.
    return displayRow >= first && displayRow < last ? int(displayRow - first) : -1;
}

DiffAccessibilityElements::DiffAccessibilityElements(CoreTextDiffView &view)
    : DiffAccessibilityElements(std::make_unique<CoreTextDiffRows>(view))
{
}

// Takes ownership of the adapter; the row elements made later hold a reference to it.
DiffAccessibilityElements::DiffAccessibilityElements(std::unique_ptr<DiffAccessibleRows> rows) : m_rows(std::move(rows))
{
}

DiffAccessibilityElements::~DiffAccessibilityElements()
{
    // Runs before the members are destroyed, so the elements go while the adapter they refer to
    // still exists.
    reset();
}

qsizetype DiffAccessibilityElements::displayRowOf(const QAccessibleInterface *element) const
{
    // Chunk buttons and elements of other widgets are not rows and fail this cast.
    const auto *row = dynamic_cast<const DiffRowAccessible *>(element);
    if (!row)
        return -1;
    const auto found = m_byLine.constFind(row->lineIndex());
    // A matching line index is not enough, since another view can have an element for the same
    // line. The registered interface must be this very object.
    if (found == m_byLine.constEnd() || QAccessible::accessibleInterface(*found) != element)
        return -1;
    // Searched anew instead of reading the element's stored index, which may be out of date. A
    // line that is no longer displayed gives -1.
    return m_rows->displayLines().indexOf(row->lineIndex());
}

// Returns the element for a display row, reusing the one kept for its line so that repeated
// queries see the same object. Rows out of range and a missing document give null.
QAccessibleInterface *DiffAccessibilityElements::element(qsizetype displayRow)
{
    const qint64 line = m_rows->displayLines().value(displayRow, -1);
    const DiffDocument *document = m_rows->document();
    if (line < 0 || !document)
        return nullptr;
    if (const auto found = m_byLine.constFind(line); found != m_byLine.constEnd()) {
        // The static cast relies on m_byLine holding ids of row elements and nothing else. If the
        // registry no longer knows the id, a new element is made below and replaces the entry.
        auto *row = static_cast<DiffRowAccessible *>(QAccessible::accessibleInterface(*found));
        if (row) {
            row->setDisplayIndex(displayRow);
            return row;
        }
    }
    // The line is used without an upper bound check, so the displayed lines must belong to the
    // current document.
    const DiffLineIndex &entry = document->lines[line];
    DiffRowAccessible *row = entry.kind == DiffLineKind::hunkHeader && entry.hunkIndex >= 0
                                 ? new DiffHunkAccessible(*m_rows, displayRow, line, entry.hunkIndex)
                                 : new DiffRowAccessible(*m_rows, displayRow, line);
    m_byLine.insert(line, QAccessible::registerAccessibleInterface(row));
    return row;
}

// Deletes the elements along with their registration; a header takes its buttons with it. Pointers
// handed out by element() are invalid afterwards.
void DiffAccessibilityElements::reset()
{
    for (QAccessible::Id id : std::as_const(m_byLine))
        QAccessible::deleteAccessibleInterface(id);
    m_byLine.clear();
}

void DiffAccessibilityElements::installFactory()
{
    // Has to happen before a screen reader first asks for a view, because Qt reaches
    // CoreTextDiffViewAccessible through this factory.
    installAccessibleFactoryOnce<diffViewFactory>();
}

} // namespace brindlemoor
