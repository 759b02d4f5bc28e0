/*
 * Plans and runs interactive rebases in a real repository made by the fixture, and checks results
 * as well as refusals. A test asks for the range from a chosen commit up to HEAD, turns its
 * commits into an ordered list of steps, and hands range and steps back together. The range is
 * also a snapshot: the run compares it with the branch as it is by then and refuses when they
 * differ. Results are read back through git, the undo labels and the rebase work folder. The log
 * parser is also tested alone, on records built by hand.
 */
#include "Rewrite/InteractiveRebase.h"

#include "RewriteFixture.h"

#include <QDir>
#include <QFileInfo>

using namespace brindlemoor;
using namespace brindlemoor::test;
using Action = InteractiveRebaseAction;

namespace {

// Builds a plan whose order is the order of the rows, while each row's number points into
// range.commits, oldest commit first. The messages are keyed by that same commit number, not by
// the row's place: in a plan starting {2, pick}, {0, pick}, a message under 0 belongs to the
// second step. A number outside the range is a mistake in the test, as at() does not check it in
// release builds.
QList<InteractiveRebaseStep> planOf(const InteractiveRebaseRange &range, const QList<std::pair<int, Action>> &rows,
                                    const QHash<int, QString> &messages = {})
{
    QList<InteractiveRebaseStep> steps;
    for (const auto &[index, action] : rows) {
        // A commit with no entry gets no message at all, which differs from an empty one: a squash
        // without a message leaves the text to git.
        const std::optional<QString> message =
            messages.contains(index) ? std::optional(messages.value(index)) : std::nullopt;
        steps.append({range.commits.at(index), action, message});
    }
    return steps;
}

// One log record as the parser expects it: six fields with 0x1f between them (id, short id,
// author, date, subject, message), closed by 0x1e and a line feed. Author and subject are fixed,
// so a test varies just the id, the date and the message.
QByteArray record(const QByteArray &oid, const QByteArray &date, const QByteArray &message)
{
    // The literals are cut after "\x1f" on purpose: a hex escape takes in every hex digit that
    // follows, so "\x1fAnn" would swallow the A.
    return oid + "\x1f" + oid.left(7) + "\x1f" + "Ann\x1f" + date + "\x1fsubject\x1f" + message + "\x1e\n";
}

} // namespace

class InteractiveRebaseTest : public RewriteFixture {
protected:
    // Commits a, b, c changing one file each after the fixture's seed; returns their ids.
    QStringList threeCommits()
    {
        // Braces evaluate their elements from left to right, so the commits are made in the order
        // a, b, c and the ids line up with it.
        return {repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("add a")),
                repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("add b")),
                repository.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("add c"))};
    }
};

// The chosen commit belongs to the range and its parent becomes the base: starting at b gives base
// a and the commits b and c, oldest first.
TEST_F(InteractiveRebaseTest, RangeFromACommitToHead)
{
    const QStringList ids = threeCommits();
    const InteractiveRebase rebase = service().rebase();

    const InteractiveRebaseRange range = rebase.interactiveRebaseRange(ids[1]);
    EXPECT_EQ(range.base, ids[0]);
    EXPECT_EQ(range.branchRef, branchRef());
    EXPECT_EQ(range.headOID, ids[2]);
    ASSERT_EQ(range.commits.size(), 2);
    EXPECT_EQ(range.commits[0].oid, ids[1]);
    EXPECT_EQ(range.commits[0].shortOID, repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("--short"), ids[1]}));
    EXPECT_EQ(range.commits[0].subject, QStringLiteral("add b"));
    EXPECT_EQ(range.commits[0].authorName, QStringLiteral("Test Author"));
    // Entry 1 is c, the fourth commit when the seed is counted, hence four steps of 60 seconds
    // after 1700000000.
    EXPECT_EQ(range.commits[1].authorDate.toSecsSinceEpoch(), 1700000000 + 4 * 60);

    // Starting at the tip itself is allowed and gives a range of one commit.
    EXPECT_EQ(rebase.interactiveRebaseRange(ids[2]).commits.size(), 1);
    // The root commit: no base, all of the branch.
    const InteractiveRebaseRange root = rebase.interactiveRebaseRange(rev(QStringLiteral("HEAD~3")));
    EXPECT_FALSE(root.base);
    EXPECT_EQ(root.commits.size(), 4);
}

