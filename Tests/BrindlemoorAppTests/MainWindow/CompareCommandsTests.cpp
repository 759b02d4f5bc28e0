// The window's compare and submodule commands on real repositories: the base a ref is compared
// with, the refs and the flag the compare sheet opens with, one sheet at a time, and the submodule
// menu of an initialised and an uninitialised submodule with its commands run through git.

#include "Commands/CommandRegistry.h"
#include "Commands/CompareCommands.h"
#include "HistoryViews/CompareRefsSheet.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "Commands/SidebarMenuItems.h"
#include "MainWindow/SidebarOutline.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/Submodules/SubmodulesState.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"

#include "Git/GitRunner.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Runs the compare and submodule commands of a real window and checks what they open, change or
// refuse. The first fixture rewrites the refs of one repository with git, refreshes, and reads
// back which refs the compare sheet opened with and whether it began to compare. The second shows
// a clone in which one of two submodules is set up, and picks commands from the sidebar menu by
// title. In both, git changes things behind the state, so a refresh has to come between such a
// change and the next look at the window.
class CompareCommands : public test::WindowFixture {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        // Renaming gives the current branch a name that is no base candidate, whatever name git
        // was set to start with. The commit comes first because the refs made later need one to
        // point at.
        repository.git({QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("work")});
        openWindow();
    }
    // Only `work` and the given branches; a remote branch is a ref under refs/remotes.
    void branches(const QStringList &locals, const QStringList &remotes)
    {
        // Full ref names are compared, so a remote branch called work would still be deleted. The
        // checked-out branch is kept because HEAD would otherwise resolve to nothing, and the refs
        // below are made from HEAD.
        for (const QString &ref : repository.gitText({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"),
                                                      QStringLiteral("refs/heads"), QStringLiteral("refs/remotes")})
                                      .split(u'\n', Qt::SkipEmptyParts))
            if (ref != QStringLiteral("refs/heads/work"))
                repository.git({QStringLiteral("update-ref"), QStringLiteral("-d"), ref});
        for (const QString &name : locals)
            repository.createBranch(name, QStringLiteral("HEAD"));
        // Writing the ref directly makes a remote branch without any remote or fetch. All refs
        // point at the same commit, since the tests depend on names alone.
        for (const QString &name : remotes)
            repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/") + name, QStringLiteral("HEAD")});
        refresh();
    }
    // Null both when no sheet is active and when the active one is another kind of dialog.
    CompareRefsSheet *shownSheet() const { return qobject_cast<CompareRefsSheet *>(window->sheets()->activeSheet()); }
    // The refs the sheet opened with and whether it compares at once.
    std::tuple<QString, QString, bool> opened() const
    {
        CompareRefsSheet *sheet = shownSheet();
        // Two empty names and false match no expectation in these tests, so a missing sheet fails
        // the comparison instead of crashing.
        if (!sheet)
            return {};
        // A sheet told to compare starts in the turn after it is shown.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // A quick comparison may already be over after the two turns, so a running, a finished and
        // a failed one all count as started.
        return {sheet->baseRef(), sheet->headRef(), sheet->isComparing() || sheet->comparison() || sheet->errorText()};
    }
};

