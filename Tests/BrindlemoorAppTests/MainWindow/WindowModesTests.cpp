// The window across its modes and sections: which container shows, what the search field offers and
// where its text goes, the repository items of the toolbar, the history header, back and forward,
// the operation banners over a stopped rebase, and the commands that stage, open a terminal, start
// a repository through its sheets, send feedback and export diagnostics and the transcript.

#include "Commands/CommandRegistry.h"
#include "Commands/RepositoryCommands.h"
#include "Sheets/FeedbackSheet.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/OperationBanner.h"
#include "Commands/SheetPresenter.h"
#include "Sheets/AddWorktreeSheet.h"
#include "Sheets/CloneRepositorySheet.h"
#include "Sheets/CreateRepositorySheet.h"
#include "MainWindow/WindowToolbar.h"
#include "State/WindowActions.h"
#include "Support/OneShotEvent.h"

#include "MainWindow/WindowModes.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Home/RepositoryFolders.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Diagnostics/FeedbackConfiguration.h"
#include "Diff/DiffParser.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"
#include "State/Stash/StashState.h"

#include "FakeExecutable.h"
#include "ScreenCapture.h"
#include "Support/TemporaryDirectory.h"
#include "TestRepository.h"

#include <QClipboard>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>

namespace brindlemoor {
namespace {

using test::eventually;
using Kind = WorkspaceSection::Kind;

class Modes : public test::WindowFixture {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "one\ntwo\nthree\n", QStringLiteral("first"));
        state = harness.started();
    }
    void open(const test::TestRepository &repo)
    {
        test::showRepository(*state, repo.path());
        refresh();
    }
    void makeWindow()
    {
        window = std::make_unique<MainWindowController>(state.get());
        window->commands().setConfirmer(harness.confirmer);
        QCoreApplication::processEvents();
    }
    bool actionEnded(const QString &title)
    {
        return eventually([&] {
            return state->statusMessage.get().startsWith(title + QLatin1Char(' ')) && state->activeActivities.get().isEmpty();
        });
    }
};

