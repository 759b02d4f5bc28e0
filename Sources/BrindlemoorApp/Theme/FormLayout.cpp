/*
 * Builds box layouts with margins and spacing set explicitly, so the style's defaults don't apply;
 * columns and rows share one template.
 */
#include "Theme/FormLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace brindlemoor {

namespace {

template <class Layout>
Layout *ownLayout(QWidget *owner, int spacing, const QMargins &margins)
{
    // An owner gets the layout installed on itself. Without one the layout has no parent until the
    // caller adds it to another.
    auto *layout = owner ? new Layout(owner) : new Layout;
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

QVBoxLayout *columnLayout(QWidget *owner, int spacing, const QMargins &margins)
{
    return ownLayout<QVBoxLayout>(owner, spacing, margins);
}

QHBoxLayout *rowLayout(QWidget *owner, int spacing, const QMargins &margins)
{
    return ownLayout<QHBoxLayout>(owner, spacing, margins);
}

QWidget *controlBox(QBoxLayout::Direction direction, int spacing, const QList<QWidget *> &controls, QWidget *parent,
                    Qt::Alignment alignment)
{
    auto *box = new QWidget(parent);
    auto *layout = new QBoxLayout(direction, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *control : controls) {
        // The box becomes the parent, so it deletes the controls with itself. They stand in list
        // order along `direction`.
        control->setParent(box);
        layout->addWidget(control, 0, alignment);
    }
    return box;
}

} // namespace brindlemoor
