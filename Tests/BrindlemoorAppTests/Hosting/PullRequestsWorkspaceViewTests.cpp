// The pull-request workspace over the window's state, with the hosting client talking to a loopback
// server that replays GitHub's and Bitbucket's replies and tokens in the test session's keyring: the
// spinner, error and empty placeholders, pages and the load-more row, the selection across reloads,
// the token editor of a host with a port, the row menu with safe and unsafe links, checking a pull
// request out of a real remote, and the screen rendered at its default and minimum sizes.

#include "Hosting/PullRequestsWorkspaceView.h"
#include "Hosting/CreatePullRequestSheet.h"
#include "Hosting/MergePullRequestSheet.h"
#include "Hosting/PullRequestDetailPane.h"
#include "Hosting/PullRequestBadges.h"
#include "Hosting/PullRequestConversationTab.h"
#include "Hosting/PullRequestRow.h"
#include "MainWindow/WorkspaceScreens.h"
#include "State/PullRequests/PullRequestsTestSupport.h"
#include "State/Session/SessionState.h"
#include "Theme/SharedWidgets.h"

#include "Credentials/KeychainHelper.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

namespace brindlemoor {
namespace {

// The first page's target already carries a query, which is why the tests append "&page=2" to it.
// It also contains the "octo/app" that a test with another repository replaces.
const QByteArray workspaceGithubList = test::HostingReplayServer::listTarget(HostingProviderKind::github);

// The fixture shows the workspace in one of two ways. makeView builds it alone with a plain label
// as its detail, enough for tests of list, header and selection. shownWindowScreen builds it
// through buildWorkspaceScreen with the real detail pane and sheets, for tests that need the whole
// path. The helpers without a screen parameter look into `view`, so they work only after makeView.
class PullRequestsWorkspace : public test::PullRequestsTest {
protected:
    void makeView()
    {
        view = std::make_unique<PullRequestsWorkspaceView>(
            *state, [](const PullRequestItem &pr, QWidget *parent) {
                auto *pane = new QLabel(pr.title, parent);
                // detailText finds the label by this name, so both have to change together.
                pane->setObjectName(QStringLiteral("detailPane"));
                pane->setWordWrap(true);
                return pane;
            });
        view->resize(1100, 640);
        view->show();
        QApplication::processEvents();
    }
    // The screen as the window builds it (with its real detail pane), shown in `host`.
    PullRequestsWorkspaceView *shownWindowScreen(QWidget &host)
    {
        // The cast gives null if the builder returns another kind of screen. The helper then shows
        // nothing and leaves it to the caller to assert on the pointer.
        auto *screen = qobject_cast<PullRequestsWorkspaceView *>(
            buildWorkspaceScreen(HostedScreen::of(WorkspaceSection::Kind::pullRequests), *state, harness.confirmer, &host));
        if (screen) {
            host.resize(1100, 640);
            screen->resize(1100, 640);
            host.show();
        }
        return screen;
    }
    [[nodiscard]] bool shows(QWidget *page) const
    {
        // Pending events run first, so a page change that is still queued has happened before the
        // current page is compared.
        QApplication::processEvents();
        return view->findChild<QStackedWidget *>()->currentWidget() == page;
    }
    [[nodiscard]] QWidget *page(const char *name) const { return view->findChild<QWidget *>(QString::fromLatin1(name)); }
    [[nodiscard]] PullRequestPlaceholder *contentPlaceholder() const
    {
        // Null while the spinner or the list is the current page. A condition that may run during
        // a load therefore tests the pointer before it asks for the symbol or text.
        return qobject_cast<PullRequestPlaceholder *>(view->findChild<QStackedWidget *>()->currentWidget());
    }
    [[nodiscard]] QListView *list() const { return view->findChild<QListView *>(QStringLiteral("pullRequestList")); }
    [[nodiscard]] QString countText() const
    {
        auto *count = view->findChild<QLabel *>(QStringLiteral("pullRequestsCount"));
        // A hidden count reads as empty text, so an old number left in a hidden label does not
        // pass for a shown one.
        return count->isVisible() ? count->text() : QString();
    }
    [[nodiscard]] QPushButton *button(const char *name) const
    {
        return view->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    [[nodiscard]] QString detailText() const
    {
        auto *pane = view->findChild<QLabel *>(QStringLiteral("detailPane"));
        // Without a selection there may be no label at all, or only a hidden one, and both read as
        // empty text.
        return pane && pane->isVisible() ? pane->text() : QString();
    }
    void select(int row) const
    {
        list()->setCurrentIndex(list()->model()->index(row, 0));
        QApplication::processEvents();
    }
    [[nodiscard]] bool settled(const std::function<bool()> &condition) const
    {
        // Each round lets the events run before it asks the condition, because replies and the
        // view updates they cause arrive through the event loop. The result is false when the
        // condition does not come true in time, so callers assert on it.
        return test::eventually([&] {
            QApplication::processEvents();
            return condition();
        });
    }
    struct ShownDetail {
        PullRequestsWorkspaceView *screen = nullptr;
        QListView *rows = nullptr;
        // The screen owns the pane and may replace it, so the pointer is a guarded one that turns
        // null instead of dangling.
        QPointer<PullRequestDetailPane> pane;
    };
    // The window's screen active in `host` with `count` rows listed, and the loaded detail of `row`.
    void showDetail(QWidget &host, int count, int row, ShownDetail &shown)
    {
        // The result comes back through `shown` because the ASSERT macros need a function that
        // returns void. They leave only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        shown.screen = shownWindowScreen(host);
        ASSERT_TRUE(shown.screen);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        ASSERT_TRUE(loaded());
        shown.rows = shown.screen->findChild<QListView *>(QStringLiteral("pullRequestList"));
        ASSERT_TRUE(settled([&] { return shown.rows->model()->rowCount() == count; }));
        shown.rows->setCurrentIndex(shown.rows->model()->index(row, 0));
        ASSERT_TRUE(settled([&] {
            // The pane is looked up again in every round, since it comes into being only after the
            // selection has been handled.
            return (shown.pane = shown.screen->findChild<PullRequestDetailPane *>()) && shown.pane->isVisible();
        }));
        // The pane is visible before its content has arrived, so tests that press its buttons or
        // capture it need this second wait.
        ASSERT_TRUE(settled([&] { return !shown.pane->isLoading(); }));
    }

    // Declared in the derived fixture, the view is destroyed before the state of the base class
    // that it refers to.
    std::unique_ptr<PullRequestsWorkspaceView> view;
};

TEST_F(PullRequestsWorkspace, ContentFollowsTheFirstPageFurtherPagesAndReloads)
{
    // The held reply stops the load halfway, so the spinner can be observed without depending on
    // how fast the server answers.
    test::HeldReply held;
    server.route("GET " + workspaceGithubList, held.holding(test::githubPage({1, 2}, workspaceGithubList + "&page=2")));
    server.route("GET " + workspaceGithubList + "&page=2", test::githubPage({3}));
    makeView();
    // Before any load the list is empty and nothing is loading.
    EXPECT_EQ(contentPlaceholder()->text(), QStringLiteral("No open pull requests found."));
    prs().loadPullRequests();
    // Both conditions matter: the page shows that the view noticed the load, and the waiting
    // request shows that release has something to let through.
    ASSERT_TRUE(settled([&] { return shows(page("loadingPage")) && held.waiting() == 1; }));
    held.release();
    ASSERT_TRUE(settled([&] { return shows(page("pullRequestsSplit")); }));
    // The plus says that the first page named a following one. The model then has three rows, two
    // pull requests and the load-more row.
    EXPECT_EQ(countText(), QStringLiteral("2+ open"));
    EXPECT_EQ(list()->model()->rowCount(), 3);
    EXPECT_EQ(detailText(), QString());
    // With nothing selected the detail side of the split shows a placeholder of its own, apart
    // from the one that takes the place of the whole list.
    EXPECT_TRUE(page("pullRequestsSplit")->findChild<PullRequestPlaceholder *>()->isVisible());

    select(1);
    EXPECT_EQ(view->selectedPRID(), QStringLiteral("gh-2"));
    EXPECT_EQ(detailText(), QStringLiteral("Change 2"));
    // The load-more row takes no selection, and Return on it loads the next page as its button does.
    select(2);
    EXPECT_EQ(view->selectedPRID(), QStringLiteral("gh-2"));
    ASSERT_TRUE(button("loadMoreButton"));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Return);
    // The last page names no further one, so the plus goes away. The row count is 3 as before, but
    // now the third row is a pull request, which is why the missing button is checked too.
    ASSERT_TRUE(settled([&] { return countText() == QStringLiteral("3 open"); }));
    EXPECT_EQ(list()->model()->rowCount(), 3);
    EXPECT_FALSE(button("loadMoreButton"));
    EXPECT_EQ(view->selectedPRID(), QStringLiteral("gh-2"));
    EXPECT_EQ(detailText(), QStringLiteral("Change 2"));

