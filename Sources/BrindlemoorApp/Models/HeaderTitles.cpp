/*
 * Finds a header's display text in the given titles or the model's own cells.
 */
#include "Models/HeaderTitles.h"

namespace brindlemoor {

QVariant headerTitle(const QAbstractItemModel &model, int section, Qt::Orientation orientation, int role,
                     const QStringList &columnTitles, int rowTitleColumn)
{
    if (role != Qt::DisplayRole)
        return {};
    // value() gives an empty string for a section past the titles.
    if (orientation == Qt::Horizontal)
        return columnTitles.value(section);
    return model.index(section, rowTitleColumn).data(Qt::DisplayRole);
}

} // namespace brindlemoor