TEST_F(CompareCommands, TheDefaultBasePrefersLocalCandidatesInTheirOrder)
{
    struct Case {
        const char *name;
        QStringList locals;
        QStringList remotes;
        QString excluding;
        QString base;
    };
    // The first row lists master before main and still expects main, so the order comes from the
    // candidates and not from the repository. Excluding main gives master if it exists, else
    // origin/main, which is a different ref despite its short name. The exclusion applies to local
    // names only: upstream/master is returned although it is the excluded ref. With just topic,
    // which is no candidate, the result is HEAD.
    const QList<Case> cases{
        {"main before master", {QStringLiteral("master"), QStringLiteral("main")}, {}, QStringLiteral("feature"),
         QStringLiteral("main")},
        {"itself skipped", {QStringLiteral("main"), QStringLiteral("master")}, {}, QStringLiteral("main"),
         QStringLiteral("master")},
        {"then a remote one", {QStringLiteral("main")}, {QStringLiteral("origin/main")}, QStringLiteral("main"),
         QStringLiteral("origin/main")},
        {"every local one before a remote one", {QStringLiteral("develop")}, {QStringLiteral("origin/main")},
         QStringLiteral("work"), QStringLiteral("develop")},
        {"a remote one skips nothing", {}, {QStringLiteral("origin/trunk"), QStringLiteral("upstream/master")},
         QStringLiteral("upstream/master"), QStringLiteral("upstream/master")},
        {"none", {QStringLiteral("topic")}, {}, QStringLiteral("work"), QStringLiteral("HEAD")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from its own set of refs, so nothing is left over from the row before.
        branches(c.locals, c.remotes);
        // The namespace is spelled out because the fixture has the same name and would be found
        // first.
        EXPECT_EQ(brindlemoor::CompareCommands::defaultBase(*window->state(), c.excluding), c.base);
    }
}

TEST_F(CompareCommands, TheWindowAndMenuCommandsOpenTheSheetWithTheirRefs)
{
    branches({QStringLiteral("main"), QStringLiteral("master")}, {});
    window->run(CommandId::compareRefs);
    // The head is the current branch and the base is the default for it: main comes before master,
    // and both names differ from work.
    EXPECT_EQ(opened(), std::make_tuple(QStringLiteral("main"), QStringLiteral("work"), true));

    // Detached, with no candidate: HEAD against itself, left to the person.
    branches({}, {QStringLiteral("origin/main")});
    // Git refuses to delete the branch that is checked out, so HEAD is detached before work is
    // removed. After that the head of the comparison is the literal HEAD.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    repository.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("work")});
    refresh();
    window->run(CommandId::compareRefs);
    EXPECT_EQ(opened(), std::make_tuple(QStringLiteral("origin/main"), QStringLiteral("HEAD"), true));
    branches({}, {});
    window->run(CommandId::compareRefs);
    // Running the command again replaces the sheet of the previous run, so opened() reads the new
    // one. With the same ref on both sides the flag is false.
    EXPECT_EQ(opened(), std::make_tuple(QStringLiteral("HEAD"), QStringLiteral("HEAD"), false));

    // A remote branch that is its own default base opens beside HEAD without comparing.
    branches({}, {QStringLiteral("origin/main")});
    // Remote names are not excluded, so the default base of origin/main is origin/main itself. The
    // command then puts HEAD on the base side instead of comparing the ref with itself.
    brindlemoor::CompareCommands::compareWithDefaultBase(window->commands(), QStringLiteral("origin/main"));
    EXPECT_EQ(opened(), std::make_tuple(QStringLiteral("HEAD"), QStringLiteral("origin/main"), false));
    branches({QStringLiteral("develop"), QStringLiteral("topic")}, {});
    brindlemoor::CompareCommands::compareWithDefaultBase(window->commands(), QStringLiteral("topic"));
    EXPECT_EQ(opened(), std::make_tuple(QStringLiteral("develop"), QStringLiteral("topic"), true));
    // HEAD and topic point at the same commit here and the comparison still starts, so it is the
    // names that decide and not the commits.
    brindlemoor::CompareCommands::compareWithHEAD(window->commands(), QStringLiteral("topic"));
    EXPECT_EQ(opened(), std::make_tuple(QStringLiteral("HEAD"), QStringLiteral("topic"), true));

    // The same from the sidebar's menu of a branch.
    branches({QStringLiteral("main"), QStringLiteral("topic")}, {});
    // Lets the sidebar take in the new branches before a node is looked up by its id.
    QCoreApplication::processEvents();
    const SidebarNode *topic = SidebarItemModel::nodeAt(
        window->sidebarOutline()->sidebarModel().indexOf(QStringLiteral("local:br:refs/heads/topic")));
    ASSERT_TRUE(topic);
    const std::unique_ptr<QMenu> menu = window->makeSidebarMenu(*topic, window.get());
    // If no item had this title, the sheet from the step before would stay with HEAD as its base,
    // and the check for main would fail.
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Compare Refs…"))
            action->trigger();
    EXPECT_EQ(opened(), std::make_tuple(QStringLiteral("main"), QStringLiteral("topic"), true));

    // Another shape of payload does nothing; Close ends the sheet through the window.
    QPointer<CompareRefsSheet> sheet = shownSheet();
    // QVariant can convert both payloads to a string, 42 to "42" and a list of one item to
    // "topic", so a command that merely converted its payload would open a sheet here.
    brindlemoor::CompareCommands::compareWithHEAD(window->commands(), QVariant(42));
    brindlemoor::CompareCommands::compareWithDefaultBase(window->commands(), QVariant(QStringList{QStringLiteral("topic")}));
    // Compares the objects and not the refs, because a replaced sheet could show the same names.
    EXPECT_EQ(shownSheet(), sheet.data());
    sheet->closeButton()->click();
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
    // The window lets go of the sheet at once, but the object itself is deleted later.
    EXPECT_TRUE(eventually([&] { return sheet.isNull(); }));
}

TEST_F(CompareCommands, TheSheetTakesTheWindowsOneSheetPlace)
{
    // The QPointer turns null when the dialog is deleted, which is how the test sees that it was
    // ended and not just covered.
    const QPointer<QDialog> other = new QDialog(window.get());
    other->setWindowTitle(QStringLiteral("Other"));
    window->sheets()->present(other);
    window->run(CommandId::compareRefs);
    ASSERT_TRUE(shownSheet());
    EXPECT_TRUE(eventually([&] { return other.isNull(); })) << "the sheet that showed was ended first";

    // Outside a repository the command does nothing.
    window->sheets()->endActiveSheet();
    // The earlier sheet is gone by now, so a null active sheet afterwards can only mean that none
    // was opened.
    state->appMode = AppViewMode::repositoriesHome;
    window->run(CommandId::compareRefs);
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
}

class SubmoduleCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        library.commitFile(QStringLiteral("lib.txt"), "lib\n", QStringLiteral("lib"));
        superproject.commitFile(QStringLiteral("app.txt"), "app\n", QStringLiteral("app"));
        superproject.addSubmodule(library, QStringLiteral("libs/core"));
        superproject.addSubmodule(library, QStringLiteral("libs/other"));
        // A clone with one of the two set up: the other is registered but has no folder.
        clone = folder.filePath(QStringLiteral("clone"));
        test::runGit(folder.path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), superproject.path(), clone});
        // A plain clone leaves both submodules empty, and --init with a path sets up libs/core
        // alone. Git blocks local file URLs for submodules by default, so this one run allows
        // them.
        test::runGit(clone, {QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"),
                             QStringLiteral("submodule"), QStringLiteral("--quiet"), QStringLiteral("update"),
                             QStringLiteral("--init"), QStringLiteral("--"), QStringLiteral("libs/core")});
        state = harness.started();
        // The commands under test start git through the state's runner, where the -c option above
        // has no effect. The same setting is passed as environment variables: a count of one, then
        // key and value number 0.
        state->runner()->updateRuntimeConfiguration(std::nullopt, std::nullopt,
                                                    {{QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("1")},
                                                     {QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("protocol.file.allow")},
                                                     {QStringLiteral("GIT_CONFIG_VALUE_0"), QStringLiteral("always")}});
        test::showRepository(*state, clone);
        refresh();
        // The window is created once the repository is shown and its submodules are read, so the
        // sidebar has them from the start.
        window = std::make_unique<MainWindowController>(state.get());
        window->commands().setConfirmer(harness.confirmer);
        QCoreApplication::processEvents();
    }
    void refresh()
    {
        // A failed assertion leaves this function only, and the calling test goes on.
        ASSERT_TRUE(test::refreshes(*state));
        // SetUp calls this once before the window exists. Later calls also give the sidebar a turn
        // to catch up with the state.
        if (window)
            QCoreApplication::processEvents();
    }
    SubmoduleInfo submodule(const QString &path) const
    {
        for (const SubmoduleInfo &info : state->session().submodules.get())
            if (info.path == path)
                return info;
        // A failure is recorded and an empty value returned, so the test goes on to its own check
        // instead of stopping here.
        ADD_FAILURE() << "no submodule " << path.toStdString();
        return {};
    }
    // The node's menu as titles, "(off)" after a disabled one.
    QStringList menu(const QString &path)
    {
        const SidebarNode *node =
            SidebarItemModel::nodeAt(window->sidebarOutline()->sidebarModel().indexOf(QStringLiteral("sub:") + path));
        // Returned as a list so that a missing node shows up as a readable difference in the
        // comparison.
        if (!node)
            return {QStringLiteral("no node")};
        QStringList titles;
        // Replacing the menu deletes the previous one with its actions, so no QAction from an
        // earlier call may be kept.
        m_menu = window->makeSidebarMenu(*node, window.get());
        for (QAction *action : m_menu->actions())
            titles.append(action->isSeparator() ? QStringLiteral("-")
                                                : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        return titles;
    }
    // Builds the menu afresh for each choice, so the item belongs to the submodule's present
    // state. The title is the plain action text, without the "(off)" that menu() adds.
    void choose(const QString &path, const QString &title)
    {
        (void)menu(path);
        for (QAction *action : m_menu->actions())
            if (action->text() == title)
                return action->trigger();
        ADD_FAILURE() << "no item " << title.toStdString();
    }

    // Members are destroyed from the last to the first: the menu before the window it was made
    // for, the window before the state it points to, and the repositories and the clone's folder
    // at the end.
    test::TestRepository library = test::TestRepository::init();
    test::TestRepository superproject = test::TestRepository::init();
    test::TemporaryDirectory folder{QStringLiteral("clone")};
    QString clone;
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindowController> window;
    std::unique_ptr<QMenu> m_menu;
};

