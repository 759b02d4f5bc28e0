/*
 * Checks how RepositoryOperationState::detect turns the marker files in a git directory into a
 * kind, step numbers and commit ids, and how summary() words the result. Table tests write small
 * marker files by hand through makeGitDir(), which gives control over malformed and conflicting
 * input. Another test drives git itself into a merge, a rebase and a cherry-pick to confirm the
 * same reading of its real files. The last test covers the kind names and the equality of
 * outcomes.
 */
#include "Git/RepositoryOperationState.h"
#include "Platform/PathBytes.h"

#include "Support/FakeExecutable.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"
#include "Support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <utility>
#include <vector>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using Files = std::vector<std::pair<const char *, QByteArray>>;

// A git directory holding exactly the given marker files; a name ending in "/" is a folder.
QString makeGitDir(const TemporaryDirectory &folder, const Files &files)
{
    // The folder name is fixed, so callers pass a fresh TemporaryDirectory for each case;
    // otherwise markers from an earlier case would still be there.
    const QString gitDir = folder.filePath(QStringLiteral("git"));
    QDir().mkpath(gitDir);
    for (const auto &[name, content] : files) {
        const QString path = gitDir + QLatin1Char('/') + QString::fromUtf8(name);
        // A folder entry ignores its content. It lets a case create rebase-merge with nothing
        // inside.
        if (path.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        // Parent folders of nested names such as rebase-merge/msgnum are not made here but left to
        // writeWholeFile().
        writeWholeFile(path, content);
    }
    return gitDir;
}

// One row of the detection table. The summary is compared when a state was detected, so rows that
// expect none leave it empty.
struct DetectionCase {
    const char *name;
    Files files;
    std::optional<RepositoryOperationState> expected;
    QString summary;
};

// Sets the kind and leaves every other field at its default, so a test names just the fields it
// expects to be filled.
RepositoryOperationState stateOf(RepositoryOperationKind kind)
{
    RepositoryOperationState state;
    state.kind = kind;
    return state;
}

} // namespace

