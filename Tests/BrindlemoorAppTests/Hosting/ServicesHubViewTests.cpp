// The services hub over a real window state, a loopback service and the test keyring: grouping and
// selection rules, the connect screen and the add menus, clicks that load, a failed load's warning,
// label and banner with its two buttons, the tab kept across accounts and deletions, the clone
// address reaching the window's clone sheet, and the hub rendered light and dark.

#include "Hosting/ServicesHubView.h"

#include "Hosting/AddServiceAccountSheet.h"
#include "Hosting/CreateRemoteRepositorySheet.h"
#include "Hosting/ServiceAccountEditor.h"
#include "Hosting/ServiceRepositoriesTab.h"
#include "Hosting/ServiceSSHKeysTab.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "Sheets/CloneRepositorySheet.h"
#include "Theme/SharedWidgets.h"

#include "Hosting/ServiceAccountsTestSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "GitHttpBackendServer.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

QStringList hubGroupShape(const QList<ServiceAccountGroup> &groups)
{
    QStringList shape;
    for (const ServiceAccountGroup &group : groups) {
        QStringList names;
        for (const ServiceAccount &account : group.items)
            names.append(account.username);
        shape.append(group.header + QStringLiteral(": ") + names.join(QLatin1Char(',')));
    }
    return shape;
}

TEST(ServicesHubRules, GroupsByHeaderInFirstSeenOrder)
{
    const QList<ServiceAccount> accounts{
        test::hubAccount(ServiceProviderKind::gitlab, QStringLiteral("gitlab.com"), QStringLiteral("a")),
        test::hubAccount(ServiceProviderKind::github, QStringLiteral("github.com"), QStringLiteral("b")),
        test::hubAccount(ServiceProviderKind::gitlab, QStringLiteral("gitlab.com"), QStringLiteral("c")),
        test::hubAccount(ServiceProviderKind::githubEnterprise, QStringLiteral("ghe.example"), QStringLiteral("d")),
        test::hubAccount(ServiceProviderKind::customServer, QStringLiteral("one.example"), QStringLiteral("e")),
        test::hubAccount(ServiceProviderKind::customServer, QStringLiteral("two.example"), QStringLiteral("f")),
        test::hubAccount(ServiceProviderKind::customServer, QString(), QStringLiteral("g")),
        test::hubAccount(ServiceProviderKind::customServer, QStringLiteral("one.example"), QStringLiteral("h")),
    };
    EXPECT_EQ(hubGroupShape(groupedServiceAccounts(accounts)),
              (QStringList{"GitLab: a,c", "GitHub: b", "GitHub Enterprise: d", "Custom Server (one.example): e,h",
                           "Custom Server (two.example): f", "Custom Server: g"}));
}

