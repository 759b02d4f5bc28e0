// The add-account sheet against the test keyring: what each kind shows and prefills, when "Add
// Account" is enabled (a host of spaces is no host), what is saved (trimmed fields, the public host
// for an emptied field, no keyring item for an empty token), one account for a double press, and
// the order saved, handed on, closed.

#include "Hosting/AddServiceAccountSheet.h"
#include "Hosting/ServiceAccountForm.h"
#include "State/Accounts/AccountsState.h"

#include "Credentials/KeychainHelper.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "ServiceAccountViewsSupport.h"
#include "State/StateTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Each test drives a real sheet with simulated keys and clicks, then reads the outcome from the
// fixture's AccountsState and from the keyring. openSheet shows a sheet modally over the fixture's
// window, and addedBy waits for it to hide before it looks for the saved account. A save ends some
// time after the press that starts it, so its results are awaited, while the busy state is checked
// straight after the press. Tokens are filed under a key taken from the account, so TearDown needs
// the accounts still in the state to overwrite what a test saved.
class AddServiceAccountSheetTest : public test::AccountFormsFixture {
protected:
    void TearDown() override
    {
        for (const ServiceAccount &account : state->accounts().serviceAccounts.get())
            KeychainHelper::saveToken(QString(), account.keychainKey());
    }
    // The caller owns the sheet even though the window is passed as its parent, so it is destroyed
    // at the end of the test, before the fixture's window. A sheet that fails to open is recorded
    // as a failure, but the test goes on.
    std::unique_ptr<AddServiceAccountSheet> openSheet(ServiceProviderKind kind)
    {
        auto sheet = std::make_unique<AddServiceAccountSheet>(state->accounts(), kind, &window);
        EXPECT_TRUE(test::openModal(*sheet));
        return sheet;
    }
    // The one account the sheet hands on, once it has closed.
    std::optional<ServiceAccount> addedBy(AddServiceAccountSheet &sheet)
    {
        if (!eventually([&] { return !sheet.isVisible(); }))
            return std::nullopt;
        // Two saved accounts give nullopt just as none does, so a caller's ASSERT also catches a
        // double save.
        if (state->accounts().serviceAccounts->size() != 1)
            return std::nullopt;
        return state->accounts().serviceAccounts->first();
    }
};

