// The sidebar's branch, tag and remote menus over a repository with remotes named "origin", "team"
// and "team/a", merged and unmerged branches, upstreams and none, and a tag; and their commands run
// through real git against bare remotes, with the window's questions answered by keys.

#include "MainWindow/MainWindowController.h"
#include "Commands/SidebarMenuItems.h"
#include "MainWindow/SidebarOutline.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "ScreenCapture.h"
#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"

#include "QStringPrinter.h"
#include "TestRepository.h"
#include "ShownWindows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

TEST(SidebarMenuNames, RemoteRefsSplitAtTheLongestKnownRemote)
{
    const QStringList remotes{QStringLiteral("origin"), QStringLiteral("team"), QStringLiteral("team/a")};
    struct Case {
        const char *name;
        QStringList parts;
    };
    const Case cases[] = {
        {"team/a/x", {QStringLiteral("team/a"), QStringLiteral("x")}},
        {"team/b/x", {QStringLiteral("team"), QStringLiteral("b/x")}},
        {"origin/feature/x", {QStringLiteral("origin"), QStringLiteral("feature/x")}},
        // No known remote: the first "/" splits, empty pieces start no part.
        {"gone/feature/x", {QStringLiteral("gone"), QStringLiteral("feature/x")}},
        {"//gone//x", {QStringLiteral("gone"), QStringLiteral("x")}},
        {"stray", {QStringLiteral("stray")}},
        {"team/a", {QStringLiteral("team"), QStringLiteral("a")}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitRemoteRef(QString::fromUtf8(c.name), remotes), c.parts) << c.name;
}

TEST(SidebarMenuNames, CopiedRemoteURLsCarryNoUserInfo)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://user:ghp_secret@example.com/team/repo.git", "https://example.com/team/repo.git"},
        {"https://token@example.com:8443/repo", "https://example.com:8443/repo"},
        {"https://us%40er:p@ss@example.com/repo", "https://example.com/repo"},
        {"ssh://git@example.com/repo.git", "ssh://example.com/repo.git"},
        {"https://example.com/a@b/repo.git", "https://example.com/a@b/repo.git"},
        {"git@example.com:team/repo.git", "git@example.com:team/repo.git"},
        {"/srv/git/repo.git", "/srv/git/repo.git"},
    };
    for (const auto &[url, shown] : cases)
        EXPECT_EQ(urlWithoutUserInfo(QString::fromUtf8(url)), QString::fromUtf8(shown)) << url;
}