    // A reload of a shown list keeps it on screen until the new page replaces it; gh-2 is gone then.
    server.route("GET " + workspaceGithubList, held.holding(test::githubPage({1, 3})));
    QTest::keyClick(list(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(settled([&] { return held.waiting() == 1; }));
    // Only a load with nothing on screen shows the spinner page. With rows shown the small busy
    // sign in the header has to do, so the user keeps the list while waiting.
    EXPECT_TRUE(shows(page("pullRequestsSplit")));
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("reloadBusy"))->isVisible());
    held.release();
    ASSERT_TRUE(settled([&] { return countText() == QStringLiteral("2 open"); }));
    // The selection is kept by id, not by row. Row 1 still exists after the reload but is gh-3
    // now, so the selection must be dropped instead of passing to it.
    EXPECT_EQ(view->selectedPRID(), std::nullopt);
    EXPECT_EQ(detailText(), QString());
    EXPECT_TRUE(list()->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("reloadBusy"))->isVisible());
}

// The load-more row keeps one cell as further pages arrive above it, its button and busy indicator
// taking turns: a cell made for each page would give its button a palette of its own, and the style
// would keep another picture of the button for every page.
TEST_F(PullRequestsWorkspace, TheLoadMoreRowKeepsOneCellAcrossPages)
{
    // One held reply for each further page lets the busy sign be seen during both loads.
    test::HeldReply second;
    test::HeldReply third;
    server.route("GET " + workspaceGithubList, test::githubPage({1, 2}, workspaceGithubList + "&page=2"));
    server.route("GET " + workspaceGithubList + "&page=2",
                 second.holding(test::githubPage({3, 4}, workspaceGithubList + "&page=3")));
    server.route("GET " + workspaceGithubList + "&page=3", third.holding(test::githubPage({5})));
    makeView();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(settled([&] { return list()->model()->rowCount() == 3 && button("loadMoreButton"); }));
    // Guarded pointers turn null when their widget is deleted, so a cell that was thrown away and
    // built anew is noticed even if the new one looks the same.
    const QPointer<QPushButton> loadMore = button("loadMoreButton");
    const QPointer<QWidget> cell = list()->indexWidget(list()->model()->index(2, 0));
    ASSERT_TRUE(cell);
    // The cell is tested first because this also runs while the last page takes it away.
    const auto busyShown = [&] {
        const auto *busy = cell ? cell->findChild<QWidget *>(QStringLiteral("loadingMoreIndicator")) : nullptr;
        return busy && busy->isVisible();
    };
    for (test::HeldReply *held : {&second, &third}) {
        QTest::mouseClick(loadMore, Qt::LeftButton);
        ASSERT_TRUE(settled([&] { return held->waiting() == 1 && busyShown(); }));
        // While the page is loading the model has the same rows as before, so the last one is
        // still the load-more row, and its cell has to be the one from the start.
        EXPECT_EQ(list()->indexWidget(list()->model()->index(list()->model()->rowCount() - 1, 0)), cell);
        EXPECT_FALSE(loadMore->isVisible());
        held->release();
        // Page 3 names no following page, so after it there is no button to come back. The end of
        // the row is checked after the loop.
        if (held == &third)
            break;
        // Four pull requests and the load-more row make five rows, which puts the cell at index 4,
        // two rows further down than before.
        ASSERT_TRUE(settled([&] { return list()->model()->rowCount() == 5 && !busyShown(); }));
        EXPECT_EQ(list()->indexWidget(list()->model()->index(4, 0)), cell);
        ASSERT_TRUE(loadMore);
        EXPECT_TRUE(loadMore->isVisible());
        EXPECT_EQ(test::saveScreens(*view, QStringLiteral("pull-requests-load-more"), QSize(1100, 640)).size(), 2);
    }
    // The last page takes the row away, and its cell with it.
    ASSERT_TRUE(settled([&] { return countText() == QStringLiteral("5 open") && !cell; }));
    // Again five rows, but this time all are pull requests. The count alone would not tell the
    // difference, so the wait above asks for the header text and the deleted cell.
    EXPECT_EQ(list()->model()->rowCount(), 5);
}

TEST_F(PullRequestsWorkspace, FailuresAndAMissingRemoteShowTheirPlaceholders)
{
    server.route("GET " + workspaceGithubList,
                 test::CannedResponse::json(R"({"message":"Bad credentials"})", 401));
    makeView();
    ASSERT_TRUE(loaded());
    // The pointer is tested first because the spinner page, which is no placeholder, may still be
    // the current one.
    ASSERT_TRUE(settled([&] { return contentPlaceholder() && contentPlaceholder()->symbol() == QStringLiteral("network"); }));
    EXPECT_EQ(contentPlaceholder()->text(), prs().prErrorMessage.get());
    EXPECT_TRUE(contentPlaceholder()->text().contains(QStringLiteral("Bad credentials")));
    EXPECT_EQ(countText(), QString());

    // The editor row, open while a remote was known, hides with the remote, as do the buttons.
    view->toggleTokenEditor();
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("tokenEditorRow"))->isVisible());
    // Clearing the remote and loading again leads to the state without a known host, where the
    // header has nothing to name and its buttons nothing to act on.
    prs().detectedRemote = std::nullopt;
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(settled([&] { return contentPlaceholder()->text() == PullRequestsState::noRemoteMessage; }));
    EXPECT_EQ(contentPlaceholder()->symbol(), QStringLiteral("network"));
    EXPECT_EQ(view->findChild<ElidedLabel *>(QStringLiteral("pullRequestsTitle"))->text(),
              QStringLiteral("Pull Requests (GitHub · GitLab · Bitbucket · Forgejo)"));
    EXPECT_FALSE(view->findChild<QLabel *>(QStringLiteral("titleIcon"))->isVisible());
    EXPECT_FALSE(button("reloadButton")->isVisible());
    EXPECT_FALSE(button("newPullRequestButton")->isVisible());
    EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("tokenEditorRow"))->isVisible());
    // Whether the user wants the editor is kept apart from whether it can be shown. The row hides
    // for lack of a remote, but the wish remains.
    EXPECT_TRUE(view->isTokenEditorWanted());
}

