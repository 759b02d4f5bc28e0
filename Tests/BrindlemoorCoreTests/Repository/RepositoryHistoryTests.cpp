/*
 * Exercises the reading side of the service on small real repositories: blame, file history,
 * reflog, single commit records, paged and unpaged history streams, and upkeep of the commit-graph
 * file. A test usually creates commits with the repository helper, queries the service and
 * compares object ids, so a wrong attribution or order shows at once. Two kinds of failure are
 * kept apart: revisions that look like options or are blank are refused with an exception, while
 * git's own failures become an error or an empty result depending on the query. Paged reading
 * carries state, as the cursor and layout of one page feed the next.
 */
#include "ServiceTestSupport.h"
#include "../History/HistoryFixtures.h"

#include "Git/GitCommandResult.h"
#include "History/CommitGraphMaintenance.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;

// GoogleTest builds a new fixture for every test, so no repository is shared. Members are
// destroyed in reverse order, which releases this reference to the service before the harness and
// the repository go away.
class RepositoryHistoryTest : public ::testing::Test {
protected:
    // Opens the service while the repository has no commits yet. What the tests commit later must
    // therefore be visible without reopening.
    void SetUp() override { service = harness.open(repository.path()); }

    TestRepository repository = TestRepository::init();
    ServiceHarness harness;
    std::shared_ptr<GitRepositoryService> service;
};

TEST_F(RepositoryHistoryTest, BlameFollowsRenamesAndMarksUncommittedLines)
{
    // Git prints file names containing quotes or tabs in an escaped form by default, so these two
    // names check that results carry the real name.
    const QString first = repository.commitFile(QStringLiteral("old \"q\".txt"), "one\ntwo\n", QStringLiteral("first"));
    const QString newName = QStringLiteral("new\tname.txt");
    repository.git({QStringLiteral("mv"), QStringLiteral("old \"q\".txt"), newName});
    const QString second = repository.commitFile(newName, "one\ntwo\nthree\r\n", QStringLiteral("second"));
    repository.writeFile(newName, "one\ntwo\nthree\r\nzero\n");

    const BlameDocument working = service->history().blame(newName, std::nullopt, false, false);
    ASSERT_EQ(working.lines.size(), 4);
    EXPECT_EQ(working.revision, std::nullopt);
    EXPECT_EQ(working.lines[0].oid, first);
    EXPECT_EQ(working.lines[0].originalPath, QStringLiteral("old \"q\".txt"));
    EXPECT_FALSE(working.lines[1].startsGroup);
    EXPECT_EQ(working.lines[2].oid, second);
    // The file holds "three" followed by a carriage return and a newline; neither belongs to the
    // content.
    EXPECT_EQ(working.lines[2].content, QStringLiteral("three"));
    EXPECT_EQ(working.lines[2].originalPath, newName);
    EXPECT_EQ(working.commits.value(second).previousFilename, QStringLiteral("old \"q\".txt"));
    // The first commit has no parent, and git blame marks such a root commit as a boundary.
    EXPECT_TRUE(working.commits.value(first).isBoundary);
    EXPECT_TRUE(working.commit(working.lines[3])->isUncommitted());
    // Heat runs from 0 for the oldest commit in the document to 1 for the newest change, here the
    // uncommitted line.
    EXPECT_DOUBLE_EQ(working.heat(working.lines[3]), 1);
    EXPECT_DOUBLE_EQ(working.heat(working.lines[0]), 0);

    // The padded revision still resolves to the first commit, where the file has its old name and
    // two lines. The document keeps the revision text exactly as it was passed in.
    const BlameDocument atFirst =
        service->history().blame(QStringLiteral("old \"q\".txt"), QStringLiteral(" HEAD~1\n"), true, false);
    ASSERT_EQ(atFirst.lines.size(), 2);
    EXPECT_EQ(atFirst.revision, QStringLiteral(" HEAD~1\n"));
    EXPECT_EQ(atFirst.commits.size(), 1);
}