class RefMenus : public test::PushedWindowFixture {
protected:
    void SetUp() override
    {
        PushedWindowFixture::SetUp();
        main = repository.currentBranch();
        team = std::make_unique<test::TestRepository>(repository.addBareRemote(QStringLiteral("team/a")));
        repository.git({QStringLiteral("push"), QStringLiteral("team/a"), QStringLiteral("HEAD:refs/heads/x")});
        repository.git({QStringLiteral("fetch"), QStringLiteral("team/a")});
        // Never fetched: it only names a shorter remote that "team/a/x" must not be split at.
        repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("team"),
                        QStringLiteral("https://someone:secret-token@127.0.0.1:9/team.git")});
        repository.createBranch(QStringLiteral("merged"));
        // Set by hand: git refuses to pick between the two remotes whose refspecs overlap.
        repository.git({QStringLiteral("config"), QStringLiteral("branch.merged.remote"), QStringLiteral("team/a")});
        repository.git({QStringLiteral("config"), QStringLiteral("branch.merged.merge"), QStringLiteral("refs/heads/x")});
        repository.createBranch(QStringLiteral("unmerged"));
        repository.checkout(QStringLiteral("unmerged"));
        repository.commitFile(QStringLiteral("b.txt"), "two\n", QStringLiteral("second"));
        repository.checkout(main);
        repository.git({QStringLiteral("tag"), QStringLiteral("v1")});
        state = harness.started();
        test::showRepository(*state, repository.path());
        window = std::make_unique<MainWindowController>(state.get());
        refresh();
    }
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
        QCoreApplication::processEvents(); // the window renders what changed
    }
    const SidebarNode &node(const QString &key) { return test::sidebarNode(*window, key); }
    // "-" for a separator; a disabled item's title follows "off: ".
    QStringList titles(const QString &key) { return test::sidebarMenuTitles(*window, key, test::DisabledItems::marked); }
    SidebarMenuEntry entryTitled(const QString &key, const QString &title)
    {
        return test::sidebarMenuEntry(*window, key, title);
    }
    void choose(const QString &key, const QString &title) { test::chooseSidebarItem(*window, key, title); }
    QString outcome(const QString &title) { return test::actionOutcome(*state, title); }
    static QString local(const QString &branch) { return QStringLiteral("local:br:refs/heads/") + branch; }
    static QDialog *waitForDialog()
    {
        QDialog *dialog = test::waitForShownWindow<QDialog>(5000);
        EXPECT_TRUE(dialog);
        return dialog;
    }
    void answer(int key)
    {
        QDialog *dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key(key));
        ASSERT_TRUE(eventually([] { return !test::shownWindow<QDialog>(); }, 5000));
    }
    // Chooses the item, types into the field its dialog opens on and presses Return.
    void typeIn(const QString &key, const QString &title, const QString &typed)
    {
        choose(key, title);
        QDialog *dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->focusWidget(), typed);
        answer(Qt::Key_Return);
    }
    bool hasBranch(const test::TestRepository &where, const QString &branch) const
    {
        return !where.git({QStringLiteral("branch"), QStringLiteral("--list"), branch}).trimmed().isEmpty();
    }

    QString main;
    std::unique_ptr<test::TestRepository> team;
};

