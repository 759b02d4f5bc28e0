#include "DiffViews/DiffAccessibility.h"

#include "DiffViews/CoreTextDiffView.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>

namespace brindlemoor {

namespace {

class DiffHunkButtonAccessible;

// One displayed line.
class DiffRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DiffRowAccessible(CoreTextDiffView *view, qsizetype displayIndex, qint64 lineIndex)
        : m_view(view), m_displayIndex(displayIndex), m_lineIndex(lineIndex)
    {
    }

    void setDisplayIndex(qsizetype index) { m_displayIndex = index; }
    [[nodiscard]] qint64 lineIndex() const { return m_lineIndex; }
    [[nodiscard]] CoreTextDiffView *view() const { return m_view; }
    [[nodiscard]] QRect rowRect(const QRectF &inView) const
    {
        if (!m_view || !m_view->window()->windowHandle())
            return {};
        const QRectF visible = m_view->visibleRect();
        const QRect local = inView.translated(-visible.topLeft()).toAlignedRect();
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    [[nodiscard]] double rowTop() const { return m_view ? m_view->rowTop(m_displayIndex) : 0; }

    bool isValid() const override { return true; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !m_view)
            return {};
        return m_view->accessibilityLabelForLine(m_lineIndex);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_view)
            return {};
        return rowRect(QRectF(0, rowTop(), m_view->documentSize().width(), m_view->lineHeight()));
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = m_view && m_view->selectedLines().count(m_lineIndex) > 0;
        s.invisible = !m_view;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString &name) override
    {
        if (m_view && (name == pressAction() || name == toggleAction()))
            m_view->selectLineFromAccessibility(m_lineIndex);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    QPointer<CoreTextDiffView> m_view;
    qsizetype m_displayIndex;
    const qint64 m_lineIndex;
};

enum class HunkButtonKind { stage, discard, review };

class DiffHunkAccessible;

class DiffHunkButtonAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DiffHunkButtonAccessible(HunkButtonKind kind, DiffHunkAccessible *owner) : m_kind(kind), m_owner(owner) {}
    [[nodiscard]] HunkButtonKind kind() const { return m_kind; }

    bool isValid() const override { return true; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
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
    DiffHunkAccessible *m_owner;
};

// The header line of a chunk: a group of its action buttons.
class DiffHunkAccessible final : public DiffRowAccessible {
public:
    DiffHunkAccessible(CoreTextDiffView *view, qsizetype displayIndex, qint64 lineIndex, qint64 hunkIndex)
        : DiffRowAccessible(view, displayIndex, lineIndex), m_hunkIndex(hunkIndex)
    {
    }
    ~DiffHunkAccessible() override { dropButtons(); }

    [[nodiscard]] qint64 hunkIndex() const { return m_hunkIndex; }
    using DiffRowAccessible::rowRect;
    using DiffRowAccessible::rowTop;
    using DiffRowAccessible::view;

    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_view;
        return s;
    }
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
            if (QAccessible::accessibleInterface(list[k]) == child)
                return k;
        }
        return -1;
    }

private:
    // Rebuilt only when the set of offered actions changes, so repeated queries see the same buttons.
    const QList<QAccessible::Id> &buttons() const
    {
        QList<HunkButtonKind> wanted;
        if (m_view) {
            wanted.append(HunkButtonKind::review);
            if (m_view->stagingReview().canDiscardHunks() && m_view->stagingReview().handles(DiffStagingReview::Request::discardHunk))
                wanted.append(HunkButtonKind::discard);
            if (m_view->stagingReview().canStageHunks() && m_view->stagingReview().handles(DiffStagingReview::Request::stageOrUnstageHunk))
                wanted.append(HunkButtonKind::stage);
        }
        if (wanted != m_kinds) {
            auto *self = const_cast<DiffHunkAccessible *>(this);
            self->dropButtons();
            self->m_kinds = wanted;
            for (HunkButtonKind kind : wanted)
                self->m_buttons.append(
                    QAccessible::registerAccessibleInterface(new DiffHunkButtonAccessible(kind, self)));
        }
        return m_buttons;
    }
    void dropButtons()
    {
        for (QAccessible::Id id : std::as_const(m_buttons))
            QAccessible::deleteAccessibleInterface(id);
        m_buttons.clear();
        m_kinds.clear();
    }

    const qint64 m_hunkIndex;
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

