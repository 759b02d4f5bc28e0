// Showing a commit by its id: a loaded row when exactly one begins with the id, the commit git knows
// by it laid out alone when none does, and nothing (with a status saying why) for an empty id, an id
// that begins several loaded rows or one that names no commit. The loads of the file history and
// blame sheets over a rename, and one file's diff in a commit. Revealing a commit in the history.

#include "State/StateTestSupport.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brindlemoor {
namespace {

using test::eventually;

// Checks how a commit given by id ends up selected and shown, and what the file history, blame and
// file diff loads answer. The fixture makes twenty commits to one file and shows the repository
// without listing its history, so a test that needs loaded rows calls list() first. inspect() and
// selectedOID() then give the answer and the resulting selection, which are checked beside the
// detail, the status text and the last error. The sheet loads at the end use a repository of their
// own with a rename in it, and go through answer().
class HistoryDepthLoads : public ::testing::Test {
protected:
    // Ids are written in hex, so there are sixteen possible first characters and twenty ids cannot
    // all differ in theirs. The case of the ambiguous id needs such a pair, so the count must stay
    // above sixteen.
    void SetUp() override
    {
        // Twenty commits, so that at least two ids share their first character.
        for (int i = 0; i < 20; ++i)
            oids.append(repository.commitFile(QStringLiteral("f.txt"), QByteArray::number(i) + "\n",
                                              QStringLiteral("Commit %1").arg(i)));
        state = harness.started();
        test::showRepository(*state, repository.path());
    }
    // Lists the history, with a search when given, and waits for the listing and its selection.
    void list(const QString &search = {})
    {
        // Set before the reload, because a listing takes its search from the settings at its
        // start.
        state->history().historySearchQuery = search;
        state->history().reloadHistory(std::nullopt);
        ASSERT_TRUE(eventually([&] {
            // The detail loads apart from the page, so both are waited for. A search has to match
            // at least one commit: with nothing listed no detail arrives and the wait fails.
            return !state->history().isLoadingHistoryPage && state->history().selectedCommitDetail->has_value();
        }));
    }
    // Gives true or false as answered, and nothing when no answer came in time. Nothing equals
    // neither bool, so a comparison in a test also catches a callback that is never called.
    [[nodiscard]] std::optional<bool> inspect(const QString &oid)
    {
        std::optional<bool> selected;
        state->history().inspectCommit(oid, [&](bool answer) { selected = answer; });
        if (!eventually([&] { return selected.has_value(); }))
            return std::nullopt;
        return selected;
    }
    // An empty string stands for no selection.
    [[nodiscard]] QString selectedOID() const
    {
        const std::optional<CommitGraphRow> &row = state->history().selectedCommit.get();
        return row ? row->commit.oid() : QString();
    }

    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    QStringList oids; // oldest first
    // Declared last and so destroyed first, while the repository and the harness it was started
    // from still exist.
    std::unique_ptr<AppState> state;
};

TEST_F(HistoryDepthLoads, InspectingAnIdOfTheLoadedRows)
{
    list();
    QString shared;
    // The count includes the id itself, so more than one means that another id begins with the
    // same character. Which pair is found does not matter; the last one wins.
    for (const QString &oid : oids)
        if (std::count_if(oids.cbegin(), oids.cend(), [&](const QString &o) { return o[0] == oid[0]; }) > 1)
            shared = oid.left(1);
    ASSERT_FALSE(shared.isEmpty());
    QString unknown = QStringLiteral("0123456789");
    // Changes the first character until no commit begins with the first five. Five are enough for
    // both unknown ids below: when the short one begins no commit, the ten characters that start
    // with it cannot either.
    while (std::any_of(oids.cbegin(), oids.cend(), [&](const QString &o) { return o.startsWith(unknown.left(5)); }))
        unknown[0] = QChar(unknown[0].unicode() + 1);

    // An empty field stands for no change, so a row names only what its id is expected to alter.
    struct Case {
        const char *name;
        QString id;
        bool selects;
        QString selectedOID; // empty: the selection stays as it was
        QString status;      // empty: the status is not touched
    };
    // The status shows at most eight characters of an unknown id: ten are cut to eight, five are
    // shown whole.
    const QList<Case> cases{
        {"a full id", oids[4], true, oids[4], {}},
        {"seven characters", oids[7].left(7), true, oids[7], {}},
        {"an empty id", QString(), false, {}, QStringLiteral("No commit id given")},
        {"an id that begins several rows", shared, false, {}, QStringLiteral("Commit ") + shared + QStringLiteral(" is ambiguous")},
        {"ten unknown characters", unknown, false, {}, QStringLiteral("Commit ") + unknown.left(8) + QStringLiteral(" not found")},
        {"five unknown characters", unknown.left(5), false, {}, QStringLiteral("Commit ") + unknown.left(5) + QStringLiteral(" not found")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the third row, which is none of the commits the cases select. A
        // refused id then has a selection to leave alone, and an accepted one has to move it.
        ASSERT_TRUE(test::finishes([&](auto done) { state->history().selectCommit(state->history().historyRows->at(2), done); }));
        const QString before = selectedOID();
        // A known text, so that a lookup that writes no status can be told from one that does.
        state->statusMessage = QStringLiteral("Ready");
        EXPECT_EQ(inspect(c.id), c.selects);
        EXPECT_EQ(selectedOID(), c.selectedOID.isEmpty() ? before : c.selectedOID);
        EXPECT_EQ(state->statusMessage.get(), c.status.isEmpty() ? QStringLiteral("Ready") : c.status);
        EXPECT_FALSE(state->lastError->has_value());
    }
}

TEST_F(HistoryDepthLoads, ACommitOutsideTheLoadedRowsIsLaidOutAlone)
{
    // The search leaves the newest commit as the only row, so the id inspected next cannot be
    // found among the loaded rows and has to come from git.
    list(QStringLiteral("Commit 19"));
    ASSERT_EQ(state->history().historyRows->size(), 1);
    ASSERT_EQ(inspect(oids[3].left(9)), true);
    const CommitGraphRow row = *state->history().selectedCommit.get();
    EXPECT_EQ(row.commit.oid(), oids[3]);
    EXPECT_EQ(row.commit.subject(), QStringLiteral("Commit 3"));
    // Laid out without neighbours, the commit sits in the first column.
    EXPECT_EQ(row.column, 0);
    ASSERT_TRUE(state->history().selectedCommitDetail->has_value());
    EXPECT_EQ(state->history().selectedCommitDetail->value().oid, oids[3]);
    // The commit's only file is selected along with it.
    EXPECT_EQ(state->history().selectedCommitFilePath.get(), QStringLiteral("f.txt"));

    // Without a repository only the loaded rows can be shown.
    state->session().activeService = nullptr;
    // This commit is not among the loaded rows either, and without a service there is nobody to
    // ask. The answer is no, and the commit selected before stays.
    EXPECT_EQ(inspect(oids[5]), false);
    EXPECT_EQ(selectedOID(), oids[3]);
}

TEST_F(HistoryDepthLoads, ALookupOfAnotherRepositoryShowsNothing)
{
    test::TestRepository other = test::TestRepository::init();
    other.commitFile(QStringLiteral("o.txt"), "o\n", QStringLiteral("other"));
    std::optional<bool> selected;
    // Nothing was listed, so the id has to be looked up in the repository. The other repository is
    // shown before the answer is waited for, so the answer arrives in a state it no longer belongs
    // to.
    state->history().inspectCommit(oids[1], [&](bool answer) { selected = answer; });
    test::showRepository(*state, other.path());
    ASSERT_TRUE(eventually([&] { return selected.has_value(); }));
    // The callback still has to come, with a no. The status stays as it was too: the commit does
    // exist, only not in the repository now shown.
    EXPECT_FALSE(*selected);
    EXPECT_FALSE(state->history().selectedCommit->has_value());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
    EXPECT_FALSE(state->lastError->has_value());
}

TEST_F(HistoryDepthLoads, RevealingACommitInTheHistory)
{
    list();
    // The branch points at the eleventh commit, so its history is commits 0 to 10. That includes
    // commit 3, which is revealed in both cases, and is shorter than the current branch's twenty.
    repository.createBranch(QStringLiteral("feature"), oids[10]);
    struct Case {
        const char *name;
        WorkspaceSection from;
        std::optional<QString> listedRef; // the listing shown before
    };
    const QList<Case> cases{
        {"from the working copy: the current branch, listed anew", WorkspaceSection::of(WorkspaceSection::Kind::workingCopy), std::nullopt},
        {"from a branch's history: that history stays", WorkspaceSection::history(QStringLiteral("feature")), QStringLiteral("feature")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.listedRef) {
            state->history().reloadHistory(c.listedRef);
            ASSERT_TRUE(eventually([&] { return !state->history().isLoadingHistoryPage; }));
        }
        // Taken before the reveal. For the branch it is eleven, and a listing started anew for the
        // current branch would give twenty.
        const qsizetype listed = state->history().historyRows->size();
        state->activeSection = c.from;
        // Set to another tab, so that the change to the changeset is seen to come from the reveal.
        state->history().inspectorTab = CommitInspectorTab::tree;
        ASSERT_TRUE(test::finishes([&](auto done) { state->history().revealCommitInHistory(oids[3], done); }));
        // In the first case the reveal starts a listing of its own, whose page is waited for as
        // well.
        ASSERT_TRUE(eventually([&] { return !state->history().isLoadingHistoryPage; }));
        // A history section is kept as it is, branch included; from elsewhere the plain history is
        // opened, whose listing has no ref.
        EXPECT_EQ(state->activeSection.get(), c.from.isHistory() ? c.from : WorkspaceSection::history());
        EXPECT_EQ(state->history().historyPageContext->value().ref, c.listedRef);
        EXPECT_EQ(state->history().inspectorTab.get(), CommitInspectorTab::changeset);
        EXPECT_EQ(selectedOID(), oids[3]);
        ASSERT_TRUE(eventually([&] { return state->history().selectedCommitDetail->has_value(); }));
        EXPECT_EQ(state->history().selectedCommitDetail->value().oid, oids[3]);
        if (c.listedRef) {
            EXPECT_EQ(state->history().historyRows->size(), listed) << "the listing was not restarted";
        }
    }
}

// Waits for a load that answers through its callback; nothing when it did not answer in time.
template <class Value>
[[nodiscard]] std::optional<Value> answer(const std::function<void(std::function<void(Value)>)> &load)
{
    return test::answerOf<Value>(load);
}

TEST(HistorySheetLoads, FileHistoryBlameAndFileDiffFollowARename)
{
    test::StateHarness harness;
    const std::unique_ptr<AppState> state = harness.started();
    test::TestRepository repository = test::TestRepository::init();
    const QString added = repository.commitFile(QStringLiteral("notes.txt"), "one\ntwo\n", QStringLiteral("add"));
    // The rename is committed without a change of content, so git recognises it as one by the
    // identical file.
    repository.git({QStringLiteral("mv"), QStringLiteral("notes.txt"), QStringLiteral("renamed.txt")});
    const QString renamed = repository.commitAll(QStringLiteral("rename"));
    const QString changed = repository.commitFile(QStringLiteral("renamed.txt"), "one\ntwo\nthree\n", QStringLiteral("change"));
    test::showRepository(*state, repository.path());
    HistoryState &history = state->history();
    using History = EngineOutcome<QList<FileHistoryEntry>>;
    using Blame = EngineOutcome<BlameDocument>;

    // No revision: from HEAD, newest first, through the rename.
    const std::optional<History> all = answer<History>([&](auto done) { history.loadFileHistory(QStringLiteral("renamed.txt"), std::nullopt, done); });
    ASSERT_TRUE(all && all->value);
    QStringList ids;
    for (const FileHistoryEntry &entry : *all->value)
        ids.append(entry.id());
    EXPECT_EQ(ids, (QStringList{changed, renamed, added}));
    // The second entry is the rename itself, the only one of the three where the path changed.
    EXPECT_EQ(all->value->at(1).oldPath, QStringLiteral("notes.txt"));
    const std::optional<History> fromRename = answer<History>([&](auto done) { history.loadFileHistory(QStringLiteral("renamed.txt"), renamed, done); });
    ASSERT_TRUE(fromRename && fromRename->value);
    // Starting at the rename leaves out the later change: the rename and the first commit remain.
    EXPECT_EQ(fromRename->value->size(), 2);

    const std::optional<Blame> blame = answer<Blame>([&](auto done) { history.loadBlame(QStringLiteral("renamed.txt"), changed, false, done); });
    ASSERT_TRUE(blame && blame->value);
    EXPECT_EQ(blame->value->revision, changed);
    ASSERT_EQ(blame->value->lines.size(), 3);
    // The first line was written under the old name and still belongs to the commit that added it;
    // the third came with the last change.
    EXPECT_EQ(blame->value->lines[0].oid, added) << "blamed through the rename";
    EXPECT_EQ(blame->value->lines[2].oid, changed);
    // A failure goes to the sheet, not to the status bar.
    const std::optional<Blame> missing = answer<Blame>([&](auto done) { history.loadBlame(QStringLiteral("renamed.txt"), added, false, done); });
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->error.has_value());
    EXPECT_FALSE(state->lastError->has_value());

    // The outer optional tells whether an answer came, the inner one whether there is a diff. The
    // old path is given so that the diff covers both names and shows the rename in its header.
    const std::optional<std::optional<DiffDocument>> diff = answer<std::optional<DiffDocument>>([&](auto done) { history.fileDiff(renamed, QStringLiteral("renamed.txt"), QStringLiteral("notes.txt"), done); });
    ASSERT_TRUE(diff && *diff);
    EXPECT_TRUE((*diff)->rawBuffer.contains("rename from notes.txt"));
    // A full-length id that names no commit. Unlike the blame, this load answers with no diff and
    // reports the failure as the state's last error.
    const std::optional<std::optional<DiffDocument>> failed = answer<std::optional<DiffDocument>>([&](auto done) { history.fileDiff(QStringLiteral("0123456789012345678901234567890123456789"), QStringLiteral("renamed.txt"), std::nullopt, done); });
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->has_value());
    EXPECT_TRUE(state->lastError->has_value());