// Each refusal is set up so that the start commit would otherwise be reasonable, and the full text
// is compared to prove which check spoke. The repository is changed step by step, so the order of
// the blocks matters.
TEST_F(InteractiveRebaseTest, RangeRefusals)
{
    threeCommits();
    const QString main = repository.currentBranch();
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("side")});
    const QString sideCommit = repository.commitFile(QStringLiteral("s.txt"), "s\n", QStringLiteral("side"));
    repository.checkout(main);
    // The tip of the main branch just before the merge. A range from here to the later HEAD has to
    // cross the merge commit.
    const QString beforeMerge = repository.headOid();
    // The main branch has no commit of its own since "side" forked, so without --no-ff git would
    // fast-forward and there would be no merge commit to refuse.
    ASSERT_EQ(repository.gitAtNextDate({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("--no-edit"),
                                        QStringLiteral("side")})
                  .exitCode,
              0);
    repository.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("after merge"));
    const InteractiveRebase rebase = service().rebase();

    EXPECT_EQ(gitErrorText([&] { (void)rebase.interactiveRebaseRange(beforeMerge); }),
              QStringLiteral("The range contains merge commits; an interactive rebase would flatten them."));
    repository.checkout(QStringLiteral("side"));
    repository.commitFile(QStringLiteral("s.txt"), "s2\n", QStringLiteral("side two"));
    // The main branch's tip came after the fork, so it exists in the repository but cannot be
    // reached from "side".
    const QString notOnSide = rev(main);
    EXPECT_EQ(gitErrorText([&] { (void)rebase.interactiveRebaseRange(notOnSide); }),
              QStringLiteral("Commit ") + notOnSide.left(8) + QStringLiteral(" is not part of the checked-out branch."));
    // Text that git would read as an option is turned down as a name and never gets as far as
    // selecting commits.
    EXPECT_EQ(gitErrorKind([&] { (void)rebase.interactiveRebaseRange(QStringLiteral("--all")); }),
              GitError::Kind::invalidBranchName);
    // HEAD is detached at the tip of "side", which still contains sideCommit, so the missing
    // branch is the one thing left to object to.
    repository.git({QStringLiteral("switch"), QStringLiteral("--detach"), QStringLiteral("HEAD")});
    EXPECT_EQ(gitErrorText([&] { (void)rebase.interactiveRebaseRange(sideCommit); }),
              QStringLiteral("Interactive rebase needs a checked-out branch (HEAD is detached)."));
    repository.checkout(main);
    // The conflict leaves a merge unfinished. The start commit is the one that gave the merge
    // commit refusal above; now the operation in progress is reported instead.
    repository.makeMergeConflict(QStringLiteral("f.txt"));
    EXPECT_EQ(gitErrorText([&] { (void)rebase.interactiveRebaseRange(beforeMerge); }),
              QStringLiteral("Finish or abort the operation in progress before starting an interactive rebase."));
}

TEST_F(InteractiveRebaseTest, ParsesLogRecords)
{
    const QByteArray a(40, 'a');
    const QByteArray b(40, 'b');
    // Blank lines around the message are trimmed, but those inside it stay. Splitting ends at the
    // sixth field, so a 0x1f within the message is kept as text.
    const QList<InteractiveRebaseCommit> commits = InteractiveRebase::parseRebaseCommits(
        record(a, "1700000060", "\n\nsubject\n\n body \x1f kept\n\n") + record(b, "soon", "x"));
    ASSERT_EQ(commits.size(), 2);
    EXPECT_EQ(commits[0].message, QStringLiteral("subject\n\n body \x1f kept"));
    EXPECT_EQ(commits[0].authorDate.toSecsSinceEpoch(), 1700000060);
    // A date that is no number, here "soon", becomes second 0 and the commit is still listed. That
    // is milder than the numeric but unusable dates below, which stop the reading.
    EXPECT_EQ(commits[1].authorDate.toSecsSinceEpoch(), 0);
    EXPECT_TRUE(InteractiveRebase::parseRebaseCommits("").isEmpty());

    // A record that does not split into its six fields stops the reading: left out, its commit would
    // be dropped by the rebase. So does a date that no time can hold.
    for (const QByteArray &broken : {record(a, "1", "m") + "\n" + b + "\x1fonly two\x1e\n",
                                     QByteArray("\x1f\x1f\x1f\x1f\x1fno id\x1e"), record(a, "1e23", "m"),
                                     record(a, "nan", "m"), record(a, "-inf", "m")}) {
        // The first input starts with a good record, yet the call throws instead of returning that
        // one commit. The second has six fields but an empty id. 1e23 is a valid number, but far
        // above the largest 64-bit count of seconds, about 9.2e18.
        EXPECT_EQ(gitErrorText([&] { (void)InteractiveRebase::parseRebaseCommits(broken); }),
                  QStringLiteral("The commits of the range could not be read completely; nothing was rebased."));
    }
}

