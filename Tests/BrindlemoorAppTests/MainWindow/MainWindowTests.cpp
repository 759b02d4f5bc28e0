// The main window: titles by mode and section, the status line and its announcements, the activity
// bar's states, the git command log (following the newest of 401 entries, shown and hidden), the
// sidebar's collapse widths per window, one sheet at a time, built screens in place of
// their titles, and the window rendered in each mode, light and dark.

#include "Commands/CommandRegistry.h"
#include "CommitViews/CommitInspectorView.h"
#include "MainWindow/ActivityBar.h"
#include "Home/RepositoriesHomeView.h"
#include "MainWindow/HistoryScreen.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/SidebarOutline.h"
#include "MainWindow/TranscriptPane.h"
#include "MainWindow/WindowToolbar.h"
#include "MainWindow/WorkingCopyScreen.h"
#include "MainWindow/WorkingCopyTable.h"
#include "MainWindow/DiffPane.h"
#include "DiffViews/CoreTextDiffView.h"
#include "Git/GitRunner.h"
#include "TemporaryDirectory.h"
#include "MainWindow/WindowStatusTexts.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Session/SessionState.h"
#include "Theme/AccessibilityAnnouncer.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

ActivityItem activity(const QString &title, std::optional<double> progress = std::nullopt)
{
    return {QUuid::createUuid(), title, progress, QDateTime::currentDateTimeUtc()};
}

GitTranscriptEntry entry(int index, qint32 exitCode = 0, QString stderrSnippet = {})
{
    GitTranscriptEntry e;
    e.id = QUuid::createUuid();
    e.arguments = {QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QString::number(index)};
    e.exitCode = exitCode;
    e.durationMs = 12.4;
    e.stderrSnippet = std::move(stderrSnippet);
    return e;
}

class Window : public test::StateFixture {};

TEST_F(Window, TitlesOfHomeAndServices)
{
    EXPECT_EQ(windowTitles(*state), (WindowTitles{QStringLiteral("Repositories"), QStringLiteral("0 repositories · 0 folders"),
                                                  QStringLiteral("Brindlemoor — Repositories")}));
    RepoBookmark bookmark;
    bookmark.path = QStringLiteral("/tmp/a");
    state->home().bookmarks = QList<RepoBookmark>{bookmark};
    RepoGroupFolder folder;
    folder.id = QStringLiteral("f");
    state->home().folders = QList<RepoGroupFolder>{folder};
    EXPECT_EQ(windowTitles(*state)->subtitle, QStringLiteral("1 repository · 1 folder"));

    state->appMode = AppViewMode::servicesHub;
    EXPECT_EQ(windowTitles(*state), (WindowTitles{QStringLiteral("Services"), QStringLiteral("0 Connected Accounts"),
                                                  QStringLiteral("Brindlemoor — Services")}));
    ServiceAccount account = ServiceAccount::make(QUuid::createUuid(), ServiceProviderKind::customServer,
                                                  QStringLiteral("git.example.com"), QStringLiteral("ann"), {},
                                                  QStringLiteral("Work"), CloneProtocolPreference::https, {});
    state->accounts().serviceAccounts = QList<ServiceAccount>{account};
    const WindowTitles first = *windowTitles(*state);
    EXPECT_EQ(first.title, account.effectiveTitle() + QStringLiteral(" (") + displayName(account.provider) + QLatin1Char(')'));
    EXPECT_EQ(first.subtitle, QStringLiteral("0 Repositories"));
    state->accounts().selectedServiceAccountId = QUuid::createUuid(); // matches no account
    EXPECT_EQ(windowTitles(*state)->title, QStringLiteral("Services"));
    EXPECT_EQ(windowTitles(*state)->subtitle, QStringLiteral("1 Connected Account"));
}

