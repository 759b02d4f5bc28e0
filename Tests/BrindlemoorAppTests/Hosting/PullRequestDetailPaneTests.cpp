// The detail pane against a loopback GitHub replaying recorded replies: the first load and its tab
// labels, header and statistics, the state pill and merge button by state, the browser link, a
// failing first load and a failing reload, a newer load replacing an older one, checkout through
// the action path into a real repository, and the pane on screen.

#include "Hosting/PullRequestDetailPane.h"

#include "Hosting/BrowserRecorder.h"
#include "Hosting/PullRequestBadges.h"
#include "Hosting/PullRequestChecksTab.h"
#include "Hosting/PullRequestConversationTab.h"
#include "Hosting/PullRequestFilesTab.h"
#include "State/PullRequests/PullRequestsTestSupport.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "AccessibilityWalk.h"
#include "ScreenCapture.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>

namespace brindlemoor {
namespace {

using namespace test;

// The listed pull request and the check routes share this commit. If they differed, the pane would
// ask for checks at a path that has no prepared reply.
const QString detailPaneHead = QStringLiteral("6dcb09b5b57875f334f61aebed695e2e4193db5e");

// This is what the list knows before any detail is loaded. Tests change single fields of it to see
// what the pane takes from the listing and what from the loaded detail.
PullRequestItem listed42()
{
    PullRequestItem item;
    item.id = QStringLiteral("gh-42");
    item.number = 42;
    item.title = QStringLiteral("Teach the parser about tabs");
    item.author = QStringLiteral("mona");
    item.state = QStringLiteral("open");
    item.sourceBranch = QStringLiteral("tabs");
    item.targetBranch = QStringLiteral("main");
    item.url = QStringLiteral("https://github.example/octo/app/pull/42");
    item.provider = HostingProviderKind::github;
    item.headSHA = detailPaneHead;
    return item;
}

// One failure among three runs makes the aggregate a failure. The runs also vary in link and
// output: a web link, one that is not, an upper-case scheme, and an output title that is set,
// missing or empty.
const QByteArray detailPaneChecks = R"({"total_count":3,"check_runs":[
    {"name":"build","status":"completed","conclusion":"success","html_url":"https://ci.example/1","output":{"title":"Built in 3 min"}},
    {"name":"lint","status":"completed","conclusion":"success","html_url":"ssh://ci.example/2"},
    {"name":"test","status":"completed","conclusion":"failure","html_url":"HTTPS://ci.example/3","output":{"title":""}}]})";

class DetailPaneTest : public PullRequestsTest {
protected:
    QByteArray api() const { return HostingReplayServer::apiPath(github); }

    // Pull request 42 with every part of its detail answered from the recorded replies.
    void routePull42(const QByteArray &pullJson = {})
    {
        // A caller's own JSON replaces the pull request object alone. The comments, reviews, files
        // and checks keep their prepared replies.
        if (pullJson.isEmpty())
            server.routeFixture("GET " + api() + "/pulls/42", QStringLiteral("github/pull-42.json"));
        else
            server.route("GET " + api() + "/pulls/42", CannedResponse::json(pullJson));
        // The first page of comments names the second in its Link header, so the second is reached
        // by following that header. {{base}} stands for the server's own address.
        server.routeFixture("GET " + api() + "/issues/42/comments?per_page=100", QStringLiteral("github/issue-comments-1.json"), 200,
                            {{"Link", "<{{base}}" + api() + "/issues/42/comments?per_page=100&page=2>; rel=\"next\""}});
        server.routeFixture("GET " + api() + "/issues/42/comments?per_page=100&page=2", QStringLiteral("github/issue-comments-2.json"));
        server.routeFixture("GET " + api() + "/pulls/42/reviews?per_page=100", QStringLiteral("github/reviews.json"));
        server.routeFixture("GET " + api() + "/pulls/42/files?per_page=100", QStringLiteral("github/files.json"));
        server.routeFixture("GET " + api() + "/pulls/42/comments?per_page=100", QStringLiteral("github/review-comments-1.json"));
        server.route("GET " + api() + "/commits/" + detailPaneHead.toUtf8() + "/check-runs?per_page=100",
                     CannedResponse::json(detailPaneChecks));
        // Commit statuses are asked for besides check runs. The empty list means that the three
        // checks counted in the tests all come from the runs above.
        server.route("GET " + api() + "/commits/" + detailPaneHead.toUtf8() + "/status?per_page=100",
                     CannedResponse::json(R"({"statuses":[]})"));
    }

