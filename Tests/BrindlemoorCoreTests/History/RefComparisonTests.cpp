#include "History/RefComparison.h"

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"

#include "Support/TestRepository.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(CompareLogParserTest, SplitsSidesAndSkipsBrokenRecords)
{
    const QString output = QStringLiteral("<\x1f" "a1\x1f" "a\x1f" "Ada\x1f" "100\x1f" "left one\x1e\n"
                                          ">\x1f" "b1\x1f" "b\x1f" "Bob\x1f" "soon\x1f" "right: with \x1f extra\x1e\n"
                                          "\n\x1e"
                                          "<\x1f" "short\x1f" "record\x1e"
                                          "<\x1f" "a2\x1f" "a\x1f" "Ada\x1f" "50\x1f" "\x1e");
    const CompareLogParser::Sides sides = CompareLogParser::parse(output);
    ASSERT_EQ(sides.left.size(), 2);
    ASSERT_EQ(sides.right.size(), 1);
    EXPECT_EQ(sides.left[0], (CompareCommit{"a1", "a", "left one", "Ada", QDateTime::fromSecsSinceEpoch(100, Qt::UTC)}));
    EXPECT_EQ(sides.left[1].subject, QString());
    EXPECT_EQ(sides.right[0].subject, QStringLiteral("right: with "));
    EXPECT_EQ(sides.right[0].authorDate, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_TRUE(CompareLogParser::parse(QString()).left.isEmpty());
}

TEST(RefCompareModeTest, RawValuesSeparatorsAndDerivedFields)
{
    EXPECT_EQ(allRefCompareModes().front(), RefCompareMode::threeDot);
    EXPECT_EQ(refCompareModeFromRawValue(u"twoDot"), RefCompareMode::twoDot);
    EXPECT_EQ(refCompareModeFromRawValue(u"TwoDot"), std::nullopt);
    EXPECT_EQ(title(RefCompareMode::threeDot), QStringLiteral("A...B (since merge-base)"));
    EXPECT_EQ(title(RefCompareMode::twoDot), QStringLiteral("A..B (direct tree diff)"));

    RefComparison comparison;
    comparison.base = QStringLiteral("main");
    comparison.head = QStringLiteral("topic");
    comparison.mode = RefCompareMode::twoDot;
    comparison.files = {CommitFileStat{"a", std::nullopt, "M", 3, 1, false},
                        CommitFileStat{"b", std::nullopt, "A", 4, 0, false}};
    EXPECT_EQ(comparison.rangeDescription(), QStringLiteral("main..topic"));
    EXPECT_EQ(comparison.totalAdditions(), 7);
    EXPECT_EQ(comparison.totalDeletions(), 1);
    comparison.mode = RefCompareMode::threeDot;
    EXPECT_EQ(comparison.rangeDescription(), QStringLiteral("main...topic"));
}

class RefComparisonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = repository.commitFile(QStringLiteral("shared.txt"), body("shared"), QStringLiteral("root"));
        main = repository.currentBranch();
        repository.createBranch(QStringLiteral("topic"));
        mainOnly = repository.commitFile(QStringLiteral("main.txt"), "m\n", QStringLiteral("main only"));
        repository.checkout(QStringLiteral("topic"));
        repository.git({QStringLiteral("mv"), QStringLiteral("shared.txt"), QStringLiteral("renamed.txt")});
        topic1 = repository.commitAll(QStringLiteral("rename"));
        topic2 = repository.commitFile(QStringLiteral("renamed.txt"), body("shared") + "extra\n", QStringLiteral("grow"));
        repository.checkout(main);
        context = RepositoryContext::resolve(repository.path(), runner);
    }

    static QByteArray body(const char *word)
    {
        QByteArray text;
        for (int i = 0; i < 8; ++i)
            text += QByteArray(word) + " line " + QByteArray::number(i) + "\n";
        return text;
    }

    TestRepository repository = TestRepository::init();
    GitRunner runner{nullptr};
    RepositoryContext context;
    QString main;
    QString base;
    QString mainOnly;
    QString topic1;
    QString topic2;
};

