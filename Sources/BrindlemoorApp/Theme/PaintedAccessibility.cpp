/*
 * Answers Qt's accessibility queries for widgets that paint their own text, so a screen reader
 * gets a fitting role and the full wording. The widgets' constructors call the install function,
 * and from then on Qt hands objects to the factory, which picks an interface by type. Name, state
 * and actions are read from the widget at each query, while the role is settled when the interface
 * is made.
 */
#include "Theme/PaintedAccessibility.h"

#include "Theme/PartAccessible.h"
#include "Theme/Pill.h"
#include "Theme/SharedWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace brindlemoor {

namespace {

class PaintedTextAccessible final : public QAccessibleWidget {
public:
    explicit PaintedTextAccessible(ElidedLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        const auto *label = static_cast<const ElidedLabel *>(widget());
        // The whole text, not the part that fits, unless the label was given a name of its own.
        if (kind == QAccessible::Name)
            return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        return QAccessibleWidget::text(kind);
    }
};

class SegmentAccessible final : public QAccessibleWidget {
public:
    // The role follows from the parent at this moment, so a segment has to sit in its
    // SegmentTabList before its interface is first requested; a later move to another parent
    // leaves the role as it was.
    explicit SegmentAccessible(SegmentButton *segment)
        : QAccessibleWidget(segment, qobject_cast<SegmentTabList *>(segment->parentWidget()) ? QAccessible::PageTab
                                                                                            : QAccessible::RadioButton)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return widget()->accessibleName().isEmpty() ? segment()->text() : widget()->accessibleName();
        return QAccessibleWidget::text(kind);
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A tab is the selected one of its list; a choice is checked.
        if (role() == QAccessible::PageTab) {
            state.selectable = true;
            state.selected = segment()->isChecked();
        } else {
            state.checkable = true;
            state.checked = segment()->isChecked();
        }
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        return segment()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }

    // Goes through click() so that the button's signals and its group's exclusivity apply as they
    // do for a mouse press. Other action names and disabled segments are ignored.
    void doAction(const QString &action) override
    {
        if (action == pressAction() && segment()->isEnabled())
            segment()->click();
    }

private:
    [[nodiscard]] SegmentButton *segment() const { return static_cast<SegmentButton *>(widget()); }
};

// Returning null for a type not handled here lets Qt go on to its other factories.
QAccessibleInterface *paintedAccessibleFactory(const QString &, QObject *object)
{
    if (auto *label = qobject_cast<ElidedLabel *>(object))
        return new PaintedTextAccessible(label);
    if (auto *segment = qobject_cast<SegmentButton *>(object))
        return new SegmentAccessible(segment);
    if (auto *pill = qobject_cast<Pill *>(object))
        return new QAccessibleWidget(pill, QAccessible::StaticText);
    if (auto *list = qobject_cast<SegmentTabList *>(object))
        return new QAccessibleWidget(list, QAccessible::PageTabList);
    return nullptr;
}

} // namespace

void installPaintedAccessibility()
{
    installAccessibleFactoryOnce<paintedAccessibleFactory>();
}

} // namespace brindlemoor