TEST_F(PullRequestsWorkspace, ARateLimitedFirstPageShowsTheProvidersWordsAndARateLimitedFurtherPageKeepsTheList)
{
    test::CannedResponse limited =
        test::CannedResponse::json(R"({"message":"API rate limit exceeded for 127.0.0.1."})", 403);
    // A 403 alone can also mean missing rights. The header with no requests remaining marks this
    // reply as a rate limit.
    limited.headers.append({QByteArrayLiteral("X-RateLimit-Remaining"), QByteArrayLiteral("0")});
    server.route("GET " + workspaceGithubList, limited);
    makeView();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(settled([&] { return contentPlaceholder() && contentPlaceholder()->symbol() == QStringLiteral("network"); }));
    EXPECT_TRUE(contentPlaceholder()->text().contains(QStringLiteral("API rate limit exceeded")))
        << contentPlaceholder()->text().toStdString();

    // The first page now succeeds and only the second one is limited, so the same failure meets a
    // list that is already on screen.
    server.route("GET " + workspaceGithubList, test::githubPage({1, 2}, workspaceGithubList + "&page=2"));
    server.route("GET " + workspaceGithubList + "&page=2", limited);
    QTest::mouseClick(button("reloadButton"), Qt::LeftButton);
    ASSERT_TRUE(settled([&] { return shows(page("pullRequestsSplit")) && list()->model()->rowCount() == 3; }));
    ASSERT_TRUE(button("loadMoreButton"));
    QTest::mouseClick(button("loadMoreButton"), Qt::LeftButton);
    // The failure of a further page goes to the window's last error and not to the placeholder,
    // which would cover the rows that did load.
    ASSERT_TRUE(settled([&] { return state->lastError->has_value(); }));
    EXPECT_TRUE(state->lastError->value_or(QString()).contains(QStringLiteral("API rate limit exceeded")));
    EXPECT_TRUE(shows(page("pullRequestsSplit")));
    // The plus remains, so the pages still to come are not forgotten after the failure and can be
    // asked for again.
    EXPECT_EQ(countText(), QStringLiteral("2+ open"));
}

