// The hub's repositories tab over a real window state and a loopback service: the search's ranking
// and its ties, the count, the empty states (no match, nothing loaded, a failed load, a load under
// way), a row's parts, the clone address and web page a row hands on, the loads its buttons start,
// and the tab rendered light and dark.

#include "Hosting/ServiceRepositoriesTab.h"

#include "Hosting/ServiceAccountsTestSupport.h"

#include "Theme/SharedWidgets.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "ListValues.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Builds a repository without a server. The addresses come from the name even when a full name is
// given, so "notes" with the full name "team/archive" has "archive" in no other field. Privacy,
// fork and date fields are left as the type sets them.
RemoteServiceRepository listedRepository(const QString &id, const QString &name, const QString &description = {},
                                         const QString &fullName = {}, const std::optional<QString> &project = {})
{
    RemoteServiceRepository repo;
    repo.id = id;
    repo.name = name;
    repo.fullName = fullName.isEmpty() ? QStringLiteral("ada/") + name : fullName;
    repo.description = description;
    repo.cloneURLHTTPS = QStringLiteral("https://tea.example/ada/") + name + QStringLiteral(".git");
    repo.cloneURLSSH = QStringLiteral("git@tea.example:ada/") + name + QStringLiteral(".git");
    repo.webURL = QStringLiteral("https://tea.example/ada/") + name;
    repo.projectName = project;
    return repo;
}

// Reduces a result to its ids, so one comparison checks both which repositories matched and their
// order.
QStringList repositoryIds(const QList<RemoteServiceRepository> &repos)
{
    return test::valuesOf(repos, &RemoteServiceRepository::id);
}

TEST(ServiceRepositoriesFilter, RanksMatchesAndKeepsTheStoredOrderOfTies)
{
    // The description match on "widget" is stored ahead of the name match, so ranking has to swap
    // them; leaving the stored order alone would fail the test.
    const QList<RemoteServiceRepository> stored{
        listedRepository(QStringLiteral("1"), QStringLiteral("tools"), QStringLiteral("the widget kit")),
        listedRepository(QStringLiteral("2"), QStringLiteral("widget")),
        listedRepository(QStringLiteral("3"), QStringLiteral("notes"), {}, QStringLiteral("team/archive")),
        listedRepository(QStringLiteral("4"), QStringLiteral("infra"), {}, {}, QStringLiteral("Platform")),
        listedRepository(QStringLiteral("5"), QStringLiteral("docs-a")),
        listedRepository(QStringLiteral("6"), QStringLiteral("docs-b")),
    };
    // A query of nothing but white space filters like an empty one and returns all six in stored
    // order. Upper and lower case are treated alike: "platform" finds the project "Platform".
    const struct {
        QString query;
        QStringList ids;
    } cases[] = {
        {QString(), {"1", "2", "3", "4", "5", "6"}},
        {QStringLiteral("  \n "), {"1", "2", "3", "4", "5", "6"}},
        {QStringLiteral("widget"), {"2", "1"}}, // the name outranks the description
        {QStringLiteral("WIDGET"), {"2", "1"}},
        {QStringLiteral("archive"), {"3"}}, // only in the full name
        {QStringLiteral("platform"), {"4"}}, // only in the project
        {QStringLiteral("docs"), {"5", "6"}}, // equal scores keep their order
        {QStringLiteral("zzqx"), {}},
    };
    // The query is printed on failure, as the cases share this one line.
    for (const auto &c : cases)
        EXPECT_EQ(repositoryIds(filteredServiceRepositories(stored, c.query)), c.ids) << c.query.toStdString();
}