    // Constructing the pane starts its first load, so routes have to be set before this is called.
    // The pane works on the fixture's shared state.
    std::unique_ptr<PullRequestDetailPane> makePane(const PullRequestItem &item = listed42())
    {
        auto pane = std::make_unique<PullRequestDetailPane>(*state, item);
        pane->resize(720, 640);
        pane->show();
        return pane;
    }

    // Loading ends on failure as well as on success, and it does not cover the checks, so a true
    // result alone does not say that a detail arrived. A test has to look at detail() or
    // loadError() for that.
    [[nodiscard]] static bool loadEnds(const PullRequestDetailPane &pane)
    {
        return eventually([&] { return !pane.isLoading(); });
    }

    // The path of the pull request itself is asked for once per load, which makes this a count of
    // loads.
    [[nodiscard]] int detailRequests() const { return requestsTo("GET " + api() + "/pulls/42"); }
};

TEST_F(DetailPaneTest, TheFirstLoadFillsTheHeaderTabsAndLabels)
{
    routePull42();
    const auto pane = makePane();
    // No events have been waited for yet, so the pane is seen in its state before the detail:
    // loading, with bare labels and hidden statistics.
    EXPECT_TRUE(pane->isLoading());
    // Before the detail the tabs count nothing, except checks the list already knows of.
    EXPECT_EQ(pane->tabTitle(PullRequestDetailTab::conversation), QStringLiteral("Conversation"));
    EXPECT_EQ(pane->tabTitle(PullRequestDetailTab::files), QStringLiteral("Files"));
    EXPECT_EQ(pane->statistics()->isVisible(), false);
    ASSERT_TRUE(loadEnds(*pane));
    // The detail does not wait for the checks, which come by a request of their own.
    ASSERT_TRUE(eventually([&] {
        return pane->badge()->state().has_value() && prs().pullRequestChecks->contains(QStringLiteral("gh-42"));
    }));

    EXPECT_EQ(pane->tabTitle(PullRequestDetailTab::conversation), QStringLiteral("Conversation (5)"));
    EXPECT_EQ(pane->tabTitle(PullRequestDetailTab::files), QStringLiteral("Files (2)"));
    EXPECT_EQ(pane->tabTitle(PullRequestDetailTab::checks), QStringLiteral("Checks (3)"));
    EXPECT_EQ(pane->tabButton(PullRequestDetailTab::files)->text(), QStringLiteral("Files (2)"));
    // The removed lines are written with the minus sign U+2212 and not with a hyphen, so an
    // expected text typed with a plain "-" would not match.
    EXPECT_EQ(pane->statistics()->text(), QStringLiteral("2 files · +12 \u22123"));
    EXPECT_EQ(pane->pill()->text(), QStringLiteral("OPEN"));
    // The test check failed while build and lint passed, and the badge takes the aggregate.
    EXPECT_EQ(pane->badge()->state(), CICheckState::failure);
    EXPECT_EQ(pane->mergeButton()->toolTip(), QStringLiteral("Merge this pull request on GitHub"));
    EXPECT_TRUE(pane->mergeButton()->isEnabled());
    // The conversation is the tab shown when none has been chosen.
    EXPECT_EQ(pane->shownContent(), pane->conversation());

    pane->tabButton(PullRequestDetailTab::files)->click();
    EXPECT_EQ(pane->shownContent(), pane->files());
    EXPECT_EQ(pane->files()->files().size(), 2);
    pane->tabButton(PullRequestDetailTab::checks)->click();
    EXPECT_EQ(pane->shownContent(), pane->checks());
    // The summary is dereferenced without a check of its own, which holds because the wait above
    // saw the badge get its state.
    EXPECT_EQ(pane->checks()->summary()->checks().size(), 3);
    // The summary is also the list's, under the pull request's id.
    EXPECT_TRUE(prs().pullRequestChecks->contains(QStringLiteral("gh-42")));
}