TEST(RepositoryOperationStateTest, DetectsFromMarkerFiles)
{
    // Step and total come from msgnum and end, where " 5 \n" shows that surrounding white space is
    // trimmed. The interactive marker is an empty file, so its presence alone sets the flag. With
    // no REBASE_HEAD present, the current commit comes from stopped-sha.
    RepositoryOperationState interactive = stateOf(RepositoryOperationKind::rebase);
    interactive.currentStep = 2;
    interactive.totalSteps = 5;
    interactive.headName = QStringLiteral("refs/heads/feature");
    interactive.ontoOID = QStringLiteral("onto1");
    interactive.origHeadOID = QStringLiteral("orig1");
    interactive.currentCommitOID = QStringLiteral("stopped1");
    interactive.isInteractive = true;

    // An empty rebase-merge folder is enough to report a rebase. The MERGE_HEAD beside it is
    // ignored, so its "abc" must not turn up as the current commit.
    RepositoryOperationState rebaseOverMerge = stateOf(RepositoryOperationKind::rebase);
    RepositoryOperationState rebaseHeadWins = rebaseOverMerge;
    // When both files exist, REBASE_HEAD is preferred to stopped-sha.
    rebaseHeadWins.currentCommitOID = QStringLiteral("rebasehead");

    // The text "detached HEAD" is not a ref, so the head name stays unset.
    RepositoryOperationState detachedRebase = stateOf(RepositoryOperationKind::rebase);
    RepositoryOperationState remoteRebase = stateOf(RepositoryOperationKind::rebase);
    // The ref is kept as read, but the summary names a branch for refs/heads/ and not for a remote
    // ref, so it is plain "Rebase".
    remoteRebase.headName = QStringLiteral("refs/remotes/origin/main");

    // The state keeps the raw 7 of 5, and the summary limits the step to the total, giving "step 5
    // of 5".
    RepositoryOperationState overStepped = stateOf(RepositoryOperationKind::rebase);
    overStepped.currentStep = 7;
    overStepped.totalSteps = 5;
    // An unreadable step leaves that field empty without discarding the total. The summary then
    // drops the step note, as it has no current step to show.
    RepositoryOperationState unnumbered = stateOf(RepositoryOperationKind::rebase);
    unnumbered.totalSteps = 5;

    // The file rebase-apply/applying marks a mailbox run. Its head-name and onto are ignored even
    // when present, while orig-head is still read.
    RepositoryOperationState mailbox = stateOf(RepositoryOperationKind::applyMailbox);
    mailbox.currentStep = 1;
    mailbox.totalSteps = 3;
    mailbox.origHeadOID = QStringLiteral("orig2");
    // The same rebase-apply folder without the applying file means a rebase, and then head-name
    // and onto do count. The step text "+2" reads as 2.
    RepositoryOperationState applyRebase = stateOf(RepositoryOperationKind::rebase);
    applyRebase.currentStep = 2;
    applyRebase.totalSteps = 4;
    applyRebase.headName = QStringLiteral("refs/heads/topic");
    applyRebase.ontoOID = QStringLiteral("onto3");
    applyRebase.currentCommitOID = QStringLiteral("rh");

    // With two heads in MERGE_HEAD, the first line becomes the current commit. The original head
    // comes from ORIG_HEAD in the git directory itself.
    RepositoryOperationState merge = stateOf(RepositoryOperationKind::merge);
    merge.origHeadOID = QStringLiteral("orighead");
    merge.currentCommitOID = QStringLiteral("first");

    RepositoryOperationState pickWithSteps = stateOf(RepositoryOperationKind::cherryPick);
    pickWithSteps.currentStep = 2;
    pickWithSteps.totalSteps = 3;
    pickWithSteps.currentCommitOID = QStringLiteral("pick1");
    // Without sequencer files there is nothing to count, so both step fields stay empty and the
    // summary has no step note.
    RepositoryOperationState singlePick = stateOf(RepositoryOperationKind::cherryPick);
    singlePick.currentCommitOID = QStringLiteral("pick2");
    RepositoryOperationState revert = stateOf(RepositoryOperationKind::revert);
    revert.currentStep = 3;
    revert.totalSteps = 4;
    revert.origHeadOID = QStringLiteral("o");
    revert.currentCommitOID = QStringLiteral("rev");

    // A MERGE_HEAD that is empty or all white space gives no state at all, unlike the rebase
    // folder, whose mere existence is enough.
    const DetectionCase cases[] = {
        {"nothing", {}, std::nullopt, {}},
        {"interactive rebase",
         {{"rebase-merge/msgnum", "2\n"}, {"rebase-merge/end", " 5 \n"}, {"rebase-merge/head-name", "refs/heads/feature\n"},
          {"rebase-merge/onto", "onto1\n"}, {"rebase-merge/orig-head", "orig1"}, {"rebase-merge/stopped-sha", "stopped1\n"},
          {"rebase-merge/interactive", ""}},
         interactive, QStringLiteral("Interactive Rebase of feature (step 2 of 5)")},
        {"rebase wins over merge", {{"rebase-merge/", {}}, {"MERGE_HEAD", "abc\n"}}, rebaseOverMerge,
         QStringLiteral("Rebase")},
        {"REBASE_HEAD before stopped-sha",
         {{"rebase-merge/stopped-sha", "stopped"}, {"REBASE_HEAD", "rebasehead\n"}}, rebaseHeadWins,
         QStringLiteral("Rebase")},
        {"detached head name", {{"rebase-merge/head-name", "detached HEAD\n"}}, detachedRebase,
         QStringLiteral("Rebase")},
        {"remote head name", {{"rebase-merge/head-name", "refs/remotes/origin/main"}}, remoteRebase,
         QStringLiteral("Rebase")},
        {"step beyond the end", {{"rebase-merge/msgnum", "7"}, {"rebase-merge/end", "5"}}, overStepped,
         QStringLiteral("Rebase (step 5 of 5)")},
        {"step not a number", {{"rebase-merge/msgnum", "seven"}, {"rebase-merge/end", "5"}}, unnumbered,
         QStringLiteral("Rebase")},
        {"mailbox ignores head name and onto",
         {{"rebase-apply/applying", ""}, {"rebase-apply/next", "1"}, {"rebase-apply/last", "3"},
          {"rebase-apply/head-name", "refs/heads/x"}, {"rebase-apply/onto", "o"}, {"rebase-apply/orig-head", "orig2"}},
         mailbox, QStringLiteral("Apply Patches (am) (step 1 of 3)")},
        {"apply-style rebase",
         {{"rebase-apply/next", "+2"}, {"rebase-apply/last", "4"}, {"rebase-apply/head-name", "refs/heads/topic"},
          {"rebase-apply/onto", "onto3"}, {"REBASE_HEAD", "rh"}},
         applyRebase, QStringLiteral("Rebase of topic (step 2 of 4)")},
        {"merge of two heads", {{"MERGE_HEAD", "first\nsecond\n"}, {"ORIG_HEAD", "orighead\n"}}, merge,
         QStringLiteral("Merge")},
        {"empty MERGE_HEAD", {{"MERGE_HEAD", ""}}, std::nullopt, {}},
        {"blank MERGE_HEAD", {{"MERGE_HEAD", " \n\t\n"}}, std::nullopt, {}},
        {"cherry-pick with sequencer",
         {{"CHERRY_PICK_HEAD", "pick1\n"},
          {"sequencer/todo", "pick 111 one\n# a comment\n\npick 222 two\n"},
          {"sequencer/done", "pick 000 zero\n"}},
         pickWithSteps, QStringLiteral("Cherry-Pick (step 2 of 3)")},
        {"single cherry-pick", {{"CHERRY_PICK_HEAD", "pick2"}}, singlePick, QStringLiteral("Cherry-Pick")},
        {"revert counts an indented comment as a step",
         {{"REVERT_HEAD", "rev\n"}, {"ORIG_HEAD", "o"}, {"sequencer/todo", "  # indented\n \t\nrevert 1 x\n"},
          {"sequencer/done", "revert 2 y\nrevert 3 z\n"}},
         revert, QStringLiteral("Revert (step 3 of 4)")},
    };

    for (const DetectionCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Created inside the loop so that each case starts without markers from the one before.
        TemporaryDirectory folder;
        const auto detected = RepositoryOperationState::detect(makeGitDir(folder, testCase.files));
        EXPECT_EQ(detected, testCase.expected);
        // A wrong presence is already reported by the comparison above; this guard just avoids
        // reading an empty optional.
        if (detected) {
            EXPECT_EQ(detected->summary(), testCase.summary);
        }
    }
}

