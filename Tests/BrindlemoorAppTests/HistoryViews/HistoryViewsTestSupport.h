#pragma once
// What the history views' tests share: a menu's item titles as a list.

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace brindlemoor::test {

// The titles in menu order, a divider as "—".
inline QStringList menuTitles(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

} // namespace brindlemoor::test
