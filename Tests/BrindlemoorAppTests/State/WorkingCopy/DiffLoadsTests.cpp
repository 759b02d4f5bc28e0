// The working-copy diff loads and the diff options: which side is read and may be patched, the
// status line's notice for a cut or large diff, the options that reload the working-copy and the
// commit file diffs only when they change, and a failed load that keeps what was shown.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Diff/DiffDocument.h"
#include "Repository/GitRepositoryService.h"

#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include <QFile>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Opens a repository in which spread.txt has a commit with two distant changes and a further
// unstaged line, and new.txt is untracked. `state`, `repository` and `harness` come from the base
// fixture.
class WorkingCopyDiffLoads : public test::ShownRepositoryFixture {
protected:
    // Builds the files and commits first, then shows the repository and refreshes, so that the
    // status lists both changed paths before a test asks for them.
    void SetUp() override
    {
        QByteArray lines;
        for (int line = 1; line <= 20; ++line)
            lines += QByteArray::number(line) + '\n';
        repository.commitFile(QStringLiteral("spread.txt"), lines, QStringLiteral("spread"));
        // Changes far apart: two chunks with three lines of context, one with the whole file.
        QByteArray changed = lines;
        changed.replace("2\n3\n", "TWO\n3\n").replace("19\n", "NINETEEN\n");
        spreadCommit = repository.commitFile(QStringLiteral("spread.txt"), changed, QStringLiteral("far apart"));
        // One line added at the end and left uncommitted: the unstaged diff has one chunk with one
        // addition.
        repository.writeFile(QStringLiteral("spread.txt"), changed + "21\n");
        repository.writeFile(QStringLiteral("new.txt"), "n1\nn2\n");
        ShownRepositoryFixture::show();
        refresh();
    }

    // A fatal assertion needs a function that returns void, and it leaves this helper but not the
    // test that called it.
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
    }

    // Looks in the status last read, so a file written later needs a `refresh()` first.
    [[nodiscard]] WorkingTreeEntry entry(const QString &path) const
    {
        for (const WorkingTreeEntry &listed : state->session().status.get()->entries) {
            if (listed.path == path)
                return listed;
        }
        // Fails the test without stopping it, so an empty entry is returned for the caller to go
        // on with.
        ADD_FAILURE() << path.toStdString();
        return {};
    }

    // True means that the load called back, not that it gave a diff: a failing git ends here with
    // true as well.
    [[nodiscard]] bool load(const QString &path, bool staged)
    {
        return test::finishes([&](auto done) { state->workingCopy().loadDiff(entry(path), staged, done); });
    }

    QString spreadCommit;
};

[[nodiscard]] qint64 additions(const DiffDocument &document)
{
    qint64 count = 0;
    // The comparison adds 1 for an added line and 0 for context, removals and headers.
    for (qint64 line = 0; line < document.lineCount(); ++line)
        count += document.lines[line].kind == DiffLineKind::addition;
    return count;
}

TEST_F(WorkingCopyDiffLoads, EachSideIsReadAndPatchedByItsOwnRule)
{
    WorkingCopyState &workingCopy = state->workingCopy();
    struct Case {
        const char *path;
        bool staged;
        DiffWhitespaceMode whitespace;
        bool patchable;
        qint64 hunks;
        qint64 added;
    };
    const Case cases[] = {
        {"spread.txt", false, DiffWhitespaceMode::showAll, true, 1, 1},
        // Ignoring whitespace gives a diff whose lines do not apply to the file as it is.
        {"spread.txt", false, DiffWhitespaceMode::ignoreAmount, false, 1, 1},
        {"spread.txt", false, DiffWhitespaceMode::ignoreAll, false, 1, 1},
        // An untracked file is read whole as a new file, whatever the options.
        {"new.txt", false, DiffWhitespaceMode::ignoreAll, true, 1, 2},
        // Its staged side is the index's, which has nothing of it.
        {"new.txt", true, DiffWhitespaceMode::showAll, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.staged ? " staged, whitespace " : " unstaged, whitespace ") +
                     std::to_string(int(c.whitespace)));
        // Set on the field and not through `setDiffWhitespaceMode`, which would start a reload of
        // its own next to the load under test.
        workingCopy.diffWhitespaceMode = c.whitespace;
        ASSERT_TRUE(load(QString::fromLatin1(c.path), c.staged));
        EXPECT_EQ(workingCopy.selectedEntry.get()->path, QString::fromLatin1(c.path));
        EXPECT_EQ(workingCopy.selectedEntryIsStaged.get(), c.staged);
        ASSERT_TRUE(workingCopy.currentDiff->has_value());
        // The staged side of new.txt gives a document without chunks, not a missing one, so the
        // check above holds for it too.
        EXPECT_EQ(workingCopy.currentDiff.get()->hunks.size(), c.hunks);
        EXPECT_EQ(additions(*workingCopy.currentDiff.get()), c.added);
        EXPECT_EQ(workingCopy.currentDiffAllowsPatching.get(), c.patchable);
    }
    EXPECT_FALSE(state->lastError->has_value());
}