QString DiffHunkButtonAccessible::text(QAccessible::Text t) const
{
    CoreTextDiffView *view = m_owner->view();
    if (t != QAccessible::Name || !view)
        return {};
    const QString n = QString::number(m_owner->hunkIndex() + 1);
    switch (m_kind) {
    case HunkButtonKind::stage:
        return (view->stagingReview().isStagedMode() ? QStringLiteral("Unstage ") : QStringLiteral("Stage ")) + QStringLiteral("chunk ") + n;
    case HunkButtonKind::discard:
        return QStringLiteral("Discard chunk ") + n + QStringLiteral("…");
    case HunkButtonKind::review: {
        const DiffDocument *document = view->document();
        const qint64 hunk = m_owner->hunkIndex();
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
    CoreTextDiffView *view = m_owner->view();
    if (!view)
        return {};
    const double y = m_owner->rowTop();
    switch (m_kind) {
    case HunkButtonKind::stage:
        return m_owner->rowRect(view->hunkStageButtonRect(y));
    case HunkButtonKind::discard:
        return m_owner->rowRect(view->hunkDiscardButtonRect(y));
    case HunkButtonKind::review:
        return m_owner->rowRect(view->hunkReviewedButtonRect(y));
    }
    return {};
}

bool DiffHunkButtonAccessible::press()
{
    CoreTextDiffView *view = m_owner->view();
    if (!view)
        return false;
    const qint64 hunk = m_owner->hunkIndex();
    switch (m_kind) {
    case HunkButtonKind::stage:
        return view->stageHunkFromAccessibility(hunk);
    case HunkButtonKind::discard:
        if (!view->stagingReview().canDiscardHunks() || !view->stagingReview().handles(DiffStagingReview::Request::discardHunk))
            return false;
        view->stagingReview().request(DiffStagingReview::Request::discardHunk, hunk);
        return true;
    case HunkButtonKind::review: {
        const DiffDocument *document = view->document();
        if (!document || hunk < 0 || hunk >= document->hunks.size() || !view->stagingReview().handles(DiffStagingReview::Request::toggleHunkReviewed))
            return false;
        view->stagingReview().requestToggleReviewed(document->hunks[hunk].contentHash);
        return true;
    }
    }
    return false;
}

// The view: a list of the rows around the visible area, with chunk and selection actions.
class CoreTextDiffViewAccessible final : public QAccessibleWidget {
public:
    explicit CoreTextDiffViewAccessible(CoreTextDiffView *view) : QAccessibleWidget(view, QAccessible::List) {}

    [[nodiscard]] CoreTextDiffView *view() const { return static_cast<CoreTextDiffView *>(object()); }

    int childCount() const override
    {
        const auto [first, last] = view()->accessibleChildRows();
        return int(last - first);
    }
    QAccessibleInterface *child(int index) const override
    {
        const auto [first, last] = view()->accessibleChildRows();
        if (index < 0 || first + index >= last)
            return nullptr;
        return view()->accessibleElement(first + index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const DiffRowAccessible *>(child);
        if (!row)
            return -1;
        const auto [first, last] = view()->accessibleChildRows();
        const qsizetype displayRow = view()->visibleLineIndices().indexOf(row->lineIndex());
        return displayRow >= first && displayRow < last ? int(displayRow - first) : -1;
    }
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
    QStringList actionNames() const override
    {
        QStringList names;
        if (!view()->document())
            return names;
        names << QStringLiteral("Next Chunk") << QStringLiteral("Previous Chunk");
        const bool selected = !view()->selectedLines().empty();
        if (view()->stagingReview().canStageHunks() && selected)
            names << (view()->stagingReview().isStagedMode() ? QStringLiteral("Unstage Selection") : QStringLiteral("Stage Selection"));
        if (view()->stagingReview().canDiscardHunks() && view()->selectedHunkIndex() && selected && view()->stagingReview().handles(DiffStagingReview::Request::discardLines))
            names << QStringLiteral("Discard Selected Lines…");
        if (selected)
            names << QStringLiteral("Copy Selected Lines");
        return names;
    }
    void doAction(const QString &name) override
    {
        CoreTextDiffView *v = view();
        if (!actionNames().contains(name))
            return;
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
};

QAccessibleInterface *diffViewFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<CoreTextDiffView *>(object))
        return new CoreTextDiffViewAccessible(view);
    return nullptr;
}

} // namespace

DiffAccessibilityElements::~DiffAccessibilityElements()
{
    reset();
}

QAccessibleInterface *DiffAccessibilityElements::element(qsizetype displayRow)
{
    const qint64 line = m_view.visibleLineIndices().value(displayRow, -1);
    if (line < 0 || !m_view.document())
        return nullptr;
    if (const auto found = m_byLine.constFind(line); found != m_byLine.constEnd()) {
        auto *row = static_cast<DiffRowAccessible *>(QAccessible::accessibleInterface(*found));
        if (row) {
            row->setDisplayIndex(displayRow);
            return row;
        }
    }
    const DiffLineIndex &entry = m_view.document()->lines[line];
    DiffRowAccessible *row = entry.kind == DiffLineKind::hunkHeader && entry.hunkIndex >= 0
                                 ? new DiffHunkAccessible(&m_view, displayRow, line, entry.hunkIndex)
                                 : new DiffRowAccessible(&m_view, displayRow, line);
    m_byLine.insert(line, QAccessible::registerAccessibleInterface(row));
    return row;
}

void DiffAccessibilityElements::reset()
{
    for (QAccessible::Id id : std::as_const(m_byLine))
        QAccessible::deleteAccessibleInterface(id);
    m_byLine.clear();
}

void DiffAccessibilityElements::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(diffViewFactory);
        return true;
    }();
    (void)installed;
}

} // namespace brindlemoor