TEST_F(Window, WorkspaceTitlesFollowTheSection)
{
    auto repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    repository.git({QStringLiteral("checkout"), QStringLiteral("--detach")});
    repository.writeFile(QStringLiteral("a.txt"), "two\n");
    state = harness.started();
    state->appMode = AppViewMode::repositoryWorkspace;
    EXPECT_EQ(windowTitles(*state), std::nullopt); // no open repository: keep the previous texts
    test::showRepository(*state, repository.path());
    ASSERT_TRUE(test::refreshes(*state));
    state->session().totalCommitCount = 1;

    const QString folder = QFileInfo(repository.path()).fileName();
    struct Case {
        WorkspaceSection section;
        QString subtitle;
    };
    const QList<Case> cases{
        {WorkspaceSection::of(WorkspaceSection::Kind::workingCopy), QStringLiteral("Working Copy (DETACHED — 1 Changed File)")},
        {WorkspaceSection::history(), QStringLiteral("DETACHED (1 Commit)")},
        // The count is HEAD's, so another branch's history shows none.
        {WorkspaceSection::history(QStringLiteral("refs/heads/elsewhere")), QStringLiteral("elsewhere")},
        {WorkspaceSection::of(WorkspaceSection::Kind::reflog), QStringLiteral("Reflog")}, // not read yet: no count
        {WorkspaceSection::of(WorkspaceSection::Kind::branchesReview), QStringLiteral("Branches Review (0 to Clean Up)")},
        {WorkspaceSection::of(WorkspaceSection::Kind::settings), QStringLiteral("Repository Settings (DETACHED)")},
    };
    for (const Case &c : cases) {
        state->activeSection = c.section;
        EXPECT_EQ(windowTitles(*state), (WindowTitles{folder, c.subtitle, QStringLiteral("Brindlemoor — ") + folder}));
    }

    // A subtitle longer than the bar's room ends in "…" and is read whole.
    MainWindowController window(state.get());
    window.resize(760, 500);
    window.show();
    const QString subtitle = QStringLiteral("Working Copy (feature/a-branch-name-far-too-long-for-the-bar — 1 Changed File)");
    window.toolbar()->setTitles(folder, subtitle);
    QCoreApplication::processEvents();
    QLabel *shown = window.toolbar()->subtitleLabel();
    EXPECT_TRUE(shown->text().endsWith(QStringLiteral("…"))) << shown->text().toStdString();
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
    EXPECT_EQ(shown->accessibleDescription(), subtitle);
    EXPECT_EQ(shown->toolTip(), subtitle);
    EXPECT_EQ(window.toolbar()->titleLabel()->text(), folder);
}

// The state's git runs through a script that holds every `rev-list --count` until the test lets it go.
QString writeGitWithAHeldCount(const test::TemporaryDirectory &folder)
{
    const QByteArray release = folder.filePath(QStringLiteral("release")).toUtf8();
    // Held for at most 30 s, so a failed test leaves no git behind.
    return test::writeGitScript(folder, "#!/bin/sh\ncase \" $* \" in *\" rev-list \"*\" --count \"*)\n  n=0\n"
                                        "  while [ ! -e \"" + release
                                            + "\" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done ;;\n"
                                              "esac\nexec \"" + test::gitExecutablePath().toUtf8() + "\" \"$@\"\n");
}