TEST_F(DetailPaneTest, TheDetailShowsWithoutWaitingForItsChecks)
{
    routePull42();
    // The semaphore starts at zero, so the check-runs reply stays blocked until the test releases
    // it.
    QSemaphore checksGate;
    // This has to come after routePull42(), whose ready reply for the same path it replaces.
    server.route("GET " + api() + "/commits/" + detailPaneHead.toUtf8() + "/check-runs?per_page=100",
                 [&](const ReceivedRequest &) {
                     checksGate.acquire();
                     return CannedResponse::json(detailPaneChecks);
                 });
    const auto pane = makePane();
    // EXPECT is used here and not ASSERT, because an early return would skip the release below and
    // leave the handler waiting in acquire().
    EXPECT_TRUE(loadEnds(*pane));
    EXPECT_EQ(pane->tabTitle(PullRequestDetailTab::conversation), QStringLiteral("Conversation (5)"));
    EXPECT_EQ(pane->tabTitle(PullRequestDetailTab::files), QStringLiteral("Files (2)"));
    checksGate.release();
    // The checks label catches up without another reload once the late reply is in.
    EXPECT_TRUE(eventually([&] { return pane->tabTitle(PullRequestDetailTab::checks) == QStringLiteral("Checks (3)"); }));
}

TEST_F(DetailPaneTest, ThePillAndTheMergeButtonFollowTheState)
{
    const ViewColors colors = ViewColors::from(QPalette());
    struct Case {
        const char *state;
        bool draft;
        QString text;
        QColor tint;
        bool mergeable;
    };
    // The state is matched without regard to case, and "opened" counts as open while keeping its
    // own word. For an open pull request the draft flag changes the pill's text and tint but not
    // whether it can be merged, as isMergeable() sees the state alone.
    const Case cases[] = {
        {"open", false, QStringLiteral("OPEN"), colors.green, true},
        {"OPEN", false, QStringLiteral("OPEN"), colors.green, true},
        {"opened", false, QStringLiteral("OPENED"), colors.green, true},
        {"oPeN", true, QStringLiteral("DRAFT"), colors.secondaryText, true},
        {"closed", false, QStringLiteral("CLOSED"), colors.red, false},
        {"merged", false, QStringLiteral("MERGED"), colors.purple, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        const PullRequestDetailPane::StatePill pill =
            PullRequestDetailPane::statePill(QString::fromUtf8(c.state), c.draft, colors);
        EXPECT_EQ(pill.text, c.text);
        EXPECT_EQ(pill.tint, c.tint);
        EXPECT_EQ(PullRequestDetailPane::isMergeable(QString::fromUtf8(c.state)), c.mergeable);
    }
    // Listed as ready, the loaded detail says draft: the pill follows the detail.
    QByteArray pull = hostingFixture(QStringLiteral("github/pull-42.json"), server.baseURL());
    // The replacement works on the exact text, space included. A fixture written with other
    // spacing would stay unchanged, and the DRAFT expectation at the end would fail.
    pull.replace(R"("draft": false)", R"("draft": true)");
    routePull42(pull);
    // The listed state is made to disagree with the detail, so the change from MERGED to DRAFT can
    // have come from nothing but the loaded reply.
    PullRequestItem merged = listed42();
    merged.state = QStringLiteral("merged");
    const auto pane = makePane(merged);
    // Read before the load is awaited, when the listed item is all the pane has to go by.
    EXPECT_EQ(pane->pill()->text(), QStringLiteral("MERGED"));
    EXPECT_FALSE(pane->mergeButton()->isEnabled());
    ASSERT_TRUE(loadEnds(*pane));
    EXPECT_EQ(pane->pill()->text(), QStringLiteral("DRAFT"));
}

TEST_F(DetailPaneTest, OpenInBrowserIsOfferedOnlyForWebLinks)
{
    struct Case {
        const char *url;
        bool offered;
    };
    const Case cases[] = {
        {"ssh://github.example/octo/app/pull/42", false}, {"file:///etc/passwd", false}, {"https:///pull/42", false},
        {"", false}, {"HTTPS://github.example/octo/app/pull/42", true},
    };
    BrowserRecorder browser;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        PullRequestItem item = listed42();
        item.url = QString::fromUtf8(c.url);
        const auto pane = makePane(item);
        // A link that is not offered means that there is no button at all, so the pointer is null.
        // It is decided from the listed item, without waiting for a load.
        ASSERT_EQ(pane->browserButton() != nullptr, c.offered);
        if (pane->browserButton())
            pane->browserButton()->click();
    }
    // One recorder covers all five cases, so this also proves that the four refused links opened
    // nothing. QUrl has lower-cased the scheme.
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://github.example/octo/app/pull/42"))});
}