TEST_F(RefComparisonTest, ThreeDotListsBothSidesAndTheHeadsFiles)
{
    const QString untrimmedBase = QStringLiteral("  ") + main + QStringLiteral("\n");
    const RefComparison comparison = HistoryQueries::compareRefs(runner, context, untrimmedBase,
                                                                 QStringLiteral("topic"), RefCompareMode::threeDot, 100);
    EXPECT_EQ(comparison.base, untrimmedBase);
    EXPECT_EQ(comparison.baseOID, mainOnly);
    EXPECT_EQ(comparison.headOID, topic2);
    EXPECT_EQ(comparison.mergeBaseOID, base);
    ASSERT_EQ(comparison.commitsOnlyInBase.size(), 1);
    EXPECT_EQ(comparison.commitsOnlyInBase[0].oid, mainOnly);
    EXPECT_EQ(comparison.commitsOnlyInBase[0].subject, QStringLiteral("main only"));
    ASSERT_EQ(comparison.commitsOnlyInHead.size(), 2);
    EXPECT_EQ(comparison.commitsOnlyInHead[0].oid, topic2);
    EXPECT_EQ(comparison.commitsOnlyInHead[1].oid, topic1);
    EXPECT_FALSE(comparison.commitsTruncated);
    // The merge base against the head: main.txt is not part of it.
    ASSERT_EQ(comparison.files.size(), 1);
    EXPECT_EQ(comparison.files[0].path, QStringLiteral("renamed.txt"));
    EXPECT_EQ(comparison.files[0].oldPath, QStringLiteral("shared.txt"));
    EXPECT_EQ(comparison.files[0].status, QStringLiteral("R"));
    EXPECT_EQ(comparison.files[0].additions, 1);

    const RefComparison twoDot =
        HistoryQueries::compareRefs(runner, context, main, QStringLiteral("topic"), RefCompareMode::twoDot, 100);
    EXPECT_EQ(twoDot.mergeBaseOID, base);
    EXPECT_EQ(twoDot.files.size(), 2); // main.txt is deleted on the way to the head
    EXPECT_EQ(twoDot.rangeDescription(), main + QStringLiteral("..topic"));
}

TEST_F(RefComparisonTest, TruncatesTheLongerSideAtTheCommitLimit)
{
    const RefComparison two =
        HistoryQueries::compareRefs(runner, context, main, QStringLiteral("topic"), RefCompareMode::threeDot, 2);
    EXPECT_TRUE(two.commitsTruncated);
    EXPECT_EQ(two.commitsOnlyInBase.size() + two.commitsOnlyInHead.size(), 2);
    EXPECT_EQ(two.commitsOnlyInHead.size(), 1);
    EXPECT_EQ(two.commitsOnlyInHead[0].oid, topic2); // the oldest went

    const RefComparison exact = HistoryQueries::compareRefs(runner, context, QStringLiteral("topic~1"),
                                                            QStringLiteral("topic"), RefCompareMode::threeDot, 1);
    EXPECT_FALSE(exact.commitsTruncated);
    EXPECT_EQ(exact.commitsOnlyInHead.size(), 1);

    // Equally long sides: the base side gives up its oldest.
    repository.checkout(main);
    repository.commitFile(QStringLiteral("main2.txt"), "m\n", QStringLiteral("main two"));
    const RefComparison even =
        HistoryQueries::compareRefs(runner, context, main, QStringLiteral("topic"), RefCompareMode::threeDot, 3);
    EXPECT_TRUE(even.commitsTruncated);
    EXPECT_EQ(even.commitsOnlyInBase.size(), 1);
    EXPECT_EQ(even.commitsOnlyInHead.size(), 2);

    const RefComparison none =
        HistoryQueries::compareRefs(runner, context, main, QStringLiteral("topic"), RefCompareMode::threeDot, 0);
    EXPECT_TRUE(none.commitsTruncated);
    EXPECT_EQ(none.commitsOnlyInBase.size() + none.commitsOnlyInHead.size(), 0);
}

