// The history rows: decorations as ordered pills, how many pills fit the room a row leaves, author
// monograms, the lanes a month header continues, and a history list painted with lanes, avatars and
// pills at its usual and its narrowest width.

#include "CommitViews/AuthorAvatar.h"
#include "CommitViews/HistoryRowDelegate.h"
#include "CommitViews/HistoryRowsAhead.h"
#include "CommitViews/RefPills.h"

#include "ScreenCapture.h"

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTimeZone>

#include <algorithm>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using PillKind = RefPill::Kind;

// Pills come out as head, local branch, tag, remote branch, whatever the order of the decorations.
// "HEAD -> main" yields two pills, "tag: " is stripped, and "origin/HEAD" yields none.
TEST(RefPills, OrderAndKinds)
{
    const QSet<QString> origin{QStringLiteral("origin")};
    EXPECT_EQ(RefPills::extract({QStringLiteral("HEAD -> main"), QStringLiteral("origin/main"), QStringLiteral("origin/HEAD"),
                                 QStringLiteral("tag: release-1")},
                                origin),
              (QList<RefPill>{{QStringLiteral("HEAD"), PillKind::head},
                              {QStringLiteral("main"), PillKind::localBranch},
                              {QStringLiteral("release-1"), PillKind::tag},
                              {QStringLiteral("origin/main"), PillKind::remoteBranch}}));
    // A slash alone does not make a remote branch: the part before it must be among the remote
    // names. "feature" is not, so this name stays a local branch and is not dropped as
    // "origin/HEAD" is.
    EXPECT_EQ(RefPills::extract({QStringLiteral("feature/HEAD")}, origin),
              (QList<RefPill>{{QStringLiteral("feature/HEAD"), PillKind::localBranch}}));
    // HEAD without an arrow, as git prints it when detached, gives the head pill and no branch
    // pill. The default remote names must cover "upstream".
    EXPECT_EQ(RefPills::extract({QStringLiteral("HEAD"), QStringLiteral("upstream/x")}, RefPills::defaultRemoteNames()),
              (QList<RefPill>{{QStringLiteral("HEAD"), PillKind::head}, {QStringLiteral("upstream/x"), PillKind::remoteBranch}}));
    EXPECT_EQ(RefPills::toolTip(RefPills::extract({QStringLiteral("a"), QStringLiteral("tag: t")}, origin)),
              QStringLiteral("a, t"));
}

