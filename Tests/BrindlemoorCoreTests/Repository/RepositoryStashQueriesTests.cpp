/*
 * Covers stashing chosen paths, applying one file out of a stash and dropping entries, along with
 * undo for stashing and dropping. Every test starts from the same fixture, a single commit of four
 * files with the service already open on it, then edits the working copy and calls the stash
 * service. Results are read back from the files and from git's own stash list, and refusals are
 * compared by their full message. Undo reverts just the latest record, so it has to follow
 * directly after the step it is meant to reverse.
 */
#include "ServiceTestSupport.h"

#include "Repository/RepositoryStashes.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Members are destroyed in reverse order, so the fixture lets go of the service before the
// repository and the harness disappear.
struct StashFixture {
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    std::shared_ptr<GitRepositoryService> service;

    StashFixture()
    {
        repository.writeFile(QStringLiteral("a.txt"), "a\n");
        repository.writeFile(QStringLiteral("b.txt"), "b\n");
        // As a glob this name matches x.txt and not itself. Having both files in the base commit
        // lets the tests tell a literal path from a pattern.
        repository.writeFile(QStringLiteral("[x].txt"), "x\n");
        repository.writeFile(QStringLiteral("x.txt"), "plain x\n");
        repository.commitAll(QStringLiteral("base"));
        service = harness.open(repository.path());
    }
    // Lists the newest entry first, each line beginning with the full commit id. That is why the
    // tests can take the first 40 characters as the id of the top entry.
    [[nodiscard]] QString stashList() const
    {
        return repository.gitText({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%H %gs")});
    }
    void undo() const { service->undo().undoLatest(); }
};

// Returns a marker text when nothing is thrown, so a missing refusal shows up as a readable
// mismatch. Exceptions other than GitError pass through and fail the test.
template <typename Call> QString errorText(Call &&call)
{
    try {
        call();
    } catch (const GitError &error) {
        return error.errorDescription();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(GitRepositoryServiceStashPathsTest, StashesOnlyTheSelectedPathsWithStagedAndUntrackedChanges)
{
    StashFixture fixture;
    TestRepository &repository = fixture.repository;
    repository.writeFile(QStringLiteral("a.txt"), "a staged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    // Written after the add, so the index and the working copy now hold different text for a.txt.
    repository.writeFile(QStringLiteral("a.txt"), "a staged and more\n");
    repository.writeFile(QStringLiteral("[x].txt"), "x changed\n");
    repository.writeFile(QStringLiteral("x.txt"), "plain x changed\n"); // a glob "[x].txt" would match it
    repository.writeFile(QStringLiteral("b.txt"), "b changed\n");
    repository.writeFile(QStringLiteral("new.txt"), "untracked\n");

    // The five entries hold an empty string and a.txt twice, which leaves three files, the number
    // in the label. The message is trimmed to "picked" before git gets it.
    const auto created = fixture.service->stashes().stashPaths(
        {QStringLiteral("a.txt"), QString(), QStringLiteral("[x].txt"), QStringLiteral("a.txt"),
         QStringLiteral("new.txt")},
        QStringLiteral(" picked \n"), true);
    ASSERT_TRUE(created.record);
    EXPECT_EQ(created.record->label, QStringLiteral("Stash 3 files"));
    EXPECT_EQ(created.record->createdStashOIDs, QStringList{created.stashOID});
    EXPECT_EQ(fixture.stashList(), created.stashOID + QStringLiteral(" On ") + repository.currentBranch() +
                                       QStringLiteral(": picked"));
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("[x].txt")), "x\n");
    EXPECT_FALSE(QFile::exists(repository.filePath(QStringLiteral("new.txt"))));
    EXPECT_EQ(repository.readFile(QStringLiteral("x.txt")), "plain x changed\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), "b changed\n");
    // The second parent of a stash commit records the index, so this reads the staged text and not
    // the later edit.
    EXPECT_EQ(repository.gitText({QStringLiteral("show"), created.stashOID + QStringLiteral("^2:a.txt")}),
              QStringLiteral("a staged"));

    fixture.undo();
    EXPECT_TRUE(fixture.stashList().isEmpty());
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a staged and more\n");
    // The staged text must return to the index by itself; restoring the file on disk alone would
    // lose the difference between the two.
    EXPECT_EQ(repository.gitText({QStringLiteral("show"), QStringLiteral(":a.txt")}), QStringLiteral("a staged"));
    EXPECT_EQ(repository.readFile(QStringLiteral("new.txt")), "untracked\n");
}

TEST(GitRepositoryServiceStashPathsTest, RefusesEmptySelectionsAndUnchangedPaths)
{
    StashFixture fixture;
    TestRepository &repository = fixture.repository;
    // The list is not empty, but its only entry is, so nothing is left once blank paths are
    // dropped.
    EXPECT_EQ(errorText([&] { (void)fixture.service->stashes().stashPaths({QString()}, std::nullopt, false); }),
              QStringLiteral("Invalid patch: No files selected."));
    EXPECT_FALSE(fixture.service->undo().latestRecord());

    // b.txt is tracked but still equals the commit, so there is nothing to put into a stash.
    EXPECT_EQ(errorText([&] { (void)fixture.service->stashes().stashPaths({QStringLiteral("b.txt")}, std::nullopt, false); }),
              QStringLiteral("The selected files have no local changes to stash."));

    // As a glob "[x].txt" would take x.txt's change.
    repository.writeFile(QStringLiteral("x.txt"), "plain x changed\n");
    EXPECT_EQ(errorText([&] { (void)fixture.service->stashes().stashPaths({QStringLiteral("[x].txt")}, std::nullopt, false); }),
              QStringLiteral("The selected files have no local changes to stash."));
    EXPECT_TRUE(fixture.stashList().isEmpty());
    EXPECT_EQ(repository.readFile(QStringLiteral("x.txt")), "plain x changed\n");

    // A blank message leaves git's default.
    repository.writeFile(QStringLiteral("b.txt"), "b changed\n");
    const auto created = fixture.service->stashes().stashPaths({QStringLiteral("b.txt")}, QStringLiteral("   "), false);
    ASSERT_TRUE(created.record);
    EXPECT_EQ(created.record->label, QStringLiteral("Stash b.txt"));
    // "WIP on" is how git begins the subject of a stash without a message, so the three spaces
    // counted as none.
    EXPECT_TRUE(fixture.stashList().startsWith(created.stashOID + QStringLiteral(" WIP on ")));
}

// Goes through the possible ends of applying one file: a clean patch, an untracked file written
// back, a refusal and a merge with conflicts. The steps build on one another, as each relies on
// the working copy left by the one before.
TEST(GitRepositoryServiceStashApplyFileTest, AppliesRestoresAndMergesSingleFiles)
{
    StashFixture fixture;
    TestRepository &repository = fixture.repository;
    repository.writeFile(QStringLiteral("a.txt"), "a stashed\n");
    repository.writeFile(QStringLiteral("b.txt"), "b stashed\n");
    repository.writeFile(QStringLiteral("docs/new.txt"), "untracked\n");
    // With -u the stash takes docs/new.txt as well and removes it from disk, which is what lets it
    // be restored later.
    repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("--quiet")});
    // The id is kept because positions such as stash@{0} shift when another stash is pushed, as
    // happens further down.
    const QString oid = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/stash")});
    EXPECT_EQ(fixture.service->stashes().stashUntrackedPaths(oid), QSet<QString>{QStringLiteral("docs/new.txt")});

    const auto applied = fixture.service->stashes().applyFileFromStash(oid, QStringLiteral("a.txt"));
    EXPECT_EQ(applied.outcome, StashFileApplyOutcome::applied);
    ASSERT_TRUE(applied.record);
    EXPECT_EQ(applied.record->label, QStringLiteral("Apply a.txt from stash ") + oid.left(7));
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a stashed\n");
    // The same stash also changes b.txt, which must stay at its committed text when only a.txt is
    // asked for.
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), "b\n");

