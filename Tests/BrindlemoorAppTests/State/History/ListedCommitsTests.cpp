#include "State/History/ListedCommits.h"

#include "State/StateTestSupport.h"
#include "ListValues.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

QString hexId(char fill, const QString &tail = {})
{
    QString id(40, QLatin1Char(fill));
    id.replace(40 - tail.size(), tail.size(), tail);
    return id;
}

QStringList ids(const std::vector<CommitGraphRow> &rows)
{
    return test::valuesOf(rows, [](const CommitGraphRow &row) { return row.commit.oid(); });
}

std::vector<CommitGraphRow> rowsOf(const QStringList &oids)
{
    std::vector<CommitGraphRow> rows;
    for (const QString &oid : oids)
        rows.push_back(test::commitRow(oid));
    return rows;
}

TEST(ListedCommits, AFurtherPageKeepsOnlyCommitsNotYetListed)
{
    const QString a = hexId('a'), b = hexId('b'), c = hexId('c'), d = hexId('d');
    // Two ids alike in their first 64 bits are still two commits.
    const QString twinOfA = hexId('a', QStringLiteral("1"));
    const QString textId = QStringLiteral("not-hex-id");
    struct Case {
        const char *name;
        QStringList listed;
        QStringList batch;
        QStringList kept;
    };
    const Case cases[] = {
        {"nothing repeated", {a, b}, {c, d}, {c, d}},
        {"repeats of listed rows", {a, b}, {b, c, a}, {c}},
        {"a repeat within the batch", {a}, {c, c, d}, {c, d}},
        {"same first 64 bits", {a}, {twinOfA, a}, {twinOfA}},
        {"ids held as text", {textId}, {textId, b}, {b}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ListedCommits listed;
        QList<CommitGraphRow> rows;
        for (CommitGraphRow &row : rowsOf(testCase.listed))
            rows.append(std::move(row));
        std::vector<CommitGraphRow> batch = rowsOf(testCase.batch);
        listed.dropListed(rows, batch);
        EXPECT_EQ(ids(batch), testCase.kept);
    }
}

TEST(ListedCommits, PagesAfterTheFirstRememberWhatEachAddedAndAResetForgetsIt)
{
    const QString a = hexId('a'), b = hexId('b'), c = hexId('c');
    ListedCommits listed;
    QList<CommitGraphRow> rows{test::commitRow(a)};
    std::vector<CommitGraphRow> page = rowsOf({b});
    listed.dropListed(rows, page);
    rows.append(page.front());
    page = rowsOf({a, b, c});
    listed.dropListed(rows, page);
    EXPECT_EQ(ids(page), QStringList{c});
    rows.append(page.front());

    // Another listing of the same length: nothing of the one before is taken for listed.
    listed.reset();
    rows = {test::commitRow(hexId('1')), test::commitRow(hexId('2')), test::commitRow(hexId('3'))};
    page = rowsOf({c, hexId('1')});
    listed.dropListed(rows, page);
    EXPECT_EQ(ids(page), QStringList{c});
}

} // namespace
} // namespace brindlemoor
