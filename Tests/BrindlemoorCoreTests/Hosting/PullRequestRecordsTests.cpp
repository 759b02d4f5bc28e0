/*
 * Checks the rules that the pull request records settle by themselves, without a server: when a
 * draft may be sent, how review words map to states, and which merge methods and review events a
 * provider offers. The first two run as tables of input and expected result.
 */
#include "Hosting/PullRequestRecords.h"

#include "HostingTestServer.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

// The blank title is reported although both branches are empty too, so the title is judged before
// the branches. Names are compared after trimming, which makes " feature" and "feature\n" equal,
// but letter case counts, so "Feature" and "feature" differ. A dash is refused at the start of a
// trimmed name and allowed inside it.
TEST(PullRequestRecordsTest, DraftValidationReportsTheFirstBrokenRule)
{
    struct Case {
        const char *source;
        const char *target;
        const char *title;
        const char *error; // nullptr when the draft may be sent
    };
    const Case cases[] = {
        {"", "", " \n\t", "Enter a title."},
        {"feature", " ", "Add", "Choose a source and a target branch."},
        {" feature", "feature\n", "Add", "Source and target branch must differ."},
        {"Feature", "feature", "Add", nullptr},
        {" -rf", "main", "Add", "Invalid branch name."},
        {"feature", "-main", "Add", "Invalid branch name."},
        {"my-feature", "main", "Add", nullptr},
    };
    for (const Case &c : cases) {
        const CreatePullRequestDraft draft{QString::fromUtf8(c.source), QString::fromUtf8(c.target),
                                           QString::fromUtf8(c.title), QString(), true};
        EXPECT_EQ(draft.validationError(), c.error ? std::optional<QString>(QString::fromUtf8(c.error)) : std::nullopt)
            << c.source << "|" << c.target << "|" << c.title;
    }
}

// Two spellings lead to the same state for requested changes and for pending, and an empty word
// falls back to commented.
TEST(PullRequestRecordsTest, GitHubReviewWordsInAnyCase)
{
    struct Case {
        const char *word;
        PullRequestReviewState state;
    };
    const Case cases[] = {
        {"approved", PullRequestReviewState::approved},         {"CHANGES_REQUESTED", PullRequestReviewState::changesRequested},
        {"Request_Changes", PullRequestReviewState::changesRequested}, {"dismissed", PullRequestReviewState::dismissed},
        {"PENDING", PullRequestReviewState::pending},           {"request_review", PullRequestReviewState::pending},
        {"COMMENTED", PullRequestReviewState::commented},       {"", PullRequestReviewState::commented},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reviewStateFromGitHub(QString::fromUtf8(c.word)), c.state) << c.word;
    // Raw values, unlike the review words above, must match in letter case: "Approved" finds
    // nothing.
    EXPECT_EQ(pullRequestReviewStateFromRawValue(u"changesRequested"), PullRequestReviewState::changesRequested);
    EXPECT_EQ(pullRequestReviewStateFromRawValue(u"Approved"), std::nullopt);
}

TEST(PullRequestRecordsTest, GitLabOffersNeitherRebaseNorRequestForChanges)
{
    using Method = PullRequestMergeMethod;
    using Event = PullRequestReviewEvent;
    // The order of the list is compared too. The outer parentheses keep the commas inside the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(supportedMergeMethods(HostingProviderKind::gitlab), (QList<Method>{Method::merge, Method::squash}));
    EXPECT_EQ(supportedReviewEvents(HostingProviderKind::gitlab), (QList<Event>{Event::comment, Event::approve}));
    for (HostingProviderKind provider : {HostingProviderKind::github, HostingProviderKind::bitbucket, HostingProviderKind::forgejo}) {
        EXPECT_EQ(supportedMergeMethods(provider), (QList<Method>{Method::merge, Method::squash, Method::rebase}));
        EXPECT_EQ(supportedReviewEvents(provider), (QList<Event>{Event::comment, Event::approve, Event::requestChanges}));
    }
    EXPECT_EQ(pullRequestMergeMethodFromRawValue(u"squash"), Method::squash);
    EXPECT_EQ(pullRequestReviewEventFromRawValue(u"RequestChanges"), std::nullopt);
}
