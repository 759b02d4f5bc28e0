/*
 * Checks how commit history is turned into pages of laid-out graph rows, from parsing one record
 * and building git's arguments up to whole streams read from real repositories. Most tests build a
 * repository, describe a page in a request, run it to its end and compare the rows with git's own
 * log or with one unlimited page. Two ways of continuing a listing are covered: a cursor handed
 * from page to page, and a plain skip count. The remaining tests cover batch sizes, searches,
 * failing git runs and cancelling.
 */
#include "History/HistoryLogStreamer.h"

#include "Git/GitCommandResult.h"
#include "Git/PinnedOutput.h"

#include "HistoryFixtures.h"
#include "Support/TemporaryDirectory.h"
#include "ListValues.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// The length is given explicitly because a bare "\0" would be read as an empty string.
const QByteArray kSep("\0", 1);

// Joins fields with a NUL between them and none at the end, so eight fields hold seven separators.
// An empty last field still counts, because the separator before it is written.
QByteArray record(const QList<QByteArray> &fields)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            bytes += kSep;
        bytes += fields[i];
    }
    return bytes;
}

// No maxCount means an unlimited page. Fields not set here keep the request's own defaults.
HistoryPageRequest pageRequest(std::optional<qint64> maxCount, bool allRefs = false)
{
    HistoryPageRequest request;
    request.allRefs = allRefs;
    request.maxCount = maxCount;
    return request;
}

// Runs a page that is expected to succeed. An error is recorded as a test failure and the page is
// still returned, with whatever batches came before it. Tests that expect an error open the stream
// themselves instead.
CollectedPage runPage(const TestRepository &repository, HistoryPageRequest request,
                      std::shared_ptr<const GitRunner> runner = makeRunner())
{
    auto stream = CommitLogStreamer::streamHistoryPage(contextFor(repository), std::move(runner), std::move(request));
    CollectedPage page = collectPage(*stream);
    if (page.error) {
        try {
            // Rethrowing is how the message is read out of a stored exception pointer.
            std::rethrow_exception(page.error);
        } catch (const std::exception &error) {
            ADD_FAILURE() << "page failed: " << error.what();
        }
    }
    return page;
}

QStringList oids(const std::vector<CommitGraphRow> &rows)
{
    return valuesOf(rows, [](const CommitGraphRow &row) { return row.commit.oid(); });
}

std::vector<qsizetype> batchSizes(const CollectedPage &page)
{
    std::vector<qsizetype> sizes;
    for (const auto &batch : page.batches)
        sizes.push_back(qsizetype(batch.size()));
    return sizes;
}

// A runner whose git cannot start: any git run would fail the page.
std::shared_ptr<const GitRunner> runnerWithoutGit()
{
    GitRunnerConfiguration configuration;
    configuration.gitExecutable = QStringLiteral("/nonexistent/git");
    return std::make_shared<GitRunner>(nullptr, configuration);
}

// Pages through a whole listing with the cursor and layout of each page, as the history list does.
std::vector<CommitGraphRow> pageThrough(const TestRepository &repository, HistoryPageRequest first, qint64 pageSize,
                                        int *pages = nullptr)
{
    std::vector<CommitGraphRow> all;
    HistoryPageRequest request = std::move(first);
    request.maxCount = pageSize;
    // The bound ends the loop even if no page ever reports the end. In that case the page count is
    // left unwritten.
    for (int page = 1; page < 1000; ++page) {
        CollectedPage collected = runPage(repository, request);
        // A page without a result cannot be continued; runPage has already recorded its error.
        if (!collected.result)
            break;
        const auto rows = collected.rows();
        all.insert(all.end(), rows.begin(), rows.end());
        if (collected.result->reachedEnd) {
            if (pages)
                *pages = page;
            break;
        }
        // The layout goes along with the position, so that lines left open at the bottom of one
        // page continue at the top of the next.
        request.layout = collected.result->layout;
        request.cursor = collected.result->cursor;
        // Without a cursor the position is the number of rows seen so far: pages of 2 ask for
        // skips of 0, 2, 4 and so on. With a cursor the skip stays as it was.
        if (!request.cursor)
            request.skip += collected.result->rowCount;
    }
    return all;
}

// Every line drawn from a commit towards a parent runs down the lanes, row by row, into that
// parent's row; with `firstParentOnly` only the first parent has a line.
void expectLinesReachParents(const std::vector<CommitGraphRow> &rows, bool firstParentOnly)
{
    // Maps each commit to its row, so the place where a line ends can be compared with the place
    // of the parent it should reach.
    std::map<QString, size_t> rowOf;
    for (size_t i = 0; i < rows.size(); ++i)
        rowOf[rows[i].commit.oid()] = i;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CommitGraphRow &row = rows[i];
        // A root gives 0 in both modes. With first parents only, a merge with four parents counts
        // as 1, although the row's commit may still list all four.
        const qsizetype laidOut = firstParentOnly ? std::min<qsizetype>(1, row.commit.parentOIDs().size())
                                                  : row.commit.parentOIDs().size();
        ASSERT_EQ(row.edgesToParents.size(), size_t(laidOut)) << "row " << i;
        for (qsizetype p = 0; p < laidOut; ++p) {
            // The walk starts in the column where the edge leaves row i and looks at row i + 1. If
            // an incoming edge starts in that column, the line ends there. Otherwise a passing
            // edge must carry it on, and that edge's target becomes the column to look for in the
            // row below.
            qint64 column = row.edgesToParents[size_t(p)].toColumn;
            size_t at = i + 1;
            for (; at < rows.size(); ++at) {
                const auto &incoming = rows[at].incomingEdges;
                if (std::any_of(incoming.begin(), incoming.end(),
                                [&](const GraphEdge &edge) { return edge.fromColumn == column; }))
                    break;
                const auto &passing = rows[at].passingEdges;
                const auto through = std::find_if(passing.begin(), passing.end(),
                                                  [&](const GraphEdge &edge) { return edge.fromColumn == column; });
                ASSERT_NE(through, passing.end()) << "a line from row " << i << " ends nowhere in row " << at;
                column = through->toColumn;
            }
            // Reaching the end of the rows means the line never arrived, so the rows given here
            // must run all the way down to the roots.
            ASSERT_LT(at, rows.size()) << "row " << i << " parent " << p;
            // A parent that has no row is looked up as row 0. The search starts at i + 1, which is
            // at least 1, so such a parent can never match by accident.
            EXPECT_EQ(at, rowOf[row.commit.parentOIDs()[p]]) << "row " << i << " parent " << p;
        }
    }
}

} // namespace

