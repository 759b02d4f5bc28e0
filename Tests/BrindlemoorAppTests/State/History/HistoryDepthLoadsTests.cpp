// Showing a commit by its id: a loaded row when exactly one begins with the id, the commit git knows
// by it laid out alone when none does, and nothing (with a status saying why) for an empty id, an id
// that begins several loaded rows or one that names no commit.

#include "State/StateTestSupport.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brindlemoor {
namespace {

using test::eventually;

class HistoryDepthLoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Twenty commits, so that at least two ids share their first character.
        for (int i = 0; i < 20; ++i)
            oids.append(repository.commitFile(QStringLiteral("f.txt"), QByteArray::number(i) + "\n",
                                              QStringLiteral("Commit %1").arg(i)));
        state = harness.started();
        test::showRepository(*state, repository.path());
    }
    // Lists the history, with a search when given, and waits for the listing and its selection.
    void list(const QString &search = {})
    {
        state->history().historySearchQuery = search;
        state->history().reloadHistory(std::nullopt);
        ASSERT_TRUE(eventually([&] {
            return !state->history().isLoadingHistoryPage && state->history().selectedCommitDetail->has_value();
        }));
    }
    [[nodiscard]] std::optional<bool> inspect(const QString &oid)
    {
        std::optional<bool> selected;
        state->history().inspectCommit(oid, [&](bool answer) { selected = answer; });
        if (!eventually([&] { return selected.has_value(); }))
            return std::nullopt;
        return selected;
    }
    [[nodiscard]] QString selectedOID() const
    {
        const std::optional<CommitGraphRow> &row = state->history().selectedCommit.get();
        return row ? row->commit.oid() : QString();
    }

    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    QStringList oids; // oldest first
    std::unique_ptr<AppState> state;
};

TEST_F(HistoryDepthLoads, InspectingAnIdOfTheLoadedRows)
{
    list();
    QString shared;
    for (const QString &oid : oids)
        if (std::count_if(oids.cbegin(), oids.cend(), [&](const QString &o) { return o[0] == oid[0]; }) > 1)
            shared = oid.left(1);
    ASSERT_FALSE(shared.isEmpty());
    QString unknown = QStringLiteral("0123456789");
    while (std::any_of(oids.cbegin(), oids.cend(), [&](const QString &o) { return o.startsWith(unknown.left(5)); }))
        unknown[0] = QChar(unknown[0].unicode() + 1);

    struct Case {
        const char *name;
        QString id;
        bool selects;
        QString selectedOID; // empty: the selection stays as it was
        QString status;      // empty: the status is not touched
    };
    const QList<Case> cases{
        {"a full id", oids[4], true, oids[4], {}},
        {"seven characters", oids[7].left(7), true, oids[7], {}},
        {"an empty id", QString(), false, {}, QStringLiteral("No commit id given")},
        {"an id that begins several rows", shared, false, {}, QStringLiteral("Commit ") + shared + QStringLiteral(" is ambiguous")},
        {"ten unknown characters", unknown, false, {}, QStringLiteral("Commit ") + unknown.left(8) + QStringLiteral(" not found")},
        {"five unknown characters", unknown.left(5), false, {}, QStringLiteral("Commit ") + unknown.left(5) + QStringLiteral(" not found")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::finishes([&](auto done) { state->history().selectCommit(state->history().historyRows->at(2), done); }));
        const QString before = selectedOID();
        state->statusMessage = QStringLiteral("Ready");
        EXPECT_EQ(inspect(c.id), c.selects);
        EXPECT_EQ(selectedOID(), c.selectedOID.isEmpty() ? before : c.selectedOID);
        EXPECT_EQ(state->statusMessage.get(), c.status.isEmpty() ? QStringLiteral("Ready") : c.status);
        EXPECT_FALSE(state->lastError->has_value());
    }
}

TEST_F(HistoryDepthLoads, ACommitOutsideTheLoadedRowsIsLaidOutAlone)
{
    list(QStringLiteral("Commit 19"));
    ASSERT_EQ(state->history().historyRows->size(), 1);
    ASSERT_EQ(inspect(oids[3].left(9)), true);
    const CommitGraphRow row = *state->history().selectedCommit.get();
    EXPECT_EQ(row.commit.oid(), oids[3]);
    EXPECT_EQ(row.commit.subject(), QStringLiteral("Commit 3"));
    EXPECT_EQ(row.column, 0);
    ASSERT_TRUE(state->history().selectedCommitDetail->has_value());
    EXPECT_EQ(state->history().selectedCommitDetail->value().oid, oids[3]);
    EXPECT_EQ(state->history().selectedCommitFilePath.get(), QStringLiteral("f.txt"));

    // Without a repository only the loaded rows can be shown.
    state->session().activeService = nullptr;
    EXPECT_EQ(inspect(oids[5]), false);
    EXPECT_EQ(selectedOID(), oids[3]);
}

TEST_F(HistoryDepthLoads, ALookupOfAnotherRepositoryShowsNothing)
{
    test::TestRepository other = test::TestRepository::init();
    other.commitFile(QStringLiteral("o.txt"), "o\n", QStringLiteral("other"));
    std::optional<bool> selected;
    state->history().inspectCommit(oids[1], [&](bool answer) { selected = answer; });
    test::showRepository(*state, other.path());
    ASSERT_TRUE(eventually([&] { return selected.has_value(); }));
    EXPECT_FALSE(*selected);
    EXPECT_FALSE(state->history().selectedCommit->has_value());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
    EXPECT_FALSE(state->lastError->has_value());
}

} // namespace
} // namespace brindlemoor
