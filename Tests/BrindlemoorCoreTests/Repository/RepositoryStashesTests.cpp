/*
 * Exercises the service's stash operations on real git repositories, from pushing and applying to
 * dropping, branching, exporting and undoing. A test changes files directly or with plain git,
 * calls the service, then compares the repository's state and often the arguments in the runner's
 * transcript. Stashes are mostly named by commit id, because stash@{n} positions shift as entries
 * come and go and the service has to find the current one. One fixture offers a single tracked
 * file; the other adds look-alike names for path selections and an undo shortcut.
 */
#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// The commit has to come before any stash: git refuses to stash in a repository without one, and
// stashEdit needs a.txt tracked because it pushes without -u.
struct StashFixture {
    StashFixture()
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        service = harness.open(repository.path());
    }

    // Stashes a change of a.txt to `content`; returns the stash commit's id.
    QString stashEdit(const QByteArray &content)
    {
        // The content must differ from the committed "a\n". Otherwise git makes no entry, and
        // refs/stash gives the previous stash's id or does not resolve at all.
        repository.writeFile(QStringLiteral("a.txt"), content);
        repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
        return repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/stash")});
    }
    // Newest first, so index 0 is stash@{0}. Tests read lastArguments before calling this, so that
    // the listing cannot come between the operation and the run being checked.
    [[nodiscard]] QStringList stashOids() const
    {
        QStringList oids;
        for (const StashInfo &stash : service->stashes().listStashes())
            oids.append(stash.oid);
        return oids;
    }
    // Takes the newest transcript entry, so it belongs straight after the operation. The list
    // starts at the subcommand and is empty if nothing has run yet.
    [[nodiscard]] QStringList lastArguments() const
    {
        const std::vector<GitTranscriptEntry> entries = harness.runner()->transcript()->snapshot();
        return entries.empty() ? QStringList() : entries.back().arguments;
    }

    // Members are destroyed in reverse order, so the service goes before the repository and the
    // harness it was opened from.
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    std::shared_ptr<GitRepositoryService> service;
};

// Both the kind and the complete text must match; message is given without the prefix added here.
// An exception of another type is not caught and fails the calling test.
void expectPreconditionError(const std::function<void()> &operation, const QString &message)
{
    try {
        operation();
        ADD_FAILURE() << "no error";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::undoPreconditionFailed);
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Undo precondition failed: ") + message);
    }
}

// a.txt, b.txt, "[x].txt" and x.txt committed; "[x].txt" would match x.txt as a glob.
struct PathStashFixture {
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    std::shared_ptr<GitRepositoryService> service;

    PathStashFixture()
    {
        repository.writeFile(QStringLiteral("a.txt"), "a\n");
        repository.writeFile(QStringLiteral("b.txt"), "b\n");
        repository.writeFile(QStringLiteral("[x].txt"), "x\n");
        repository.writeFile(QStringLiteral("x.txt"), "plain x\n");
        repository.commitAll(QStringLiteral("base"));
        service = harness.open(repository.path());
    }
    // Gives one line per entry, newest first: the full commit id, a space and the reflog message,
    // such as "On main: picked". The first 40 characters are thus the newest stash's id, and an
    // empty string means no stashes.
    [[nodiscard]] QString stashList() const
    {
        return repository.gitText({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%H %gs")});
    }
    void undo() const { service->undo().undoLatest(); }
};


} // namespace

TEST(GitRepositoryServiceStashesTest, PushWithUntrackedKeepsTheIndexAndPassesTheMessageUntrimmed)
{
    StashFixture f;
    f.repository.writeFile(QStringLiteral("a.txt"), "staged\n");
    f.repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    f.repository.writeFile(QStringLiteral("new.txt"), "untracked\n");

    // With both flags true the command carries -u and --keep-index. The two spaces go through as a
    // message and are not taken for a missing one.
    f.service->stashes().stashPush(QStringLiteral("  "), true, true);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-u"),
                                              QStringLiteral("--keep-index"), QStringLiteral("-m"),
                                              QStringLiteral("  ")}));
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("new.txt"))));
    EXPECT_EQ(f.repository.gitText({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
              QStringLiteral("a.txt"));

    // Popping by id brings the untracked file back.
    const QString oid = f.stashOids().value(0);
    // Clears the staged edit that --keep-index left behind, so that a.txt's text after the pop can
    // only come from the stash.
    f.repository.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
    f.service->stashes().stashPop(oid);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("new.txt")), "untracked\n");
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "staged\n");
    EXPECT_TRUE(f.stashOids().isEmpty());

    f.repository.writeFile(QStringLiteral("a.txt"), "again\n");
    // No message and a null QString both leave out -m, unlike the two spaces above. The push puts
    // a.txt back to its committed text, so it is edited again before the next one.
    f.service->stashes().stashPush(std::nullopt, false, false);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("push")}));
    f.repository.writeFile(QStringLiteral("a.txt"), "again\n");
    f.service->stashes().stashPush(QString(), false, false);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("push")}));
}