TEST_F(DetailPaneTest, AFailedFirstLoadShowsItsErrorUnderTheListedHeader)
{
    // Without a detected remote there is nowhere to load from, which makes the first load fail
    // with a message known in advance.
    prs().detectedRemote = std::nullopt;
    PullRequestItem item = listed42();
    item.provider = gitlab;
    const auto pane = makePane(item);
    ASSERT_TRUE(loadEnds(*pane));
    EXPECT_EQ(pane->shownContent(), pane->failurePlaceholder());
    EXPECT_EQ(pane->failurePlaceholder()->text(), PullRequestsState::noRemoteMessage);
    pane->tabButton(PullRequestDetailTab::files)->click();
    // With no detail to show, changing the tab leaves the error in place and does not uncover an
    // empty files tab.
    EXPECT_EQ(pane->shownContent(), pane->failurePlaceholder());
    EXPECT_FALSE(pane->statistics()->isVisible());
    // The name in the tooltip follows the item's provider, which works although no remote was
    // detected.
    EXPECT_EQ(pane->mergeButton()->toolTip(), QStringLiteral("Merge this pull request on GitLab"));
    pane->resize(720, 420);
    EXPECT_EQ(saveScreens(*pane, QStringLiteral("pull-request-detail-failed"), pane->size()).size(), 2);
}

TEST_F(DetailPaneTest, AFailedReloadKeepsTheDetailShownAndANewerLoadReplacesAnOlderOne)
{
    routePull42();
    const auto pane = makePane();
    ASSERT_TRUE(loadEnds(*pane));
    // The failing reload below needs an earlier detail that it could wrongly throw away.
    ASSERT_TRUE(pane->detail().has_value());
    pane->setTab(PullRequestDetailTab::files);

    // Replacing this one route is enough to make the whole load fail, although the other parts
    // would still answer.
    server.route("GET " + api() + "/pulls/42", CannedResponse::json(R"({"message":"Server Error"})", 500));
    pane->reload();
    EXPECT_TRUE(pane->isLoading());
    EXPECT_EQ(pane->shownContent(), pane->files());
    ASSERT_TRUE(loadEnds(*pane));
    // After a failed reload the error and the old detail exist side by side, and the tabs go on
    // showing the detail.
    EXPECT_TRUE(pane->loadError().has_value());
    EXPECT_TRUE(pane->detail().has_value());
    EXPECT_EQ(pane->shownContent(), pane->files());

    // The first of two loads is held; the second lands; the first, cancelled, changes nothing.
    HeldReply held;
    // The held reply is itself an error, so if the replaced load still had a say, it would show up
    // in loadError().
    server.route("GET " + api() + "/pulls/42", held.holding(CannedResponse::json(R"({"message":"late"})", 500)));
    pane->reload();
    // The first request must have reached the server before the routes change, or it could be
    // answered by the good reply and nothing would be held.
    ASSERT_TRUE(eventually([&] { return held.waiting() == 1; }));
    routePull42();
    pane->reload();
    ASSERT_TRUE(loadEnds(*pane));
    held.release();
    ASSERT_TRUE(eventually([&] { return held.waiting() == 0; }));
    // This proves two things: the late 500 was ignored, and the successful load cleared the error
    // that the earlier failed reload had left.
    EXPECT_FALSE(pane->loadError().has_value());
    EXPECT_FALSE(pane->isLoading());
}