TEST_F(RepositoryHistoryTest, BlameDetectsMovedLinesOnlyWhenAsked)
{
    // Two blocks of three lines that trade places in the second commit. Git blame wants a minimum
    // of alphanumeric characters before it accepts a block as moved, so very short lines would not
    // do.
    const QByteArray blockA = "alpha alpha alpha alpha\nbravo bravo bravo bravo\ncharlie charlie charlie\n";
    const QByteArray blockB = "delta delta delta delta\necho echo echo echo echo\nfoxtrot foxtrot foxtrot\n";
    const QString first = repository.commitFile(QStringLiteral("m.txt"), blockA + blockB, QStringLiteral("first"));
    const QString second = repository.commitFile(QStringLiteral("m.txt"), blockB + blockA, QStringLiteral("move"));

    const auto oidsOfMovedLines = [&](bool detectMoves) {
        const BlameDocument document =
            service->history().blame(QStringLiteral("m.txt"), QStringLiteral("HEAD"), false, detectMoves);
        QStringList oids;
        for (const BlameLine &line : document.lines)
            oids.append(line.oid);
        return oids;
    };
    const QStringList plain = oidsOfMovedLines(false);
    const QStringList moves = oidsOfMovedLines(true);
    ASSERT_EQ(plain.size(), 6);
    ASSERT_EQ(moves.size(), 6);
    // A plain diff can keep only one of the swapped blocks in place and credits the other to the
    // second commit. Which block that is does not matter here, so the check only asks that the
    // second commit appears.
    EXPECT_TRUE(plain.contains(second));
    // QStringList(6, first) is a list of six copies: with move detection no line may be credited
    // to the commit that only reordered them.
    EXPECT_EQ(moves, QStringList(6, first));
}

TEST_F(RepositoryHistoryTest, BlameRefusesOptionLikeRevisionsAndReportsGitFailures)
{
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString outputFile = repository.filePath(QStringLiteral("leak.txt"));
    // An empty string is refused, whereas std::nullopt in the rename test asks for blame of the
    // working tree. The two must not be treated alike.
    for (const QString &revision : {QStringLiteral("--output=") + outputFile, QStringLiteral("  "), QString()}) {
        try {
            (void)service->history().blame(QStringLiteral("a.txt"), revision, false, false);
            FAIL() << "expected a refusal of " << revision.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
            EXPECT_EQ(error.message(), QStringLiteral("Invalid revision: '") + revision + QStringLiteral("'."));
        }
    }
    // Had the first revision reached git as an option, it could have created this file.
    EXPECT_FALSE(QFile::exists(outputFile));

    // These inputs are well formed, so they pass the revision check and fail in git, which gives
    // the other error kind.
    for (const auto &[path, revision] : {std::pair{QStringLiteral("a.txt"), QStringLiteral("no-such-revision")},
                                         std::pair{QStringLiteral("missing.txt"), QStringLiteral("HEAD")}}) {
        try {
            (void)service->history().blame(path, revision, false, false);
            FAIL() << "expected a failed command";
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        }
    }
}