// In these cases a whole label takes its measured width plus 15, so 40 becomes 55. A short label
// that lacks that room is left out, while a long one may be squeezed: 100 is shown in 70, but not
// in 50. No pill grows beyond 185.
TEST(RefPills, FitTheRoomLeft)
{
    // Labels are measured as their length in points here.
    const auto measure = [](const QString &label) { return static_cast<double>(label.size()); };
    const auto pills = [](std::initializer_list<int> widths) {
        QList<RefPill> list;
        for (const int width : widths)
            list.append({QString(width, QLatin1Char('x')), PillKind::localBranch});
        return list;
    };
    // The expected fit pairs each shown pill's index with its width, followed by a flag for the
    // ellipsis. With widths 20, 40 and 10 in a room of 100, the first takes 35 and the second
    // would take 55. That leaves 10, too little for the ellipsis that the third pill calls for, so
    // only the first is shown and the flag is set.
    struct Case {
        const char *name;
        QList<RefPill> pills;
        double available;
        RefPillFit fit;
    };
    const Case cases[] = {
        {"no room below 22, not even for the ellipsis", pills({5}), 21.9, {}},
        {"a long label is squeezed to the room", pills({100}), 70, {{{0, 70}}, false}},
        {"a long label with too little room is left out", pills({100}), 50, {{}, true}},
        {"a short label is shown whole", pills({40}), 55, {{{0, 55}}, false}},
        {"a short label is never squeezed", pills({40}), 54, {{}, true}},
        {"a long label is capped at 185", pills({300}), 400, {{{0, 185}}, false}},
        {"room is kept for the ellipsis while more follow", pills({20, 40, 10}), 100, {{{0, 35}}, true}},
        {"all fit", pills({10, 10}), 100, {{{0, 25}, {1, 25}}, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RefPills::fit(c.pills, c.available, measure), c.fit) << c.name;
}

// Pill space is the row's width less the two given widths, the author's width and a fixed 65. At
// width 0 that is 420 - 198 = 222. At 600 the author's 300 counts as only 155, leaving 600 - 303 =
// 297, so a long name cannot eat up the pills' room.
TEST(HistoryRows, PillSpaceAndContinuingLanes)
{
    // A cell not yet sized by its table computes with 420 points.
    EXPECT_EQ(HistoryRowDelegate::pillSpace(0, 50, 60, 23), 420 - (60 + 50 + 23 + 65));
    EXPECT_EQ(HistoryRowDelegate::pillSpace(600, 300, 60, 23), 600 - (60 + 155 + 23 + 65)) << "the author is capped";

    CommitGraphRow next;
    // The first number of an edge gives the lane and the third the value paired with it. Passing
    // edges are taken before incoming ones and the first entry for a lane wins: lane 2 keeps 7,
    // and the incoming {2, 2, 9} adds nothing. The order is that of discovery, not of lane number.
    next.passingEdges = {{2, 1, 7}, {0, 0, 3}};
    next.incomingEdges = {{2, 2, 9}, {1, 1, 4}};
    EXPECT_EQ(HistoryMonthHeader::continuityLanes(&next),
              (std::vector<std::pair<qint64, qint64>>{{2, 7}, {0, 3}, {1, 4}}));
    // A header with no row after it has no lanes to continue.
    EXPECT_TRUE(HistoryMonthHeader::continuityLanes(nullptr).empty());
}

TEST(AuthorAvatar, Initials)
{
    // Two words give their first letters, and a single word gives its first two. One surname
    // before a comma is put after the given name, so "Doe, John" is JD, but a surname of several
    // words supplies both letters itself: "van der Berg, Jan" is VB. Dots and underscores part
    // words, a parenthesised part is skipped, and blank names give "?". A combining accent stays
    // with its letter and does not count as one.
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("?")},
        {QStringLiteral("  \n"), QStringLiteral("?")},
        {QStringLiteral("Ada Lovelace"), QStringLiteral("AL")},
        {QStringLiteral("ada"), QStringLiteral("AD")},
        {QStringLiteral("Doe, John"), QStringLiteral("JD")},
        {QStringLiteral("van der Berg, Jan"), QStringLiteral("VB")},
        {QStringLiteral("john.doe"), QStringLiteral("JD")},
        {QStringLiteral("jane_doe"), QStringLiteral("JD")},
        {QStringLiteral("Jane (Work) Smith"), QStringLiteral("JS")},
        {QStringLiteral("Doe,"), QStringLiteral("DO")},
        {QStringLiteral("Zoë"), QStringLiteral("ZO")},
        {QStringLiteral("e\u0301mile"), QStringLiteral("E\u0301M")},
    };
    for (const auto &[name, initials] : cases)
        EXPECT_EQ(AuthorAvatar::initials(name), initials) << name.toStdString();
    // An empty name falls back to a label without a name, not to "Avatar of" with nothing after
    // it.
    EXPECT_EQ(AuthorAvatar::accessibleLabel(QString()), QStringLiteral("Author avatar"));
    EXPECT_EQ(AuthorAvatar::accessibleLabel(QStringLiteral("Ada")), QStringLiteral("Avatar of Ada"));
}

// The initials stand centred in the circle, painted alike each time, whichever were painted before.
TEST(AuthorAvatar, PaintsInitialsCentred)
{
    const ViewColors colors = ViewColors::from(QPalette(Qt::white));
    // Each call paints on a fresh white image, so two results can be compared pixel for pixel.
    const auto painted = [&](const QString &initials, const QRectF &rect) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        AuthorAvatar::paint(painter, rect, initials, colors);
        return image;
    };
    // One circle lies on whole pixels and the other at a fractional position, where rounding of
    // the text's place could push it off centre.
    for (const QRectF &rect : {QRectF(4, 4, 22, 22), QRectF(6.5, 3.25, 28, 28)}) {
        for (const QString &initials : {QStringLiteral("AL"), QStringLiteral("W"), QStringLiteral("E\u0301M")}) {
            const QImage first = painted(initials, rect);
            // The ink's columns: darker than the circle's fill.
            int left = first.width(), right = -1;
            for (int y = 0; y < first.height(); ++y)
                for (int x = 0; x < first.width(); ++x)
                    if (qGray(first.pixel(x, y)) < 150) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            // This must come before the centre check. With no ink found, left stays 40 and right
            // stays -1, whose middle is 20, and that would pass for the second circle, centred at
            // 20.5.
            ASSERT_GE(right, left) << initials.toStdString();
            // The 1 is added because right is the index of the last inked column, not its far
            // edge. Ink in columns 10 to 19 has its middle at 15, the centre of the first circle.
            EXPECT_NEAR((left + right + 1) / 2.0, rect.center().x(), 1.5) << initials.toStdString();
            // Painting other initials between the first image and its repeat below would reveal
            // anything carried over from one paint to the next.
            EXPECT_EQ(painted(QStringLiteral("ZQ"), rect), painted(QStringLiteral("ZQ"), rect));
            EXPECT_EQ(painted(initials, rect), first) << initials.toStdString();
        }
    }
}

