// The account tab against a loopback service, the test keyring and the program's real alerts: the
// fields loaded from the account and again for another one, the organisation row following the host,
// what a save stores (trimmed fields; the token as typed, or the stored one kept), the banner's text
// and colour from the test's outcome, and deleting only on "Delete Account", never on Return.

#include "Hosting/ServiceAccountEditor.h"
#include "Hosting/ServiceAccountForm.h"
#include "State/Accounts/AccountsState.h"
#include "Windows/DialogConfirmer.h"

#include "Credentials/KeychainHelper.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "ServiceAccountViewsSupport.h"
#include "State/StateTestSupport.h"
#include "ShownWindows.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// GoogleTest builds a fresh fixture for each test, so the service, the state and the confirmer
// start anew every time. Tests keep their editors in local variables, which are destroyed before
// the fixture members that the editors refer to.
class ServiceAccountEditorTest : public test::AccountFormsFixture {
protected:
    // editorFor reads this size back through the window, so editors open at 760 by 560, the larger
    // of the two sizes captured in Screens.
    ServiceAccountEditorTest() : AccountFormsFixture(QSize(760, 560)) {}
    std::unique_ptr<ServiceAccountEditorView> editorFor(const ServiceAccount &account)
    {
        // The window is the parent, yet the unique_ptr owns the editor. Deleting a QObject child
        // first takes it out of its parent's list, so it isn't deleted twice.
        auto editor = std::make_unique<ServiceAccountEditorView>(state->accounts(), confirmer, account, &window);
        editor->resize(window.size());
        editor->show();
        return editor;
    }
    // Finds the account's current entry by id, since a save changes its other fields. The account
    // must be listed: the search result is dereferenced without a check against the end. Call this
    // again after each change instead of holding on to the reference.
    const ServiceAccount &stored(const ServiceAccount &account) const
    {
        const auto &accounts = state->accounts().serviceAccounts.get();
        return *std::find_if(accounts.cbegin(), accounts.cend(),
                             [&](const ServiceAccount &item) { return item.id == account.id; });
    }
    // The click that asks for the alert returns before the alert is dealt with, so its window has
    // to be waited for. A fatal ASSERT needs a function returning void, so this one only records a
    // failure, and callers must check for null before using the box.
    QMessageBox *openAlert() const
    {
        QMessageBox *box = test::waitForShownWindow<QMessageBox>();
        EXPECT_TRUE(box);
        return box;
    }

    test::GiteaLoopbackService service;
    // The lambda looks up the window when it is called and captures the fixture itself, so the
    // confirmer must not be asked anything once the fixture is gone.
    std::shared_ptr<Confirmer> confirmer = std::make_shared<DialogConfirmer>([this] { return &window; });
};

TEST_F(ServiceAccountEditorTest, TheOrganisationRowFollowsTheKindAndTheHostAsTyped)
{
    struct Case {
        ServiceProviderKind kind;
        QString host;
        bool shown;
    };
    ServiceAccount account = service.account(std::nullopt, ServiceProviderKind::gitlab);
    auto editor = editorFor(account);
    // For GitLab the row depends on "azure" appearing in the host in any letter case:
    // "my.AZURE.example" matches, "azur" is one letter short. Bitbucket and the custom server show
    // it whatever the host, even an empty one. The first three cases share one account, so there
    // the row has to react to typing alone.
    for (const Case &step : {Case{ServiceProviderKind::gitlab, "gitlab.com", false},
                             Case{ServiceProviderKind::gitlab, "my.AZURE.example", true},
                             Case{ServiceProviderKind::gitlab, "azur", false},
                             Case{ServiceProviderKind::bitbucket, "bitbucket.org", true},
                             Case{ServiceProviderKind::customServer, "", true}}) {
        // Reloads only when the kind changes, and before the host is typed, because loading an
        // account fills the host field with its own value.
        if (step.kind != account.provider) {
            account = service.account(std::nullopt, step.kind);
            editor->setAccount(account);
        }
        test::typeInto(editor->hostField(), step.host);
        EXPECT_EQ(editor->isOrganizationRowShown(), step.shown) << step.host.toStdString();
    }
}

