/*
 * Shows the window's two diff options as a short label and offers them in a checkable menu. The
 * values live in the working copy state, and the button keeps no copy of them. Choosing an action
 * calls a setter on that state, the observer answers a change by calling render(), and render()
 * writes the label anew. The menu is filled again each time it is about to open, so its check
 * marks come from the state and not from earlier clicks.
 */
#include "CommitViews/DiffOptionsMenuButton.h"

#include "State/AppState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Support/StateObserver.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"

#include <QMenu>

namespace brindlemoor {

// Three context lines and the remaining whitespace mode add nothing, so both together give an
// empty string. The number after the sign is the enumerator's own value, which therefore has to
// equal its count of lines: a size of value 8 with ignoreAmount gives "±8 -b".
QString diffOptionsSummary(DiffContextSize size, DiffWhitespaceMode mode)
{
    QStringList parts;
    if (size == DiffContextSize::fullFile)
        parts.append(QStringLiteral("Full"));
    else if (size != DiffContextSize::three)
        parts.append(QStringLiteral("±") + QString::number(static_cast<qint64>(size)));
    if (mode == DiffWhitespaceMode::ignoreAmount)
        parts.append(QStringLiteral("-b"));
    else if (mode == DiffWhitespaceMode::ignoreAll)
        parts.append(QStringLiteral("-w"));
    return parts.join(QLatin1Char(' '));
}

DiffOptionsMenuButton::DiffOptionsMenuButton(AppState &state, QWidget *parent) : QToolButton(parent), m_state(state)
{
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::StrongFocus);
    hideMenuIndicator(this);
    setWidgetTextTone(*this, &ViewColors::secondaryText);
    setIcon(symbolIcon(Symbol::sliders, &ViewColors::secondaryText, 14));
    setToolTip(QStringLiteral("Diff Options (Context Lines, Whitespace)"));
    setAccessibleName(QStringLiteral("Diff Options"));
    setFont(viewFont(10.5, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *menu = new QMenu(this);
    menu->setAccessibleName(QStringLiteral("Diff Options"));
    connect(menu, &QMenu::aboutToShow, this, &DiffOptionsMenuButton::rebuildMenu);
    setMenu(menu);
    // The button is the observer's parent, so the observer is deleted with it and cannot call
    // render() on a dead button.
    new StateObserver(&state.workingCopy(), {WorkingCopyKey::diffContextSize, WorkingCopyKey::diffWhitespaceMode},
                      [this] { render(); }, this);
    rebuildMenu();
    render();
}

void DiffOptionsMenuButton::render()
{
    const QString summary =
        diffOptionsSummary(m_state.workingCopy().diffContextSize.get(), m_state.workingCopy().diffWhitespaceMode.get());
    setText(summary);
    setToolButtonStyle(summary.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // An open menu gets no further aboutToShow, so its check marks would go stale without this.
    if (menu() && menu()->isVisible())
        rebuildMenu();
    updateGeometry();
}

void DiffOptionsMenuButton::rebuildMenu()
{
    QMenu *options = menu();
    // The actions belong to the menu, so clearing deletes them along with their connections and
    // repeated rebuilding does not pile up handlers.
    options->clear();
    WorkingCopyState &workingCopy = m_state.workingCopy();
    options->addSection(QStringLiteral("Context Lines"));
    for (const DiffContextSize size : allCases<DiffContextSize>()) {
        QAction *action = options->addAction(title(size));
        action->setCheckable(true);
        action->setChecked(size == workingCopy.diffContextSize.get());
        connect(action, &QAction::triggered, this, [&workingCopy, size] { workingCopy.setDiffContextSize(size); });
    }
    options->addSection(QStringLiteral("Whitespace"));
    for (const DiffWhitespaceMode mode : allCases<DiffWhitespaceMode>()) {
        QAction *action = options->addAction(title(mode));
        action->setCheckable(true);
        action->setChecked(mode == workingCopy.diffWhitespaceMode.get());
        connect(action, &QAction::triggered, this, [&workingCopy, mode] { workingCopy.setDiffWhitespaceMode(mode); });
    }
}

} // namespace brindlemoor