TEST_F(PullRequestsWorkspace, TokenEditorReadsAndSavesUnderTheHostWithItsPort)
{
    // The replay server listens on a port of its own, and the token is stored under host and port
    // together. With the host alone as the key, the token saved here would not be found.
    const QString key = server.remote(HostingProviderKind::github).hostWithPort();
    ASSERT_TRUE(key.contains(QLatin1Char(':')));
    saveToken(key, QStringLiteral("saved-before"));
    server.route("GET " + workspaceGithubList, test::githubPage({1}));
    makeView();
    EXPECT_EQ(view->findChild<ElidedLabel *>(QStringLiteral("pullRequestsTitle"))->text(), QStringLiteral("GitHub · octo/app"));
    button("accessTokenButton")->click();
    auto *field = view->findChild<QLineEdit *>(QStringLiteral("tokenField"));
    // The field is filled after the row opens, once the token has been read, so the text has to be
    // waited for.
    ASSERT_TRUE(settled([&] { return field->text() == QStringLiteral("saved-before"); }));
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Personal Access Token for ") + key +
                                            QStringLiteral(" (stored in the keyring)"));
    EXPECT_TRUE(field->hasFocus());
    // In a button text "&&" stands for one visible ampersand, while a single one would mark a
    // shortcut key.
    EXPECT_EQ(button("saveTokenButton")->text(), QStringLiteral("Save && Reload"));

    // Closing keeps the text; saving trims it, closes the row, empties the field and reloads with it.
    button("accessTokenButton")->click();
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("saved-before"));
    button("accessTokenButton")->click();
    ASSERT_TRUE(settled([&] { return field->isVisible(); }));
    // Spaces in front and a line break behind, as a pasted token may have them. Neither may reach
    // the keyring or the request header.
    field->setText(QStringLiteral("  fresh-token\n"));
    button("saveTokenButton")->click();
    // The count of one also shows that opening and closing the editor sent no request, since this
    // test starts no load before the save.
    ASSERT_TRUE(settled([&] { return !field->isVisible() && requestsTo("GET " + workspaceGithubList) == 1; }));
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(view->isTokenEditorWanted());
    EXPECT_EQ(KeychainHelper::readToken(key), QStringLiteral("fresh-token"));
    ASSERT_TRUE(settled([&] { return !prs().isLoadingPRs.get(); }));
    EXPECT_EQ(server.onlyRequest("GET " + workspaceGithubList).header("Authorization"), "Bearer fresh-token");

    // Only white space removes the saved token, and the reload goes without one.
    button("accessTokenButton")->click();
    ASSERT_TRUE(settled([&] { return field->text() == QStringLiteral("fresh-token"); }));
    field->setText(QStringLiteral(" \t "));
    QTest::mouseClick(button("saveTokenButton"), Qt::LeftButton);
    ASSERT_TRUE(settled([&] { return requestsTo("GET " + workspaceGithubList) == 2 && !prs().isLoadingPRs.get(); }));
    EXPECT_EQ(KeychainHelper::readToken(key), std::nullopt);
    // A request without the header and one with an empty header both count as going without a
    // token.
    EXPECT_EQ(server.requests().back().header("Authorization").value_or(QByteArray()), QByteArray());

    // The placeholder depends only on the remote, so the Bitbucket wording can be checked without
    // a view for that host.
    const DetectedHostingRemote bitbucketRemote = server.remote(HostingProviderKind::bitbucket);
    EXPECT_EQ(PullRequestsWorkspaceView::tokenPlaceholder(bitbucketRemote),
              QStringLiteral("Access token or username:app-password for ") + bitbucketRemote.hostWithPort() +
                  QStringLiteral(" (stored in the keyring)"));
}

