// The history table's display rows: group labels by day, week and month across a year boundary, the
// load-more row, a further page appended under the last group or a new one, what makes the list
// rebuild, and where the selection goes after each kind of update.

#include "Models/HistoryListModel.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"

#include "State/StateTestSupport.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using RowKind = HistoryListRow::Kind;

// Makes a graph row whose grouping depends on the given date alone. The commit is changed through
// a record copied out of the row, so the new date takes effect when the record is assigned back.
CommitGraphRow commitOn(const QString &oid, const QDate &date)
{
    CommitGraphRow row = test::commitRow(oid);
    CommitRecord record = row.commit.toRecord();
    // Noon UTC falls on the same calendar day in zones from UTC-12 to just short of UTC+12, so the
    // expected group does not depend on where the test runs in that range.
    record.authorDate = QDateTime(date, QTime(12, 0), Qt::UTC);
    row.commit = record;
    return row;
}

// Tests change the state first and then call reloadHistoryUI(), which brings the model's rows up
// to date and reports whether it rebuilt them and which row to select.
class HistoryList : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = harness.make();
        model = std::make_unique<HistoryListModel>(*state);
        // With the end reached and no page loading there is no load-more row, so tests that do not
        // deal with paging see just headers and commits.
        state->history().historyReachedEnd = true;
    }

    // The rows as text: "# label" for a header, the id for a commit, "+" for the load-more row.
    [[nodiscard]] QStringList shown() const
    {
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            // The kind has to be known first, because commitAt() is dereferenced without a check
            // and a header or load-more row has no commit to give.
            switch (model->rowAt(row).kind) {
            case RowKind::monthHeader:
                rows.append(QStringLiteral("# ") + model->headerTitle(row));
                break;
            case RowKind::commit:
                rows.append(model->commitAt(row)->commit.oid());
                break;
            case RowKind::loadMore:
                rows.append(QStringLiteral("+"));
                break;
            }
        }
        return rows;
    }

    // Replaces the list in the state; the rows of the model are brought up to date by the next
    // reload.
    void load(const QList<CommitGraphRow> &rows) { state->history().historyRows = rows; }
    // Adds to the end in place, so the commits already shown remain the beginning of the list,
    // which is what the append path relies on.
    void append(const QList<CommitGraphRow> &rows)
    {
        state->history().historyRows.mutate([&](QList<CommitGraphRow> &list) { list.append(rows); });
    }

    // Members are destroyed in reverse order, so the model goes before the state it was built on,
    // and the state before the harness that made it.
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    std::unique_ptr<HistoryListModel> model;
};

TEST_F(HistoryList, GroupsAcrossAYearBoundary)
{
    // 2020-12-31 is a Thursday, so ISO week 53 of 2020 runs into January 2021.
    load({commitOn(QStringLiteral("a"), QDate(2021, 1, 4)), commitOn(QStringLiteral("b"), QDate(2021, 1, 2)),
          commitOn(QStringLiteral("c"), QDate(2021, 1, 1)), commitOn(QStringLiteral("d"), QDate(2020, 12, 31)),
          commitOn(QStringLiteral("e"), QDate(2020, 12, 31))});
    struct Case {
        HistoryGroupBy groupBy;
        QStringList rows;
    };
    // Day labels use the long date format of the default locale, so the expected text is made the
    // same way instead of being written out.
    const auto day = [](int y, int m, int d) { return QStringLiteral("# ") + QLocale().toString(QDate(y, m, d), QLocale::LongFormat); };
    // 4 January 2021 is a Monday and opens ISO week 1. The two days before it in the list, 2 and 1
    // January, still belong to week 53 of 2020, so they share a group with 31 December and carry
    // the year of the week, not of the calendar. By month, the same commits split between c and d.
    const Case cases[] = {
        {HistoryGroupBy::week,
         {QStringLiteral("# Week 1, 2021"), QStringLiteral("a"), QStringLiteral("# Week 53, 2020"), QStringLiteral("b"),
          QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}},
        {HistoryGroupBy::month,
         {QStringLiteral("# January 2021"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
          QStringLiteral("# December 2020"), QStringLiteral("d"), QStringLiteral("e")}},
        {HistoryGroupBy::day,
         {day(2021, 1, 4), QStringLiteral("a"), day(2021, 1, 2), QStringLiteral("b"), day(2021, 1, 1), QStringLiteral("c"),
          day(2020, 12, 31), QStringLiteral("d"), QStringLiteral("e")}},
        {HistoryGroupBy::none,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}},
    };
    for (const Case &c : cases) {
        state->history().historyGroupBy = c.groupBy;
        // The commits stay the same from case to case, so the change of grouping alone has to
        // cause the rebuild.
        EXPECT_TRUE(model->reloadHistoryUI(std::nullopt).rebuilt) << rawValue(c.groupBy).toStdString();
        EXPECT_EQ(shown(), c.rows) << rawValue(c.groupBy).toStdString();
    }
    // The last case has no grouping, so no header positions may be left over from the one before.
    EXPECT_EQ(model->headerRows(), std::vector<int>());
}

