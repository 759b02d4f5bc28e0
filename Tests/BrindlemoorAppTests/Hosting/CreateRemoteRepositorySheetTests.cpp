// The create-remote-repository sheet against a loopback service and the test keyring: the button
// waits for a name and never answers Return, one creation at a time with the busy state shown, a
// failure kept in the sheet, a success listed first and handed on after the sheet closed, the
// project row for Azure DevOps accounts only, and closing the sheet stopping its request, with a
// failure that still arrives shown in the hub.

#include "Hosting/CreateRemoteRepositorySheet.h"
#include "State/Accounts/AccountsState.h"

#include "Credentials/KeychainHelper.h"
#include "Credentials/ServiceAccountAPI.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "ServiceAccountViewsSupport.h"
#include "State/StateTestSupport.h"

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// A sheet is opened over the fixture's window for an account that, in most tests, was first put
// into the state, and is then driven by keys and clicks. Its creation runs through AccountsState
// to the loopback service, which can hold a reply or answer with a chosen status. Results are read
// at three places: the created signal, the repositories or errors the state keeps for each account
// id, and the requests the service counted. A held creation has to be released before its outcome
// can arrive.
class CreateRemoteRepoSheetTest : public test::AccountFormsFixture {
protected:
    std::unique_ptr<CreateRemoteRepoSheet> openSheet(const ServiceAccount &account)
    {
        auto sheet = std::make_unique<CreateRemoteRepoSheet>(state->accounts(), account, &window);
        EXPECT_TRUE(test::openModal(*sheet));
        return sheet;
    }
    // An account that was never listed has no entry and gives an empty list, so callers that must
    // tell the two apart ask the map itself.
    QList<RemoteServiceRepository> listed(const ServiceAccount &account) const
    {
        return state->accounts().serviceReposByAccount->value(account.id);
    }

    // A new service for each test, so request counts start at zero.
    test::GiteaLoopbackService service;
};

TEST_F(CreateRemoteRepoSheetTest, TheButtonWaitsForANameAndReturnNeverCreates)
{
    const ServiceAccount account = service.account();
    // The account goes into the state first, because repositories and errors are kept there under
    // its id.
    ASSERT_TRUE(test::listedInState(state->accounts(), account));
    auto sheet = openSheet(account);
    EXPECT_TRUE(sheet->nameField()->text().isEmpty());
    EXPECT_TRUE(sheet->descriptionField()->text().isEmpty());
    EXPECT_TRUE(sheet->privateBox()->isChecked());
    // Qt reads a single "&" in a button's text as the mark of a shortcut, so the doubled one is
    // what shows as "&".
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Create && Clone"));

    struct Case {
        QString text;
        bool pasted; // a tab or line break cannot be typed into a one-line field
        bool enabled;
    };
    // Blank text of any sort counts as no name, while " x" is enough. The empty step after " x"
    // checks that the button is disabled again.
    for (const Case &step : {Case{"   ", false, false}, Case{" x", false, true}, Case{"", false, false},
                             Case{" \t\n ", true, false}}) {
        if (step.pasted)
            sheet->nameField()->setText(step.text);
        else
            test::typeInto(sheet->nameField(), step.text);
        EXPECT_EQ(sheet->confirmButton()->isEnabled(), step.enabled) << step.text.toStdString();
    }
    // With a valid name the button is enabled, so only the sheet's own handling of the keys can
    // keep Return and Enter from creating.
    test::typeInto(sheet->nameField(), QStringLiteral("fresh"));
    test::pressKey(sheet.get(), Qt::Key_Return);
    test::pressKey(sheet.get(), Qt::Key_Enter);
    QTest::qWait(0);
    EXPECT_FALSE(sheet->isCreating());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(service.count("POST", "/api/v1/user/repos"), 0);
}