TEST_F(RepositoryHistoryTest, FileHistoryFollowsTheFileThroughARenameAcrossMergesAndTags)
{
    // The repeated text gives git enough common content to recognise the file again under another
    // name.
    const QString body = QStringLiteral("line one of a file long enough to be found again\n").repeated(5);
    repository.commitFile(QStringLiteral("old.txt"), body.toUtf8(), QStringLiteral("add"));
    repository.commitFile(QStringLiteral("old.txt"), (body + QStringLiteral("more\n")).toUtf8(),
                          QStringLiteral("edit"));
    const QString main = repository.currentBranch();
    repository.createBranch(QStringLiteral("side"));
    repository.checkout(QStringLiteral("side"));
    // The side branch touches only other.txt. Of the six commits made here, "side work" and
    // "merge" must stay out of the history, which leaves after, rename, edit and add.
    repository.commitFile(QStringLiteral("other.txt"), "x\n", QStringLiteral("side work"));
    repository.checkout(main);
    repository.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
    const QString rename = repository.commitAll(QStringLiteral("rename"));
    repository.git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-m"), QStringLiteral("merge"),
                    QStringLiteral("side")});
    repository.commitFile(QStringLiteral("new.txt"), (body + QStringLiteral("last\n")).toUtf8(),
                          QStringLiteral("after"));
    repository.git({QStringLiteral("tag"), QStringLiteral("v1")});
    // Puts an undo ref on the same commit as the tag, so that the decorations below have something
    // to hide.
    repository.git(
        {QStringLiteral("update-ref"), QStringLiteral("refs/brindlemoor-undo/step-1"), QStringLiteral("HEAD")});

    const QList<FileHistoryEntry> entries =
        service->history().fileHistory(QStringLiteral("new.txt"), QStringLiteral("HEAD"), std::nullopt);
    ASSERT_EQ(entries.size(), 4);
    // The paths are those valid at each commit. The rename itself is listed under the new name,
    // and its old name is held separately.
    EXPECT_EQ(pathsOf(entries), (QStringList{"new.txt", "new.txt", "old.txt", "old.txt"}));
    EXPECT_EQ(entries[1].commit.oid, rename);
    // The moved file was committed without any edit, so git rates the similarity at 100 percent.
    EXPECT_EQ(entries[1].status, QStringLiteral("R100"));
    EXPECT_EQ(entries[1].oldPath, QStringLiteral("old.txt"));
    EXPECT_EQ(entries[3].status, QStringLiteral("A"));
    EXPECT_TRUE(entries[0].commit.decorations.contains(QStringLiteral("tag: v1")));
    for (const QString &decoration : entries[0].commit.decorations)
        EXPECT_FALSE(decoration.contains(QStringLiteral("brindlemoor-undo"))) << decoration.toStdString();

    // The tag names the newest commit, so a limit of 2 returns "after" and "rename" and cuts off
    // the entries under the old name.
    const QList<FileHistoryEntry> newest =
        service->history().fileHistory(QStringLiteral("new.txt"), QStringLiteral("v1"), 2);
    ASSERT_EQ(newest.size(), 2);
    EXPECT_EQ(newest[1].commit.oid, rename);
}

TEST_F(RepositoryHistoryTest, FileHistoryAndReflogFailuresGiveEmptyListsAndOptionLikeRevisionsAreRefused)
{
    EXPECT_TRUE(service->history()
                    .fileHistory(QStringLiteral("a.txt"), QStringLiteral("HEAD"), std::nullopt)
                    .isEmpty()); // unborn branch
    // On an unborn branch HEAD names no commit yet. Both queries answer with an empty list, unlike
    // blame, which reports a failed command.
    EXPECT_TRUE(service->history().reflog(QStringLiteral("HEAD"), 10).isEmpty());

    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    EXPECT_TRUE(service->history().fileHistory(QStringLiteral("missing.txt"), QStringLiteral("HEAD"), {}).isEmpty());
    EXPECT_TRUE(
        service->history().fileHistory(QStringLiteral("a.txt"), QStringLiteral("nope"), {}).isEmpty());
    EXPECT_TRUE(service->history().reflog(QStringLiteral("refs/heads/nope"), 10).isEmpty());

    const QString outputFile = repository.filePath(QStringLiteral("leak.txt"));
    // Turning failures into empty lists stops at refused revisions: these still throw, so a bad
    // argument cannot pass for a file without history.
    EXPECT_THROW(
        (void)service->history().fileHistory(QStringLiteral("a.txt"), QStringLiteral("--output=") + outputFile, {}),
        GitError);
    EXPECT_THROW((void)service->history().reflog(QStringLiteral("--output=") + outputFile, 10), GitError);
    EXPECT_THROW((void)service->history().reflog(QStringLiteral(" "), 10), GitError);
    EXPECT_FALSE(QFile::exists(outputFile));
}

