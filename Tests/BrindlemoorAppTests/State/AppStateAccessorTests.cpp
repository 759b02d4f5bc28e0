// The accessor rule on the window state object's own properties, the history and diff settings read
// back from the user defaults (bad values included) and written back, and the branch-cleanup count.

#include "State/StateTestSupport.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "State/StoredViewSettings.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::changeCount;
using test::StateHarness;

BranchInfo branch(const QString &name, bool isRemote, bool isMerged, bool isStale, bool isPinned, bool isArchived)
{
    BranchInfo info;
    info.name = name;
    info.fullRefName = (isRemote ? QStringLiteral("refs/remotes/") : QStringLiteral("refs/heads/")) + name;
    info.isRemote = isRemote;
    info.isMerged = isMerged;
    info.isStale = isStale;
    info.isPinned = isPinned;
    info.isArchived = isArchived;
    return info;
}

TEST(AppStateAccessors, NotifyOnlyWhereTheRuleSays)
{
    // The state object that owns the value, and the value's key there.
    struct Key {
        TrackedObject &(*owner)(AppState &);
        int key;
    };
    const auto facade = [](StateKey key) { return Key{[](AppState &s) -> TrackedObject & { return s; }, int(key)}; };
    const auto session = [](SessionKey key) {
        return Key{[](AppState &s) -> TrackedObject & { return s.session(); }, int(key)};
    };
    const auto history = [](HistoryKey key) {
        return Key{[](AppState &s) -> TrackedObject & { return s.history(); }, int(key)};
    };
    const auto workingCopy = [](WorkingCopyKey key) {
        return Key{[](AppState &s) -> TrackedObject & { return s.workingCopy(); }, int(key)};
    };
    struct Case {
        const char *name;
        Key key;
        std::function<void(AppState &)> prepare;
        std::function<void(AppState &)> write;
        bool notifies;
    };
    const QList<BranchInfo> twoBranches{branch(QStringLiteral("main"), false, false, false, false, false),
                                        branch(QStringLiteral("origin/main"), true, false, false, false, false)};
    const Case cases[] = {
        {"history of HEAD over itself", facade(StateKey::activeSection), {},
         [](AppState &s) { s.activeSection = WorkspaceSection::history(); }, false},
        {"history of main over history of HEAD", facade(StateKey::activeSection), {},
         [](AppState &s) { s.activeSection = WorkspaceSection::history(QStringLiteral("main")); }, true},
        {"working copy over history", facade(StateKey::activeSection), {},
         [](AppState &s) { s.activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy); }, true},
        {"equal branch list", session(SessionKey::branches), [&](AppState &s) { s.session().branches = twoBranches; },
         [&](AppState &s) { s.session().branches = twoBranches; }, false},
        {"appended branch", session(SessionKey::branches), [&](AppState &s) { s.session().branches = twoBranches; },
         [&](AppState &s) { s.session().branches.mutate([&](QList<BranchInfo> &l) { l.append(twoBranches.first()); }); }, true},
        {"same identity", session(SessionKey::userIdentity), {},
         [](AppState &s) { s.session().userIdentity = s.session().userIdentity.get(); }, true},
        {"same (absent) service", session(SessionKey::activeService), {}, [](AppState &s) { s.session().activeService = nullptr; }, true},
        {"same status text", facade(StateKey::statusMessage), {},
         [](AppState &s) { s.statusMessage = QStringLiteral("Ready"); }, false},
        {"same tree path", history(HistoryKey::commitTreePath), {}, [](AppState &s) { s.history().commitTreePath = QString(); }, false},
        {"same graph layout", history(HistoryKey::historyPageLayout), {},
         [](AppState &s) { s.history().historyPageLayout = CommitGraphLayoutEngine(); }, true},
        {"same absent commit file diff", history(HistoryKey::selectedCommitFileDiff), {},
         [](AppState &s) { s.history().selectedCommitFileDiff = std::nullopt; }, true},
        {"equal preferences", facade(StateKey::preferences), {},
         [](AppState &s) { s.preferences = AppPreferences(s.preferences.get()); }, false},
        {"generation moved on in place", workingCopy(WorkingCopyKey::diffLoadGeneration), {},
         [](AppState &s) { s.workingCopy().diffLoadGeneration.mutate([](quint64 &g) { ++g; }); }, true},
    };
    StateHarness harness;
    for (const Case &c : cases) {
        const std::unique_ptr<AppState> state = harness.make();
        if (c.prepare)
            c.prepare(*state);
        QSignalSpy spy(&c.key.owner(*state), &TrackedObject::changed);
        c.write(*state);
        EXPECT_EQ(changeCount(spy, c.key.key), c.notifies ? 1 : 0) << c.name;
        EXPECT_EQ(spy.count(), changeCount(spy, c.key.key)) << c.name << ": other keys notified";
    }
}