// A small history: a merge of a feature branch, tags, remote and local branches, a long name.
QStandardItemModel *historyModel(QObject *parent)
{
    // The parent owns the model, and the model owns its rows, so callers delete nothing.
    auto *model = new QStandardItemModel(parent);
    // One engine lays out the whole history, so commits must be appended from newest to oldest:
    // the lanes of a row depend on the rows before it.
    CommitGraphLayoutEngine engine;
    QDateTime date(QDate(2024, 5, 20), QTime(9, 30), Qt::UTC);
    const auto add = [&](const HistoryRowItem &item) {
        auto *row = new QStandardItem;
        row->setData(QVariant::fromValue(item), HistoryRowDelegate::itemRole);
        model->appendRow(row);
    };
    const auto commit = [&](const QString &oid, QStringList parents, const QString &author, const QString &subject,
                            QStringList decorations) {
        CommitRecord record;
        // Short ids are padded with zeros to the 40 characters of a full one, so "a1" has the
        // short form "a100000". Parents are padded in the same way below; otherwise they would
        // match no commit and the lanes would not join.
        record.oid = oid.leftJustified(40, QLatin1Char('0'));
        record.shortOID = record.oid.left(7);
        for (QString &parentOID : parents)
            parentOID = parentOID.leftJustified(40, QLatin1Char('0'));
        record.parentOIDs = parents;
        record.authorName = author;
        record.authorDate = date;
        // Each commit is 90 minutes older than the one before: 9:30, 8:00, 6:30 and 5:00 on the
        // same day.
        date = date.addSecs(-5400);
        record.subject = subject;
        record.decorations = decorations;
        return engine.append(record);
    };
    add(HistoryMonthHeader{QStringLiteral("May 2024"), {}});
    add(commit(QStringLiteral("a1"), {QStringLiteral("b2"), QStringLiteral("c3")}, QStringLiteral("Ada Lovelace"),
               QStringLiteral("Merge branch 'feature/very-long-branch-name-for-layout' into main"),
               {QStringLiteral("HEAD -> main"), QStringLiteral("origin/main"), QStringLiteral("origin/HEAD"),
                QStringLiteral("tag: v2.0.0")}));
    // The merge's second parent is listed before its first, so both lines run side by side until
    // they meet in d4.
    add(commit(QStringLiteral("c3"), {QStringLiteral("d4")}, QStringLiteral("Grace Hopper"),
               QStringLiteral("Teach the parser & the printer about nested lists"),
               {QStringLiteral("feature/very-long-branch-name-for-layout"), QStringLiteral("origin/feature/x"),
                QStringLiteral("tag: beta-1"), QStringLiteral("tag: beta-2")}));
    add(commit(QStringLiteral("b2"), {QStringLiteral("d4")}, QStringLiteral("Doe, John"),
               QStringLiteral("Fix the off-by-one in the pager"), {}));
    // This commit is laid out before its row is added, because the month header above it needs its
    // edges to carry the lanes through.
    const CommitGraphRow fourth = commit(QStringLiteral("d4"), {QStringLiteral("e5")},
                                         QStringLiteral("An Author With A Very Long Name Indeed"),
                                         QStringLiteral("Start"), {QStringLiteral("tag: v1.0.0")});
    add(HistoryMonthHeader{QStringLiteral("April 2024"), HistoryMonthHeader::continuityLanes(&fourth)});
    add(fourth);
    return model;
}

