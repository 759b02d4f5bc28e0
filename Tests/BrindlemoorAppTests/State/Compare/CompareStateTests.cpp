// The compare sheet's reads on a real repository with two diverged branches, a remote and a branch
// and a tag of the same name: the refs offered, the comparison and a file's diff with the window's
// options, and the refusals the sheet shows.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/Compare/CompareState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using Kind = CompareRefCandidate::Kind;
using test::eventually;

// Runs the compare sheet's loads against temporary repositories and checks what each load answers.
// The fixture gives two branches one commit each on top of a shared base, shows the repository and
// refreshes the state, since the offered refs come from the refreshed lists. Tests then go through
// compared() and fileDiff(), which use this helper to turn a callback load into an optional
// outcome: the optional tells whether an answer came, the outcome holds its value or error. A
// comparison is an input of the file diff, so compared() has to succeed first. One further test
// feeds the candidate function hand-made lists instead.
template <class T>
std::optional<EngineOutcome<T>> awaited(const std::function<void(std::function<void(const EngineOutcome<T> &)>)> &load)
{
    return test::answerOf<EngineOutcome<T>>(load);
}

class CompareLoads : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        // The shared base holds ten lines, "one" to "ten". It is the merge base that the three-dot
        // comparison starts from.
        repository.commitFile(QStringLiteral("notes.txt"), lines("one"), QStringLiteral("base"));
        // The name is read back from the repository, so the tests hold whatever the first branch
        // is called.
        main = repository.currentBranch();
        repository.createBranch(QStringLiteral("stable"));
        repository.checkout(QStringLiteral("stable"));
        // A whitespace-only change beside a real one, far enough apart for two hunks with three lines.
        repository.commitFile(QStringLiteral("notes.txt"), lines("one ", "TEN"), QStringLiteral("edit"));
        // On the branch's tip, so that the ambiguous name means one commit whichever git picks.
        repository.git({QStringLiteral("tag"), QStringLiteral("stable")});
        (void)repository.addBareRemote();
        // Writes origin/HEAD, a symbolic ref to one of the remote's branches, so that there is one
        // for the candidates to leave out. Git refuses this when the remote has no such branch, so
        // the remote must be added first.
        repository.git({QStringLiteral("remote"), QStringLiteral("set-head"), QStringLiteral("origin"), main});
        // Back on the first branch before the last commit, so that the two branches diverge:
        // "edit" is only on stable and "other" only here.
        repository.checkout(main);
        repository.commitFile(QStringLiteral("other.txt"), "other\n", QStringLiteral("other"));
        ShownRepositoryFixture::show();
        // The candidates are taken from what a refresh lists, so it has to end before a test reads
        // them. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(test::refreshes(*state));
    }

    static QByteArray lines(const QByteArray &first, const QByteArray &last = "ten")
    {
        return first + "\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\n" + last + "\n";
    }
    std::optional<EngineOutcome<RefComparison>> compared(const QString &base, const QString &head, RefCompareMode mode)
    {
        return awaited<RefComparison>([&](auto done) { state->compare().compareRefs(base, head, mode, done); });
    }
    // The mode travels inside the comparison, so a test can change it on a copy and ask for a diff
    // that compareRefs() would not have led to.
    std::optional<EngineOutcome<DiffDocument>> fileDiff(const RefComparison &comparison, const CommitFileStat &file)
    {
        return awaited<DiffDocument>([&](auto done) { state->compare().compareFileDiff(comparison, file, done); });
    }

    // Name of the repository's first branch, which is checked out again when SetUp ends.
    QString main;
};

TEST_F(CompareLoads, OffersHeadThenLocalAndRemoteBranchesThenTagsWithoutTheRemotesHead)
{
    // Branches come newest first, as the refresh lists them; the tag that shares the branch's name
    // is offered by its full ref, so each one is compared as itself.
    const QList<CompareRefCandidate> candidates = state->compare().compareRefCandidates();
    // Lists are compared in order. The first branch leads stable because "other" was committed
    // after "edit"; on the remote it comes second, because that commit was made after the remote
    // was added.
    EXPECT_EQ(candidates, (QList<CompareRefCandidate>{{QStringLiteral("HEAD"), Kind::head},
                                                      {main, Kind::localBranch},
                                                      {QStringLiteral("stable"), Kind::localBranch},
                                                      {QStringLiteral("origin/stable"), Kind::remoteBranch},
                                                      {QStringLiteral("origin/") + main, Kind::remoteBranch},
                                                      {QStringLiteral("refs/tags/stable"), Kind::tag}}));
    QStringList names;
    for (const CompareRefCandidate &candidate : candidates)
        names.append(candidate.name);
    // Git can shorten refs/remotes/origin/HEAD to plain "origin", so both spellings are looked
    // for.
    EXPECT_FALSE(names.contains(QStringLiteral("origin/HEAD")));
    EXPECT_FALSE(names.contains(QStringLiteral("origin")));
}