    const auto restored = fixture.service->stashes().applyFileFromStash(oid, QStringLiteral("docs/new.txt"));
    EXPECT_EQ(restored.outcome, StashFileApplyOutcome::restoredUntracked);
    EXPECT_EQ(repository.readFile(QStringLiteral("docs/new.txt")), "untracked\n");
    // The file now exists with other content, so a second restore would destroy it and has to be
    // refused.
    repository.writeFile(QStringLiteral("docs/new.txt"), "mine\n");
    EXPECT_EQ(errorText([&] { (void)fixture.service->stashes().applyFileFromStash(oid, QStringLiteral("docs/new.txt")); }),
              QStringLiteral("docs/new.txt already exists in the working copy; it was not overwritten."));
    EXPECT_EQ(repository.readFile(QStringLiteral("docs/new.txt")), "mine\n");

    // x.txt is present in the stash commit, but with the same content as in its base, so there is
    // no patch to apply.
    EXPECT_EQ(errorText([&] { (void)fixture.service->stashes().applyFileFromStash(oid, QStringLiteral("x.txt")); }),
              QStringLiteral("The stash has no changes for x.txt."));

    // b.txt changed since: the patch no longer fits and the three-way apply leaves a conflict.
    repository.commitFile(QStringLiteral("b.txt"), "b committed differently\n", QStringLiteral("diverge"));
    const auto conflicted = fixture.service->stashes().applyFileFromStash(oid, QStringLiteral("b.txt"));
    EXPECT_EQ(conflicted.outcome, StashFileApplyOutcome::appliedWithConflicts);
    EXPECT_TRUE(repository.readFile(QStringLiteral("b.txt")).contains("<<<<<<<"));
    EXPECT_EQ(fixture.stashList().left(40), oid); // the entry itself is untouched