// The msgnum file sits in rebase-merge, so a rebase is found whatever the text says. A bad number
// must empty the step field and not hide the operation.
TEST(RepositoryOperationStateTest, StepNumbersMustBeWholeDecimalNumbersInRange)
{
    // Signs are accepted and both ends of the 64-bit range are included. One past the maximum,
    // 9223372036854775808, becomes absent instead of being clamped or wrapped. White space inside
    // the text, as in "1 2", is refused.
    const std::pair<QByteArray, std::optional<qint64>> cases[] = {
        {"12", 12},
        {"+3", 3},
        {"-4", -4},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        TemporaryDirectory folder;
        const auto detected =
            RepositoryOperationState::detect(makeGitDir(folder, {{"rebase-merge/msgnum", text}}));
        ASSERT_TRUE(detected.has_value());
        EXPECT_EQ(detected->currentStep, expected);
    }
}

// File names on POSIX systems are bytes, so a git directory may have a name that is not valid
// text. Detection must still find the marker after the path has passed through a QString.
TEST(RepositoryOperationStateTest, DetectsInGitDirectoryWhosePathIsNotUtf8)
{
    TemporaryDirectory folder;
    // The byte 0xE9 starts a three-byte UTF-8 sequence, so at the end of a name it is invalid. It
    // is appended after encoding because it could not be written as ordinary text.
    const QByteArray gitDir = encodePathBytes(folder.path()) + "/git-\xe9";
    // The folder and marker are created with system calls on the raw bytes, so the setup does not
    // go through the path handling of detect(). On a file system that refuses such names the test
    // stops here.
    ASSERT_EQ(::mkdir(gitDir.constData(), 0700), 0);
    const QByteArray marker = gitDir + "/MERGE_HEAD";
    const int fd = ::open(marker.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc\n", 4), 4);
    ::close(fd);

    // decodePathBytes() has to keep the odd byte in a form that can be turned back, or detect()
    // would look in a folder that does not exist.
    const auto detected = RepositoryOperationState::detect(decodePathBytes(gitDir));
    ASSERT_TRUE(detected.has_value());
    EXPECT_EQ(detected->kind, RepositoryOperationKind::merge);
    EXPECT_EQ(detected->currentCommitOID, QStringLiteral("abc"));
}

TEST(RepositoryOperationStateTest, ReadsWhatRealGitLeaves)
{
    // A conflicted merge.
    {
        TestRepository repo = TestRepository::init();
        repo.commitFile(QStringLiteral("seed.txt"), "seed\n", QStringLiteral("seed"));
        // The returned value names the commit being merged in; rev-parse below turns it into the
        // full id for comparison with MERGE_HEAD.
        const QString other = repo.makeMergeConflict(QStringLiteral("file.txt"));
        const auto state = RepositoryOperationState::detect(repo.gitDir());
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->kind, RepositoryOperationKind::merge);
        EXPECT_EQ(state->currentCommitOID, repo.gitText({QStringLiteral("rev-parse"), other}));
        // A conflicted merge makes no commit, so HEAD has not moved and still equals the recorded
        // original head.
        EXPECT_EQ(state->origHeadOID, repo.headOid());
        EXPECT_FALSE(state->canSkip());
    }
    // An interactive rebase stopped at an edit step, in a linked worktree: each worktree reports its own.
    {
        TestRepository repo = TestRepository::init();
        repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
        TestRepository linked = repo.addWorktree(QStringLiteral("feature"));
        linked.commitFile(QStringLiteral("a.txt"), "2\n", QStringLiteral("two"));
        linked.commitFile(QStringLiteral("a.txt"), "3\n", QStringLiteral("three"));
        // The sequence editor is replaced by a sed command that changes the first "pick" to
        // "edit", so the rebase runs without a terminal. HEAD~2 takes in the commits "two" and
        // "three", and git stops at the first, hence step 1 of 2.
        linked.git({QStringLiteral("-c"), QStringLiteral("sequence.editor=sed -i -e 1s/^pick/edit/"),
                    QStringLiteral("rebase"), QStringLiteral("-i"), QStringLiteral("HEAD~2")});
        const auto state = RepositoryOperationState::detect(linked.gitDir());
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->kind, RepositoryOperationKind::rebase);
        EXPECT_TRUE(state->isInteractive);
        EXPECT_EQ(state->headName, QStringLiteral("refs/heads/feature"));
        EXPECT_EQ(state->summary(), QStringLiteral("Interactive Rebase of feature (step 1 of 2)"));
        // The markers live in the linked worktree's own git directory, so the main worktree must
        // report no operation.
        EXPECT_FALSE(RepositoryOperationState::detect(repo.gitDir()).has_value());
    }
    // A cherry-pick of a range that conflicts on its second commit.
    {
        TestRepository repo = TestRepository::init();
        repo.commitFile(QStringLiteral("f.txt"), "base\n", QStringLiteral("base"));
        // The starting branch is read back because its name can depend on the git configuration.
        const QString base = repo.currentBranch();
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("side")});
        repo.commitFile(QStringLiteral("g.txt"), "g\n", QStringLiteral("g"));
        // This commit's id is kept because it is where the pick is expected to stop.
        const QString conflicting = repo.commitFile(QStringLiteral("f.txt"), "side\n", QStringLiteral("side f"));
        repo.commitFile(QStringLiteral("h.txt"), "h\n", QStringLiteral("h"));
        repo.checkout(base);
        // Changes the line that "side f" also changed, which makes that pick conflict. The commit
        // for g.txt touches another file and applies cleanly before it.
        repo.commitFile(QStringLiteral("f.txt"), "main\n", QStringLiteral("main f"));
        const GitOutput pick = repo.gitAllowingFailure(
            {QStringLiteral("cherry-pick"), base + QStringLiteral("..side")});
        // A conflict makes git exit with a non-zero code. If the pick had succeeded there would be
        // no markers left to detect.
        ASSERT_NE(pick.exitCode, 0);
        const auto state = RepositoryOperationState::detect(repo.gitDir());
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->kind, RepositoryOperationKind::cherryPick);
        EXPECT_EQ(state->currentCommitOID, conflicting);
        // Git keeps the stopped pick at the top of the todo list and writes no done file for a
        // cherry-pick, so the count covers what is left: the stopped pick and the one after it.
        EXPECT_EQ(state->summary(), QStringLiteral("Cherry-Pick (step 1 of 2)"));
    }
}