TEST_F(RefComparisonTest, RefusesAndReportsBadRefs)
{
    struct Case {
        QString ref;
        GitError::Kind kind;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("a..b"), GitError::Kind::invalidBranchName,
         QStringLiteral("\u201Ca..b\u201D is not a valid ref to compare.")},
        {QStringLiteral("-x"), GitError::Kind::invalidBranchName,
         QStringLiteral("\u201C-x\u201D is not a valid ref to compare.")},
        {QStringLiteral(" \n"), GitError::Kind::invalidBranchName,
         QStringLiteral("\u201C \n\u201D is not a valid ref to compare.")},
        {QStringLiteral(" nope "), GitError::Kind::operationFailed,
         QStringLiteral("\u201Cnope\u201D does not name a commit in this repository.")},
        {QStringLiteral("HEAD^{tree}"), GitError::Kind::operationFailed,
         QStringLiteral("\u201CHEAD^{tree}\u201D does not name a commit in this repository.")},
    };
    for (const Case &c : cases) {
        for (const bool asHead : {false, true}) {
            try {
                (void)HistoryQueries::compareRefs(runner, context, asHead ? main : c.ref, asHead ? c.ref : main,
                                                  RefCompareMode::twoDot, 10);
                FAIL() << "expected an error for " << c.ref.toStdString();
            } catch (const GitError &error) {
                EXPECT_EQ(error.kind(), c.kind) << c.ref.toStdString();
                EXPECT_EQ(error.message(), c.message);
            }
        }
    }
    // With both refs bad, the base's error wins.
    try {
        (void)HistoryQueries::compareRefs(runner, context, QStringLiteral("nope"), QStringLiteral("-x"),
                                          RefCompareMode::twoDot, 10);
        FAIL();
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
    }
}

TEST_F(RefComparisonTest, UnrelatedHistories)
{
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--orphan"),
                    QStringLiteral("island")});
    repository.git({QStringLiteral("rm"), QStringLiteral("-rfq"), QStringLiteral(".")});
    repository.commitFile(QStringLiteral("island.txt"), "i\n", QStringLiteral("island"));
    try {
        (void)HistoryQueries::compareRefs(runner, context, main, QStringLiteral("island"), RefCompareMode::threeDot, 10);
        FAIL();
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
        EXPECT_EQ(error.message(), QStringLiteral("\u201C") + main
                                       + QStringLiteral("\u201D and \u201Cisland\u201D share no common ancestor. Use "
                                                        "A..B to diff the trees directly."));
    }
    const RefComparison direct =
        HistoryQueries::compareRefs(runner, context, main, QStringLiteral("island"), RefCompareMode::twoDot, 10);
    EXPECT_EQ(direct.mergeBaseOID, std::nullopt);
    EXPECT_EQ(direct.commitsOnlyInBase.size(), 2);
    EXPECT_EQ(direct.commitsOnlyInHead.size(), 1);
    EXPECT_FALSE(direct.files.isEmpty());
    try {
        (void)HistoryQueries::compareFileDiff(runner, context, RefComparison{direct.base, direct.head, direct.baseOID,
                                                                             direct.headOID, std::nullopt,
                                                                             RefCompareMode::threeDot, {}, {}, {}, false},
                                              QStringLiteral("island.txt"), std::nullopt, DiffOptions::standard(), 1000);
        FAIL();
    } catch (const GitError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No merge-base for a three-dot comparison."));
    }
}

TEST_F(RefComparisonTest, FileDiffOfARenamedFile)
{
    const RefComparison comparison =
        HistoryQueries::compareRefs(runner, context, main, QStringLiteral("topic"), RefCompareMode::threeDot, 100);
    const DiffDocument renamed =
        HistoryQueries::compareFileDiff(runner, context, comparison, QStringLiteral("renamed.txt"),
                                        QStringLiteral("shared.txt"), DiffOptions::standard(), 1 << 20);
    ASSERT_EQ(renamed.files.size(), 1);
    EXPECT_EQ(renamed.files[0].oldPath, QStringLiteral("shared.txt"));
    EXPECT_EQ(renamed.files[0].newPath, QStringLiteral("renamed.txt"));
    EXPECT_FALSE(renamed.isTruncated());

    // Without the old path git sees only an added file.
    const DiffDocument alone = HistoryQueries::compareFileDiff(runner, context, comparison, QStringLiteral("renamed.txt"),
                                                               QStringLiteral("renamed.txt"), DiffOptions::standard(),
                                                               1 << 20);
    ASSERT_EQ(alone.files.size(), 1);
    EXPECT_TRUE(alone.files[0].isNewFile);

    const DiffDocument cut = HistoryQueries::compareFileDiff(runner, context, comparison, QStringLiteral("renamed.txt"),
                                                             QStringLiteral("shared.txt"),
                                                             DiffOptions{DiffContextSize::fullFile}, 120);
    EXPECT_TRUE(cut.isTruncated());
}
