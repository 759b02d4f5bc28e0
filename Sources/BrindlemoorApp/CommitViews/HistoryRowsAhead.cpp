/*
 * Paints the first screenful of history rows on a background thread while the window is still
 * opening, so that the table can copy finished images. The work needs three inputs that arrive in
 * any order: the stored frame read by start(), the commits from offerRows() and the look from
 * offerLook(). Whichever comes last starts the painting, and painted() waits for the result for a
 * limited time. All of them share one state behind a mutex, and a generation number keeps late
 * work of an earlier start out. HistoryRowStrips holds the images and hands one out only if the
 * row would look the same now.
 */
#include "CommitViews/HistoryRowsAhead.h"

#include "Models/HistoryListModel.h"
#include "Platform/UserDefaults.h"
#include "Preferences/AppPreferencesPersistence.h"
#include "State/StoredViewSettings.h"
#include "Support/EngineCall.h"
#include "Support/OpeningTrace.h"
#include "Theme/RowMetrics.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace brindlemoor {

namespace {

StyleFonts currentStyleFonts()
{
    return {QGuiApplication::font(), QFontDatabase::systemFont(QFontDatabase::FixedFont)};
}

} // namespace

// The look, fonts and settings are recorded before the early return, so the result is a valid
// object even when it holds no strips. find() then simply matches nothing.
std::shared_ptr<HistoryRowStrips> HistoryRowStrips::paint(const HistoryRowDelegate &delegate, std::vector<Row> rows,
                                                          int width, const Look &look)
{
    auto strips = std::make_shared<HistoryRowStrips>();
    strips->m_look = look;
    strips->m_fonts = currentStyleFonts();
    strips->m_showGraph = delegate.showGraph();
    strips->m_dateFormat = delegate.dateFormat();
    strips->m_width = width;
    // A see-through background would show what lies under the row, which the table paints first.
    if (look.colors.canvas.alpha() != 255 || width <= 0)
        return strips;
    strips->m_strips.reserve(rows.size());
    for (Row &row : rows) {
        Strip strip;
        if (const auto *commit = std::get_if<CommitGraphRow>(&row.item)) {
            strip.dateText = delegate.dateLabel(commit->commit);
            strip.pills = delegate.pills(*commit);
        }
        // The row fills its whole rectangle: without an alpha channel the table copies it into the
        // window's opaque buffer rather than blend each pixel.
        strip.image = QImage(QSize(width, row.height) * look.devicePixelRatio, QImage::Format_RGB32);
        strip.image.setDevicePixelRatio(look.devicePixelRatio);
        {
            // The inner scope ends the painter before the image is moved, as a paint device must
            // not go away under an active painter.
            QPainter painter(&strip.image);
            delegate.paintItem(painter, QRectF(0, 0, width, row.height), &row.item, look.colors, row.selected,
                               row.emphasized);
        }
        // Moved last, since the commit pointer and the painting above read the item inside this
        // row.
        strip.row = std::move(row);
        strips->m_strips.push_back(std::move(strip));
    }
    return strips;
}

// Cheap checks that hold for all strips come first, then the search, then the checks that cost a
// label, the pills or a font lookup. The returned pointer is valid as long as these strips live.
const QImage *HistoryRowStrips::find(const HistoryRowDelegate &delegate, const HistoryRowItem &item, QSize size,
                                     const ViewColors &colors, double devicePixelRatio, bool selected,
                                     bool emphasized) const
{
    if (size.width() != m_width || devicePixelRatio != m_look.devicePixelRatio || !(colors == m_look.colors) ||
        delegate.showGraph() != m_showGraph || delegate.dateFormat() != m_dateFormat)
        return nullptr;
    // The table paints its rows in the order they were painted here: the search starts after the
    // last one found.
    const size_t count = m_strips.size();
    for (size_t step = 0; step < count; ++step) {
        // The search wraps round, so each strip is tried once: with 5 strips and a start at 3 the
        // order is 3, 4, 0, 1, 2. Without strips the loop body never runs, and there is no
        // division by zero.
        const size_t at = (m_nextFind + step) % count;
        const Strip &strip = m_strips[at];
        if (strip.row.height != size.height() || strip.row.selected != selected || strip.row.emphasized != emphasized ||
            strip.row.item != item)
            continue;
        m_nextFind = at + 1;
        if (const auto *commit = std::get_if<CommitGraphRow>(&item)) {
            // An equal commit can still look different, as a relative date moves on and the
            // delegate's remote names may not be those used for painting. The search ends here,
            // and the caller paints the row itself.
            if (delegate.dateLabel(commit->commit) != strip.dateText || delegate.pills(*commit) != strip.pills)
                return nullptr;
        }
        // The fonts last: the desktop's fonts can change while the window runs.
        if (!(currentStyleFonts() == m_fonts))
            return nullptr;
        ++m_copied;
        return &strip.image;
    }
    return nullptr;
}

