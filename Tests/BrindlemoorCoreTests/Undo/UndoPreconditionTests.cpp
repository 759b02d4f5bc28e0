/*
 * Drives the undo engine against real git repositories and checks when it refuses to undo, and
 * with which words. Steps are journaled through performUndoableMutation, the repository is then
 * disturbed with plain git commands that the journal does not see, and undoLatest or undo must
 * throw without using up the record. Later tests cover the same journal from several threads and
 * worktrees, where the coordinator's mutation lock puts the steps in order, and the clearing away
 * of expired or hollow records. The tests build on sequence: undoLatest takes the newest record of
 * the worktree, so each step must be undone before the one below it can be reached.
 */
#include "UndoEngineFixture.h"

#include "Support/Eventually.h"

#include <QSet>

#include <future>
#include <thread>

#include <sys/stat.h>
#include <utime.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Turns the outcome of a call into text, so that a refusal and a success can be compared in the
// same way. GitError is caught first because its text comes from message(); other standard
// exceptions give what(). A body that returns normally yields "(no error)", which makes a missing
// refusal show up as a plain string mismatch.
QString undoError(const std::function<void()> &body)
{
    try {
        body();
    } catch (const GitError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no error)");
}

} // namespace

class UndoPreconditionTest : public UndoEngineFixture {
protected:
    // Commits a.txt through the engine, with the label serving as file content, commit message and
    // journal label, so different labels give different commits. The journal record is
    // dereferenced unchecked: the engine must have written one.
    UndoJournalRecord commitStep(const QString &label)
    {
        const UndoableMutationRequest request{.label = label, .affectedRefs = {branchRef()}, .captureIndexTree = true};
        return *engine
                    ->performUndoableMutation(request, context, *coordinator,
                                              [&] { return repository.commitFile(QStringLiteral("a.txt"), label.toUtf8(), label); })
                    .journal.record;
    }
    // Switches branch through the engine. The request lists no refs, since a switch moves HEAD and
    // not a branch; switchBackOnUndo is what gives the undo something to do.
    UndoJournalRecord switchStep(const QString &branch)
    {
        const UndoableMutationRequest request{.label = QStringLiteral("Switch"), .switchBackOnUndo = true};
        return *engine
                    ->performUndoableMutation(request, context, *coordinator,
                                              [&] { git({QStringLiteral("switch"), QStringLiteral("-q"), branch}); })
                    .journal.record;
    }
};