TEST_F(RepositoryHistoryTest, ReflogListsMovesNewestFirst)
{
    const QString first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString main = repository.currentBranch();
    // Creating the branch does not move HEAD, so it adds nothing to HEAD's reflog. The four
    // entries are the initial commit, the checkout of topic, the second commit and the detaching
    // checkout.
    repository.createBranch(QStringLiteral("topic"));
    repository.checkout(QStringLiteral("topic"));
    const QString second = repository.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second: with colon"));
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach"), first});

    const QList<ReflogEntry> entries = service->history().reflog(QStringLiteral("HEAD"), 10);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].action, QStringLiteral("checkout"));
    EXPECT_EQ(entries[0].message, QStringLiteral("moving from topic to ") + first);
    EXPECT_EQ(entries[0].oid, first);
    EXPECT_EQ(entries[0].selector, QStringLiteral("HEAD@{0}"));
    EXPECT_EQ(entries[1].action, QStringLiteral("commit"));
    // Git logs this move as "commit: second: with colon". The action ends at the first colon, and
    // any later colon stays in the message.
    EXPECT_EQ(entries[1].message, QStringLiteral("second: with colon"));
    EXPECT_EQ(entries[1].commitSubject, QStringLiteral("second: with colon"));
    EXPECT_EQ(entries[1].oid, second);
    EXPECT_EQ(entries[2].message, QStringLiteral("moving from ") + main + QStringLiteral(" to topic"));
    // Entries count back from the newest, so the oldest of four has index 3, the number in
    // HEAD@{3}.
    EXPECT_EQ(entries[3].index(), 3);
    EXPECT_EQ(entries[3].action, QStringLiteral("commit (initial)"));
    // The expected date is the committer time, read from git as seconds since the epoch and
    // compared in UTC.
    EXPECT_EQ(entries[1].date, QDateTime::fromSecsSinceEpoch(repository
                                                                  .gitText({QStringLiteral("log"), QStringLiteral("-1"),
                                                                            QStringLiteral("--format=%ct"), second})
                                                                  .toLongLong(),
                                                              Qt::UTC));

    // A branch name works as well as HEAD, and the limit applies to that ref's own log.
    EXPECT_EQ(service->history().reflog(QStringLiteral("topic"), 1).size(), 1);
}

// Bytes that other formats use as separators are text like any other in a subject.
TEST_F(RepositoryHistoryTest, SubjectsKeepSeparatorBytesInEveryRecord)
{
    // A hex escape in C++ takes in as many hex digits as follow it. These end where intended only
    // because "s" and "r" are not hex digits; a word starting with a to f would change the
    // character.
    const QString subject = QStringLiteral("unit\x1fseparated\x1erecord");
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString second = repository.commitFile(QStringLiteral("a.txt"), "b\n", subject);

    const QList<FileHistoryEntry> file =
        service->history().fileHistory(QStringLiteral("a.txt"), QStringLiteral("HEAD"), std::nullopt);
    ASSERT_EQ(file.size(), 2);
    // If the parser split on these bytes, the subject would be cut short and the status or the
    // next record would shift, so the neighbouring fields are checked too.
    EXPECT_EQ(file[0].commit.subject, subject);
    EXPECT_EQ(file[0].status, QStringLiteral("M"));
    EXPECT_EQ(file[1].commit.subject, QStringLiteral("first"));
    EXPECT_EQ(file[1].status, QStringLiteral("A"));

    const QList<ReflogEntry> moves = service->history().reflog(QStringLiteral("HEAD"), 10);
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves[0].commitSubject, subject);
    EXPECT_EQ(moves[0].message, subject);
    // The second reflog entry must still line up with the older commit, which shows that the odd
    // subject did not disturb the record after it.
    EXPECT_EQ(moves[1].oid, file[1].commit.oid);

    EXPECT_EQ(service->history().commitRecord(second)->subject, subject);
}

