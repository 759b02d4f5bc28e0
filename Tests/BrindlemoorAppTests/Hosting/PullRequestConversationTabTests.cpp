// The conversation tab against a loopback provider: which review buttons each provider offers and
// when they are enabled, what a post sends (trimmed), a failed post keeping the draft, the Bitbucket
// request for changes without text, the reviewers' latest verdicts, and the tab on screen.

#include "Hosting/PullRequestConversationTab.h"

#include "Hosting/BrowserRecorder.h"
#include "Hosting/CommentCard.h"
#include "State/PullRequests/PullRequestsTestSupport.h"
#include "AccessibilityWalk.h"
#include "ScreenCapture.h"

#include <QImage>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace brindlemoor {
namespace {

using namespace test;

// The number ends up in request paths and status messages, so the default 7 has to agree with
// routes such as "/issues/7/comments" and texts such as "Commented on #7". It also makes the id,
// here "pr-7".
PullRequestItem conversationPull(HostingProviderKind provider, qint64 number = 7)
{
    PullRequestItem item;
    item.id = QStringLiteral("pr-") + QString::number(number);
    item.number = number;
    item.title = QStringLiteral("Read tabs as tabs");
    item.author = QStringLiteral("ada");
    item.state = QStringLiteral("open");
    item.provider = provider;
    item.headSHA = QStringLiteral("abc123");
    return item;
}

// The date is left unset, and without a body argument the review has an empty text, which matters
// where cards are counted.
PullRequestReview review(const char *id, const char *author, PullRequestReviewState state, const char *body = "")
{
    return PullRequestReview{QString::fromUtf8(id), QString::fromUtf8(author), state, QString::fromUtf8(body), std::nullopt};
}

// Hidden labels are included, since findChildren does not look at visibility. A test that needs a
// label to be on screen has to check that itself.
QStringList labelTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// Joins author and verdict, as in "bob:approved", so that one list comparison checks who is kept,
// with which verdict and in what order.
QStringList authorsOf(const QList<PullRequestReview> &reviews)
{
    QStringList authors;
    for (const PullRequestReview &kept : reviews)
        authors.append(kept.author + QLatin1Char(':') + rawValue(kept.state));
    return authors;
}

class ConversationTest : public PullRequestsTest {
protected:
    // The detected remote is pointed at the loopback server before the view exists, so what the
    // view posts for this provider arrives at the routes the test has set. The pull request and
    // the view get the same provider.
    std::unique_ptr<PullRequestConversationView> makeView(HostingProviderKind provider)
    {
        prs().detectedRemote = server.remote(provider);
        auto view = std::make_unique<PullRequestConversationView>(prs(), conversationPull(provider), provider);
        view->resize(560, 520);
        view->show();
        return view;
    }
    QByteArray api(HostingProviderKind provider) const { return HostingReplayServer::apiPath(provider); }
};

TEST_F(ConversationTest, EachProviderOffersItsReviewButtonsEnabledByTheDraft)
{
    // absent stands for a null button pointer, not for a hidden button.
    enum Shown { absent, disabled, enabled };
    struct Case {
        HostingProviderKind provider;
        const char *draft;
        Shown requestChanges, approve, comment;
    };
    // A draft of white space counts as empty: " \n " leaves Comment disabled everywhere. Approve
    // needs no text, Bitbucket also lets changes be requested without any, and GitLab has no such
    // button whatever the draft says.
    const Case cases[] = {
        {github, " \n ", disabled, enabled, disabled},
        {forgejo, " \n ", disabled, enabled, disabled},
        {bitbucket, " \n ", enabled, enabled, disabled},
        {gitlab, " \n ", absent, enabled, disabled},
        {github, " fix ", enabled, enabled, enabled},
        {gitlab, "ok", absent, enabled, enabled},
    };
    // The null test comes first because isEnabled() may not be called on an absent button.
    const auto shown = [](const QPushButton *button) {
        return !button ? absent : button->isEnabled() ? enabled : disabled;
    };
    // A new view for each case keeps the draft and button states of one provider from reaching the
    // next.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.provider).toStdString()) + " '" + c.draft + "'");
        const auto view = makeView(c.provider);
        view->editor()->setPlainText(QString::fromUtf8(c.draft));
        EXPECT_EQ(shown(view->requestChangesButton()), c.requestChanges);
        EXPECT_EQ(shown(view->approveButton()), c.approve);
        EXPECT_EQ(shown(view->commentButton()), c.comment);
    }
}

