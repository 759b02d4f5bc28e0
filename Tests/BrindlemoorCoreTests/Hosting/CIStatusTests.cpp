/*
 * Checks the path from a provider's reply to a single build state. The mapping functions turn each
 * provider's words into one of four states, the decoders apply them while building CICheck lists
 * from JSON, and CIStatusSummary counts the checks and reduces them to one aggregate. The tests
 * cover these layers on their own and use literal replies, so no request is sent.
 */
#include "Hosting/CIStatus.h"

#include "Hosting/HostingErrors.h"
#include "Hosting/HostingResponseDecoder.h"
#include "HostingTestServer.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::CICheckStateMapping;
using State = CICheckState;

TEST(CIStatusTest, EachProvidersWordsMapToFourStates)
{
    struct Case {
        const char *what;
        State actual;
        State expected;
    };
    // Stands for a run that carries no conclusion, which is different from an empty word.
    const std::optional<QString> none;
    const auto word = [](const char *text) { return QString::fromUtf8(text); };
    // A conclusion counts only once the status is completed: in_progress with success is still
    // pending. Words are compared without regard to case. Words such as "warning", "manual" or
    // "STOPPED" end up neutral, so a check that was skipped or stopped does not turn the whole
    // result red.
    const Case cases[] = {
        {"run in progress with a conclusion", fromGitHubCheckRun(word("in_progress"), word("success")), State::pending},
        {"run COMPLETED SUCCESS", fromGitHubCheckRun(word("COMPLETED"), word("SUCCESS")), State::success},
        {"run completed without conclusion", fromGitHubCheckRun(word("completed"), none), State::neutral},
        {"run timed out", fromGitHubCheckRun(word("completed"), word("timed_out")), State::failure},
        {"run startup failure", fromGitHubCheckRun(word("completed"), word("startup_failure")), State::failure},
        {"run skipped", fromGitHubCheckRun(word("completed"), word("skipped")), State::neutral},
        {"status error", fromCommitStatus(word("Error")), State::failure},
        {"status pending", fromCommitStatus(word("pending")), State::pending},
        {"status empty", fromCommitStatus(QString()), State::neutral},
        {"status warning", fromCommitStatus(word("warning")), State::neutral},
        {"gitlab failed", fromGitLab(word("failed")), State::failure},
        {"gitlab waiting", fromGitLab(word("WAITING_FOR_RESOURCE")), State::pending},
        {"gitlab manual", fromGitLab(word("manual")), State::neutral},
        {"gitlab canceled", fromGitLab(word("canceled")), State::neutral},
        {"bitbucket successful", fromBitbucket(word("successful")), State::success},
        {"bitbucket in progress", fromBitbucket(word("INPROGRESS")), State::pending},
        {"bitbucket stopped", fromBitbucket(word("STOPPED")), State::neutral},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(CIStatusTest, AggregateRanksFailureOverPendingOverSuccessOverNeutral)
{
    using CIStatusAggregator::aggregate;
    // No checks gives nullopt, which callers can tell apart from a neutral result.
    EXPECT_EQ(aggregate({}), std::nullopt);
    EXPECT_EQ(aggregate({State::success, State::neutral}), State::success);
    EXPECT_EQ(aggregate({State::neutral}), State::neutral);
    EXPECT_EQ(aggregate({State::success, State::pending}), State::pending);
    // Failure wins by rank and not by position, as pending comes first here.
    EXPECT_EQ(aggregate({State::pending, State::failure, State::success}), State::failure);

    const CIStatusSummary summary({{QStringLiteral("build"), State::success, std::nullopt, std::nullopt},
                                   {QStringLiteral("build"), State::success, std::nullopt, std::nullopt},
                                   {QStringLiteral("lint"), State::failure, QStringLiteral("https://ci/1"), std::nullopt}});
    EXPECT_EQ(summary.aggregate(), State::failure);
    // The map holds only states that occur; pending and neutral have no entry with a zero.
    EXPECT_EQ(summary.countsByState(), (std::map<State, qint64>{{State::success, 2}, {State::failure, 1}}));
    // Two checks of one name without a link share an identity and both still count.
    EXPECT_EQ(summary.checks()[0].id(), summary.checks()[1].id());
    // The identity is the name and the link joined by a bar, so it is not unique among checks
    // without links.
    EXPECT_EQ(summary.checks()[2].id(), QStringLiteral("lint|https://ci/1"));
    EXPECT_EQ(CIStatusSummary().aggregate(), std::nullopt);
}

TEST(CIStatusTest, DecodersKeepReplyOrderAndFillDefaults)
{
    using namespace HostingResponseDecoder;
    const auto text = [](const char *value) { return std::optional<QString>(QString::fromUtf8(value)); };
    // html_url is preferred, and details_url serves only when it is absent, as for "lint". The
    // output title becomes the description; an empty output object leaves it unset. A null
    // conclusion does no harm, because a queued run is pending whatever its conclusion.
    EXPECT_EQ(decodeGitHubCheckRuns(R"({"total_count": 2, "check_runs": [
        {"name": "build", "status": "completed", "conclusion": "success", "html_url": "https://ci/h", "details_url": "https://ci/d",
         "output": {"title": "All good", "summary": "long"}},
        {"name": "lint", "status": "queued", "conclusion": null, "details_url": "https://ci/d2", "output": {}}
    ]})"),
              (QList<CICheck>{{QStringLiteral("build"), State::success, text("https://ci/h"), text("All good")},
                              {QStringLiteral("lint"), State::pending, text("https://ci/d2"), std::nullopt}}));

    // The state is read from "state" or else from "status", and a missing context gives the name
    // "status". An empty target_url counts as no link. Even an empty object yields a check, with
    // the neutral state. The overall "failure" of the reply adds no check of its own.
    EXPECT_EQ(decodeCombinedCommitStatus(R"({"state": "failure", "statuses": [
        {"context": "ci/travis", "state": "error", "target_url": "https://ci/t", "description": "Broke"},
        {"status": "success", "target_url": ""},
        {}
    ]})"),
              (QList<CICheck>{{QStringLiteral("ci/travis"), State::failure, text("https://ci/t"), text("Broke")},
                              {QStringLiteral("status"), State::success, std::nullopt, std::nullopt},
                              {QStringLiteral("status"), State::neutral, std::nullopt, std::nullopt}}));
    // A reply without a statuses list means no checks and is not an error, and its overall
    // "pending" is not reported.
    EXPECT_TRUE(decodeCombinedCommitStatus(R"({"state": "pending"})").isEmpty());

    // The stage is put before the job name with a middle dot; without a stage the name stands
    // alone. GitLab's own status word is kept as the description, so "manual" stays visible
    // although its state is only neutral.
    EXPECT_EQ(decodeGitLabJobs(R"([
        {"id": 1, "name": "unit", "stage": "test", "status": "running", "web_url": "https://gl/j/1"},
        {"id": 2, "name": "pages", "status": "manual"}
    ])"),
              (QList<CICheck>{{QStringLiteral("test \u00B7 unit"), State::pending, text("https://gl/j/1"), text("running")},
                              {QStringLiteral("pages"), State::neutral, std::nullopt, text("manual")}}));

    // Status words stay as sent at this point, unlike in the job list, where they are already
    // mapped to states.
    EXPECT_EQ(decodeGitLabPipelines(R"([{"id": 77, "status": "failed", "web_url": "https://gl/p/77", "ref": "x"}, {"id": 76, "status": "success"}])"),
              (QList<GitLabPipeline>{{77, QStringLiteral("failed"), text("https://gl/p/77")}, {76, QStringLiteral("success"), std::nullopt}}));

    // The name falls back to the key and then to "build". An unknown state word is neutral, but a
    // missing state is an error: that is what is wrong with the second element of the last reply
    // below. The combined status decoder is more lenient and takes an element without a state as
    // neutral.
    EXPECT_EQ(decodeBitbucketStatuses(R"({"values": [
        {"key": "k1", "name": "Pipeline", "state": "FAILED", "url": "https://bb/b/1", "description": "red"},
        {"key": "k2", "state": "UNKNOWN_WORD"},
        {"state": "SUCCESSFUL"}
    ]})"),
              (QList<CICheck>{{QStringLiteral("Pipeline"), State::failure, text("https://bb/b/1"), text("red")},
                              {QStringLiteral("k2"), State::neutral, std::nullopt, std::nullopt},
                              {QStringLiteral("build"), State::success, std::nullopt, std::nullopt}}));
    // One element at fault fails the whole list.
    EXPECT_THROW((void)decodeBitbucketStatuses(R"({"values": [{"state": "SUCCESSFUL"}, {"name": "x"}]})"), HostingDecodingError);
}