    // Stashes without untracked files read as an empty set; unsafe ids are refused.
    repository.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
    repository.writeFile(QStringLiteral("a.txt"), "again\n");
    // The hard reset has to come first: git refuses to stash while the index holds unmerged
    // entries.
    repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
    EXPECT_TRUE(fixture.service->stashes().stashUntrackedPaths(QStringLiteral("stash@{0}")).isEmpty());
    // An id that begins with a dash could be read by git as an option, so it is refused with an
    // error.
    EXPECT_THROW((void)fixture.service->stashes().applyFileFromStash(QStringLiteral("--output=x"), QStringLiteral("a.txt")),
                 GitError);
}

// Ids that are no longer in the stash list are passed over as long as at least one of the given
// ids is found; otherwise the call is refused.
TEST(GitRepositoryServiceStashDropTest, NamesTheStepFromTheStashListAndUndoRestores)
{
    StashFixture fixture;
    TestRepository &repository = fixture.repository;
    QStringList oids; // newest last
    // Each push returns a.txt to its committed text, so the three stashes are independent changes
    // on the same base.
    for (const char *content : {"one\n", "two\n", "three\n"}) {
        repository.writeFile(QStringLiteral("a.txt"), content);
        repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
        oids << repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/stash")});
    }
    // Has the form of an object id, but no stash carries it.
    const QString missing(40, QLatin1Char('f'));

    EXPECT_EQ(errorText([&] { (void)fixture.service->stashes().dropStashesUndoable({}); }),
              QStringLiteral("Undo precondition failed: No stashes selected."));
    EXPECT_EQ(errorText([&] { (void)fixture.service->stashes().dropStashesUndoable({missing}); }),
              QStringLiteral("Undo precondition failed: None of the selected stashes exist anymore (stash list "
                             "changed)."));

    const auto oldest = fixture.service->stashes().dropStashesUndoable({oids[0], missing});
    EXPECT_EQ(oldest.droppedCount, 1);
    ASSERT_TRUE(oldest.record);
    // With three entries listed newest first, the oldest, oids[0], sits at position 2.
    EXPECT_EQ(oldest.record->label, QStringLiteral("Drop stash@{2}"));
    fixture.undo();
    EXPECT_EQ(fixture.stashList().split(QLatin1Char('\n')).size(), 3);

    const auto several = fixture.service->stashes().dropStashesUndoable({oids[2], oids[1], missing});
    EXPECT_EQ(several.droppedCount, 2);
    ASSERT_TRUE(several.record);
    EXPECT_EQ(several.record->label, QStringLiteral("Drop 3 stashes"));
    // The two newer entries are gone, so the first line of the list is now the oldest stash.
    EXPECT_EQ(fixture.stashList().left(40), oids[0]);
}