TEST(ServiceRepositoriesFilter, CountsAndWebPages)
{
    // Only 1 takes the singular; zero is worded like the larger counts.
    EXPECT_EQ(repositoryCountText(0), QStringLiteral("0 repositories"));
    EXPECT_EQ(repositoryCountText(1), QStringLiteral("1 repository"));
    EXPECT_EQ(repositoryCountText(2), QStringLiteral("2 repositories"));

    const struct {
        std::optional<QString> web;
        bool opens;
    } pages[] = {
        {QStringLiteral("HTTPS://tea.example/ada/a"), true},
        {QStringLiteral("http://tea.example/ada/a"), true},
        {QStringLiteral("ftp://tea.example/ada/a"), false},
        {QStringLiteral("ssh://git@tea.example/ada/a"), false},
        {QStringLiteral("tea.example/ada/a"), false},
        {QStringLiteral("https://"), false},
        {std::nullopt, false},
    };
    for (const auto &page : pages) {
        RemoteServiceRepository repo = listedRepository(QStringLiteral("1"), QStringLiteral("a"));
        repo.webURL = page.web;
        EXPECT_EQ(repositoryWebPage(repo).has_value(), page.opens) << page.web.value_or(QStringLiteral("none")).toStdString();
        // The row must agree with repositoryWebPage: without a page to open there is no button at
        // all, so openButton() is null rather than disabled.
        RemoteRepositoryRowView row(repo, CloneProtocolPreference::https);
        EXPECT_EQ(row.openButton() != nullptr, page.opens);
    }
}

TEST(ServiceRepositoriesRow, ShowsLockProjectDateAndForkTogether)
{
    RemoteServiceRepository fork = listedRepository(QStringLiteral("az-1"), QStringLiteral("portal"), {}, {},
                                                    QStringLiteral("Web"));
    fork.isPrivate = true;
    fork.isFork = true;
    fork.forkedFromURL = QStringLiteral("https://dev.example/org/portal");
    // Noon UTC is still 2 March in zones from twelve hours behind to eleven ahead, so the expected
    // date doesn't hang on the machine's zone there.
    fork.updatedAt = QDateTime(QDate(2024, 3, 2), QTime(12, 0), Qt::UTC);
    RemoteRepositoryRowView row(fork, CloneProtocolPreference::https);
    EXPECT_TRUE(row.showsLock());
    EXPECT_EQ(test::saveScreens(row, QStringLiteral("service-repository-row-project"), QSize(640, 90)).size(), 2);
    // The list is compared whole, so it pins the order of the parts as well as their wording.
    EXPECT_EQ(row.shownTexts(),
              (QStringList{"portal", "Web", "updated Mar 2, 2024", "No description given",
                           "forked from https://dev.example/org/portal"}));
    EXPECT_EQ(row.openButton()->accessibleName(), QStringLiteral("Open portal in Browser"));

    // A description of three spaces isn't empty, so it is shown as it stands and "No description
    // given" stays away. With no origin address the fork line falls back to "Forked repository",
    // and a missing project or date adds no text.
    RemoteServiceRepository spaces = listedRepository(QStringLiteral("2"), QStringLiteral("plain"), QStringLiteral("   "));
    spaces.isFork = true;
    const RemoteRepositoryRowView plain(spaces, CloneProtocolPreference::https);
    EXPECT_FALSE(plain.showsLock());
    EXPECT_EQ(plain.shownTexts(), (QStringList{"plain", "   ", "Forked repository"}));
}

// Each test starts with a saved account and a shown tab, but with nothing loaded. The repositories
// are already on the server, and a test fetches them through the tab's buttons or window.load.
class ServiceRepositoriesTabView : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setRepositories("[" + test::giteaRepositoryJson(1, QStringLiteral("tea"), QStringLiteral("green leaves"), true) +
                               "," + test::giteaRepositoryJson(2, QStringLiteral("kettle"), QString()) + "]");
        account = test::hubAccount(ServiceProviderKind::giteaServer, server.baseURL(), QStringLiteral("ada"));
        // A failed assertion here keeps the test body from running, so the tests can rely on tab
        // being set.
        ASSERT_TRUE(window.save(account));
        tab = std::make_unique<ServiceRepositoriesTab>(*window.state);
        tab->setAccount(account);
        tab->resize(760, 480);
        tab->show();
    }
    AccountsState &accounts() const { return window.state->accounts(); }
    QStringList rowNames() const
    {
        QStringList names;
        for (const RemoteRepositoryRowView *row : tab->rows())
            names.append(row->repository().name);
        return names;
    }
    // What the body shows: the rows' names, or the empty message and whether Fetch is offered.
    QString shown() const
    {
        // Changes to the state may reach the tab through the event loop, so pending events are
        // handled before anything is read.
        QCoreApplication::processEvents();
        if (tab->isShowingList())
            return QStringLiteral("list: ") + rowNames().join(QLatin1Char(','));
        // isVisible() is true only while the parents are shown as well, which is why SetUp shows
        // the tab.
        return tab->emptyMessage()->text() + (tab->fetchButton()->isVisible() ? QStringLiteral(" +fetch") : QString());
    }

    // Members are destroyed in reverse: the tab goes before the state it refers to, and the state
    // before the server its account talks to.
    test::ServiceAccountsServer server;
    test::ServiceAccountsWindow window;
    ServiceAccount account;
    std::unique_ptr<ServiceRepositoriesTab> tab;
};