TEST(ServicesHubRules, SelectionFallsBackToTheFirstAndSubtitlesSkipEmptyParts)
{
    const ServiceAccount first = test::hubAccount(ServiceProviderKind::gitlab, QStringLiteral("gitlab.com"), QStringLiteral("a"));
    const ServiceAccount second = test::hubAccount(ServiceProviderKind::github, QStringLiteral("github.com"), QStringLiteral("b"));
    EXPECT_EQ(selectedServiceAccount({first, second}, second.id), second);
    EXPECT_EQ(selectedServiceAccount({first, second}, QUuid::createUuid()), first) << "a stale id";
    EXPECT_EQ(selectedServiceAccount({first, second}, std::nullopt), first);
    EXPECT_EQ(selectedServiceAccount({}, first.id), std::nullopt);

    const struct {
        ServiceAccount account;
        QString subtitle;
    } cases[] = {
        {test::hubAccount(ServiceProviderKind::azureDevOps, QStringLiteral("dev.azure.com"), QStringLiteral("ada"), {},
                          QStringLiteral("contoso")),
         QStringLiteral("ada \u00B7 Org: contoso \u00B7 dev.azure.com")},
        {test::hubAccount(ServiceProviderKind::bitbucket, QString(), QString(), {}, QStringLiteral("team")), QStringLiteral("Org: team")},
        {test::hubAccount(ServiceProviderKind::customServer, QString(), QString()), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(serviceAccountSubtitle(c.account), c.subtitle);

    for (const ServiceAccountDetailTab tab : allServiceAccountDetailTabs())
        EXPECT_EQ(serviceAccountDetailTabFromRawValue(rawValue(tab)), tab);
    EXPECT_EQ(serviceAccountDetailTabFromRawValue(QStringLiteral("repositories")), std::nullopt);
}

QStringList hubMenuTitles(const QMenu &menu)
{
    QStringList titles;
    for (const QAction *action : menu.actions())
        titles.append(action->text());
    return titles;
}

QStringList selectableProviderTitles()
{
    QStringList titles;
    for (const ServiceProviderKind kind : selectableServiceProviders())
        titles.append(displayName(kind));
    return titles;
}

class ServicesHub : public ::testing::Test {
protected:
    void makeHub()
    {
        hub = std::make_unique<ServicesHubView>(*window.state, window.harness.confirmer, home.path());
        hub->resize(1100, 700);
        hub->show();
        QCoreApplication::processEvents();
    }
    [[nodiscard]] ServiceAccount addAccount(const QString &user, const QString &displayName = {})
    {
        const ServiceAccount account = test::hubAccount(ServiceProviderKind::giteaServer, server.baseURL(), user, displayName);
        EXPECT_TRUE(window.save(account));
        return account;
    }
    [[nodiscard]] ServiceAccountRowButton *rowOf(const ServiceAccount &account) const
    {
        QCoreApplication::processEvents();
        for (ServiceAccountRowButton *row : hub->accountRows()) {
            if (row->account().id == account.id)
                return row;
        }
        ADD_FAILURE() << account.username.toStdString();
        return nullptr;
    }
    [[nodiscard]] bool bannerShown() const
    {
        QCoreApplication::processEvents();
        return hub->errorBanner()->isVisible();
    }

    test::TemporaryDirectory home{QStringLiteral("hub-home")};
    test::ServiceAccountsServer server;
    test::ServiceAccountsWindow window;
    std::unique_ptr<ServicesHubView> hub;
};

TEST_F(ServicesHub, WithoutAccountsOffersTheConnectScreenAndTheSelectableKinds)
{
    makeHub();
    EXPECT_TRUE(hub->noAccountsLabel()->isVisible());
    EXPECT_TRUE(hub->isShowingConnectScreen());
    EXPECT_EQ(selectableProviderTitles().size(), 13);
    EXPECT_FALSE(selectableProviderTitles().contains(QStringLiteral("Beanstalk")));
    EXPECT_EQ(hubMenuTitles(*hub->addMenuButton()->menu()), selectableProviderTitles());
    ASSERT_EQ(hub->connectButtons().size(), 4);
    EXPECT_EQ(hubMenuTitles(*hub->connectButtons().last()->menu()), selectableProviderTitles());

    const std::pair<int, ServiceProviderKind> connects[] = {{0, ServiceProviderKind::github}, {1, ServiceProviderKind::azureDevOps}, {2, ServiceProviderKind::gitlab}};
    for (const auto &[button, kind] : connects) {
        QTest::mouseClick(hub->connectButtons().at(button), Qt::LeftButton);
        EXPECT_EQ(hub->addingProvider(), kind) << hub->connectButtons().at(button)->text().toStdString();
        ASSERT_TRUE(hub->addAccountSheet());
        EXPECT_TRUE(hub->addAccountSheet()->isVisible());
    }
    for (QAction *action : hub->addMenuButton()->menu()->actions()) {
        if (action->text() == QStringLiteral("Gitea Server"))
            action->trigger();
    }
    EXPECT_EQ(hub->addingProvider(), ServiceProviderKind::giteaServer);
    QTest::keyClick(hub->addAccountSheet(), Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !hub->addAccountSheet(); }));
    EXPECT_EQ(hub->addingProvider(), std::nullopt) << "closing the sheet forgets the kind";
}

