// The painted pull-request rows and their model: the spoken text of a row with and without its draft
// mark and badge, the update time in named relative words, a title cut after two lines, short authors
// drawn whole beside a shortened branch pair, rows matched by id across a further page and a summary
// that lands, the load-more row that cannot be selected, and a list of long rows rendered to the
// screens folder.

#include "Hosting/PullRequestRow.h"
#include "Hosting/PullRequestBadges.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include "QStringPrinter.h"
#include "ScreenCapture.h"

#include <QApplication>
#include <QListView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// A fixed clock at noon UTC that the tests hand to the rows, so that "2 hours ago" stays true
// whatever the day of the run. Being midday, offsets of under twelve hours stay within the same
// date.
const QDateTime rowTestNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());

// Each field follows from the number, so number 12 gives the id "gh-12" and the branch "topic-12",
// and an empty title becomes "Change 12". The update time lies two hours before rowTestNow, which
// is where the "2 hours ago" in the expected texts comes from.
PullRequestItem rowTestItem(int number, const QString &title = {}, bool draft = false)
{
    PullRequestItem item;
    item.id = QStringLiteral("gh-%1").arg(number);
    item.number = number;
    item.title = title.isEmpty() ? QStringLiteral("Change %1").arg(number) : title;
    item.author = QStringLiteral("octocat");
    item.sourceBranch = QStringLiteral("topic-%1").arg(number);
    item.targetBranch = QStringLiteral("main");
    item.updatedAt = rowTestNow.addSecs(-2 * 3600);
    item.url = QStringLiteral("https://github.example/octo/app/pull/%1").arg(number);
    item.isDraft = draft;
    return item;
}

// The names count up from the size of the list before each append, so two states give "build 0"
// and "build 1". An empty list makes a summary that exists but holds no checks, which the rows
// must treat like no summary at all.
CIStatusSummary rowTestChecks(std::initializer_list<CICheckState> states)
{
    QList<CICheck> checks;
    for (const CICheckState state : states)
        checks.append(CICheck{QStringLiteral("build %1").arg(checks.size()), state, std::nullopt, std::nullopt});
    return CIStatusSummary(checks);
}

TEST(PullRequestRows, SpokenTextNamesEverythingTheRowShows)
{
    // One success and one failure together read "Checks failed", so a single failed check decides
    // the badge. The draft mark comes between title and author, and is left out without leaving an
    // empty piece between the commas.
    const PullRequestRow draft{rowTestItem(12, QStringLiteral("Add login page"), true),
                               rowTestChecks({CICheckState::success, CICheckState::failure})};
    EXPECT_EQ(draft.accessibleText(rowTestNow),
              QStringLiteral("#12, Add login page, DRAFT, octocat, topic-12 → main, Checks failed, 2 hours ago"));
    // Without a summary, or with one that has no checks, there is no badge, but the time stays.
    const PullRequestRow plain{rowTestItem(3), std::nullopt};
    EXPECT_EQ(plain.badgeState(), std::nullopt);
    EXPECT_EQ(plain.accessibleText(rowTestNow), QStringLiteral("#3, Change 3, octocat, topic-3 → main, 2 hours ago"));
    const PullRequestRow empty{rowTestItem(4), rowTestChecks({})};
    EXPECT_EQ(empty.badgeState(), std::nullopt);
    EXPECT_TRUE(empty.accessibleText(rowTestNow).endsWith(QStringLiteral("main, 2 hours ago")));
}

// The rows' update times and the comment cards' dates.
TEST(PullRequestRows, UpdateTimesReadInNamedRelativeWords)
{
    // The words follow elapsed time rather than the calendar: 23 hours before noon is 13:00 on the
    // previous day and still reads "23 hours ago", while 26 hours reads "yesterday". Larger units
    // are cut down, not rounded: 20 days are 2.9 weeks and read "2 weeks ago", and 200 days read
    // "6 months ago".
    const std::pair<qint64, const char *> cases[] = {
        {0, "now"},
        {-1, "1 second ago"},
        {-45, "45 seconds ago"},
        {-60, "1 minute ago"},
        {-59 * 60, "59 minutes ago"},
        {-3600, "1 hour ago"},
        {-23 * 3600, "23 hours ago"},
        {-26 * 3600, "yesterday"},
        {-3 * 86400, "3 days ago"},
        {-8 * 86400, "last week"},
        {-20 * 86400, "2 weeks ago"},
        {-40 * 86400, "last month"},
        {-200 * 86400, "6 months ago"},
        {-400 * 86400, "last year"},
        {-800 * 86400, "2 years ago"},
        {2 * 3600, "in 2 hours"},
        {30 * 3600, "tomorrow"},
        {2 * 86400, "in 2 days"},
        {9 * 86400, "next week"},
    };
    for (const auto &[offset, text] : cases)
        EXPECT_EQ(namedRelativeDate(rowTestNow.addSecs(offset), rowTestNow), QString::fromUtf8(text)) << offset;
}