TEST_F(RepositoryHistoryTest, CommitRecordReadsAnyRevisionThatNamesACommit)
{
    EXPECT_EQ(service->history().commitRecord(QStringLiteral("HEAD")), std::nullopt); // unborn

    const QString first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString second = repository.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second"));
    // An annotated tag is an object with its own id. Looking up v1 must follow it to the commit,
    // so the expected id is that of the first commit.
    repository.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v1"), QStringLiteral("-m"),
                    QStringLiteral("annotated"), first});
    repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/brindlemoor-undo/x"), second});

    // Ten characters are enough to name the commit, but the record must carry the full id.
    const std::optional<CommitRecord> abbreviated =
        service->history().commitRecord(second.left(10));
    ASSERT_TRUE(abbreviated);
    EXPECT_EQ(abbreviated->oid, second);
    EXPECT_EQ(abbreviated->parentOIDs, QStringList{first});
    EXPECT_EQ(abbreviated->subject, QStringLiteral("second"));
    // HEAD is still attached to the branch at this point, which is why git joins the two names
    // with an arrow.
    EXPECT_TRUE(abbreviated->decorations.contains(QStringLiteral("HEAD -> ") + repository.currentBranch()));
    for (const QString &decoration : abbreviated->decorations)
        EXPECT_FALSE(decoration.contains(QStringLiteral("brindlemoor-undo")));

    const std::optional<CommitRecord> tagged = service->history().commitRecord(QStringLiteral("v1"));
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->oid, first);
    // The branch has moved on to the second commit, so the tag is the only decoration left on the
    // first.
    EXPECT_EQ(tagged->decorations, QStringList{QStringLiteral("tag: v1")});

    // Detached at the first commit, HEAD still resolves.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach"), first});
    EXPECT_EQ(service->history().commitRecord(QStringLiteral("HEAD"))->oid, first);

    // A tree id names an object that exists but is not a commit. Together with an unknown name and
    // a well-formed id that matches no object, it must give an empty result and not an exception.
    const QString tree = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")});
    for (const QString &unknown : {tree, QStringLiteral("no-such-ref"), QString(40, QLatin1Char('e'))})
        EXPECT_EQ(service->history().commitRecord(unknown), std::nullopt) << unknown.toStdString();

    const QString outputFile = repository.filePath(QStringLiteral("leak.txt"));
    EXPECT_THROW((void)service->history().commitRecord(QStringLiteral("--output=") + outputFile), GitError);
    // An empty revision is refused like an option, not reported as an unknown commit.
    EXPECT_THROW((void)service->history().commitRecord(QString()), GitError);
    EXPECT_FALSE(QFile::exists(outputFile));
}