// The commit body holds 0x1e followed by text shaped like a full record: forty f, x, y, 1, z, w.
// Both halves then split into six fields, so counting fields would accept a commit that does not
// exist. The planning has to refuse the range all the same.
TEST_F(InteractiveRebaseTest, AMessageHoldingTheSeparatorsStopsThePlanning)
{
    const QString first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("plain"));
    repository.writeFile(QStringLiteral("b.txt"), "b\n");
    repository.git({QStringLiteral("add"), QStringLiteral("b.txt")});
    // "-F -" reads the message from standard input, which lets the control bytes through without
    // passing them as an argument.
    repository.gitAtNextDate({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-")},
                             "tricky\n\nbody \x1e" + QByteArray(40, 'f') + "\x1f" + "x\x1f" + "y\x1f" + "1\x1fz\x1fw\n");
    EXPECT_EQ(gitErrorText([&] { (void)service().rebase().interactiveRebaseRange(first); }),
              QStringLiteral("The commits of the range could not be read completely; nothing was rebased."));
}

TEST_F(InteractiveRebaseTest, RunsAnEditedPlanAsOneUndoableStep)
{
    const QStringList ids = threeCommits();
    // This touches the same file as the first commit, so it can be moved up next to it without a
    // conflict and squashed.
    repository.commitFile(QStringLiteral("a.txt"), "a2\n", QStringLiteral("change a"));
    const QString tip = repository.headOid();
    const InteractiveRebase rebase = service().rebase();
    const InteractiveRebaseRange range = rebase.interactiveRebaseRange(ids[0]);
    ASSERT_EQ(range.commits.size(), 4);

    // c first, a with its change squashed under a typed message, b dropped.
    const QList<InteractiveRebaseStep> plan =
        planOf(range, {{2, Action::pick}, {0, Action::pick}, {3, Action::squash}, {1, Action::drop}},
               {{0, QStringLiteral("a in one\n\nwith its change")}});
    // The range numbers are 0 for a, 1 for b, 2 for c and 3 for the change. The squash folds 3
    // into the step before it, 0, and the message typed for 0 becomes the message of the combined
    // commit.
    EXPECT_EQ(rebase.interactiveRebase(range, plan), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("seed"), QStringLiteral("add c"), QStringLiteral("a in one")}));
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}),
              QStringLiteral("a in one\n\nwith its change"));
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a2\n");
    // Dropping a commit takes its file away too, and a completed run removes its work folder.
    EXPECT_FALSE(QFileInfo::exists(repository.filePath(QStringLiteral("b.txt"))));
    EXPECT_FALSE(QFileInfo::exists(rebaseWorkFolder()));
    EXPECT_EQ(undoLabels(), QStringList{QStringLiteral("Interactive Rebase of ") + repository.currentBranch()});

    // One undo brings back the old tip, although the rebase rewrote several commits. The empty
    // status shows that index and work tree went back along with the branch.
    undoLatest();
    EXPECT_EQ(repository.headOid(), tip);
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "a2\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), "b\n");
    EXPECT_TRUE(repository.gitText({QStringLiteral("status"), QStringLiteral("--porcelain")}).isEmpty());
}