TEST_F(PullRequestsWorkspace, RowMenuOffersLinksOnlyForSafeWebAddresses)
{
    makeView();
    PullRequestItem safe;
    safe.id = QStringLiteral("gh-5");
    safe.number = 5;
    safe.url = QStringLiteral("https://github.example/octo/app/pull/5");
    QSignalSpy opened(view.get(), &PullRequestsWorkspaceView::openURLRequested);
    // The menu has the view as its parent, but deleting it earlier is allowed in Qt and takes it
    // out of the parent's children, so the unique pointer may own it for the length of the test.
    std::unique_ptr<QMenu> menu(view->makeRowMenu(safe, view.get()));
    QStringList titles;
    for (const QAction *action : menu->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Checkout #5"), QStringLiteral("Open in Browser"), QStringLiteral("Copy Link")}));
    // The actions are addressed by their place in the list checked above: 0 checks out, 1 opens
    // the browser and 2 copies. The view only emits the request to open, so no browser starts
    // here.
    menu->actions().at(1)->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toUrl(), QUrl(safe.url));
    // A known text goes in first, so the comparison cannot succeed on something left in the
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    menu->actions().at(2)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), safe.url);

    // Each address fails in its own way: a scheme other than the web's, the right scheme without a
    // host, an empty text, or no address at all. Both link items go together, while the checkout
    // stays because it needs only the number.
    for (const char *url : {"javascript:alert(1)", "file:///etc/passwd", "https://", "", "not a url", "ftp://host/x"}) {
        PullRequestItem unsafe = safe;
        unsafe.url = QString::fromLatin1(url);
        std::unique_ptr<QMenu> only(view->makeRowMenu(unsafe, view.get()));
        ASSERT_EQ(only->actions().size(), 1) << url;
        EXPECT_EQ(only->actions().at(0)->text(), QStringLiteral("Checkout #5"));
    }
}

TEST_F(PullRequestsWorkspace, CheckoutFetchesThePullRequestHeadThroughTheActionPath)
{
    test::TestRepository remote = repository.addBareRemote(QStringLiteral("origin"));
    repository.commitFile(QStringLiteral("feature.txt"), "feature\n", QStringLiteral("feature work"));
    // The commit's hash is taken before the reset below, for comparison with HEAD after the
    // checkout.
    const QString head = repository.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
    // GitHub offers the head of each pull request under refs/pull/<number>/head, so this push
    // makes the bare remote look as if it had number 7.
    repository.git({QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("HEAD:refs/pull/7/head")});
    // The local branch goes back by one commit, so HEAD can equal the saved hash again only if the
    // checkout really moved to the pull request's head.
    repository.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("HEAD~1")});
    server.route("GET " + workspaceGithubList, test::githubPage({7}));
    makeView();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(settled([&] { return list()->model()->rowCount() == 1; }));

    // The menu key opens the current row's menu; its first item checks out.
    select(0);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Menu);
    QMenu *menu = nullptr;
    // The menu is found by its object name once it is open, and the keys below must not be sent
    // before it is visible.
    ASSERT_TRUE(settled([&] {
        menu = view->findChild<QMenu *>(QStringLiteral("pullRequestRowMenu"));
        return menu && menu->isVisible();
    }));
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(settled([&] { return state->statusMessage.get() == QStringLiteral("Checkout PR #7 succeeded"); }));
    // The checkout ends on a local branch named after the number, not on a detached HEAD.
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("pr/7"));
    EXPECT_EQ(repository.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed(), head);
    EXPECT_EQ(list()->model()->rowCount(), 1);

    // A number the remote does not know fails in the status line; the list stays.
    PullRequestItem missing = prs().pullRequests->first();
    // Only the number is changed in a copy of the listed item. No refs/pull/8/head was pushed to
    // the remote, so fetching it has to fail.
    missing.number = 8;
    view->checkout(missing);
    ASSERT_TRUE(settled([&] { return state->statusMessage.get() == QStringLiteral("Checkout PR #8 failed"); }));
    EXPECT_TRUE(state->lastError.get().has_value());
    EXPECT_EQ(list()->model()->rowCount(), 1);
}

