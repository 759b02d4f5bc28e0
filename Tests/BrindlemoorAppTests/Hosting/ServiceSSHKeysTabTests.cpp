// The hub's SSH keys tab over a real window state, a loopback service and a home folder of its own:
// which key files are listed and how, what "Copy Key" puts on the clipboard, the provider's keys as
// the last successful load left them, the notes of empty sections, and the tab rendered.

#include "Hosting/ServiceSSHKeysTab.h"

#include "Hosting/ServiceAccountsTestSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "TemporaryDirectory.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

const QByteArray sshTabKeyData = "AAAAC3NzaC1lZDI1NTE5AAAAIGq0rQ8mD1l0ngeZm6tHd5xUhV1w";

void writeSSHTabFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

class ServiceSSHKeysTabView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".ssh"))));
        server.setKeys(R"([{"id": 7, "title": "work laptop", "key": "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAABAQ"}])");
        account = test::hubAccount(ServiceProviderKind::giteaServer, server.baseURL(), QStringLiteral("ada"));
        ASSERT_TRUE(window.save(account));
    }
    void showTab()
    {
        tab = std::make_unique<ServiceSSHKeysTab>(*window.state, home.path());
        tab->setAccount(account);
        tab->resize(760, 520);
        tab->show();
        ASSERT_TRUE(eventually([&] { return tab->hasReadLocalKeys(); }));
    }
    QStringList localTitles() const
    {
        QStringList titles;
        for (const SSHKeyRowView *row : tab->localRows())
            titles.append(row->item().title);
        return titles;
    }

    test::TemporaryDirectory home{QStringLiteral("ssh-home")};
    test::ServiceAccountsServer server;
    test::ServiceAccountsWindow window;
    ServiceAccount account;
    std::unique_ptr<ServiceSSHKeysTab> tab;
};

