/*
 * Stashes chosen hunks of a file in real temporary repositories and then asks git itself what the
 * stash commit, the index and the working file contain. A test edits files, takes a diff, and
 * passes that document with hunk indexes to stashHunks, so the diff has to be taken after the
 * edits it should cover. The staged flag given to stashHunks matches the one used for the diff.
 * The returned undo record is checked for its label and paths, and one test runs the undo.
 */
#include "ServiceTestSupport.h"

#include "Repository/PartialStash.h"
#include "Support/Thrown.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Thirty numbered lines; `changed` lines (1-based) get an upper-case marker.
QByteArray numberedLines(std::initializer_list<int> changed = {})
{
    QByteArray text;
    for (int line = 1; line <= 30; ++line) {
        text += "line " + QByteArray::number(line);
        if (std::find(changed.begin(), changed.end(), line) != changed.end())
            text += " CHANGED";
        text += '\n';
    }
    return text;
}

// Lists the temporary index files left in the git directory. An empty result after a stash or a
// refusal means the operation removed its own.
QStringList stashIndexFiles(const TestRepository &repository)
{
    return QDir(repository.gitDir()).entryList({QStringLiteral("brindlemoor-stash-*")}, QDir::Files);
}

// Members are destroyed in reverse order, so the fixture lets go of the service before the
// repository and the harness go away. The base commit is made before the service opens, which
// gives the tests a HEAD that contains f.txt.
struct PartialStashFixture {
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    std::shared_ptr<GitRepositoryService> service;

    PartialStashFixture()
    {
        repository.commitFile(QStringLiteral("f.txt"), numberedLines(), QStringLiteral("base"));
        service = harness.open(repository.path());
    }
    // With staged true this compares the index with HEAD, otherwise the working file with the
    // index. Hunk indexes count within the returned document, so they must not be reused with
    // another one.
    DiffDocument diff(bool staged) const
    {
        return service->reads().diffWorkingCopy(QStringLiteral("f.txt"), staged, DiffOptions{},
                                                GitRepositoryService::diffHardCapBytes);
    }
    // An empty revision gives ":f.txt", which git reads as the file's entry in the index. The
    // tests use that to look at staged content.
    QByteArray stashedFile(const QString &revision) const
    {
        return repository.git({QStringLiteral("show"), revision + QStringLiteral(":f.txt")});
    }
};

} // namespace

TEST(GitRepositoryServicePartialStashTest, StashesUnstagedHunksAndUndoBringsThemBack)
{
    PartialStashFixture fixture;
    TestRepository &repository = fixture.repository;
    repository.writeFile(QStringLiteral("f.txt"), numberedLines({2, 15, 28}));
    const DiffDocument document = fixture.diff(false);
    ASSERT_EQ(document.hunks.size(), 3);

    // The indexes are out of order and 2 appears twice, but the label counts two chunks, so
    // duplicates are merged. A message of blanks counts as none, and the generated label becomes
    // the stash message.
    const auto created = fixture.service->stashes().stashHunks(document, {2, 0, 2}, false, QStringLiteral("  \n"));
    ASSERT_TRUE(created.record);
    EXPECT_EQ(created.record->label, QStringLiteral("Stash 2 chunks of f.txt"));
    EXPECT_EQ(created.record->createdStashOIDs, QStringList{created.stashOID});

    const QString branch = repository.currentBranch();
    EXPECT_EQ(repository.gitText({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gd %H %gs")}),
              QStringLiteral("stash@{0} ") + created.stashOID + QStringLiteral(" On ") + branch +
                  QStringLiteral(": Stash 2 chunks of f.txt"));
    // Git's own stash layout: parents HEAD and the index commit, whose tree is HEAD's.
    const QString head = repository.headOid();
    EXPECT_EQ(repository.gitText({QStringLiteral("rev-parse"), created.stashOID + QStringLiteral("^1")}), head);
    EXPECT_EQ(repository.gitText({QStringLiteral("rev-parse"), created.stashOID + QStringLiteral("^2^{tree}")}),
              repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}));
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"),
                                  created.stashOID + QStringLiteral("^2")}),
              QStringLiteral("index on ") + branch + QStringLiteral(": ") +
                  repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%h %s")}));
    EXPECT_EQ(fixture.stashedFile(created.stashOID), numberedLines({2, 28}));
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), numberedLines({15}));
    EXPECT_TRUE(stashIndexFiles(repository).isEmpty());

    fixture.service->undo().undoLatest();
    EXPECT_TRUE(repository.gitText({QStringLiteral("stash"), QStringLiteral("list")}).isEmpty());
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), numberedLines({2, 15, 28}));
}

