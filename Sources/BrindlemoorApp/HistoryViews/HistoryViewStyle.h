#pragma once
// The colours and texts the reflog, blame and file-history views share: the age heat of a blame
// line, the badge colours of a reflog move and of a file's change, and their lists' set-up.

#include "Theme/ViewTheme.h"

#include <QColor>
#include <QString>

class QAbstractItemView;
class QHelpEvent;
class QListView;
class QPainter;
class QRectF;
class QStyleOptionViewItem;

namespace brindlemoor::HistoryViewStyle {

// From a pale blue for 0 (the file's oldest commit) to a strong orange for 1 (its newest); values
// below 0 and NaN count as 0, above 1 as 1.
[[nodiscard]] QColor heatColor(double heat);
// The badge of a reflog entry, by the start of its action in any letter case.
[[nodiscard]] QColor reflogActionColor(const QString &action, const ViewColors &colors);
// The badge of a file's change by the first letter of its status ("•" for a merge without one).
[[nodiscard]] StatusHue fileStatusHue(const QString &status);
[[nodiscard]] QString fileStatusLetter(const QString &status);
// The neutral grey of badges that name nothing in particular.
[[nodiscard]] QColor systemGray();
// A selected row's rounded backdrop: the selection colour while its list has the focus, the
// unfocused selection colour otherwise; nothing for a row that is not selected.
void paintRowSelection(QPainter &painter, const QStyleOptionViewItem &option, const ViewColors &colors);

// A row's tooltip, `tip` over `area` of the row and none elsewhere; the event is handled either way.
bool showAreaTip(QHelpEvent *event, QAbstractItemView *view, const QRectF &area, const QString &tip);
// A list of entry rows: one selected at a time, no frame, scrolled by the pixel, its rows as wide as
// the list with `entryListSpacing` above and below each, with a menu of its own.
inline constexpr int entryListSpacing = 1;
void setUpEntryList(QListView &list);

} // namespace brindlemoor::HistoryViewStyle