TEST_F(ConversationTest, ACommentIsSentTrimmedAndEmptiesTheComposer)
{
    server.route("POST " + api(github) + "/issues/7/comments", CannedResponse::json(R"({"id":1})", 201));
    const auto view = makeView(github);
    QSignalSpy posted(view.get(), &PullRequestConversationView::posted);
    // Qt gives keyboard focus and window shortcuts to the active window, so without activation the
    // key presses below could go nowhere and the test stops early.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->editor()->setFocus();
    // The two spaces on each side are there to be trimmed: 14 characters are typed and the 10 of
    // "Looks good" must arrive in the request body.
    QTest::keyClicks(view->editor(), QStringLiteral("  Looks good  "));
    // Ctrl+Return posts from anywhere in the tab, as the button's tooltip says: here from the
    // Approve button that Tab reached.
    view->approveButton()->setFocus();
    QTest::keyClick(view->approveButton(), Qt::Key_Return, Qt::ControlModifier);
    // Checked before any waiting, which shows that the key press itself puts the view into its
    // posting state and blocks a second post.
    EXPECT_TRUE(view->isPosting());
    EXPECT_FALSE(view->commentButton()->isEnabled());
    ASSERT_TRUE(eventually([&] { return posted.count() == 1; }));
    EXPECT_EQ(view->editor()->toPlainText(), QString());
    EXPECT_FALSE(view->isPosting());
    // Comparing the whole body also proves that no other field is sent along with the text.
    EXPECT_EQ(server.onlyRequest("POST " + api(github) + "/issues/7/comments").body, QByteArray(R"({"body":"Looks good"})"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Commented on #7"));
}

TEST_F(ConversationTest, AFailedPostKeepsTheDraftAndTheNextOneClearsTheError)
{
    HeldReply held;
    int answered = 0;
    // Requesting changes and approving go to the same path, so one route serves both posts and
    // tells them apart by count: the first gets the 422, later ones a reply that stays back until
    // held.release().
    server.route("POST " + api(github) + "/pulls/7/reviews", [&](const ReceivedRequest &request) {
        return ++answered == 1 ? CannedResponse::json(R"({"message":"Validation Failed"})", 422)
                               : held.holding(CannedResponse::json(R"({"id":2})"))(request);
    });
    const auto view = makeView(github);
    QSignalSpy posted(view.get(), &PullRequestConversationView::posted);
    view->editor()->setPlainText(QStringLiteral("Needs a test"));
    view->requestChangesButton()->click();
    // The wait is for the end of posting and not for the posted signal, because a failed post does
    // not emit it, as the count of 0 below confirms.
    ASSERT_TRUE(eventually([&] { return !view->isPosting(); }));
    // The lines below dereference the error, so its absence must end the test here.
    ASSERT_TRUE(view->postError().has_value());
    EXPECT_TRUE(view->postError()->contains(QStringLiteral("Validation Failed"))) << view->postError()->toStdString();
    EXPECT_TRUE(labelTexts(*view).contains(*view->postError()));
    EXPECT_EQ(view->editor()->toPlainText(), QStringLiteral("Needs a test"));
    EXPECT_EQ(posted.count(), 0);
    // The error line is drawn red in both appearances: its text pixels lean to red.
    const QLabel *errorLine = nullptr;
    // The search also returns hidden labels, hence the visibility test. The text must equal the
    // error exactly, so a label that merely contains it is not measured.
    for (const QLabel *label : view->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == *view->postError())
            errorLine = label;
    ASSERT_NE(errorLine, nullptr);
    const QStringList screens = saveScreens(*view, QStringLiteral("pull-request-conversation-error"), QSize(560, 520));
    ASSERT_EQ(screens.size(), 2);
    // The label's rectangle is moved into the view's coordinates because the loops below use it to
    // address pixels of the saved screen, which takes one image pixel per logical unit.
    const QRect area(errorLine->mapTo(view.get(), QPoint()), errorLine->size());
    for (const QString &screen : screens) {
        const QImage image = QImage(screen).convertToFormat(QImage::Format_RGB32);
        // The most common colour in the area is taken as the background, so the same measurement
        // works on light and dark screens without naming either background.
        const QColor ground = dominantColor(image, area);
        int ink = 0;
        int red = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Pixels close to the background, such as the faint edges of smoothed letters, say
                // little about the text colour and are not counted as ink.
                if (contrastRatio(pixel, ground) < 2.0)
                    continue;
                ++ink;
                // Red must lead both other channels by more than 60: (200, 100, 100) counts, while
                // (200, 150, 100) does not, since 200 is not above 210.
                if (pixel.red() > pixel.green() + 60 && pixel.red() > pixel.blue() + 60)
                    ++red;
            }
        }
        // The minimum amount of ink keeps a few stray pixels from deciding the result. After that
        // more than three quarters must be red: with 100 inked pixels at least 76.
        EXPECT_GT(ink, 20) << screen.toStdString();
        EXPECT_GT(red, ink * 3 / 4) << screen.toStdString();
    }

    // The old error goes away as soon as the next post starts, which is why it is checked before
    // the reply is awaited.
    view->approveButton()->click();
    EXPECT_FALSE(view->postError().has_value());
    // Once the server holds the request, the post is certain to be still running while the buttons
    // and the editor are checked.
    ASSERT_TRUE(eventually([&] { return held.waiting() == 1; }));
    // While it runs every button waits, and the editor stays editable.
    EXPECT_FALSE(view->approveButton()->isEnabled());
    EXPECT_FALSE(view->requestChangesButton()->isEnabled());
    EXPECT_FALSE(view->commentButton()->isEnabled());
    EXPECT_FALSE(view->editor()->isReadOnly());
    held.release();
    ASSERT_TRUE(eventually([&] { return posted.count() == 1; }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Approved #7"));
}

TEST_F(ConversationTest, ABitbucketRequestForChangesWithoutTextSendsOnlyTheVerdict)
{
    // This is the one route the test sets, so a separate comment request would have no prepared
    // reply and would also show up in the list of request lines below.
    server.route("POST " + api(bitbucket) + "/pullrequests/7/request-changes", CannedResponse::json(R"({})"));
    const auto view = makeView(bitbucket);
    QSignalSpy posted(view.get(), &PullRequestConversationView::posted);
    view->editor()->setPlainText(QStringLiteral("   "));
    view->requestChangesButton()->click();
    // Posting ends after a failure too, so this wait proves nothing alone. The missing error and
    // the single posted signal show that it went well.
    ASSERT_TRUE(eventually([&] { return !view->isPosting(); }));
    EXPECT_FALSE(view->postError().has_value()) << view->postError().value_or(QString()).toStdString();
    EXPECT_EQ(posted.count(), 1);
    // The full list of requests is compared, so a blank comment sent before or after the verdict
    // would fail the test.
    EXPECT_EQ(server.requestLines(), QList<QByteArray>{"POST " + api(bitbucket) + "/pullrequests/7/request-changes"});
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Requested changes on #7"));
}

TEST_F(ConversationTest, WithoutADetailTheConversationIsEmptyAndTheComposerStillPosts)
{
    // GitLab takes comments as notes on a merge request, so both the path and the number's place
    // in it differ from the GitHub tests.
    server.route("POST " + api(gitlab) + "/merge_requests/7/notes", CannedResponse::json(R"({"id":1})", 201));
    const auto view = makeView(gitlab);
    // setDetail() has not been called, and not even a "No comments yet." text may appear, because
    // nothing is known about the comments at this point.
    EXPECT_TRUE(labelTexts(*view->content()).isEmpty());
    QSignalSpy posted(view.get(), &PullRequestConversationView::posted);
    view->editor()->setPlainText(QStringLiteral("hello"));
    view->commentButton()->click();
    ASSERT_TRUE(eventually([&] { return posted.count() == 1; }));
}

TEST(ConversationVerdictsTest, EachReviewerKeepsTheirLatestVerdictOrderedByCodePoints)
{
    using State = PullRequestReviewState;
    struct Case {
        const char *what;
        QList<PullRequestReview> reviews;
        QStringList expected;
    };
    // Approved, changesRequested and dismissed count as verdicts, while commented and pending
    // neither set nor replace one. Sorting is by code point: 'A' is 65, 'Z' is 90 and 'a' is 97,
    // so Zed comes before alice. Alice and alice stay two separate reviewers.
    const Case cases[] = {
        {"approval then change request",
         {review("1", "bob", State::approved), review("2", "bob", State::changesRequested)},
         {QStringLiteral("bob:changesRequested")}},
        {"change request then approval",
         {review("1", "bob", State::changesRequested), review("2", "bob", State::approved)},
         {QStringLiteral("bob:approved")}},
        {"a comment after an approval keeps the approval",
         {review("1", "bob", State::approved), review("2", "bob", State::commented, "nit")},
         {QStringLiteral("bob:approved")}},
        {"upper case before lower case",
         {review("1", "bob", State::approved), review("2", "carol", State::dismissed), review("3", "Alice", State::approved),
          review("4", "alice", State::approved), review("5", "Zed", State::changesRequested)},
         {QStringLiteral("Alice:approved"), QStringLiteral("Zed:changesRequested"), QStringLiteral("alice:approved"),
          QStringLiteral("bob:approved"), QStringLiteral("carol:dismissed")}},
        {"only comments and pending", {review("1", "a", State::commented), review("2", "b", State::pending)}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(authorsOf(PullRequestConversationView::latestVerdicts(c.reviews)), c.expected);
    }
    EXPECT_EQ(PullRequestConversationView::reviewCountLine(3), QStringLiteral("3 review comments, no approvals yet."));
    // A count of one takes the singular noun, which is why it is checked next to the plural.
    EXPECT_EQ(PullRequestConversationView::reviewCountLine(1), QStringLiteral("1 review comment, no approvals yet."));
}

TEST_F(ConversationTest, TheDetailShowsDescriptionReviewsAndCommentsAndRendersInBothAppearances)
{
    using State = PullRequestReviewState;
    const auto view = makeView(github);
    PullRequestDetail detail;
    detail.pullRequest = conversationPull(github);
    // A body of white space has to be treated like a missing description.
    detail.body = QStringLiteral("   \n ");
    // None of these is a verdict, yet all three enter the count in "3 review comments", the
    // pending one included. One of them has a text, hence the single card below.
    detail.reviews = {review("r1", "kit", State::commented, "Why this way?"), review("r2", "sam", State::pending),
                      review("r3", "lee", State::commented)};
    view->setDetail(detail);
    QStringList texts = labelTexts(*view->content());
    EXPECT_TRUE(texts.contains(QStringLiteral("No description provided.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("3 review comments, no approvals yet.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("No comments yet.")));
    // Only the review with text is a card, and a review's card has no location, link or date.
    const QList<CommentCard *> reviewCards = view->content()->findChildren<CommentCard *>();
    ASSERT_EQ(reviewCards.size(), 1);
    EXPECT_EQ(reviewCards[0]->linkButton(), nullptr);
    EXPECT_EQ(CommentCard::locationText(reviewCards[0]->comment()), QString());
    EXPECT_FALSE(reviewCards[0]->comment().createdAt.has_value());

    // The age is taken from the current time, because the label is relative. The seconds the test
    // itself takes do not turn 3 hours into 4.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    detail.body = QStringLiteral("# Tabs\n\nTabs were read as **spaces**; see `lexer.c`.");
    detail.reviews = {review("r1", "kit", State::approved, "Ship it"), review("r2", "Bea", State::changesRequested)};
    // The two comments are opposites: the first has a date and a web link but no location, the
    // second has a location and a link that must not be offered, but no date. The repeated
    // sentence makes a body that has to wrap.
    detail.comments = {
        PullRequestComment{QStringLiteral("c1"), QStringLiteral("ada"), QStringLiteral("A *long* thought. ").repeated(30),
                           earlier, QStringLiteral("https://x.example/c1"), std::nullopt, std::nullopt},
        PullRequestComment{QStringLiteral("c2"), QStringLiteral("kit"), QStringLiteral("Off by one?"), std::nullopt,
                           QStringLiteral("ssh://x.example/c2"),
                           QStringLiteral("src/a/very/long/path/that/needs/room/in/the/header/lexer.c"), 12},
    };
    // A second setDetail() on the same view must replace the first content, so the placeholder
    // texts and the old card may not be left over.
    view->setDetail(detail);
    texts = labelTexts(*view->content());
    EXPECT_FALSE(texts.contains(QStringLiteral("No comments yet.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("requested changes")));
    EXPECT_TRUE(texts.contains(QStringLiteral("3 hours ago")));
    const QList<CommentCard *> cards = view->content()->findChildren<CommentCard *>();
    // One card comes from kit's review with its text and two from the comments. Bea's review has
    // no text and gets no card. Reviews come first, so cards[1] is c1 and cards[2] is c2.
    ASSERT_EQ(cards.size(), 3);
    ASSERT_NE(cards[1]->linkButton(), nullptr);
    BrowserRecorder browser;
    cards[1]->linkButton()->click();
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://x.example/c1"))});
    EXPECT_EQ(cards[2]->linkButton(), nullptr);
    EXPECT_EQ(CommentCard::locationText(cards[2]->comment()), QStringLiteral("src/a/very/long/path/that/needs/room/in/the/header/lexer.c:12"));
    view->editor()->setPlainText(QStringLiteral("Thanks!"));

    for (const QSize size : {QSize(560, 620), QSize(380, 420)}) {
        view->resize(size);
        EXPECT_EQ(saveScreens(*view, QStringLiteral("pull-request-conversation"), size).size(), 2);
        EXPECT_TRUE(layoutFaults(*view).isEmpty()) << layoutFaults(*view).join('\n').toStdString();
        // The editor keeps between 64 and 120 and leaves the conversation the larger part.
        EXPECT_GE(view->editor()->height(), 64);
        EXPECT_LE(view->editor()->height(), 120);
        // This holds the proportion at both sizes: an editor 120 high needs more than 240 for the
        // conversation above it.
        EXPECT_GT(view->content()->parentWidget()->height(), 2 * view->editor()->height()) << size.height();
    }
    EXPECT_TRUE(unnamedControls(*view).isEmpty()) << unnamedControls(*view).join('\n').toStdString();
}

TEST(CommentCardTest, LocationText)
{
    // A path without a line number is shown bare, with no trailing colon. The line is then added
    // to the same comment to show the other form.
    PullRequestComment comment{QStringLiteral("c"), QStringLiteral("a"), QString(), std::nullopt, std::nullopt,
                               QStringLiteral("src/a.c"), std::nullopt};
    EXPECT_EQ(CommentCard::locationText(comment), QStringLiteral("src/a.c"));
    comment.line = 12;
    EXPECT_EQ(CommentCard::locationText(comment), QStringLiteral("src/a.c:12"));
}

TEST_F(ConversationTest, AReloadKeepsTheScrollPlaceAndAPostBringsItsCardIntoView)
{
    // The id 99 in this reply is the one given to the comment appended further down, which is how
    // the view can recognise the card for its own post.
    server.route("POST " + api(github) + "/issues/7/comments", CannedResponse::json(R"({"id":99})", 201));
    const auto view = makeView(github);
    const auto comment = [](const QString &id, const QString &body) {
        return PullRequestComment{id, QStringLiteral("kit"), body, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    };
    PullRequestDetail detail;
    detail.pullRequest = conversationPull(github);
    // Fourteen comments make the conversation much taller than the 520 high view, so there is
    // something to scroll.
    for (int i = 0; i < 14; ++i)
        detail.comments.append(comment(QStringLiteral("c%1").arg(i), QStringLiteral("Comment %1 on the change.").arg(i)));
    view->setDetail(detail);
    QScrollBar *bar = view->findChild<QScrollArea *>()->verticalScrollBar();
    // With a short scroll range the half-way place would be near both ends and the test could pass
    // by accident.
    ASSERT_GT(bar->maximum(), 200);
    // The value is read back after it is set, so the comparison uses what the bar really took.
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();

    // Another detail, as a reload brings it, leaves the conversation where it was.
    detail.comments[0].body += QStringLiteral(" (edited)");
    view->setDetail(detail);
    // No events are processed in between, so the place has to be right by the time setDetail()
    // returns.
    EXPECT_EQ(bar->value(), place);

    // A post: the pane loads again, and the card just posted, at the end, comes into view.
    QSignalSpy posted(view.get(), &PullRequestConversationView::posted);
    view->editor()->setPlainText(QStringLiteral("Thanks, merging."));
    view->commentButton()->click();
    ASSERT_TRUE(eventually([&] { return posted.count() == 1; }));
    // The test plays the part of the pane here: the view has only announced the post, and the new
    // comment arrives with the next detail.
    detail.comments.append(comment(QStringLiteral("99"), QStringLiteral("Thanks, merging.")));
    view->setDetail(detail);
    // Layout and scrolling may still be queued after setDetail(), and the positions measured below
    // are meaningful once they have run.
    QApplication::processEvents();
    const CommentCard *mine = nullptr;
    for (const CommentCard *card : view->content()->findChildren<CommentCard *>())
        if (card->comment().id == QStringLiteral("99"))
            mine = card;
    // The card is looked up by its comment id after the last setDetail(), so it belongs to the
    // content now shown.
    ASSERT_NE(mine, nullptr);
    const QWidget *viewport = view->findChild<QScrollArea *>()->viewport();
    // The card's rectangle is expressed in viewport coordinates, and contains() asks for the whole
    // card to be visible, not just an edge of it.
    const QRect shownArea(mine->mapTo(viewport, QPoint()), mine->size());
    EXPECT_TRUE(viewport->rect().contains(shownArea)) << bar->value() << " of " << bar->maximum();
}

} // namespace
} // namespace brindlemoor