TEST_F(PullRequestsWorkspace, CreatedPullRequestBecomesTheSelectionAndTheWindowHostsTheScreen)
{
    server.route("GET " + workspaceGithubList, test::githubPage({1, 2}));
    makeView();
    // The button only makes the view emit a request. Whoever hosts the view presents the sheet and
    // reports back through createSheetFinished, which the test calls itself below.
    QSignalSpy asked(view.get(), &PullRequestsWorkspaceView::createSheetRequested);
    button("newPullRequestButton")->click();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(button("newPullRequestButton")->toolTip(), QStringLiteral("Open a pull request for a branch of this repository"));
    ASSERT_TRUE(loaded());
    // No value means that the sheet was closed without creating anything, and the selection must
    // stay as it was.
    view->createSheetFinished(std::nullopt);
    EXPECT_EQ(view->selectedPRID(), std::nullopt);
    // A listed pull request plays the created one, so its row can be found by its id, gh-2, and
    // selected at row 1.
    PullRequestItem created = prs().pullRequests->at(1);
    view->createSheetFinished(created);
    ASSERT_TRUE(settled([&] { return detailText() == QStringLiteral("Change 2"); }));
    EXPECT_EQ(view->selectedPRID(), QStringLiteral("gh-2"));
    EXPECT_TRUE(list()->selectionModel()->isRowSelected(1, {}));

}

