// The diff views' chunk and line actions through the state on real repositories: a chunk staged and
// unstaged, one chosen line staged, a stale index refused, the actions that must not run, the review
// marks kept in the local store (one set for all worktrees of a repository), and the two image loads.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Diff/DiffParser.h"
#include "Repository/GitRepositoryService.h"
#include "Store/BrindlemoorStore.h"

#include "SqliteTestConnection.h"
#include "TestRepository.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

class AppStateDiffStaging : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("f.txt"), "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", QStringLiteral("f"));
        // Two chunks three context lines apart are never merged into one.
        repository.writeFile(QStringLiteral("f.txt"), "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\nELEVEN\n12\n13\n");
        ShownRepositoryFixture::show();
        ASSERT_TRUE(test::refreshes(*state));
    }

    // Shows the file's diff of one side as the working-copy pane would: the entry, the side, the
    // document and the index blob it was computed against.
    void show(bool staged)
    {
        ASSERT_TRUE(state->session().status->has_value());
        ASSERT_EQ(state->session().status.get()->entries.size(), 1);
        state->workingCopy().selectedEntry = state->session().status.get()->entries.first();
        state->workingCopy().selectedEntryIsStaged = staged;
        QStringList arguments{QStringLiteral("diff"), QStringLiteral("--no-color")};
        if (staged)
            arguments << QStringLiteral("--cached");
        state->workingCopy().currentDiff = DiffParser::parse(repository.git(arguments << QStringLiteral("--") << QStringLiteral("f.txt")));
        state->workingCopy().currentDiffExpectedIndexOID = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral(":f.txt")});
    }
    ActionOutcome run(const std::function<void(std::function<void(const ActionOutcome &)>)> &action)
    {
        return test::awaitedOutcome(action);
    }
    [[nodiscard]] QByteArray stagedChanges() const
    {
        QByteArray changes;
        for (const QByteArray &line : repository.git({QStringLiteral("diff"), QStringLiteral("--cached"),
                                                      QStringLiteral("--no-color"), QStringLiteral("-U0")})
                                          .split('\n')) {
            if ((line.startsWith('+') || line.startsWith('-')) && !line.startsWith("+++") && !line.startsWith("---"))
                changes += line + ' ';
        }
        return changes.trimmed();
    }
    [[nodiscard]] qint64 lineWithText(const QByteArray &text) const
    {
        const DiffDocument &document = *state->workingCopy().currentDiff.get();
        for (qint64 line = 0; line < document.lineCount(); ++line) {
            if (document.rawBytes(line) == text)
                return line;
        }
        ADD_FAILURE() << text.constData();
        return -1;
    }
};

TEST_F(AppStateDiffStaging, StagesAChunkAndUnstagesItAgain)
{
    show(false);
    ASSERT_EQ(state->workingCopy().currentDiff.get()->hunks.size(), 2);
    EXPECT_TRUE(run([&](auto done) { state->workingCopy().stageOrUnstageHunk(1, done); }).succeeded());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stage Hunk succeeded"));
    EXPECT_EQ(stagedChanges(), QByteArray("-11 +ELEVEN +13"));

    show(true);
    ASSERT_EQ(state->workingCopy().currentDiff.get()->hunks.size(), 1);
    EXPECT_TRUE(run([&](auto done) { state->workingCopy().stageOrUnstageHunk(0, done); }).succeeded());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Unstage Hunk succeeded"));
    EXPECT_EQ(stagedChanges(), QByteArray());
    // The working file keeps every change.
    EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral(":f.txt")}),
              QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n"));
}

TEST_F(AppStateDiffStaging, StagesOneChosenLineAndUnstagesIt)
{
    show(false);
    EXPECT_TRUE(run([&](auto done) { state->workingCopy().stageOrUnstageLines(1, {lineWithText("+13")}, done); }).succeeded());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stage Lines succeeded"));
    EXPECT_EQ(stagedChanges(), QByteArray("+13"));
    // The refresh after the action sees the file on both sides.
    ASSERT_TRUE(state->session().status->has_value());
    EXPECT_TRUE(state->session().status.get()->entries.first().hasStagedChanges());

    show(true);
    EXPECT_TRUE(run([&](auto done) { state->workingCopy().stageOrUnstageLines(0, {lineWithText("+13")}, done); }).succeeded());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Unstage Lines succeeded"));
    EXPECT_EQ(stagedChanges(), QByteArray());
}