TEST_F(Modes, ContainersSearchFieldAndToolbarFollowModeAndSection)
{
    open(repository);
    makeWindow();
    WindowToolbar &toolbar = *window->toolbar();
    QLineEdit &search = *toolbar.searchField();
    state->home().repoSearchQuery = QStringLiteral("home query");
    state->stash().stashFilterQuery = QStringLiteral("stash query");
    struct Case {
        AppViewMode mode;
        WorkspaceSection section;
        bool searchEnabled;
        const char *placeholder;
        const char *shownText;
        // The query the field's text goes to; none where typing changes nothing.
        std::function<QString()> query;
    };
    const auto none = std::function<QString()>();
    const QList<Case> cases{
        {AppViewMode::repositoriesHome, WorkspaceSection::history(), true, "Search for Repositories", "home query",
         [&] { return state->home().repoSearchQuery.get(); }},
        {AppViewMode::servicesHub, WorkspaceSection::history(), true, "Search Remote Repositories", "",
         [&] { return state->accounts().serviceRepoSearchQuery.get(); }},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::history(), true, "Search Message (author: path: code:)", "",
         [&] { return state->history().historySearchQuery.get(); }},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(Kind::workingCopy), true, "Filter Changed Files", "",
         [&] { return state->workingCopy().workingCopyFilterQuery.get(); }},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(Kind::stashes), true, "Filter Stashes", "stash query",
         [&] { return state->stash().stashFilterQuery.get(); }},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(Kind::pullRequests), false, "Pull Requests", "", none},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(Kind::branchesReview), false, "Branches Review", "", none},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(Kind::worktrees), false, "Worktrees", "", none},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(Kind::hooks), false, "Git Hooks", "", none},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(Kind::reflog), false, "Reflog", "", none},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(Kind::settings), false, "Settings", "", none},
    };
    for (const Case &c : cases) {
        const QString placeholder = QString::fromUtf8(c.placeholder);
        state->appMode = c.mode;
        state->activeSection = c.section;
        ASSERT_TRUE(eventually([&] { return search.placeholderText() == placeholder; })) << c.placeholder;
        const bool workspace = c.mode == AppViewMode::repositoryWorkspace;
        EXPECT_EQ(window->mainContentHost()->currentWidget() == static_cast<QWidget *>(window->workspaceHorizontalSplit()), workspace);
        EXPECT_EQ(search.isEnabled(), c.searchEnabled) << c.placeholder;
        EXPECT_EQ(search.text(), QString::fromUtf8(c.shownText)) << c.placeholder;
        for (QAction *item : toolbar.repoOnlyItems())
            EXPECT_EQ(item->isVisible(), workspace) << c.placeholder;
        // (Save Stash also needs changes to stash.)
        for (const char *name : {"fetch", "pull", "push"})
            EXPECT_EQ(toolbar.button(QString::fromLatin1(name))->isEnabled(), workspace) << name;
        // Only the hub and the home select their segment; a repository selects neither.
        EXPECT_EQ(toolbar.button(QStringLiteral("services"))->isChecked(), c.mode == AppViewMode::servicesHub);
        EXPECT_EQ(toolbar.button(QStringLiteral("home"))->isChecked(), c.mode == AppViewMode::repositoriesHome);

        const QString before = state->history().historySearchQuery.get() + state->workingCopy().workingCopyFilterQuery.get() +
                               state->stash().stashFilterQuery.get() + state->home().repoSearchQuery.get();
        toolbar.searchFieldChanged(QStringLiteral("typed"));
        if (c.query)
            EXPECT_EQ(c.query(), QStringLiteral("typed")) << c.placeholder;
        else
            EXPECT_EQ(state->history().historySearchQuery.get() + state->workingCopy().workingCopyFilterQuery.get() +
                          state->stash().stashFilterQuery.get() + state->home().repoSearchQuery.get(),
                      before)
                << c.placeholder;
        toolbar.searchFieldChanged(QString::fromUtf8(c.shownText));
    }
    // The history's placeholder follows its search scope.
    state->activeSection = WorkspaceSection::history();
    state->history().historySearchScope = HistorySearchScope::path;
    ASSERT_TRUE(eventually([&] { return search.placeholderText() == QStringLiteral("Search File Path (globs allowed)"); }));
}

