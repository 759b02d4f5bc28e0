// The create pull-request sheet over a window whose hosting client talks to a loopback server: the
// defaults it picks from the branches and HEAD, what it explains and refuses, the publish toggle, a
// creation with and without publishing (to a real bare remote), a failure kept on screen, Cancel
// cancelling the creation under way, the keys, and how it looks.

#include "Hosting/CreatePullRequestSheet.h"
#include "State/PullRequests/PullRequestsTestSupport.h"
#include "PullRequestSheetsSupport.h"
#include "State/Session/SessionState.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "Theme/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace brindlemoor {
namespace {

using namespace test;

// The tests write branches and HEAD straight into the session state, or refresh it from a real
// repository, and then open a sheet that picks its defaults from them. Creations go to the
// loopback server, where each test routes the reply to the pull-request POST before it confirms.
// The outcome is read from the created signal, the sheet's error text, the status message and the
// request the server received. State has to be in place before makeSheet, because the defaults are
// checked on a newly built sheet.
BranchInfo createSheetBranch(const QString &name, bool isRemote = false, bool isArchived = false)
{
    BranchInfo info;
    info.name = name;
    info.fullRefName = (isRemote ? QStringLiteral("refs/remotes/") : QStringLiteral("refs/heads/")) + name;
    info.isRemote = isRemote;
    info.isArchived = isArchived;
    return info;
}

// Keeps the order of the picker, so comparing the result checks the sorting as well as the
// content.
QStringList pickerNames(const QComboBox *picker)
{
    QStringList names;
    for (int index = 0; index < picker->count(); ++index)
        names.append(picker->itemText(index));
    return names;
}

// Adds to PullRequestsTest a way to set branches without running git, a sheet that is already
// shown, and the token key and request line that belong to the test's GitHub remote.
class CreateSheetTest : public PullRequestsTest {
protected:
    // The window's branches and the branch HEAD is on (none: detached), as a refresh would set them.
    void setBranches(const QList<BranchInfo> &branches, const std::optional<QString> &head)
    {
        state->session().branches = branches;
        // A new snapshot each time, so nothing from an earlier case stays in the status.
        RepositoryStatusSnapshot status;
        status.headOID = QStringLiteral("1234");
        status.branchName = head;
        state->session().status = status;
    }
    // The sheet is shown before it is returned because a child of a hidden window reports
    // isVisible() as false, which would defeat the checks on the validation line, the captions and
    // the publish box.
    std::unique_ptr<CreatePullRequestSheet> makeSheet()
    {
        auto sheet = std::make_unique<CreatePullRequestSheet>(*state);
        sheet->show();
        return sheet;
    }
    // Host with port, as the loopback server does not answer on a default port; the state looks a
    // token up under this same text and names it in its error.
    [[nodiscard]] QString tokenKey() const { return server.remote(github).hostWithPort(); }

