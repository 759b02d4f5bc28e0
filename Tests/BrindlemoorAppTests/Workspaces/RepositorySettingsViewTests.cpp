// The repository settings against the test's own HOME (whose global identity is "Test Author") and a
// bare remote: the identity fields and their save and reset, the remotes with their sheets and the
// removal question, an address with a sign-in part shown and copied masked, the facts, the
// optimisation's report of each failed step, and the screen rendered.

#include "Workspaces/RepositorySettingsView.h"
#include "State/Session/SessionState.h"
#include "State/Submodules/SubmodulesState.h"
#include "State/WorkspaceActions.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "TestRepository.h"

#include "Git/GitRunner.h"
#include "Platform/FilePaths.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

class RepositorySettings : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
        show();
        refresh();
        view = std::make_unique<RepositorySettingsView>(*state, harness.confirmer);
        view->resize(820, 900);
        view->show();
        settle();
    }
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
        settle();
    }
    void settle() const { QCoreApplication::processEvents(); }
    [[nodiscard]] QLineEdit *edit(const QString &name) const
    {
        for (QLineEdit *field : view->findChildren<QLineEdit *>())
            if (field->accessibleName() == name)
                return field;
        return nullptr;
    }
    [[nodiscard]] QPushButton *button(const QString &objectName) const
    {
        return view->findChild<QPushButton *>(objectName);
    }
    [[nodiscard]] QString labelText(const QString &accessibleName) const
    {
        for (const QLabel *label : view->findChildren<QLabel *>())
            if (label->accessibleName() == accessibleName && label->textInteractionFlags() & Qt::TextSelectableByMouse)
                return label->text();
        return {};
    }
    bool waitForStatus(const QString &status)
    {
        return eventually([&] {
            return state->statusMessage.get() == status && state->activeActivities->isEmpty();
        }) && eventually([&] {
            settle();
            return true;
        });
    }
    [[nodiscard]] QString localConfig(const QString &key) const
    {
        return QString::fromUtf8(repository.gitAllowingFailure({QStringLiteral("config"), QStringLiteral("--local"), key}).out)
            .trimmed();
    }

    std::unique_ptr<RepositorySettingsView> view;
};