// The id is fixed while the position counts from the newest entry, so two later pushes move the
// wanted stash from 0 to 2. The service has to look the position up when it is called.
TEST(GitRepositoryServiceStashesTest, ApplyFindsAStashAtItsCurrentPosition)
{
    StashFixture f;
    const QString wanted = f.stashEdit("wanted\n");
    f.stashEdit("second\n");
    f.stashEdit("third\n"); // the wanted stash now sits at stash@{2}

    f.service->stashes().stashApply(wanted, false);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("apply"),
                                              QStringLiteral("stash@{2}")}));
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "wanted\n");
    // Unlike pop, apply leaves the entry in the list.
    EXPECT_EQ(f.stashOids().size(), 3);
}

// The positions are newest 0, middle 1 and oldest 2. Dropping 0 first would move oldest to 1 and
// leave no stash@{2}, so 2 goes first although the ids are given newest first.
TEST(GitRepositoryServiceStashesTest, DropsSeveralFromTheHighestPositionDown)
{
    StashFixture f;
    const QString oldest = f.stashEdit("one\n");
    const QString middle = f.stashEdit("two\n");
    const QString newest = f.stashEdit("three\n");

    // The third id belongs to no stash. It is skipped, and the result counts only the two that
    // were dropped.
    EXPECT_EQ(f.service->stashes().stashDrop(QStringList{newest, oldest, QStringLiteral("0123456789abcdef")}), 2);
    const std::vector<GitTranscriptEntry> entries = f.harness.runner()->transcript()->snapshot();
    // Stops here if fewer than two runs were logged, since size() - 2 would wrap around as an
    // unsigned value.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2].arguments.last(), QStringLiteral("stash@{2}"));
    EXPECT_EQ(entries.back().arguments.last(), QStringLiteral("stash@{0}"));
    EXPECT_EQ(f.stashOids(), QStringList{middle});

    // An empty selection returns 0 without starting git, so the transcript does not grow.
    const std::size_t runs = f.harness.runner()->transcript()->snapshot().size();
    EXPECT_EQ(f.service->stashes().stashDrop(QStringList{}), 0);
    EXPECT_EQ(f.harness.runner()->transcript()->snapshot().size(), runs);
    // Both ids were dropped above. A selection in which no id exists anymore is an error, unlike
    // the empty one.
    expectPreconditionError(
        [&] {
            (void)f.service->stashes().stashDrop(QStringList{oldest, newest});
        },
        QStringLiteral("None of the selected stashes exist anymore (stash list changed)."));
    EXPECT_EQ(f.stashOids(), QStringList{middle});
}

// The older stash is removed with plain git, so the service is handed an id that was valid once.
// Each operation has to refuse it and leave the other stash alone.
TEST(GitRepositoryServiceStashesTest, AStashThatIsGoneIsReportedByEveryOperation)
{
    StashFixture f;
    const QString gone = f.stashEdit("gone\n");
    const QString kept = f.stashEdit("kept\n");
    f.repository.git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("--quiet"),
                      QStringLiteral("stash@{1}")});
    const QString message =
        QStringLiteral("Stash ") + gone.left(8) + QStringLiteral(" no longer exists (stash list changed).");
    expectPreconditionError([&] { f.service->stashes().stashApply(gone, true); }, message);
    expectPreconditionError([&] { f.service->stashes().stashPop(gone); }, message);
    // With a single id stashDrop throws, whereas its list form skips missing ids as long as one
    // still exists.
    expectPreconditionError([&] { f.service->stashes().stashDrop(gone); }, message);
    expectPreconditionError([&] { f.service->stashes().stashBranch(QStringLiteral("from-stash"), gone); }, message);
    EXPECT_EQ(f.stashOids(), QStringList{kept});

    f.service->stashes().stashDrop(kept);
    EXPECT_TRUE(f.stashOids().isEmpty());
}