namespace brindlemoor {
// Failures name the rows by subject and place instead of dumping their bytes.
void PrintTo(const CommitGraphRow &row, std::ostream *out);
// GoogleTest finds this function through the namespace of the row type, which is why it sits
// outside the anonymous namespace. A row prints as subject, column and colour, for example
// "c3@0/0".
void PrintTo(const CommitGraphRow &row, std::ostream *out)
{
    *out << row.commit.subject().toStdString() << "@" << row.column << "/" << row.colorIndex;
}
} // namespace brindlemoor

TEST(CommitLogStreamerTest, ParsesRecordsAndRepairsWhatItCannotRead)
{
    // The untidy parts are deliberate: doubled and outer spaces around the parents, an empty entry
    // between two commas, and a tab on either side of a decoration. Two parents and three trimmed
    // decorations must come out.
    const QByteArray full = record({"0123abcd", "0123abc", " p1  p2 ", "Ann", "ann@example.com", "1700000000",
                                    " HEAD -> main ,tag: v1,, \torigin/main\t", "Subject line"});
    const auto parsed = CommitLogStreamer::parseRecord(full);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->oid, QStringLiteral("0123abcd"));
    EXPECT_EQ(parsed->shortOID, QStringLiteral("0123abc"));
    EXPECT_EQ(parsed->parentOIDs, (QStringList{"p1", "p2"}));
    EXPECT_EQ(parsed->authorName, QStringLiteral("Ann"));
    EXPECT_EQ(parsed->authorEmail, QStringLiteral("ann@example.com"));
    EXPECT_EQ(parsed->authorDate, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(parsed->decorations, (QStringList{"HEAD -> main", "tag: v1", "origin/main"}));
    EXPECT_EQ(parsed->subject, QStringLiteral("Subject line"));

    // A root with no decorations, an unreadable time, fields beyond the eighth and bytes that are
    // not UTF-8; separator bytes of other formats are text like any other.
    const auto odd = CommitLogStreamer::parseRecord(
        record({"ff", "f", "", "N\xff", "e", "soon", "", "be\x1f" "fore\x1e", "after"}));
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->parentOIDs.isEmpty());
    EXPECT_TRUE(odd->decorations.isEmpty());
    // "soon" is not a number, so the date falls back to the epoch and the record is kept.
    EXPECT_EQ(odd->authorDate, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    // The literal is split because a hex escape takes every hex digit after it, and the "f" of
    // "fore" would become part of \x1f. The ninth field, "after", does not leak into the subject.
    EXPECT_EQ(odd->subject, QStringLiteral("be\x1f" "fore\x1e"));
    // The byte 0xFF cannot occur in UTF-8 and decodes to the replacement character.
    EXPECT_EQ(odd->authorName, QStringLiteral("N") + QChar(0xFFFD));

    // The eighth field may be empty; seven fields or none do not parse.
    EXPECT_TRUE(CommitLogStreamer::parseRecord(record({"a", "b", "c", "d", "e", "1", "g", ""})));
    EXPECT_FALSE(CommitLogStreamer::parseRecord(record({"a", "b", "c", "d", "e", "1", "g"})));
    EXPECT_FALSE(CommitLogStreamer::parseRecord(QByteArray()));
}