TEST_F(ServicesHub, EveryClickOnARowSelectsAndLoads)
{
    const ServiceAccount ada = addAccount(QStringLiteral("ada"));
    const ServiceAccount bob = addAccount(QStringLiteral("bob"));
    makeHub();
    ASSERT_EQ(hub->accountRows().size(), 2);
    EXPECT_TRUE(rowOf(ada)->isSelectedRow()) << "the first account is selected";
    EXPECT_EQ(hub->sidebarGroupHeaders().size(), 1);
    EXPECT_EQ(hub->sidebarGroupHeaders().first()->text(), QStringLiteral("Gitea Server"));

    QTest::mouseClick(rowOf(bob), Qt::LeftButton);
    EXPECT_EQ(window.state->accounts().selectedServiceAccountId.get(), bob.id);
    ASSERT_TRUE(window.idle());
    EXPECT_EQ(server.listings.load(), 1);
    EXPECT_TRUE(rowOf(bob)->isSelectedRow());
    EXPECT_FALSE(rowOf(ada)->isSelectedRow());
    // Assistive technologies hear which row is the selected one.
    for (const auto &[account, selected] : {std::pair(bob, true), std::pair(ada, false)}) {
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(rowOf(account));
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->state().selectable);
        EXPECT_EQ(bool(row->state().selected), selected) << account.username.toStdString();
        EXPECT_FALSE(row->state().checkable);
    }
    QTest::mouseClick(rowOf(bob), Qt::LeftButton);
    ASSERT_TRUE(window.idle());
    EXPECT_EQ(server.listings.load(), 2) << "the selected row loads again";

    // The keyboard: the arrows walk the rows, Return chooses one.
    hub->activateWindow();
    rowOf(bob)->setFocus();
    QTest::keyClick(rowOf(bob), Qt::Key_Up);
    ASSERT_TRUE(rowOf(ada)->hasFocus());
    QTest::keyClick(rowOf(ada), Qt::Key_Return);
    EXPECT_EQ(window.state->accounts().selectedServiceAccountId.get(), ada.id);
    ASSERT_TRUE(window.idle());
    EXPECT_EQ(server.listings.load(), 3);
    EXPECT_TRUE(rowOf(ada)->hasFocus()) << "the focus stays on the row once the rows are made anew";
}

TEST_F(ServicesHub, AFailedLoadWarnsUntilALoadSucceeds)
{
    const ServiceAccount ada = addAccount(QStringLiteral("ada"), QStringLiteral("Ada at the tea house"));
    makeHub();
    server.failing = true;
    ASSERT_TRUE(window.load(ada));
    EXPECT_TRUE(rowOf(ada)->showsWarning());
    EXPECT_EQ(rowOf(ada)->accessibleName(), QStringLiteral("Ada at the tea house, Gitea Server, sign-in problem"));
    ASSERT_TRUE(bannerShown());
    EXPECT_EQ(hub->errorText()->accessibleName(), window.state->accounts().serviceErrorsByAccount->value(ada.id));

    QTest::mouseClick(hub->editCredentialsButton(), Qt::LeftButton);
    EXPECT_EQ(hub->detailTab(), ServiceAccountDetailTab::account);
    EXPECT_EQ(hub->currentTabContent(), hub->accountTab());

    server.failing = false;
    server.hold = true;
    QTest::mouseClick(hub->retryButton(), Qt::LeftButton);
    EXPECT_FALSE(bannerShown()) << "the banner goes as the load starts";
    EXPECT_FALSE(rowOf(ada)->showsWarning());
    EXPECT_EQ(rowOf(ada)->accessibleName(), QStringLiteral("Ada at the tea house, Gitea Server"));
    server.releaseHeld();
    ASSERT_TRUE(window.idle());
    EXPECT_FALSE(bannerShown());
    EXPECT_EQ(server.listings.load(), 2);
}

