#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

QStringList lastLoggedArguments(const ServiceHarness &harness)
{
    const std::vector<GitTranscriptEntry> entries = harness.runner()->transcript()->snapshot();
    return entries.empty() ? QStringList() : entries.back().arguments;
}

template <typename Operation> GitError::Kind errorKindOf(Operation &&operation)
{
    try {
        operation();
    } catch (const GitError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no GitError thrown";
    return GitError::Kind::operationFailed;
}

// A repository on its default branch with a.txt, a tag release-1 and a side branch topic that
// adds t.txt and changes a.txt.
struct BranchFixture {
    BranchFixture()
    {
        repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        repository.git({QStringLiteral("tag"), QStringLiteral("release-1")});
        main = repository.currentBranch();
        repository.createBranch(QStringLiteral("topic"));
        repository.checkout(QStringLiteral("topic"));
        repository.commitFile(QStringLiteral("t.txt"), "topic\n", QStringLiteral("topic work"));
        repository.commitFile(QStringLiteral("a.txt"), "one\ntopic\n", QStringLiteral("topic edit"));
        repository.checkout(main);
        service = harness.open(repository.path());
    }

    [[nodiscard]] QString statusText() const
    {
        return repository.gitText({QStringLiteral("status"), QStringLiteral("--porcelain")});
    }
    UndoOutcome undo() const { return service->undo().undoLatest(); }
    [[nodiscard]] bool hasRecord() const { return service->undo().latestRecord().has_value(); }

    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    QString main;
    std::shared_ptr<GitRepositoryService> service;
};

} // namespace

TEST(GitRepositoryServiceBranchesTest, BranchNamesAreJudgedByGit)
{
    BranchFixture f;
    EXPECT_NO_THROW(f.service->branches().validateBranchName(QStringLiteral("feature/ok-1")));
    for (const QString &name : {QStringLiteral("bad..name"), QStringLiteral("-x"), QStringLiteral("a b"),
                               QStringLiteral("ends.lock"), QString()}) {
        try {
            f.service->branches().validateBranchName(name);
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: '%1'.").arg(name));
        }
    }
}

TEST(GitRepositoryServiceBranchesTest, CreateAndSwitchFromTrimmedStartPointUndoesBack)
{
    BranchFixture f;
    const UndoJournalingResult journal =
        f.service->branches().createBranch(QStringLiteral("fresh"), QStringLiteral(" release-1\n"), true);
    EXPECT_EQ(lastLoggedArguments(f.harness), (QStringList{QStringLiteral("switch"), QStringLiteral("-c"),
                                                            QStringLiteral("fresh"), QStringLiteral("release-1")}));
    ASSERT_TRUE(journal.recordSaved);
    EXPECT_EQ(journal.record->label, QStringLiteral("Create branch fresh"));
    EXPECT_TRUE(journal.record->switchBackOnUndo);
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/fresh"));
    EXPECT_EQ(f.repository.currentBranch(), QStringLiteral("fresh"));

    f.undo();
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    EXPECT_NE(f.repository.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                               QStringLiteral("refs/heads/fresh")})
                  .exitCode,
              0);
}

TEST(GitRepositoryServiceBranchesTest, CreateWithoutCheckoutStaysAndRefusedStartPointsJournalNothing)
{
    BranchFixture f;
    const UndoJournalingResult journal = f.service->branches().createBranch(QStringLiteral("plain"), std::nullopt, false);
    EXPECT_EQ(lastLoggedArguments(f.harness), (QStringList{QStringLiteral("branch"), QStringLiteral("plain")}));
    EXPECT_FALSE(journal.record->switchBackOnUndo);
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    f.undo();
    EXPECT_FALSE(f.hasRecord());

    for (const QString &start : {QStringLiteral("  "), QStringLiteral("-x"), QStringLiteral(" --force")}) {
        EXPECT_EQ(errorKindOf([&] { (void)f.service->branches().createBranch(QStringLiteral("other"), start, true); }),
                  GitError::Kind::invalidBranchName);
    }
    EXPECT_EQ(errorKindOf([&] { (void)f.service->branches().createBranch(QStringLiteral("bad..name"), std::nullopt, false); }),
              GitError::Kind::invalidBranchName);
    EXPECT_FALSE(f.hasRecord());
    EXPECT_EQ(f.repository.currentBranch(), f.main);
}

