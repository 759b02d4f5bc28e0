/*
 * Looks up commits and reads history pages through real Git commands on a repository made for the
 * test; one test feeds bytes straight to the record parser. A revision that names no commit gives
 * an empty result, while empty or option-like text throws GitError. History comes in pages: a
 * stream yields row batches and then one finished event, whose cursor and graph layout are both
 * handed to the next page so that it carries on.
 */
#include "History/CommitLookup.h"

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"

#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;

class CommitLookupTest : public ::testing::Test {
protected:
    void SetUp() override { context = RepositoryContext::resolve(repository.path(), *runner); }

    TestRepository repository = TestRepository::init();
    std::shared_ptr<GitRunner> runner = std::make_shared<GitRunner>(nullptr);
    RepositoryContext context;
};

TEST_F(CommitLookupTest, ReadsCommitsByAnyRevisionThatNamesOne)
{
    EXPECT_EQ(HistoryQueries::commitRecord(*runner, context, QStringLiteral("HEAD")), std::nullopt); // unborn

    const QString first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString second = repository.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second"));
    // An annotated tag is an object with an id of its own, so the lookup of v1 must go on to the
    // commit it points to.
    repository.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v1"), QStringLiteral("-m"),
                    QStringLiteral("annotated"), first});
    // Points at the second commit from outside branches and tags; its name must not turn up among
    // that commit's decorations.
    repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/brindlemoor-undo/x"), second});

    const std::optional<CommitRecord> abbreviated =
        HistoryQueries::commitRecord(*runner, context, second.left(10));
    ASSERT_TRUE(abbreviated);
    EXPECT_EQ(abbreviated->oid, second);
    EXPECT_EQ(abbreviated->parentOIDs, QStringList{first});
    EXPECT_EQ(abbreviated->subject, QStringLiteral("second"));
    EXPECT_TRUE(abbreviated->decorations.contains(QStringLiteral("HEAD -> ") + repository.currentBranch()));
    for (const QString &decoration : abbreviated->decorations)
        EXPECT_FALSE(decoration.contains(QStringLiteral("brindlemoor-undo")));

    const std::optional<CommitRecord> tagged = HistoryQueries::commitRecord(*runner, context, QStringLiteral("v1"));
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->oid, first);
    EXPECT_EQ(tagged->decorations, QStringList{QStringLiteral("tag: v1")});

    // Detached at the first commit, HEAD still resolves.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach"), first});
    EXPECT_EQ(HistoryQueries::commitRecord(*runner, context, QStringLiteral("HEAD"))->oid, first);

    // A tree is an existing object but no commit; the other two name nothing. The three give no
    // record instead of an error.
    const QString tree = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")});
    for (const QString &unknown : {tree, QStringLiteral("no-such-ref"), QString(40, QLatin1Char('e'))})
        EXPECT_EQ(HistoryQueries::commitRecord(*runner, context, unknown), std::nullopt) << unknown.toStdString();

    const QString outputFile = repository.filePath(QStringLiteral("leak.txt"));
    EXPECT_THROW((void)HistoryQueries::commitRecord(*runner, context, QStringLiteral("--output=") + outputFile),
                 GitError);
    EXPECT_THROW((void)HistoryQueries::commitRecord(*runner, context, QString()), GitError);
    // The file would be there had Git read the revision as its output option.
    EXPECT_FALSE(QFile::exists(outputFile));
}

TEST(CommitRecordOutputTest, TrailingNulAndLineFeedBytesAreIgnored)
{
    // Eight fields parted by 0x1f, the parents and decorations empty. The literals break after the
    // escapes because a hex escape also swallows following hex digits, such as the a of the second
    // field.
    const QByteArray record = "abc\x1f" "a\x1f" "\x1f" "Ada\x1f" "ada@x\x1f" "60\x1f" "\x1f" "subject";
    const std::optional<CommitRecord> plain = HistoryQueries::parseCommitRecordOutput(record);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->subject, QStringLiteral("subject"));
    // The length is given because a plain C string would end at the first NUL.
    EXPECT_EQ(HistoryQueries::parseCommitRecordOutput(record + QByteArray("\n\0\n\0\0", 5)), plain);
    EXPECT_EQ(HistoryQueries::parseCommitRecordOutput(QByteArray("\0\n", 2)), std::nullopt);
}

TEST_F(CommitLookupTest, HistoryPageStreamsRowsThenFinishes)
{
    // Filled by prepending, so the list runs newest first like the history: c2, c1, c0.
    QStringList oids;
    for (int i = 0; i < 3; ++i)
        oids.prepend(repository.commitFile(QStringLiteral("a.txt"), QByteArray::number(i), QStringLiteral("c%1").arg(i)));

    const auto readPage = [&](const std::optional<HistoryCursor> &cursor, const CommitGraphLayoutEngine &layout) {
        std::unique_ptr<HistoryPageStream> stream = HistoryQueries::streamHistoryPage(
            context, runner, QStringLiteral("HEAD"), false, std::nullopt, false, false, 0, cursor, 2, layout);
        QStringList rows;
        std::optional<HistoryPageResult> finished;
        while (std::optional<HistoryStreamEvent> event = stream->next()) {
            EXPECT_FALSE(finished) << "no event after finished";
            if (const auto *batch = std::get_if<HistoryStreamRows>(&*event)) {
                for (const CommitGraphRow &row : batch->rows)
                    rows.append(row.commit.oid);
            } else {
                finished = std::get<HistoryStreamFinished>(*event).result;
            }
        }
        EXPECT_TRUE(finished);
        // Falls back to a default result, so a missing finished event fails a check rather than
        // reading an empty optional.
        return std::pair{rows, finished.value_or(HistoryPageResult{})};
    };
    const auto [firstRows, firstResult] = readPage(std::nullopt, CommitGraphLayoutEngine());
    EXPECT_EQ(firstRows, oids.mid(0, 2));
    EXPECT_EQ(firstResult.rowCount, 2);
    EXPECT_FALSE(firstResult.reachedEnd);
    ASSERT_TRUE(firstResult.cursor);
    // The frontier holds c0, the commit the next page starts with; with two rows on the first page
    // it is the only one left and ends the history.
    EXPECT_EQ(firstResult.cursor->frontier, QStringList{oids[2]});
    const auto [secondRows, secondResult] = readPage(firstResult.cursor, firstResult.layout);
    EXPECT_EQ(secondRows, oids.mid(2));
    EXPECT_TRUE(secondResult.reachedEnd);
}