// The seed has no parent, so the range has no base that git could rebase onto. The run must pass
// --root instead, and the recorded commands are searched for it.
TEST_F(InteractiveRebaseTest, RewordsTheRootCommit)
{
    threeCommits();
    const InteractiveRebase rebase = service().rebase();
    const InteractiveRebaseRange range = rebase.interactiveRebaseRange(rev(QStringLiteral("HEAD~3")));
    const QList<InteractiveRebaseStep> plan = planOf(
        range, {{0, Action::reword}, {1, Action::pick}, {2, Action::pick}, {3, Action::pick}}, {{0, QStringLiteral("root")}});
    EXPECT_EQ(rebase.interactiveRebase(range, plan), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    // subjects() lists the oldest commit first, so the reworded root comes at the front and the
    // three picks follow.
    EXPECT_EQ(subjects().first(), QStringLiteral("root"));
    EXPECT_EQ(subjects().size(), 4);
    bool rootRun = false;
    // The command must begin with "rebase " and end in " --root", which leaves the options between
    // them free to change.
    for (const QString &command : transcriptCommands())
        rootRun = rootRun || (command.startsWith(QStringLiteral("rebase ")) && command.endsWith(QStringLiteral(" --root")));
    EXPECT_TRUE(rootRun);
}

// Picking every commit in its old order leaves HEAD at the very same id. The run still counts as
// completed, but with nothing moved no undo step is recorded.
TEST_F(InteractiveRebaseTest, AnUnchangedPlanLeavesNoUndoStep)
{
    const QStringList ids = threeCommits();
    const InteractiveRebase rebase = service().rebase();
    const InteractiveRebaseRange range = rebase.interactiveRebaseRange(ids[0]);
    EXPECT_EQ(rebase.interactiveRebase(range, planOf(range, {{0, Action::pick}, {1, Action::pick}, {2, Action::pick}})),
              RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(repository.headOid(), ids[2]);
    EXPECT_TRUE(undoLabels().isEmpty());
}

// A plan is valid only for the branch, the tip and the exact set of commits it was made from.
// Every refusal here must come before anything is written, which the last two checks confirm.
TEST_F(InteractiveRebaseTest, StaleRangesAndPlansAreRefused)
{
    const QStringList ids = threeCommits();
    const InteractiveRebase rebase = service().rebase();
    const InteractiveRebaseRange range = rebase.interactiveRebaseRange(ids[0]);
    const QList<InteractiveRebaseStep> all = planOf(range, {{0, Action::pick}, {1, Action::pick}, {2, Action::pick}});
    const QString moved = QStringLiteral("The branch moved since the rebase was planned. Reopen the interactive rebase.");

    // The plan lacks c. Leaving a commit out is not a way to drop it: a drop has to be listed as
    // such, otherwise the plan counts as stale.
    EXPECT_EQ(gitErrorText([&] { rebase.interactiveRebase(range, all.mid(0, 2)); }), moved);
    QList<InteractiveRebaseStep> foreign = all;
    // The seed lies outside the range. The plan has the right length, so comparing sizes would not
    // notice the swap.
    foreign[2].commit.oid = rev(QStringLiteral("HEAD~3"));
    EXPECT_EQ(gitErrorText([&] { rebase.interactiveRebase(range, foreign); }), moved);
    // All three commits are there and the first is listed again, which gets a message of its own.
    EXPECT_EQ(gitErrorText([&] { rebase.interactiveRebase(range, all + all.mid(0, 1)); }),
              QStringLiteral("The rebase plan lists a commit twice."));

    repository.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("add d"));
    EXPECT_EQ(gitErrorText([&] { rebase.interactiveRebase(range, all); }), moved);
    // The new branch starts at d, so both the branch and the tip now differ from the range. The
    // branch is the one reported.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("other")});
    EXPECT_EQ(gitErrorText([&] { rebase.interactiveRebase(range, all); }),
              QStringLiteral("The checked-out branch changed since the rebase was planned."));
    EXPECT_TRUE(undoLabels().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(rebaseWorkFolder()));
}

// Follows a rebase through a stop and a continue. The run folder has to outlive the stop, because
// the steps still to come read their messages from it; it goes once the continue has finished.
TEST_F(InteractiveRebaseTest, StopsOnAConflictKeepsItsWorkFolderAndContinues)
{
    repository.commitFile(QStringLiteral("f.txt"), "1\n", QStringLiteral("one"));
    const QString a = repository.commitFile(QStringLiteral("f.txt"), "2\n", QStringLiteral("two"));
    repository.commitFile(QStringLiteral("f.txt"), "3\n", QStringLiteral("three"));
    repository.commitFile(QStringLiteral("g.txt"), "g\n", QStringLiteral("gee"));
    const QString tip = repository.headOid();
    const HistoryRewriteService rewrite = service();
    const InteractiveRebaseRange range = rewrite.rebase().interactiveRebaseRange(a);

    // Dropping "two" makes "three" conflict; both later commits get new messages.
    const QList<InteractiveRebaseStep> plan =
        planOf(range, {{0, Action::drop}, {1, Action::reword}, {2, Action::reword}},
               {{1, QStringLiteral("three, reworded")}, {2, QStringLiteral("gee again\n")}});
    const RepositoryOperationOutcome outcome = rewrite.rebase().interactiveRebase(range, plan);
    // An assertion that ends the test, since std::get below would throw on another outcome.
    ASSERT_TRUE(std::holds_alternative<RepositoryOperationStopped>(outcome));
    EXPECT_EQ(std::get<RepositoryOperationStopped>(outcome).state.kind, RepositoryOperationKind::rebase);

    const QStringList runs = QDir(rebaseWorkFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().size(), 36);
    EXPECT_EQ(runs.first(), runs.first().toLower());
    const QString folder = rebaseWorkFolder() + QLatin1Char('/') + runs.first();
    // Neither the group nor others may read the folder, which holds commit messages.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // Message files are numbered by the messages written, not by commit: commit 1 gets message-0
    // and commit 2 gets message-1. A missing final line feed is added, and one already present is
    // not doubled.
    EXPECT_EQ(readWholeFile(folder + QStringLiteral("/message-0.txt")), "three, reworded\n");
    EXPECT_EQ(readWholeFile(folder + QStringLiteral("/message-1.txt")), "gee again\n");
    EXPECT_TRUE(readWholeFile(folder + QStringLiteral("/git-rebase-todo.brindlemoor")).startsWith("drop " + a.toUtf8()));

    // Resolves the conflict with the content "three" was meant to have, so the file ends up as it
    // was before the rebase.
    repository.writeFile(QStringLiteral("f.txt"), "3\n");
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    EXPECT_EQ(rewrite.operations().continueOperation(), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("seed"), QStringLiteral("one"), QStringLiteral("three, reworded"),
                                       QStringLiteral("gee again")}));
    EXPECT_FALSE(QFileInfo::exists(rebaseWorkFolder()));

    // The stop moved nothing the journal keeps; the continue that finished it is the step to undo.
    EXPECT_EQ(undoLabels(), QStringList{QStringLiteral("Continue Rebase")});
    // Undoing the continue returns to the tip from before the whole rebase, not to the point where
    // it stopped.
    undoLatest();
    EXPECT_EQ(repository.headOid(), tip);
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), "3\n");
}