TEST_F(Window, HeadersClaimNoCountBeforeItIsKnown)
{
    auto repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    repository.commitFile(QStringLiteral("a.txt"), "two\n", QStringLiteral("second"));
    const QString branch = repository.currentBranch();
    repository.createBranch(QStringLiteral("side"));
    repository.checkout(QStringLiteral("side"));
    repository.checkout(branch);
    const test::TemporaryDirectory folder(QStringLiteral("git"));
    state = harness.started();
    state->runner()->updateRuntimeConfiguration(writeGitWithAHeldCount(folder), std::nullopt, {});

    QStringList seen;
    const auto note = [&] {
        if (const std::optional<WindowTitles> titles = windowTitles(*state); titles && !seen.contains(titles->subtitle))
            seen.append(titles->subtitle);
    };
    for (TrackedObject *topic : std::initializer_list<TrackedObject *>{state.get(), &state->session(), &state->history()})
        QObject::connect(topic, &TrackedObject::changed, state.get(), note);
    state->session().openRepository(repository.path(), true, {});
    ASSERT_TRUE(test::eventually([&] { return state->session().status->has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(windowTitles(*state)->subtitle, branch);
    for (const QString &subtitle : seen) {
        EXPECT_FALSE(subtitle.contains(QStringLiteral("Commit"))) << subtitle.toStdString();
        EXPECT_FALSE(subtitle.contains(QStringLiteral("DETACHED"))) << subtitle.toStdString();
    }
    QFile(folder.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly);
    EXPECT_TRUE(test::eventually([&] { return windowTitles(*state)->subtitle == branch + QStringLiteral(" (2 Commits)"); }))
        << windowTitles(*state)->subtitle.toStdString();

    // The reflog's header counts what git's reflog holds, once it has been read.
    const qsizetype entries = repository.gitText({QStringLiteral("reflog"), QStringLiteral("--format=%H")})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .size();
    ASSERT_GE(entries, 4);
    state->selectSection(WorkspaceSection::of(WorkspaceSection::Kind::reflog));
    EXPECT_EQ(windowTitles(*state)->subtitle, QStringLiteral("Reflog"));
    const QString counted = QStringLiteral("Reflog (%1 Entries)").arg(entries);
    EXPECT_TRUE(test::eventually([&] { return windowTitles(*state)->subtitle == counted; }))
        << windowTitles(*state)->subtitle.toStdString();
}

TEST_F(Window, StatusLineIsRedactedAndAnnouncedOncePerText)
{
    state->lastError = QStringLiteral("fatal: could not read from https://ann:hunter2@example.com/r.git");
    const StatusLine line = statusLine(*state);
    EXPECT_TRUE(line.isError);
    EXPECT_TRUE(line.text.startsWith(QStringLiteral("Error: fatal:")));
    EXPECT_FALSE(line.text.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(activityBarContent(*state).label.contains(QStringLiteral("hunter2")));

    struct Case {
        const char *text;
        std::optional<AnnouncementPriority> priority;
    };
    const QList<Case> cases{
        {"Error: boom", AnnouncementPriority::high},     {"Push failed", AnnouncementPriority::high},
        {"Fetch succeeded", AnnouncementPriority::medium}, {"Undid Commit", AnnouncementPriority::medium},
        {"Undo failed: x", AnnouncementPriority::medium},  {"Fetch…", std::nullopt},
        {"Ready", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(statusAnnouncementPriority(QString::fromUtf8(c.text)), c.priority) << c.text;

    state->lastError = std::nullopt;
    AccessibilityAnnouncer::Recorder recorder;
    AccessibilityAnnouncer::setAssistiveTechnologyActiveOverride(1);
    const auto quiet = qScopeGuard([] { AccessibilityAnnouncer::setAssistiveTechnologyActiveOverride(-1); });
    MainWindowController window(state.get());
    state->statusMessage = QStringLiteral("Fetch succeeded");
    ASSERT_TRUE(test::eventually(
        [&] { return window.transcriptPane()->statusLabel()->text() == QStringLiteral("Fetch succeeded"); }));
    state->statusMessage = QStringLiteral("Push…");
    QCoreApplication::processEvents();
    state->statusMessage = QStringLiteral("Fetch succeeded");
    QCoreApplication::processEvents();
    state->statusMessage = QStringLiteral("Push failed");
    ASSERT_TRUE(test::eventually([&] { return recorder.announcements().size() >= 2; }));
    const auto &spoken = recorder.announcements();
    ASSERT_EQ(spoken.size(), 2); // the repeat and the running text were not spoken
    EXPECT_EQ(spoken[0], (AccessibilityAnnouncer::Announcement{QStringLiteral("Fetch succeeded"),
                                                               AnnouncementPriority::medium, &window}));
    EXPECT_EQ(spoken[1].priority, AnnouncementPriority::high);
    EXPECT_EQ(AccessibilityAnnouncer::liveRegion(&window)->text(), QStringLiteral("Push failed"));
}

TEST_F(Window, ActivityBarStatesAndClicks)
{
    state->appMode = AppViewMode::repositoryWorkspace;
    MainWindowController window(state.get());
    window.resize(1000, 700);
    window.show();
    ActivityBar &bar = *window.sidebarActivityBar();
    const auto settle = [] {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    };

    settle();
    EXPECT_FALSE(bar.isVisible());
    state->activeActivities = QList<ActivityItem>{activity(QStringLiteral("Fetch")), activity(QStringLiteral("Pull")),
                                                  activity(QStringLiteral("Push"))};
    state->lastError = QStringLiteral("boom");
    settle();
    EXPECT_EQ(bar.content().kind, ActivityBarContent::Kind::activity);
    EXPECT_EQ(bar.height(), 38);
    EXPECT_EQ(bar.label()->accessibleName(), QStringLiteral("Push"));
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("+2"));
    EXPECT_EQ(bar.toolTip(), QStringLiteral("Fetch\nPull\nPush\nClick to toggle Git Command Log"));
    EXPECT_EQ(bar.progress()->maximum(), 0); // indeterminate
    EXPECT_EQ(window.transcriptPane()->statusLabel()->text(), QStringLiteral("Error: boom"));

    state->activeActivities = QList<ActivityItem>{activity(QStringLiteral("Clone"), 0.5)};
    settle();
    EXPECT_FALSE(bar.countLabel()->isVisible());
    EXPECT_EQ(bar.progress()->maximum(), 1000);
    EXPECT_EQ(bar.progress()->value(), 500);

    state->activeActivities = QList<ActivityItem>{};
    settle();
    EXPECT_EQ(bar.content().kind, ActivityBarContent::Kind::error);
    EXPECT_EQ(bar.height(), 26);
    ASSERT_TRUE(bar.dismissButton()->isVisible());

    // A click elsewhere on the bar toggles the log; the dismiss button only clears the error.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_TRUE(state->isTranscriptVisible.get());
    QTest::mouseClick(bar.dismissButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(state->lastError.get(), std::nullopt);
    EXPECT_TRUE(state->isTranscriptVisible.get());

    state->transientStatusMessage = QStringLiteral("Fetch succeeded");
    settle();
    EXPECT_EQ(bar.content().kind, ActivityBarContent::Kind::completion);
    EXPECT_FALSE(bar.dismissButton()->isVisible());
    state->transientStatusMessage = std::nullopt;
    settle();
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(bar.height(), 0);
}

TEST_F(Window, TranscriptFollowsTheNewestAndOpensAtItsHeight)
{
    EXPECT_EQ(TranscriptListModel::rowText(entry(1)), QStringLiteral("● [12ms] git status --porcelain=v2 1"));
    EXPECT_EQ(TranscriptListModel::rowText(entry(2, 128, QStringLiteral("fatal: no"))),
              QStringLiteral("✕ [12ms] git status --porcelain=v2 2  — fatal: no"));

    MainWindowController window(state.get());
    window.resize(900, 560);
    window.show();
    QCoreApplication::processEvents();
    QSplitter &root = *window.rootVerticalSplit();
    EXPECT_FALSE(window.transcriptPane()->isVisible());

    window.run(CommandId::toggleTranscript);
    EXPECT_TRUE(state->isTranscriptVisible.get());
    EXPECT_TRUE(window.transcriptPane()->isVisible());
    const int height = root.height();
    EXPECT_NEAR(root.sizes().first(), qMax(height - 170, 240), 2);

    QList<GitTranscriptEntry> entries;
    for (int index = 0; index < 401; ++index)
        entries.append(entry(index));
    state->transcriptEntries = entries;
    QCoreApplication::processEvents(); // the window renders what changed
    QTableView &table = *window.transcriptPane()->table();
    EXPECT_EQ(table.model()->rowCount(), 401);
    table.verticalScrollBar()->setValue(0); // the user scrolls up; a new command scrolls back down
    entries.append(entry(401, 1));
    state->transcriptEntries = entries;
    QCoreApplication::processEvents(); // the window renders what changed
    QCoreApplication::processEvents();
    const QRect last = table.visualRect(table.model()->index(401, 0));
    EXPECT_TRUE(table.viewport()->rect().contains(last.center()));

    window.run(CommandId::toggleTranscript);
    EXPECT_FALSE(state->isTranscriptVisible.get());
    EXPECT_FALSE(window.transcriptPane()->isVisible());

    window.transcriptPane()->clearButton()->click();
    EXPECT_EQ(table.model()->rowCount(), 0);
    EXPECT_TRUE(state->transcriptEntries.get().isEmpty());
    EXPECT_EQ(window.transcriptPane()->exportButton()->accessibleName(), QStringLiteral("Export Redacted Transcript"));
}

TEST_F(Window, EachScreenIsBuiltOnceAndKept)
{
    const HostedScreen stashes = HostedScreen::of(WorkspaceSection::Kind::stashes);
    QList<HostedScreen> asked;
    MainWindowController window(state.get());
    window.setScreenFactory([&](const HostedScreen &screen, AppState &, std::shared_ptr<Confirmer>, QWidget *parent) -> QWidget * {
        asked.append(screen);
        return new QLabel(screen == stashes ? QStringLiteral("stash screen") : QStringLiteral("other"), parent);
    });
    state->appMode = AppViewMode::repositoryWorkspace;
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::stashes);
    ASSERT_TRUE(test::eventually([&] { return asked.contains(stashes); }));
    EXPECT_EQ(qobject_cast<QLabel *>(window.workspaceDetailHost()->currentWidget())->text(), QStringLiteral("stash screen"));
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::reflog);
    ASSERT_TRUE(test::eventually([&] { return asked.contains(HostedScreen::of(WorkspaceSection::Kind::reflog)); }));
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::stashes);
    ASSERT_TRUE(test::eventually([&] {
        return qobject_cast<QLabel *>(window.workspaceDetailHost()->currentWidget())->text() == QStringLiteral("stash screen");
    }));
    EXPECT_EQ(asked.count(stashes), 1); // built once, kept for the window's life
}

TEST_F(Window, OneSheetAtATime)
{
    MainWindowController window(state.get());
    window.show();
    state->history().requestFileHistory(QStringLiteral("src/a.txt"), std::nullopt);
    QPointer<QDialog> first = window.sheets()->activeSheet();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("File History of src/a.txt"));
    state->history().requestBlame(QStringLiteral("src/a.txt"), QStringLiteral("0123456789abcdef"));
    ASSERT_TRUE(window.sheets()->activeSheet());
    EXPECT_EQ(window.sheets()->activeSheet()->windowTitle(), QStringLiteral("Blame of src/a.txt at 0123456"));
    EXPECT_TRUE(test::eventually([&] { return first.isNull(); })); // the first sheet ended and went away
}

TEST_F(Window, SidebarWidthsAreKeptPerWindow)
{
    MainWindowController first(state.get());
    auto secondState = harness.make();
    MainWindowController second(secondState.get());
    for (MainWindowController *window : {&first, &second}) {
        window->resize(1100, 700);
        window->show();
        window->mainContentHost()->setCurrentWidget(window->workspaceHorizontalSplit());
    }
    QCoreApplication::processEvents();

    // Expanding a sidebar that never collapsed gives the default width; the sidebar cannot leave its range.
    first.workspaceHorizontalSplit()->setSizes({100, 1000});
    EXPECT_EQ(first.sidebarContainer()->width(), MainWindowController::minimumSidebarWidth);
    second.workspaceHorizontalSplit()->setSizes({300, 800});
    QCoreApplication::processEvents();

    first.sidebarOutline()->setFocus();
    first.run(CommandId::toggleSidebar);
    second.run(CommandId::toggleSidebar);
    EXPECT_TRUE(first.isWorkspaceSidebarCollapsed());
    EXPECT_FALSE(first.sidebarOutline()->hasFocus());
    first.run(CommandId::toggleSidebar);
    second.run(CommandId::toggleSidebar);
    QCoreApplication::processEvents();
    EXPECT_FALSE(first.isWorkspaceSidebarCollapsed());
    EXPECT_EQ(first.sidebarContainer()->width(), 200);
    EXPECT_EQ(second.sidebarContainer()->width(), 300);
}

TEST_F(Window, SplitsStartAtTheirFirstPositionsUnlessSaved)
{
    auto repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    repository.writeFile(QStringLiteral("a.txt"), "two\n");
    state = harness.started();
    const auto dividerOf = [](QSplitter *split) { return split ? split->sizes().value(0) : -1; };
    const auto hostedSplit = [](MainWindowController &window, const char *name) {
        return window.workspaceDetailHost()->findChild<QSplitter *>(QString::fromLatin1(name));
    };
    {
        // A window that opens on the home places its splits when it first shows a repository.
        MainWindowController window(state.get());
        window.resize(1440, 900);
        window.show();
        QCoreApplication::processEvents();
        test::showRepository(*state, repository.path());
        EXPECT_TRUE(test::eventually([&] { return dividerOf(window.workspaceHorizontalSplit()) == 235; }))
            << dividerOf(window.workspaceHorizontalSplit());
        EXPECT_TRUE(test::eventually([&] { return dividerOf(hostedSplit(window, "BrindlemoorHistorySplit")) == 440; }))
            << dividerOf(hostedSplit(window, "BrindlemoorHistorySplit"));
        state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
        EXPECT_TRUE(test::eventually([&] { return dividerOf(hostedSplit(window, "BrindlemoorWorkingCopySplit")) == 380; }))
            << dividerOf(hostedSplit(window, "BrindlemoorWorkingCopySplit"));

        // Placed once: showing the repository again leaves a moved divider where it is.
        window.workspaceHorizontalSplit()->setSizes({300, 1139});
        state->showRepositoriesHome();
        QCoreApplication::processEvents();
        test::showRepository(*state, repository.path());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(dividerOf(window.workspaceHorizontalSplit()), 300);
        UserDefaults defaults = state->userDefaults();
        defaults.setValue(QStringLiteral("BrindlemoorWorkspaceSplit"), window.workspaceHorizontalSplit()->saveState());
    }
    // A saved divider wins over the first position.
    MainWindowController window(state.get());
    window.resize(1440, 900);
    window.show();
    EXPECT_TRUE(test::eventually([&] { return dividerOf(hostedSplit(window, "BrindlemoorWorkingCopySplit")) == 380; }));
    EXPECT_EQ(dividerOf(window.workspaceHorizontalSplit()), 300);

    // In a narrow window the file list keeps its minimum, which wins over the room the diff asks for.
    MainWindowController narrow(state.get());
    narrow.resize(900, 700);
    narrow.show();
    EXPECT_TRUE(test::eventually([&] { return dividerOf(hostedSplit(narrow, "BrindlemoorWorkingCopySplit")) == 280; }))
        << dividerOf(hostedSplit(narrow, "BrindlemoorWorkingCopySplit"));
}

TEST_F(Window, SelectingACommitWithALongFileNameKeepsThePaneWidths)
{
    auto repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    repository.commitFile(QStringLiteral("src/") + QString(160, QLatin1Char('n')) + QStringLiteral(".txt"), "long\n",
                          QStringLiteral("second"));
    state = harness.started();
    MainWindowController window(state.get());
    window.resize(1440, 900);
    window.show();
    test::showRepository(*state, repository.path());
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(test::eventually([&] { return !state->history().historyRows->isEmpty() && !state->history().isLoadingHistoryPage.get(); }));
    auto *history = window.workspaceDetailHost()->findChild<QSplitter *>(QStringLiteral("BrindlemoorHistorySplit"));
    ASSERT_TRUE(history);
    ASSERT_TRUE(test::eventually([&] { return history->sizes().value(0) == MainWindowController::firstHistoryDividerPosition; }));
    const QList<int> workspace = window.workspaceHorizontalSplit()->sizes();
    const QList<int> columns = history->sizes();

    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->history().selectCommit(state->history().historyRows->first(), std::move(done)); }));
    // The first page selects its first commit itself; that load may overtake this one, so wait for
    // whichever publishes the detail.
    ASSERT_TRUE(test::eventually([&] { return state->history().selectedCommitDetail->has_value(); }));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(window.workspaceHorizontalSplit()->sizes(), workspace);
    EXPECT_EQ(history->sizes(), columns);
}

