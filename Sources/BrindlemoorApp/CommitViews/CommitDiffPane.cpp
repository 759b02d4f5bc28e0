#include "CommitViews/CommitDiffPane.h"

#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Support/StateObserver.h"
#include "Theme/SharedWidgets.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace brindlemoor {

namespace {

QToolButton *menuButton(Symbol symbol, const QString &toolTip, QWidget *parent)
{
    auto *button = new SymbolButton(symbol, toolTip, parent);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

template <class Value>
void addChoices(QMenu &menu, const QString &heading, const QList<std::pair<QString, Value>> &choices, Value current,
                const std::function<void(Value)> &choose)
{
    menu.addSection(heading);
    auto *group = new QActionGroup(&menu);
    for (const auto &[title, value] : choices) {
        QAction *action = menu.addAction(title);
        action->setCheckable(true);
        action->setChecked(value == current);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, &menu, [choose, value = value] { choose(value); });
    }
}

} // namespace

QWidget *makeDiffLayoutPicker(AppState &state, QWidget *parent)
{
    auto *picker = new QWidget(parent);
    picker->setToolTip(QStringLiteral("Unified or Split (side-by-side) diff"));
    picker->setAccessibleName(QStringLiteral("Diff layout"));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto *group = new QButtonGroup(picker);
    group->setExclusive(true);
    for (const auto &[title, mode] : {std::pair{QStringLiteral("Unified"), DiffLayoutMode::unified},
                                      std::pair{QStringLiteral("Split"), DiffLayoutMode::sideBySide}}) {
        auto *segment = new SegmentButton(title, picker);
        segment->setAccessibleName(title);
        segment->setToolTip(picker->toolTip());
        segment->setFont(viewFont(11));
        segments->addWidget(segment);
        group->addButton(segment, static_cast<int>(mode));
    }
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(group, &QButtonGroup::idClicked, picker,
                     [&state](int id) { state.workingCopy().setDiffLayoutMode(static_cast<DiffLayoutMode>(id)); });
    const auto show = [&state, group] { group->button(static_cast<int>(state.workingCopy().diffLayoutMode.get()))->setChecked(true); };
    new StateObserver(&state.workingCopy(), {WorkingCopyKey::diffLayoutMode}, show, picker);
    show();
    return picker;
}

QWidget *makeDiffOptionsButton(AppState &state, QWidget *parent)
{
    QToolButton *button = menuButton(Symbol::sliders, QStringLiteral("Diff Options (Context Lines, Whitespace)"), parent);
    auto *menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, button, [menu, &state] {
        menu->clear();
        addChoices<DiffContextSize>(*menu, QStringLiteral("Context Lines"),
                                    {{QStringLiteral("3 Lines"), DiffContextSize::three},
                                     {QStringLiteral("8 Lines"), DiffContextSize::eight},
                                     {QStringLiteral("25 Lines"), DiffContextSize::twentyFive},
                                     {QStringLiteral("Full File"), DiffContextSize::fullFile}},
                                    state.workingCopy().diffContextSize, [&state](DiffContextSize size) {
                                        state.workingCopy().diffContextSize = size;
                                        state.history().reloadCommitFileDiff();
                                    });
        addChoices<DiffWhitespaceMode>(*menu, QStringLiteral("Whitespace"),
                                       {{QStringLiteral("Show All"), DiffWhitespaceMode::showAll},
                                        {QStringLiteral("Ignore Amount"), DiffWhitespaceMode::ignoreAmount},
                                        {QStringLiteral("Ignore All"), DiffWhitespaceMode::ignoreAll}},
                                       state.workingCopy().diffWhitespaceMode, [&state](DiffWhitespaceMode mode) {
                                           state.workingCopy().diffWhitespaceMode = mode;
                                           state.history().reloadCommitFileDiff();
                                       });
    });
    button->setMenu(menu);
    return button;
}

} // namespace brindlemoor