TEST_F(ServiceAccountEditorTest, ASaveStoresTrimmedFieldsAndTheTokenAsTypedOrKeepsTheStoredOne)
{
    const ServiceAccount account = service.account(QStringLiteral("first"));
    ASSERT_TRUE(test::listedInState(state->accounts(), account));
    auto editor = editorFor(account);
    // The spy is attached before any click, so no signal is missed. It keeps counting through the
    // whole test, which is why the second save waits for a count of 2.
    QSignalSpy saved(editor.get(), &ServiceAccountEditorView::saved);
    EXPECT_EQ(editor->hostField()->text(), account.host);
    EXPECT_EQ(editor->protocolPicker()->value(), CloneProtocolPreference::ssh);
    // A token is stored, "first", but the field doesn't reveal it. Left empty, it makes the save
    // below keep that token.
    EXPECT_TRUE(editor->tokenField()->text().isEmpty());

    test::typeInto(editor->usernameField(), QStringLiteral("  grace "));
    test::typeInto(editor->displayNameField(), QStringLiteral(" Work "));
    test::typeInto(editor->hostField(), QStringLiteral(" ") + account.host + QStringLiteral("  "));
    // The account starts with ssh, so the https found in the stored account later can only come
    // from this click on the first button.
    QTest::mouseClick(editor->protocolPicker()->findChildren<QAbstractButton *>().at(0), Qt::LeftButton);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Checked before any event loop runs: the click itself must put the editor into testing, while
    // the result arrives later.
    EXPECT_TRUE(editor->isTesting());
    ASSERT_TRUE(eventually([&] { return saved.count() == 1; }));
    EXPECT_FALSE(editor->isTesting());
    EXPECT_EQ(editor->bannerText(), QStringLiteral("Connected successfully!"));
    EXPECT_TRUE(editor->bannerReportsSuccess());
    EXPECT_EQ(stored(account).username, QStringLiteral("grace"));
    EXPECT_EQ(stored(account).displayName, QStringLiteral("Work"));
    EXPECT_EQ(stored(account).host, account.host);
    EXPECT_EQ(stored(account).cloneProtocol, CloneProtocolPreference::https);
    EXPECT_EQ(editor->usernameField()->text(), QStringLiteral("  grace ")) << "the fields keep what was typed";
    EXPECT_EQ(KeychainHelper::readToken(account.keychainKey()), QStringLiteral("first"));
    EXPECT_TRUE(state->accounts().serviceReposByAccount->contains(account.id)) << "the test loaded the account";

    // The stored username is now "grace" while the field holds "  grace ", so a reload would be
    // visible here.
    editor->setAccount(stored(account));
    EXPECT_EQ(editor->usernameField()->text(), QStringLiteral("  grace ")) << "the same account loads nothing";

    // The tab left and opened again loads the fields anew, without a token or banner.
    test::typeInto(editor->tokenField(), QStringLiteral("typed"));
    editor->hide();
    editor->show();
    EXPECT_EQ(editor->usernameField()->text(), QStringLiteral("grace"));
    EXPECT_TRUE(editor->tokenField()->text().isEmpty());
    EXPECT_TRUE(editor->bannerText().isEmpty());
    // Two spaces count as a typed token and replace "first"; only an empty field means keep the
    // stored one.
    test::typeInto(editor->tokenField(), QStringLiteral("  "));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return saved.count() == 2; }));
    EXPECT_EQ(KeychainHelper::readToken(account.keychainKey()), QStringLiteral("  ")) << "the token is not trimmed";
}

TEST_F(ServiceAccountEditorTest, AFailedTestShowsTheRecordedErrorAsAFailureWhateverItsWords)
{
    const ServiceAccount account = service.account(QStringLiteral("first"));
    ASSERT_TRUE(test::listedInState(state->accounts(), account));
    auto editor = editorFor(account);
    QSignalSpy saved(editor.get(), &ServiceAccountEditorView::saved);
    service.listingStatus = 503;
    // The body begins with "Connected", like the success banner, so a banner coloured by its
    // wording would wrongly report success.
    service.listingFailureBody = "Connected clients exceeded";
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // This wait is meaningful only because the click sets the testing state at once; otherwise it
    // could end before the test began.
    ASSERT_TRUE(eventually([&] { return !editor->isTesting(); }));
    EXPECT_EQ(editor->bannerText(), state->accounts().serviceErrorsByAccount->value(account.id));
    EXPECT_TRUE(editor->bannerText().contains(QStringLiteral("Connected clients exceeded")));
    EXPECT_FALSE(editor->bannerReportsSuccess());
    EXPECT_EQ(saved.count(), 0);

    // Another account loads every field anew, with no token and no banner.
    const ServiceAccount other = ServiceAccount::make(QUuid::createUuid(), ServiceProviderKind::azureDevOps,
                                                      QStringLiteral("dev.azure.com"), QStringLiteral("lin"),
                                                      QStringLiteral("contoso"), QStringLiteral("Lin at work"),
                                                      CloneProtocolPreference::https, QDateTime::currentDateTimeUtc());
    // Gives the token field something to lose; the banner is still there from the failed save.
    test::typeInto(editor->tokenField(), QStringLiteral("typed"));
    editor->setAccount(other);
    EXPECT_EQ(editor->hostField()->text(), QStringLiteral("dev.azure.com"));
    EXPECT_EQ(editor->usernameField()->text(), QStringLiteral("lin"));
    EXPECT_EQ(editor->organizationField()->text(), QStringLiteral("contoso"));
    EXPECT_EQ(editor->displayNameField()->text(), QStringLiteral("Lin at work"));
    EXPECT_EQ(editor->protocolPicker()->value(), CloneProtocolPreference::https);
    EXPECT_TRUE(editor->tokenField()->text().isEmpty());
    EXPECT_TRUE(editor->bannerText().isEmpty());
}