    // Without a repository.
    state->dismissLastError();
    // The error of the failed diff was dismissed just before, so the check at the end speaks only
    // of the loads made without a repository.
    state->session().activeService = nullptr;
    const std::optional<Blame> noBlame = answer<Blame>([&](auto done) { history.loadBlame(QStringLiteral("renamed.txt"), std::nullopt, false, done); });
    ASSERT_TRUE(noBlame);
    EXPECT_EQ(noBlame->error, QStringLiteral("No repository open"));
    const std::optional<History> noHistory = answer<History>([&](auto done) { history.loadFileHistory(QStringLiteral("renamed.txt"), std::nullopt, done); });
    ASSERT_TRUE(noHistory && noHistory->value);
    // Without a repository the file history is an empty list and not an error, whereas the blame
    // answers with a sentence.
    EXPECT_TRUE(noHistory->value->isEmpty());
    EXPECT_FALSE(noHistory->error.has_value());
    const std::optional<std::optional<DiffDocument>> noDiff = answer<std::optional<DiffDocument>>([&](auto done) { history.fileDiff(renamed, QStringLiteral("renamed.txt"), std::nullopt, done); });
    ASSERT_TRUE(noDiff);
    EXPECT_FALSE(noDiff->has_value());
    EXPECT_FALSE(state->lastError->has_value());
}

} // namespace
} // namespace brindlemoor
