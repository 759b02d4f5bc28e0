// The accessor rule on the window state object's own properties, the history and diff settings read
// back from the user defaults (bad values included) and written back, and the branch-cleanup count.

#include "State/StateTestSupport.h"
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
    struct Case {
        const char *name;
        StateKey key;
        std::function<void(AppState &)> prepare;
        std::function<void(AppState &)> write;
        bool notifies;
    };
    const QList<BranchInfo> twoBranches{branch(QStringLiteral("main"), false, false, false, false, false),
                                        branch(QStringLiteral("origin/main"), true, false, false, false, false)};
    const Case cases[] = {
        {"history of HEAD over itself", StateKey::activeSection, {},
         [](AppState &s) { s.activeSection = WorkspaceSection::history(); }, false},
        {"history of main over history of HEAD", StateKey::activeSection, {},
         [](AppState &s) { s.activeSection = WorkspaceSection::history(QStringLiteral("main")); }, true},
        {"working copy over history", StateKey::activeSection, {},
         [](AppState &s) { s.activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy); }, true},
        {"equal branch list", StateKey::branches, [&](AppState &s) { s.branches = twoBranches; },
         [&](AppState &s) { s.branches = twoBranches; }, false},
        {"appended branch", StateKey::branches, [&](AppState &s) { s.branches = twoBranches; },
         [&](AppState &s) { s.branches.mutate([&](QList<BranchInfo> &l) { l.append(twoBranches.first()); }); }, true},
        {"same identity", StateKey::userIdentity, {},
         [](AppState &s) { s.userIdentity = s.userIdentity.get(); }, true},
        {"same (absent) service", StateKey::activeService, {}, [](AppState &s) { s.activeService = nullptr; }, true},
        {"same status text", StateKey::statusMessage, {},
         [](AppState &s) { s.statusMessage = QStringLiteral("Ready"); }, false},
        {"same tree path", StateKey::commitTreePath, {}, [](AppState &s) { s.commitTreePath = QString(); }, false},
        {"same graph layout", StateKey::historyPageLayout, {},
         [](AppState &s) { s.historyPageLayout = CommitGraphLayoutEngine(); }, true},
        {"same absent commit file diff", StateKey::selectedCommitFileDiff, {},
         [](AppState &s) { s.selectedCommitFileDiff = std::nullopt; }, true},
        {"equal preferences", StateKey::preferences, {},
         [](AppState &s) { s.preferences = AppPreferences(s.preferences.get()); }, false},
        {"generation moved on in place", StateKey::diffLoadGeneration, {},
         [](AppState &s) { s.diffLoadGeneration.mutate([](quint64 &g) { ++g; }); }, true},
    };
    StateHarness harness;
    for (const Case &c : cases) {
        const std::unique_ptr<AppState> state = harness.make();
        if (c.prepare)
            c.prepare(*state);
        QSignalSpy spy(state.get(), &TrackedObject::changed);
        c.write(*state);
        EXPECT_EQ(changeCount(spy, c.key), c.notifies ? 1 : 0) << c.name;
        EXPECT_EQ(spy.count(), changeCount(spy, c.key)) << c.name << ": other keys notified";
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
        state->branches = c.branches;
        EXPECT_EQ(state->cleanupBranchCount(), c.count) << c.name;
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
             return s.diffContextSize == DiffContextSize::three && s.diffWhitespaceMode == DiffWhitespaceMode::showAll
                 && s.diffLayoutMode == DiffLayoutMode::unified && s.historyShowGraph && s.historySortByDate
                 && s.historyGroupBy == HistoryGroupBy::month && !s.historyCompactRows && !s.historyAllBranches
                 && !s.historyFirstParentOnly;
         }},
        {"eight lines", diffContextKey, 8,
         [](const AppState &s) { return s.diffContextSize == DiffContextSize::eight; }},
        {"seven lines", diffContextKey, 7,
         [](const AppState &s) { return s.diffContextSize == DiffContextSize::three; }},
        {"the full file's raw value", diffContextKey, -1,
         [](const AppState &s) { return s.diffContextSize == DiffContextSize::fullFile; }},
        {"the full file's line count", diffContextKey, 1000000,
         [](const AppState &s) { return s.diffContextSize == DiffContextSize::three; }},
        {"context as words", diffContextKey, QStringLiteral("eight"),
         [](const AppState &s) { return s.diffContextSize == DiffContextSize::three; }},
        {"ignore all", diffWhitespaceKey, QStringLiteral("ignoreAll"),
         [](const AppState &s) { return s.diffWhitespaceMode == DiffWhitespaceMode::ignoreAll; }},
        {"whitespace in other letter case", diffWhitespaceKey, QStringLiteral("IgnoreAll"),
         [](const AppState &s) { return s.diffWhitespaceMode == DiffWhitespaceMode::showAll; }},
        {"side by side", diffLayoutKey, QStringLiteral("sideBySide"),
         [](const AppState &s) { return s.diffLayoutMode == DiffLayoutMode::sideBySide; }},
        {"no layout name", diffLayoutKey, QStringLiteral("columns"),
         [](const AppState &s) { return s.diffLayoutMode == DiffLayoutMode::unified; }},
        {"graph off", showGraphKey, false, [](const AppState &s) { return !s.historyShowGraph; }},
        {"compact rows as a number", compactRowsKey, 1, [](const AppState &s) { return s.historyCompactRows.get(); }},
        {"all branches off as zero", allBranchesKey, 0, [](const AppState &s) { return !s.historyAllBranches; }},
        {"grouped by week", groupByKey, QStringLiteral("Week"),
         [](const AppState &s) { return s.historyGroupBy == HistoryGroupBy::week; }},
        {"grouping in lower case", groupByKey, QStringLiteral("week"),
         [](const AppState &s) { return s.historyGroupBy == HistoryGroupBy::month; }},
        {"no grouping name", groupByKey, QStringLiteral("Weekly"),
         [](const AppState &s) { return s.historyGroupBy == HistoryGroupBy::month; }},
        {"not grouped", groupByKey, QStringLiteral("No Groups"),
         [](const AppState &s) { return s.historyGroupBy == HistoryGroupBy::none; }},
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

    state->historyShowGraph = true;
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(harness.defaults().value(StoredViewSettings::showGraphKey).toString(), QStringLiteral("true"));

    state->historyGroupBy = HistoryGroupBy::day;
    state->historyCompactRows = true;
    EXPECT_EQ(harness.defaults().value(StoredViewSettings::groupByKey).toString(), QStringLiteral("Day"));
    const std::unique_ptr<AppState> later = harness.make();
    EXPECT_EQ(later->historyGroupBy.get(), HistoryGroupBy::day);
    EXPECT_TRUE(later->historyCompactRows.get());
}

TEST(StoredViewSettings, LayoutChangeIsStoredForLaterWindowsOnly)
{
    StateHarness harness;
    const std::unique_ptr<AppState> first = harness.make();
    const std::unique_ptr<AppState> second = harness.make();
    int diffCallbacks = 0;
    first->onDiffDidChange = [&] { ++diffCallbacks; };

    first->setDiffLayoutMode(DiffLayoutMode::unified);
    EXPECT_EQ(diffCallbacks, 0);
    EXPECT_FALSE(harness.defaults().contains(StoredViewSettings::diffLayoutKey));

    first->setDiffLayoutMode(DiffLayoutMode::sideBySide);
    EXPECT_EQ(diffCallbacks, 1);
    EXPECT_EQ(second->diffLayoutMode.get(), DiffLayoutMode::unified);
    EXPECT_EQ(harness.make()->diffLayoutMode.get(), DiffLayoutMode::sideBySide);
}

} // namespace
} // namespace brindlemoor