TEST_F(ServiceRepositoriesTabView, EmptyStatesFollowTheSearchTheErrorAndTheLoad)
{
    EXPECT_EQ(shown(), QStringLiteral("No repositories loaded +fetch")) << "before the first load";

    // The first listing comes from this click: the count of 1 below shows that saving the account
    // and giving it to the tab requested none.
    QTest::mouseClick(tab->fetchButton(), Qt::LeftButton);
    ASSERT_TRUE(window.idle());
    EXPECT_EQ(server.listings.load(), 1);
    EXPECT_EQ(shown(), QStringLiteral("list: tea,kettle"));
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("2 repositories"));

    // The query is found in the description of "tea", "green leaves", despite its capital;
    // "kettle" has no description and drops out. The count follows the filtered list, not the two
    // loaded repositories.
    accounts().serviceRepoSearchQuery = QStringLiteral("Leaves");
    EXPECT_EQ(shown(), QStringLiteral("list: tea"));
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("1 repository"));
    accounts().serviceRepoSearchQuery = QStringLiteral("nothing like it");
    EXPECT_EQ(shown(), QStringLiteral("No repositories match \"nothing like it\""));
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("0 repositories"));

    // A listing that succeeds with nothing offers Fetch again; one that fails does not.
    server.setRepositories("[]");
    // The filter ignores these spaces, yet the message treats them as a search, so an empty
    // listing reads as no match and Fetch isn't offered.
    accounts().serviceRepoSearchQuery = QStringLiteral("   ");
    ASSERT_TRUE(window.load(account));
    EXPECT_EQ(shown(), QStringLiteral("No repositories match \"   \"")) << "spaces are quoted as typed";
    // No new load is needed: clearing the query alone turns the same empty listing into the state
    // that offers Fetch.
    accounts().serviceRepoSearchQuery = QString();
    EXPECT_EQ(shown(), QStringLiteral("No repositories loaded +fetch"));
    // The token is refused with 401, yet the load still ends, so window.load returns true and the
    // failure shows only in what the tab displays.
    server.failing = true;
    ASSERT_TRUE(window.load(account));
    EXPECT_EQ(shown(), QStringLiteral("No repositories loaded"));

    // While a load runs the list area shows, empty, with the spinner, whatever the last outcome was.
    server.failing = false;
    // Held before the click, so the answer can't arrive before the checks. The failing flag is
    // cleared earlier because the server reads it again once the listing is released.
    server.hold = true;
    QTest::mouseClick(tab->refreshButton(), Qt::LeftButton);
    // The fourth listing: the Fetch click, the empty load and the failed load came before it.
    // Waiting for the count ensures that the request is held at the server when the tab is
    // examined.
    ASSERT_TRUE(eventually([&] { return server.listings == 4; }));
    EXPECT_EQ(shown(), QStringLiteral("list: "));
    EXPECT_TRUE(tab->busyIndicator()->isVisible());
    EXPECT_TRUE(tab->refreshButton()->isEnabled()) << "refresh stays enabled during a load";
    server.releaseHeld();
    ASSERT_TRUE(window.idle());
    EXPECT_FALSE(tab->busyIndicator()->isVisible());
    // The successful, empty answer replaces the earlier failure, so Fetch is offered again.
    EXPECT_EQ(shown(), QStringLiteral("No repositories loaded +fetch"));
}