TEST(CompareRefCandidates, ABranchAndATagOfOneNameAreTwoAndARemotesHeadIsLeftOut)
{
    // Builds a branch as a listing would name it: "main" that is not remote gets refs/heads/main,
    // "origin/main" that is remote gets refs/remotes/origin/main. The other fields keep their
    // defaults.
    const auto branch = [](const QString &name, bool isRemote) {
        BranchInfo info;
        info.name = name;
        info.fullRefName = (isRemote ? QStringLiteral("refs/remotes/") : QStringLiteral("refs/heads/")) + name;
        info.isRemote = isRemote;
        return info;
    };
    const QList<BranchInfo> branches{branch(QStringLiteral("origin/HEAD"), true),
                                     branch(QStringLiteral("origin/main"), true), branch(QStringLiteral("main"), false)};
    // The remote branches are passed in before the local one, yet the local one has to come out
    // first: the order follows the kind, not the input.
    const QList<CompareRefCandidate> candidates =
        compareRefCandidates(branches, {TagInfo{QStringLiteral("main"), QStringLiteral("0123")}});
    EXPECT_EQ(candidates, (QList<CompareRefCandidate>{{QStringLiteral("HEAD"), Kind::head},
                                                      {QStringLiteral("main"), Kind::localBranch},
                                                      {QStringLiteral("origin/main"), Kind::remoteBranch},
                                                      {QStringLiteral("refs/tags/main"), Kind::tag}}));
    // The id puts a group title before the name, so a local branch and a tag stay apart in a list
    // keyed by id.
    EXPECT_EQ(candidates[1].id(), QStringLiteral("Branches:main"));
    EXPECT_EQ(candidates[3].id(), QStringLiteral("Tags:refs/tags/main"));
    // Four entries in a set of four show that equality and hashing keep the branch and the tag of
    // one name distinct.
    EXPECT_EQ(QSet<CompareRefCandidate>(candidates.begin(), candidates.end()).size(), 4);

    // A state that shows no repository has no branches or tags, which leaves HEAD alone.
    test::StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    EXPECT_EQ(state->compare().compareRefCandidates(),
              (QList<CompareRefCandidate>{{QStringLiteral("HEAD"), Kind::head}}));

    // Each kind has to survive the trip through its raw value. A text that is no kind's raw value
    // gives nothing instead of falling back on some kind.
    for (const Kind kind : allCompareRefCandidateKinds())
        EXPECT_EQ(compareRefCandidateKindFromRawValue(rawValue(kind)), kind);
    EXPECT_EQ(compareRefCandidateKindFromRawValue(u"branches"), std::nullopt);
}

TEST_F(CompareLoads, ComparesTwoRefsAndDiffsAFileWithTheWindowsOptions)
{
    const std::optional<EngineOutcome<RefComparison>> outcome =
        compared(main, QStringLiteral("stable"), RefCompareMode::threeDot);
    ASSERT_TRUE(outcome && outcome->value) << outcome->error.value_or(QString()).toStdString();
    const RefComparison &comparison = *outcome->value;
    // Fatal, because first() on the next line must not be called on an empty list.
    ASSERT_EQ(comparison.commitsOnlyInHead.size(), 1);
    EXPECT_EQ(comparison.commitsOnlyInHead.first().subject, QStringLiteral("edit"));
    EXPECT_EQ(comparison.commitsOnlyInBase.size(), 1);
    // A two-dot comparison would list other.txt as well, since only the base branch has it.
    ASSERT_EQ(comparison.files.size(), 1) << "three dots: the head's changes since the merge base";
    const CommitFileStat file = comparison.files.first();

    // Adds one for an added or deleted line and nothing for other kinds, so context does not
    // count, however much of it the options ask for.
    const auto changedLines = [](const DiffDocument &document) {
        int count = 0;
        for (const DiffLineIndex &line : document.lines)
            count += line.kind == DiffLineKind::addition || line.kind == DiffLineKind::deletion;
        return count;
    };
    const std::optional<EngineOutcome<DiffDocument>> shown = fileDiff(comparison, file);
    ASSERT_TRUE(shown && shown->value);
    // Each edited line counts twice, once deleted and once added: "one" to "one " and "ten" to
    // "TEN" make four.
    EXPECT_EQ(changedLines(*shown->value), 4);
    EXPECT_EQ(shown->value->hunks.size(), 2);

    // The same comparison is diffed again after the options change, so they must be read when the
    // diff is asked for and not be kept from the time of the comparison.
    state->workingCopy().diffWhitespaceMode = DiffWhitespaceMode::ignoreAll;
    state->workingCopy().diffContextSize = DiffContextSize::fullFile;
    const std::optional<EngineOutcome<DiffDocument>> ignoring = fileDiff(comparison, file);
    ASSERT_TRUE(ignoring && ignoring->value);
    EXPECT_EQ(changedLines(*ignoring->value), 2) << "the whitespace change is left out";
    EXPECT_EQ(ignoring->value->hunks.size(), 1);
}