TEST(RepositoryOperationStateTest, KindsAndOutcomes)
{
    struct KindRow {
        RepositoryOperationKind kind;
        const char *raw;
        const char *display;
        bool skip;
    };
    // The order matters, as the loop compares each row with the kind at the same index in
    // allRepositoryOperationKinds().
    const KindRow rows[] = {
        {RepositoryOperationKind::merge, "merge", "Merge", false},
        {RepositoryOperationKind::rebase, "rebase", "Rebase", true},
        {RepositoryOperationKind::cherryPick, "cherryPick", "Cherry-Pick", true},
        {RepositoryOperationKind::revert, "revert", "Revert", true},
        {RepositoryOperationKind::applyMailbox, "applyMailbox", "Apply Patches (am)", true},
    };
    // Stops the test on a different count, because the loop indexes both lists with the same i.
    ASSERT_EQ(allRepositoryOperationKinds().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const KindRow &row = rows[i];
        EXPECT_EQ(allRepositoryOperationKinds()[i], row.kind);
        EXPECT_EQ(rawValue(row.kind), QLatin1String(row.raw));
        EXPECT_EQ(repositoryOperationKindFromRawValue(QString::fromLatin1(row.raw)), row.kind);
        EXPECT_EQ(displayName(row.kind), QLatin1String(row.display));
        // The state holds nothing but its kind, so the answer depends on the kind alone. Merge is
        // the one that cannot be skipped.
        EXPECT_EQ(stateOf(row.kind).canSkip(), row.skip);
    }
    // The lookup is case-sensitive and takes the raw form, so neither "Merge" nor the hyphenated
    // "cherry-pick" is found.
    EXPECT_FALSE(repositoryOperationKindFromRawValue(u"Merge").has_value());
    EXPECT_FALSE(repositoryOperationKindFromRawValue(u"cherry-pick").has_value());

    RepositoryOperationState withBranch = stateOf(RepositoryOperationKind::rebase);
    // The refs/heads/ prefix is removed and nothing more, so a branch name containing a slash
    // stays whole.
    withBranch.headName = QStringLiteral("refs/heads/topic/x");
    EXPECT_EQ(withBranch.headBranchName(), QStringLiteral("topic/x"));

    const RepositoryOperationOutcome completed = RepositoryOperationCompleted{};
    const RepositoryOperationOutcome stoppedMerge = RepositoryOperationStopped{stateOf(RepositoryOperationKind::merge)};
    EXPECT_EQ(completed, RepositoryOperationOutcome(RepositoryOperationCompleted{}));
    EXPECT_NE(completed, stoppedMerge);
    EXPECT_EQ(stoppedMerge, RepositoryOperationOutcome(RepositoryOperationStopped{stateOf(RepositoryOperationKind::merge)}));
    // Two stopped outcomes are equal when the states they hold are equal, so a different kind
    // inside is enough to tell them apart.
    EXPECT_NE(stoppedMerge, RepositoryOperationOutcome(RepositoryOperationStopped{stateOf(RepositoryOperationKind::revert)}));
}