namespace HistoryRowsAhead {

namespace {

struct Frame {
    QSize size;
    HistoryGroupBy groupBy = HistoryGroupBy::month;
    bool compactRows = false;
    bool showGraph = true;
    CommitDateFormatOption dateFormat = CommitDateFormatOption::dotShort;
};

// Everything here is read and written with the mutex held. The three optionals are the inputs
// still awaited or ready, and an empty one holds the painting back.
struct Launch {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Frame> frame;
    std::optional<std::vector<CommitGraphRow>> rows;
    std::optional<HistoryRowStrips::Look> look;
    // Each start begins anew; the work of an earlier one that ends late is dropped.
    int generation = 0;
    // Set once the painting is handed to the pool, so that a further offer cannot start it twice.
    bool started = false;
    bool released = false;
    std::shared_ptr<const HistoryRowStrips> painted;
};

Launch &launch()
{
    static Launch instance;
    return instance;
}

std::shared_ptr<HistoryRowStrips> paintLaunchRows(const Frame &frame, const std::vector<CommitGraphRow> &rows,
                                                  const HistoryRowStrips::Look &look)
{
    // This delegate belongs to the background task alone and is not shared with the table. It
    // keeps the default remote names and the system clock, and find() turns down rows for which
    // the table's delegate has other labels or pills.
    HistoryRowDelegate delegate;
    delegate.setShowGraph(frame.showGraph);
    delegate.setDateFormat(frame.dateFormat);
    std::shared_ptr<HistoryRowStrips> strips = HistoryRowStrips::paint(
        delegate, screenfulRows(rows, frame.groupBy, frame.compactRows, frame.size.height()), frame.size.width(), look);
    OpeningTrace::mark("history: rows painted ahead");
    return strips;
}

// With the lock held.
void paintOnceAllAreThere(Launch &state)
{
    if (state.started || state.released || !state.frame || !state.rows || !state.look)
        return;
    state.started = true;
    // The task gets its own frame, rows and look, so it paints without the lock and nobody
    // offering or releasing has to wait for it. The lock is taken again only to store the result.
    EngineCall::startUpkeep(EngineCall::UpkeepPool::background,
                            [frame = *state.frame, rows = std::move(*state.rows), look = *state.look,
                             generation = state.generation](const CancellationToken &) {
                                std::shared_ptr<HistoryRowStrips> strips = paintLaunchRows(frame, rows, look);
                                Launch &painted = launch();
                                {
                                    const std::lock_guard lock(painted.mutex);
                                    // A newer start has reset the state meanwhile, so this result
                                    // is dropped and those waiting for the newer one are not
                                    // woken.
                                    if (painted.generation != generation)
                                        return;
                                    if (!painted.released)
                                        painted.painted = std::move(strips);
                                }
                                painted.done.notify_all();
                            });
    // The moved-from list still counts as present in the optional. Emptying it makes a later start
    // wait for newly offered rows, while the look stays for reuse.
    state.rows.reset();
}

} // namespace

// Rows are added until their heights reach the given height, so the last may be cut off by the
// lower edge. With headers of 30, commits of 44 and a height of 100, one header and two commits
// fill 118. A height of 0 or less gives no rows.
std::vector<HistoryRowStrips::Row> screenfulRows(const std::vector<CommitGraphRow> &rows, HistoryGroupBy groupBy,
                                                  bool compactRows, int height)
{
    const RowMetrics::HistoryRow &sizes = RowMetrics::history;
    const int commitHeight = compactRows ? sizes.compactCommitHeight : sizes.commitHeight;
    std::vector<HistoryRowStrips::Row> screenful;
    HistoryGrouping grouping(groupBy);
    int filled = 0;
    for (size_t i = 0; i < rows.size() && filled < height; ++i) {
        // The grouping is asked about each commit in list order and answers with a label where a
        // group begins. The header goes before that commit and takes its lanes from it.
        if (std::optional<QString> label = grouping.begins(rows[i].commit.authorDate())) {
            HistoryMonthHeader header{std::move(*label), HistoryMonthHeader::continuityLanes(&rows[i])};
            screenful.push_back({HistoryRowItem(std::move(header)), sizes.headerHeight});
            filled += sizes.headerHeight;
            if (filled >= height)
                break;
        }
        screenful.push_back({HistoryRowItem(rows[i]), commitHeight});
        filled += commitHeight;
        // The listing selects its first commit, in a table with the focus or without.
        if (i == 0) {
            // These two are other looks of the row just added and take its place on screen, so
            // they do not count towards the filled height.
            screenful.push_back({HistoryRowItem(rows[i]), commitHeight, true, true});
            screenful.push_back({HistoryRowItem(rows[i]), commitHeight, true, false});
        }
    }
    return screenful;
}

// The reset happens at once under the lock, while the settings are read in the background. The
// task holds its own copy of the defaults and the generation it was started for.
void start(const UserDefaults &defaults)
{
    int generation = 0;
    {
        Launch &state = launch();
        const std::lock_guard lock(state.mutex);
        // Rows the page offered already are kept: it may start first.
        generation = ++state.generation;
        state.frame.reset();
        state.started = state.released = false;
        state.painted.reset();
    }
    EngineCall::startUpkeep(EngineCall::UpkeepPool::background, [defaults, generation](const CancellationToken &) {
        using namespace StoredViewSettings;
        Frame frame;
        frame.size = defaults.value(rowsSizeKey).toSize();
        // Without a stored size there is no width to paint for. The frame stays empty, nothing is
        // started, and painted() returns at once with null.
        if (frame.size.isEmpty())
            return;
        frame.groupBy = storedGroupBy(defaults).value_or(HistoryGroupBy::month);
        frame.compactRows = storedFlag(defaults, compactRowsKey).value_or(false);
        frame.showGraph = storedFlag(defaults, showGraphKey).value_or(true);
        frame.dateFormat = AppPreferencesPersistence(defaults).load().commitDateFormat;
        Launch &state = launch();
        const std::lock_guard lock(state.mutex);
        // Another start came while the settings were being read, and its own task will supply the
        // frame.
        if (state.generation != generation)
            return;
        state.frame = frame;
        paintOnceAllAreThere(state);
    });
}

// Rows that come after the painting has begun, or after release(), are ignored. Until then a later
// offer replaces an earlier one.
void offerRows(std::vector<CommitGraphRow> rows)
{
    Launch &state = launch();
    const std::lock_guard lock(state.mutex);
    if (state.started || state.released)
        return;
    state.rows = std::move(rows);
    paintOnceAllAreThere(state);
}

void offerLook(const HistoryRowStrips::Look &look)
{
    Launch &state = launch();
    const std::lock_guard lock(state.mutex);
    // Stored even when the painting has begun: the running task keeps the look it was given, and
    // this one serves the next start.
    state.look = look;
    paintOnceAllAreThere(state);
}

std::shared_ptr<const HistoryRowStrips> painted(std::chrono::milliseconds wait)
{
    Launch &state = launch();
    std::unique_lock lock(state.mutex);
    // Nobody waits for work that has not been started. Otherwise the wait ends with the result,
    // with release() or when the time is up, and the last two give null.
    state.done.wait_for(lock, wait, [&] { return !state.started || state.painted || state.released; });
    return state.painted;
}

// Drops this state's hold on the strips, while a delegate that was given them keeps them alive
// through its own pointer. The flag stays set until the next start(), so a task still painting
// discards its result.
void release()
{
    Launch &state = launch();
    {
        const std::lock_guard lock(state.mutex);
        state.released = true;
        state.frame.reset();
        state.rows.reset();
        state.painted.reset();
    }
    // Wakes any caller still waiting in painted(), which would otherwise sit out its full time.
    state.done.notify_all();
}

} // namespace HistoryRowsAhead

} // namespace brindlemoor
