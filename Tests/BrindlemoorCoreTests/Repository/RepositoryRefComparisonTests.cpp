/*
 * Compares two refs through the history service in a real Git repository and checks the
 * RefComparison, file diffs and errors that come back. The fixture rebuilds the same small history
 * for each test: a root commit, one more commit on the starting branch, and two on topic that
 * rename and then grow a file. compareRefs turns two names into commit ids, one-sided commit lists
 * and a file list, and compareFileDiff takes such a result to produce the diff of one path. Tests
 * that need another shape, such as a longer side or an unrelated branch, add it to the repository
 * before they call the service.
 */
#include "ServiceTestSupport.h"

#include "Git/GitCommandResult.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

class RepositoryRefComparisonTest : public ::testing::Test {
protected:
    // The order of steps fixes the shape: topic is created at the root commit before main.txt is
    // committed, so the root is the merge base, with one commit only on main and two only on
    // topic. The last checkout puts main back before the service opens.
    void SetUp() override
    {
        base = repository.commitFile(QStringLiteral("shared.txt"), body("shared"), QStringLiteral("root"));
        main = repository.currentBranch();
        repository.createBranch(QStringLiteral("topic"));
        mainOnly = repository.commitFile(QStringLiteral("main.txt"), "m\n", QStringLiteral("main only"));
        repository.checkout(QStringLiteral("topic"));
        repository.git({QStringLiteral("mv"), QStringLiteral("shared.txt"), QStringLiteral("renamed.txt")});
        topic1 = repository.commitAll(QStringLiteral("rename"));
        // The file keeps its 8 lines and gains one, so between root and topic it is still similar
        // enough for git to report a rename (R) with 1 addition instead of a delete and an add.
        topic2 =
            repository.commitFile(QStringLiteral("renamed.txt"), body("shared") + "extra\n", QStringLiteral("grow"));
        repository.checkout(main);
        service = harness.open(repository.path());
    }