TEST_F(AppStateDiffStaging, RefusesADiffWhoseIndexMovedOn)
{
    show(false);
    // Someone else stages another version of the file after the diff was shown.
    const QByteArray working = repository.git({QStringLiteral("show"), QStringLiteral(":f.txt")});
    repository.writeFile(QStringLiteral("f.txt"), "elsewhere\n");
    repository.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    repository.writeFile(QStringLiteral("f.txt"), "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\nELEVEN\n12\n13\n");
    const QByteArray before = repository.git({QStringLiteral("show"), QStringLiteral(":f.txt")});
    ASSERT_NE(before, working);

    for (const bool wholeChunk : {true, false}) {
        const ActionOutcome outcome = run([&](auto done) {
            if (wholeChunk)
                state->workingCopy().stageOrUnstageHunk(0, done);
            else
                state->workingCopy().stageOrUnstageLines(0, {lineWithText("+TWO")}, done);
        });
        EXPECT_EQ(outcome.kind, ActionOutcome::Kind::failed);
        ASSERT_TRUE(state->lastError->has_value());
        EXPECT_TRUE(state->lastError.get()->contains(QStringLiteral("changed"), Qt::CaseInsensitive))
            << state->lastError.get()->toStdString();
        EXPECT_EQ(state->statusMessage.get(),
                  wholeChunk ? QStringLiteral("Stage Hunk failed") : QStringLiteral("Stage Lines failed"));
        EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral(":f.txt")}), before);
    }
}

TEST_F(AppStateDiffStaging, RunsNothingWithoutAPatchableDiffOrASelection)
{
    const struct {
        const char *name;
        std::function<void()> prepare;
        std::function<void(std::function<void(const ActionOutcome &)>)> action;
    } cases[] = {
        {"no diff", [&] { state->workingCopy().currentDiff = std::nullopt; },
         [&](auto done) { state->workingCopy().stageOrUnstageHunk(0, done); }},
        {"no diff for lines", [&] { state->workingCopy().currentDiff = std::nullopt; },
         [&](auto done) { state->workingCopy().stageOrUnstageLines(0, {1}, done); }},
        {"not patchable", [&] { state->workingCopy().currentDiffAllowsPatching = false; },
         [&](auto done) { state->workingCopy().stageOrUnstageHunk(0, done); }},
        {"not patchable for lines", [&] { state->workingCopy().currentDiffAllowsPatching = false; },
         [&](auto done) { state->workingCopy().stageOrUnstageLines(0, {lineWithText("+TWO")}, done); }},
        {"chunk out of range", [] {}, [&](auto done) { state->workingCopy().stageOrUnstageHunk(2, done); }},
        {"negative chunk", [] {}, [&](auto done) { state->workingCopy().stageOrUnstageHunk(-1, done); }},
        {"no lines", [] {}, [&](auto done) { state->workingCopy().stageOrUnstageLines(0, {}, done); }},
    };
    for (const auto &c : cases) {
        show(false);
        state->workingCopy().currentDiffAllowsPatching = true;
        state->statusMessage = QStringLiteral("Ready");
        c.prepare();
        EXPECT_EQ(run(c.action).kind, ActionOutcome::Kind::skipped) << c.name;
        EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready")) << c.name;
        EXPECT_EQ(stagedChanges(), QByteArray()) << c.name;
    }
}

TEST_F(AppStateDiffStaging, ChangedLinesOfAChunk)
{
    show(false);
    const DiffDocument &document = *state->workingCopy().currentDiff.get();
    EXPECT_EQ(WorkingCopyState::changedLinesOfHunk(document, 0), (DiffLineSet{lineWithText("-2"), lineWithText("+TWO")}));
    EXPECT_EQ(WorkingCopyState::changedLinesOfHunk(document, 1),
              (DiffLineSet{lineWithText("-11"), lineWithText("+ELEVEN"), lineWithText("+13")}));
    EXPECT_EQ(WorkingCopyState::changedLinesOfHunk(document, 2), std::nullopt);
}

TEST_F(AppStateDiffStaging, ReviewMarksToggleInTheStoreAndTheState)
{
    int diffChanges = 0;
    test::countChanges(state->workingCopy(), WorkingCopyKey::reviewedContentHashes, diffChanges);
    const QString commonDir = state->session().activeService.get()->context().commonGitDir;
    const QString hash = QStringLiteral("c0ffee");

    state->workingCopy().toggleHunkReviewed(hash);
    EXPECT_EQ(state->workingCopy().reviewedContentHashes.get(), QSet<QString>{hash});
    EXPECT_EQ(state->store()->reviewedContentHashes(commonDir), QSet<QString>{hash});
    state->workingCopy().toggleHunkReviewed(hash);
    EXPECT_TRUE(state->workingCopy().reviewedContentHashes->isEmpty());
    EXPECT_TRUE(state->store()->reviewedContentHashes(commonDir).isEmpty());
    EXPECT_EQ(diffChanges, 2);

    // A store that cannot write leaves the marks as they were and says why.
    test::RawConnection(harness.storePath()).exec("DROP TABLE review_marks;");
    int statusBarCalls = 0;
    test::countStatusBarChanges(*state, statusBarCalls);
    state->workingCopy().toggleHunkReviewed(hash);
    EXPECT_TRUE(state->workingCopy().reviewedContentHashes->isEmpty());
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_EQ(statusBarCalls, 1);
    EXPECT_EQ(diffChanges, 2);
}