TEST_F(Window, PreferencesReachTheHostedViewsAtOnce)
{
    auto repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    state = harness.started();
    MainWindowController window(state.get());
    test::showRepository(*state, repository.path());
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
    QCoreApplication::processEvents();
    auto *workingCopy = window.workspaceDetailHost()->findChild<WorkingCopyScreen *>();
    ASSERT_TRUE(workingCopy);
    const struct {
        WorkingCopyFontSize size;
        int rowHeight;
        qint64 tabWidth;
    } cases[] = {{WorkingCopyFontSize::large, 30, 8}, {WorkingCopyFontSize::small, 22, 2}, {WorkingCopyFontSize::medium, 26, 4}};
    for (const auto &c : cases) {
        state->updatePreferences([&](AppPreferences &preferences) {
            preferences.workingCopyFontSize = c.size;
            preferences.tabWidth = c.tabWidth;
        });
        // No turn of the event loop in between: the window applies them as they change.
        EXPECT_EQ(workingCopy->table()->view()->verticalHeader()->defaultSectionSize(), c.rowHeight);
        EXPECT_EQ(workingCopy->diffPane()->diffView()->tabWidth(), c.tabWidth);
    }
}

TEST_F(Window, CommandOutcomesAreSpokenEachTime)
{
    AccessibilityAnnouncer::Recorder recorder;
    MainWindowController window(state.get());
    const test::TemporaryDirectory folder;
    window.commands().setSaveChooser([&](const SaveRequest &, std::function<void(const QString &)> chosen) {
        chosen(folder.filePath(QStringLiteral("transcript.txt")));
    });
    window.run(CommandId::exportTranscript);
    window.run(CommandId::exportTranscript);
    window.run(CommandId::copyTranscript);
    window.run(CommandId::copyTranscript);
    QStringList spoken;
    for (const AccessibilityAnnouncer::Announcement &announcement : recorder.announcements())
        spoken.append(announcement.text);
    EXPECT_EQ(spoken, (QStringList{QStringLiteral("Transcript exported"), QStringLiteral("Transcript exported"),
                                   QStringLiteral("Copied 0 Git commands to the clipboard"),
                                   QStringLiteral("Copied 0 Git commands to the clipboard")}));
}