TEST_F(ServiceRepositoriesTabView, RowsHandOnTheCloneAddressOfTheProtocolAndTheWebPage)
{
    // Loaded through the state rather than by a tab button, so the rows also show that the tab
    // follows the state.
    ASSERT_TRUE(window.load(account));
    // The spies are attached before any button is used; each records one entry per signal, with
    // the signal's arguments inside.
    QSignalSpy clones(tab.get(), &ServiceRepositoriesTab::cloneRequested);
    QSignalSpy pages(tab.get(), &ServiceRepositoriesTab::openURLRequested);
    QSignalSpy creates(tab.get(), &ServiceRepositoriesTab::createRepositoryRequested);
    ASSERT_TRUE(eventually([&] { return tab->rows().size() == 2; }));
    QTest::mouseClick(tab->rows().first()->cloneButton(), Qt::LeftButton);
    ASSERT_EQ(clones.size(), 1);
    EXPECT_EQ(clones.first().first().toString(), QStringLiteral("https://tea.example/ada/tea.git"));
    // Pressed with the space bar, so the button is shown to work from the keyboard too, which
    // needs the focus on it first.
    tab->rows().first()->openButton()->setFocus();
    QTest::keyClick(tab->rows().first()->openButton(), Qt::Key_Space);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().first().toUrl(), QUrl(QStringLiteral("https://tea.example/ada/tea")));
    QTest::mouseClick(tab->createButton(), Qt::LeftButton);
    EXPECT_EQ(creates.size(), 1);

    // SSH preferred but absent: the HTTPS address goes, and the help text says so.
    accounts().serviceReposByAccount.mutate([&](auto &map) { map[account.id][1].cloneURLSSH.clear(); });
    // Only this copy prefers SSH and it isn't saved. It keeps the account's id, so the tab finds
    // the same two repositories under it.
    ServiceAccount ssh = account;
    ssh.cloneProtocol = CloneProtocolPreference::ssh;
    tab->setAccount(ssh);
    ASSERT_TRUE(eventually([&] { return tab->rows().size() == 2; }));
    EXPECT_EQ(tab->rows().first()->cloneButton()->toolTip(), QStringLiteral("Clone via SSH: git@tea.example:ada/tea.git"));
    // The label still names the preferred protocol while the address shown is the HTTPS one, and
    // the click below hands on that same address.
    EXPECT_EQ(tab->rows().last()->cloneButton()->toolTip(),
              QStringLiteral("Clone via SSH: https://tea.example/ada/kettle.git"));
    QTest::mouseClick(tab->rows().last()->cloneButton(), Qt::LeftButton);
    // The last entry is read because the spy still holds the earlier clone of "tea" as its first.
    EXPECT_EQ(clones.last().first().toString(), QStringLiteral("https://tea.example/ada/kettle.git"));
}

// Reloads twice, first with the same answer and then with a changed one: the first must leave the
// row widgets alone, the second may rebuild them but must carry the focus over.
TEST_F(ServiceRepositoriesTabView, KeepsItsRowsAndFocusWhenTheListIsUnchanged)
{
    ASSERT_TRUE(window.load(account));
    ASSERT_TRUE(eventually([&] { return tab->rows().size() == 2; }));
    // A widget has the focus only in the active window, so hasFocus() at the end depends on this.
    tab->activateWindow();
    QPushButton *clone = tab->rows().last()->cloneButton();
    clone->setFocus();
    ASSERT_TRUE(window.load(account));
    QCoreApplication::processEvents();
    // Comparing the pointers tells a kept button from a rebuilt one that looks the same.
    EXPECT_EQ(tab->rows().last()->cloneButton(), clone) << "the same list keeps its rows";
    // "tea" is gone and the description of "kettle" is new, so the list differs and "kettle" moves
    // from the second row to the first. Its id stays 2, which ties the focus to the repository
    // rather than to the row's position.
    server.setRepositories("[" + test::giteaRepositoryJson(2, QStringLiteral("kettle"), QStringLiteral("new")) + "]");
    ASSERT_TRUE(window.load(account));
    ASSERT_TRUE(eventually([&] { return tab->rows().size() == 1; }));
    EXPECT_TRUE(tab->rows().first()->cloneButton()->hasFocus()) << "the focus stays on the same repository";
}