TEST_F(ServicesHub, TheTabStaysAcrossAccountsAndDeletions)
{
    const ServiceAccount ada = addAccount(QStringLiteral("ada"));
    const ServiceAccount bob = addAccount(QStringLiteral("bob"));
    const ServiceAccount cy = addAccount(QStringLiteral("cy"));
    makeHub();
    QStringList titles;
    for (const QAbstractButton *button : hub->tabButtons())
        titles.append(button->text());
    EXPECT_EQ(titles, (QStringList{"Repositories", "Public Keys", "Account"}));
    EXPECT_EQ(hub->currentTabContent(), hub->repositoriesTab());
    // A screen reader finds a tab list of three tabs, the first selected.
    QAccessibleInterface *tabList = QAccessible::queryAccessibleInterface(hub->tabButtons().at(0)->parentWidget());
    EXPECT_EQ(tabList->role(), QAccessible::PageTabList);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabList->child(i)->role(), QAccessible::PageTab) << i;
        EXPECT_EQ(tabList->child(i)->state().selected, i == 0) << i;
    }

    QTest::mouseClick(hub->tabButtons().at(1), Qt::LeftButton);
    EXPECT_EQ(hub->currentTabContent(), hub->keysTab());
    QTest::mouseClick(rowOf(bob), Qt::LeftButton);
    ASSERT_TRUE(window.idle());
    EXPECT_EQ(hub->detailTab(), ServiceAccountDetailTab::publicKeys);

    hub->setDetailTab(ServiceAccountDetailTab::account);
    bool deleted = false;
    window.state->accounts().deleteServiceAccount(bob.id, [&] { deleted = true; });
    ASSERT_TRUE(eventually([&] { return deleted; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(hub->selectedAccount(), ada);
    EXPECT_TRUE(rowOf(ada)->isSelectedRow());
    EXPECT_EQ(hub->detailTab(), ServiceAccountDetailTab::account);
    EXPECT_EQ(server.listings.load(), 1) << "a deletion starts no load";

    for (const ServiceAccount &account : {ada, cy}) {
        deleted = false;
        window.state->accounts().deleteServiceAccount(account.id, [&] { deleted = true; });
        ASSERT_TRUE(eventually([&] { return deleted; }));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub->accountRows().isEmpty());
    EXPECT_TRUE(hub->noAccountsLabel()->isVisible());
    EXPECT_TRUE(hub->isShowingConnectScreen());
}

TEST_F(ServicesHub, WhatTheSheetsAndTheEditorHandBackLeadsOn)
{
    const ServiceAccount ada = addAccount(QStringLiteral("ada"));
    makeHub();
    hub->setDetailTab(ServiceAccountDetailTab::publicKeys);

    // A new account is selected, shown on its repositories tab and loaded.
    for (QAction *action : hub->addMenuButton()->menu()->actions()) {
        if (action->text() == QStringLiteral("Gitea Server"))
            action->trigger();
    }
    auto *add = qobject_cast<AddServiceAccountSheet *>(hub->addAccountSheet());
    ASSERT_TRUE(add);
    add->hostField()->setText(server.baseURL());
    add->usernameField()->setText(QStringLiteral("bea"));
    add->tokenField()->setText(QStringLiteral("bea-token"));
    QTest::mouseClick(add->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return window.state->accounts().serviceAccounts->size() == 2; }));
    const ServiceAccount bea = window.state->accounts().serviceAccounts->last();
    window.saved.append(bea);
    ASSERT_TRUE(eventually([&] { return !hub->addAccountSheet(); }));
    EXPECT_EQ(hub->addingProvider(), std::nullopt);
    EXPECT_EQ(window.state->accounts().selectedServiceAccountId.get(), bea.id);
    EXPECT_EQ(hub->detailTab(), ServiceAccountDetailTab::repositories);
    ASSERT_TRUE(window.idle());
    EXPECT_EQ(server.listings.load(), 1);

    // A created repository goes to the window to be cloned, by the account's protocol.
    QSignalSpy clones(hub.get(), &ServicesHubView::cloneRemoteRepoRequested);
    QTest::mouseClick(hub->repositoriesTab()->createButton(), Qt::LeftButton);
    auto *create = qobject_cast<CreateRemoteRepoSheet *>(hub->createRemoteRepoSheet());
    ASSERT_TRUE(create);
    create->nameField()->setText(QStringLiteral("fresh"));
    QTest::mouseClick(create->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return clones.size() == 1; }));
    EXPECT_EQ(clones.first().first().toString(), QStringLiteral("https://tea.example/ada/fresh.git"));

    // A save in the account tab leads back to the repositories.
    window.state->accounts().selectedServiceAccountId = ada.id;
    hub->setDetailTab(ServiceAccountDetailTab::account);
    QCoreApplication::processEvents();
    ASSERT_TRUE(hub->accountEditor());
    QTest::mouseClick(hub->accountEditor()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return hub->detailTab() == ServiceAccountDetailTab::repositories; }));
}