TEST_F(RefMenus, EachRefOffersItsCommandsEnabledAsItsStateAllows)
{
    const QString m = test::quoted(main);
    struct Case {
        QString key;
        QStringList titles;
    };
    const QList<Case> cases{
        // The current branch with an upstream: its remote commands, and no deletion.
        {local(main), test::currentBranchMenu(main, test::DisabledItems::marked)},
        // No upstream: published to the preferred remote; the archive item runs on into the rename.
        {local(QStringLiteral("unmerged")), test::unpublishedBranchMenu(QStringLiteral("unmerged"), QStringLiteral("origin"))},
        {QStringLiteral("remote:br:refs/remotes/team/a/x"), test::remoteBranchMenu(QStringLiteral("team/a"), QStringLiteral("x"))},
        {QStringLiteral("tag:v1"), test::tagMenu(QStringLiteral("v1"), QStringLiteral("origin"))},
        // A remote whose name holds a "/" has its folder at its whole name; the shorter one at its own.
        {QStringLiteral("remote:dir:team/a"), {QStringLiteral("Fetch \"team/a\""), QStringLiteral("Copy Remote URL")}},
        {QStringLiteral("remote:dir:team"), {QStringLiteral("Fetch \"team\""), QStringLiteral("Copy Remote URL")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(c.key), c.titles) << c.key.toStdString();

    // Payloads: the remote deletion names "x" on "team/a", the push of an upstream its remote and branch.
    const SidebarMenuEntry deletion =
        entryTitled(QStringLiteral("remote:br:refs/remotes/team/a/x"), QStringLiteral("Delete Remote Branch \"team/a/x\"…"));
    EXPECT_EQ(std::pair(deletion.payload.text, deletion.payload.second), std::pair(QStringLiteral("team/a"), QStringLiteral("x")));
    const SidebarMenuEntry push = entryTitled(local(QStringLiteral("merged")), QStringLiteral("Push \"merged\" to \"team/a/x\"…"));
    EXPECT_EQ((QStringList{push.payload.text, push.payload.second, push.payload.third}),
              (QStringList{QStringLiteral("merged"), QStringLiteral("team/a"), QStringLiteral("x")}));
    EXPECT_TRUE(entryTitled(local(QStringLiteral("unmerged")), QStringLiteral("Delete \"unmerged\"…")).payload.flag);
    const std::unique_ptr<QMenu> menu = window->makeSidebarMenu(node(local(QStringLiteral("unmerged"))), nullptr);
    EXPECT_EQ(test::saveScreens(*menu, QStringLiteral("sidebar-menu-branch"), menu->sizeHint()).size(), 2);
    menu->hide();
    EXPECT_FALSE(entryTitled(local(QStringLiteral("merged")), QStringLiteral("Delete \"merged\"…")).payload.flag);

    // Without an upstream the current branch's remote commands are off and it offers to publish.
    repository.git({QStringLiteral("branch"), QStringLiteral("--unset-upstream"), main});
    refresh();
    EXPECT_EQ(titles(local(main)).mid(2, 7),
              (QStringList{QStringLiteral("off: Pull…"), QStringLiteral("off: Push…"),
                           QStringLiteral("off: Force Push with Lease…"), QStringLiteral("off: Sync (Pull + Push)…"),
                           QStringLiteral("-"), QStringLiteral("Publish ") + m + QStringLiteral(" to \"origin\"…"),
                           QStringLiteral("-")}));

    // On a detached HEAD no branch is current: each can be checked out and deleted.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    refresh();
    const QStringList detached = titles(local(main));
    EXPECT_EQ(detached.at(2), QStringLiteral("Checkout ") + m);
    EXPECT_TRUE(detached.contains(QStringLiteral("Delete ") + m + QStringLiteral("…")));
}

TEST_F(RefMenus, ThePreferredRemoteIsOriginElseTheFirstAndWithoutRemotesNothingIsPublished)
{
    const auto remotes = [](std::initializer_list<const char *> names) {
        QList<RemoteInfo> list;
        for (const char *name : names)
            list.append({QString::fromLatin1(name), QStringLiteral("/nowhere"), QStringLiteral("/nowhere")});
        return list;
    };
    struct Case {
        QList<RemoteInfo> remotes;
        QString tagPush;
    };
    const QList<Case> cases{
        {remotes({"upstream", "origin"}), QStringLiteral("Push Tag \"v1\" to \"origin\"")},
        {remotes({"upstream", "fork"}), QStringLiteral("Push Tag \"v1\" to \"upstream\"")},
        {{}, QString()},
    };
    for (const Case &c : cases) {
        state->session().remotes = c.remotes;
        const QStringList tag = titles(QStringLiteral("tag:v1"));
        EXPECT_EQ(tag.at(1), c.tagPush.isEmpty() ? QStringLiteral("-") : c.tagPush);
        EXPECT_EQ(titles(local(QStringLiteral("unmerged"))).filter(QStringLiteral("Publish")).size(),
                  c.tagPush.isEmpty() ? 0 : 1);
    }
}

TEST_F(RefMenus, RemoteBranchesAndTagsAreDeletedAndPushedOnTheirRemote)
{
    window->commands().setConfirmer(harness.confirmer);
    const QString key = QStringLiteral("remote:br:refs/remotes/team/a/x");
    harness.confirmer->answers = {1};
    choose(key, QStringLiteral("Delete Remote Branch \"team/a/x\"…"));
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts.first().message, QStringLiteral("Delete remote branch 'team/a/x'?"));
    EXPECT_EQ(harness.confirmer->alerts.first().informativeText,
              QStringLiteral("This immediately removes the branch from the remote server 'team/a'."));
    EXPECT_TRUE(state->activeActivities.get().isEmpty());
    EXPECT_TRUE(hasBranch(*team, QStringLiteral("x")));

    choose(key, QStringLiteral("Delete Remote Branch \"team/a/x\"…"));
    EXPECT_EQ(outcome(QStringLiteral("Delete remote team/a/x")), QStringLiteral("Delete remote team/a/x succeeded"));
    EXPECT_FALSE(hasBranch(*team, QStringLiteral("x")));
    EXPECT_TRUE(hasBranch(*team, main));

    choose(QStringLiteral("tag:v1"), QStringLiteral("Push Tag \"v1\" to \"origin\""));
    EXPECT_EQ(outcome(QStringLiteral("Push tag v1")), QStringLiteral("Push tag v1 succeeded"));
    EXPECT_EQ(remote->git({QStringLiteral("tag"), QStringLiteral("--list")}).trimmed(), QByteArray("v1"));

    harness.confirmer->answers = {0};
    choose(QStringLiteral("tag:v1"), QStringLiteral("Delete Tag \"v1\"…"));
    EXPECT_EQ(harness.confirmer->alerts.last().message, QStringLiteral("Delete local tag 'v1'?"));
    EXPECT_EQ(outcome(QStringLiteral("Delete tag v1")), QStringLiteral("Delete tag v1 succeeded"));
    EXPECT_TRUE(repository.git({QStringLiteral("tag"), QStringLiteral("--list")}).trimmed().isEmpty());

    // The copied address leaves out the token the remote's URL carries.
    choose(QStringLiteral("remote:dir:team"), QStringLiteral("Copy Remote URL"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://127.0.0.1:9/team.git"));
}

TEST_F(RefMenus, ArchiveMergeAndFetchRunThroughGitWithTheFlagTheItemCarries)
{
    const QString key = local(QStringLiteral("unmerged"));
    const std::unique_ptr<QMenu> builtBefore = window->makeSidebarMenu(node(key), window.get());
    choose(key, QStringLiteral("Archive \"unmerged\""));
    EXPECT_EQ(outcome(QStringLiteral("Archive unmerged")), QStringLiteral("Archive unmerged succeeded"));
    refresh();
    const QString archived = QStringLiteral("arch:refs/heads/unmerged");
    EXPECT_TRUE(titles(archived).contains(QStringLiteral("Unarchive \"unmerged\"")));
    // An item built before the archive still archives: it acts on what the menu showed.
    for (QAction *action : builtBefore->actions())
        if (test::shownTitle(*action) == QStringLiteral("Archive \"unmerged\""))
            action->trigger();
    EXPECT_EQ(outcome(QStringLiteral("Archive unmerged")), QStringLiteral("Archive unmerged succeeded"));
    refresh();
    EXPECT_TRUE(titles(archived).contains(QStringLiteral("Unarchive \"unmerged\"")));

    choose(archived, QStringLiteral("Merge \"unmerged\" into HEAD"));
    EXPECT_EQ(outcome(QStringLiteral("Merge unmerged")), QStringLiteral("Merge unmerged succeeded"));
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), QByteArray("two\n"));

    team->git({QStringLiteral("branch"), QStringLiteral("y"), main});
    choose(QStringLiteral("remote:dir:team/a"), QStringLiteral("Fetch \"team/a\""));
    EXPECT_EQ(outcome(QStringLiteral("Fetch team/a")), QStringLiteral("Fetch team/a succeeded"));
    EXPECT_FALSE(repository.git({QStringLiteral("branch"), QStringLiteral("-r"), QStringLiteral("--list"),
                                 QStringLiteral("team/a/y")})
                     .trimmed()
                     .isEmpty());
}

// The window's own alerts: the force deletion is answered by keys, the rename by typing.
TEST_F(RefMenus, DeletionAsksOnlyForUnmergedBranchesAndRenameTakesTheTypedName)
{
    window->show();
    choose(local(QStringLiteral("unmerged")), QStringLiteral("Delete \"unmerged\"…"));
    auto *box = qobject_cast<QMessageBox *>(waitForDialog());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Force-delete unmerged branch 'unmerged'?"));
    answer(Qt::Key_Escape);
    EXPECT_TRUE(state->activeActivities.get().isEmpty());
    EXPECT_TRUE(hasBranch(repository, QStringLiteral("unmerged")));
    choose(local(QStringLiteral("unmerged")), QStringLiteral("Delete \"unmerged\"…"));
    answer(Qt::Key_Return);
    EXPECT_EQ(outcome(QStringLiteral("Delete unmerged")), QStringLiteral("Delete unmerged succeeded"));
    EXPECT_FALSE(hasBranch(repository, QStringLiteral("unmerged")));

    // A merged branch goes without a question.
    choose(local(QStringLiteral("merged")), QStringLiteral("Delete \"merged\"…"));
    EXPECT_EQ(outcome(QStringLiteral("Delete merged")), QStringLiteral("Delete merged succeeded"));
    EXPECT_EQ(test::shownWindow<QDialog>(), nullptr);
    EXPECT_FALSE(hasBranch(repository, QStringLiteral("merged")));

    // The field starts with the name; only blanks around it renames nothing.
    const QString status = state->statusMessage.get();
    const QString rename = QStringLiteral("Rename \"") + main + QStringLiteral("\"…");
    choose(local(main), rename);
    QDialog *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    auto *field = qobject_cast<QLineEdit *>(dialog->focusWidget());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), main);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, QStringLiteral("  "));
    answer(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->activeActivities.get().isEmpty());
    EXPECT_EQ(state->statusMessage.get(), status);

    ASSERT_NO_FATAL_FAILURE(typeIn(local(main), rename, QStringLiteral("renamed work")));
    // The name goes to git as typed, and git refuses it.
    EXPECT_EQ(outcome(QStringLiteral("Rename ") + main + QStringLiteral(" → renamed work")),
              QStringLiteral("Rename ") + main + QStringLiteral(" → renamed work failed"));
    ASSERT_NO_FATAL_FAILURE(typeIn(local(main), rename, QStringLiteral("renamed")));
    EXPECT_EQ(outcome(QStringLiteral("Rename ") + main + QStringLiteral(" → renamed")),
              QStringLiteral("Rename ") + main + QStringLiteral(" → renamed succeeded"));
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("renamed"));

    // A branch from a tag starts at the tag and is checked out.
    ASSERT_NO_FATAL_FAILURE(
        typeIn(QStringLiteral("tag:v1"), QStringLiteral("Create New Branch from \"v1\"…"), QStringLiteral("from-tag")));
    EXPECT_EQ(outcome(QStringLiteral("Create branch from-tag")), QStringLiteral("Create branch from-tag succeeded"));
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("from-tag"));
}