    // Method and path together form the key under which the server routes a reply and the tests
    // look up or count requests.
    const QByteArray createTarget = "POST " + HostingReplayServer::apiPath(github) + "/pulls";
};

TEST_F(CreateSheetTest, PicksTheDefaultsFromHeadAndTheRemotesBranches)
{
    // Shared by the case that starts on main, where the local main is put in front of these two.
    const QList<BranchInfo> remoteMainDevelop{createSheetBranch(QStringLiteral("origin/main"), true),
                                              createSheetBranch(QStringLiteral("origin/develop"), true)};
    struct Case {
        const char *what;
        QList<BranchInfo> branches;
        std::optional<QString> head;
        QStringList sources;
        QString source;
        QString target;
        QString title;
        QString validation; // empty: no line
    };
    // The title comes from the last part of the branch name, with dashes and underscores as spaces
    // and a capital first: "feature/add-login_form" gives "Add login form". Targets come from the
    // remote branches without "origin/", main being preferred unless it is also the source; then
    // develop is taken, or main stays and the sheet complains. Sources are local branches that are
    // not archived, sorted without regard to case and with numbers by value, so "Branch2" comes
    // before "branch10".
    const Case cases[] = {
        {"HEAD's branch into main",
         {createSheetBranch(QStringLiteral("main")), createSheetBranch(QStringLiteral("feature/add-login_form")),
          createSheetBranch(QStringLiteral("origin/main"), true),
          createSheetBranch(QStringLiteral("origin/feature/add-login_form"), true)},
         QStringLiteral("feature/add-login_form"),
         {QStringLiteral("feature/add-login_form"), QStringLiteral("main")},
         QStringLiteral("feature/add-login_form"), QStringLiteral("main"), QStringLiteral("Add login form"), QString()},
        {"on main the next target", QList<BranchInfo>{createSheetBranch(QStringLiteral("main"))} + remoteMainDevelop,
         QStringLiteral("main"), {QStringLiteral("main")}, QStringLiteral("main"), QStringLiteral("develop"),
         QStringLiteral("Main"), QString()},
        {"main as the only target",
         {createSheetBranch(QStringLiteral("main")), createSheetBranch(QStringLiteral("origin/main"), true)},
         QStringLiteral("main"), {QStringLiteral("main")}, QStringLiteral("main"), QStringLiteral("main"),
         QStringLiteral("Main"), QStringLiteral("Source and target branch must differ.")},
        {"detached: the first local branch, numbers by value; no archived or remote one",
         {createSheetBranch(QStringLiteral("branch10")), createSheetBranch(QStringLiteral("Branch2")),
          createSheetBranch(QStringLiteral("attic"), false, true), createSheetBranch(QStringLiteral("origin/zeta"), true)},
         std::nullopt, {QStringLiteral("Branch2"), QStringLiteral("branch10")}, QStringLiteral("Branch2"),
         QStringLiteral("zeta"), QStringLiteral("Branch2"), QString()},
        {"no branches at all", {}, std::nullopt, {}, QString(), QString(), QString(), QStringLiteral("Enter a title.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setBranches(c.branches, c.head);
        // A new sheet for each case, because the defaults belong to the moment it opens.
        const auto sheet = makeSheet();
        EXPECT_EQ(pickerNames(sheet->sourcePicker()), c.sources);
        // The sheet's own value and the picker's text are both compared, so what would be sent
        // cannot drift from what the user sees; the target is treated alike.
        EXPECT_EQ(sheet->source(), c.source);
        EXPECT_EQ(sheet->sourcePicker()->currentText(), c.source);
        EXPECT_EQ(sheet->target(), c.target);
        EXPECT_EQ(sheet->targetPicker()->currentText(), c.target);
        EXPECT_EQ(sheet->titleField()->text(), c.title);
        EXPECT_EQ(sheet->validationLine()->isVisible(), !c.validation.isEmpty());
        EXPECT_EQ(sheet->validationLine()->text(), c.validation);
        EXPECT_EQ(sheet->confirmButton()->isEnabled(), c.validation.isEmpty());
    }
}

TEST_F(CreateSheetTest, ExplainsWhatIsMissingAndOffersToPublishANewBranch)
{
    // Git would take a name such as "-rogue" for a command-line option, so the sheet has to refuse
    // it although the branch is in the list.
    setBranches({createSheetBranch(QStringLiteral("main")), createSheetBranch(QStringLiteral("-rogue")),
                 createSheetBranch(QStringLiteral("feature")), createSheetBranch(QStringLiteral("origin/main"), true)},
                QStringLiteral("feature"));
    const auto sheet = makeSheet();
    EXPECT_EQ(sheet->remoteCaption()->text(), QStringLiteral("GitHub · octo/app"));
    EXPECT_TRUE(sheet->remoteCaption()->isVisible());

    struct Case {
        const char *what;
        QString source;
        QString title;
        QString validation; // empty: no line
    };
    // All three cases block the creation, but an empty title does so without a line, while a title
    // of spaces is explained.
    const Case cases[] = {
        {"a title of spaces", QStringLiteral("feature"), QStringLiteral("   "), QStringLiteral("Enter a title.")},
        {"an empty title is no news", QStringLiteral("feature"), QString(), QString()},
        {"a branch that reads as an option", QStringLiteral("-rogue"), QStringLiteral("Rogue"),
         QStringLiteral("Invalid branch name.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet->sourcePicker()->setCurrentIndex(sheet->sourcePicker()->findText(c.source));
        // Set after the branch, so that the case's title is what gets validated, whatever the
        // change of branch did to the field.
        sheet->titleField()->setText(c.title);
        EXPECT_EQ(sheet->validationLine()->isVisible(), !c.validation.isEmpty());
        EXPECT_EQ(sheet->validationLine()->text(), c.validation);
        EXPECT_FALSE(sheet->confirmButton()->isEnabled());
        // Return in the title field is a second way to confirm, so a disabled button alone would
        // not be enough.
        QTest::keyClick(sheet->titleField(), Qt::Key_Return);
        EXPECT_FALSE(sheet->isCreating()) << "Return starts nothing while the input is not valid";
    }

    // A branch the remote lacks is published first unless the user says no, which earns a warning.
    sheet->sourcePicker()->setCurrentIndex(sheet->sourcePicker()->findText(QStringLiteral("feature")));
    // There is no "origin/feature" among the branches, which is what brings up the box, ticked
    // from the start.
    EXPECT_TRUE(sheet->publishBox()->isVisible());
    EXPECT_TRUE(sheet->publishBox()->isChecked());
    EXPECT_EQ(sheet->publishBox()->text(), QStringLiteral("Publish “feature” to origin first"));
    EXPECT_FALSE(sheet->publishWarningLine()->isVisible());
    sheet->publishBox()->click();
    EXPECT_TRUE(sheet->publishWarningLine()->isVisible());
    EXPECT_EQ(sheet->publishWarningLine()->text(),
              QStringLiteral("The branch is not on the remote yet; the provider will reject the pull request."));
    // The box is still unticked at this point, so the warning has to depend on the branch as well
    // as on the tick.
    sheet->sourcePicker()->setCurrentIndex(sheet->sourcePicker()->findText(QStringLiteral("main")));
    EXPECT_FALSE(sheet->publishBox()->isVisible()) << "the remote has main";
    EXPECT_FALSE(sheet->publishWarningLine()->isVisible());

    // Without a hosting remote: no caption, and the toggle names origin.
    prs().detectedRemote = std::nullopt;
    // The first sheet already exists, so the changed state is looked at through a second one.
    setBranches({createSheetBranch(QStringLiteral("feature")), createSheetBranch(QStringLiteral("origin/main"), true)},
                QStringLiteral("feature"));
    const auto bare = makeSheet();
    EXPECT_FALSE(bare->remoteCaption()->isVisible());
    EXPECT_EQ(bare->target(), QStringLiteral("main"));
    EXPECT_EQ(bare->publishBox()->text(), QStringLiteral("Publish “feature” to origin first"));
}

TEST_F(CreateSheetTest, CreatesWhatWasTypedAndReportsIt)
{
    setBranches({createSheetBranch(QStringLiteral("main")), createSheetBranch(QStringLiteral("feature/login")),
                 createSheetBranch(QStringLiteral("origin/main"), true)},
                QStringLiteral("feature/login"));
    // The helper builds a JSON array, but a creation is answered with a single object: cutting one
    // character from each end turns "[{…}]" into "{…}".
    server.route(createTarget, CannedResponse::json(githubPulls({57}).mid(1).chopped(1), 201));
    // Routed as well, so that a listing asked for after the creation finds the new pull request.
    server.route("GET " + HostingReplayServer::listTarget(github), githubPage({57}));
    const auto sheet = makeSheet();
    QSignalSpy created(sheet.get(), &CreatePullRequestSheet::created);

    // Without a token the state refuses; the sheet keeps every input.
    sheet->descriptionEditor()->setPlainText(QStringLiteral("Adds the **form**.\n\n- remembers the user"));
    sheet->draftBox()->click();
    // Unticks the box. The branches exist only in the state, so a publish would have nothing to
    // push.
    sheet->publishBox()->click();
    sheet->confirmButton()->click();
    ASSERT_TRUE(eventually([&] { return sheet->errorText().has_value(); }));
    EXPECT_EQ(*sheet->errorText(), QStringLiteral("An authentication error occurred. Creating a pull request needs an "
                                                  "access token for ")
                                       + tokenKey() + QStringLiteral(" (Pull Requests ▸ Access Token…)."));
    EXPECT_TRUE(sheet->errorLine()->isVisible());
    // "Login" was derived from "feature/login" and never typed, so the failure must not reset
    // derived values either.
    EXPECT_EQ(sheet->titleField()->text(), QStringLiteral("Login"));
    EXPECT_TRUE(sheet->draftBox()->isChecked());
    EXPECT_EQ(created.size(), 0);

    // Saved under the key the error named, so the same sheet can succeed without any input being
    // entered again.
    saveToken(tokenKey(), QStringLiteral("tok"));
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    // Checked before the reply is awaited: the old error goes when the attempt starts, not when it
    // ends.
    EXPECT_FALSE(sheet->errorLine()->isVisible()) << "the next attempt clears the error";
    ASSERT_TRUE(eventually([&] { return created.size() == 1; }));
    EXPECT_EQ(created[0][0].value<PullRequestItem>().number, 57);
    EXPECT_FALSE(sheet->isCreating());
    // Expecting a single request also proves that the refused attempt never reached the server.
    const ReceivedRequest sent = server.onlyRequest(createTarget);
    // Compared as parsed objects, so the order of the keys does not matter. Title, head and base
    // are the sheet's defaults; body and draft are what was entered.
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
              (QJsonObject{{"title", "Login"},
                           {"head", "feature/login"},
                           {"base", "main"},
                           {"body", "Adds the **form**.\n\n- remembers the user"},
                           {"draft", true}}));
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Opened pull request #57"));
}

TEST_F(CreateSheetTest, PublishesTheSourceBranchFirst)
{
    // Kept in a variable because the test reads the pushed branch from this repository at the end.
    TestRepository remote = repository.addBareRemote();
    // The branch is created after the remote was added and is not pushed, so the remote lacks it
    // when the sheet opens.
    repository.createBranch(QStringLiteral("feature"));
    repository.checkout(QStringLiteral("feature"));
    // The branches come from a real refresh here instead of setBranches, as the push needs a
    // repository that matches them.
    ASSERT_TRUE(test::refreshes(*state));
    // The refresh finds no hosting remote in a local bare one: the server stands in for it.
    prs().detectedRemote = server.remote(github);
    saveToken(tokenKey(), QStringLiteral("tok"));
    server.route(createTarget, CannedResponse::json(githubPulls({58}).mid(1).chopped(1), 201));
    const auto sheet = makeSheet();
    QSignalSpy created(sheet.get(), &CreatePullRequestSheet::created);
    EXPECT_EQ(sheet->source(), QStringLiteral("feature"));
    // The box is left ticked, so confirming pushes first and then creates.
    ASSERT_TRUE(sheet->publishBox()->isVisible());
    sheet->titleField()->setText(QStringLiteral("Feature"));
    sheet->confirmButton()->click();
    // A failed push or creation never emits the signal, so the sheet's error is printed to tell
    // why the wait ran out.
    ASSERT_TRUE(eventually([&] { return created.size() == 1; })) << sheet->errorText().value_or(QString()).toStdString();
    // The remote's branch points at the local HEAD commit, which only holds once the push has gone
    // through.
    EXPECT_EQ(remote.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/feature")}), repository.headOid());
    EXPECT_EQ(QJsonDocument::fromJson(server.onlyRequest(createTarget).body).object().value("head"), "feature");
}

TEST_F(CreateSheetTest, CancelEndsTheCreationUnderWay)
{
    // With "origin/feature" present there is nothing to publish, so the creation goes straight to
    // the request that is held.
    setBranches({createSheetBranch(QStringLiteral("main")), createSheetBranch(QStringLiteral("feature")),
                 createSheetBranch(QStringLiteral("origin/main"), true), createSheetBranch(QStringLiteral("origin/feature"), true)},
                QStringLiteral("feature"));
    saveToken(tokenKey(), QStringLiteral("tok"));
    // Keeps the reply back, so the creation stays under way for as long as the test needs it to.
    HeldReply held;
    server.route(createTarget, held.holding(CannedResponse::json(githubPulls({59}).mid(1).chopped(1), 201)));
    // A known text, so that any message written by the cancelled creation would be noticed at the
    // end.
    state->statusMessage = QStringLiteral("Ready");
    const auto sheet = makeSheet();
    QSignalSpy created(sheet.get(), &CreatePullRequestSheet::created);
    QSignalSpy cancels(sheet.get(), &SheetDialog::cancelRequested);
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    EXPECT_TRUE(sheet->busyIndicator()->isVisible());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    // Waits until the request has reached the server; cancelling earlier might stop the creation
    // before there was a request to drop.
    ASSERT_TRUE(eventually([&] { return held.waiting() == 1; }));
    // Return during a creation must start nothing, which the request count of 1 below confirms.
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    // A fatal failure inside the helper only leaves the helper, so this macro is needed to end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(
        expectEscapeDropsTheHeldRequest(*sheet, held, cancels, created, [&] { return sheet->isCreating(); }));
    EXPECT_EQ(requestsTo(createTarget), 1);
    // A cancel is neither a success nor a failure, so it leaves no message behind.
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
}

TEST_F(CreateSheetTest, LooksRightInBothAppearances)
{
    const QString longBranch =
        QStringLiteral("feature/a-really-long-branch-name-that-goes-on-and-on-past-the-edge-of-the-sheet");
    setBranches({createSheetBranch(QStringLiteral("main")), createSheetBranch(longBranch),
                 createSheetBranch(QStringLiteral("origin/main"), true),
                 createSheetBranch(QStringLiteral("origin/release/2026-winter-with-a-long-name-as-well"), true)},
                longBranch);
    // A refusal with a detailed message, so the second capture shows a real error text in the
    // sheet.
    server.route(createTarget,
                 CannedResponse::json(R"({"message":"Validation Failed","errors":[{"message":"A pull request already exists for octo:feature."}]})",
                                      422));
    saveToken(tokenKey(), QStringLiteral("tok"));
    const auto sheet = makeSheet();
    sheet->titleField()->setText(
        QStringLiteral("Rework the whole login form so that it remembers the last account and explains every failure"));
    sheet->descriptionEditor()->setPlainText(QStringLiteral("## Why\n\nThe old form forgot the account.\n"));
    // Joined into one string so that a failure prints the names of the controls concerned.
    EXPECT_EQ(unnamedControls(*sheet).join('\n'), QString());
    // Runs once on the filled-in form and once with the error and the warning showing, so the
    // sheet has to settle on a fitting size both times.
    const auto capture = [&](const QString &name) {
        EXPECT_EQ(sheet->size(), sheet->minimumSize()) << "the sheet keeps the size its content needs";
        EXPECT_EQ(saveScreens(*sheet, name, sheet->size()).size(), 2);
        // The layout checks need a visible sheet, so it is shown again after the images are taken.
        sheet->show();
        EXPECT_EQ(layoutFaults(*sheet).join('\n'), QString());
        // Without eliding, the text of the long branch name would ask for more width than the box
        // has.
        EXPECT_LE(sheet->publishBox()->sizeHint().width(), sheet->publishBox()->width()) << "the long name is elided";
    };
    capture(QStringLiteral("create-pull-request-sheet"));
    // Unticks the box, so the attempt fails at the server's 422 rather than at a push, and the
    // warning line is in the picture too.
    sheet->publishBox()->click();
    sheet->confirmButton()->click();
    ASSERT_TRUE(eventually([&] { return sheet->errorText().has_value(); }));
    capture(QStringLiteral("create-pull-request-sheet-failed"));

    // Keys alone walk every control in order.
    sheet->activateWindow();
    // Keyboard focus only works in the active window, so the walk cannot start before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    sheet->sourcePicker()->setFocus();
    QStringList walked;
    // Eight steps for the eight controls expected below, so one round is recorded without
    // wrapping; the loop ends early if nothing has focus.
    for (int step = 0; step < 8 && sheet->focusWidget(); ++step) {
        // The name is noted before Tab is pressed, so the control the walk starts from is
        // included.
        walked.append(sheet->focusWidget()->accessibleName());
        QTest::keyClick(sheet->focusWidget(), Qt::Key_Tab);
    }
    // Tab has to leave the description instead of being typed into it. The publish box reports the
    // full branch name here even though its visible text is elided.
    EXPECT_EQ(walked, (QStringList{QStringLiteral("From"), QStringLiteral("Into"), QStringLiteral("Title"),
                                   QStringLiteral("Description"), QStringLiteral("Create as draft"),
                                   QStringLiteral("Publish “") + longBranch + QStringLiteral("” to origin first"),
                                   QStringLiteral("Cancel"), QStringLiteral("Create Pull Request")}));
}

} // namespace
} // namespace brindlemoor