TEST_F(ServicesHub, TabLeavesTheAccountsForTheRepositoriesAndComesBack)
{
    server.setRepositories("[" + test::giteaRepositoryJson(1, QStringLiteral("tea"), QString()) + "]");
    const ServiceAccount ada = addAccount(QStringLiteral("ada"));
    makeHub();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hub.get()));
    hub->activateWindow();
    ServiceAccountRowButton *row = rowOf(ada);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return hub->repositoriesTab()->rows().size() == 1; }));
    row->setFocus(Qt::TabFocusReason);
    bool reachedRepositories = false;
    bool backAtRow = false;
    for (int step = 0; step < 40 && !backAtRow; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        reachedRepositories = reachedRepositories || (now && hub->repositoriesTab()->isAncestorOf(now));
        backAtRow = now == row;
    }
    EXPECT_TRUE(reachedRepositories) << "Tab leaves the accounts for the repositories";
    EXPECT_TRUE(backAtRow) << "and leaves them again, round to the account";
}

TEST_F(ServicesHub, TheHeaderNamesTheProviderOnlyBesideAHost)
{
    const ServiceAccount bare = test::hubAccount(ServiceProviderKind::bitbucket, QString(), QString());
    ASSERT_TRUE(window.save(bare));
    const ServiceAccount hosted = addAccount(QStringLiteral("ada"));
    makeHub();
    EXPECT_EQ(hub->headerTitle()->text(), QStringLiteral("Bitbucket"));
    EXPECT_FALSE(hub->headerProvider()->isVisible());
    EXPECT_EQ(hub->headerSubtitle()->text(), QString());
    EXPECT_EQ(rowOf(bare)->secondLine(), QString());

    window.state->accounts().selectedServiceAccountId = hosted.id;
    QCoreApplication::processEvents();
    EXPECT_EQ(hub->headerTitle()->text(), QStringLiteral("ada"));
    EXPECT_TRUE(hub->headerProvider()->isVisible());
    EXPECT_EQ(hub->headerProvider()->text(), QStringLiteral("(Gitea Server)"));
    EXPECT_EQ(hub->headerSubtitle()->text(), QStringLiteral("ada \u00B7 ") + server.baseURL());
}

TEST_F(ServicesHub, TheWindowClonesARowsRepositoryThroughItsCloneSheet)
{
    // The listed repository is a bare one served over loopback http.
    test::TestRepository origin = test::TestRepository::init();
    origin.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
    const test::TestRepository bare = origin.addBareRemote(QStringLiteral("tea"));
    const test::GitHttpBackendServer git(QFileInfo(bare.path()).absolutePath(), QStringLiteral("ada"),
                                         QStringLiteral("s3cret"));
    const QString served = QStringLiteral("http://ada:s3cret@127.0.0.1:%1/tea.git").arg(git.port());
    server.setRepositories("[" + test::giteaRepositoryJson(1, QStringLiteral("tea"), QString())
                                     .replace("https://tea.example/ada/tea.git", served.toUtf8()) + "]");
    const test::TemporaryDirectory parent(QStringLiteral("clones"));
    const ServiceAccount ada = addAccount(QStringLiteral("ada"));
    window.state->accounts().selectedServiceAccountId = ada.id;
    MainWindowController controller(window.state.get());
    controller.resize(1280, 800);
    controller.show();
    ASSERT_TRUE(test::finishes([&](auto done) { window.state->showServicesHub(done); }));
    QCoreApplication::processEvents();
    auto *shown = qobject_cast<ServicesHubView *>(controller.mainContentHost()->currentWidget());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(eventually([&] { return shown->repositoriesTab()->rows().size() == 1; }));
    QTest::mouseClick(shown->repositoriesTab()->rows().first()->cloneButton(), Qt::LeftButton);
    auto *sheet = qobject_cast<CloneRepositorySheet *>(controller.sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->addressField()->text(), served);
    sheet->parentField()->setText(parent.path());
    QTest::keyClick(sheet, Qt::Key_Return);
    const QString clone = QDir(parent.path()).filePath(QStringLiteral("tea"));
    ASSERT_TRUE(eventually([&] { return QFileInfo::exists(clone + QStringLiteral("/f.txt")); }, 60000));
    EXPECT_GT(git.authorizedRequestCount(), 0);
    EXPECT_TRUE(eventually([&] { return controller.sheets()->activeSheet() == nullptr; }));
}