TEST_F(CreateRemoteRepoSheetTest, OneCreationRunsAndItsRepositoryIsListedFirstAfterTheSheetClosed)
{
    const ServiceAccount account = service.account();
    ASSERT_TRUE(test::listedInState(state->accounts(), account));
    // Fills the list from the service first: in an empty list the new repository would be first
    // wherever it was inserted.
    ASSERT_TRUE(test::finishes([&](auto done) { state->accounts().refreshServiceAccount(account, done); }));
    const int before = listed(account).size();
    ASSERT_GT(before, 0);

    auto sheet = openSheet(account);
    test::typeInto(sheet->nameField(), QStringLiteral("  fresh "));
    test::typeInto(sheet->descriptionField(), QStringLiteral("A new one"));
    sheet->privateBox()->setFocus();
    // The box starts ticked, so Space makes the repository public, which is expected as
    // "private":false in the request.
    QTest::keyClick(sheet->privateBox(), Qt::Key_Space);
    std::optional<bool> visibleWhenHandedOn;
    QList<RemoteServiceRepository> handedOn;
    QObject::connect(sheet.get(), &CreateRemoteRepoSheet::created, [&](const RemoteServiceRepository &repository) {
        visibleWhenHandedOn = sheet->isVisible();
        handedOn.append(repository);
    });
    // Set before the click, so the reply cannot arrive while the busy state is being checked.
    service.holdCreations = true;
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->isCreating());
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Creating…"));
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled()) << "the sheet stays responsive";
    // A second click during the creation; the final request count of 1 shows that it started
    // nothing.
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return service.count("POST", "/api/v1/user/repos") == 1; }));
    service.creationGate.release();
    ASSERT_TRUE(eventually([&] { return !handedOn.isEmpty(); }));

    // The opposite order from the add-account sheet, so the receiver can open another sheet
    // without this one still in front.
    EXPECT_EQ(visibleWhenHandedOn, false) << "closed first, then handed on";
    ASSERT_EQ(handedOn.size(), 1);
    EXPECT_EQ(handedOn.first().fullName, QStringLiteral("ada/fresh"));
    EXPECT_EQ(service.count("POST", "/api/v1/user/repos"), 1);
    const QList<RemoteServiceRepository> after = listed(account);
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.first().fullName, QStringLiteral("ada/fresh"));
    // What was sent: the trimmed name (the client trims), the description, the visibility as chosen.
    const auto posts = service.requests();
    // The requests include the earlier refresh, so the creation is picked out by its method; the
    // count above showed there is just one.
    const auto post = std::find_if(posts.cbegin(), posts.cend(), [](const auto &r) { return r.method == "POST"; });
    ASSERT_NE(post, posts.cend());
    // Searched as raw text, so the check also relies on the body being written without spaces
    // around the colon.
    EXPECT_TRUE(post->body.contains(R"("name":"fresh")")) << post->body.toStdString();
    EXPECT_TRUE(post->body.contains(R"("private":false)")) << post->body.toStdString();
    EXPECT_TRUE(post->body.contains("A new one"));
    // The address a clone would use: the account prefers SSH, which the reply left empty.
    EXPECT_EQ(ServiceAccountAPI::cloneURL(handedOn.first(), account.cloneProtocol),
              QStringLiteral("https://tea.example/ada/fresh.git"));
}