// Here the service is given the helper program, which the other tests do without. Both ways that a
// message can arise are covered: a typed one for the reword and git's own for the squash.
TEST_F(InteractiveRebaseTest, TheSequenceEditorHelperHandsOverTheTodoAndKeepsGitsMessages)
{
    const std::optional<QString> helper = runner->sequenceEditorExecutableURL();
    ASSERT_TRUE(helper) << "the helper is built beside the test program";
    const QStringList ids = threeCommits();
    const HistoryRewriteService rewrite = service(helper);
    const InteractiveRebaseRange range = rewrite.rebase().interactiveRebaseRange(ids[0]);

    // A squash without a typed message makes git ask for the combined message, which the helper
    // accepts as git wrote it; the reword goes through a message file.
    const QList<InteractiveRebaseStep> plan = planOf(range, {{2, Action::reword}, {0, Action::pick}, {1, Action::squash}},
                                                     {{2, QStringLiteral("c, first now")}});
    EXPECT_EQ(rewrite.rebase().interactiveRebase(range, plan), RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("seed"), QStringLiteral("c, first now"), QStringLiteral("add a")}));
    // Git's proposal for a squash also has comment lines; its usual cleanup strips them and leaves
    // the two messages with a blank line between.
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}),
              QStringLiteral("add a\n\nadd b"));
    EXPECT_FALSE(QFileInfo::exists(rebaseWorkFolder()));
}
