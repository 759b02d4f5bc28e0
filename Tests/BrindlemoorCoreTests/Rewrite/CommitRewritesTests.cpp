/*
 * Runs rewords and fixups on a real repository and reads the outcome back through git: the
 * history, the index and the undo journal. `second` sits at HEAD with `first` as its parent, since
 * rewording HEAD amends it while rewording an older commit replays what follows. A fixup takes two
 * steps, a commit of the staged changes and then a rebase that folds it in, so it leaves two undo
 * records. After an undo the old tip must be back with the staged content still in the index.
 */
#include "Rewrite/CommitRewrites.h"

#include "RewriteFixture.h"

using namespace brindlemoor;
using namespace brindlemoor::test;

class CommitRewritesTest : public RewriteFixture {
protected:
    void SetUp() override
    {
        RewriteFixture::SetUp();
        // Both commits are made before the hooks exist, since an ordinary commit would be refused
        // once `pre-commit` exits with 1.
        first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("add a"));
        second = repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("add b"));
        // Hooks that would refuse every commit: rewrites must not run them.
        const QString hooks = repository.gitDir() + QStringLiteral("/hooks");
        writeFakeExecutable(hooks, QStringLiteral("pre-commit"), "exit 1");
        writeFakeExecutable(hooks, QStringLiteral("commit-msg"), "exit 1");
    }

    // `%B` keeps the message's own final newline and git log adds one more, so a message stored as
    // "m\n" reads back as "m\n\n".
    [[nodiscard]] QString message(const QString &revision = QStringLiteral("HEAD")) const
    {
        return QString::fromUtf8(repository.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B"), revision}));
    }
    // Reads the index entry, not HEAD or the working tree: `:b.txt` is git's name for the staged
    // content of b.txt.
    [[nodiscard]] QByteArray staged(const QString &path) const
    {
        return repository.git({QStringLiteral("show"), QStringLiteral(":") + path});
    }

    QString first;
    QString second;
};

TEST_F(CommitRewritesTest, RewordOfHeadAmendsOnlyTheMessage)
{
    // Makes b.txt differ between the index and HEAD. An amend that took the index along would put
    // "staged" into the reworded commit.
    repository.writeFile(QStringLiteral("b.txt"), "staged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("b.txt")});
    const CommitRewrites commits = service().commits();

    EXPECT_EQ(commits.rewordCommit(second, QStringLiteral("b, better")), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(message(), QStringLiteral("b, better\n\n"));
    EXPECT_EQ(rev(QStringLiteral("HEAD~1")), first);
    EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral("HEAD:b.txt")}), "b\n");
    EXPECT_EQ(staged(QStringLiteral("b.txt")), "staged\n");
    EXPECT_EQ(undoLabels(), QStringList{QStringLiteral("Reword ") + second.left(7)});

    undoLatest();
    EXPECT_EQ(repository.headOid(), second);
    EXPECT_EQ(staged(QStringLiteral("b.txt")), "staged\n");

    // The undo has made `second` HEAD again, so these refusals are about the arguments: a message
    // of nothing but whitespace, a revision git cannot find, and one starting with a dash, which
    // gets an error kind of its own.
    EXPECT_EQ(gitErrorText([&] { commits.rewordCommit(second, QStringLiteral(" \n\t\n")); }),
              QStringLiteral("The commit message must not be empty."));
    EXPECT_EQ(gitErrorKind([&] { commits.rewordCommit(QStringLiteral("no-such-commit"), QStringLiteral("m")); }),
              GitError::Kind::commandFailed);
    EXPECT_EQ(gitErrorKind([&] { commits.rewordCommit(QStringLiteral("-p"), QStringLiteral("m")); }),
              GitError::Kind::invalidBranchName);
}