TEST_F(PullRequestsWorkspace, TheWindowsScreenShowsTheDetailAndPresentsTheCreateAndMergeSheets)
{
    server.route("GET " + workspaceGithubList, test::githubPage({1, 2}));
    // No reply is set up for this target. It serves to count merge requests, and the count has to
    // stay at zero.
    const QByteArray merge = "PUT " + test::HostingReplayServer::apiPath(HostingProviderKind::github) + "/pulls/2/merge";
    // The detail of #2, told by the recorded replies of another pull request.
    const QByteArray api = test::HostingReplayServer::apiPath(HostingProviderKind::github);
    server.routeFixture("GET " + api + "/pulls/2", QStringLiteral("github/pull-42.json"));
    server.routeFixture("GET " + api + "/issues/2/comments?per_page=100", QStringLiteral("github/issue-comments-2.json"));
    server.routeFixture("GET " + api + "/pulls/2/reviews?per_page=100", QStringLiteral("github/reviews.json"));
    server.routeFixture("GET " + api + "/pulls/2/files?per_page=100", QStringLiteral("github/files.json"));
    server.routeFixture("GET " + api + "/pulls/2/comments?per_page=100", QStringLiteral("github/review-comments-1.json"));
    QWidget host;
    auto *screen = shownWindowScreen(host);
    ASSERT_TRUE(screen);
    prs().loadPullRequests();
    auto *rows = screen->findChild<QListView *>(QStringLiteral("pullRequestList"));
    ASSERT_TRUE(settled([&] { return rows->model()->rowCount() == 2; }));
    rows->setCurrentIndex(rows->model()->index(1, 0));
    QPointer<PullRequestDetailPane> pane;
    ASSERT_TRUE(settled([&] { return (pane = screen->findChild<PullRequestDetailPane *>()) && pane->isVisible(); }));
    // The pane belongs to the pull request of the selected row, not to the number 42 in the
    // recorded replies.
    EXPECT_EQ(pane->pullRequest().id, QStringLiteral("gh-2"));
    // Ctrl+Shift+R reloads the list also while the focus is elsewhere in the window, as in the sidebar.
    auto *elsewhere = new QLineEdit(&host);
    // The parent is already on screen, and Qt does not show a child that is added later by itself.
    elsewhere->show();
    host.activateWindow();
    // The window has to be active before setFocus takes effect and before its shortcuts react to
    // keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    elsewhere->setFocus();
    // The list has been loaded once already, so the shortcut is judged by the requests that come
    // after this point.
    const int listed = requestsTo("GET " + workspaceGithubList);
    QTest::keyClick(elsewhere, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(settled([&] { return requestsTo("GET " + workspaceGithubList) == listed + 1 && !prs().isLoadingPRs; }));
    delete elsewhere;
    // The screen as the window shows it, the real detail beside the list, at its default and its
    // smallest size.
    ASSERT_TRUE(settled([&] { return !pane->isLoading(); }));
    // The second size takes the narrowest width the screen itself asks for, where faults of the
    // layout show first. Below, that width is held to 760 pixels at most.
    for (const QSize size : {QSize(1100, 640), QSize(screen->minimumSizeHint().width(), 480)}) {
        EXPECT_EQ(test::saveScreens(*screen, QStringLiteral("pull-requests-screen"), size).size(), 2);
        EXPECT_TRUE(test::layoutFaults(*screen).isEmpty()) << test::layoutFaults(*screen).join('\n').toStdString();
    }
    EXPECT_LE(screen->minimumSizeHint().width(), 760);
    EXPECT_TRUE(test::unnamedControls(*screen).isEmpty()) << test::unnamedControls(*screen).join('\n').toStdString();
    screen->resize(1100, 640);

    // The create sheet opens over the window and Escape closes it, leaving the selection alone.
    screen->findChild<QPushButton *>(QStringLiteral("newPullRequestButton"))->click();
    CreatePullRequestSheet *create = nullptr;
    ASSERT_TRUE(settled([&] { return (create = screen->findChild<CreatePullRequestSheet *>()) && create->isVisible(); }));
    EXPECT_EQ(create->windowModality(), Qt::WindowModal);
    QTest::keyClick(create, Qt::Key_Escape);
    ASSERT_TRUE(settled([&] {
        // Processing events does not delete objects that were passed to deleteLater, so their
        // deletion is delivered by hand. Without this the closed sheet would still be found among
        // the children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !screen->findChild<CreatePullRequestSheet *>();
    }));
    EXPECT_EQ(screen->selectedPRID(), QStringLiteral("gh-2"));

    // The pane's merge button presents the merge sheet: Escape ends it with nothing sent or reloaded,
    // a merge ends it and has the pane load the pull request again.
    ASSERT_TRUE(settled([&] { return !pane->isLoading(); }));
    // The lambda returns a value, which rules out the ASSERT macros inside it. It uses EXPECT and
    // returns a null pointer on failure, so each caller asserts on the result before using it.
    const auto presentMerge = [&] {
        pane->mergeButton()->click();
        QPointer<MergePullRequestSheet> sheet;
        EXPECT_TRUE(settled([&] { return (sheet = pane->findChild<MergePullRequestSheet *>()) && sheet->isVisible(); }));
        return sheet;
    };
    // The pointer is taken by reference, because the guarded pointer itself turns null when the
    // sheet is deleted, and that is what the wait looks for.
    const auto gone = [&](const QPointer<MergePullRequestSheet> &sheet) {
        return settled([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !sheet;
        });
    };
    QPointer<MergePullRequestSheet> sheet = presentMerge();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(gone(sheet));
    EXPECT_FALSE(pane->isLoading());
    EXPECT_EQ(requestsTo(merge), 0);
    sheet = presentMerge();
    ASSERT_TRUE(sheet);
    // The signal is emitted directly, so the test covers what the pane does after a merge without
    // sending one.
    emit sheet->merged();
    ASSERT_TRUE(gone(sheet));
    // The pane starts its reload on the merge and not on the closing of the sheet, since after
    // Escape it was not loading.
    EXPECT_TRUE(pane->isLoading());
}

TEST_F(PullRequestsWorkspace, TabLeavesTheListForTheDetailAndComesBackToIt)
{
    server.route("GET " + workspaceGithubList, test::githubPage({1, 2}));
    QWidget host;
    ShownDetail shown;
    ASSERT_NO_FATAL_FAILURE(showDetail(host, 2, 1, shown));
    QListView *rows = shown.rows;
    const QPointer<PullRequestDetailPane> pane = shown.pane;

    rows->setFocus(Qt::TabFocusReason);
    bool reachedPane = false;
    bool backAtList = false;
    // Sixty steps are the limit, so a focus that gets stuck in one widget ends the test with a
    // failure instead of an endless loop.
    for (int step = 0; step < 60 && !backAtList; ++step) {
        // Each Tab goes to the widget that has the focus at that moment, as a real key press
        // would. A null here means that the window has lost the focus.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        // Once set, this stays true. If the focus came back to the list without passing through
        // the pane, the loop would end with it still false and the first check below would fail.
        reachedPane = reachedPane || (now && pane->isAncestorOf(now));
        backAtList = now == rows;
    }
    EXPECT_TRUE(reachedPane) << "Tab leaves the list for the detail pane";
    EXPECT_TRUE(backAtList) << "and leaves the pane again, round to the list";
}

TEST_F(PullRequestsWorkspace, ScreenRendersLongRowsAtItsDefaultAndMinimumSizes)
{
    QByteArray pulls = test::githubPulls({1, 2, 3, 4821});
    // The title is replaced in the finished JSON text. "Change 4821" occurs for that pull request
    // alone, so the three short rows stay as they are.
    pulls.replace("Change 4821", "Replace the hand-written retry loop of the hosting transport with one shared policy "
                                 "that every provider uses, and say so in the changelog");
    DetectedHostingRemote remote = server.remote(HostingProviderKind::github);
    remote.owner = QStringLiteral("a-very-long-organisation-name-that-goes-on-and-on");
    remote.repo = QStringLiteral("and-a-repository-name-to-match-it");
    QByteArray target = workspaceGithubList;
    // The request path contains owner and repository, so the route has to carry the same long
    // names or the server would have no reply for the list.
    target.replace("octo/app", (remote.owner + QLatin1Char('/') + remote.repo).toUtf8());
    server.route("GET " + target, test::CannedResponse::json(pulls));
    // The remote is set before the view is made, so the header starts out with the long names.
    prs().detectedRemote = remote;
    makeView();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(settled([&] { return list()->model()->rowCount() == 4; }));
    select(3);
    view->toggleTokenEditor();
    EXPECT_TRUE(test::unnamedControls(*view).isEmpty()) << test::unnamedControls(*view).join('\n').toStdString();
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("pull-requests-workspace"), QSize(1100, 640)).size(), 2);
    EXPECT_TRUE(test::layoutFaults(*view).isEmpty()) << test::layoutFaults(*view).join('\n').toStdString();
    const QSize minimum(view->minimumSizeHint().width(), 420);
    // The long names must not widen the screen: the title gives way by being shortened, and the
    // minimum width stays within 760 pixels.
    EXPECT_LE(minimum.width(), 760);
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("pull-requests-workspace"), minimum).size(), 2);
    EXPECT_TRUE(test::layoutFaults(*view).isEmpty()) << test::layoutFaults(*view).join('\n').toStdString();
    // A difference between shown and full text proves that the title was really shortened at this
    // size, so the captures do show that case.
    EXPECT_NE(view->findChild<ElidedLabel *>(QStringLiteral("pullRequestsTitle"))->shownText(),
              view->findChild<ElidedLabel *>(QStringLiteral("pullRequestsTitle"))->text());
}