TEST(PullRequestRows, ALongTitleIsCutAfterTheSecondLine)
{
    const PullRequestRow shortTitle{rowTestItem(1, QStringLiteral("Fix")), std::nullopt};
    EXPECT_EQ(shortTitle.titleLines(420, rowTestNow), QStringList{QStringLiteral("Fix")});
    // Seventy characters five times over make 350, more than two lines of a 420 pixel row can
    // hold, so the cut has to happen.
    const QString words = QStringLiteral("Refactor the transport layer so that every request shares one session ").repeated(5);
    const PullRequestRow longTitle{rowTestItem(2, words, true), std::nullopt};
    const QStringList lines = longTitle.titleLines(420, rowTestNow);
    ASSERT_EQ(lines.size(), 2);
    // The first line must be an untouched beginning of the title. Only the second line, which
    // takes what is left, may end in the ellipsis.
    EXPECT_TRUE(words.startsWith(lines.at(0)));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("…")));
    // The height has to grow with the number of title lines at the same width, or the second line
    // would be painted over what stands below it.
    EXPECT_GT(longTitle.height(420, rowTestNow), shortTitle.height(420, rowTestNow));
    // A wider row never takes more lines than a narrower one.
    EXPECT_LE(longTitle.titleLines(1200, rowTestNow).size(), 2);
}

// Keeps what a row paints as text, in order, as the engine receives it.
class PaintedTexts final : public QPaintDevice {
public:
    explicit PaintedTexts(QSize size) : m_size(size) {}
    // QPaintDevice declares this method const but wants a pointer the painter can write through,
    // which is why m_engine is mutable.
    [[nodiscard]] QPaintEngine *paintEngine() const override { return &m_engine; }
    [[nodiscard]] const QStringList &texts() const { return m_engine.texts; }

protected:
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override
    {
        // The painter and the font metrics ask the device for these values. A fixed 96 dpi and a
        // pixel ratio of 1 keep text widths independent of the screen the test runs on.
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale to get the fractional pixel ratio, so
            // returning the scale itself means exactly 1. A plain 1 here would be read as a ratio
            // close to zero.
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    // An engine that draws nothing and records text. It claims all features so that the painter
    // hands its calls over directly instead of emulating them, and begin must return true or the
    // painter would not become active. The empty overrides are there because the base class leaves
    // them pure virtual.
    struct Engine final : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        // The text arrives after the row has done its shortening, so an author that was cut shows
        // up here with its ellipsis and no longer equals the login.
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts.append(item.text()); }
        [[nodiscard]] Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    QSize m_size;
    mutable Engine m_engine;
};

TEST(PullRequestRows, AuthorsAreDrawnWholeAndOnlyTheBranchPairGivesWay)
{
    const QString longBranch = QStringLiteral("wip/settings-pages-that-go-on-and-on-for-a-long-while");
    // Short logins, whose rounded advance is nearest their real width, and narrow rows.
    for (const int width : {300, 420})
        for (const QString &login : {QStringLiteral("l"), QStringLiteral("li"), QStringLiteral("lin"),
                                     QStringLiteral("W"), QStringLiteral("mw"), QStringLiteral("ijk")}) {
        PullRequestItem item = rowTestItem(5);
        item.author = login;
        item.sourceBranch = longBranch;
        const PullRequestRow row{item, std::nullopt};
        // The height is asked for at the same width the row is painted in, since the number of
        // title lines depends on it.
        const QSize size(width, row.height(width, rowTestNow));
        PaintedTexts device(size);
        {
            // The inner block ends the painter before the texts are read and before the device it
            // paints on goes away.
            QPainter painter(&device);
            row.paint(painter, QRect(QPoint(), size), ViewColors::from(QApplication::palette()), rowTestNow);
        }
        const QStringList &texts = device.texts();
        // The list is searched for an entry equal to the whole login, not for a part of one, so
        // "l" is not found merely because a branch name contains that letter.
        EXPECT_TRUE(texts.contains(login)) << login.toStdString() << " at " << width << ": " << texts.join(u'|').toStdString();
        // The branch pair is shortened in the middle and keeps both ends.
        const auto branches = std::find_if(texts.begin(), texts.end(),
                                           [](const QString &text) { return text.endsWith(QStringLiteral("→ main")); });
        ASSERT_NE(branches, texts.end()) << texts.join(u'|').toStdString();
        EXPECT_TRUE(branches->startsWith(QStringLiteral("wip/")));
        EXPECT_TRUE(branches->contains(QStringLiteral("…"))) << "a long pair gives way at " << width;
    }
}