TEST_F(CommitRewritesTest, RewordOfADetachedHeadNamesHead)
{
    repository.git({QStringLiteral("switch"), QStringLiteral("--detach"), QStringLiteral("HEAD")});
    EXPECT_EQ(service().commits().rewordCommit(second, QStringLiteral("detached\n")),
              RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(message(), QStringLiteral("detached\n\n"));
    // No branch moves while HEAD is detached, so the single ref snapshot has to name HEAD itself
    // for undo to have a ref to put back.
    const UndoJournalRecord record = *engine->latestRecord(context);
    ASSERT_EQ(record.refSnapshots.size(), 1);
    EXPECT_EQ(record.refSnapshots.first().refName, QStringLiteral("HEAD"));
}

TEST_F(CommitRewritesTest, RewordOfAnOlderCommitRebases)
{
    const QString tip = repository.headOid();
    const CommitRewrites commits = service().commits();
    // "add b" has to be replayed on top of the reworded commit, so the journal names a rebase here
    // and not a reword.
    EXPECT_EQ(commits.rewordCommit(first, QStringLiteral("a, renamed\n\nwith a body")),
              RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(message(QStringLiteral("HEAD~1")), QStringLiteral("a, renamed\n\nwith a body\n\n"));
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("seed"), QStringLiteral("a, renamed"), QStringLiteral("add b")}));
    EXPECT_EQ(undoLabels(), QStringList{QStringLiteral("Interactive Rebase of ") + repository.currentBranch()});
    undoLatest();
    EXPECT_EQ(repository.headOid(), tip);

    // Rewording HEAD while a merge is stopped goes the rebase way, and is refused there.
    repository.git({QStringLiteral("config"), QStringLiteral("core.hooksPath"), QStringLiteral("/dev/null")});
    // The hooks path set above keeps the refusing hooks from SetUp out of the way, because
    // building a conflict takes ordinary commits.
    repository.makeMergeConflict(QStringLiteral("f.txt"));
    EXPECT_EQ(gitErrorText([&] { commits.rewordCommit(repository.headOid(), QStringLiteral("m")); }),
              QStringLiteral("Finish or abort the operation in progress before starting an interactive rebase."));
}

TEST_F(CommitRewritesTest, FixupFoldsTheStagedChangesIn)
{
    const QString tip = repository.headOid();
    const CommitRewrites commits = service().commits();
    // With nothing staged there is nothing to fold. The undo labels checked further down hold two
    // entries, so this refusal must leave no record.
    EXPECT_EQ(gitErrorText([&] { commits.fixupIntoCommit(first); }),
              QStringLiteral("Stage the changes you want to fold into ") + first.left(7) + QStringLiteral(" first."));

    repository.writeFile(QStringLiteral("a.txt"), "a, fixed\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    EXPECT_EQ(commits.fixupIntoCommit(first), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("seed"), QStringLiteral("add a"), QStringLiteral("add b")}));
    EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral("HEAD~1:a.txt")}), "a, fixed\n");
    // Newest first: the rebase ran last, so its record is the first to be undone.
    EXPECT_EQ(undoLabels(), (QStringList{QStringLiteral("Interactive Rebase of ") + repository.currentBranch(),
                                         QStringLiteral("Fixup commit for ") + first.left(7)}));

    // Two steps back: the rebase, then the fixup commit with the change staged again.
    undoLatest();
    EXPECT_EQ(subjects().last(), QStringLiteral("fixup! add a"));
    undoLatest();
    EXPECT_EQ(repository.headOid(), tip);
    EXPECT_EQ(staged(QStringLiteral("a.txt")), "a, fixed\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a, fixed\n");
}

TEST_F(CommitRewritesTest, FixupIntoHead)
{
    repository.writeFile(QStringLiteral("b.txt"), "b, fixed\n");
    repository.git({QStringLiteral("add"), QStringLiteral("b.txt")});
    EXPECT_EQ(service().commits().fixupIntoCommit(second), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("seed"), QStringLiteral("add a"), QStringLiteral("add b")}));
    EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral("HEAD:b.txt")}), "b, fixed\n");
}

TEST_F(CommitRewritesTest, AFailingStagedCheckIsReportedAsItself)
{
    QFile index(repository.gitDir() + QStringLiteral("/index"));
    // A garbage index makes the staged check itself fail. `git diff --quiet` reports differences
    // by exit code 1, so another non-zero code has to surface as an error and not be taken for
    // staged changes.
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    index.write("not an index");
    index.close();
    const QString error = gitErrorText([&] { service().commits().fixupIntoCommit(first); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("git diff --cached --quiet failed"))) << error.toStdString();
}

TEST_F(CommitRewritesTest, StepsBesideAnOpenedServiceAreUndoneThroughIt)
{
    const QString payloads = storeFolder.filePath(QStringLiteral("service-payloads"));
    const std::shared_ptr<GitRepositoryService> opened =
        GitRepositoryService::open(repository.path(), runner, store, payloads);
    opened->waitForStartupPrune();
    // Both services share the runner, the store and the payload folder, which is how the opened
    // one can find and undo a record that the rewrite service saved.
    const HistoryRewriteService rewrite(RewriteContext::make(opened, runner, store, payloads));
    EXPECT_EQ(rewrite.parts().sequenceEditor, runner->sequenceEditorExecutableURL());

    rewrite.commits().rewordCommit(second, QStringLiteral("through the service"));
    ASSERT_TRUE(opened->undo().latestRecord());
    EXPECT_EQ(opened->undo().latestRecord()->label, QStringLiteral("Reword ") + second.left(7));
    opened->undo().undoLatest();
    EXPECT_EQ(repository.headOid(), second);
}
