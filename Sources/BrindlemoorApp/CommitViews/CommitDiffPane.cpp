/*
 * Builds a two-segment control whose clicks write the layout mode into the working copy state and
 * whose checked segment is read back from that state.
 */
#include "CommitViews/CommitDiffPane.h"

#include "State/AppState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QButtonGroup>
#include <QHBoxLayout>

namespace brindlemoor {

QWidget *makeDiffLayoutPicker(AppState &state, QWidget *parent)
{
    auto *picker = new QWidget(parent);
    picker->setToolTip(QStringLiteral("Unified or Split (side-by-side) diff"));
    picker->setAccessibleName(QStringLiteral("Diff layout"));
    auto *segments = rowLayout(picker, 0);
    auto *group = new QButtonGroup(picker);
    group->setExclusive(true);
    for (const auto &[title, mode] : {std::pair{QStringLiteral("Unified"), DiffLayoutMode::unified},
                                      std::pair{QStringLiteral("Split"), DiffLayoutMode::sideBySide}}) {
        auto *segment = new SegmentButton(title, picker);
        segment->setAccessibleName(title);
        segment->setToolTip(picker->toolTip());
        segment->setFont(viewFont(11));
        segments->addWidget(segment);
        // The mode's enum value doubles as the button id, so a clicked id casts back to a mode and
        // the stored mode finds its button. A new mode needs a segment here, because button()
        // returns null for an unknown id and show dereferences the result.
        group->addButton(segment, static_cast<int>(mode));
    }
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // idClicked fires for user clicks but not for setChecked, so show can update the segments
    // without writing the mode back.
    QObject::connect(group, &QButtonGroup::idClicked, picker,
                     [&state](int id) { state.workingCopy().setDiffLayoutMode(static_cast<DiffLayoutMode>(id)); });
    const auto show = [&state, group] { group->button(static_cast<int>(state.workingCopy().diffLayoutMode.get()))->setChecked(true); };
    new StateObserver(&state.workingCopy(), {WorkingCopyKey::diffLayoutMode}, show, picker);
    show();
    return picker;
}

} // namespace brindlemoor