TEST_F(Modes, EmptySearchFieldGivesUpTheFocusOnlyWhenThePresentationChanges)
{
    repository.createBranch(QStringLiteral("feature"));
    open(repository);
    makeWindow();
    window->resize(1440, 900);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit &search = *window->toolbar()->searchField();
    state->activeSection = WorkspaceSection::history(QStringLiteral("refs/heads/feature"));
    ASSERT_TRUE(eventually([&] { return window->lastPresentedSectionKey() == QStringLiteral("workspace:history refs/heads/feature"); }));

    search.setFocus();
    ASSERT_TRUE(eventually([&] { return search.hasFocus(); }));
    state->activeSection = WorkspaceSection::history(QStringLiteral("refs/heads/feature"));
    state->statusMessage = QStringLiteral("something else changed");
    ASSERT_TRUE(eventually([&] { return window->toolbar()->titleLabel()->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(search.hasFocus()); // the same section again keeps it

    state->activeSection = WorkspaceSection::history(QStringLiteral("refs/heads/") + repository.currentBranch());
    EXPECT_TRUE(eventually([&] { return !search.hasFocus(); }));

    // A search field with text keeps the focus.
    search.setFocus();
    search.setText(QStringLiteral("fix"));
    state->activeSection = WorkspaceSection::of(Kind::workingCopy);
    ASSERT_TRUE(eventually([&] { return window->lastPresentedSectionKey() == QStringLiteral("workspace:working-copy"); }));
    EXPECT_TRUE(search.hasFocus());
}

TEST_F(Modes, HistoryHeaderAndFeedbackViewNames)
{
    state->appMode = AppViewMode::repositoryWorkspace;
    state->activeSection = WorkspaceSection::history();
    EXPECT_EQ(historyHeaderText(*state), QStringLiteral("HEAD")); // no status yet

    BranchInfo tracked;
    tracked.name = QStringLiteral("main");
    tracked.fullRefName = QStringLiteral("refs/heads/main");
    tracked.upstreamName = QStringLiteral("origin/main");
    BranchInfo local;
    local.name = QStringLiteral("topic");
    local.fullRefName = QStringLiteral("refs/heads/topic");
    state->session().branches = QList<BranchInfo>{tracked, local};
    RepositoryStatusSnapshot status;
    status.branchName = QStringLiteral("main");
    status.upstreamName = QStringLiteral("origin/main");
    state->session().status = status;
    EXPECT_EQ(historyHeaderText(*state), QStringLiteral("main > origin/main"));
    state->history().historyAllBranches = true;
    EXPECT_EQ(historyHeaderText(*state), QStringLiteral("All Branches & Refs"));
    state->activeSection = WorkspaceSection::history(QStringLiteral("refs/heads/topic"));
    EXPECT_EQ(historyHeaderText(*state), QStringLiteral("topic"));
    // A tag of the same name as a branch is not given the branch's upstream.
    state->activeSection = WorkspaceSection::history(QStringLiteral("refs/tags/main"));
    EXPECT_EQ(historyHeaderText(*state), QStringLiteral("main"));

    EXPECT_EQ(feedbackViewName(*state), QStringLiteral("workspace.history")); // no branch name in it
    state->activeSection = WorkspaceSection::of(Kind::branchesReview);
    EXPECT_EQ(feedbackViewName(*state), QStringLiteral("workspace.branches-review"));
    state->appMode = AppViewMode::repositoriesHome;
    EXPECT_EQ(feedbackViewName(*state), QStringLiteral("repositories-home"));
    EXPECT_EQ(makeDiagnosticsEnvironment(*state).currentView, QStringLiteral("repositories-home"));
    EXPECT_EQ(makeDiagnosticsEnvironment(*state).language, QStringLiteral("en"));
}

TEST_F(Modes, BackAndForwardBetweenRepositoriesAndTheHome)
{
    auto second = test::TestRepository::init();
    second.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("b"));
    open(repository);
    makeWindow();
    const auto shownRoot = [&] { return openWorktreeRoot(*state).value_or(QString()); };
    const auto same = [](const QString &a, const QString &b) { return SessionState::isSameFolder(a, b); };
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->session().openRepository(second.path(), true, std::move(done)); }));
    ASSERT_TRUE(same(shownRoot(), second.path()));
    EXPECT_TRUE(CommandRegistry::enabled(CommandId::navigateBack, *state));
    EXPECT_FALSE(CommandRegistry::enabled(CommandId::navigateForward, *state));

    window->toolbar()->button(QStringLiteral("back"))->click();
    ASSERT_TRUE(eventually([&] { return same(shownRoot(), repository.path()); }));
    ASSERT_TRUE(eventually([&] { return window->toolbar()->button(QStringLiteral("forward"))->isEnabled(); }));
    window->run(CommandId::navigateForward);
    ASSERT_TRUE(eventually([&] { return same(shownRoot(), second.path()); }));
    window->run(CommandId::navigateBack);
    ASSERT_TRUE(eventually([&] { return same(shownRoot(), repository.path()); }));
    // With nothing further back, back leaves the repository for the home.
    window->run(CommandId::navigateBack);
    ASSERT_TRUE(eventually([&] { return state->appMode.get() == AppViewMode::repositoriesHome; }));
    EXPECT_EQ(window->mainContentHost()->currentWidget() == static_cast<QWidget *>(window->workspaceHorizontalSplit()), false);
}