TEST(PullRequestRows, ModelKeepsRowsByIdAndItsLoadMoreRowCannotBeSelected)
{
    PullRequestListModel model;
    model.setNow(rowTestNow);
    // The arguments are the items, the summaries by id, and whether more pages follow. Two items
    // with more to come make three rows, the load-more row being the last, at index 2.
    model.setContent({rowTestItem(1), rowTestItem(2)}, {}, true);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.isLoadMoreRow(2));
    EXPECT_TRUE(model.index(2).data(PullRequestListModel::LoadMoreRole).toBool());
    EXPECT_FALSE(model.flags(model.index(2)).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(model.flags(model.index(0)).testFlag(Qt::ItemIsSelectable));
    EXPECT_EQ(model.index(1).data(PullRequestListModel::IdRole).toString(), QStringLiteral("gh-2"));

    // The spies are made after the first fill, so the reset or insertion that it causes is not
    // counted below.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A further page and the last one: the rows shown stay, the new ones come after them.
    model.setContent({rowTestItem(1), rowTestItem(2), rowTestItem(3)}, {}, false);
    EXPECT_EQ(resets.size(), 0);
    // The count stays at 3 although the content changed: gh-3 takes the place of the load-more
    // row, which is why the row's kind and its id are checked as well.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_FALSE(model.isLoadMoreRow(2));
    EXPECT_EQ(model.rowOf(QStringLiteral("gh-3")), 2);
    // A summary that lands repaints its row alone.
    changed.clear();
    model.setContent({rowTestItem(1), rowTestItem(2), rowTestItem(3)},
                     {{QStringLiteral("gh-2"), rowTestChecks({CICheckState::pending})}}, false);
    // Exactly one signal, for row 1, shows that the summary was matched by its id and that the
    // other rows were not announced as changed.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.rowAt(1)->badgeState(), CICheckState::pending);
    EXPECT_TRUE(model.index(1).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("Checks running")));
    // Another first page is another list.
    model.setContent({rowTestItem(9)}, {}, false);
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    // The insertion was counted when the further page arrived, which shows that it came in as new
    // rows instead of through a reset.
    EXPECT_GE(inserted.size(), 1);
}

TEST(PullRequestRows, ListOfLongRowsRendersInBothAppearances)
{
    const QString longTitle =
        QStringLiteral("Replace the hand-written retry loop of the hosting transport with one shared policy that every provider uses");
    PullRequestItem longBranches = rowTestItem(4821, longTitle, true);
    longBranches.sourceBranch = QStringLiteral("feature/very-long-branch-name-that-keeps-going-and-going-for-ever");
    longBranches.targetBranch = QStringLiteral("release/2026-spring-maintenance");
    longBranches.author = QStringLiteral("a-contributor-with-a-rather-long-handle");
    PullRequestItem old = rowTestItem(7);
    // This model is given no clock with setNow, so the old row takes its age from the current time
    // and not from rowTestNow.
    old.updatedAt = QDateTime::currentDateTimeUtc().addDays(-400);
    PullRequestListModel model;
    model.setContent({rowTestItem(1, QStringLiteral("Fix typo in README")), longBranches, old, rowTestItem(12)},
                     {{QStringLiteral("gh-1"), rowTestChecks({CICheckState::success})},
                      {QStringLiteral("gh-4821"), rowTestChecks({CICheckState::failure})},
                      {QStringLiteral("gh-7"), rowTestChecks({CICheckState::neutral})},
                      {QStringLiteral("gh-12"), rowTestChecks({CICheckState::pending})}},
                     false);
    // The list is declared after the model, so it is destroyed first and never outlives the model
    // it shows.
    QListView list;
    fillWithCanvas(list);
    list.setModel(&model);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted.
    list.setItemDelegate(new PullRequestRowDelegate(&list));
    list.setFrameShape(QFrame::NoFrame);
    list.setCurrentIndex(model.index(1));
    EXPECT_EQ(test::saveScreens(list, QStringLiteral("pull-request-rows"), QSize(420, 360)).size(), 2);
    EXPECT_EQ(test::saveScreens(list, QStringLiteral("pull-request-rows"), QSize(300, 360)).size(), 2);
    // At the narrowest list the long row still draws its title in two lines at most, and its height
    // holds them.
    const PullRequestRow row = *model.rowAt(1);
    EXPECT_EQ(row.titleLines(300, model.now()).size(), 2);
    // The list was last captured at a width of 300, so its rows are compared with the height for
    // that width. One pixel less is allowed.
    EXPECT_GE(list.visualRect(model.index(1)).height(), row.height(300, model.now()) - 1);
}

} // namespace
} // namespace brindlemoor