TEST_F(PullRequestsWorkspace, TheWindowsScreenShowsShortAuthorsARedComposerErrorAndTheFocusedTabs)
{
    const QByteArray api = test::HostingReplayServer::apiPath(HostingProviderKind::github);
    QJsonArray pulls;
    // Short logins are the ones most easily cut by a rounded text width. The titles count from the
    // same numbers: 42 minus 41 gives "part 1", and 44 gives "part 3".
    const std::pair<int, const char *> authors[] = {{42, "lin"}, {43, "al"}, {44, "q"}};
    for (const auto &[number, login] : authors) {
        pulls.append(QJsonObject{
            {QStringLiteral("number"), number},
            {QStringLiteral("state"), QStringLiteral("open")},
            {QStringLiteral("title"), QStringLiteral("Settings pages, part %1").arg(number - 41)},
            {QStringLiteral("html_url"), QStringLiteral("https://github.example/octo/app/pull/%1").arg(number)},
            {QStringLiteral("user"), QJsonObject{{QStringLiteral("login"), QString::fromLatin1(login)}}},
            {QStringLiteral("head"), QJsonObject{{QStringLiteral("ref"), QStringLiteral("wip/settings-pages")},
                                                {QStringLiteral("sha"), test::headOf(number)}}},
            {QStringLiteral("base"), QJsonObject{{QStringLiteral("ref"), QStringLiteral("main")}}},
        });
    }
    server.route("GET " + workspaceGithubList, test::CannedResponse::json(QJsonDocument(pulls).toJson(QJsonDocument::Compact)));
    // Only number 42 gets replies for its detail, because the test selects row 0 and opens no
    // other pull request.
    server.routeFixture("GET " + api + "/pulls/42", QStringLiteral("github/pull-42.json"));
    server.routeFixture("GET " + api + "/issues/42/comments?per_page=100", QStringLiteral("github/issue-comments-2.json"));
    server.routeFixture("GET " + api + "/pulls/42/reviews?per_page=100", QStringLiteral("github/reviews.json"));
    server.routeFixture("GET " + api + "/pulls/42/files?per_page=100", QStringLiteral("github/files.json"));
    server.routeFixture("GET " + api + "/pulls/42/comments?per_page=100", QStringLiteral("github/review-comments-1.json"));
    // A refused approval: the status 422 makes it a failure, and the message in the body is what
    // the composer has to show.
    server.route("POST " + api + "/pulls/42/reviews",
                 test::CannedResponse::json(R"({"message":"Can not approve your own pull request"})", 422));
    QWidget host;
    ShownDetail shown;
    ASSERT_NO_FATAL_FAILURE(showDetail(host, 3, 0, shown));
    PullRequestsWorkspaceView *screen = shown.screen;
    const QPointer<PullRequestDetailPane> pane = shown.pane;

    pane->conversation()->approveButton()->click();
    // The error appears only after the reply has come back, so the test waits for it before
    // reading the text.
    ASSERT_TRUE(settled([&] { return pane->conversation()->postError().has_value(); }));
    EXPECT_TRUE(pane->conversation()->postError()->contains(QStringLiteral("Can not approve your own pull request")));
    SegmentButton *tab = pane->tabButton(PullRequestDetailTab::conversation);
    // The tab takes the focus with the reason of a Tab key press, as it would from the keyboard,
    // so the capture shows the focused tab together with the composer's error.
    tab->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(tab->hasFocus());
    EXPECT_EQ(test::saveScreens(*screen, QStringLiteral("pull-requests-window"), QSize(1100, 640)).size(), 2);
}

} // namespace
} // namespace brindlemoor