TEST_F(DetailPaneTest, MergingReloadsOnlyWhenTheSheetMerged)
{
    routePull42();
    const auto pane = makePane();
    ASSERT_TRUE(loadEnds(*pane));
    QSignalSpy asked(pane.get(), &PullRequestDetailPane::mergeRequested);
    // The pane does not merge by itself. It emits a signal and is told the result through
    // mergeFinished().
    pane->mergeButton()->click();
    ASSERT_EQ(asked.count(), 1);
    // A sheet closed without merging changed nothing on the server, so the request count must stay
    // at the 1 of the first load.
    pane->mergeFinished(false);
    EXPECT_FALSE(pane->isLoading());
    EXPECT_EQ(detailRequests(), 1);
    pane->mergeFinished(true);
    ASSERT_TRUE(loadEnds(*pane));
    EXPECT_EQ(detailRequests(), 2);
}

TEST_F(DetailPaneTest, CheckoutFetchesTheHeadIntoALocalBranchThroughTheActionPath)
{
    TestRepository remote = repository.addBareRemote();
    // The starting branch is read and not assumed, because its name can depend on the git
    // configuration.
    const QString original = repository.currentBranch();
    repository.createBranch(QStringLiteral("tabs"));
    repository.checkout(QStringLiteral("tabs"));
    const QString head = repository.commitFile(QStringLiteral("tabs.c"), "\t\n", QStringLiteral("tabs"));
    // The commit is pushed to refs/pull/42/head, the ref under which GitHub publishes the head of
    // a pull request, and not to a branch on the remote.
    repository.git({QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("tabs:refs/pull/42/head")});
    // Going back to the first branch matters: otherwise the working tree would already be at the
    // expected commit and the last check would prove nothing.
    repository.checkout(original);
    routePull42();
    const auto pane = makePane();
    // The click does not wait for the load, so a checkout has to work from the listed item.
    pane->checkoutButton()->click();
    EXPECT_EQ(actionOutcome(*state, QStringLiteral("Checkout PR #42")), QStringLiteral("Checkout PR #42 succeeded"));
    // The local branch is named after the number, not after the source branch, so the existing
    // local branch "tabs" is left alone.
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("pr/42"));
    EXPECT_EQ(repository.headOid(), head);
}

TEST_F(DetailPaneTest, ThePaneOnScreenInEachTabWithALongTitle)
{
    routePull42();
    PullRequestItem item = listed42();
    item.title = QStringLiteral("Teach the parser about tabs, and about every other kind of white space that "
                                "editors put into source files without asking");
    item.sourceBranch = QStringLiteral("feature/a-branch-name-long-enough-to-need-eliding-in-the-header");
    item.author = QStringLiteral("mona-the-octocat-with-a-handle-long-enough-to-elide");
    const auto pane = makePane(item);
    // The narrowest detail side the workspace gives still holds the header.
    EXPECT_LE(pane->minimumSizeHint().width(), 380);
    ASSERT_TRUE(loadEnds(*pane));
    // Each tab is saved at two sizes under its own name, such as "pull-request-detail-files", and
    // must lay out without faults at both.
    for (const PullRequestDetailTab tab : allPullRequestDetailTabs()) {
        pane->setTab(tab);
        for (const QSize size : {QSize(720, 640), QSize(460, 420)}) {
            pane->resize(size);
            const QString name = QStringLiteral("pull-request-detail-") + rawValue(tab).toLower();
            EXPECT_EQ(saveScreens(*pane, name, size).size(), 2);
            EXPECT_TRUE(layoutFaults(*pane).isEmpty()) << layoutFaults(*pane).join('\n').toStdString();
            // The long source branch gives way; the short target keeps its name.
            for (const ElidedLabel *label : pane->findChildren<ElidedLabel *>()) {
                // Labels are recognised by their full text, and shownText() is what is left after
                // eliding. If the two are equal, "main" was not cut.
                if (label->text() == item.targetBranch) {
                    EXPECT_EQ(label->shownText(), item.targetBranch) << size.width();
                }
            }
            // The totals take all the room the actions leave, and elide only past it.
            const ElidedLabel *totals = pane->statistics();
            // QRect::right() is left + width - 1, hence the extra 1, and 8 is the widest gap
            // allowed. Totals at left 100 with width 200 have right() 299, so the checkout button
            // may start at 308 at the latest.
            EXPECT_GE(totals->geometry().right() + 8 + 1, pane->checkoutButton()->geometry().left()) << size.width();
        }
        EXPECT_TRUE(unnamedControls(*pane).isEmpty()) << unnamedControls(*pane).join('\n').toStdString();
    }
}