TEST(GitRepositoryServiceStashesTest, BranchFromAStashAndClear)
{
    StashFixture f;
    const QString first = f.stashEdit("on branch\n");
    f.stashEdit("other\n");

    // "-x" would reach git as an option, and three spaces leave nothing after trimming.
    for (const QString &bad : {QStringLiteral("-x"), QStringLiteral("   ")}) {
        EXPECT_EQ(thrownErrorKind([&] { f.service->stashes().stashBranch(bad, first); }), GitError::Kind::invalidBranchName)
            << bad.toStdString();
    }
    // The name is trimmed before it is passed on. The second push moved first to position 1, hence
    // stash@{1}.
    f.service->stashes().stashBranch(QStringLiteral(" from-stash "), first);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("branch"),
                                              QStringLiteral("from-stash"), QStringLiteral("stash@{1}")}));
    EXPECT_EQ(f.repository.currentBranch(), QStringLiteral("from-stash"));
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "on branch\n");
    // git stash branch drops the entry once it has applied it, so only the later of the two is
    // left.
    EXPECT_EQ(f.stashOids().size(), 1);

    f.service->stashes().stashClear();
    EXPECT_TRUE(f.stashOids().isEmpty());
}

TEST(GitRepositoryServiceStashesTest, StashDetailAndPatchExport)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "1\n2\n3\n4\n5\n6\n", QStringLiteral("first"));
    repository.commitFile(QStringLiteral("m.txt"), "m\n", QStringLiteral("second"));
    // git mv keeps the content the same, so git can pair the two names as one rename instead of a
    // deletion and an addition.
    repository.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("renamed.txt")});
    repository.writeFile(QStringLiteral("m.txt"), "m\nmore\n");
    repository.writeFile(QStringLiteral("untracked.txt"), "u\n");
    // -u stores untracked files in a third parent of the stash commit. A diff of the stash against
    // its first parent does not show them, so the detail and the patch have to add them.
    repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u")});
    const auto service = harness.open(repository.path());
    const QList<StashInfo> stashes = service->stashes().listStashes();
    ASSERT_EQ(stashes.size(), 1);

    const StashDetail detail = service->stashes().stashDetail(stashes[0]);
    EXPECT_EQ(detail.stash, stashes[0]);
    EXPECT_FALSE(detail.diff.truncatedAtBytes);
    const CommitFileStat *renamed = findFile(detail.files, QStringLiteral("renamed.txt"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->status, QStringLiteral("R"));
    EXPECT_EQ(renamed->oldPath, QStringLiteral("a.txt"));
    const CommitFileStat *untracked = findFile(detail.files, QStringLiteral("untracked.txt"));
    ASSERT_TRUE(untracked);
    EXPECT_EQ(untracked->status, QStringLiteral("A"));
    EXPECT_EQ(findFile(detail.files, QStringLiteral("m.txt"))->additions, 1);

    // Sixty bytes are fewer than the diff needs. The detail is still returned, and the flag tells
    // that its diff was cut.
    const StashDetail capped = service->stashes().stashDetail(stashes[0], 60);
    EXPECT_TRUE(capped.diff.truncatedAtBytes);

    const QByteArray patch = service->stashes().stashPatchData(stashes[0].oid, GitRepositoryService::diffHardCapBytes);
    EXPECT_TRUE(patch.contains("untracked.txt"));
    EXPECT_TRUE(patch.startsWith("diff --git a/"));
    // Over its limit the export fails and returns no shortened patch. The limit of 100 bytes reads
    // as 0 because the message gives whole megabytes.
    EXPECT_EQ(thrownDescription([&] { (void)service->stashes().stashPatchData(stashes[0].oid, 100); }),
              QStringLiteral("The stash patch is larger than 0 MB and was not exported."));
}