// Goes through the checks one after another on a single repository. Each obstacle is set up, the
// refusal is compared word for word, then the obstacle is removed and the same record is undone,
// which proves that the refused attempt did not consume it. Every section has to leave the journal
// without pending steps for the next one.
TEST_F(UndoPreconditionTest, EachCheckRefusesWithItsMessageAndKeepsTheRecord)
{
    const QString main = repository.currentBranch();
    const QString mainRef = branchRef();
    repository.createBranch(QStringLiteral("other"));
    repository.createBranch(QStringLiteral("third"));

    // A branch that moved after the operation.
    const UndoJournalRecord commit = commitStep(QStringLiteral("Commit"));
    // This commit bypasses the engine, so the branch now stands one commit beyond the value the
    // record expects. Undoing would lose it, hence the refusal that names both commits.
    const QString moved = repository.commitFile(QStringLiteral("a.txt"), "later\n", QStringLiteral("later"));
    EXPECT_EQ(undoError([&] { engine->undoLatest(context, *coordinator); }),
              QStringLiteral("Ref ") + mainRef + QStringLiteral(" changed externally (expected ") +
                  *commit.refSnapshots.first().expectedNewOID + QStringLiteral(", live ") + moved + QStringLiteral(")."));
    // The branch goes back to the commit from before the step, not to the one the record expects.
    // The undo still reports a clean restore, so a ref that already has its old value is accepted
    // as well.
    git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), *commit.refSnapshots.first().oldOID});
    EXPECT_EQ(engine->undoLatest(context, *coordinator), UndoOutcome::restoredCleanly(QStringLiteral("Commit")));

    // A merge in progress stops a record that moves a ref, but not one that only touched files.
    repository.makeMergeConflict(QStringLiteral("m.txt"));
    // Both steps below are recorded while the merge is unfinished: an open merge blocks the undo
    // of a ref, not the recording of a step.
    const UndoableMutationRequest branch{.label = QStringLiteral("Branch"), .affectedRefs = {QStringLiteral("refs/heads/x")}};
    engine->performUndoableMutation(branch, context, *coordinator, [&] { git({QStringLiteral("branch"), QStringLiteral("x")}); });
    EXPECT_EQ(undoError([&] { engine->undoLatest(context, *coordinator); }),
              QStringLiteral("A merge is in progress. Continue or abort it before undoing 'Branch'."));
    // This request names a file and no ref. Being newer than 'Branch', it is the one undoLatest
    // picks next; once it is undone, 'Branch' is the latest again and still waits for the merge to
    // end.
    const UndoableMutationRequest discard{.label = QStringLiteral("Discard"), .affectedFiles = {QStringLiteral("a.txt")}};
    engine->performUndoableMutation(discard, context, *coordinator,
                                    [&] { repository.writeFile(QStringLiteral("a.txt"), "discarded\n"); });
    EXPECT_EQ(engine->undoLatest(context, *coordinator), UndoOutcome::restoredCleanly(QStringLiteral("Discard")));
    git({QStringLiteral("merge"), QStringLiteral("--abort")});
    EXPECT_EQ(engine->undoLatest(context, *coordinator), UndoOutcome::restoredCleanly(QStringLiteral("Branch")));

    // HEAD somewhere else, and a dirty tracked file, stop a switch-back.
    switchStep(QStringLiteral("other"));
    // Plain git moves HEAD on to "third", while the record says the switch ended on "other".
    // Switching back from there would undo a move the engine never made.
    git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("third")});
    EXPECT_EQ(undoError([&] { engine->undoLatest(context, *coordinator); }),
              QStringLiteral("HEAD changed externally since 'Switch'."));
    git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("other")});
    // The untracked file is in place for both attempts below, the refused and the successful one,
    // so only the change to the tracked a.txt can be what stops the switch.
    repository.writeFile(QStringLiteral("untracked.txt"), "fine\n");
    repository.writeFile(QStringLiteral("a.txt"), "dirty\n");
    EXPECT_EQ(undoError([&] { engine->undoLatest(context, *coordinator); }),
              QStringLiteral("Working tree has uncommitted changes; cannot safely switch HEAD back."));
    // Restores a.txt alone. The untracked file stays, and the undo that follows must put up with
    // it.
    git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")});
    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(repository.currentBranch(), main);

    // A rewritten checked-out branch that HEAD has left.
    const QString old = repository.headOid();
    // checkoutRestoredRefOnUndo is read while HEAD is on the main branch. It ties the undo to that
    // branch being checked out, because files and index must follow the ref back to the commit
    // before the amend.
    const UndoableMutationRequest amend{.label = QStringLiteral("Amend"),
                                        .affectedRefs = {branchRef()},
                                        .checkoutRestoredRefOnUndo = branchRef()};
    engine->performUndoableMutation(amend, context, *coordinator, [&] {
        repository.writeFile(QStringLiteral("a.txt"), "amended\n");
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("--amend"),
             QStringLiteral("-m"), QStringLiteral("amended")});
    });
    // The branch itself still points at the amended commit, so a check of the ref alone would
    // pass. Only HEAD has left it.
    git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("other")});
    EXPECT_EQ(undoError([&] { engine->undoLatest(context, *coordinator); }),
              QStringLiteral("HEAD is no longer on ") + mainRef +
                  QStringLiteral(" at the rewritten commit; cannot safely undo 'Amend'."));
    git({QStringLiteral("switch"), QStringLiteral("-q"), main});
    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(repository.headOid(), old);
    // Moving the ref back is not enough: the file on disk must have the old commit's content too.
    // The status check after it confirms that index and tracked files agree with HEAD; -uno is
    // needed because untracked.txt is still lying around.
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), repository.git({QStringLiteral("show"), old + QStringLiteral(":a.txt")}));
    EXPECT_TRUE(repository.gitText({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-uno")}).isEmpty());
}

// Both worktrees share one journal, yet a record belongs to the worktree that made it. Passing it
// explicitly through the other context is refused with the owner's path, whereas undoLatest there
// does not find it at all and says there is nothing to undo.
TEST_F(UndoPreconditionTest, ARecordOfAnotherWorktreeOrOneAlreadyUndoneIsRefused)
{
    TestRepository linked = repository.addWorktree(QStringLiteral("side"));
    const RepositoryContext linkedContext = RepositoryContext::resolve(linked.path(), *runner);
    const UndoJournalRecord record = commitStep(QStringLiteral("Commit"));
    EXPECT_EQ(undoError([&] { engine->undo(record, linkedContext, *coordinator); }),
              QStringLiteral("'Commit' was recorded in another worktree (") + repository.path() + QStringLiteral(")."));
    EXPECT_EQ(undoError([&] { engine->undoLatest(linkedContext, *coordinator); }), QStringLiteral("Nothing to undo."));
    engine->undo(record, context, *coordinator);
    // The record in hand is a constant copy from before the first undo and has not changed since,
    // so the engine has to find out from stored state that the step is already undone.
    EXPECT_EQ(undoError([&] { engine->undo(record, context, *coordinator); }),
              QStringLiteral("'Commit' has already been undone."));
}

// Holds the mutation lock until two undo calls are queued behind it, then lets them go together.
// With two steps in the journal each call must take a different one; with a single step one call
// wins and the other finds nothing.
TEST_F(UndoPreconditionTest, TwoUndosAtOnceNeverUndoTheSameStepTwice)
{
    const QString start = repository.headOid();
    commitStep(QStringLiteral("One"));
    commitStep(QStringLiteral("Two"));
    {
        // Two steps: both undos succeed, one step each.
        std::optional<CommonDirCoordinator::MutationLock> hold(coordinator->lockMutation());
        auto first = std::async(std::launch::async, [&] { return engine->undoLatest(context, *coordinator); });
        auto second = std::async(std::launch::async, [&] { return engine->undoLatest(context, *coordinator); });
        // Without this wait the first undo could be over before the second thread had started, and
        // the test would pass without any contest.
        EXPECT_TRUE(eventually([&] { return coordinator->mutationWaiterCount() >= 2; }));
        // The lock must be released before get(): both undos are waiting for it, so asking for
        // their results first would hang.
        hold.reset();
        // Which thread gets "Two" and which gets "One" is up to the scheduler, so the labels are
        // compared as a set. Had both undone the same step, the set would have one element.
        const QSet<QString> labels{first.get().label(), second.get().label()};
        EXPECT_EQ(labels, (QSet<QString>{QStringLiteral("One"), QStringLiteral("Two")}));
    }
    EXPECT_EQ(repository.headOid(), start);

    commitStep(QStringLiteral("Only"));
    std::optional<CommonDirCoordinator::MutationLock> hold(coordinator->lockMutation());
    auto first = std::async(std::launch::async, [&] { return undoError([&] { engine->undoLatest(context, *coordinator); }); });
    auto second = std::async(std::launch::async, [&] { return undoError([&] { engine->undoLatest(context, *coordinator); }); });
    EXPECT_TRUE(eventually([&] { return coordinator->mutationWaiterCount() >= 2; }));
    hold.reset();
    // Again a set, as either thread may win. The loser must choose its step after the winner is
    // done, or its message would not be "Nothing to undo."
    const QSet<QString> results{first.get(), second.get()};
    EXPECT_EQ(results, (QSet<QString>{QStringLiteral("(no error)"), QStringLiteral("Nothing to undo.")}));
}

// Two worktrees of one repository run a step at the same time. The steps must run one after the
// other, and each record may hold only the ref its own step named, so that each can later be
// undone on its own.
TEST_F(UndoPreconditionTest, LinkedWorktreesJournalOneAfterTheOtherEachWithItsOwnRefs)
{
    TestRepository linked = repository.addWorktree(QStringLiteral("side"));
    const RepositoryContext linkedContext = RepositoryContext::resolve(linked.path(), *runner);
    // The shared common git directory is what makes the two worktrees compete. With separate
    // directories the test would say nothing about their ordering.
    ASSERT_EQ(linkedContext.commonGitDir, context.commonGitDir);
    const QString mainRef = branchRef();
    const QString mainBefore = repository.headOid();
    const QString sideBefore = linked.headOid();

    // Counts the mutation bodies running at this moment; the variable below keeps the highest
    // count seen. One body at a time gives 1, two overlapping bodies give 2.
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    const auto step = [&](const RepositoryContext &where, TestRepository &repo, const QString &ref) {
        const UndoableMutationRequest request{.label = ref, .affectedRefs = {ref}};
        return engine
            ->performUndoableMutation(request, where, *coordinator,
                                      [&] {
                                          most = std::max(most.load(), ++inside);
                                          // Stays inside the body for a while, so that two steps
                                          // that were not kept apart would very likely overlap.
                                          std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                          repo.commitFile(QStringLiteral("w.txt"), ref.toUtf8(), ref);
                                          --inside;
                                      })
            .journal.record;
    };
    auto a = std::async(std::launch::async, [&] { return step(context, repository, mainRef); });
    auto b = std::async(std::launch::async, [&] { return step(linkedContext, linked, QStringLiteral("refs/heads/side")); });
    const auto recordA = a.get();
    const auto recordB = b.get();
    EXPECT_EQ(most.load(), 1);
    ASSERT_TRUE(recordA && recordB);
    EXPECT_EQ(recordA->worktreePath, repository.path());
    EXPECT_EQ(recordB->worktreePath, linked.path());
    // The main branch moves in the same short period, but its change must not end up in the side
    // worktree's record.
    EXPECT_EQ(recordB->refSnapshots.size(), 1);
    EXPECT_EQ(recordB->refSnapshots.first().refName, QStringLiteral("refs/heads/side"));

    engine->undoLatest(linkedContext, *coordinator);
    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(repository.headOid(), mainBefore);
    EXPECT_EQ(linked.headOid(), sideBefore);
}

// One record is made to look 31 days old and pruned with a limit of 30 days. Its recovery ref must
// go with it, while the recent record keeps its own. The same call also clears leftover partial
// packs by age.
TEST_F(UndoPreconditionTest, PruneRemovesOldRecordsWithTheirArtifactsAndStalePartialPacks)
{
    UndoJournalRecord old = commitStep(QStringLiteral("Old"));
    const UndoJournalRecord recent = commitStep(QStringLiteral("Recent"));
    old.createdAt = QDateTime::currentDateTimeUtc().addDays(-31);
    // Saved under its unchanged id, the record replaces the stored one, now with the earlier date.
    UndoJournalTable(store).save(old);
    ASSERT_EQ(undoRefs().size(), 2);

    // Creates an empty payload file and sets its modification time back. The file is closed before
    // utime so that nothing done on closing can alter the time again.
    const auto touch = [&](const QString &name, int minutesAgo) {
        const QString path = engine->payloadBaseDirectory() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        const time_t when = time(nullptr) - minutesAgo * 60;
        const utimbuf times{when, when};
        ::utime(QFile::encodeName(path).constData(), &times);
    };
    QDir().mkpath(engine->payloadBaseDirectory());
    // The ages 59 and 61 minutes lie on either side of the limit, which shows that it falls at
    // about an hour. The complete pack is ten hours old and stays: age counts only against names
    // ending in .partial.
    touch(QStringLiteral("fresh.pack.partial"), 59);
    touch(QStringLiteral("stale.pack.partial"), 61);
    touch(QStringLiteral("kept.pack"), 600);

    engine->pruneExpiredSnapshots(30, context, *coordinator);
    const QList<UndoJournalRecord> left = engine->listRecords(context, 10);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().id, recent.id);
    EXPECT_EQ(undoRefs(), QStringList{*recent.refSnapshots.first().recoveryRefName});
    const QStringList files = payloadFiles();
    EXPECT_EQ(QSet<QString>(files.cbegin(), files.cend()),
              (QSet<QString>{QStringLiteral("fresh.pack.partial"), QStringLiteral("kept.pack")}));

    // A limit of zero days spares nothing, not even the record made moments ago, and its recovery
    // ref goes as well.
    engine->pruneExpiredSnapshots(0, context, *coordinator);
    EXPECT_TRUE(engine->listRecords(context, 10).isEmpty());
    EXPECT_TRUE(undoRefs().isEmpty());
}

// A record is hollow when undoing it would change nothing. The engine must drop such a record on
// request and refuse to drop a real one.
TEST_F(UndoPreconditionTest, OnlyHollowRecordsAreDiscarded)
{
    const UndoJournalRecord commit = commitStep(QStringLiteral("Commit"));
    EXPECT_FALSE(engine->discardRecordIfHollow(commit, context));
    EXPECT_TRUE(engine->latestRecord(context));

    // Takes a real commit record and strips what an undo could restore: no ref snapshots, no index
    // tree, and the same HEAD commit before and after. The new id makes it a second journal entry
    // beside the real one.
    UndoJournalRecord hollow = commit;
    hollow.id = QStringLiteral("00000000-0000-4000-8000-000000000001");
    hollow.refSnapshots.clear();
    hollow.indexTreeBefore.reset();
    hollow.headOIDAfter = hollow.headOIDBefore;
    UndoJournalTable(store).save(hollow);
    EXPECT_TRUE(engine->discardRecordIfHollow(hollow, context));
    EXPECT_EQ(engine->listRecords(context, 10).size(), 1);
}

// Fakes each unfinished operation by putting its marker file into the git directory, then reads
// its name from the refusal. No real rebase or cherry-pick is run, and the same 'Branch' record is
// refused four times before it is undone.
TEST_F(UndoPreconditionTest, TheOperationMessageNamesEachKindInLowerCase)
{
    const QString head = repository.headOid();
    const UndoableMutationRequest request{.label = QStringLiteral("Branch"), .affectedRefs = {QStringLiteral("refs/heads/x")}};
    engine->performUndoableMutation(request, context, *coordinator, [&] { git({QStringLiteral("branch"), QStringLiteral("x")}); });
    const struct {
        QStringList markers;
        QString name;
    } cases[] = {
        {{QStringLiteral("rebase-merge/interactive")}, QStringLiteral("rebase")},
        {{QStringLiteral("rebase-apply/applying")}, QStringLiteral("apply patches (am)")},
        {{QStringLiteral("CHERRY_PICK_HEAD")}, QStringLiteral("cherry-pick")},
        {{QStringLiteral("REVERT_HEAD")}, QStringLiteral("revert")},
    };
    for (const auto &c : cases) {
        for (const QString &marker : c.markers) {
            const QString path = context.gitDir + QLatin1Char('/') + marker;
            // Two of the markers lie in a folder of their own, such as rebase-merge, which does
            // not exist yet.
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(head.toUtf8() + "\n");
        }
        EXPECT_EQ(undoError([&] { engine->undoLatest(context, *coordinator); }),
                  QStringLiteral("A ") + c.name + QStringLiteral(" is in progress. Continue or abort it before undoing 'Branch'."));
        // The marker must be gone before the next case, or two operations would seem to be open at
        // once. The emptied folder goes too, since git takes the mere presence of rebase-merge or
        // rebase-apply as a rebase in progress.
        for (const QString &marker : c.markers) {
            QFile::remove(context.gitDir + QLatin1Char('/') + marker);
            QDir(context.gitDir).rmpath(QFileInfo(marker).path());
        }
    }
    EXPECT_EQ(engine->undoLatest(context, *coordinator), UndoOutcome::restoredCleanly(QStringLiteral("Branch")));
}