TEST_F(Modes, OperationBannersShowOverTheirSectionsWhileARebaseIsStopped)
{
    const QString upstream = repository.makeDivergingBranches(QStringLiteral("c.txt"));
    open(repository);
    makeWindow();
    window->resize(1100, 700);
    window->show();
    OperationBanner &history = *window->historyOperationBanner();
    OperationBanner &workingCopy = *window->workingCopyOperationBanner();
    EXPECT_FALSE(history.isVisible());

    EXPECT_NE(repository.gitAtNextDate({QStringLiteral("rebase"), upstream}).exitCode, 0);
    refresh();
    ASSERT_TRUE(eventually([&] { return history.isVisible(); }));
    EXPECT_FALSE(workingCopy.isVisible());
    EXPECT_TRUE(history.titleText().endsWith(QStringLiteral(" in progress"))) << history.titleText().toStdString();
    EXPECT_TRUE(history.shownDetailText().startsWith(QStringLiteral("1 conflicted file — resolve, then Continue. Applying ")));
    EXPECT_FALSE(history.continueButton()->isEnabled());
    EXPECT_TRUE(history.skipButton()->isVisibleTo(&history));

    state->activeSection = WorkspaceSection::of(Kind::workingCopy);
    ASSERT_TRUE(eventually([&] { return workingCopy.isVisible() && !history.isVisible(); }));
    state->activeSection = WorkspaceSection::of(Kind::reflog);
    ASSERT_TRUE(eventually([&] { return !workingCopy.isVisible(); }));
    state->activeSection = WorkspaceSection::history();

    // Resolved: Continue is offered; the banner's Abort asks first and then ends the rebase.
    repository.writeFile(QStringLiteral("c.txt"), "resolved\n");
    repository.git({QStringLiteral("add"), QStringLiteral("c.txt")});
    refresh();
    ASSERT_TRUE(eventually([&] { return history.continueButton()->isEnabled(); }));
    EXPECT_TRUE(history.shownDetailText().startsWith(QStringLiteral("No conflicts left — Continue to proceed.")));
    harness.confirmer->answers = {0};
    history.abortButton()->click();
    ASSERT_EQ(harness.confirmer->alerts.last().message, QStringLiteral("Abort the Rebase?"));
    ASSERT_TRUE(actionEnded(QStringLiteral("Abort Rebase")));
    refresh();
    EXPECT_TRUE(eventually([&] { return !history.isVisible(); }));

    RepositoryOperationState merge;
    merge.kind = RepositoryOperationKind::merge;
    EXPECT_EQ(OperationBanner::detailText(merge, 3), QStringLiteral("3 conflicted files — resolve, then Continue."));
    merge.currentCommitOID = QStringLiteral("0123456789abcdef");
    EXPECT_EQ(OperationBanner::detailText(merge, 0),
              QStringLiteral("No conflicts left — Continue to proceed. Applying 01234567."));
}