TEST(CommitLogStreamerTest, BuildsTheLogAndTipArguments)
{
    // These options appear in every expected log command. The format's eight fields, separated by
    // %x00, are in the order in which parseRecord reads them, so the two have to change together.
    const QStringList common = {"--decorate-refs=refs/heads/*", "--decorate-refs=refs/remotes/*",
                             "--decorate-refs=refs/tags/*", "--decorate-refs=HEAD",
                             "--decorate-refs-exclude=refs/brindlemoor-undo/",
                             "--format=%H%x00%h%x00%P%x00%an%x00%ae%x00%at%x00%D%x00%s", "-z"};
    using CommitLogStreamer::historyArguments;
    // The pinned configuration goes before the subcommand and the pinned log options go after it.
    const QStringList log = PinnedOutput::configuration() + QStringList{"log"} + PinnedOutput::logOptions();
    const QStringList topo = log + QStringList{"--topo-order"} + common;
    // The named ref wins over the all-refs flag, which is also true here: no --branches, --tags or
    // --remotes appears. After --end-of-options a ref starting with a dash cannot be taken for an
    // option.
    EXPECT_EQ(historyArguments(QStringLiteral("main"), true, std::nullopt, true, false, 5, 10, false),
              (topo + QStringList{"--first-parent", "--skip=5", "-n", "10", "--end-of-options", "main"}));
    // A skip of 0 and a missing count add no arguments at all.
    EXPECT_EQ(historyArguments(std::nullopt, true, std::nullopt, false, true, 0, std::nullopt, false),
              (log + QStringList{"--date-order"} + common + QStringList{"--branches", "--tags", "--remotes"}));
    // With the last flag set, the revisions are to come from standard input, so none is named on
    // the command line.
    EXPECT_EQ(historyArguments(std::nullopt, false, std::nullopt, false, false, 0, 64, true),
              (topo + QStringList{"-n", "64", "--stdin"}));
    // A hash search filters by itself: no skip and no count reach git.
    const HistorySearchQuery hash{HistorySearchScope::hash, QStringLiteral("ab")};
    EXPECT_EQ(historyArguments(std::nullopt, false, hash, false, false, 3, 4, false), topo);
    const HistorySearchQuery author{HistorySearchScope::author, QStringLiteral("ann")};
    // The term is matched as plain text without regard to case, so characters special to regular
    // expressions have no effect in it.
    EXPECT_EQ(historyArguments(std::nullopt, false, author, false, false, 0, 4, false),
              (topo + QStringList{"-n", "4", "--regexp-ignore-case", "--fixed-strings", "--author=ann"}));
    // A path search lists the commits that touched that path, whatever log.follow says.
    const HistorySearchQuery path{HistorySearchScope::path, QStringLiteral("a.txt")};
    // The searched path is not part of this list; only the option that turns following off is.
    EXPECT_EQ(historyArguments(std::nullopt, false, path, false, false, 0, std::nullopt, false),
              (topo + QStringList{"--no-follow"}));

    using CommitLogStreamer::tipResolutionArguments;
    // --no-walk=unsorted lists just the named commits, in the order given, without going on to
    // their ancestors. The closing "--" tells git that everything before it is a revision and not
    // a path. As with the log, a named ref wins over the flags.
    EXPECT_EQ(tipResolutionArguments(QStringLiteral("v1"), true, true),
              (QStringList{"rev-list", "--no-walk=unsorted", "--end-of-options", "v1", "--"}));
    // HEAD is listed beside the refs here, so a detached commit that no branch holds can still be
    // a tip.
    EXPECT_EQ(tipResolutionArguments(std::nullopt, true, true),
              (QStringList{"rev-list", "--no-walk=unsorted", "--branches", "--tags", "--remotes", "HEAD", "--"}));
    EXPECT_EQ(tipResolutionArguments(std::nullopt, false, false),
              (QStringList{"rev-list", "--no-walk=unsorted", "HEAD", "--"}));
    EXPECT_TRUE(CommitLogStreamer::supportsCursorPaging(std::nullopt));
    // A search cannot be continued with a cursor, so its pages have to use the skip count.
    EXPECT_FALSE(CommitLogStreamer::supportsCursorPaging(author));
}