TEST_F(Window, DrawingsAndTheCommandLogFollowTheAppearance)
{
    MainWindowController window(state.get());
    window.resize(1200, 800);
    window.show();
    const auto lightness = [](const QIcon &icon) {
        // The lightness of the drawing's most opaque pixel.
        const QImage image = icon.pixmap(16, 16).toImage();
        QColor densest(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > densest.alpha())
                    densest = pixel;
        return densest.lightnessF();
    };
    const auto restore = qScopeGuard([] { test::applyScreenAppearance(test::ScreenAppearance::light); });
    for (const bool dark : {true, false}) {
        test::applyScreenAppearance(dark ? test::ScreenAppearance::dark : test::ScreenAppearance::light);
        QCoreApplication::processEvents();
        for (const char *name : {"fetch", "home", "refresh"}) {
            const double drawn = lightness(window.toolbar()->button(QString::fromLatin1(name))->icon());
            EXPECT_EQ(drawn > 0.5, dark) << name << " " << drawn;
        }
        EXPECT_EQ(lightness(window.sidebarCleanupButton()->icon()) > 0.4, dark);
        QTableView *log = window.transcriptPane()->table();
        EXPECT_EQ(log->viewport()->palette().color(log->viewport()->backgroundRole()).lightnessF() < 0.5, dark);
    }
}