TEST_F(Modes, StagingCommandsAndStageLinesRefusals)
{
    open(repository);
    makeWindow();
    repository.writeFile(QStringLiteral("a.txt"), "one\nTWO\nthree\nfour\n");
    refresh();
    window->run(CommandId::stageAll);
    ASSERT_TRUE(actionEnded(QStringLiteral("Stage All")));
    EXPECT_EQ(repository.gitText({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
              QStringLiteral("a.txt"));
    WindowActions::unstageAll(*state);
    ASSERT_TRUE(actionEnded(QStringLiteral("Unstage All")));
    EXPECT_EQ(repository.gitText({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
              QString());

    // One added line of the unstaged diff goes to the index alone.
    const DiffDocument diff = DiffParser::parse(repository.git({QStringLiteral("diff"), QStringLiteral("a.txt")}));
    qint64 added = -1;
    for (qint64 i = 0; i < diff.lineCount(); ++i)
        if (diff.lines[i].kind == DiffLineKind::addition && diff.text(i) == QStringLiteral("+four"))
            added = i;
    ASSERT_GE(added, 0);
    WorkingTreeEntry entry;
    entry.path = QStringLiteral("a.txt");
    entry.worktreeStatus = FileStatusCode::modified;
    state->workingCopy().currentDiff = diff;
    state->workingCopy().selectedEntry = entry;
    state->workingCopy().selectedEntryIsStaged = false;
    state->workingCopy().currentDiffAllowsPatching = true;

    struct Refusal {
        const char *why;
        std::function<void()> arrange;
        std::optional<qint64> hunk;
        DiffLineSet lines;
    };
    WorkingTreeEntry conflicted = entry;
    conflicted.isConflicted = true;
    const QList<Refusal> refusals{
        {"no lines", [] {}, 0, {}},
        {"no hunk", [] {}, std::nullopt, {added}},
        {"not patchable", [&] { state->workingCopy().currentDiffAllowsPatching = false; }, 0, {added}},
        {"conflicted entry", [&] { state->workingCopy().selectedEntry = conflicted; }, 0, {added}},
    };
    for (const Refusal &refusal : refusals) {
        refusal.arrange();
        EXPECT_FALSE(state->workingCopy().canStageLines(refusal.hunk, refusal.lines)) << refusal.why;
        if (refusal.hunk) {
            std::optional<ActionOutcome> outcome;
            state->workingCopy().stageOrUnstageLines(*refusal.hunk, refusal.lines,
                                                     [&](const ActionOutcome &o) { outcome = o; });
            ASSERT_TRUE(outcome.has_value()) << refusal.why;
            EXPECT_EQ(outcome->kind, ActionOutcome::Kind::skipped) << refusal.why;
        }
        state->workingCopy().currentDiffAllowsPatching = true;
        state->workingCopy().selectedEntry = entry;
    }

    bool finished = false;
    ASSERT_TRUE(state->workingCopy().canStageLines(0, {added}));
    state->workingCopy().stageOrUnstageLines(0, {added}, [&](const ActionOutcome &) { finished = true; });
    ASSERT_TRUE(eventually([&] { return finished; }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stage Lines succeeded"));
    EXPECT_EQ(repository.gitText({QStringLiteral("show"), QStringLiteral(":a.txt")}), QStringLiteral("one\ntwo\nthree\nfour"));
}

TEST_F(Modes, OpenInTerminalStartsATerminalFromPathInTheRepository)
{
    open(repository);
    makeWindow();
    const test::TemporaryDirectory bin;
    const QString marker = bin.filePath(QStringLiteral("started-in"));
    test::writeFakeExecutable(bin.path(), QStringLiteral("xterm"), "pwd > '" + marker.toUtf8() + "'");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    window->run(CommandId::openInTerminal);
    qputenv("PATH", "");
    EXPECT_TRUE(CommandRegistry::enabled(CommandId::openInTerminal, *state));
    state->lastError = std::nullopt;
    state->integrations().openActiveRepoInTerminal();
    const std::optional<QString> missing = state->lastError.get();
    qputenv("PATH", path);
    ASSERT_TRUE(eventually([&] { return QFile::exists(marker) && QFile(marker).size() > 0; }));
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_TRUE(SessionState::isSameFolder(QString::fromUtf8(started.readAll().trimmed()), repository.path()));
    // Without a terminal the folder opens instead, and nothing is reported.
    EXPECT_EQ(missing, std::nullopt);
}

TEST_F(Modes, RepositorySheetsReplaceEachOtherAndRunTheirWork)
{
    auto remote = repository.addBareRemote();
    repository.git({QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    const test::TemporaryDirectory folder;
    makeWindow();
    window->show();
    RepositoryCommands::presentCreateRepoSheet(window->commands(), std::nullopt);
    QPointer<QDialog> create = window->sheets()->activeSheet();
    ASSERT_TRUE(qobject_cast<CreateRepositorySheet *>(create));
    RepositoryCommands::presentCloneSheet(window->commands(), QString(), std::nullopt);
    auto *clone = qobject_cast<CloneRepositorySheet *>(window->sheets()->activeSheet());
    ASSERT_TRUE(clone);
    EXPECT_TRUE(eventually([&] { return create.isNull(); })); // the create sheet ended
    EXPECT_EQ(clone->addressField()->text(), QString());
    EXPECT_EQ(clone->parentField()->text(), state->preferences.get().defaultCloneDirectory);
    // Without a clone folder in the settings, the sheet proposes ~/workspace.
    state->updatePreferences([](AppPreferences &preferences) { preferences.defaultCloneDirectory.clear(); });
    RepositoryCommands::presentCloneSheet(window->commands(), QString(), std::nullopt);
    clone = qobject_cast<CloneRepositorySheet *>(window->sheets()->activeSheet());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->parentField()->text(), QDir::home().filePath(QStringLiteral("workspace")));
    EXPECT_FALSE(clone->confirmButton()->isEnabled());
    clone->addressField()->setText(remote.path());
    clone->parentField()->setText(folder.path());
    clone->confirmButton()->click();
    const QString cloned = QDir(folder.path()).filePath(RepositoryFolders::inferredRepoName(remote.path()));
    ASSERT_TRUE(eventually([&] { return SessionState::isSameFolder(openWorktreeRoot(*state).value_or(QString()), cloned); }));
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);

    // A linked worktree, beside the repository and named after it, on a new branch.
    window->run(CommandId::addWorktree);
    auto *add = qobject_cast<AddWorktreeSheet *>(window->sheets()->activeSheet());
    ASSERT_TRUE(add);
    add->branchField()->setText(QStringLiteral("topic/x"));
    const QString worktree = add->folderField()->text();
    EXPECT_TRUE(worktree.endsWith(QLatin1Char('-') + QStringLiteral("topic-x"))) << worktree.toStdString();
    add->confirmButton()->click();
    ASSERT_TRUE(actionEnded(QStringLiteral("Add Worktree topic/x")));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Add Worktree topic/x succeeded"));
    EXPECT_TRUE(QFile::exists(QDir(worktree).filePath(QStringLiteral("a.txt"))));

    // A folder added through the dialog is bookmarked and opened.
    window->commands().setFolderChooser([&](const QString &prompt, std::function<void(const QString &)> chosen) {
        EXPECT_EQ(prompt, QStringLiteral("Add Git Repository"));
        chosen(repository.path());
    });
    window->run(CommandId::addLocalRepository);
    ASSERT_TRUE(eventually([&] { return SessionState::isSameFolder(openWorktreeRoot(*state).value_or(QString()), repository.path()); }));

    // Without a repository there is no worktree sheet.
    state->session().activeService = nullptr;
    window->run(CommandId::addWorktree);
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
}

TEST_F(Modes, FeedbackSheetValidatesAndDeliversByMailOrClipboard)
{
    makeWindow();
    window->show();
    auto roads = std::make_shared<FeedbackRoads>();
    bool mailOpens = false;
    QList<QUrl> mailed;
    roads->openMail = [&](const QUrl &url) {
        mailed.append(url);
        return mailOpens;
    };
    window->commands().setFeedbackRoads(roads);
    QList<SaveRequest> saves;
    window->commands().setSaveChooser([&](const SaveRequest &request, auto) { saves.append(request); });

    window->run(CommandId::sendFeedback);
    QPointer<FeedbackSheet> sheet = qobject_cast<FeedbackSheet *>(window->sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("Open in Mail")); // no endpoint is configured
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    sheet->messageEditor()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->sendButton()->isEnabled()); // only spaces
    sheet->messageEditor()->setPlainText(QStringLiteral("The history scrolls back to the top."));
    sheet->replyField()->setText(QStringLiteral("not an address"));
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    sheet->replyField()->setText(QStringLiteral("me@example.com"));
    EXPECT_TRUE(sheet->sendButton()->isEnabled());

    // Exporting from the sheet lies over it, and the sheet stays.
    sheet->findChild<QPushButton *>(QString(), Qt::FindChildrenRecursively);
    for (QPushButton *button : sheet->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Export Diagnostics…"))
            button->click();
    ASSERT_EQ(saves.size(), 1);
    EXPECT_TRUE(saves[0].overSheet);
    EXPECT_EQ(window->sheets()->activeSheet(), sheet.data());

    // No mail program: the report goes to the clipboard instead.
    sheet->send();
    ASSERT_EQ(mailed.size(), 1);
    EXPECT_EQ(sheet->delivery(), FeedbackDelivery::copiedToClipboard);
    const QString recipient = FeedbackConfiguration::recipient();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("To: ") + recipient +
                                                                 QStringLiteral("\nSubject: ")));
    EXPECT_EQ(sheet->thanksDetailLabel()->text(),
              QStringLiteral("Paste the report into an email to ") + recipient + QLatin1Char('.'));

    // A fresh sheet starts empty; with a mail program the mail opens.
    window->run(CommandId::sendFeedback);
    EXPECT_TRUE(eventually([&] { return sheet.isNull(); }));
    sheet = qobject_cast<FeedbackSheet *>(window->sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->messageEditor()->toPlainText().isEmpty());
    mailOpens = true;
    sheet->setKind(FeedbackKind::idea);
    EXPECT_EQ(sheet->messageEditor()->placeholderText(), QStringLiteral("What would make Brindlemoor better for you?"));
    sheet->messageEditor()->setPlainText(QStringLiteral("Keyboard-only sidebar"));
    sheet->send();
    EXPECT_EQ(sheet->delivery(), FeedbackDelivery::openedMail);
    EXPECT_EQ(mailed.last().scheme(), QStringLiteral("mailto"));
}

TEST_F(Modes, FeedbackSheetWorksWhileTheMailQuestionIsPending)
{
    makeWindow();
    window->show();
    // The desktop's answer arrives only when the test lets it; the question sees the sheet close.
    struct Question {
        OneShotEvent answered;
        std::atomic<bool> answer = false;
        std::atomic<bool> sawCancel = false;
    };
    auto roads = std::make_shared<FeedbackRoads>();
    QList<QUrl> mailed;
    roads->openMail = [&](const QUrl &url) {
        mailed.append(url);
        return true;
    };
    window->commands().setFeedbackRoads(roads);
    auto open = [&](const std::shared_ptr<Question> &question) {
        roads->hasMailHandler = [question](const CancellationToken &token) {
            if (!question->answered.waitFor(std::chrono::seconds(20), token))
                question->sawCancel = token.isCancelled();
            token.throwIfCancelled();
            return question->answer.load();
        };
        window->run(CommandId::sendFeedback);
        auto *sheet = qobject_cast<FeedbackSheet *>(window->sheets()->activeSheet());
        EXPECT_TRUE(sheet && !sheet->knowsMailHandler());
        return QPointer<FeedbackSheet>(sheet);
    };

    for (const bool hasMailProgram : {true, false}) {
        const auto question = std::make_shared<Question>();
        question->answer = hasMailProgram;
        mailed.clear();
        QPointer<FeedbackSheet> sheet = open(question);
        ASSERT_TRUE(sheet);
        // Pending, the form still takes text and judges it.
        QTest::keyClicks(sheet->messageEditor(), QStringLiteral("Blame view idea"));
        EXPECT_EQ(sheet->messageEditor()->toPlainText(), QStringLiteral("Blame view idea"));
        EXPECT_TRUE(sheet->sendButton()->isEnabled());
        // A send waits for the answer, and no second send starts meanwhile.
        sheet->send();
        sheet->send();
        EXPECT_FALSE(sheet->sendButton()->isEnabled());
        EXPECT_FALSE(sheet->delivery().has_value());
        EXPECT_TRUE(mailed.isEmpty());
        question->answered.set();
        ASSERT_TRUE(eventually([&] { return sheet->delivery().has_value(); })) << hasMailProgram;
        EXPECT_EQ(*sheet->delivery(), hasMailProgram ? FeedbackDelivery::openedMail : FeedbackDelivery::copiedToClipboard);
        EXPECT_EQ(mailed.size(), hasMailProgram ? 1 : 0);
        EXPECT_TRUE(sheet->knowsMailHandler());
    }

    // Closing the sheet ends the question it asked.
    const auto question = std::make_shared<Question>();
    QPointer<FeedbackSheet> sheet = open(question);
    ASSERT_TRUE(sheet);
    window->sheets()->endActiveSheet();
    ASSERT_TRUE(eventually([&] { return sheet.isNull(); }));
    EXPECT_TRUE(eventually([&] { return question->sawCancel.load(); }));
}

TEST_F(Modes, DiagnosticsAndTranscriptExportsAndCopies)
{
    makeWindow();
    const test::TemporaryDirectory folder;
    QString target;
    QList<SaveRequest> requests;
    window->commands().setSaveChooser([&](const SaveRequest &request, std::function<void(const QString &)> chosen) {
        requests.append(request);
        chosen(target);
    });
    QList<QUrl> opened;
    window->commands().setURLOpener([&](const QUrl &url) { opened.append(url); });
    GitTranscriptEntry entry;
    entry.id = QUuid::createUuid();
    entry.arguments = {QStringLiteral("push"), QStringLiteral("https://user:secret@example.com/r.git"), QStringLiteral("main")};
    state->transcriptEntries = QList<GitTranscriptEntry>{entry};

    window->run(CommandId::copyTranscript);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Copied 1 Git command to the clipboard"));
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QStringLiteral("secret")));
    state->transcriptEntries = QList<GitTranscriptEntry>{entry, entry};
    window->run(CommandId::copyTranscript);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Copied 2 Git commands to the clipboard"));

    target = folder.filePath(QStringLiteral("transcript.txt"));
    window->run(CommandId::exportTranscript);
    EXPECT_EQ(requests.last().proposedName, QStringLiteral("Brindlemoor-Transcript.txt"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Transcript exported"));
    QFile transcript(target);
    ASSERT_TRUE(transcript.open(QIODevice::ReadOnly));
    const QByteArray text = transcript.readAll();
    EXPECT_TRUE(text.contains("push")) << text.toStdString();
    EXPECT_FALSE(text.contains("example.com")) << text.toStdString();

    target = folder.filePath(QStringLiteral("diagnostics.json"));
    window->run(CommandId::exportDiagnostics);
    EXPECT_TRUE(requests.last().proposedName.startsWith(QStringLiteral("Brindlemoor-Diagnostics-")));
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("Diagnostics exported"); }));
    QFile diagnostics(target);
    ASSERT_TRUE(diagnostics.open(QIODevice::ReadOnly));
    const QJsonObject bundle = QJsonDocument::fromJson(diagnostics.readAll()).object();
    EXPECT_EQ(bundle.value(QStringLiteral("environment")).toObject().value(QStringLiteral("currentView")).toString(),
              QStringLiteral("repositories-home"))
        << QJsonDocument(bundle).toJson().toStdString();
    EXPECT_FALSE(QJsonDocument(bundle).toJson().contains("secret"));

    // A place that cannot be written to (a file stands where the folder would be, which holds also
    // for a superuser) leaves nothing behind and says why.
    const QString blocker = folder.filePath(QStringLiteral("blocker"));
    QFile blocking(blocker);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.write("x");
    blocking.close();
    target = blocker + QStringLiteral("/diagnostics.json");
    state->statusMessage = QStringLiteral("Ready");
    window->run(CommandId::exportDiagnostics);
    ASSERT_TRUE(eventually([&] { return state->lastError.get().has_value(); }));
    EXPECT_TRUE(state->lastError.get()->startsWith(QStringLiteral("Could not export diagnostics: ")));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
    EXPECT_EQ(QFileInfo(blocker).size(), 1);

    window->run(CommandId::documentation);
    window->run(CommandId::website);
    window->run(CommandId::privacyPolicy);
    // Without a file manager that selects files, the export showed its folder.
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder.path()));
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened[2].path(), QStringLiteral("/"));
    EXPECT_EQ(opened[3].path(), QStringLiteral("/en/privacy/"));
    EXPECT_EQ(FeedbackConfiguration::documentationURL({QStringLiteral("de-CH")}).path(), QStringLiteral("/hilfe/"));
    EXPECT_EQ(FeedbackConfiguration::documentationURL({QStringLiteral("DE")}).path(), QStringLiteral("/hilfe/"));
    EXPECT_EQ(FeedbackConfiguration::documentationURL({QStringLiteral("en-US")}).path(), QStringLiteral("/en/docs/"));
    EXPECT_EQ(FeedbackConfiguration::documentationURL({}).path(), QStringLiteral("/en/docs/"));

    // The harness's update checks are no updater: nothing to check with.
    EXPECT_FALSE(CommandRegistry::enabled(CommandId::checkForUpdates, *state));
}

} // namespace
} // namespace brindlemoor