// The row needs at least one commit, and then either more history to come or a page still loading.
// At the end with loading true it stays, and with loading false it goes.
TEST_F(HistoryList, LoadMoreRowFollowsPagingState)
{
    struct Case {
        const char *name;
        bool hasCommits;
        bool reachedEnd;
        bool loading;
        bool wanted;
    };
    const Case cases[] = {
        {"nothing loaded, more to come", false, false, false, false},
        {"more to come", true, false, false, true},
        {"the end, last page still loading", true, true, true, true},
        {"the end", true, true, false, false},
    };
    // One model runs through all cases in turn, so the row has to appear and disappear again and
    // not just be right after a first load.
    for (const Case &c : cases) {
        state->history().historyRows = c.hasCommits ? QList<CommitGraphRow>{commitOn(QStringLiteral("a"), QDate(2024, 5, 1))}
                                          : QList<CommitGraphRow>{};
        state->history().historyReachedEnd = c.reachedEnd;
        state->history().isLoadingHistoryPage = c.loading;
        model->reloadHistoryUI(std::nullopt);
        EXPECT_EQ(model->hasLoadMoreRow(), c.wanted) << c.name;
    }
}

TEST_F(HistoryList, FurtherPagesAppendUnderTheirGroup)
{
    state->history().historyReachedEnd = false;
    load({commitOn(QStringLiteral("a"), QDate(2024, 5, 20)), commitOn(QStringLiteral("b"), QDate(2024, 5, 10))});
    model->reloadHistoryUI(std::nullopt);
    // The spies start after the first page, so they see what the further pages do.
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    // Same month: no header; the load-more row stays last and is refreshed.
    state->history().isLoadingHistoryPage = true;
    append({commitOn(QStringLiteral("c"), QDate(2024, 5, 2))});
    EXPECT_FALSE(model->reloadHistoryUI(std::nullopt).rebuilt);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("# May 2024"), QStringLiteral("a"), QStringLiteral("b"),
                                    QStringLiteral("c"), QStringLiteral("+")}));
    ASSERT_EQ(inserted.size(), 1);
    // rowsInserted carries the parent, the first row and the last row. With the header at 0, a at
    // 1 and b at 2, the new commit takes row 3 and pushes the load-more row from 3 to 4.
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    EXPECT_EQ(changed.size(), 1);

    // A new month adds one header; the end reached while the page still loads keeps the row.
    state->history().historyReachedEnd = true;
    append({commitOn(QStringLiteral("d"), QDate(2024, 4, 30)), commitOn(QStringLiteral("e"), QDate(2024, 4, 1))});
    model->reloadHistoryUI(std::nullopt);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("# May 2024"), QStringLiteral("a"), QStringLiteral("b"),
                                    QStringLiteral("c"), QStringLiteral("# April 2024"), QStringLiteral("d"),
                                    QStringLiteral("e"), QStringLiteral("+")}));
    // May's header is followed by a, b and c in rows 1 to 3, which puts April's header in row 4.
    EXPECT_EQ(model->headerRows(), (std::vector<int>{0, 4}));

    // No new commits: the row goes once loading has ended.
    state->history().isLoadingHistoryPage = false;
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    // Nothing was appended this time, yet the reload still has to bring the load-more row up to
    // date, and without a rebuild.
    EXPECT_FALSE(model->reloadHistoryUI(std::nullopt).rebuilt);
    EXPECT_EQ(shown().last(), QStringLiteral("e"));
    EXPECT_EQ(removed.size(), 1);
    // Counted over all three reloads. A reset would make an attached view drop its selection.
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(HistoryList, WhatRebuilds)
{
    const QList<CommitGraphRow> rows{commitOn(QStringLiteral("a"), QDate(2024, 5, 20)),
                                     commitOn(QStringLiteral("b"), QDate(2024, 5, 10))};
    struct Case {
        const char *name;
        std::function<void(AppState &)> change;
    };
    // The first four cases change how rows look or are grouped while the commits stay the same.
    // The last three change the commits so that the old list is no longer the beginning of the new
    // one. "another last commit" keeps the length at two, so comparing sizes would not notice it.
    const Case cases[] = {
        {"grouping", [](AppState &s) { s.history().historyGroupBy = HistoryGroupBy::week; }},
        {"row size", [](AppState &s) { s.history().historyCompactRows = true; }},
        {"graph", [](AppState &s) { s.history().historyShowGraph = false; }},
        {"date format",
         [](AppState &s) { s.updatePreferences([](AppPreferences &p) { p.commitDateFormat = CommitDateFormatOption::isoDate; }); }},
        {"a new commit on top",
         [](AppState &s) { s.history().historyRows.mutate([](auto &l) { l.prepend(commitOn(QStringLiteral("n"), QDate(2024, 5, 21))); }); }},
        {"a shorter list", [](AppState &s) { s.history().historyRows.mutate([](auto &l) { l.removeLast(); }); }},
        {"another last commit",
         [](AppState &s) { s.history().historyRows.mutate([](auto &l) { l.last() = commitOn(QStringLiteral("x"), QDate(2024, 5, 9)); }); }},
    };
    for (const Case &c : cases) {
        // A new state for each case, so that a setting changed by one case cannot cause the
        // rebuild expected of the next.
        state = harness.make();
        model = std::make_unique<HistoryListModel>(*state);
        load(rows);
        // Sets the starting point for the comparison; its own result does not matter, since a
        // first load has nothing to compare with.
        model->reloadHistoryUI(std::nullopt);
        c.change(*state);
        EXPECT_TRUE(model->reloadHistoryUI(std::nullopt).rebuilt) << c.name;
    }
    // The same commits under the same settings take the append path.
    EXPECT_FALSE(model->reloadHistoryUI(std::nullopt).rebuilt);
}