TEST_F(ServiceSSHKeysTabView, ListsOnlyPublicKeyFilesWithContentsAndCopiesTheWholeKey)
{
    const QString ssh = home.filePath(QStringLiteral(".ssh/"));
    writeSSHTabFile(ssh + QStringLiteral("id_ed25519.pub"), "\n  ssh-ed25519 " + sshTabKeyData + " ada@desk \n");
    writeSSHTabFile(ssh + QStringLiteral("id_ed25519"), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    writeSSHTabFile(ssh + QStringLiteral("blank.pub"), " \n\t\n");
    writeSSHTabFile(ssh + QStringLiteral("a-token.pub"), sshTabKeyData + sshTabKeyData);
    writeSSHTabFile(ssh + QStringLiteral("config"), "Host *\n");
    showTab();

    EXPECT_EQ(localTitles(), (QStringList{"a-token.pub", "id_ed25519.pub"}));
    EXPECT_TRUE(tab->localNote()->isHidden());
    const SSHKeyRowView *usual = tab->localRows().last();
    EXPECT_EQ(usual->previewText(), QStringLiteral("ssh-ed25519 ") + QString::fromLatin1(sshTabKeyData.left(18)) +
                                        QChar(0x2026) + QString::fromLatin1(sshTabKeyData.right(12)));
    EXPECT_EQ(usual->sourceText(), QStringLiteral("~/.ssh/id_ed25519.pub"));
    EXPECT_EQ(tab->localRows().first()->previewText(), QString::fromLatin1((sshTabKeyData + sshTabKeyData).left(48)));

    QTest::mouseClick(usual->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ssh-ed25519 ") + sshTabKeyData + " ada@desk");

    // A key file added later shows when the tab is shown again; nothing watches the folder.
    writeSSHTabFile(ssh + QStringLiteral("b.pub"), "ssh-rsa AAAA b@host");
    tab->hide();
    tab->show();
    ASSERT_TRUE(eventually([&] { return localTitles().size() == 3; }));
    EXPECT_EQ(localTitles(), (QStringList{"a-token.pub", "b.pub", "id_ed25519.pub"}));

    // So does one added before another account is chosen while the tab stays shown.
    writeSSHTabFile(ssh + QStringLiteral("c.pub"), "ssh-rsa AAAA c@host");
    tab->setAccount(test::hubAccount(ServiceProviderKind::gitlabSelfHosted, QStringLiteral("git.example"), QString()));
    EXPECT_TRUE(eventually([&] { return localTitles().size() == 4; })) << localTitles().join(u',').toStdString();
}

TEST_F(ServiceSSHKeysTabView, ProviderKeysFollowTheLastSuccessfulLoad)
{
    ASSERT_TRUE(QDir(home.filePath(QStringLiteral(".ssh"))).removeRecursively());
    showTab();
    EXPECT_TRUE(tab->localRows().isEmpty());
    EXPECT_FALSE(tab->localNote()->isHidden()) << "no .ssh folder";
    EXPECT_EQ(tab->providerHeading()->text(), QStringLiteral("REMOTE KEYS ON GITEA SERVER"));
    EXPECT_FALSE(tab->providerNote()->isHidden()) << "never loaded";

    ASSERT_TRUE(window.load(account));
    ASSERT_TRUE(eventually([&] { return tab->providerRows().size() == 1; }));
    EXPECT_TRUE(tab->providerNote()->isHidden());
    EXPECT_EQ(tab->providerRows().first()->item().title, QStringLiteral("work laptop"));
    EXPECT_EQ(tab->providerRows().first()->sourceText(), QStringLiteral("Gitea Server"));
    EXPECT_FALSE(tab->providerRows().first()->item().isLocal);

    server.failing = true;
    ASSERT_TRUE(window.load(account));
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->providerRows().size(), 1) << "a failed load leaves the keys shown";

    // A provider without a keys API, and a heading of several words with a slash.
    const ServiceAccount azure = test::hubAccount(ServiceProviderKind::azureDevOps, QString(), QStringLiteral("ada"));
    tab->setAccount(azure);
    window.state->accounts().serviceSSHKeysByAccount.mutate([&](auto &map) { map.insert(azure.id, {}); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->providerRows().isEmpty());
    EXPECT_FALSE(tab->providerNote()->isHidden());
    tab->setAccount(test::hubAccount(ServiceProviderKind::gitlabSelfHosted, QStringLiteral("git.example"), QString()));
    EXPECT_EQ(tab->providerHeading()->text(), QStringLiteral("REMOTE KEYS ON GITLAB CE/EE"));
}

TEST_F(ServiceSSHKeysTabView, Rendered)
{
    writeSSHTabFile(home.filePath(QStringLiteral(".ssh/id_ed25519.pub")), "ssh-ed25519 " + sshTabKeyData + " ada@desk");
    writeSSHTabFile(home.filePath(QStringLiteral(".ssh/a-deploy-key-with-a-file-name-long-enough-to-be-elided.pub")),
                    "ssh-rsa " + sshTabKeyData + sshTabKeyData + " deploy");
    ASSERT_TRUE(window.load(account));
    showTab();
    ASSERT_TRUE(eventually([&] { return tab->localRows().size() == 2 && tab->providerRows().size() == 1; }));
    EXPECT_EQ(test::unnamedControls(*tab), QStringList());
    EXPECT_EQ(test::saveScreens(*tab, QStringLiteral("service-ssh-keys"), QSize(760, 520)).size(), 2);
    EXPECT_EQ(test::saveScreens(*tab, QStringLiteral("service-ssh-keys"), tab->minimumSizeHint().expandedTo(QSize(520, 260))).size(), 2);
    EXPECT_EQ(test::layoutFaults(*tab), QStringList());
    tab->setAccount(test::hubAccount(ServiceProviderKind::customServer, QStringLiteral("git.example"), QString()));
    QCoreApplication::processEvents();
    EXPECT_EQ(test::saveScreens(*tab, QStringLiteral("service-ssh-keys-empty"), QSize(760, 520)).size(), 2);
}

} // namespace
} // namespace brindlemoor