TEST(HistoryRows, RenderWithLanesAndPills)
{
    QListView view;
    // The model is made a child of the view and goes away with it.
    view.setModel(historyModel(&view));
    auto *delegate = new HistoryRowDelegate(&view);
    delegate->setDateFormat(CommitDateFormatOption::isoDate);
    // Without this name the delegate could not be relied on to tell "origin/main" from a local
    // branch, which the accessible text below depends on.
    delegate->setRemoteNames({QStringLiteral("origin")});
    view.setItemDelegate(delegate);
    view.setFrameShape(QFrame::NoFrame);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    // Row 0 is a month header, so row 3 is the third commit, b2, which has no pills; the captures
    // show it selected.
    view.setCurrentIndex(view.model()->index(3, 0));
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("history-rows"), QSize(760, 280)).size(), 2);
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("history-rows"), QSize(360, 280)).size(), 2);
    // The same view is captured again without its graph, after both widths have been painted with
    // it.
    delegate->setShowGraph(false);
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("history-rows-no-graph"), QSize(760, 280)).size(), 2);

    // Row 1 is the merge commit. On a header row std::get would throw, as the item holds the other
    // alternative.
    const CommitGraphRow row =
        std::get<CommitGraphRow>(view.model()->index(1, 0).data(HistoryRowDelegate::itemRole).value<HistoryRowItem>());
    // The pills are read out in the order they are drawn, after subject, author, date and short
    // id, and "origin/HEAD" is left out here too.
    EXPECT_EQ(delegate->accessibleText(row),
              QStringLiteral("Merge branch 'feature/very-long-branch-name-for-layout' into main, Ada Lovelace, "
                             "2024-05-20, a100000, HEAD, main, v2.0.0, origin/main"));
}

// Rows painted ahead at twice the scale are copied pixel for pixel where the table would paint
// them, one below the other from any whole-pixel top, the selected row among them.
TEST(HistoryRows, RowsPaintedAheadAtTwiceTheScaleAreThePixelsOfTheirPaint)
{
    QListView view;
    QStandardItemModel *model = historyModel(&view);
    HistoryRowDelegate delegate;
    delegate.setDateFormat(CommitDateFormatOption::isoDate);
    const ViewColors colors = ViewColors::from(view.palette());
    // An odd width gives 1034 device pixels at twice the scale, so columns are checked beyond
    // round sizes.
    const int width = 517;
    std::vector<HistoryRowStrips::Row> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto item = model->index(row, 0).data(HistoryRowDelegate::itemRole).value<HistoryRowItem>();
        const bool header = std::holds_alternative<HistoryMonthHeader>(item);
        // A header is 24 high and a commit 46. The last two values mark row 1 as selected and as
        // emphasized, the look of a selection with focus.
        rows.push_back({item, header ? 24 : 46, row == 1, row == 1});
    }
    const std::shared_ptr<HistoryRowStrips> ahead = HistoryRowStrips::paint(delegate, rows, width, {colors, 2});
    // Paints the whole list through the delegate, with the given strips or, for null, with none.
    // The six rows take 2 × 24 + 4 × 46 = 232 points, so from a top of 3 they end at 235, well
    // inside the 400 of the image.
    const auto painted = [&](std::shared_ptr<const HistoryRowStrips> strips) {
        delegate.setRowsAhead(std::move(strips));
        QImage image(QSize(width, 400) * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Starting at 3 puts the rows away from the image's edge, so a copy that ignored the row's
        // top would show.
        int top = 3;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStyleOptionViewItem option;
            option.initFrom(&view);
            option.rect = QRect(0, top, width, rows[size_t(row)].height);
            // The state taken from the view is replaced as a whole: only the selection remains,
            // without the active flag of a focused view.
            option.state = rows[size_t(row)].selected ? QStyle::State_Selected : QStyle::State_None;
            option.widget = nullptr;
            delegate.paint(&painter, option, model->index(row, 0));
            top += option.rect.height();
        }
        // The strips are taken off again, so that later painting with this shared delegate does
        // not draw from them.
        delegate.setRowsAhead(nullptr);
        return image;
    };
    // The reference image, painted without strips, against which both copied versions are held.
    const QImage own = painted(nullptr);
    // Without a widget the selection is painted as an unfocused one.
    const std::shared_ptr<HistoryRowStrips> unfocused = [&] {
        // The shared rows are changed in place. The first strips were painted before this and keep
        // their emphasized row, and the painting above reads only height and selection.
        for (HistoryRowStrips::Row &row : rows)
            row.emphasized = false;
        return HistoryRowStrips::paint(delegate, rows, width, {colors, 2});
    }();
    EXPECT_EQ(painted(unfocused), own);
    // Equal pixels alone would also result if the delegate had ignored the strips, so the count
    // proves that all six rows were copied.
    EXPECT_EQ(unfocused->copiedCount(), model->rowCount());
    EXPECT_EQ(painted(ahead), own) << "the focused selection's row is painted by the delegate";
    // Row 1 was prepared with the focused look but is asked for without it, so its strip must be
    // passed over and five rows are copied.
    EXPECT_EQ(ahead->copiedCount(), model->rowCount() - 1);
}

} // namespace
} // namespace brindlemoor