TEST(GitRepositoryServiceStashesTest, StashingChosenFilesTakesUntrackedOnesAndHonoursTheMessage)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFiles({{QStringLiteral("a.txt"), "a\n"}, {QStringLiteral("b.txt"), "b\n"}}, QStringLiteral("one"));
    const auto service = harness.open(repository.path());
    auto stashSubject = [&] {
        return repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"),
                                   QStringLiteral("refs/stash")});
    };

    repository.writeFile(QStringLiteral("a.txt"), "a2\n");
    repository.writeFile(QStringLiteral("b.txt"), "b2\n");
    repository.writeFile(QStringLiteral("new.txt"), "n\n");
    service->stashes().stashFiles({QStringLiteral("a.txt"), QStringLiteral("new.txt")},
                                  QStringLiteral("  keep spaces "));
    // Git writes one space after the colon and the message brings two of its own, which makes
    // three. The space at the message's end does not reach the result.
    EXPECT_EQ(stashSubject(), QStringLiteral("On ") + repository.currentBranch() + QStringLiteral(":   keep spaces"));
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), QByteArray("a\n"));
    EXPECT_FALSE(QFile::exists(repository.filePath(QStringLiteral("new.txt"))));
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), QByteArray("b2\n")); // not chosen, left alone

    // A message of nothing but whitespace counts as none here, so git writes its own subject.
    // stashPush differs: it passes blanks on.
    service->stashes().stashFiles({QStringLiteral("b.txt")}, QStringLiteral(" \n "));
    EXPECT_TRUE(stashSubject().startsWith(QStringLiteral("WIP on ")));
    const QStringList run = loggedRuns(harness, {QStringLiteral("stash")}).last();
    EXPECT_FALSE(run.contains(QStringLiteral("-m")));
}

// Git reads a plain pathspec as a pattern: a[1].txt would match a1.txt, and b*.txt would match
// bee.txt. All four files are changed, so one taken by mistake would show its committed text
// again.
TEST(GitRepositoryServiceStashesTest, StashingChosenFilesTakesTheirNamesLiterally)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFiles({{QStringLiteral("a[1].txt"), "bracket\n"},
                            {QStringLiteral("a1.txt"), "plain\n"},
                            {QStringLiteral("b*.txt"), "star\n"},
                            {QStringLiteral("bee.txt"), "bee\n"}},
                           QStringLiteral("one"));
    const auto service = harness.open(repository.path());
    for (const char *name : {"a[1].txt", "a1.txt", "b*.txt", "bee.txt"})
        repository.writeFile(QString::fromLatin1(name), "changed\n");

    service->stashes().stashFiles({QStringLiteral("a[1].txt"), QStringLiteral("b*.txt")}, std::nullopt);
    EXPECT_EQ(repository.readFile(QStringLiteral("a[1].txt")), QByteArray("bracket\n"));
    EXPECT_EQ(repository.readFile(QStringLiteral("b*.txt")), QByteArray("star\n"));
    // Names the patterns would also match are not the user's choice.
    EXPECT_EQ(repository.readFile(QStringLiteral("a1.txt")), QByteArray("changed\n"));
    EXPECT_EQ(repository.readFile(QStringLiteral("bee.txt")), QByteArray("changed\n"));
}

