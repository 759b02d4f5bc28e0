#include "Rewrite/OperationControl.h"

#include "RewriteFixture.h"

#include <QDir>
#include <QFileInfo>

using namespace brindlemoor;
using namespace brindlemoor::test;
using OperationKind = RepositoryOperationKind;

namespace {

GitCommandResult exitingWith(qint32 code)
{
    GitCommandResult result;
    result.arguments = {QStringLiteral("rebase"), QStringLiteral("--continue")};
    result.exitCode = code;
    result.stderrBytes = "boom\n";
    return result;
}

RepositoryOperationState rebaseAt(qint64 step)
{
    RepositoryOperationState state;
    state.kind = OperationKind::rebase;
    state.currentStep = step;
    state.totalSteps = 3;
    state.headName = QStringLiteral("refs/heads/main");
    return state;
}

} // namespace

TEST(OperationControlTest, EditorEnvironmentWithAndWithoutTheHelper)
{
    const QString helper = QStringLiteral("/opt/it's here/BrindlemoorSequenceEditor");
    const QString todo = QStringLiteral("/repo/.git/brindlemoor-rebase/x y/git-rebase-todo.brindlemoor");
    const struct {
        std::optional<QString> helper;
        std::optional<QString> todo;
        GitEnvironment expected;
    } cases[] = {
        {helper, std::nullopt,
         {{QStringLiteral("GIT_MERGE_AUTOEDIT"), QStringLiteral("no")},
          {QStringLiteral("GIT_EDITOR"), QStringLiteral("'/opt/it'\\''s here/BrindlemoorSequenceEditor' --accept")}}},
        {helper, todo,
         {{QStringLiteral("GIT_MERGE_AUTOEDIT"), QStringLiteral("no")},
          {QStringLiteral("GIT_EDITOR"), QStringLiteral("'/opt/it'\\''s here/BrindlemoorSequenceEditor' --accept")},
          {QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("'/opt/it'\\''s here/BrindlemoorSequenceEditor' --sequence")},
          {QStringLiteral("BRINDLEMOOR_SEQUENCE_TODO"), todo}}},
        {std::nullopt, std::nullopt,
         {{QStringLiteral("GIT_MERGE_AUTOEDIT"), QStringLiteral("no")}, {QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}}},
        {std::nullopt, todo,
         {{QStringLiteral("GIT_MERGE_AUTOEDIT"), QStringLiteral("no")},
          {QStringLiteral("GIT_EDITOR"), QStringLiteral("true")},
          {QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("cp '") + todo + QLatin1Char('\'')}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nonInteractiveEditorEnvironment(c.helper, c.todo), c.expected);
}

TEST(OperationControlTest, JudgesRunsByExitAndState)
{
    const RepositoryOperationState step1 = rebaseAt(1);
    const RepositoryOperationState step2 = rebaseAt(2);
    const struct {
        const char *name;
        qint32 exit;
        std::optional<RepositoryOperationState> after;
        std::optional<RepositoryOperationState> previous;
        std::optional<RepositoryOperationOutcome> outcome; // absent: commandFailed
    } cases[] = {
        {"done", 0, std::nullopt, step1, RepositoryOperationCompleted{}},
        {"failed, nothing left", 1, std::nullopt, step1, std::nullopt},
        {"stopped again", 0, step2, step1, RepositoryOperationStopped{step2}},
        {"failed, no previous", 1, step2, std::nullopt, RepositoryOperationStopped{step2}},
        {"failed where it was", 1, step1, step1, std::nullopt},
        {"failed but moved on", 1, step2, step1, RepositoryOperationStopped{step2}},
    };
    for (const auto &c : cases) {
        if (c.outcome) {
            EXPECT_EQ(judgeOperationRun(exitingWith(c.exit), c.after, c.previous), *c.outcome) << c.name;
        } else {
            EXPECT_EQ(gitErrorKind([&] { (void)judgeOperationRun(exitingWith(c.exit), c.after, c.previous); }),
                      GitError::Kind::commandFailed)
                << c.name;
        }
    }
}

class OperationControlRepositoryTest : public RewriteFixture {};

TEST_F(OperationControlRepositoryTest, RefusalsChangeNothing)
{
    const OperationControl operations = service().operations();
    const QString none = QStringLiteral("No merge, rebase, cherry-pick or revert is in progress.");
    EXPECT_EQ(gitErrorText([&] { operations.continueOperation(); }), none);
    EXPECT_EQ(gitErrorText([&] { operations.skipOperation(); }), none);
    EXPECT_EQ(gitErrorText([&] { operations.abortOperation(); }), none);

    repository.commitFile(QStringLiteral("a.txt"), "base\n", QStringLiteral("a base"));
    repository.commitFile(QStringLiteral("b.txt"), "base\n", QStringLiteral("b base"));
    const QString other = repository.makeDivergingBranches(QStringLiteral("c.txt"));
    repository.checkout(other);
    repository.commitFile(QStringLiteral("a.txt"), "theirs\n", QStringLiteral("a theirs"));
    repository.commitFile(QStringLiteral("b.txt"), "theirs\n", QStringLiteral("b theirs"));
    repository.checkout(QStringLiteral("-"));
    repository.commitFile(QStringLiteral("a.txt"), "ours\n", QStringLiteral("a ours"));
    repository.commitFile(QStringLiteral("b.txt"), "ours\n", QStringLiteral("b ours"));
    ASSERT_NE(repository.gitAtNextDate({QStringLiteral("merge"), other}).exitCode, 0);
    const QString head = repository.headOid();

    EXPECT_EQ(gitErrorText([&] { operations.continueOperation(); }),
              QStringLiteral("Resolve and mark 3 files as resolved before continuing."));
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    EXPECT_EQ(gitErrorText([&] { operations.continueOperation(); }),
              QStringLiteral("Resolve and mark 'c.txt' as resolved before continuing."));
    EXPECT_EQ(gitErrorText([&] { operations.skipOperation(); }),
              QStringLiteral("A merge cannot be skipped; continue or abort it instead."));
    EXPECT_EQ(repository.headOid(), head);
    EXPECT_TRUE(operation().has_value());
    EXPECT_TRUE(undoLabels().isEmpty());
    // Only writes are in the transcript; the checks are reads.
    for (const GitTranscriptEntry &entry : runner->transcript()->snapshot())
        EXPECT_FALSE(entry.arguments.contains(QStringLiteral("--diff-filter=U")));
}

TEST_F(OperationControlRepositoryTest, ContinueOfAMergeCommitsAndUndoesByteForByte)
{
    repository.makeMergeConflict(QStringLiteral("f.txt"));
    const QString before = repository.headOid();
    const QByteArray conflicted = repository.readFile(QStringLiteral("f.txt"));
    repository.writeFile(QStringLiteral("f.txt"), "merged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});

    EXPECT_EQ(service().operations().continueOperation(), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_FALSE(operation().has_value());
    EXPECT_EQ(rev(QStringLiteral("HEAD^1")), before);
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%P")}).count(QLatin1Char(' ')), 1);
    EXPECT_EQ(undoLabels(), QStringList{QStringLiteral("Continue Merge")});
    EXPECT_TRUE(transcriptCommands().contains(QStringLiteral("commit --no-edit")));

    undoLatest();
    EXPECT_EQ(repository.headOid(), before);
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "ours\n");
    EXPECT_NE(conflicted, "ours\n");
}

TEST_F(OperationControlRepositoryTest, AbortOfEachKindRunsItsSubcommandAndIsOneUndoStep)
{
    const OperationKind kinds[] = {OperationKind::merge, OperationKind::rebase, OperationKind::cherryPick, OperationKind::revert, OperationKind::applyMailbox};
    for (const OperationKind kind : kinds) {
        SCOPED_TRACE(displayName(kind).toStdString());
        TestRepository fresh = TestRepository::init();
        fresh.commitFile(QStringLiteral("seed.txt"), "seed\n", QStringLiteral("seed"));
        repository = std::move(fresh);
        useRepository(repository.path());
        const QString branch = branchRef();
        stopIn(kind);
        const QString tip = rev(branch);
        const QByteArray conflicted = repository.readFile(QStringLiteral("f.txt"));

        service().operations().abortOperation();
        EXPECT_FALSE(operation().has_value());
        EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "ours\n");
        EXPECT_EQ(branchRef(), branch);
        EXPECT_EQ(repository.headOid(), tip);
        const QStringList labels = undoLabels();
        ASSERT_EQ(labels, QStringList{QStringLiteral("Abort ") + displayName(kind)});
        EXPECT_TRUE(transcriptCommands().contains(operationSubcommand(kind) + QStringLiteral(" --abort")));

        // Undo keeps the working files and puts what the abort threw away in a recovery folder.
        const UndoOutcome outcome = undoLatest();
        const auto *recovered = std::get_if<UndoOutcome::RecoveredToSeparateDirectory>(&outcome.value);
        ASSERT_NE(recovered, nullptr);
        EXPECT_EQ(readWholeFile(recovered->recoveryDirectory + QStringLiteral("/f.txt")), conflicted);
        EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "ours\n");
        runner->transcript()->clear();
    }
}

TEST_F(OperationControlRepositoryTest, RebaseContinueStopsAgainThenCompletesAndClearsTheWorkFolder)
{
    const QString main = repository.currentBranch();
    const QString other = repository.makeDivergingBranches(QStringLiteral("f.txt"));
    repository.commitFile(QStringLiteral("f.txt"), "ours two\n", QStringLiteral("ours two"));
    ASSERT_NE(repository.gitAtNextDate({QStringLiteral("rebase"), other}).exitCode, 0);
    const RepositoryOperationState first = *operation();
    const QString tip = rev(QStringLiteral("refs/heads/") + main);
    QDir().mkpath(rebaseWorkFolder() + QStringLiteral("/leftover"));

    const OperationControl operations = service().operations();
    repository.writeFile(QStringLiteral("f.txt"), "resolved one\n");
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    const RepositoryOperationOutcome again = operations.continueOperation();
    const auto *stopped = std::get_if<RepositoryOperationStopped>(&again);
    ASSERT_NE(stopped, nullptr);
    EXPECT_NE(stopped->state, first);
    EXPECT_EQ(stopped->state.headName, QStringLiteral("refs/heads/") + main);
    EXPECT_TRUE(QFileInfo::exists(rebaseWorkFolder()));

    repository.writeFile(QStringLiteral("f.txt"), "resolved two\n");
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    EXPECT_EQ(operations.continueOperation(), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_FALSE(QFileInfo::exists(rebaseWorkFolder()));
    EXPECT_EQ(repository.currentBranch(), main);
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("seed"), QStringLiteral("base of f.txt"), QStringLiteral("theirs"),
                                       QStringLiteral("ours"), QStringLiteral("ours two")}));
    // The branch moves only when the rebase ends: the continue that stopped again left nothing to undo.
    EXPECT_EQ(undoLabels(), QStringList{QStringLiteral("Continue Rebase")});

    undoLatest();
    EXPECT_EQ(rev(QStringLiteral("refs/heads/") + main), tip);
    EXPECT_EQ(repository.currentBranch(), main);
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "ours two\n");
}