TEST_F(ServiceAccountEditorTest, ReturnInTheDeletionAlertKeepsTheAccountAndDeleteRemovesIt)
{
    struct Case {
        QString displayName, username, organization, host, title;
    };
    // Each case blanks one more field, tracing the title's fallback: display name, username,
    // organisation, host, and last the provider's name, "Gitea Server".
    for (const Case &step : {Case{"Work", "ada", "org", "h", "Work"}, Case{"", "ada", "org", "h", "ada"},
                             Case{"", "", "org", "h", "org"}, Case{"", "", "", "h", "h"},
                             Case{"", "", "", "", "Gitea Server"}}) {
        ServiceAccount account = service.account(QStringLiteral("secret"));
        account.displayName = step.displayName;
        account.username = step.username;
        account.organization = step.organization;
        account.host = step.host;
        ASSERT_TRUE(test::listedInState(state->accounts(), account));
        auto editor = editorFor(account);
        QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
        QMessageBox *alert = openAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), QStringLiteral("Delete account '") + step.title + QStringLiteral("'?"));
        QTest::keyClick(alert, Qt::Key_Return);
        ASSERT_TRUE(eventually([&] { return !alert->isVisible(); }));
        // Lets events queued by the closing alert run, so a deletion wrongly started by Return
        // would have a chance to show before the checks.
        QTest::qWait(0);
        EXPECT_EQ(stored(account).id, account.id) << "Return keeps the account";
        EXPECT_EQ(KeychainHelper::readToken(account.keychainKey()), QStringLiteral("secret"));
    }

    // A copy, not a reference: its key is still needed after the entry has left the list.
    const ServiceAccount account = state->accounts().serviceAccounts->first();
    auto editor = editorFor(account);
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    QMessageBox *alert = openAlert();
    ASSERT_NE(alert, nullptr);
    QAbstractButton *remove = test::buttonTitled(*alert, QStringLiteral("Delete Account"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The loop listed five accounts and Return kept them all, so one deletion leaves four.
    ASSERT_TRUE(eventually([&] { return state->accounts().serviceAccounts->size() == 4; }));
    // Waited for separately, so the test doesn't assume the token is gone the moment the list
    // shrinks.
    ASSERT_TRUE(eventually([&] { return !KeychainHelper::readToken(account.keychainKey()).has_value(); }));
}

TEST_F(ServiceAccountEditorTest, Screens)
{
    ServiceAccount account = service.account(std::nullopt, ServiceProviderKind::azureDevOps);
    // An overlong host strains the layout at both sizes captured below.
    account.host = QStringLiteral("dev.azure.com/a-very-long-organisation-name-that-needs-more-room-than-there-is");
    account.organization = QStringLiteral("contoso");
    ASSERT_TRUE(test::listedInState(state->accounts(), account));
    service.listingStatus = 401;
    service.listingFailureBody = "The token was refused by the server; it may have expired or lack the repository scope.";
    auto editor = editorFor(account);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // The captures and layout checks must include the banner, so they wait until it has text.
    ASSERT_TRUE(eventually([&] { return !editor->bannerText().isEmpty(); }));
    EXPECT_EQ(test::unnamedControls(*editor), QStringList());
    EXPECT_EQ(test::saveScreens(*editor, QStringLiteral("service-account-editor"), QSize(760, 560)).size(), 2);
    // This is 300 narrower and 200 lower than the first size, leaving the long host and the banner
    // the least room.
    EXPECT_EQ(test::saveScreens(*editor, QStringLiteral("service-account-editor-min"), QSize(460, 360)).size(), 2);
    EXPECT_EQ(test::layoutFaults(*editor), QStringList());
}

} // namespace
} // namespace brindlemoor