TEST_F(HistoryList, SelectionAfterRebuildAndAppend)
{
    state->history().historyReachedEnd = false;
    load({commitOn(QStringLiteral("a"), QDate(2024, 5, 20)), commitOn(QStringLiteral("b"), QDate(2024, 5, 10))});
    // A separately built row with the same id, so the selection has to be found by the commit's
    // identity and not by object.
    state->history().selectedCommit = commitOn(QStringLiteral("b"), QDate(2024, 5, 10));
    // Header, a, b: the rebuild selects b's row.
    EXPECT_EQ(model->reloadHistoryUI(std::nullopt).selectRow, 2);

    // Already selected at its row: nothing to do.
    append({commitOn(QStringLiteral("c"), QDate(2024, 5, 1))});
    // The argument is the row that the table has selected now. b is still in row 2 after the
    // append, so no new selection is asked for.
    EXPECT_EQ(model->reloadHistoryUI(2).selectRow, std::nullopt);

    // Selected commit among the new rows: selected at its new place.
    state->history().selectedCommit = commitOn(QStringLiteral("e"), QDate(2024, 4, 1));
    append({commitOn(QStringLiteral("d"), QDate(2024, 4, 2)), commitOn(QStringLiteral("e"), QDate(2024, 4, 1))});
    // The rows are May's header, a, b, c, April's header, d and e, which puts e in row 6. The
    // table still reports row 2, so it has to be told to move.
    EXPECT_EQ(model->reloadHistoryUI(2).selectRow, 6);

    // A selected commit above the new rows is not searched for.
    state->history().selectedCommit = commitOn(QStringLiteral("a"), QDate(2024, 5, 20));
    append({commitOn(QStringLiteral("f"), QDate(2024, 3, 1))});
    // a is in row 1, above the appended part, while the table reports row 6. The append path looks
    // through the new rows alone and so asks for nothing.
    EXPECT_EQ(model->reloadHistoryUI(6).selectRow, std::nullopt);
    // Row 0 is a month header, which must not be selectable, unlike the commit in row 1.
    EXPECT_FALSE(model->flags(model->index(0)).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(model->flags(model->index(1)).testFlag(Qt::ItemIsSelectable));
}

} // namespace
} // namespace brindlemoor