    static QByteArray body(const char *word)
    {
        QByteArray text;
        for (int i = 0; i < 8; ++i)
            text += QByteArray(word) + " line " + QByteArray::number(i) + "\n";
        return text;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the service before the
    // harness that opened it and the repository it works on.
    TestRepository repository = TestRepository::init();
    ServiceHarness harness;
    std::shared_ptr<GitRepositoryService> service;
    QString main;
    QString base;
    QString mainOnly;
    QString topic1;
    QString topic2;
};

TEST_F(RepositoryRefComparisonTest, ThreeDotListsBothSidesAndTheHeadsFiles)
{
    // Padding on both ends shows that the name is trimmed for the lookup but stored in the result
    // as it was given.
    const QString untrimmedBase = QStringLiteral("  ") + main + QStringLiteral("\n");
    const RefComparison comparison =
        service->history().compareRefs(untrimmedBase, QStringLiteral("topic"), RefCompareMode::threeDot, 100);
    EXPECT_EQ(comparison.base, untrimmedBase);
    EXPECT_EQ(comparison.baseOID, mainOnly);
    EXPECT_EQ(comparison.headOID, topic2);
    EXPECT_EQ(comparison.mergeBaseOID, base);
    ASSERT_EQ(comparison.commitsOnlyInBase.size(), 1);
    EXPECT_EQ(comparison.commitsOnlyInBase[0].oid, mainOnly);
    EXPECT_EQ(comparison.commitsOnlyInBase[0].subject, QStringLiteral("main only"));
    ASSERT_EQ(comparison.commitsOnlyInHead.size(), 2);
    // Commits are listed newest first: "grow" comes before "rename".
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
        service->history().compareRefs(main, QStringLiteral("topic"), RefCompareMode::twoDot, 100);
    // The mode changes only which trees are diffed; the merge base is still looked up and reported
    // for two dots.
    EXPECT_EQ(twoDot.mergeBaseOID, base);
    EXPECT_EQ(twoDot.files.size(), 2); // main.txt is deleted on the way to the head
    EXPECT_EQ(twoDot.rangeDescription(), main + QStringLiteral("..topic"));
}

TEST_F(RepositoryRefComparisonTest, TruncatesTheLongerSideAtTheCommitLimit)
{
    // The commits handed over ahead of the files are already cut as the result is.
    QList<RefComparison> listed;
    // The sides hold 1 and 2 commits, 3 in total against a limit of 2. The limit covers both sides
    // together, and the longer one is cut, which leaves 1 and 1.
    const RefComparison two = service->history().compareRefs(
        main, QStringLiteral("topic"), RefCompareMode::threeDot, 2, {},
        [&](const RefComparison &commits) { listed.append(commits); });
    ASSERT_EQ(listed.size(), 1);
    // The callback's value must equal the final result in each field but files, so the file list
    // is cleared on a copy before the two are compared.
    RefComparison withoutFiles = two;
    withoutFiles.files.clear();
    EXPECT_FALSE(two.files.isEmpty());
    EXPECT_EQ(listed.first(), withoutFiles);
    EXPECT_TRUE(two.commitsTruncated);
    EXPECT_EQ(two.commitsOnlyInBase.size() + two.commitsOnlyInHead.size(), 2);
    EXPECT_EQ(two.commitsOnlyInHead.size(), 1);
    EXPECT_EQ(two.commitsOnlyInHead[0].oid, topic2); // the oldest went

    // topic~1 has nothing that topic lacks, so the total is 0 + 1. A total equal to the limit is
    // not a truncation.
    const RefComparison exact =
        service->history().compareRefs(QStringLiteral("topic~1"), QStringLiteral("topic"), RefCompareMode::threeDot, 1);
    EXPECT_FALSE(exact.commitsTruncated);
    EXPECT_EQ(exact.commitsOnlyInHead.size(), 1);

    // Equally long sides: the base side gives up its oldest.
    repository.checkout(main);
    repository.commitFile(QStringLiteral("main2.txt"), "m\n", QStringLiteral("main two"));
    // Each side now has 2 commits, 4 against a limit of 3. One has to go and the tie is settled
    // against the base, which leaves 1 and 2.
    const RefComparison even =
        service->history().compareRefs(main, QStringLiteral("topic"), RefCompareMode::threeDot, 3);
    EXPECT_TRUE(even.commitsTruncated);
    EXPECT_EQ(even.commitsOnlyInBase.size(), 1);
    EXPECT_EQ(even.commitsOnlyInHead.size(), 2);

    // A limit of 0 is accepted: both lists come back empty and the flag still says that commits
    // were left out.
    const RefComparison none =
        service->history().compareRefs(main, QStringLiteral("topic"), RefCompareMode::threeDot, 0);
    EXPECT_TRUE(none.commitsTruncated);
    EXPECT_EQ(none.commitsOnlyInBase.size() + none.commitsOnlyInHead.size(), 0);
}

TEST_F(RepositoryRefComparisonTest, RefusesAndReportsBadRefs)
{
    // The kind separates a name refused for its form (invalidBranchName) from one that is well
    // formed but leads to no commit (operationFailed).
    struct Case {
        QString ref;
        GitError::Kind kind;
        QString message;
    };
    // The messages differ in what they quote: a name refused for its form appears as typed, space
    // and newline included, while " nope " is quoted trimmed. HEAD^{tree} does resolve, but to a
    // tree, and a comparison needs commits.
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
        // Each bad ref is tried on both sides with main opposite it, so the message has to name
        // the bad one wherever it stands.
        for (const bool asHead : {false, true}) {
            try {
                (void)service->history().compareRefs(asHead ? main : c.ref, asHead ? c.ref : main,
                                                     RefCompareMode::twoDot, 10);
                FAIL() << "expected an error for " << c.ref.toStdString();
            } catch (const GitError &error) {
                EXPECT_EQ(error.kind(), c.kind) << c.ref.toStdString();
                EXPECT_EQ(error.message(), c.message);
                EXPECT_EQ(error.description(), c.message) << "what the compare sheet shows";
            }
        }
    }
    // With both refs bad, the base's error wins.
    try {
        (void)service->history().compareRefs(QStringLiteral("nope"), QStringLiteral("-x"), RefCompareMode::twoDot, 10);
        FAIL();
    } catch (const GitError &error) {
        // The kind tells which ref was reported: "-x" would have given invalidBranchName, so the
        // base has been looked up before the head's form is refused.
        EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
    }
}