// The rows follow git's own graph: same commits in the same order with the same parents, and every
// line drawn from a commit towards a parent arrives at that parent's row.
TEST(CommitLogStreamerTest, LanesFollowTheTopologyOfGitsGraph)
{
    GraphFixture fixture = buildGraphFixture();
    for (const bool allRefs : {false, true}) {
        SCOPED_TRACE(allRefs ? "all refs" : "HEAD");
        const CollectedPage page = runPage(fixture.repository, pageRequest(std::nullopt, allRefs));
        const std::vector<CommitGraphRow> rows = page.rows();

        // Git's own graph output is the reference. HEAD is named next to the refs because the
        // all-refs page also shows the detached d1.
        QStringList graphArguments{"log", "--graph", "--topo-order", "--format=%H %P"};
        graphArguments << (allRefs ? QStringList{"--branches", "--tags", "--remotes", "HEAD"} : QStringList{"HEAD"});
        const QString graph = QString::fromUtf8(fixture.repository.git(graphArguments));
        // A commit line has a star among the drawing characters, then a 40-digit id and its
        // parents. Lines that hold only lane drawing have no id, fail to match and are skipped
        // below.
        static const QRegularExpression node(QStringLiteral("^[ |/\\\\_.-]*\\*[ |/\\\\_.-]*([0-9a-f]{40})(.*)$"));
        QStringList order;
        std::map<QString, QStringList> parents;
        for (const QString &line : graph.split(QLatin1Char('\n'))) {
            const auto match = node.match(line);
            if (!match.hasMatch())
                continue;
            order.append(match.captured(1));
            // Skipping empty parts gives a root an empty parent list instead of a list with one
            // empty string.
            parents[match.captured(1)] = match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        // The order is asserted first; the checks that follow make sense only if the rows are the
        // right commits.
        ASSERT_EQ(oids(rows), order);

        for (const CommitGraphRow &row : rows)
            EXPECT_EQ(row.commit.parentOIDs(), parents[row.commit.oid()]);
        expectLinesReachParents(rows, false);
        EXPECT_TRUE(page.result->layout.lanes().empty()); // every line ended at a root
        EXPECT_EQ(page.result->rowCount, qint64(rows.size()));
    }
}

TEST(CommitLogStreamerTest, DecorationsDetachedHeadAndOctopusMerge)
{
    GraphFixture fixture = buildGraphFixture();
    const auto &commits = fixture.commits;
    // HEAD is detached on d1, so this walk holds d1, c2 and c1 and nothing from the merged
    // branches.
    const std::vector<CommitGraphRow> headOnly = runPage(fixture.repository, pageRequest(std::nullopt)).rows();
    ASSERT_FALSE(headOnly.empty());
    EXPECT_EQ(headOnly.front().commit.oid(), commits["d1"]);
    // A detached HEAD is shown as plain "HEAD", with no arrow to a branch.
    EXPECT_EQ(headOnly.front().commit.decorations(), QStringList{"HEAD"});
    EXPECT_FALSE(oids(headOnly).contains(commits["c3"]));

    // All refs: the detached commit shows beside the branches, in cursor and in skip paging.
    const QStringList cursorPaged = oids(runPage(fixture.repository, pageRequest(std::nullopt, true)).rows());
    HistoryPageRequest skipped = pageRequest(std::nullopt, true);
    // A skip without a cursor selects skip paging, so the same listing is read along the other
    // path, less its first row.
    skipped.skip = 1;
    const QStringList skipPaged = oids(runPage(fixture.repository, skipped).rows());
    EXPECT_TRUE(cursorPaged.contains(commits["d1"]));
    EXPECT_EQ(skipPaged, cursorPaged.mid(1));
    // The twelve are c1, f1, f2, s1, c2, m1, x1, y1, z1, m2, c3 and d1.
    EXPECT_EQ(cursorPaged.size(), 12);

    const std::vector<CommitGraphRow> all = runPage(fixture.repository, pageRequest(std::nullopt, true)).rows();
    for (const CommitGraphRow &row : all) {
        if (row.commit.oid() == commits["m2"]) {
            // The parents are m1, the tip merged into, followed by x1, y1 and z1.
            EXPECT_EQ(row.commit.parentOIDs().size(), 4);
            EXPECT_EQ(row.edgesToParents.size(), 4u);
            EXPECT_EQ(row.commit.decorations(), QStringList{"tag: v1"});
        } else if (row.commit.oid() == commits["c3"]) {
            // The branch name stands alone because HEAD is detached and does not point to this
            // branch.
            EXPECT_EQ(row.commit.decorations(), QStringList{fixture.branch});
            EXPECT_EQ(row.commit.subject(), QStringLiteral("c3"));
            EXPECT_EQ(row.commit.authorName(), QStringLiteral("Test Author"));
        } else if (row.commit.oid() == commits["c2"]) {
            EXPECT_EQ(row.commit.decorations(), QStringList{"tag: c2tag"});
        }
    }
}

TEST(CommitLogStreamerTest, CursorAndSkipPagesAddUpToOneBigPage)
{
    GraphFixture fixture = buildGraphFixture();
    struct Case {
        bool allRefs;
        bool sortByDate;
        bool firstParentOnly;
    };
    // Each case is one combination of starting points, order and parent mode. With all refs and
    // first parents only, the twelve commits all still appear, because every merged branch still
    // has its own ref.
    for (const Case &c : {Case{false, false, false}, Case{true, false, false}, Case{true, true, false},
                          Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(QStringLiteral("allRefs %1 date %2 firstParent %3")
                         .arg(c.allRefs)
                         .arg(c.sortByDate)
                         .arg(c.firstParentOnly)
                         .toStdString());
        HistoryPageRequest request = pageRequest(std::nullopt, c.allRefs);
        request.sortByDate = c.sortByDate;
        request.firstParentOnly = c.firstParentOnly;
        const std::vector<CommitGraphRow> whole = runPage(fixture.repository, request).rows();
        ASSERT_FALSE(whole.empty());
        for (const qint64 pageSize : {1, 2, 3, 5}) {
            SCOPED_TRACE(pageSize);
            int pages = 0;
            const std::vector<CommitGraphRow> paged = pageThrough(fixture.repository, request, pageSize, &pages);
            // This is a lower bound by whole division: 12 rows in pages of 5 must take at least 2
            // pages. An exact number is not demanded.
            EXPECT_GE(pages, int(whole.size() / pageSize));
            // A walk from HEAD has a single tip, so its pages must equal the long page row by row,
            // columns and colours included.
            if (!c.allRefs) {
                EXPECT_EQ(paged, whole);
                continue;
            }
            // With several tips git may order a continued walk differently from one long walk;
            // the pages still show every commit once, each below its children, with lanes intact.
            QStringList pagedIds = oids(paged);
            QStringList wholeIds = oids(whole);
            pagedIds.sort();
            wholeIds.sort();
            EXPECT_EQ(pagedIds, wholeIds);
            // Lines are followed across page borders here, which holds only if each page continued
            // the layout of the one before.
            expectLinesReachParents(paged, c.firstParentOnly);
        }
        expectLinesReachParents(whole, c.firstParentOnly);
    }

    // A search pages by skip count; its pages add up the same way.
    HistoryPageRequest search = pageRequest(std::nullopt, true);
    // Eight subjects contain a "1": c1, f1, s1, m1, x1, y1, z1 and d1. Pages of 2 therefore ask
    // for skips of 0, 2, 4 and 6 to collect them.
    search.search = HistorySearchQuery{HistorySearchScope::message, QStringLiteral("1")};
    const std::vector<CommitGraphRow> whole = runPage(fixture.repository, search).rows();
    const QString matching = fixture.repository.gitText(
        {"log", "--topo-order", "--format=%H", "--fixed-strings", "--grep=1", "--branches", "--tags", "--remotes", "HEAD"});
    EXPECT_EQ(oids(whole), matching.split(QLatin1Char('\n')));
    EXPECT_EQ(pageThrough(fixture.repository, search, 2), whole);
}

TEST(CommitLogStreamerTest, ReachedEndAndCursorAtTheEdges)
{
    TestRepository repository = TestRepository::init();
    // In a repository without commits the branch name may come back empty, and "main" is used in
    // its place.
    importLinearCommits(repository, repository.currentBranch().isEmpty() ? QStringLiteral("main") : repository.currentBranch(), 4);
    // The import creates the branch but does not move HEAD. HEAD must point to that branch, or a
    // walk from it finds no commits.
    if (repository.currentBranch().isEmpty())
        repository.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/main")});

    // Exactly maxCount rows: skip paging cannot tell; cursor paging knows nothing is left.
    HistoryPageRequest skipped = pageRequest(3);
    // Four commits less one skipped leave exactly the three rows asked for. The page is full, so
    // it does not claim to be the end.
    skipped.skip = 1;
    const CollectedPage bySkip = runPage(repository, skipped);
    EXPECT_EQ(bySkip.result->rowCount, 3);
    EXPECT_FALSE(bySkip.result->reachedEnd);
    EXPECT_FALSE(bySkip.result->cursor);

    const CollectedPage byCursor = runPage(repository, pageRequest(4));
    EXPECT_EQ(byCursor.result->rowCount, 4);
    EXPECT_TRUE(byCursor.result->reachedEnd);
    // The cursor is present even at the end; being exhausted is what says there is nothing to
    // continue.
    ASSERT_TRUE(byCursor.result->cursor);
    EXPECT_TRUE(byCursor.result->cursor->isExhausted());

    const CollectedPage partial = runPage(repository, pageRequest(2));
    EXPECT_FALSE(partial.result->reachedEnd);
    ASSERT_TRUE(partial.result->cursor);
    // After the two newest of four commits, the only place to go on from is the parent of the
    // second row. The cursor and the layout must agree on it, since the next page takes both.
    EXPECT_EQ(partial.result->cursor->frontier, partial.result->layout.pendingParentOIDs());
    EXPECT_EQ(partial.result->cursor->frontier.size(), 1);
    EXPECT_TRUE(partial.result->cursor->pendingTips.isEmpty()); // the tip was shown

    // An exhausted cursor finishes at once, without running git.
    HistoryPageRequest exhausted = pageRequest(10);
    // A default cursor has nothing left to visit and so counts as exhausted.
    exhausted.cursor = HistoryCursor{};
    exhausted.layout = partial.result->layout;
    // Only the page gets the runner without git. The context is still resolved with a working one
    // inside runPage.
    const CollectedPage empty = runPage(repository, exhausted, runnerWithoutGit());
    EXPECT_TRUE(empty.batches.empty());
    EXPECT_EQ(empty.result->rowCount, 0);
    EXPECT_TRUE(empty.result->reachedEnd);
    EXPECT_EQ(empty.result->cursor, HistoryCursor{});
    // The layout comes back unchanged, so a caller can store it like that of any other page.
    EXPECT_EQ(empty.result->layout, partial.result->layout);
}

TEST(CommitLogStreamerTest, UnbornHeadGivesAnEmptyFinishedPage)
{
    TestRepository repository = TestRepository::init();
    HistoryPageRequest skipped = pageRequest(10);
    skipped.skip = 2;
    // The three requests cover cursor paging from HEAD, skip paging from HEAD and cursor paging
    // over all refs. Git's log fails on a HEAD without commits, but the page has to end normally.
    for (const HistoryPageRequest &request : {pageRequest(10), skipped, pageRequest(10, true)}) {
        const CollectedPage page = runPage(repository, request);
        EXPECT_TRUE(page.batches.empty());
        ASSERT_TRUE(page.result);
        EXPECT_EQ(page.result->rowCount, 0);
        EXPECT_TRUE(page.result->reachedEnd);
        // Only a page that started without a skip hands back a cursor, here an exhausted one. A
        // skip page has none even at its end.
        if (request.skip == 0)
            EXPECT_EQ(page.result->cursor, HistoryCursor{});
        else
            EXPECT_FALSE(page.result->cursor);
    }
}

// "docs" is a branch beside the folder docs/ and HEAD also names a file: on every kind of page they
// are read as revisions.
TEST(CommitLogStreamerTest, RevisionsNamedLikeWorktreeEntriesAreNotAmbiguous)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("docs/readme.txt"), "r\n", QStringLiteral("first"));
    // Git refuses a bare name that could be either a revision or a path. With this file in the
    // worktree, even HEAD is such a name.
    repository.commitFile(QStringLiteral("HEAD"), "a file named HEAD\n", QStringLiteral("second"));
    // The branch is made after both commits, so it lists the same two rows as HEAD, and one row
    // when the first is skipped.
    repository.createBranch(QStringLiteral("docs"));
    struct Case {
        const char *name;
        std::optional<QString> ref;
        bool allRefs;
        qint64 skip;
        qsizetype rows;
    };
    const Case cases[] = {
        {"HEAD, first cursor page", std::nullopt, false, 0, 2},
        {"HEAD, skip page", std::nullopt, false, 1, 1},
        {"branch, first cursor page", QStringLiteral("docs"), false, 0, 2},
        {"branch, skip page", QStringLiteral("docs"), false, 1, 1},
        {"all refs, first cursor page", std::nullopt, true, 0, 2},
    };
    for (const Case &c : cases) {
        HistoryPageRequest request = pageRequest(10, c.allRefs);
        request.ref = c.ref;
        request.skip = c.skip;
        const CollectedPage page = runPage(repository, request);
        EXPECT_FALSE(page.error) << c.name;
        EXPECT_EQ(qsizetype(page.rows().size()), c.rows) << c.name;
    }
}