TEST_F(SubmoduleCommands, TheMenuFitsTheSubmodulesStateAndItsCommandsRunThroughGit)
{
    // These three entries are the same in both states. The two full lists differ in opening,
    // initialising and showing the folder, which depend on whether the submodule is set up.
    const QStringList common{QStringLiteral("Update Submodule (Recursive)"), QStringLiteral("Sync Submodule URL"),
                             QStringLiteral("-")};
    const QStringList initialized =
        QStringList{QStringLiteral("Open Submodule as Repository"), QStringLiteral("-"),
                    QStringLiteral("Initialize Submodule (Already Initialized) (off)")} +
        common +
        QStringList{QStringLiteral("Show in File Manager"), QStringLiteral("Copy Submodule Path"), QStringLiteral("-"),
                    QStringLiteral("Submodule Settings…")};
    const QStringList uninitialized =
        QStringList{QStringLiteral("Open Submodule as Repository (off)"), QStringLiteral("-"),
                    QStringLiteral("Initialize Submodule")} +
        common +
        QStringList{QStringLiteral("Show in File Manager (off)"), QStringLiteral("Copy Submodule Path"),
                    QStringLiteral("-"), QStringLiteral("Submodule Settings…")};
    EXPECT_EQ(menu(QStringLiteral("libs/core")), initialized);
    EXPECT_EQ(menu(QStringLiteral("libs/other")), uninitialized);

    // The spy must exist before the command runs, as it records only signals sent after its
    // creation.
    QSignalSpy opens(&state->submodules(), &SubmodulesState::openRepositoryRequest);
    choose(QStringLiteral("libs/core"), QStringLiteral("Open Submodule as Repository"));
    ASSERT_TRUE(eventually([&] { return opens.count() == 1; }));
    // Just the end of the path is compared, because it begins with the temporary folder of the
    // clone.
    EXPECT_TRUE(opens.at(0).at(0).toString().endsWith(QStringLiteral("/libs/core")));
    // The command of a disabled item, reached another way, is refused by the state.
    brindlemoor::CompareCommands::openSubmodule(window->commands(), QStringLiteral("libs/other"));
    // Stops the test if no error arrives, since the next line reads the optional's value.
    ASSERT_TRUE(eventually([&] { return state->lastError->has_value(); }));
    EXPECT_EQ(*state->lastError.get(), QStringLiteral("Submodule “libs/other” is not initialized yet. Initialize it first."));

    choose(QStringLiteral("libs/other"), QStringLiteral("Initialize Submodule"));
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Initialize Submodule libs/other")),
              QStringLiteral("Initialize Submodule libs/other succeeded"));
    // The library's file in the working tree shows that git really checked the submodule out,
    // beyond the reported success.
    EXPECT_TRUE(QFile::exists(clone + QStringLiteral("/libs/other/lib.txt")));
    refresh();
    // A space is the prefix of a submodule whose checkout matches the recorded commit. It is read
    // after the refresh because git changed the submodule outside the state's last reading.
    EXPECT_EQ(submodule(QStringLiteral("libs/other")).statusPrefix, QLatin1Char(' '));
    // Index 2 is the initialise item, after the open item and a separator. value() gives an empty
    // string for a shorter list, so that case fails without a crash.
    EXPECT_EQ(menu(QStringLiteral("libs/other")).value(2), QStringLiteral("Initialize Submodule (Already Initialized) (off)"));

    choose(QStringLiteral("libs/core"), QStringLiteral("Update Submodule (Recursive)"));
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Update Submodule libs/core")),
              QStringLiteral("Update Submodule libs/core succeeded"));
    choose(QStringLiteral("libs/core"), QStringLiteral("Sync Submodule URL"));
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Sync Submodule libs/core")),
              QStringLiteral("Sync Submodule libs/core succeeded"));

    choose(QStringLiteral("libs/core"), QStringLiteral("Copy Submodule Path"));
    // The copied path is relative to the superproject, unlike the full path sent when the
    // submodule was opened.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("libs/core"));
    choose(QStringLiteral("libs/core"), QStringLiteral("Submodule Settings…"));
    // The settings section is active as soon as the command returns, so there is no wait.
    EXPECT_EQ(state->activeSection.get(), WorkspaceSection::of(WorkspaceSection::Kind::settings));
}

} // namespace
} // namespace brindlemoor