TEST_F(CompareLoads, AComparisonListsAtMostTwoThousandCommits)
{
    QByteArray stream;
    // One commit more than the listing holds, the smallest number that shows the cut.
    for (int i = 1; i <= 2001; ++i) {
        stream += "commit refs/heads/long\ncommitter C <c@example.com> " + QByteArray::number(1700000000 + i) +
                  " +0000\ndata 1\nx\n";
        // Only the first commit names its parent. In a fast-import stream a later commit on the
        // same branch follows that branch's tip by itself.
        if (i == 1)
            stream += "from refs/heads/" + main.toUtf8() + "\n";
    }
    repository.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);

    const std::optional<EngineOutcome<RefComparison>> outcome =
        compared(main, QStringLiteral("long"), RefCompareMode::twoDot);
    ASSERT_TRUE(outcome && outcome->value);
    // Of the 2001 commits one is dropped, and the flag is what tells the sheet that the list is
    // not complete.
    EXPECT_EQ(outcome->value->commitsOnlyInHead.size(), 2000);
    EXPECT_TRUE(outcome->value->commitsTruncated);
}

TEST_F(CompareLoads, RefusalsReachTheSheetAsTheirSentences)
{
    // An orphan branch starts with a commit that has no parent, so island shares no history with
    // the first branch.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--orphan"),
                    QStringLiteral("island")});
    repository.commitFile(QStringLiteral("island.txt"), "alone\n", QStringLiteral("island"));
    repository.checkout(main);

    struct Case {
        const char *name;
        QString base;
        QString head;
        RefCompareMode mode;
        QString error;
    };
    // The first two names are refused for their form, with a sentence of their own; "nope" is well
    // formed and fails only when it is looked up. The last case names two real commits and fails
    // because three dots need a merge base.
    const QList<Case> cases{
        {"a range", QStringLiteral("a..b"), main, RefCompareMode::twoDot,
         QStringLiteral("\u201Ca..b\u201D is not a valid ref to compare.")},
        {"an option", main, QStringLiteral("-x"), RefCompareMode::twoDot,
         QStringLiteral("\u201C-x\u201D is not a valid ref to compare.")},
        {"no such ref", QStringLiteral("nope"), main, RefCompareMode::twoDot,
         QStringLiteral("\u201Cnope\u201D does not name a commit in this repository.")},
        {"no common ancestor", main, QStringLiteral("island"), RefCompareMode::threeDot,
         QStringLiteral("\u201C") + main + QStringLiteral("\u201D and \u201Cisland\u201D share no common ancestor. "
                                                          "Use A..B to diff the trees directly.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<EngineOutcome<RefComparison>> outcome = compared(c.base, c.head, c.mode);
        ASSERT_TRUE(outcome);
        // The whole sentence is compared, and an outcome without an error does not equal it, so a
        // comparison that succeeds fails the case too.
        EXPECT_EQ(outcome->error, c.error);
    }
    EXPECT_FALSE(state->lastError->has_value()) << "the sheet shows its own failures";

    // Two dots compare unrelated trees; such a comparison has no merge base to diff three dots from.
    const std::optional<EngineOutcome<RefComparison>> unrelated =
        compared(main, QStringLiteral("island"), RefCompareMode::twoDot);
    ASSERT_TRUE(unrelated && unrelated->value);
    // Changing the mode on a copy gives a three-dot comparison of unrelated trees. compareRefs()
    // refuses to make one, as the last case shows, so the file diff's own refusal can only be
    // reached this way.
    RefComparison threeDots = *unrelated->value;
    threeDots.mode = RefCompareMode::threeDot;
    const std::optional<EngineOutcome<DiffDocument>> refused = fileDiff(threeDots, threeDots.files.first());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error, QStringLiteral("No merge-base for a three-dot comparison."));

    test::StateHarness other;
    const std::unique_ptr<AppState> home = other.make();
    std::optional<EngineOutcome<RefComparison>> closed;
    home->compare().compareRefs(main, main, RefCompareMode::twoDot, [&](const auto &answer) { closed = answer; });
    std::optional<EngineOutcome<DiffDocument>> closedDiff;
    // The comparison and file are real ones from the other state, so the missing repository is
    // what the refusal is about.
    home->compare().compareFileDiff(*unrelated->value, unrelated->value->files.first(),
                                    [&](const auto &answer) { closedDiff = answer; });
    ASSERT_TRUE(eventually([&] { return closed && closedDiff; }));
    EXPECT_EQ(closed->error, QStringLiteral("No repository is open."));
    EXPECT_EQ(closedDiff->error, QStringLiteral("No repository is open."));
}

} // namespace
} // namespace brindlemoor