TEST(AppStateAccessors, ShownTextsNeverCarryCredentials)
{
    StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    state->statusMessage = QStringLiteral("Cloning https://bob:hunter22@example.com/r.git…");
    state->lastError = QStringLiteral("fatal: https://bob:hunter22@example.com/r.git not found");
    state->transientStatusMessage = QStringLiteral("token ghp_abcdefghijklmnopqrstuvwx used");
    for (const QString &text : {state->statusMessage.get(), state->lastError->value_or(QString()),
                                state->transientStatusMessage->value_or(QString())}) {
        EXPECT_FALSE(text.contains(QStringLiteral("hunter22"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("ghp_abc"))) << text.toStdString();
    }
}

TEST(AppStateAccessors, CleanupBranchCountCountsLocalMergedOrStaleUnarchivedBranches)
{
    struct Case {
        const char *name;
        QList<BranchInfo> branches;
        qint64 count;
    };
    const Case cases[] = {
        {"no branches", {}, 0},
        {"local, merged and pinned", {branch(QStringLiteral("done"), false, true, false, true, false)}, 1},
        {"merged remote-tracking", {branch(QStringLiteral("origin/done"), true, true, false, false, false)}, 0},
        {"stale but archived", {branch(QStringLiteral("old"), false, false, true, false, true)}, 0},
        {"one of each",
         {branch(QStringLiteral("stale"), false, false, true, false, false),
          branch(QStringLiteral("merged"), false, true, false, false, false),
          branch(QStringLiteral("live"), false, false, false, false, false)},
         2},
    };
    StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    for (const Case &c : cases) {
        state->session().branches = c.branches;
        EXPECT_EQ(state->session().cleanupBranchCount(), c.count) << c.name;
    }
}

TEST(StoredViewSettings, ReadBackWithBadValuesKeepingTheDefaults)
{
    using namespace StoredViewSettings;
    struct Case {
        const char *name;
        QString key;
        QVariant stored;
        std::function<bool(const AppState &)> expected;
    };
    const Case cases[] = {
        {"nothing stored", {}, {},
         [](const AppState &s) {
             return s.workingCopy().diffContextSize == DiffContextSize::three && s.workingCopy().diffWhitespaceMode == DiffWhitespaceMode::showAll
                 && s.workingCopy().diffLayoutMode == DiffLayoutMode::unified && s.history().historyShowGraph && s.history().historySortByDate
                 && s.history().historyGroupBy == HistoryGroupBy::month && !s.history().historyCompactRows && !s.history().historyAllBranches
                 && !s.history().historyFirstParentOnly;
         }},
        {"eight lines", diffContextKey, 8,
         [](const AppState &s) { return s.workingCopy().diffContextSize == DiffContextSize::eight; }},
        {"seven lines", diffContextKey, 7,
         [](const AppState &s) { return s.workingCopy().diffContextSize == DiffContextSize::three; }},
        {"the full file's raw value", diffContextKey, -1,
         [](const AppState &s) { return s.workingCopy().diffContextSize == DiffContextSize::fullFile; }},
        {"the full file's line count", diffContextKey, 1000000,
         [](const AppState &s) { return s.workingCopy().diffContextSize == DiffContextSize::three; }},
        {"context as words", diffContextKey, QStringLiteral("eight"),
         [](const AppState &s) { return s.workingCopy().diffContextSize == DiffContextSize::three; }},
        {"ignore all", diffWhitespaceKey, QStringLiteral("ignoreAll"),
         [](const AppState &s) { return s.workingCopy().diffWhitespaceMode == DiffWhitespaceMode::ignoreAll; }},
        {"whitespace in other letter case", diffWhitespaceKey, QStringLiteral("IgnoreAll"),
         [](const AppState &s) { return s.workingCopy().diffWhitespaceMode == DiffWhitespaceMode::showAll; }},
        {"side by side", diffLayoutKey, QStringLiteral("sideBySide"),
         [](const AppState &s) { return s.workingCopy().diffLayoutMode == DiffLayoutMode::sideBySide; }},
        {"no layout name", diffLayoutKey, QStringLiteral("columns"),
         [](const AppState &s) { return s.workingCopy().diffLayoutMode == DiffLayoutMode::unified; }},
        {"graph off", showGraphKey, false, [](const AppState &s) { return !s.history().historyShowGraph; }},
        {"compact rows as a number", compactRowsKey, 1, [](const AppState &s) { return s.history().historyCompactRows.get(); }},
        {"all branches off as zero", allBranchesKey, 0, [](const AppState &s) { return !s.history().historyAllBranches; }},
        {"grouped by week", groupByKey, QStringLiteral("Week"),
         [](const AppState &s) { return s.history().historyGroupBy == HistoryGroupBy::week; }},
        {"grouping in lower case", groupByKey, QStringLiteral("week"),
         [](const AppState &s) { return s.history().historyGroupBy == HistoryGroupBy::month; }},
        {"no grouping name", groupByKey, QStringLiteral("Weekly"),
         [](const AppState &s) { return s.history().historyGroupBy == HistoryGroupBy::month; }},
        {"not grouped", groupByKey, QStringLiteral("No Groups"),
         [](const AppState &s) { return s.history().historyGroupBy == HistoryGroupBy::none; }},
    };
    for (const Case &c : cases) {
        StateHarness harness;
        if (!c.key.isEmpty())
            harness.defaults().setValue(c.key, c.stored);
        const std::unique_ptr<AppState> state = harness.make();
        EXPECT_TRUE(c.expected(*state)) << c.name;
        if (!c.key.isEmpty()) {
            EXPECT_EQ(harness.defaults().value(c.key).toString(), c.stored.toString()) << c.name << ": rewritten";
        }
    }
}

TEST(StoredViewSettings, HistorySettingsAreWrittenBackOnEveryWrite)
{
    StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    QSignalSpy spy(state.get(), &TrackedObject::changed);

    state->history().historyShowGraph = true;
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(harness.defaults().value(StoredViewSettings::showGraphKey).toString(), QStringLiteral("true"));

    state->history().historyGroupBy = HistoryGroupBy::day;
    state->history().historyCompactRows = true;
    EXPECT_EQ(harness.defaults().value(StoredViewSettings::groupByKey).toString(), QStringLiteral("Day"));
    const std::unique_ptr<AppState> later = harness.make();
    EXPECT_EQ(later->history().historyGroupBy.get(), HistoryGroupBy::day);
    EXPECT_TRUE(later->history().historyCompactRows.get());
}

TEST(StoredViewSettings, LayoutChangeIsStoredForLaterWindowsOnly)
{
    StateHarness harness;
    const std::unique_ptr<AppState> first = harness.make();
    const std::unique_ptr<AppState> second = harness.make();
    int diffCallbacks = 0;
    test::countChanges(first->workingCopy(), WorkingCopyKey::diffLayoutMode, diffCallbacks);

    first->workingCopy().setDiffLayoutMode(DiffLayoutMode::unified);
    EXPECT_EQ(diffCallbacks, 0);
    EXPECT_FALSE(harness.defaults().contains(StoredViewSettings::diffLayoutKey));

    first->workingCopy().setDiffLayoutMode(DiffLayoutMode::sideBySide);
    EXPECT_EQ(diffCallbacks, 1);
    EXPECT_EQ(second->workingCopy().diffLayoutMode.get(), DiffLayoutMode::unified);
    EXPECT_EQ(harness.make()->workingCopy().diffLayoutMode.get(), DiffLayoutMode::sideBySide);
}

} // namespace
} // namespace brindlemoor