TEST_F(AddServiceAccountSheetTest, EachKindShowsItsTitleHostAndOrganisationRow)
{
    for (const ServiceProviderKind kind : allServiceProviderKinds()) {
        AddServiceAccountSheet sheet(state->accounts(), kind, &window);
        const QString name = displayName(kind);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Add ") + name + QStringLiteral(" Account"));
        EXPECT_EQ(sheet.hostField()->text(), defaultHost(kind)) << name.toStdString();
        // Nothing has been typed yet, so the prefilled host alone decides: a kind with a public
        // host can be confirmed at once.
        EXPECT_EQ(sheet.confirmButton()->isEnabled(), !defaultHost(kind).isEmpty()) << name.toStdString();
        // The field pointer is null for a kind without an organisation, so the accessor doubles as
        // the test for the row.
        EXPECT_EQ(sheet.organizationField() != nullptr, usesOrganizationField(kind)) << name.toStdString();
        if (sheet.organizationField()) {
            const QString label = kind == ServiceProviderKind::bitbucket ? QStringLiteral("Workspace")
                                                                        : QStringLiteral("Organization");
            EXPECT_EQ(sheet.organizationField()->accessibleName(), label) << name.toStdString();
            // Two booleans are compared here: the placeholder reads "Optional" for every kind with
            // this row except Azure DevOps.
            EXPECT_EQ(sheet.organizationField()->placeholderText() == QStringLiteral("Optional"),
                      kind != ServiceProviderKind::azureDevOps)
                << name.toStdString();
        }
        EXPECT_EQ(sheet.tokenField()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(sheet.protocolPicker()->value(), CloneProtocolPreference::https);
    }
}

TEST_F(AddServiceAccountSheetTest, AKindWithoutAPublicHostNeedsAHostThatIsNotBlank)
{
    auto sheet = openSheet(ServiceProviderKind::giteaServer);
    struct Case {
        QString host;
        QString username;
        bool enabled;
    };
    // The steps run on one sheet, so the button has to follow each change both ways. A username
    // alone ("", "ada") leaves it disabled, and a host alone ("tea.example", "") enables it.
    for (const Case &step : {Case{"", "", false}, Case{"   ", "", false}, Case{"", "ada", false},
                             Case{"  ", "ada", false}, Case{"tea.example", "", true}}) {
        test::typeInto(sheet->hostField(), step.host);
        test::typeInto(sheet->usernameField(), step.username);
        EXPECT_EQ(sheet->confirmButton()->isEnabled(), step.enabled)
            << '"' << step.host.toStdString() << "\" \"" << step.username.toStdString() << '"';
    }
    // The last step left the button enabled, so the blank host has to disable it again before
    // Return is tried.
    test::typeInto(sheet->hostField(), QStringLiteral("   "));
    test::pressKey(sheet.get(), Qt::Key_Return);
    // Runs the events already queued, so that a close or save started by Return could show up in
    // the checks below.
    QTest::qWait(0);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(state->accounts().serviceAccounts->isEmpty()) << "no account without a host";
}

TEST_F(AddServiceAccountSheetTest, ReturnSavesTrimmedFieldsWithoutAnEmptyTokenThenHandsOnAndCloses)
{
    auto sheet = openSheet(ServiceProviderKind::bitbucket);
    test::typeInto(sheet->hostField(), QString());
    EXPECT_TRUE(sheet->confirmButton()->isEnabled()) << "the public host stands in for an empty field";
    test::typeInto(sheet->usernameField(), QStringLiteral("  ada "));
    test::typeInto(sheet->organizationField(), QStringLiteral(" team "));
    // The first button in the picker is HTTPS, the initial choice; the Right key moves the choice
    // to SSH, which the saved account must carry.
    QAbstractButton *https = sheet->protocolPicker()->findChildren<QAbstractButton *>().at(0);
    https->setFocus();
    QTest::keyClick(https, Qt::Key_Right);
    // Left empty until the signal arrives, so a signal that never comes fails the comparisons
    // below instead of passing as false or 0.
    std::optional<bool> visibleWhenHandedOn;
    std::optional<int> listedWhenHandedOn;
    // The order can only be seen from inside the handler: once the sheet has closed, the end state
    // is the same whichever step came first.
    QObject::connect(sheet.get(), &AddServiceAccountSheet::created, [&](const ServiceAccount &) {
        visibleWhenHandedOn = sheet->isVisible();
        listedWhenHandedOn = state->accounts().serviceAccounts->size();
    });
    test::pressKey(sheet.get(), Qt::Key_Return);
    const std::optional<ServiceAccount> account = addedBy(*sheet);
    ASSERT_TRUE(account);
    EXPECT_EQ(visibleWhenHandedOn, true) << "handed on, then closed";
    EXPECT_EQ(listedWhenHandedOn, 1) << "saved before it is handed on";
    EXPECT_EQ(account->provider, ServiceProviderKind::bitbucket);
    // The host field was emptied, so this value can only come from the kind's default.
    EXPECT_EQ(account->host, defaultHost(ServiceProviderKind::bitbucket));
    EXPECT_EQ(account->username, QStringLiteral("ada"));
    EXPECT_EQ(account->organization, QStringLiteral("team"));
    EXPECT_TRUE(account->displayName.isEmpty());
    EXPECT_EQ(account->cloneProtocol, CloneProtocolPreference::ssh);
    EXPECT_FALSE(KeychainHelper::readToken(account->keychainKey()).has_value()) << "no item for an empty token";
    // Reads the accounts back through the persistence, as the list in memory would look right even
    // if nothing had been stored.
    EXPECT_EQ(state->accounts().serviceAccountsPersistence().load().size(), 1);
    EXPECT_FALSE(state->accounts().selectedServiceAccountId->has_value()) << "selecting is the hub's";
}

TEST_F(AddServiceAccountSheetTest, APressRepeatedWhileSavingAddsOneAccountWithTheTokenAsTyped)
{
    auto sheet = openSheet(ServiceProviderKind::github);
    QSignalSpy created(sheet.get(), &AddServiceAccountSheet::created);
    test::typeInto(sheet->tokenField(), QStringLiteral(" tok "));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // Checked before the save can report back; from here until it ends the sheet is busy, yet can
    // still be cancelled.
    EXPECT_TRUE(sheet->isSaving());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    // Three more attempts during the save, one by mouse and two by key, as Return could start a
    // save without going through the disabled button.
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    test::pressKey(sheet.get(), Qt::Key_Return);
    test::pressKey(sheet.get(), Qt::Key_Return);
    const std::optional<ServiceAccount> account = addedBy(*sheet);
    ASSERT_TRUE(account) << state->accounts().serviceAccounts->size();
    EXPECT_EQ(created.count(), 1);
    // The token keeps its outer spaces, unlike the username and organisation, which are trimmed.
    EXPECT_EQ(KeychainHelper::readToken(account->keychainKey()), QStringLiteral(" tok "));
}

TEST_F(AddServiceAccountSheetTest, EscapeAndCancelHandNothingOn)
{
    for (const bool escape : {true, false}) {
        auto sheet = openSheet(ServiceProviderKind::gitlab);
        QSignalSpy created(sheet.get(), &AddServiceAccountSheet::created);
        test::typeInto(sheet->usernameField(), QStringLiteral("ada"));
        if (escape)
            test::pressKey(sheet.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        // No waiting here: with no save running, both ways out close the sheet at once.
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(created.count(), 0);
    }
    EXPECT_TRUE(state->accounts().serviceAccounts->isEmpty());

    // Closed while its save runs: the save cannot be taken back, but the closed sheet hands nothing on.
    auto sheet = openSheet(ServiceProviderKind::gitlab);
    QSignalSpy created(sheet.get(), &AddServiceAccountSheet::created);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    test::pressKey(sheet.get(), Qt::Key_Escape);
    // Waits until the save has landed, since a count of zero before that would prove nothing about
    // the closed sheet.
    ASSERT_TRUE(eventually([&] { return state->accounts().serviceAccounts->size() == 1; }));
    QTest::qWait(0);
    EXPECT_EQ(created.count(), 0);
}

TEST_F(AddServiceAccountSheetTest, Screens)
{
    // One kind with an organisation row and one that starts without a host, so that both forms of
    // the sheet are captured.
    for (const ServiceProviderKind kind : {ServiceProviderKind::azureDevOps, ServiceProviderKind::giteaServer}) {
        AddServiceAccountSheet sheet(state->accounts(), kind, &window);
        // A host far longer than the field, to show whether long text pushes the layout apart.
        sheet.hostField()->setText(QStringLiteral("git.a-company-with-a-very-long-internal-domain-name.example.com"));
        sheet.usernameField()->setText(QStringLiteral("ada"));
        sheet.show();
        EXPECT_EQ(test::unnamedControls(sheet), QStringList());
        const QString name = QStringLiteral("add-service-account-") + rawValue(kind);
        sheet.adjustSize();
        EXPECT_EQ(test::saveScreens(sheet, name, sheet.size()).size(), 2);
        // Takes the larger value for each side, so the capture is never smaller than the sheet
        // allows: a hint of 300×200 and a minimum of 320×0 would give 320×200.
        const QSize smallest = sheet.minimumSizeHint().expandedTo(sheet.minimumSize());
        EXPECT_EQ(test::saveScreens(sheet, name + QStringLiteral("-min"), smallest).size(), 2);
        EXPECT_EQ(test::layoutFaults(sheet), QStringList());
    }
}

} // namespace
} // namespace brindlemoor
