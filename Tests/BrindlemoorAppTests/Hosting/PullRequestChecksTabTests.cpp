// The checks tab: the placeholder for no summary and for an empty one, the aggregate label and the
// counts line, which checks get a "Details" button and what it opens, and the tab on screen.

#include "Hosting/PullRequestChecksTab.h"

#include "Hosting/BrowserRecorder.h"
#include "Hosting/PullRequestBadges.h"
#include "AccessibilityWalk.h"
#include "ScreenCapture.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Passing QString() for url or summary gives an engaged optional that holds a null string, which
// is a different input from the std::nullopt default. The on-screen test below relies on both
// kinds.
CICheck check(const char *name, CICheckState state, std::optional<QString> url = std::nullopt,
              std::optional<QString> summary = std::nullopt)
{
    return CICheck{QString::fromUtf8(name), state, std::move(url), std::move(summary)};
}

// Before there is a summary to show, checksContent() can be null, so an empty list is returned and
// the caller's size check fails instead of the test crashing. findChildren searches the whole
// subtree.
QList<QPushButton *> detailsButtons(const PullRequestChecksView &view)
{
    return view.checksContent() ? view.checksContent()->findChildren<QPushButton *>() : QList<QPushButton *>();
}

TEST(PullRequestChecksTabTest, AggregateLabelsAndCounts)
{
    EXPECT_EQ(PullRequestChecksView::aggregateLabel(CICheckState::success), QStringLiteral("Checks passed"));
    EXPECT_EQ(PullRequestChecksView::aggregateLabel(CICheckState::pending), QStringLiteral("Checks running"));
    EXPECT_EQ(PullRequestChecksView::aggregateLabel(CICheckState::neutral), QStringLiteral("Checks neutral or skipped"));
    EXPECT_EQ(PullRequestChecksView::aggregateLabel(std::nullopt), QString());
    const CIStatusSummary mixed({check("a", CICheckState::success), check("b", CICheckState::failure),
                                 check("c", CICheckState::success)});
    // One failure decides the aggregate, even with two successes around it.
    EXPECT_EQ(PullRequestChecksView::aggregateLabel(mixed.aggregate()), QStringLiteral("Checks failed"));
    // States are counted over the whole list: the successes a and c are not neighbours but still
    // give "2 success", and states with no check are left out of the line.
    EXPECT_EQ(PullRequestChecksView::countsLine(mixed), QStringLiteral("2 success \u00B7 1 failure"));
    const CIStatusSummary running({check("a", CICheckState::pending), check("b", CICheckState::success),
                                   check("c", CICheckState::success), check("d", CICheckState::success)});
    // The pending check is listed first but counted last, so the order of the line does not follow
    // the order of the checks.
    EXPECT_EQ(PullRequestChecksView::countsLine(running), QStringLiteral("3 success \u00B7 1 pending"));
}

TEST(PullRequestChecksTabTest, OnlyWebLinksGetADetailsButtonAndTheTabOnScreen)
{
    PullRequestChecksView view;
    view.resize(520, 360);
    view.show();
    EXPECT_TRUE(view.placeholder()->isVisible());
    EXPECT_EQ(view.placeholder()->text(), QStringLiteral("No CI checks reported for the head commit."));
    // An engaged summary without checks must look the same as no summary at all.
    view.setSummary(CIStatusSummary());
    EXPECT_TRUE(view.placeholder()->isVisible());

    // Two of these four links may give a button: "build" with its upper-case scheme and the
    // long-named check. "lint" has a link that is not a web link, and "docs" has an engaged but
    // null one.
    view.setSummary(CIStatusSummary({
        check("build", CICheckState::success, QStringLiteral("HTTPS://ci.example/build/1"), QStringLiteral("Built in 3 min")),
        check("lint", CICheckState::failure, QStringLiteral("ssh://ci.example/lint"), QString()),
        check("docs", CICheckState::pending, QString(), QStringLiteral("Waiting for a runner")),
        check("a check with a name long enough that it has to be cut short in a narrow window", CICheckState::neutral,
              QStringLiteral("https://ci.example/4"),
              QStringLiteral("Skipped because nothing under the folders this check watches has changed in this pull request")),
    }));
    EXPECT_FALSE(view.placeholder()->isVisible());
    const QList<QPushButton *> buttons = detailsButtons(view);
    // The checks below index into the list, so a wrong size has to stop the test here.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->accessibleName(), QStringLiteral("Details of build"));
    EXPECT_TRUE(buttons[0]->isVisible());
    // The recorder has to exist before the click, so that the opened address ends up in its list.
    test::BrowserRecorder browser;
    buttons[0]->click();
    // QUrl lower-cases the scheme when it parses, so the "HTTPS:" given above compares equal to
    // "https:" here.
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://ci.example/build/1"))});

    // The second size is narrow enough to put the long name and long summary under pressure, and
    // each size must yield two saved screens.
    for (const QSize size : {QSize(520, 360), QSize(320, 260)}) {
        view.resize(size);
        EXPECT_EQ(test::saveScreens(view, QStringLiteral("pull-request-checks"), size).size(), 2);
        EXPECT_TRUE(test::layoutFaults(view).isEmpty()) << test::layoutFaults(view).join('\n').toStdString();
    }
    EXPECT_TRUE(test::unnamedControls(view).isEmpty()) << test::unnamedControls(view).join('\n').toStdString();
}

} // namespace
} // namespace brindlemoor