TEST(GitRepositoryServicePartialStashTest, StashesStagedHunksAndKeepsOtherChanges)
{
    PartialStashFixture fixture;
    TestRepository &repository = fixture.repository;
    repository.writeFile(QStringLiteral("f.txt"), numberedLines({2, 28}));
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    repository.writeFile(QStringLiteral("f.txt"), numberedLines({2, 15, 28})); // an unstaged change beside them
    const DiffDocument staged = fixture.diff(true);
    ASSERT_EQ(staged.hunks.size(), 2);

    const auto created = fixture.service->stashes().stashHunks(staged, {0}, true, QStringLiteral("keep this"));
    ASSERT_TRUE(created.record);
    EXPECT_EQ(created.record->label, QStringLiteral("Stash chunk of f.txt"));
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"),
                                  created.stashOID}),
              QStringLiteral("On ") + repository.currentBranch() + QStringLiteral(": keep this"));
    // The hunk was staged, so it appears in the stash's own tree and in its second parent, the
    // commit git uses to restore the index.
    EXPECT_EQ(fixture.stashedFile(created.stashOID), numberedLines({2}));
    EXPECT_EQ(fixture.stashedFile(created.stashOID + QStringLiteral("^2")), numberedLines({2}));
    EXPECT_EQ(fixture.stashedFile(QString()), numberedLines({28}));           // the index
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), numberedLines({15, 28}));
}

TEST(GitRepositoryServicePartialStashTest, UnstagedHunkOverStagedEditGetsAStagedBase)
{
    PartialStashFixture fixture;
    TestRepository &repository = fixture.repository;
    // Detaching HEAD removes the branch name, so the stash subjects must use "(no branch)" in its
    // place.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    repository.writeFile(QStringLiteral("f.txt"), numberedLines({14}));
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    repository.writeFile(QStringLiteral("f.txt"), numberedLines({14, 15}));
    const DiffDocument unstaged = fixture.diff(false);
    ASSERT_EQ(unstaged.hunks.size(), 1);

    const auto created = fixture.service->stashes().stashHunks(unstaged, {0}, false, std::nullopt);
    const QString base = repository.gitText({QStringLiteral("rev-parse"), created.stashOID + QStringLiteral("^1")});
    const QString subject =
        repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%h %s")});
    // The base commit sits between HEAD and the stash: its only parent is HEAD, and its subject
    // ends with HEAD's short id and subject.
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s %P"), base}),
              QStringLiteral("staged base on (no branch): ") + subject + QLatin1Char(' ') + repository.headOid());
    EXPECT_EQ(repository.gitText({QStringLiteral("rev-parse"), created.stashOID + QStringLiteral("^2^1")}), base);
    EXPECT_EQ(fixture.stashedFile(base), numberedLines({14}));
    EXPECT_EQ(fixture.stashedFile(created.stashOID), numberedLines({14, 15}));
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"),
                                  created.stashOID}),
              QStringLiteral("On (no branch): Stash chunk of f.txt"));
    EXPECT_EQ(fixture.stashedFile(QString()), numberedLines({14})); // the index is left alone
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), numberedLines({14}));
}

TEST(GitRepositoryServicePartialStashTest, RefusesWithoutVisibleChange)
{
    PartialStashFixture fixture;
    TestRepository &repository = fixture.repository;
    repository.writeFile(QStringLiteral("f.txt"), numberedLines({2}));
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    const DiffDocument staged = fixture.diff(true);
    repository.writeFile(QStringLiteral("f.txt"), numberedLines({1, 2})); // edited again next to the hunk

    const std::optional<GitError> error =
        thrown<GitError>([&] { (void)fixture.service->stashes().stashHunks(staged, {0}, true, std::nullopt); });
    ASSERT_TRUE(error) << "no error";
    EXPECT_EQ(error->kind(), GitError::Kind::staleIndex);
    EXPECT_EQ(error->path(), QStringLiteral("f.txt"));
    // A refusal must leave things as they were: no stash entry, the same working file and index,
    // and no temporary index.
    EXPECT_TRUE(repository.gitText({QStringLiteral("stash"), QStringLiteral("list")}).isEmpty());
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), numberedLines({1, 2}));
    EXPECT_EQ(fixture.stashedFile(QString()), numberedLines({2}));
    EXPECT_TRUE(stashIndexFiles(repository).isEmpty());

    // An unborn branch: refused before any temporary index exists.
    ServiceHarness harness;
    TestRepository empty = TestRepository::init();
    empty.writeFile(QStringLiteral("new.txt"), "new\n");
    empty.git({QStringLiteral("add"), QStringLiteral("new.txt")});
    const auto service = harness.open(empty.path());
    const DiffDocument fresh =
        service->reads().diffWorkingCopy(std::nullopt, true, DiffOptions{}, GitRepositoryService::diffHardCapBytes);
    // A new staged file still gives a hunk without any commit, so the selection is valid and the
    // refusal is due to the missing first commit.
    ASSERT_EQ(fresh.hunks.size(), 1);
    EXPECT_EQ(thrownDescription([&] { (void)service->stashes().stashHunks(fresh, {0}, true, std::nullopt); }),
              QStringLiteral("Cannot stash before the first commit: this branch has no commits yet."));
}