TEST_F(AppStateDiffStaging, ReviewMarksOfALinkedWorktreeAreTheRepositorysMarks)
{
    const QString commonDir = state->session().activeService.get()->context().commonGitDir;
    const test::TestRepository linked = repository.addWorktree(QStringLiteral("side"));
    test::showRepository(*state, linked.path());
    ASSERT_NE(state->session().activeService.get()->context().gitDir, commonDir);

    state->workingCopy().toggleHunkReviewed(QStringLiteral("c0ffee"));
    EXPECT_EQ(state->store()->reviewedContentHashes(commonDir), QSet<QString>{QStringLiteral("c0ffee")});
}

std::optional<ImageDiffPayload> loaded(const std::function<void(WorkingCopyState::ImageDiffDone)> &load)
{
    std::optional<std::optional<ImageDiffPayload>> result;
    load([&](std::optional<ImageDiffPayload> payload) { result = std::move(payload); });
    EXPECT_TRUE(eventually([&] { return result.has_value(); }));
    return result.value_or(std::nullopt);
}

TEST_F(AppStateDiffStaging, LoadsBothSidesOfACommittedImage)
{
    const QByteArray red = test::pngBytes({4, 3}, Qt::red);
    const QByteArray blue = test::pngBytes({8, 6}, Qt::blue);
    repository.commitFile(QStringLiteral("logo.png"), red, QStringLiteral("logo"));
    const QString oid = repository.commitFile(QStringLiteral("logo.png"), blue, QStringLiteral("bluer"));

    const std::optional<ImageDiffPayload> payload =
        loaded([&](auto done) { state->workingCopy().imageDiff(oid, QStringLiteral("logo.png"), std::nullopt, done); });
    ASSERT_TRUE(payload.has_value());
    ASSERT_TRUE(payload->oldSide && payload->newSide);
    EXPECT_EQ(payload->oldSide->data, red);
    EXPECT_EQ(payload->newSide->data, blue);
    EXPECT_EQ(payload->changeKind(), ImageDiffChangeKind::modified);

    // A commit id that is none fails into the status bar.
    EXPECT_EQ(loaded([&](auto done) { state->workingCopy().imageDiff(QStringLiteral("-x"), QStringLiteral("logo.png"), std::nullopt, done); }),
              std::nullopt);
    EXPECT_TRUE(state->lastError->has_value());
}

TEST_F(AppStateDiffStaging, LoadsTheSelectedUntrackedImageAndNothingWithoutASelection)
{
    EXPECT_EQ(loaded([&](auto done) { state->workingCopy().imageDiffForSelectedEntry(done); }), std::nullopt);

    const QByteArray green = test::pngBytes({2, 2}, Qt::green);
    repository.writeFile(QStringLiteral("new.png"), green);
    ASSERT_TRUE(test::refreshes(*state));
    for (const WorkingTreeEntry &entry : state->session().status.get()->entries) {
        if (entry.path == QStringLiteral("new.png"))
            state->workingCopy().selectedEntry = entry;
    }
    ASSERT_TRUE(state->workingCopy().selectedEntry->has_value());
    const std::optional<ImageDiffPayload> payload = loaded([&](auto done) { state->workingCopy().imageDiffForSelectedEntry(done); });
    ASSERT_TRUE(payload.has_value());
    EXPECT_FALSE(payload->oldSide.has_value());
    ASSERT_TRUE(payload->newSide.has_value());
    EXPECT_EQ(payload->newSide->data, green);
    EXPECT_EQ(payload->changeKind(), ImageDiffChangeKind::added);
}

TEST(AppStateDiffStagingWithoutRepository, DoesNothing)
{
    test::StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    state->workingCopy().toggleHunkReviewed(QStringLiteral("c0ffee"));
    EXPECT_TRUE(state->workingCopy().reviewedContentHashes->isEmpty());
    EXPECT_EQ(loaded([&](auto done) { state->workingCopy().imageDiff(QStringLiteral("abc1234"), QStringLiteral("a.png"), std::nullopt, done); }),
              std::nullopt);
    EXPECT_FALSE(state->lastError->has_value());
}

} // namespace
} // namespace brindlemoor