TEST(RemoteAddressMask, HidesOnlyTheSignInPart)
{
    const struct {
        const char *url;
        const char *shown;
    } cases[] = {
        {"https://user:secret@example.com/team/repo.git", "https://***@example.com/team/repo.git"},
        {"https://token@example.com/repo.git", "https://***@example.com/repo.git"},
        {"ssh://git@example.com:22/repo.git", "ssh://***@example.com:22/repo.git"},
        {"git@example.com:team/repo.git", "git@example.com:team/repo.git"},
        {"https://example.com/a@b/repo.git", "https://example.com/a@b/repo.git"},
        // Up to the last "@" of the authority: a password may hold one of its own.
        {"https://jane:p@ss@example.com/repo.git", "https://***@example.com/repo.git"},
        {"https://jane:p@ss@example.com:8443/a@b", "https://***@example.com:8443/a@b"},
        {"/srv/git/repo.git", "/srv/git/repo.git"},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(RepositorySettingsView::maskedURL(QString::fromLatin1(entry.url)), QString::fromLatin1(entry.shown)) << entry.url;
}

TEST_F(RepositorySettings, IdentityFieldsFollowGitAndSaveAndResetTheLocalOverride)
{
    EXPECT_EQ(edit(QStringLiteral("Name"))->text(), QStringLiteral("Test Author"));
    EXPECT_EQ(edit(QStringLiteral("Email"))->text(), QStringLiteral("author@example.com"));
    EXPECT_FALSE(button(QStringLiteral("saveIdentityButton"))->isEnabled());
    // A single space is a change; saving stores the trimmed value, and the field keeps its space.
    edit(QStringLiteral("Name"))->setText(QStringLiteral("Test Author "));
    EXPECT_TRUE(button(QStringLiteral("saveIdentityButton"))->isEnabled());
    button(QStringLiteral("saveIdentityButton"))->click();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Save Git Identity succeeded")));
    EXPECT_EQ(localConfig(QStringLiteral("user.name")), QStringLiteral("Test Author"));
    EXPECT_EQ(edit(QStringLiteral("Name"))->text(), QStringLiteral("Test Author "));

    edit(QStringLiteral("Name"))->setText(QStringLiteral("Local Person"));
    edit(QStringLiteral("Email"))->setText(QStringLiteral("local@example.com"));
    // The status still reads the first save's success: only a fresh one shows the second has ended.
    state->statusMessage = QStringLiteral("Ready");
    button(QStringLiteral("saveIdentityButton"))->click();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Save Git Identity succeeded")));
    EXPECT_EQ(localConfig(QStringLiteral("user.email")), QStringLiteral("local@example.com"));
    ASSERT_TRUE(eventually([&] { return state->session().userIdentity->name == QStringLiteral("Local Person"); }));
    // The fields match git's identity again once the view has taken the refreshed one.
    EXPECT_TRUE(eventually([&] {
        settle();
        return !button(QStringLiteral("saveIdentityButton"))->isEnabled();
    }));

    // An empty name removes the local one: the field then shows the global name.
    edit(QStringLiteral("Name"))->clear();
    button(QStringLiteral("saveIdentityButton"))->click();
    ASSERT_TRUE(eventually([&] {
        settle();
        return edit(QStringLiteral("Name"))->text() == QStringLiteral("Test Author");
    }));
    EXPECT_TRUE(localConfig(QStringLiteral("user.name")).isEmpty());

    for (int round = 0; round < 2; ++round) {
        state->statusMessage = QStringLiteral("Ready");
        button(QStringLiteral("resetIdentityButton"))->click();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Reset Identity to Global succeeded"))) << round;
    }
    ASSERT_TRUE(eventually([&] {
        settle();
        return edit(QStringLiteral("Email"))->text() == QStringLiteral("author@example.com");
    }));
    EXPECT_TRUE(localConfig(QStringLiteral("user.email")).isEmpty());
}

TEST_F(RepositorySettings, AnotherRepositoryFillsTheFieldsAnewDiscardingEdits)
{
    edit(QStringLiteral("Name"))->setText(QStringLiteral("Unsaved"));
    test::TestRepository other = test::TestRepository::init();
    other.commitFile(QStringLiteral("b"), "b\n", QStringLiteral("other"));
    other.git({QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Other Person")});
    test::showRepository(*state, other.path());
    refresh();
    ASSERT_TRUE(eventually([&] {
        settle();
        return edit(QStringLiteral("Name"))->text() == QStringLiteral("Other Person");
    }));
    EXPECT_EQ(labelText(QStringLiteral("Worktree Root")), standardizedPath(other.path()));
}

TEST_F(RepositorySettings, RemotesAreAddedReaddressedFetchedAndRemovedThroughTheirSheetsAndQuestion)
{
    ASSERT_TRUE(eventually([&] {
        const auto *empty = view->findChild<QLabel *>(QStringLiteral("noRemotesText"));
        return empty && empty->isVisible();
    }));
    bool counted = false;
    for (const QLabel *label : view->findChildren<QLabel *>())
        counted = counted || label->text() == QStringLiteral("Remotes (0)");
    EXPECT_TRUE(counted);

    test::TestRepository bare = test::TestRepository::initBare();
    button(QStringLiteral("addRemoteButton"))->click();
    auto *sheet = view->openSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    auto *name = sheet->findChildren<QLineEdit *>().at(0);
    auto *url = sheet->findChildren<QLineEdit *>().at(1);
    auto *add = sheet->findChild<QPushButton *>(QStringLiteral("actionButton"));
    EXPECT_EQ(name->text(), QStringLiteral("origin"));
    EXPECT_FALSE(add->isEnabled());
    url->setText(QStringLiteral("   "));
    EXPECT_FALSE(add->isEnabled());
    url->setText(QStringLiteral(" ") + bare.path() + QStringLiteral("\n"));
    EXPECT_TRUE(add->isEnabled());
    QTest::keyClick(url, Qt::Key_Return);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Add remote origin succeeded")));
    EXPECT_EQ(repository.gitText({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")}), bare.path());
    ASSERT_TRUE(eventually([&] {
        settle();
        return view->findChild<QWidget *>(QStringLiteral("remoteRow")) != nullptr;
    }));

    // The second proposal is "upstream"; Escape leaves everything as it was.
    button(QStringLiteral("addRemoteButton"))->click();
    sheet = view->openSheet();
    EXPECT_EQ(sheet->findChildren<QLineEdit *>().at(0)->text(), QStringLiteral("upstream"));
    EXPECT_TRUE(sheet->findChildren<QLineEdit *>().at(1)->text().isEmpty());
    QTest::keyClick(sheet->findChildren<QLineEdit *>().at(1), Qt::Key_Escape);
    settle();
    EXPECT_EQ(state->session().remotes->size(), 1);

    repository.commitFile(QStringLiteral("b"), "b\n", QStringLiteral("second"));
    repository.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    button(QStringLiteral("fetchButton"))->click();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Fetch origin succeeded")));

    harness.confirmer->answers = {1};
    button(QStringLiteral("removeRemoteButton"))->click();
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts[0].message, QStringLiteral("Remove remote 'origin'?"));
    EXPECT_EQ(harness.confirmer->alerts[0].informativeText,
              QStringLiteral("This removes the remote configuration (") + bare.path() +
                  QStringLiteral(") from this local repository."));
    EXPECT_EQ(harness.confirmer->alerts[0].defaultButton, 0);
    settle();
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Fetch origin succeeded"));
    harness.confirmer->answers = {0};
    button(QStringLiteral("removeRemoteButton"))->click();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Remove remote origin succeeded")));
    EXPECT_TRUE(repository.gitText({QStringLiteral("remote")}).isEmpty());
}

TEST_F(RepositorySettings, AnAddressWithASignInPartIsShownCopiedAndEditedMasked)
{
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                    QStringLiteral("https://user:s3cret@example.com/team/repo.git")});
    refresh();
    ASSERT_TRUE(eventually([&] {
        settle();
        return view->findChild<QWidget *>(QStringLiteral("remoteRow")) != nullptr;
    }));
    auto *shown = view->findChild<QLineEdit *>(QStringLiteral("remoteURL"));
    EXPECT_EQ(shown->text(), QStringLiteral("https://***@example.com/team/repo.git"));
    shown->selectAll();
    shown->copy();
    EXPECT_FALSE(QApplication::clipboard()->text().contains(QStringLiteral("s3cret")));

    harness.confirmer->answers = {1};
    button(QStringLiteral("removeRemoteButton"))->click();
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_FALSE(harness.confirmer->alerts[0].informativeText.contains(QStringLiteral("s3cret")));

    button(QStringLiteral("editURLButton"))->click();
    QDialog *sheet = view->openSheet();
    ASSERT_TRUE(sheet);
    auto *url = sheet->findChild<QLineEdit *>();
    auto *save = sheet->findChild<QPushButton *>(QStringLiteral("actionButton"));
    EXPECT_EQ(url->text(), QStringLiteral("https://***@example.com/team/repo.git"));
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("maskedHint")));
    // The hidden part cannot be written back in place of the real one.
    EXPECT_FALSE(save->isEnabled());
    url->setText(QStringLiteral("https://example.com/team/other.git "));
    EXPECT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Update URL for origin succeeded")));
    EXPECT_EQ(repository.gitText({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")}),
              QStringLiteral("https://example.com/team/other.git"));
}

TEST_F(RepositorySettings, FactsAndTheOptimisationThatReportsEachFailedStep)
{
    EXPECT_EQ(labelText(QStringLiteral("Git Executable")), state->runner()->gitExecutableURL());
    EXPECT_EQ(labelText(QStringLiteral("Worktree Root")), standardizedPath(repository.path()));
    EXPECT_EQ(labelText(QStringLiteral("Common Git Dir")), standardizedPath(repository.gitDir()));
    EXPECT_TRUE(labelText(QStringLiteral("File-System Monitor")).startsWith(QStringLiteral("Not on this system")));
    EXPECT_EQ(button(QStringLiteral("optimizeButton"))->text(), QStringLiteral("Optimize Repository (untrackedCache + commit-graph)"));

    button(QStringLiteral("optimizeButton"))->click();
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("Repository optimized"); }));
    EXPECT_EQ(localConfig(QStringLiteral("core.untrackedCache")), QStringLiteral("true"));
    EXPECT_TRUE(localConfig(QStringLiteral("core.fsmonitor")).isEmpty());
    EXPECT_FALSE(state->lastError.get());

    // A held lock makes the commit-graph step fail; the steps before it still ran.
    repository.git({QStringLiteral("config"), QStringLiteral("--unset"), QStringLiteral("core.untrackedCache")});
    QFile lock(repository.gitDir() + QStringLiteral("/objects/info/commit-graphs/commit-graph-chain.lock"));
    QDir().mkpath(QFileInfo(lock).path());
    QFile plainLock(repository.gitDir() + QStringLiteral("/objects/info/commit-graph.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly) && plainLock.open(QIODevice::WriteOnly));
    lock.close();
    plainLock.close();
    state->statusMessage = QStringLiteral("Ready");
    button(QStringLiteral("optimizeButton"))->click();
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("Optimize Repository failed"); }));
    ASSERT_TRUE(state->lastError.get());
    const QString error = *state->lastError.get();
    EXPECT_TRUE(error.contains(QStringLiteral("git commit-graph write"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("core.untrackedCache")));
    EXPECT_EQ(localConfig(QStringLiteral("core.untrackedCache")), QStringLiteral("true"));

    // Without a repository the folders read as a dash and the button does nothing.
    state->session().activeService = nullptr;
    settle();
    EXPECT_EQ(labelText(QStringLiteral("Worktree Root")), QStringLiteral("\u2014"));
    EXPECT_EQ(labelText(QStringLiteral("Common Git Dir")), QStringLiteral("\u2014"));
}

TEST_F(RepositorySettings, RenderedWithALongRemoteAndNamedControls)
{
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("an-unusually-long-remote-name-for-the-row"),
                    QStringLiteral("https://user:secret@git.example.com/a/very/deeply/nested/group/with/a/long/path/to/"
                                   "the-repository-whose-address-must-elide.git")});
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                    QStringLiteral("git@example.com:team/repo.git")});
    repository.writeFile(QStringLiteral(".gitattributes"), "*.psd filter=lfs diff=lfs merge=lfs -text\n");
    refresh();
    ASSERT_TRUE(test::finishes(
        [&](std::function<void()> done) { state->submodules().refreshSubmodulesAndLFS(std::move(done)); }));
    settle();
    EXPECT_TRUE(test::unnamedControls(*view).isEmpty()) << test::unnamedControls(*view).join(QLatin1Char('\n')).toStdString();
    for (const QSize size : {QSize(820, 1100), QSize(520, 480)})
        EXPECT_EQ(test::saveScreens(*view, QStringLiteral("repository-settings"), size).size(), 2);
}

} // namespace
} // namespace brindlemoor
