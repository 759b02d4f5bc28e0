#pragma once
// Header texts of the item models. A screen reader announces a cell with its column's and its row's
// header, hidden headers too, and without these it would read the section numbers Qt makes up.

#include <QAbstractItemModel>
#include <QStringList>
#include <QVariant>

namespace brindlemoor {

// Across: the column's title. Down: the row's text in `rowTitleColumn`.
[[nodiscard]] QVariant headerTitle(const QAbstractItemModel &model, int section, Qt::Orientation orientation,
                                   int role, const QStringList &columnTitles, int rowTitleColumn = 0);

} // namespace brindlemoor