// Uses `diffLoadGeneration` to count the working copy's loads, and the stored defaults to tell
// whether a setter wrote anything.
TEST_F(WorkingCopyDiffLoads, OptionsReloadTheShownDiffsOnlyWhenTheyChange)
{
    WorkingCopyState &workingCopy = state->workingCopy();
    HistoryState &history = state->history();
    const UserDefaults &defaults = harness.defaults();
    const QString contextKey = QStringLiteral("BrindlemoorDiffContextLines");
    const QString whitespaceKey = QStringLiteral("BrindlemoorDiffWhitespaceMode");
    const QString layoutKey = QStringLiteral("BrindlemoorDiffLayoutMode");

    // With nothing on screen a change reloads nothing, and is stored.
    workingCopy.setDiffWhitespaceMode(DiffWhitespaceMode::ignoreAmount);
    EXPECT_EQ(workingCopy.diffLoadGeneration.get(), 0u);
    EXPECT_EQ(defaults.string(whitespaceKey), QStringLiteral("ignoreAmount"));
    // Back to the mode the loads below expect, so that setting it again later is no change.
    workingCopy.setDiffWhitespaceMode(DiffWhitespaceMode::showAll);

    ASSERT_TRUE(load(QStringLiteral("spread.txt"), false));
    ASSERT_TRUE(test::finishes([&](auto done) { history.selectCommit(test::commitRow(spreadCommit), done); }));
    // The commit's file diff may arrive after `selectCommit` has called back, so it is waited for
    // separately.
    ASSERT_TRUE(test::eventually([&] { return history.selectedCommitFileDiff->has_value(); }));
    EXPECT_EQ(history.selectedCommitFileDiff.get()->hunks.size(), 2);
    // The count to compare with: a setter that changes nothing must leave it, and one that changes
    // an option must raise it by one.
    const quint64 loads = workingCopy.diffLoadGeneration.get();

    // The values already set write nothing and reload nothing.
    int layoutChanges = 0;
    test::countChanges(workingCopy, WorkingCopyKey::diffLayoutMode, layoutChanges);
    workingCopy.setDiffContextSize(DiffContextSize::three);
    workingCopy.setDiffWhitespaceMode(DiffWhitespaceMode::showAll);
    workingCopy.setDiffLayoutMode(DiffLayoutMode::unified);
    // The whitespace key is not checked here because the two changes at the start have already
    // written it.
    EXPECT_FALSE(defaults.contains(contextKey));
    EXPECT_FALSE(defaults.contains(layoutKey));
    EXPECT_EQ(workingCopy.diffLoadGeneration.get(), loads);
    EXPECT_EQ(layoutChanges, 0);

    // The whole file: stored as -1, and both diffs on screen are read again with it.
    workingCopy.setDiffContextSize(DiffContextSize::fullFile);
    EXPECT_EQ(defaults.value(contextKey).toInt(), -1);
    // The count has risen by the time the setter returns, while the diffs themselves are read
    // later and have to be waited for.
    EXPECT_EQ(workingCopy.diffLoadGeneration.get(), loads + 1);
    EXPECT_TRUE(test::eventually([&] {
        return history.selectedCommitFileDiff->has_value() && history.selectedCommitFileDiff.get()->hunks.size() == 1;
    }));
    // The file has 21 lines, so its whole-file diff has 20 lines of context and one addition. With
    // three lines of context it stays far below 20.
    EXPECT_TRUE(test::eventually([&] {
        return workingCopy.currentDiff->has_value() && workingCopy.currentDiff.get()->lineCount() > 20;
    }));

    // Ignoring whitespace reloads the working copy's diff, which then cannot be patched.
    workingCopy.setDiffWhitespaceMode(DiffWhitespaceMode::ignoreAll);
    EXPECT_EQ(defaults.string(whitespaceKey), QStringLiteral("ignoreAll"));
    // The flag turns false when the reloaded diff is applied, so waiting for it also waits for the
    // load.
    EXPECT_TRUE(test::eventually([&] { return !workingCopy.currentDiffAllowsPatching.get(); }));

    workingCopy.setDiffLayoutMode(DiffLayoutMode::sideBySide);
    EXPECT_EQ(defaults.string(layoutKey), QStringLiteral("sideBySide"));
    // Counts just the change to side by side; setting `unified` again earlier added nothing.
    EXPECT_EQ(layoutChanges, 1);
    EXPECT_FALSE(state->lastError->has_value());
}