TEST(GitRepositoryServicePartialStashTest, RenamedAndDeletedFilesJournalTheRightPaths)
{
    PartialStashFixture fixture;
    TestRepository &repository = fixture.repository;
    repository.commitFile(QStringLiteral("gone.txt"), "gone\n", QStringLiteral("more"));
    repository.git({QStringLiteral("mv"), QStringLiteral("f.txt"), QStringLiteral("g.txt")});
    repository.writeFile(QStringLiteral("g.txt"), numberedLines({3}));
    repository.git({QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("gone.txt")});
    repository.git({QStringLiteral("add"), QStringLiteral("g.txt")});
    const DiffDocument staged = fixture.service->reads().diffWorkingCopy(std::nullopt, true, DiffOptions{},
                                                                         GitRepositoryService::diffHardCapBytes);
    ASSERT_EQ(staged.files.size(), 2);
    // The order of the files is not assumed. Each of the two files has a single hunk, so the
    // file's position is also its hunk index.
    const qint64 renameHunk = staged.files[0].newPath == QLatin1String("g.txt") ? 0 : 1;

    const auto renamed = fixture.service->stashes().stashHunks(staged, {renameHunk}, true, std::nullopt);
    ASSERT_TRUE(renamed.record);
    EXPECT_EQ(renamed.record->label, QStringLiteral("Stash chunk of g.txt"));
    QStringList journaled;
    for (const FileUndoSnapshot &snapshot : renamed.record->fileSnapshots)
        journaled << snapshot.relativePath;
    journaled.sort();
    // Stashing a rename brings f.txt back and takes g.txt away, so undo needs a snapshot of both
    // paths. The list is sorted because the order of the snapshots does not matter.
    EXPECT_EQ(journaled, (QStringList{QStringLiteral("f.txt"), QStringLiteral("g.txt")}));

    // The first stash changed the index, so the diff is read again and the deletion gets its index
    // from the new document.
    const DiffDocument rest = fixture.service->reads().diffWorkingCopy(std::nullopt, true, DiffOptions{},
                                                                       GitRepositoryService::diffHardCapBytes);
    qint64 deletion = -1;
    // Git writes /dev/null as the new path of a deleted file. The label checked below therefore
    // has to come from the old path.
    for (const DiffHunkDescriptor &hunk : rest.hunks)
        if (rest.files[hunk.fileIndex].newPath == QLatin1String("/dev/null"))
            deletion = hunk.hunkIndex;
    ASSERT_GE(deletion, 0);
    const auto deleted = fixture.service->stashes().stashHunks(rest, {deletion}, true, std::nullopt);
    ASSERT_TRUE(deleted.record);
    EXPECT_EQ(deleted.record->label, QStringLiteral("Stash chunk of gone.txt"));
}

TEST(GitRepositoryServicePartialStashTest, StaleTemporaryIndexesAreRemoved)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("base"));
    const QString gitDir = repository.gitDir();
    // One name fits the temporary index pattern and the other does not. Both are planted before
    // the service opens the repository, like leftovers of an earlier run.
    for (const QString &name : {QStringLiteral("brindlemoor-stash-0A1B.index"), QStringLiteral("keep.index")}) {
        QFile file(QDir(gitDir).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ServiceHarness harness;
    const auto service = harness.open(repository.path());
    PartialStash::removeStaleIndexes(service->context(), *coordinatorOf(*service));
    EXPECT_TRUE(stashIndexFiles(repository).isEmpty());
    // Cleanup must go by the name pattern, not by the .index ending, or it would delete files it
    // does not own.
    EXPECT_TRUE(QFile::exists(QDir(gitDir).filePath(QStringLiteral("keep.index"))));
}