TEST_F(DetailPaneTest, TheSwitcherReadsAsATabListAndTheHeaderTextsReadThemselves)
{
    routePull42();
    const auto pane = makePane();
    ASSERT_TRUE(loadEnds(*pane));
    SegmentButton *conversation = pane->tabButton(PullRequestDetailTab::conversation);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(conversation->parentWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    QStringList tabs;
    // Name, order and selection are folded into one list, with " *" after a selected tab, so a
    // single comparison also shows that exactly one tab is selected.
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *tab = list->child(i);
        EXPECT_EQ(tab->role(), QAccessible::PageTab) << i;
        tabs.append(tab->text(QAccessible::Name) + (tab->state().selected ? QStringLiteral(" *") : QString()));
    }
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Conversation (5) *"), QStringLiteral("Files (2)"),
                                 QStringLiteral("Checks (3)")}));
    // A reader's press selects the tab.
    QAccessibleInterface *files = QAccessible::queryAccessibleInterface(pane->tabButton(PullRequestDetailTab::files));
    ASSERT_NE(files->actionInterface(), nullptr);
    // The press goes through the accessibility interface, the way a screen reader sends it, so it
    // tests a different route from click().
    files->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pane->tab(), PullRequestDetailTab::files);
    EXPECT_TRUE(files->state().selected);

    // The focus mark shows on the chosen tab as on the others, in both appearances.
    for (const ScreenAppearance appearance : {ScreenAppearance::light, ScreenAppearance::dark}) {
        applyScreenAppearance(appearance);
        // Files was selected by the press above and Conversation was not, so the pair covers a
        // chosen and an unchosen tab.
        for (SegmentButton *tab : {pane->tabButton(PullRequestDetailTab::files), conversation}) {
            // Focus is moved off the tab first, so that the plain picture has no focus mark to
            // begin with.
            pane->setFocus();
            QApplication::processEvents();
            const QImage plain = tab->grab().toImage();
            // The tab reason matters because a style may draw its focus mark for keyboard focus
            // alone.
            tab->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(tab->hasFocus());
            EXPECT_NE(tab->grab().toImage(), plain) << tab->text().toStdString();
        }
    }
    // The appearance is not tied to this pane, so it is set back before the rest of the test and
    // for the tests that follow.
    applyScreenAppearance(ScreenAppearance::light);

    // Title, state, author and branches each read their own text.
    const auto nameOf = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };
    const auto roleOf = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget)->role(); };
    const auto *title = pane->findChild<SelectableLabel *>();
    ASSERT_NE(title, nullptr);
    QStringList texts;
    // Direct children alone are taken, which keeps labels nested deeper in the header out of the
    // list. The order of the result is the order in which the labels were added to their parent.
    for (ElidedLabel *label : title->parentWidget()->findChildren<ElidedLabel *>(Qt::FindDirectChildrenOnly)) {
        // The statistics label may share this parent but is not one of the texts compared here.
        if (label == pane->statistics())
            continue;
        EXPECT_EQ(roleOf(label), QAccessible::StaticText) << label->text().toStdString();
        texts.append(nameOf(label));
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("mona wants to merge"), QStringLiteral("tabs"), QStringLiteral("main")}));
    EXPECT_EQ(roleOf(pane->pill()), QAccessible::StaticText);
    EXPECT_EQ(nameOf(pane->pill()), QStringLiteral("OPEN"));
    // The title was found as a pointer to const, while the accessibility query needs a plain
    // QWidget pointer. Nothing is changed through it.
    EXPECT_EQ(nameOf(const_cast<SelectableLabel *>(title)), QStringLiteral("Teach the parser about tabs"));
}

} // namespace
} // namespace brindlemoor
