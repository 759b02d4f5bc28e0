#pragma once
// The launch's first screenful of history rows, painted on a thread of its own while the window is
// made: a thread's first rows load their fonts and glyphs, which is most of the table's first
// paint, and the window's thread has the rest of the window to make then. The table copies a row
// painted ahead only where it was painted exactly as the table would paint it now (the same row,
// size, colours, scale, fonts, settings, date text, pills and selection); it paints every other
// row itself.

#include "CommitViews/HistoryRowDelegate.h"
#include "State/AppStateTypes.h"
#include "Theme/TextStyles.h"
#include "Theme/ViewTheme.h"

#include "History/CommitGraph.h"
#include "Preferences/PreferenceOptions.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

namespace brindlemoor {

class UserDefaults;

// Rows painted into images of their own, each with what it was painted for.
class HistoryRowStrips final {
public:
    struct Look {
        ViewColors colors;
        double devicePixelRatio = 1;
    };
    struct Row {
        HistoryRowItem item;
        int height = 0;
        bool selected = false;
        bool emphasized = false; // the selection of a table that has the focus
    };

    // Paints each row `width` wide with `delegate`'s settings, in this thread's fonts.
    [[nodiscard]] static std::shared_ptr<HistoryRowStrips> paint(const HistoryRowDelegate &delegate,
                                                                 std::vector<Row> rows, int width, const Look &look);

    // The row's image when it was painted exactly as `delegate` paints `item` into `size` now;
    // null otherwise. The GUI thread's.
    [[nodiscard]] const QImage *find(const HistoryRowDelegate &delegate, const HistoryRowItem &item, QSize size,
                                     const ViewColors &colors, double devicePixelRatio, bool selected,
                                     bool emphasized) const;

    [[nodiscard]] qsizetype count() const { return qsizetype(m_strips.size()); }
    // How many finds an image answered.
    [[nodiscard]] int copiedCount() const { return m_copied; }

private:
    struct Strip {
        Row row;
        QString dateText;
        QList<RefPill> pills;
        QImage image;
    };

    Look m_look;
    StyleFonts m_fonts;
    bool m_showGraph = true;
    CommitDateFormatOption m_dateFormat = CommitDateFormatOption::dotShort;
    int m_width = 0;
    std::vector<Strip> m_strips;
    mutable size_t m_nextFind = 0;
    mutable int m_copied = 0;
};

namespace HistoryRowsAhead {

// The size the history table last showed its first rows at.
inline const QString rowsSizeKey = QStringLiteral("BrindlemoorHistoryRowsSize");

// The rows a listing's first screenful shows, grouped as the history table groups them, from the
// top until `height` is filled; the first commit also selected, focused and not.
[[nodiscard]] std::vector<HistoryRowStrips::Row> screenfulRows(const std::vector<CommitGraphRow> &rows,
                                                                HistoryGroupBy groupBy, bool compactRows, int height);

// Reads what the launch's rows are painted for (the table's last size, the history's settings and
// the date format) on another thread. Nothing is painted where no table saved its size. A later
// call starts anew, with the rows offered since the last release.
void start(const UserDefaults &defaults);
// The launch's first rows, from the page's thread.
void offerRows(std::vector<CommitGraphRow> rows);
// The colours and scale the window paints in, once the application and its theme are made; the
// rows are painted once all three are there.
void offerLook(const HistoryRowStrips::Look &look);
// The rows once painted, until released; waits up to `wait` for rows being painted.
[[nodiscard]] std::shared_ptr<const HistoryRowStrips> painted(std::chrono::milliseconds wait = {});
// Lets the rows go, painted or not: the table has painted its own first rows.
void release();

} // namespace HistoryRowsAhead

} // namespace brindlemoor