TEST_F(ServicesHub, Rendered)
{
    server.setRepositories("[" + test::giteaRepositoryJson(1, QStringLiteral("tea"), QStringLiteral("leaves")) + "," +
                           test::giteaRepositoryJson(2, QStringLiteral("kettle"), QString(), true) + "]");
    makeHub();
    EXPECT_EQ(test::unnamedControls(*hub), QStringList());
    EXPECT_EQ(test::saveScreens(*hub, QStringLiteral("services-hub-connect"), QSize(1100, 700)).size(), 2);
    EXPECT_EQ(test::saveScreens(*hub, QStringLiteral("services-hub-connect"), hub->minimumSizeHint()).size(), 2);
    EXPECT_EQ(test::layoutFaults(*hub), QStringList());

    const ServiceAccount ada = addAccount(
        QStringLiteral("ada"), QStringLiteral("Ada's account with a display name far too long for the sidebar or header"));
    (void)addAccount(QStringLiteral("bob"));
    // A custom server whose API kind nothing tells fails without a request.
    const ServiceAccount lab = test::hubAccount(ServiceProviderKind::customServer, server.baseURL(), QStringLiteral("cy"));
    ASSERT_TRUE(window.save(lab));
    ASSERT_TRUE(window.load(ada));
    ASSERT_TRUE(window.load(lab));
    QCoreApplication::processEvents();
    EXPECT_EQ(test::unnamedControls(*hub), QStringList());
    EXPECT_EQ(test::saveScreens(*hub, QStringLiteral("services-hub"), QSize(1100, 700)).size(), 2);
    EXPECT_EQ(test::saveScreens(*hub, QStringLiteral("services-hub"), hub->minimumSizeHint()).size(), 2);
    EXPECT_EQ(test::layoutFaults(*hub), QStringList());

    for (const auto &[tab, name] : {std::pair(ServiceAccountDetailTab::publicKeys, QStringLiteral("services-hub-keys")),
                                    std::pair(ServiceAccountDetailTab::account, QStringLiteral("services-hub-account"))}) {
        hub->setDetailTab(tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(test::unnamedControls(*hub), QStringList()) << name.toStdString();
        EXPECT_EQ(test::saveScreens(*hub, name, QSize(1100, 700)).size(), 2);
        EXPECT_EQ(test::saveScreens(*hub, name, hub->minimumSizeHint()).size(), 2);
        EXPECT_EQ(test::layoutFaults(*hub), QStringList()) << name.toStdString();
    }
    // Without a banner beside them the editor's buttons keep their natural width.
    for (QPushButton *button : {hub->accountEditor()->saveButton(), hub->accountEditor()->deleteButton()})
        EXPECT_LE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    hub->setDetailTab(ServiceAccountDetailTab::repositories);

    window.state->accounts().selectedServiceAccountId = lab.id;
    QCoreApplication::processEvents();
    EXPECT_EQ(test::saveScreens(*hub, QStringLiteral("services-hub-error"), QSize(1100, 700)).size(), 2);
    EXPECT_EQ(test::saveScreens(*hub, QStringLiteral("services-hub-error"), hub->minimumSizeHint()).size(), 2);
    EXPECT_EQ(test::layoutFaults(*hub), QStringList());
}

} // namespace
} // namespace brindlemoor