TEST_F(RefMenus, TheKeyboardOpensTheMenuOfTheCurrentRowAndClicksRememberTheirNode)
{
    window->show();
    SidebarOutline *outline = window->sidebarOutline();
    outline->setFocus();
    const QModelIndex tag = outline->sidebarModel().indexOf(QStringLiteral("tag:v1"));
    ASSERT_TRUE(tag.isValid());
    outline->scrollTo(tag);
    outline->setCurrentIndex(tag);
    for (const auto &[key, modifiers] : {std::pair(Qt::Key_Menu, Qt::NoModifier), std::pair(Qt::Key_F10, Qt::ShiftModifier)}) {
        QTest::keyClick(outline, key, modifiers);
        QMenu *menu = nullptr;
        ASSERT_TRUE(eventually([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 5000));
        EXPECT_EQ(menu->accessibleName(), QStringLiteral("Sidebar Actions"));
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Checkout Tag \"v1\" (Detached HEAD)"));
        menu->close();
        ASSERT_TRUE(eventually([] { return !QApplication::activePopupWidget(); }, 5000));
    }

    // A click on the tag shows its history; one on a section header only remembers the node.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(tag).center());
    EXPECT_EQ(state->activeSection.get(), WorkspaceSection::history(QStringLiteral("refs/tags/v1")));
    const QString headerKey = QStringLiteral("section:") + rawValue(SidebarSectionKind::tags);
    const QModelIndex header = outline->sidebarModel().indexOf(headerKey);
    ASSERT_TRUE(header.isValid());
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(header).center());
    EXPECT_EQ(outline->lastClickedKey(), std::optional(headerKey));
    EXPECT_EQ(state->activeSection.get(), WorkspaceSection::history(QStringLiteral("refs/tags/v1")));
}

} // namespace
} // namespace brindlemoor