TEST(GitRepositoryServiceStashPathsTest, StashesOnlyTheSelectedPathsWithStagedAndUntrackedChanges)
{
    PathStashFixture fixture;
    TestRepository &repository = fixture.repository;
    // Gives a.txt three versions: "a" in HEAD, "a staged" in the index and "a staged and more" on
    // disk. Undo must bring back the last two separately.
    repository.writeFile(QStringLiteral("a.txt"), "a staged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    repository.writeFile(QStringLiteral("a.txt"), "a staged and more\n");
    repository.writeFile(QStringLiteral("[x].txt"), "x changed\n");
    repository.writeFile(QStringLiteral("x.txt"), "plain x changed\n"); // a glob "[x].txt" would match it
    repository.writeFile(QStringLiteral("b.txt"), "b changed\n");
    repository.writeFile(QStringLiteral("new.txt"), "untracked\n");

    // Of the five entries the empty one is ignored and the repeated a.txt counts once, which
    // leaves the three files of the label.
    const auto created =
        fixture.service->stashes().stashPaths({QStringLiteral("a.txt"), QString(), QStringLiteral("[x].txt"),
                                               QStringLiteral("a.txt"), QStringLiteral("new.txt")},
                                              QStringLiteral(" picked \n"), true);
    ASSERT_TRUE(created.record);
    EXPECT_EQ(created.record->label, QStringLiteral("Stash 3 files"));
    EXPECT_EQ(created.record->createdStashOIDs, QStringList{created.stashOID});
    // This message is trimmed on both sides, while stashFiles keeps leading spaces. Comparing the
    // whole list also shows that just one entry was made.
    EXPECT_EQ(fixture.stashList(), created.stashOID + QStringLiteral(" On ") + repository.currentBranch() +
                                       QStringLiteral(": picked"));
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("[x].txt")), "x\n");
    EXPECT_FALSE(QFile::exists(repository.filePath(QStringLiteral("new.txt"))));
    EXPECT_EQ(repository.readFile(QStringLiteral("x.txt")), "plain x changed\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), "b changed\n");
    // The second parent of a stash commit holds the index, so the staged version was saved apart
    // from the one on disk. gitText drops the final newline, which readFile keeps.
    EXPECT_EQ(repository.gitText({QStringLiteral("show"), created.stashOID + QStringLiteral("^2:a.txt")}),
              QStringLiteral("a staged"));

    fixture.undo();
    EXPECT_TRUE(fixture.stashList().isEmpty());
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a staged and more\n");
    // ":a.txt" names the index version, which must not have taken on the text from disk.
    EXPECT_EQ(repository.gitText({QStringLiteral("show"), QStringLiteral(":a.txt")}), QStringLiteral("a staged"));
    EXPECT_EQ(repository.readFile(QStringLiteral("new.txt")), "untracked\n");
}

// A refused call must leave nothing behind: no undo record, no stash and no changed file.
TEST(GitRepositoryServiceStashPathsTest, RefusesEmptySelectionsAndUnchangedPaths)
{
    PathStashFixture fixture;
    TestRepository &repository = fixture.repository;
    EXPECT_EQ(thrownDescription([&] { (void)fixture.service->stashes().stashPaths({QString()}, std::nullopt, false); }),
              QStringLiteral("Invalid patch: No files selected."));
    EXPECT_FALSE(fixture.service->undo().latestRecord());

    EXPECT_EQ(
        thrownDescription([&] { (void)fixture.service->stashes().stashPaths({QStringLiteral("b.txt")}, std::nullopt, false); }),
        QStringLiteral("The selected files have no local changes to stash."));

    // As a glob "[x].txt" would take x.txt's change.
    repository.writeFile(QStringLiteral("x.txt"), "plain x changed\n");
    EXPECT_EQ(thrownDescription([&] {
                  (void)fixture.service->stashes().stashPaths({QStringLiteral("[x].txt")}, std::nullopt, false);
              }),
              QStringLiteral("The selected files have no local changes to stash."));
    EXPECT_TRUE(fixture.stashList().isEmpty());
    EXPECT_EQ(repository.readFile(QStringLiteral("x.txt")), "plain x changed\n");

    // A blank message leaves git's default.
    repository.writeFile(QStringLiteral("b.txt"), "b changed\n");
    const auto created = fixture.service->stashes().stashPaths({QStringLiteral("b.txt")}, QStringLiteral("   "), false);
    ASSERT_TRUE(created.record);
    EXPECT_EQ(created.record->label, QStringLiteral("Stash b.txt"));
    EXPECT_TRUE(fixture.stashList().startsWith(created.stashOID + QStringLiteral(" WIP on ")));
}