TEST_F(ServiceRepositoriesTabView, ALongListMakesItsRowsAsTheyAreScrolledOrTabbedTo)
{
    // Put straight into the state, with no server involved, under the id of the account the tab
    // shows.
    QList<RemoteServiceRepository> many;
    for (int i = 0; i < 300; ++i)
        many.append(listedRepository(QString::number(i), QStringLiteral("repo-%1").arg(i)));
    accounts().serviceReposByAccount.mutate([&](auto &map) { map[account.id] = many; });
    QCoreApplication::processEvents();
    // The count covers the whole list, including repositories that have no row yet.
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("300 repositories"));
    // How many rows are made at first is left open, as long as there are some and fewer than 100;
    // the rest must be counted as pending, so that both add up to 300.
    const qsizetype first = tab->rows().size();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 100) << "a long list is not built whole";
    EXPECT_EQ(first + tab->pendingRowCount(), 300);

    // Tab from the last row made goes on to the next repository's buttons, in order.
    tab->activateWindow();
    // The clone button is the last stop in its row, so the next Tab has to leave the row, and a
    // new row must exist by then to take the focus.
    tab->rows().last()->cloneButton()->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_GT(tab->rows().size(), first);
    // Rows count from 0, so index first is the first row made by the key press: with 20 rows
    // before, it is row 20, right after row 19. Its open button comes ahead of its clone button.
    EXPECT_TRUE(tab->rows().at(first)->openButton()->hasFocus());

    // Scrolling to the end makes the rest, in the stored order.
    ASSERT_TRUE(eventually([&] {
        auto *bar = tab->findChild<QScrollArea *>()->verticalScrollBar();
        // The maximum is read anew on each try, since new rows make the content taller and one
        // jump may not reach the real end.
        bar->setValue(bar->maximum());
        return tab->pendingRowCount() == 0;
    }));
    ASSERT_EQ(tab->rows().size(), 300);
    EXPECT_EQ(tab->rows().at(299)->repository().name, QStringLiteral("repo-299"));

    // Each keystroke of a search starts the list over with its first rows only.
    accounts().serviceRepoSearchQuery = QStringLiteral("repo-29");
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->rows().first()->repository().name, QStringLiteral("repo-29"));
    EXPECT_LT(tab->rows().size(), 100);
}

TEST_F(ServiceRepositoriesTabView, Rendered)
{
    // Nine repositories mix the row's variations: the first has an overlong name, those with odd i
    // have a long description, and i of 0, 3 and 6 are private, so i = 3 has both a lock and a
    // description.
    QString many = "[";
    for (int i = 0; i < 9; ++i) {
        // The comma goes before every entry but the first, since JSON allows none after the last.
        many += (i ? "," : "") +
                test::giteaRepositoryJson(i + 1, i == 0 ? QStringLiteral("a-repository-name-long-enough-to-need-eliding-"
                                                                          "in-the-row-at-any-width")
                                                        : QStringLiteral("repo-%1").arg(i),
                                          i % 2 ? QStringLiteral("A description that goes on for a while to show how "
                                                                 "the row cuts a long one short at the edge")
                                                : QString(),
                                          i % 3 == 0);
    }
    server.setRepositories(many.toUtf8() + "]");
    ASSERT_TRUE(window.load(account));
    QCoreApplication::processEvents();
    // Expects an empty list, so a failure prints the controls that lack a name.
    EXPECT_EQ(test::unnamedControls(*tab), QStringList());
    EXPECT_EQ(test::saveScreens(*tab, QStringLiteral("service-repositories"), QSize(760, 480)).size(), 2);
    // The narrow picture takes the larger of the two values in each direction: a hint of 400 by
    // 300 would give 520 by 300. The tab is thus never drawn smaller than its own minimum hint.
    EXPECT_EQ(test::saveScreens(*tab, QStringLiteral("service-repositories"), tab->minimumSizeHint().expandedTo(QSize(520, 260))).size(), 2);
    EXPECT_EQ(test::layoutFaults(*tab), QStringList());
    // The rows stay loaded in the state; only the query changes, so this pictures the no-match
    // message rather than a tab with nothing loaded.
    accounts().serviceRepoSearchQuery = QStringLiteral("no such thing");
    QCoreApplication::processEvents();
    EXPECT_EQ(test::saveScreens(*tab, QStringLiteral("service-repositories-no-match"), QSize(760, 480)).size(), 2);
}

} // namespace
} // namespace brindlemoor