TEST_F(WorkingCopyDiffLoads, ACutOrLargeDiffSaysSoInTheStatusLine)
{
    WorkingCopyState &workingCopy = state->workingCopy();
    QByteArray big;
    // Fills at least 300 KB in lines of 43 bytes. The diff puts a sign before each of them, which
    // adds about 7 KB, so it is surely above the 300 KB asserted below.
    while (big.size() < 300 * 1024)
        big += "a line of a large file that keeps on going\n";
    // Lies in a folder so that the notice can be seen to name the file without its path.
    repository.writeFile(QStringLiteral("docs/big.txt"), big);
    refresh();

    struct Case {
        qint64 warningKB;
        bool noticed;
    };
    // The same diff twice: above a threshold of 200 KB it is noticed, and a threshold of 0 turns
    // the notice off.
    for (const Case c : {Case{200, true}, Case{0, false}}) {
        SCOPED_TRACE(c.warningKB);
        state->updatePreferences([&](AppPreferences &preferences) { preferences.largeDiffWarningKB = c.warningKB; });
        // Reset before each load, so the second pass sees a line that was left alone and not the
        // notice of the first.
        state->statusMessage = QStringLiteral("Ready");
        ASSERT_TRUE(load(QStringLiteral("docs/big.txt"), false));
        // Whole kilobytes, rounded down as the notice does it.
        const qint64 sizeKB = workingCopy.currentDiff.get()->rawBuffer.size() / 1024;
        ASSERT_GT(sizeKB, 300);
        EXPECT_EQ(state->statusMessage.get(),
                  c.noticed ? QStringLiteral("Large diff: big.txt is %1 KB (warning threshold 200 KB).").arg(sizeKB)
                            : QStringLiteral("Ready"));
        // Size alone does not stop patching; a diff has to be cut for that.
        EXPECT_TRUE(workingCopy.currentDiffAllowsPatching.get());
    }

    // Past the cap the diff is cut, and neither its lines nor its chunks can be staged.
    QFile huge(repository.filePath(QStringLiteral("huge.txt")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    const QByteArray block = QByteArray(1023, 'x') + '\n';
    // The block is 1024 bytes, and `<=` writes one more when the count stands exactly at the cap,
    // so the file always ends up larger than it.
    for (qint64 written = 0; written <= GitRepositoryService::diffHardCapBytes; written += block.size())
        huge.write(block);
    // Writes out what is still buffered, before git reads the file.
    huge.close();
    refresh();
    ASSERT_TRUE(load(QStringLiteral("huge.txt"), false));
    EXPECT_TRUE(workingCopy.currentDiff.get()->isTruncated());
    EXPECT_FALSE(workingCopy.currentDiffAllowsPatching.get());
    EXPECT_EQ(state->statusMessage.get(),
              QStringLiteral("Diff of huge.txt is larger than 32 MB: showing only the beginning, line staging disabled."));
}

TEST(LargeDiffNotice, TextsBySizeThresholdAndCut)
{
    // Builds a document of a given raw size without git; `cut` sets `truncatedAtBytes`, which
    // marks it as cut.
    const auto document = [](qint64 bytes, bool cut) {
        DiffDocument made;
        made.rawBuffer = QByteArray(bytes, 'x');
        if (cut)
            made.truncatedAtBytes = bytes;
        return made;
    };
    struct Case {
        qint64 bytes;
        bool cut;
        qint64 warningKB;
        std::optional<QString> expected;
    };
    // Sizes are rounded down to whole KB and must exceed the threshold: 500 KB and 1023 bytes
    // counts as 500, which is not above 500, and 1023 bytes counts as 0. Zero or a negative
    // threshold turns the size notice off, but a cut is told whatever the size or threshold.
    const Case cases[] = {
        {600 * 1024, false, 500, QStringLiteral("Large diff: f.txt is 600 KB (warning threshold 500 KB).")},
        {600 * 1024 + 1023, false, 500, QStringLiteral("Large diff: f.txt is 600 KB (warning threshold 500 KB).")},
        {500 * 1024 + 1023, false, 500, std::nullopt},
        {600 * 1024, false, 0, std::nullopt},
        {600 * 1024, false, -5, std::nullopt},
        {1023, false, 1, std::nullopt},
        {2048, false, 1, QStringLiteral("Large diff: f.txt is 2 KB (warning threshold 1 KB).")},
        {10, true, 0, QStringLiteral("Diff of f.txt is larger than 32 MB: showing only the beginning, line staging disabled.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, threshold " + std::to_string(c.warningKB));
        // The folder is named `%1` to show that a path which looks like a placeholder does not
        // disturb the text or the number put into it.
        EXPECT_EQ(WorkingCopyState::largeDiffNotice(document(c.bytes, c.cut), QStringLiteral("src/%1/f.txt"), c.warningKB),
                  c.expected);
    }
}

TEST_F(WorkingCopyDiffLoads, AFailedLoadSaysWhyAndKeepsTheShownDiff)
{
    WorkingCopyState &workingCopy = state->workingCopy();
    ASSERT_TRUE(load(QStringLiteral("new.txt"), false));
    // A copy, since the field itself is what the failed load might change.
    const std::optional<DiffDocument> shown = workingCopy.currentDiff.get();
    ASSERT_TRUE(workingCopy.currentDiffAllowsPatching.get());

    // A git whose diffs fail; the one that would have loaded could not be patched.
    test::TemporaryDirectory folder(QStringLiteral("git"));
    // The script fails a command with `diff` among its arguments, with a message and exit code
    // 128, and hands everything else to the real git. The spaces around `$*` let the pattern match
    // the first and last argument too.
    const QString git = test::writeGitScript(
        folder, "#!/bin/sh\ncase \" $* \" in *\" diff \"*) echo 'fatal: cannot diff' >&2; exit 128 ;; esac\n"
                "exec '" + test::gitExecutablePath().toUtf8() + "' \"$@\"\n");
    ASSERT_FALSE(git.isEmpty());
    state->runner()->updateRuntimeConfiguration(git, std::nullopt, {});
    // Were the flag taken over from the failed load, this mode would turn patching off; that it
    // stays on shows that it still belongs to the diff of new.txt.
    workingCopy.diffWhitespaceMode = DiffWhitespaceMode::ignoreAll;
    // The load calls back although git failed, so a caller is not left waiting.
    ASSERT_TRUE(load(QStringLiteral("spread.txt"), false));
    ASSERT_TRUE(state->lastError->has_value());
    EXPECT_TRUE(state->lastError->value().contains(QStringLiteral("cannot diff"))) << state->lastError->value().toStdString();
    EXPECT_EQ(workingCopy.currentDiff.get(), shown);
    EXPECT_TRUE(workingCopy.currentDiffAllowsPatching.get());
    // The selection does move to the file asked for, while the diff and its patching flag stay
    // with the one shown before.
    EXPECT_EQ(workingCopy.selectedEntry.get()->path, QStringLiteral("spread.txt"));
}

} // namespace
} // namespace brindlemoor
