// The merge sheet over a window whose hosting client talks to a loopback server: the one warning it
// shows, the methods of each provider and what the title field sends, a failure kept on screen and a
// second attempt, Cancel cancelling the request under way, the keys, and how it looks.

#include "Hosting/MergePullRequestSheet.h"
#include "State/PullRequests/PullRequestsTestSupport.h"
#include "PullRequestSheetsSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "Theme/SharedWidgets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace brindlemoor {
namespace {

using namespace test;

// The sheet's expected texts derive from these fixed values: number 12 with the default title
// suggests "Add the login form (#12)", and the two branches appear in the explanation line. The
// provider set here is what counts when no remote is detected.
PullRequestItem mergeSheetPull(qint64 number, const QString &title = QStringLiteral("Add the login form"))
{
    PullRequestItem item;
    item.id = QStringLiteral("gh-") + QString::number(number);
    item.number = number;
    item.title = title;
    item.sourceBranch = QStringLiteral("feature/login");
    item.targetBranch = QStringLiteral("main");
    item.provider = github;
    return item;
}

// A summary of a single check, so its overall state can come from nothing but the state passed in.
CIStatusSummary checksWith(CICheckState state)
{
    return CIStatusSummary({CICheck{QStringLiteral("build"), state, std::nullopt, std::nullopt}});
}

// isMergeable has three values: true, false, and std::nullopt for a provider that has not decided
// yet, which the sheet must not treat as a conflict.
PullRequestDetail detailOf(const PullRequestItem &item, bool isDraft, std::optional<bool> isMergeable)
{
    PullRequestDetail detail;
    detail.pullRequest = item;
    detail.isDraft = isDraft;
    detail.isMergeable = isMergeable;
    return detail;
}

// A method that the provider does not offer has no button, and methodButton then returns null. The
// titles come in the order of the list here, so a comparison shows which methods are offered but
// not how they are arranged on screen.
QStringList offeredMethods(const MergePullRequestSheet &sheet)
{
    QStringList titles;
    for (const PullRequestMergeMethod method :
         {PullRequestMergeMethod::merge, PullRequestMergeMethod::squash, PullRequestMergeMethod::rebase}) {
        if (QRadioButton *button = sheet.methodButton(method))
            titles.append(button->text());
    }
    return titles;
}

class MergeSheetTest : public PullRequestsTest {
protected:
    // Shows the sheet at once because the tests ask isVisible, which is false for every child of a
    // hidden window. Tests set prs().detectedRemote before calling this. By default neither detail
    // nor checks are known.
    std::unique_ptr<MergePullRequestSheet> sheetFor(const PullRequestItem &item,
                                                    const std::optional<PullRequestDetail> &detail = std::nullopt,
                                                    const std::optional<CIStatusSummary> &checks = std::nullopt)
    {
        auto sheet = std::make_unique<MergePullRequestSheet>(*state, item, detail, checks);
        sheet->show();
        return sheet;
    }
};

// The order of precedence is draft, then the detail's mergeability, then the checks. A later
// reason shows only when the earlier ones do not apply.
TEST_F(MergeSheetTest, ShowsTheFirstWarningThatApplies)
{
    const PullRequestItem item = mergeSheetPull(7);
    // Differs from item in the draft flag alone, so the cases can set the list item's flag against
    // the detail's.
    PullRequestItem draftItem = item;
    draftItem.isDraft = true;
    const QString draft = QStringLiteral("This pull request is still a draft.");
    struct Case {
        const char *what;
        HostingProviderKind remote;
        PullRequestItem item;
        std::optional<PullRequestDetail> detail;
        std::optional<CIStatusSummary> checks;
        // Absent means that the whole warning row is hidden.
        std::optional<QString> warning;
    };
    // The first case has all three reasons at once and must show only the draft. In the second the
    // item says GitHub while the remote is GitLab, and the text has to name GitLab. In the fourth
    // the item is a draft but the detail says it is not, is mergeable, and its checks are neutral,
    // so nothing is shown.
    const Case cases[] = {
        {"a draft detail wins over conflicts and failed checks", github, item, detailOf(item, true, false),
         checksWith(CICheckState::failure), draft},
        {"the detail's verdict names the detected remote's provider", gitlab, item, detailOf(item, false, false),
         checksWith(CICheckState::failure), QStringLiteral("GitLab reports conflicts or unmet merge requirements.")},
        {"an open question is no warning; running checks are", github, item, detailOf(item, false, std::nullopt),
         checksWith(CICheckState::pending), QStringLiteral("Checks are still running.")},
        {"the detail decides the draft, not the list item", github, draftItem, detailOf(item, false, true),
         checksWith(CICheckState::neutral), std::nullopt},
        {"without a detail the list item's draft flag", github, draftItem, std::nullopt, std::nullopt, draft},
        {"failed checks", forgejo, item, std::nullopt, checksWith(CICheckState::failure),
         QStringLiteral("Some checks failed.")},
        {"passing checks", github, item, std::nullopt, checksWith(CICheckState::success), std::nullopt},
        {"no checks at all", github, item, std::nullopt, CIStatusSummary(), std::nullopt},
        {"nothing known", github, item, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prs().detectedRemote = server.remote(c.remote);
        const auto sheet = sheetFor(c.item, c.detail, c.checks);
        EXPECT_EQ(sheet->warning(), c.warning);
        EXPECT_EQ(sheet->warningRow()->isVisible(), c.warning.has_value());
        // With no warning the line must be empty as well as hidden.
        EXPECT_EQ(sheet->warningLine()->text(), c.warning.value_or(QString()));
        EXPECT_TRUE(sheet->confirmButton()->isEnabled()) << "a warning never blocks the merge";
    }
}

TEST_F(MergeSheetTest, OffersTheDetectedProvidersMethodsAndFollowsTheChoice)
{
    struct Case {
        std::optional<HostingProviderKind> remote; // absent: none detected, the item's provider counts
        QStringList methods;
        QString provider;
    };
    // The same titles serve twice: as the labels of the radio buttons and, for the chosen method,
    // as the text of the confirm button.
    const QStringList all{QStringLiteral("Create a Merge Commit"), QStringLiteral("Squash and Merge"),
                          QStringLiteral("Rebase and Merge")};
    // mid(0, 2) leaves out the rebase for GitLab. The last case detects no remote, so its methods
    // and name come from the GitHub provider that mergeSheetPull sets.
    const Case cases[] = {
        {gitlab, all.mid(0, 2), QStringLiteral("GitLab")},
        {bitbucket, all, QStringLiteral("Bitbucket")},
        {std::nullopt, all, QStringLiteral("GitHub")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.provider.toStdString());
        prs().detectedRemote = c.remote ? std::optional(server.remote(*c.remote)) : std::nullopt;
        const auto sheet = sheetFor(mergeSheetPull(12));
        EXPECT_EQ(offeredMethods(*sheet), c.methods);
        // Merge is the choice at the start for each provider, and the checked button has to agree
        // with what method() reports.
        EXPECT_EQ(sheet->method(), PullRequestMergeMethod::merge);
        EXPECT_TRUE(sheet->methodButton(PullRequestMergeMethod::merge)->isChecked());
        EXPECT_EQ(sheet->explanationLine()->text(),
                  QStringLiteral("“Add the login form” — feature/login into main. This merges on ") + c.provider
                      + QStringLiteral(" right away and cannot be undone from Brindlemoor."));
    }

    // The loop's last case left no detected remote, so one is set again for the keyboard part.
    prs().detectedRemote = server.remote(github);
    const auto sheet = sheetFor(mergeSheetPull(12));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Merge Pull Request"));
    // The suggestion is the pull request's title followed by its number in brackets.
    EXPECT_EQ(sheet->commitTitleField()->text(), QStringLiteral("Add the login form (#12)"));
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Create a Merge Commit"));
    // The arrow keys walk the radio group; the button and the title field follow.
    sheet->activateWindow();
    // Keyboard focus needs an active window. Without one the key press below would prove nothing,
    // so the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    sheet->methodButton(PullRequestMergeMethod::merge)->setFocus();
    // In an exclusive radio group an arrow key both moves the focus and checks the button it lands
    // on, so one Down goes from merge to squash without a click.
    QTest::keyClick(sheet->methodButton(PullRequestMergeMethod::merge), Qt::Key_Down);
    EXPECT_EQ(sheet->method(), PullRequestMergeMethod::squash);
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Squash and Merge"));
    sheet->methodButton(PullRequestMergeMethod::rebase)->click();
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Rebase and Merge"));
    // The title field is hidden for a rebase, and choosing merge again has to bring it back.
    EXPECT_FALSE(sheet->commitTitleField()->isVisible());
    sheet->methodButton(PullRequestMergeMethod::merge)->click();
    EXPECT_TRUE(sheet->commitTitleField()->isVisible());
}

// Forgejo is used because its request body names the method and the title in separate fields,
// which shows directly whether a title was sent.
TEST_F(MergeSheetTest, SendsTheTitleOnlyWhereTheMethodMakesACommit)
{
    const QByteArray target = "POST " + HostingReplayServer::apiPath(forgejo) + "/pulls/12/merge";
    struct Case {
        const char *what;
        PullRequestMergeMethod method;
        // An empty string is different from absent: it clears the field before the merge.
        std::optional<QString> typed; // absent: the suggested title stays
        QJsonObject body;
    };
    // A cleared title must leave MergeTitleField out of the body, not send it empty. The rebase
    // case fills the field and must still send only the method. The bodies are compared as JSON
    // objects, so the order of keys does not matter.
    const Case cases[] = {
        {"the suggested title", PullRequestMergeMethod::merge, std::nullopt,
         {{"Do", "merge"}, {"MergeTitleField", "Add the login form (#12)"}}},
        {"a cleared title is sent as none", PullRequestMergeMethod::squash, QString(), {{"Do", "squash"}}},
        {"a rebase drops what was typed", PullRequestMergeMethod::rebase, QStringLiteral("Typed before"),
         {{"Do", "rebase"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.route(target, CannedResponse::json("{}"));
        // Each merge's refresh reads the repository's remotes, which name no hosting remote.
        prs().detectedRemote = server.remote(forgejo);
        const auto sheet = sheetFor(mergeSheetPull(12));
        QSignalSpy merged(sheet.get(), &MergePullRequestSheet::merged);
        if (c.typed)
            sheet->commitTitleField()->setText(*c.typed);
        // The method is chosen after the typing, so in the rebase case the field is hidden while
        // it still holds "Typed before".
        sheet->methodButton(c.method)->click();
        // The server's list also holds the requests of earlier passes; the count taken here marks
        // where this pass begins.
        const int before = int(server.requests().size());
        // Return is pressed on the sheet itself, not on a button, so this also covers the sheet's
        // default action.
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        ASSERT_TRUE(eventually([&] { return merged.size() == 1; }));
        EXPECT_FALSE(sheet->isMerging());
        // One local copy supplies both ends of the search below and stays unchanged while it is
        // read.
        const std::vector<ReceivedRequest> requests = server.requests();
        // The refresh after a merge may add requests of its own, so the search takes the first
        // POST of this pass and not simply the last entry.
        const auto sent = std::find_if(requests.begin() + before, requests.end(),
                                       [](const ReceivedRequest &r) { return r.method == "POST"; });
        // Guards the dereference below: a merge that sent no POST ends the test here.
        ASSERT_NE(sent, requests.end());
        EXPECT_EQ(QJsonDocument::fromJson(sent->body).object(), c.body);
    }
}

// Follows one sheet through a refused attempt and a successful one, because what matters is the
// state carried from the first to the second.
TEST_F(MergeSheetTest, AFailureStaysOnScreenUntilTheNextAttemptStarts)
{
    const QByteArray target = "PUT " + HostingReplayServer::apiPath(github) + "/pulls/12/merge";
    server.route(target, CannedResponse::json(R"({"message":"Pull Request is not mergeable"})", 405));
    const auto sheet = sheetFor(mergeSheetPull(12));
    QSignalSpy merged(sheet.get(), &MergePullRequestSheet::merged);
    sheet->methodButton(PullRequestMergeMethod::squash)->click();
    sheet->commitTitleField()->setText(QStringLiteral("Squashed login"));
    sheet->confirmButton()->click();
    // The answer arrives asynchronously, so the test waits for the error before it looks at the
    // rest of the sheet.
    ASSERT_TRUE(eventually([&] { return sheet->errorText().has_value(); }));
    // Only the beginning is compared; the text may go on after the provider's own message.
    EXPECT_TRUE(sheet->errorText()->startsWith(QStringLiteral("GitHub API returned 405: Pull Request is not mergeable")))
        << sheet->errorText()->toStdString();
    EXPECT_TRUE(sheet->errorLine()->isVisible());
    // The chosen method and the typed title have to survive the failure, so that a retry needs no
    // new input.
    EXPECT_EQ(sheet->method(), PullRequestMergeMethod::squash);
    EXPECT_EQ(sheet->commitTitleField()->text(), QStringLiteral("Squashed login"));
    EXPECT_EQ(merged.size(), 0);
    // The button must work again once the request has ended, or there could be no second attempt.
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());

    // The second attempt clears the error at once and holds the button until it ends.
    HeldReply held;
    // Replaces the 405 answer with one that waits for release(), which keeps the sheet in its
    // merging state long enough to be examined.
    server.route(target, held.holding(CannedResponse::json(R"({"merged":true})")));
    sheet->confirmButton()->click();
    // Checked straight after the click with no waiting in between: the old error has to go when
    // the attempt starts, not when its answer comes.
    EXPECT_FALSE(sheet->errorLine()->isVisible());
    EXPECT_TRUE(sheet->busyIndicator()->isVisible());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    // Confirm is locked during the merge, but Cancel stays usable, since it is the way to drop the
    // request.
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    // Waits until the second attempt has reached the server, so the release below answers a
    // request that is really there.
    ASSERT_TRUE(eventually([&] { return held.waiting() == 1; }));
    held.release();
    ASSERT_TRUE(eventually([&] { return merged.size() == 1; }));
    // One request is the refused attempt and one the retry; a third would come from the Return
    // pressed in between.
    EXPECT_EQ(requestsTo(target), 2) << "Return while merging starts no second merge";
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Merged #12 (Squash and Merge)"));
    EXPECT_FALSE(sheet->busyIndicator()->isVisible());
}

TEST_F(MergeSheetTest, CancelEndsTheMergeUnderWay)
{
    const QByteArray target = "PUT " + HostingReplayServer::apiPath(github) + "/pulls/12/merge";
    // Declared before the sheet and therefore destroyed after it.
    HeldReply held;
    server.route(target, held.holding(CannedResponse::json(R"({"merged":true})")));
    // A known text set beforehand, so that the last line can tell whether the cancelled merge
    // wrote a status of its own.
    state->statusMessage = QStringLiteral("Ready");
    const auto sheet = sheetFor(mergeSheetPull(12));
    QSignalSpy merged(sheet.get(), &MergePullRequestSheet::merged);
    QSignalSpy cancels(sheet.get(), &SheetDialog::cancelRequested);
    sheet->confirmButton()->click();
    // Escape must meet a request that the server already holds; pressed earlier, it would not test
    // the dropping of a merge under way.
    ASSERT_TRUE(eventually([&] { return held.waiting() == 1; }));
    // A fatal failure inside a helper returns only from the helper, so the macro is needed to stop
    // this test too. The merging state is passed as a function because it changes while the helper
    // runs.
    ASSERT_NO_FATAL_FAILURE(
        expectEscapeDropsTheHeldRequest(*sheet, held, cancels, merged, [&] { return sheet->isMerging(); }));
    // A cancelled merge reports neither success nor failure in the status line.
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
}

TEST_F(MergeSheetTest, LooksRightInBothAppearances)
{
    // The long title and the long branch name below strain the layout, where short ones would fit
    // in any case.
    const QString longTitle = QStringLiteral(
        "Rework the whole login form so that it remembers the last account and explains every failure in plain words");
    PullRequestItem item = mergeSheetPull(4821, longTitle);
    item.sourceBranch = QStringLiteral("feature/a-really-long-branch-name-that-goes-on-and-on-past-the-edge");
    prs().detectedRemote = server.remote(github);
    // Both screens carry a warning, since failed checks are passed to each: the first shows the
    // one about checks, while the second has a detail that is not mergeable, which comes first.
    // The second adds the error line of a refused merge.
    const struct {
        const char *name;
        std::optional<PullRequestDetail> detail;
        bool failed;
    } screens[] = {
        {"merge-sheet", std::nullopt, false},
        {"merge-sheet-warned-failed", detailOf(item, false, false), true},
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.name);
        server.route("PUT " + HostingReplayServer::apiPath(github) + "/pulls/4821/merge",
                     CannedResponse::json(R"({"message":"Head branch was modified. Review and try the merge again."})",
                                          409));
        // The route above has to be in place before the confirm click below, though only the
        // failed screen uses it.
        const auto sheet = sheetFor(item, screen.detail, checksWith(CICheckState::failure));
        if (screen.failed) {
            sheet->confirmButton()->click();
            // The error line must be on the sheet before the picture is taken and the layout is
            // measured.
            ASSERT_TRUE(eventually([&] { return sheet->errorText().has_value(); }));
        }
        // The list must be empty; if it is not, the message prints the controls it found, one on
        // each line.
        EXPECT_TRUE(unnamedControls(*sheet).isEmpty()) << unnamedControls(*sheet).join('\n').toStdString();
        // The sheet keeps the size its content needs: its default size is its minimum.
        EXPECT_EQ(sheet->size(), sheet->minimumSize());
        for (const QSize size : {sheet->size()}) {
            // Two pictures are expected for the one size, one for each appearance.
            EXPECT_EQ(saveScreens(*sheet, QString::fromUtf8(screen.name), size).size(), 2);
            // The size is set and the sheet shown again after the pictures, so the layout is
            // checked on a visible sheet at that size.
            sheet->resize(size);
            sheet->show();
            EXPECT_TRUE(layoutFaults(*sheet).isEmpty()) << layoutFaults(*sheet).join('\n').toStdString();
        }
    }
}

} // namespace
} // namespace brindlemoor