// Takes files out of a stash one at a time and keeps the entry. The outcome depends on whether the
// file was tracked, whether its path is free on disk and whether the patch still fits.
TEST(GitRepositoryServiceStashApplyFileTest, AppliesRestoresAndMergesSingleFiles)
{
    PathStashFixture fixture;
    TestRepository &repository = fixture.repository;
    repository.writeFile(QStringLiteral("a.txt"), "a stashed\n");
    repository.writeFile(QStringLiteral("b.txt"), "b stashed\n");
    repository.writeFile(QStringLiteral("docs/new.txt"), "untracked\n");
    repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("--quiet")});
    const QString oid = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/stash")});
    // Paths include their folder, and the tracked changes in the same stash are left out.
    EXPECT_EQ(fixture.service->stashes().stashUntrackedPaths(oid), QSet<QString>{QStringLiteral("docs/new.txt")});

    const auto applied = fixture.service->stashes().applyFileFromStash(oid, QStringLiteral("a.txt"));
    EXPECT_EQ(applied.outcome, StashFileApplyOutcome::applied);
    ASSERT_TRUE(applied.record);
    EXPECT_EQ(applied.record->label, QStringLiteral("Apply a.txt from stash ") + oid.left(7));
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a stashed\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), "b\n");

    // The push with -u removed this file from disk, so its path is free. It comes back whole, with
    // an outcome of its own.
    const auto restored = fixture.service->stashes().applyFileFromStash(oid, QStringLiteral("docs/new.txt"));
    EXPECT_EQ(restored.outcome, StashFileApplyOutcome::restoredUntracked);
    EXPECT_EQ(repository.readFile(QStringLiteral("docs/new.txt")), "untracked\n");
    // The text now differs from the stash's, so the check below would notice an overwrite.
    repository.writeFile(QStringLiteral("docs/new.txt"), "mine\n");
    EXPECT_EQ(
        thrownDescription([&] { (void)fixture.service->stashes().applyFileFromStash(oid, QStringLiteral("docs/new.txt")); }),
        QStringLiteral("docs/new.txt already exists in the working copy; it was not overwritten."));
    EXPECT_EQ(repository.readFile(QStringLiteral("docs/new.txt")), "mine\n");

    // x.txt is tracked but was not changed when the stash was made. That is an error, not a
    // success without effect.
    EXPECT_EQ(thrownDescription([&] { (void)fixture.service->stashes().applyFileFromStash(oid, QStringLiteral("x.txt")); }),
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
    repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
    // docs/new.txt is still untracked, but this push had no -u and did not take it. The call
    // accepts a position as well as an id.
    EXPECT_TRUE(fixture.service->stashes().stashUntrackedPaths(QStringLiteral("stash@{0}")).isEmpty());
    // With its leading dash, git would read this id as an option.
    EXPECT_THROW(
        (void)fixture.service->stashes().applyFileFromStash(QStringLiteral("--output=x"), QStringLiteral("a.txt")),
        GitError);
}

TEST(GitRepositoryServiceStashDropTest, NamesTheStepFromTheStashListAndUndoRestores)
{
    PathStashFixture fixture;
    TestRepository &repository = fixture.repository;
    QStringList oids; // newest last
    // Leaves oids[0] at stash@{2} and oids[2] at stash@{0}.
    for (const char *content : {"one\n", "two\n", "three\n"}) {
        repository.writeFile(QStringLiteral("a.txt"), content);
        repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
        oids << repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/stash")});
    }
    // Has the form of a full commit id but matches none of the three stashes.
    const QString missing(40, QLatin1Char('f'));

    // An empty selection is an error here, while stashDrop returns 0 for one.
    EXPECT_EQ(thrownDescription([&] { (void)fixture.service->stashes().dropStashesUndoable({}); }),
              QStringLiteral("Undo precondition failed: No stashes selected."));
    EXPECT_EQ(thrownDescription([&] { (void)fixture.service->stashes().dropStashesUndoable({missing}); }),
              QStringLiteral("Undo precondition failed: None of the selected stashes exist anymore (stash list "
                             "changed)."));

    // The missing id is passed over and not counted. The label names the position the dropped
    // stash had before the call.
    const auto oldest = fixture.service->stashes().dropStashesUndoable({oids[0], missing});
    EXPECT_EQ(oldest.droppedCount, 1);
    ASSERT_TRUE(oldest.record);
    EXPECT_EQ(oldest.record->label, QStringLiteral("Drop stash@{2}"));
    fixture.undo();
    // Checks that three entries are there again, not the order they stand in.
    EXPECT_EQ(fixture.stashList().split(QLatin1Char('\n')).size(), 3);

    const auto several = fixture.service->stashes().dropStashesUndoable({oids[2], oids[1], missing});
    EXPECT_EQ(several.droppedCount, 2);
    ASSERT_TRUE(several.record);
    EXPECT_EQ(several.record->label, QStringLiteral("Drop 3 stashes"));
    EXPECT_EQ(fixture.stashList().left(40), oids[0]);
}