TEST_F(RepositoryRefComparisonTest, UnrelatedHistories)
{
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--orphan"),
                    QStringLiteral("island")});
    // checkout --orphan keeps the index and files of the branch it leaves. Clearing them lets
    // island start from an empty tree, with no history or files in common with main.
    repository.git({QStringLiteral("rm"), QStringLiteral("-rfq"), QStringLiteral(".")});
    repository.commitFile(QStringLiteral("island.txt"), "i\n", QStringLiteral("island"));
    try {
        (void)service->history().compareRefs(main, QStringLiteral("island"), RefCompareMode::threeDot, 10);
        FAIL();
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
        EXPECT_EQ(error.message(), QStringLiteral("\u201C") + main
                                       + QStringLiteral("\u201D and \u201Cisland\u201D share no common ancestor. Use "
                                                        "A..B to diff the trees directly."));
    }
    // Two dots diff the trees directly and need no common ancestor, so the same pair works here
    // with an empty mergeBaseOID. No commit is shared, so each side lists its whole history: 2 and
    // 1.
    const RefComparison direct =
        service->history().compareRefs(main, QStringLiteral("island"), RefCompareMode::twoDot, 10);
    EXPECT_EQ(direct.mergeBaseOID, std::nullopt);
    EXPECT_EQ(direct.commitsOnlyInBase.size(), 2);
    EXPECT_EQ(direct.commitsOnlyInHead.size(), 1);
    EXPECT_FALSE(direct.files.isEmpty());
    // compareRefs throws before it could return a three-dot result without a merge base, so one is
    // put together by hand to reach the check that compareFileDiff makes itself.
    try {
        (void)service->history().compareFileDiff(RefComparison{direct.base,
                                                               direct.head,
                                                               direct.baseOID,
                                                               direct.headOID,
                                                               std::nullopt,
                                                               RefCompareMode::threeDot,
                                                               {},
                                                               {},
                                                               {},
                                                               false},
                                                 QStringLiteral("island.txt"), std::nullopt, DiffOptions::standard(),
                                                 1000);
        FAIL();
    } catch (const GitError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No merge-base for a three-dot comparison."));
    }
}

TEST_F(RepositoryRefComparisonTest, FileDiffOfARenamedFile)
{
    const RefComparison comparison =
        service->history().compareRefs(main, QStringLiteral("topic"), RefCompareMode::threeDot, 100);
    // Both paths are passed so that git sees the two ends of the rename and can pair them; the
    // limit of 1 << 20 is far more than this small diff needs.
    const DiffDocument renamed = service->history().compareFileDiff(
        comparison, QStringLiteral("renamed.txt"), QStringLiteral("shared.txt"), DiffOptions::standard(), 1 << 20);
    ASSERT_EQ(renamed.files.size(), 1);
    EXPECT_EQ(renamed.files[0].oldPath, QStringLiteral("shared.txt"));
    EXPECT_EQ(renamed.files[0].newPath, QStringLiteral("renamed.txt"));
    EXPECT_FALSE(renamed.isTruncated());

    // Without the old path git sees only an added file.
    const DiffDocument alone = service->history().compareFileDiff(
        comparison, QStringLiteral("renamed.txt"), QStringLiteral("renamed.txt"), DiffOptions::standard(), 1 << 20);
    ASSERT_EQ(alone.files.size(), 1);
    EXPECT_TRUE(alone.files[0].isNewFile);

    // The new file has 8 lines of 14 bytes and one of 6, 118 in all. With full context the diff
    // shows them all plus line prefixes and headers, which takes it past the limit of 120.
    const DiffDocument cut =
        service->history().compareFileDiff(comparison, QStringLiteral("renamed.txt"), QStringLiteral("shared.txt"),
                                           DiffOptions{DiffContextSize::fullFile}, 120);
    EXPECT_TRUE(cut.isTruncated());
}