// A HEAD whose id names no object is a broken repository, reported as the status read reports it,
// never an empty history.
TEST(CommitLogStreamerTest, HeadNamingNoObjectFailsThePage)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString branch = repository.currentBranch();
    // A second, healthy branch gives the all-refs pages commits they could show. They must fail
    // all the same.
    repository.createBranch(QStringLiteral("other"));
    // The id is well formed, with 40 hexadecimal digits, but no object in this repository has it.
    const QByteArray missing = "1234567890123456789012345678901234567890\n";
    struct Case {
        const char *name;
        bool detached;
        bool allRefs;
        qint64 skip;
    };
    const Case cases[] = {
        {"branch, HEAD, cursor", false, false, 0}, {"branch, HEAD, skip", false, false, 1},
        {"branch, all refs, cursor", false, true, 0}, {"detached, HEAD, cursor", true, false, 0},
        {"detached, HEAD, skip", true, false, 1}, {"detached, all refs, cursor", true, true, 0},
        {"detached, all refs, skip", true, true, 1},
    };
    for (const Case &c : cases) {
        // Every round starts with HEAD attached to the branch. The cases then differ only in which
        // file receives the missing id.
        repository.git(
            {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/") + branch});
        // A detached case writes the id into HEAD itself, the others into the file of the branch
        // that HEAD points to.
        QFile head(c.detached ? repository.gitDir() + QStringLiteral("/HEAD")
                              : repository.gitDir() + QStringLiteral("/refs/heads/") + branch);
        // The old content is kept because it is either a branch id or HEAD's reference text, and
        // the same bytes are put back at the end of the round.
        const QByteArray kept = [&] {
            head.open(QIODevice::ReadOnly);
            return head.readAll();
        }();
        head.close();
        ASSERT_TRUE(head.open(QIODevice::WriteOnly | QIODevice::Truncate));
        head.write(missing);
        head.close();

        HistoryPageRequest request = pageRequest(10, c.allRefs);
        request.skip = c.skip;
        // The stream is opened directly because runPage would count the expected error as a
        // failure.
        auto stream = CommitLogStreamer::streamHistoryPage(contextFor(repository), makeRunner(), request);
        const CollectedPage page = collectPage(*stream);
        // A failed page must not deliver a finishing event too, or a reader could take it for a
        // complete listing.
        EXPECT_FALSE(page.result) << c.name;
        ASSERT_TRUE(page.error) << c.name;
        try {
            std::rethrow_exception(page.error);
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::commandFailed) << c.name;
        } catch (...) {
            ADD_FAILURE() << "expected a GitError: " << c.name;
        }

        // Without this the next round would start from a repository that is already damaged, and
        // its outcome would say nothing about its own case.
        ASSERT_TRUE(head.open(QIODevice::WriteOnly | QIODevice::Truncate));
        head.write(kept);
        head.close();
    }
}