TEST_F(OperationControlRepositoryTest, SkipDropsTheStoppedStep)
{
    stopIn(OperationKind::cherryPick);
    const QString head = repository.headOid();
    const QByteArray conflicted = repository.readFile(QStringLiteral("f.txt"));
    EXPECT_EQ(service().operations().skipOperation(), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_FALSE(operation().has_value());
    EXPECT_EQ(repository.headOid(), head);
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "ours\n");
    // Nothing moved, but the conflicted file went back to ours: one step to undo.
    EXPECT_EQ(undoLabels(), QStringList{QStringLiteral("Skip Cherry-Pick step")});

    const UndoOutcome outcome = undoLatest();
    const auto *recovered = std::get_if<UndoOutcome::RecoveredToSeparateDirectory>(&outcome.value);
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(readWholeFile(recovered->recoveryDirectory + QStringLiteral("/f.txt")), conflicted);
}

TEST_F(OperationControlRepositoryTest, DetachedCherryPickContinuesUnderTheLockWithoutARecord)
{
    const QString other = repository.makeDivergingBranches(QStringLiteral("f.txt"));
    repository.git({QStringLiteral("switch"), QStringLiteral("--detach"), QStringLiteral("HEAD")});
    ASSERT_NE(repository.gitAtNextDate({QStringLiteral("cherry-pick"), other}).exitCode, 0);
    repository.writeFile(QStringLiteral("f.txt"), "both\n");
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    const QString head = repository.headOid();

    EXPECT_EQ(service().operations().continueOperation(), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(rev(QStringLiteral("HEAD~1")), head);
    EXPECT_TRUE(undoLabels().isEmpty());
    EXPECT_FALSE(coordinator->isMutationActive());
}

TEST_F(OperationControlRepositoryTest, FailedContinues)
{
    repository.makeMergeConflict(QStringLiteral("f.txt"));
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    const QString hooks = repository.gitDir() + QStringLiteral("/hooks");
    const OperationControl operations = service().operations();

    // A run that leaves the operation exactly where it was is an error and changes nothing.
    writeFakeExecutable(hooks, QStringLiteral("pre-commit"), "exit 1");
    EXPECT_EQ(gitErrorKind([&] { (void)operations.continueOperation(); }), GitError::Kind::commandFailed);
    EXPECT_TRUE(operation().has_value());
    EXPECT_TRUE(undoLabels().isEmpty());

    // One that fails and leaves nothing in progress is an error too, and the work folder goes.
    QDir().mkpath(rebaseWorkFolder() + QStringLiteral("/leftover"));
    writeFakeExecutable(hooks, QStringLiteral("pre-commit"), "rm -f \"$(git rev-parse --git-dir)/MERGE_HEAD\"\nexit 1");
    EXPECT_EQ(gitErrorKind([&] { (void)operations.continueOperation(); }), GitError::Kind::commandFailed);
    EXPECT_FALSE(operation().has_value());
    EXPECT_FALSE(QFileInfo::exists(rebaseWorkFolder()));
    EXPECT_TRUE(undoLabels().isEmpty());
}