TEST(GitRepositoryServiceBranchesTest, SwitchJournalsNoRefAndUndoRestoresTheFiles)
{
    BranchFixture f;
    const UndoJournalingResult journal = f.service->branches().checkoutBranch(QStringLiteral("topic"));
    EXPECT_EQ(journal.record->label, QStringLiteral("Switch to topic"));
    EXPECT_TRUE(journal.record->refSnapshots.isEmpty());
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "one\ntopic\n");

    EXPECT_EQ(f.undo().label(), QStringLiteral("Switch to topic"));
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "one\n");
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("t.txt"))));
    EXPECT_TRUE(f.statusText().isEmpty());
}

TEST(GitRepositoryServiceBranchesTest, DeleteNeedsForceForUnmergedWorkAndUndoBringsTheBranchBack)
{
    BranchFixture f;
    const QString topicTip = f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("topic")});
    EXPECT_EQ(errorKindOf([&] { (void)f.service->branches().deleteBranch(QStringLiteral("topic"), false); }),
              GitError::Kind::commandFailed);
    EXPECT_FALSE(f.hasRecord());

    const UndoJournalingResult journal = f.service->branches().deleteBranch(QStringLiteral("topic"), true);
    EXPECT_EQ(lastLoggedArguments(f.harness),
              (QStringList{QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("topic")}));
    EXPECT_EQ(journal.record->label, QStringLiteral("Delete branch topic"));
    f.undo();
    EXPECT_EQ(f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("topic")}), topicTip);
}

TEST(GitRepositoryServiceBranchesTest, UndoneMergeLeavesNoLocalEdits)
{
    BranchFixture f;
    f.repository.commitFile(QStringLiteral("m.txt"), "main\n", QStringLiteral("main work")); // a true merge
    const QString before = f.repository.headOid();
    const UndoJournalingResult journal = f.service->branches().merge(QStringLiteral(" topic"));
    EXPECT_EQ(lastLoggedArguments(f.harness), (QStringList{QStringLiteral("merge"), QStringLiteral("topic")}));
    EXPECT_EQ(journal.record->label, QStringLiteral("Merge topic"));
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/") + f.main);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("t.txt")), "topic\n");

    f.undo();
    EXPECT_EQ(f.repository.headOid(), before);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "one\n");
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("t.txt"))));
    EXPECT_TRUE(f.statusText().isEmpty()) << f.statusText().toStdString();
}

TEST(GitRepositoryServiceBranchesTest, ConflictingMergeKeepsAPartialRecordAndDetachedMergeJournalsHead)
{
    BranchFixture f;
    f.repository.commitFile(QStringLiteral("a.txt"), "one\nmain\n", QStringLiteral("main edit"));
    EXPECT_EQ(errorKindOf([&] { (void)f.service->branches().merge(QStringLiteral("topic")); }), GitError::Kind::commandFailed);
    const auto partial = f.service->undo().latestRecord();
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->label, QStringLiteral("Merge topic (partial)"));
    f.repository.git({QStringLiteral("merge"), QStringLiteral("--abort")});

    f.repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach"),
                      QStringLiteral("release-1")});
    const UndoJournalingResult detached = f.service->branches().merge(QStringLiteral("topic"));
    ASSERT_EQ(detached.record->refSnapshots.size(), 1);
    EXPECT_EQ(detached.record->refSnapshots[0].refName, QStringLiteral("HEAD"));
    EXPECT_EQ(errorKindOf([&] { (void)f.service->branches().merge(QStringLiteral("-n")); }), GitError::Kind::invalidBranchName);
}

TEST(GitRepositoryServiceBranchesTest, UndoneRebaseRestoresBranchAndFiles)
{
    BranchFixture f;
    f.repository.commitFile(QStringLiteral("m.txt"), "main\n", QStringLiteral("main work"));
    f.repository.checkout(QStringLiteral("topic"));
    const QString before = f.repository.headOid();
    const UndoJournalingResult journal = f.service->branches().rebase(f.main + QLatin1Char('\n'));
    EXPECT_EQ(journal.record->label, QStringLiteral("Rebase onto ") + f.main);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/topic"));
    EXPECT_TRUE(QFile::exists(f.repository.filePath(QStringLiteral("m.txt"))));

    f.undo();
    EXPECT_EQ(f.repository.headOid(), before);
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("m.txt"))));
    EXPECT_TRUE(f.statusText().isEmpty()) << f.statusText().toStdString();
}