// Bytes that other formats use as separators are text like any other in a subject.
TEST(CommitLogStreamerTest, SubjectsKeepSeparatorBytes)
{
    TestRepository repository = TestRepository::init();
    // The literal needs no split here: the letters after the escapes, "s" and "r", are not
    // hexadecimal digits.
    const QString subject = QStringLiteral("unit\x1fseparated\x1erecord");
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repository.commitFile(QStringLiteral("a.txt"), "b\n", subject);
    // Skip 0 reads through cursor paging and skip 1 through skip paging. With one row skipped only
    // the root is left, so the front and back rows are the same.
    for (const qint64 skip : {0, 1}) {
        HistoryPageRequest request = pageRequest(10);
        request.skip = skip;
        const std::vector<CommitGraphRow> rows = runPage(repository, request).rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().commit.subject(), skip == 0 ? subject : QStringLiteral("first"));
        EXPECT_EQ(rows.back().commit.subject(), QStringLiteral("first"));
        EXPECT_EQ(rows.back().commit.parentOIDs(), QStringList());
    }
}

TEST(CommitLogStreamerTest, FirstBatchHoldsAtMost64RowsThenFullBatches)
{
    TestRepository repository = TestRepository::init();
    importLinearCommits(repository, QStringLiteral("bulk"), 500);
    // The import leaves HEAD alone, so it is pointed at the new branch for the page to start
    // there.
    repository.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/bulk")});
    struct Case {
        qint64 batchSize;
        std::optional<qint64> maxCount;
        std::vector<qsizetype> sizes;
    };
    // 500 rows come as 64, 200, 200 and the remaining 36. A batch size below 64 limits the first
    // batch as well, so 35 rows come as 10, 10, 10 and 5. A batch size of 0 acts as 1.
    const std::vector<Case> cases{
        {200, std::nullopt, {64, 200, 200, 36}},
        {10, 35, {10, 10, 10, 5}},
        {0, 3, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        HistoryPageRequest request = pageRequest(c.maxCount);
        request.batchSize = c.batchSize;
        EXPECT_EQ(batchSizes(runPage(repository, request)), c.sizes) << "batch size " << c.batchSize;
    }
}

// The first batch's copy is the batch itself, handed over once, whether the page has more batches
// or fewer rows than a batch holds; a page of no rows hands nothing over.
TEST(CommitLogStreamerTest, TheFirstRowsTapHasACopyOfTheFirstBatchOnly)
{
    TestRepository repository = TestRepository::init();
    importLinearCommits(repository, QStringLiteral("bulk"), 100);
    repository.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/bulk")});
    // Without a limit the 100 rows do not fit into a first batch of at most 64, so more batches
    // follow. With a limit of 5 the page ends inside the first batch.
    for (const std::optional<qint64> maxCount : {std::optional<qint64>(), std::optional<qint64>(5)}) {
        // The mutex and the list are declared before the stream, so they are still alive when it
        // is destroyed. Both the tap and the checks below take the lock.
        std::mutex mutex;
        std::vector<std::vector<CommitGraphRow>> tapped;
        auto stream = CommitLogStreamer::streamHistoryPage(
            contextFor(repository), makeRunner(), pageRequest(maxCount), [&](std::vector<CommitGraphRow> rows) {
                const std::lock_guard lock(mutex);
                tapped.push_back(std::move(rows));
            });
        const CollectedPage page = collectPage(*stream);
        ASSERT_FALSE(page.error);
        ASSERT_GE(page.batches.size(), 1U);
        const std::lock_guard lock(mutex);
        // Exactly one call is expected, however many batches the page had.
        ASSERT_EQ(tapped.size(), 1U);
        EXPECT_EQ(tapped.front(), page.batches.front());
    }
    TestRepository empty = TestRepository::init();
    bool tappedEmpty = false;
    auto stream = CommitLogStreamer::streamHistoryPage(contextFor(empty), makeRunner(), pageRequest(10),
                                                       [&](std::vector<CommitGraphRow>) { tappedEmpty = true; });
    (void)collectPage(*stream);
    EXPECT_FALSE(tappedEmpty);
}

TEST(CommitLogStreamerTest, HashSearchSkipsAndStopsAtItsOwnMatchCount)
{
    TestRepository repository = TestRepository::init();
    importLinearCommits(repository, QStringLiteral("bulk"), 200);
    repository.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/bulk")});
    // Git's own order is the reference, and the groups built below keep it.
    const QStringList all = repository.gitText({"log", "--topo-order", "--format=%H"}).split(QLatin1Char('\n'));
    // The commonest first digit has many matches; a four-digit prefix of one commit has one.
    std::map<QChar, QStringList> byDigit;
    for (const QString &oid : all)
        byDigit[oid.front()].append(oid);
    const auto commonest = std::max_element(byDigit.begin(), byDigit.end(), [](const auto &a, const auto &b) {
        return a.second.size() < b.second.size();
    });
    // 200 ids over 16 possible first digits put at least 13 in the largest group. Six are enough
    // here: two to skip, three to show and one more that proves the listing was not finished.
    ASSERT_GE(commonest->second.size(), 6);

    HistoryPageRequest request = pageRequest(3);
    request.skip = 2;
    // The digit is sent in upper case while the ids are in lower case, so a letter matches only if
    // case is ignored.
    request.search = HistorySearchQuery{HistorySearchScope::hash, QString(commonest->first).toUpper()};
    const CollectedPage limited = runPage(repository, request);
    // Skip and count apply to matches, not to commits: the first two matches are passed over and
    // the third to fifth are shown.
    EXPECT_EQ(oids(limited.rows()), commonest->second.mid(2, 3));
    EXPECT_FALSE(limited.result->reachedEnd);
    EXPECT_FALSE(limited.result->cursor);
    // Neighbouring matches need not be parent and child, so no lines are drawn between them.
    for (const CommitGraphRow &row : limited.rows())
        EXPECT_TRUE(row.edgesToParents.empty());

    request.search->term = all[7].left(12);
    // The earlier skip of 2 would pass over the only match.
    request.skip = 0;
    const CollectedPage single = runPage(repository, request);
    EXPECT_EQ(oids(single.rows()), QStringList{all[7]});
    // One match stays below the limit of 3, so the log was read to its end and the page can say
    // so.
    EXPECT_TRUE(single.result->reachedEnd);

    // A term that is no hexadecimal prefix never reaches git.
    request.search->term = QStringLiteral("xyz");
    const CollectedPage none = runPage(repository, request, runnerWithoutGit());
    EXPECT_TRUE(none.batches.empty());
    EXPECT_TRUE(none.result->reachedEnd);
    EXPECT_EQ(none.result->rowCount, 0);
}

TEST(CommitLogStreamerTest, PathSearchDrawsUnconnectedDotsAndHonoursGlobs)
{
    GraphFixture fixture = buildGraphFixture();
    HistoryPageRequest request = pageRequest(std::nullopt, true);
    request.search = HistorySearchQuery{HistorySearchScope::path, QStringLiteral("renamed.txt")};
    const std::vector<CommitGraphRow> literal = runPage(fixture.repository, request).rows();
    // Only f2 is listed. f1 changed the file under its earlier name, a.txt, and a path search does
    // not follow renames.
    ASSERT_EQ(oids(literal), (QStringList{fixture.commits["f2"]}));

    request.search->term = QStringLiteral("*.txt");
    const std::vector<CommitGraphRow> glob = runPage(fixture.repository, request).rows();
    ASSERT_GE(glob.size(), 3u);
    for (size_t i = 0; i < glob.size(); ++i) {
        // Every match sits in the first column and takes its row number as colour index, so no
        // lanes build up.
        EXPECT_EQ(glob[i].column, 0);
        EXPECT_EQ(glob[i].colorIndex, qint64(i));
        EXPECT_TRUE(glob[i].edgesToParents.empty());
    }

    // Glob characters make the term a glob taken from the top of the worktree.
    fixture.repository.commitFile(QStringLiteral("star*.txt"), "x", QStringLiteral("star"));
    fixture.repository.commitFile(QStringLiteral("starfish.txt"), "x", QStringLiteral("fish"));
    // The two new commits were made on the detached HEAD, so a walk from HEAD reaches them.
    request.allRefs = false;
    request.search->term = QStringLiteral("star*.txt");
    // Read as a glob the term matches both star*.txt and starfish.txt, which gives two rows. Read
    // literally it would give one.
    EXPECT_EQ(runPage(fixture.repository, request).rows().size(), 2u);
}

TEST(CommitLogStreamerTest, FailingLogEndsTheStreamWithTheRunnersError)
{
    GraphFixture fixture = buildGraphFixture();
    HistoryPageRequest request = pageRequest(10);
    request.ref = QStringLiteral("no-such-branch");
    // Opening the stream does not report the bad ref; the error reaches the caller only when the
    // events are read.
    auto stream = CommitLogStreamer::streamHistoryPage(contextFor(fixture.repository), makeRunner(), request);
    const CollectedPage page = collectPage(*stream);
    EXPECT_FALSE(page.result);
    ASSERT_TRUE(page.error);
    try {
        std::rethrow_exception(page.error);
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        // The error carries the arguments of the failed command, so the ref that caused it can be
        // seen.
        EXPECT_TRUE(error.result()->arguments.contains(QStringLiteral("no-such-branch")));
    } catch (...) {
        ADD_FAILURE() << "expected a GitError";
    }
}

TEST(CommitLogStreamerTest, LastRecordWithoutNulIsStillParsed)
{
    GraphFixture fixture = buildGraphFixture();
    // A git that drops the last byte of its output, which for the log is the final NUL.
    TemporaryDirectory folder;
    const QString script = folder.filePath(QStringLiteral("git"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script passes its arguments on unchanged to the real git and lets head print all but the
    // last byte. The exit code is that of head, so a failure of git itself would not show in it.
    file.write("#!/bin/sh\n\"" + GitRunner::resolveDefaultGitURL().toUtf8() + "\" \"$@\" | head -c -1\n");
    // The script must be completely written and closed before the runner starts it.
    file.close();
    file.setPermissions(file.permissions() | QFile::ExeOwner);
    GitRunnerConfiguration configuration;
    configuration.gitExecutable = script;
    const auto wrapped = std::make_shared<GitRunner>(nullptr, configuration);

    HistoryPageRequest request = pageRequest(std::nullopt);
    request.skip = 1; // skip paging: the log is the only run whose output matters
    // The ordinary runner gives the expected rows. With the first row skipped these are c2 and c1,
    // and c1 is the record that loses its closing NUL.
    const QStringList expected = oids(runPage(fixture.repository, request).rows());
    EXPECT_EQ(oids(runPage(fixture.repository, request, wrapped).rows()), expected);
    // Two empty lists would also be equal, so the comparison counts only if there were rows.
    EXPECT_FALSE(expected.isEmpty());
}

TEST(CommitLogStreamerTest, StoppingTheReaderCancelsThePage)
{
    TestRepository repository = TestRepository::init();
    importLinearCommits(repository, QStringLiteral("bulk"), 3000);
    repository.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/bulk")});
    HistoryPageRequest request = pageRequest(std::nullopt);
    // One row per batch means 3000 separate events, so nearly the whole page is still to come
    // after the first is read.
    request.batchSize = 1;
    auto stream = CommitLogStreamer::streamHistoryPage(contextFor(repository), makeRunner(), request);
    const auto first = stream->next();
    ASSERT_TRUE(first);
    ASSERT_TRUE(std::holds_alternative<HistoryStreamRows>(*first));
    stream->cancel();
    // Cancelling ends the stream quietly: the reader gets neither a finishing event nor an
    // exception.
    EXPECT_EQ(stream->next(), std::nullopt); // nothing further reaches the reader
}

TEST(CommitLogStreamerTest, UnpagedStreamDeliversOnlyRows)
{
    GraphFixture fixture = buildGraphFixture();
    // The search is given as text here: "author:Test" matches the fixture's author, "Test Author".
    // HEAD alone reaches only three commits, so the four rows expected below also show that all
    // refs were walked and that the limit of 4 was kept.
    auto stream = CommitLogStreamer::streamHistory(contextFor(fixture.repository), makeRunner(), std::nullopt, true,
                                                   QStringLiteral("author:Test"), false, false, 4, 256);
    std::vector<CommitGraphRow> rows;
    // Each step yields a batch of rows directly, with no event type to tell apart and no result at
    // the end.
    while (auto batch = stream->next())
        rows.insert(rows.end(), batch->begin(), batch->end());
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows.back().edgesToParents.empty()); // a search: flat layout
}