TEST_F(CreateRemoteRepoSheetTest, AFailureStaysInTheSheetWithWhatWasTypedUntilALaterSuccess)
{
    // An account without a token, so the first attempt is refused.
    const ServiceAccount account = service.account(std::nullopt);
    ASSERT_TRUE(test::listedInState(state->accounts(), account));
    auto sheet = openSheet(account);
    QSignalSpy created(sheet.get(), &CreateRemoteRepoSheet::created);
    test::typeInto(sheet->nameField(), QStringLiteral("fresh"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return !sheet->isCreating(); }));
    // Only the end is compared, because the text may start with words that say what failed.
    EXPECT_TRUE(sheet->errorText().endsWith(QStringLiteral("Creating a remote repository requires a Personal Access Token.")))
        << sheet->errorText().toStdString();
    EXPECT_TRUE(sheet->isVisible());

    // Stored while the sheet is open: the next attempt has to read the keyring again instead of
    // using what it found the first time.
    KeychainHelper::saveToken(QStringLiteral("secret-token"), account.keychainKey());
    service.creationStatus = 422;
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // Looked at before the reply can arrive, so it is the start of the attempt that clears the
    // line.
    EXPECT_TRUE(sheet->errorText().isEmpty()) << "a new attempt removes the old line";
    ASSERT_TRUE(eventually([&] { return !sheet->isCreating(); }));
    EXPECT_TRUE(sheet->errorText().contains(QStringLiteral("name already taken"))) << sheet->errorText().toStdString();
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Create && Clone"));
    // The name is still there, and the last attempt below relies on that: it only clicks the
    // button again.
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("fresh"));
    // Asks for the entry itself, as listed() would return an empty list whether or not the failure
    // had created one.
    EXPECT_FALSE(state->accounts().serviceReposByAccount->contains(account.id));
    EXPECT_EQ(created.count(), 0);

    service.creationStatus = 201;
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return created.count() == 1; }));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(CreateRemoteRepoSheetTest, ClosingStopsTheRequestAndALateFailureIsShownInTheHub)
{
    const ServiceAccount account = service.account();
    ASSERT_TRUE(test::listedInState(state->accounts(), account));
    auto sheet = openSheet(account);
    QSignalSpy created(sheet.get(), &CreateRemoteRepoSheet::created);
    test::typeInto(sheet->nameField(), QStringLiteral("fresh"));
    service.holdCreations = true;
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // Waits for the request to reach the service, so that Escape interrupts a creation that is
    // really running.
    ASSERT_TRUE(eventually([&] { return service.count("POST", "/api/v1/user/repos") == 1; }));
    test::pressKey(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    // Holding ends before the gate opens, so the later creation below is answered without being
    // held.
    service.holdCreations = false;
    service.creationGate.release();
    // A creation asked for later ends after the stopped one would have.
    std::optional<EngineOutcome<RemoteServiceRepository>> later;
    // Goes to the state directly, without a sheet, so anything counted by the spy could only come
    // from the closed one.
    state->accounts().createRemoteRepository(account, QStringLiteral("fresh"), QString(), true, QString(),
                                             [&](const auto &outcome) { later = outcome; });
    ASSERT_TRUE(eventually([&] { return later.has_value(); }));
    ASSERT_TRUE(later->value);
    QTest::qWait(0);
    EXPECT_EQ(created.count(), 0) << "no clone sheet opens unasked";
    // The list was empty at the start, so a stopped creation that had been listed after all would
    // make this 2.
    EXPECT_EQ(listed(account).size(), 1) << "the stopped request listed nothing";
    EXPECT_FALSE(state->accounts().serviceErrorsByAccount->contains(account.id)) << "a cancel is no failure";

    // A service without a creation API refuses before any request; the sheet is closed in the same turn.
    const ServiceAccount bitbucket = service.account(QStringLiteral("secret"), ServiceProviderKind::bitbucketServer);
    ASSERT_TRUE(test::listedInState(state->accounts(), bitbucket));
    auto second = openSheet(bitbucket);
    QSignalSpy secondCreated(second.get(), &CreateRemoteRepoSheet::created);
    test::typeInto(second->nameField(), QStringLiteral("fresh"));
    // No wait between the two clicks: the refusal is delivered only after the sheet has closed,
    // and so has to go to the account's errors instead of the sheet.
    QTest::mouseClick(second->confirmButton(), Qt::LeftButton);
    QTest::mouseClick(second->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(second->isVisible());
    ASSERT_TRUE(eventually([&] { return state->accounts().serviceErrorsByAccount->contains(bitbucket.id); }));
    EXPECT_EQ(state->accounts().serviceErrorsByAccount->value(bitbucket.id),
              QStringLiteral("Creating the repository “fresh” failed: Creating repositories via API is not "
                             "supported for Bitbucket Server."));
    EXPECT_EQ(secondCreated.count(), 0);
}

TEST_F(CreateRemoteRepoSheetTest, OnlyAzureDevOpsAccountsAskForAProjectFirst)
{
    struct Case {
        ServiceProviderKind kind;
        QString host;
        bool asksForProject;
    };
    const QString azureHost = defaultHost(ServiceProviderKind::azureDevOps);
    // For a custom server the host decides: the Azure DevOps host followed by "/contoso" asks for
    // a project, "git.example" does not. The two Azure kinds ask because of their kind, even with
    // a host such as "tfs.example".
    for (const Case &step : {Case{ServiceProviderKind::github, defaultHost(ServiceProviderKind::github), false},
                             Case{ServiceProviderKind::azureDevOps, azureHost, true},
                             Case{ServiceProviderKind::azureDevOpsServer, QStringLiteral("tfs.example"), true},
                             Case{ServiceProviderKind::customServer, azureHost + QStringLiteral("/contoso"), true},
                             Case{ServiceProviderKind::customServer, QStringLiteral("git.example"), false}}) {
        ServiceAccount account = service.account(std::nullopt, step.kind);
        account.host = step.host;
        CreateRemoteRepoSheet sheet(state->accounts(), account, &window);
        EXPECT_EQ(sheet.projectField() != nullptr, step.asksForProject) << step.host.toStdString();
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Create Repository on ") + displayName(step.kind));
        if (step.asksForProject) {
            EXPECT_EQ(sheet.projectField()->placeholderText(), QStringLiteral("Project Name"));
            // The sheet is never shown in this test, so the layout is applied by hand; until then
            // the positions of the fields mean nothing.
            sheet.layout()->activate();
            EXPECT_LT(sheet.projectField()->y(), sheet.nameField()->y()) << "the first row";
        }
    }
}

TEST_F(CreateRemoteRepoSheetTest, Screens)
{
    // Azure DevOps brings the project row, and without a token the creation cannot succeed, so the
    // captured sheet has both the extra row and an error line.
    ServiceAccount account = service.account(std::nullopt, ServiceProviderKind::azureDevOps);
    CreateRemoteRepoSheet sheet(state->accounts(), account, &window);
    sheet.nameField()->setText(QStringLiteral("a-repository-name-long-enough-to-need-more-room-than-the-field-has"));
    sheet.descriptionField()->setText(QStringLiteral("What it holds"));
    QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
    // The error has to be in place before the sheet is measured, since it adds to the height
    // needed.
    ASSERT_TRUE(eventually([&] { return !sheet.errorText().isEmpty(); }));
    sheet.show();
    EXPECT_EQ(test::unnamedControls(sheet), QStringList());
    EXPECT_EQ(test::layoutFaults(sheet), QStringList());
    sheet.adjustSize();
    EXPECT_EQ(test::saveScreens(sheet, QStringLiteral("create-remote-repository"), sheet.size()).size(), 2);
    const QSize smallest = sheet.minimumSizeHint().expandedTo(sheet.minimumSize());
    EXPECT_EQ(test::saveScreens(sheet, QStringLiteral("create-remote-repository-min"), smallest).size(), 2);
    // Checked a second time because a layout that fits at its normal size can still clip or
    // overlap at the smallest.
    EXPECT_EQ(test::layoutFaults(sheet), QStringList());
}

} // namespace
} // namespace brindlemoor