TEST_F(RepositoryHistoryTest, HistoryPageStreamsRowsThenFinishes)
{
    // Prepending keeps the list newest first, the order in which history is read: c2, c1, c0.
    QStringList oids;
    for (int i = 0; i < 3; ++i)
        oids.prepend(
            repository.commitFile(QStringLiteral("a.txt"), QByteArray::number(i), QStringLiteral("c%1").arg(i)));

    // Reads one page of at most two rows to its end and returns its rows with its result. Both the
    // cursor and the layout engine are parameters because the next page has to continue from where
    // the previous one stopped.
    const auto readPage = [&](const std::optional<HistoryCursor> &cursor, const CommitGraphLayoutEngine &layout) {
        std::unique_ptr<HistoryPageStream> stream = service->history().streamHistoryPage(
            QStringLiteral("HEAD"), false, std::nullopt, false, false, 0, cursor, 2, layout);
        QStringList rows;
        std::optional<HistoryPageResult> finished;
        while (std::optional<HistoryStreamEvent> event = stream->next()) {
            // Row batches come first and the finished event last; after that next() must return
            // nothing, which ends the loop.
            EXPECT_FALSE(finished) << "no event after finished";
            if (const auto *batch = std::get_if<HistoryStreamRows>(&*event)) {
                for (const CommitGraphRow &row : batch->rows)
                    rows.append(row.commit.oid());
            } else {
                // std::get throws if the event holds another alternative, so an unexpected kind of
                // event fails the test instead of being skipped.
                finished = std::get<HistoryStreamFinished>(*event).result;
            }
        }
        // The ASSERT macros return without a value and so cannot be used in this lambda. EXPECT
        // records the failure and value_or keeps the return valid when no finished event came.
        EXPECT_TRUE(finished);
        return std::pair{rows, finished.value_or(HistoryPageResult{})};
    };
    const auto [firstRows, firstResult] = readPage(std::nullopt, CommitGraphLayoutEngine());
    EXPECT_EQ(firstRows, oids.mid(0, 2));
    EXPECT_EQ(firstResult.rowCount, 2);
    EXPECT_FALSE(firstResult.reachedEnd);
    ASSERT_TRUE(firstResult.cursor);
    // After c2 and c1 the walk still has c0 ahead of it, so the frontier holds that one id.
    EXPECT_EQ(firstResult.cursor->frontier, QStringList{oids[2]});
    // The second page needs the cursor to find its first commit and the layout to carry the graph
    // on from the first page.
    const auto [secondRows, secondResult] = readPage(firstResult.cursor, firstResult.layout);
    EXPECT_EQ(secondRows, oids.mid(2));
    // One row is left for a page of two, so the stream runs out of commits and reports the end.
    EXPECT_TRUE(secondResult.reachedEnd);
}

TEST(GitRepositoryServiceHistoryTest, HistoryStreamDeliversRowsNewestFirst)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    const QString first = repository.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    const QString second = repository.commitFile(QStringLiteral("a.txt"), "2\n", QStringLiteral("two"));
    // The commits are made before the service is opened here, the reverse of the fixture's order.
    const auto service = harness.open(repository.path());
    const auto stream = service->history().streamHistory(std::nullopt, false, std::nullopt, false, false, std::nullopt);
    QStringList oids;
    // The unpaged stream signals its end with an empty optional. Rows are collected across
    // batches, so the test does not depend on how they are divided.
    while (const auto batch = stream->next()) {
        for (const CommitGraphRow &row : *batch)
            oids << row.commit.oid();
    }
    EXPECT_EQ(oids, (QStringList{second, first}));
}

TEST_F(RepositoryHistoryTest, CommitGraphIsWrittenOnceTheHistoryIsLongEnough)
{
    repository.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    repository.commitFile(QStringLiteral("a.txt"), "2\n", QStringLiteral("two"));
    const double maxAge = CommitGraphMaintenance::commitGraphMaxAge;
    // Git has not written a commit-graph yet, so there is no date to report.
    EXPECT_EQ(service->history().commitGraphModificationDate(), std::nullopt);
    // The repository has two commits. A minimum of 3 is not reached and nothing is written, while
    // a minimum of 2 is met exactly, so the bound is inclusive.
    EXPECT_FALSE(service->history().ensureCommitGraphIfBeneficial(3, maxAge));
    EXPECT_TRUE(service->history().ensureCommitGraphIfBeneficial(2, maxAge));
    // The first successful call leaves a dated graph behind. That date is what makes the repeated
    // call below decline although the commit count still qualifies.
    EXPECT_TRUE(service->history().commitGraphModificationDate());
    EXPECT_FALSE(service->history().ensureCommitGraphIfBeneficial(2, maxAge)); // fresh
    // Maintenance the user did not ask for stays out of the transcript.
    EXPECT_TRUE(loggedRuns(harness, {QStringLiteral("commit-graph")}).isEmpty());
}