// At the narrowest the history split lets it be, the inspector's details scroll beside a long
// message and every copy button stays inside the details' view.
TEST_F(Window, TheNarrowestInspectorKeepsItsCopyButtonsInView)
{
    auto repository = test::TestRepository::init();
    QString message = QStringLiteral("first\n");
    for (int line = 0; line < 30; ++line)
        message += QStringLiteral("\nA line of the message body, number %1.").arg(line);
    repository.commitFile(QStringLiteral("a.txt"), "one\n", message);
    state = harness.started();
    MainWindowController window(state.get());
    window.resize(1040, 660);
    window.show();
    test::showRepository(*state, repository.path());
    ASSERT_TRUE(test::refreshes(*state));
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(test::eventually([&] { return window.findChild<CommitInspectorView *>() != nullptr; }));
    ASSERT_TRUE(test::eventually([&] { return state->history().selectedCommitDetail->has_value(); }));
    window.findChild<HistoryScreen *>()->split()->setSizes({5000, 1});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();

    const auto *inspector = window.findChild<CommitInspectorView *>();
    int checked = 0;
    for (const QToolButton *copy : inspector->findChildren<QToolButton *>()) {
        if (!copy->objectName().startsWith(QStringLiteral("copy:")) || !copy->isVisibleTo(inspector))
            continue;
        const QWidget *view = copy->parentWidget();
        while (view && !qobject_cast<const QAbstractScrollArea *>(view->parentWidget()))
            view = view->parentWidget();
        ASSERT_NE(view, nullptr) << qPrintable(copy->objectName());
        const QRect at(copy->mapTo(view, QPoint(0, 0)), copy->size());
        EXPECT_LE(at.right(), view->rect().right()) << qPrintable(copy->objectName());
        // Nor does anything else of the details run past the view's edge.
        if (const auto *area = qobject_cast<const QScrollArea *>(view->parentWidget()); area && area->widget()) {
            EXPECT_LE(area->widget()->width(), view->width()) << qPrintable(copy->objectName());
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(Window, ScreensInEachMode)
{
    auto repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    repository.createBranch(QStringLiteral("feature/long-branch-name-that-must-be-cut-in-the-sidebar"));
    repository.writeFile(QStringLiteral("a.txt"), "two\n");
    state = harness.started();
    MainWindowController window(state.get());
    EXPECT_NE(qobject_cast<RepositoriesHomeView *>(window.mainContentHost()->currentWidget()), nullptr);
    test::saveScreens(window, QStringLiteral("main-window-home"), QSize(1440, 900));

    test::showRepository(*state, repository.path());
    ASSERT_TRUE(test::refreshes(*state));
    QCoreApplication::processEvents(); // the window renders what changed
    ASSERT_TRUE(test::eventually([&] { return window.mainContentHost()->currentWidget() == window.workspaceHorizontalSplit(); }));
    EXPECT_EQ(window.workspaceDetailHost()->currentWidget()->objectName(), QStringLiteral("historyScreen"));
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(test::eventually([&] { return !state->history().historyRows->isEmpty() && !state->history().isLoadingHistoryPage.get(); }));
    // The inspector follows the first rows, and shows the first commit and its file once git has read them.
    ASSERT_TRUE(test::eventually([&] { return window.findChild<CommitInspectorView *>() != nullptr; }));
    ASSERT_TRUE(test::eventually([&] {
        return state->history().selectedCommitDetail->has_value() && state->history().selectedCommitFileDiff->has_value();
    }));
    state->lastError = QStringLiteral("Push failed: the remote rejected the update");
    state->transcriptEntries = QList<GitTranscriptEntry>{entry(1), entry(2, 1, QStringLiteral("fatal: no")), entry(3)};
    QCoreApplication::processEvents(); // the window renders what changed
    window.run(CommandId::toggleTranscript);
    QCoreApplication::processEvents();
    test::saveScreens(window, QStringLiteral("main-window-history"), QSize(1440, 900));
    test::saveScreens(window, QStringLiteral("main-window-history"), QSize(800, 520));

    window.run(CommandId::toggleTranscript);
    state->lastError = std::nullopt;
    window.sidebarOutline()->setCurrentIndex(window.sidebarOutline()->sidebarModel().indexOf(QStringLiteral("ws:wc")));
    EXPECT_EQ(state->activeSection.get(), WorkspaceSection::of(WorkspaceSection::Kind::workingCopy));
    EXPECT_EQ(window.workspaceDetailHost()->currentWidget()->objectName(), QStringLiteral("workingCopyScreen"));
    QCoreApplication::processEvents();
    test::saveScreens(window, QStringLiteral("main-window-working-copy"), QSize(1440, 900));
    test::saveScreens(window, QStringLiteral("main-window-working-copy"), QSize(800, 520));
}

} // namespace
} // namespace brindlemoor
