// CI checks of every provider.
#include "Hosting/HostingResponseDecoder.h"

#include "Hosting/HostingWireRecords.h"

namespace brindlemoor::HostingResponseDecoder {

using namespace HostingWire;

QList<CICheck> decodeGitHubCheckRuns(const QByteArray &body)
{
    QList<CICheck> checks;
    for (const GHCheckRuns::Run &run : decodeDocument<GHCheckRuns>(body).check_runs) {
        // html_url is preferred and details_url used only when it is absent. The output's title
        // serves as the description, which stays empty when the run has no output.
        checks.append({run.name, CICheckStateMapping::fromGitHubCheckRun(run.status, run.conclusion),
                       run.html_url ? run.html_url : run.details_url, run.output ? run.output->title : std::nullopt});
    }
    return checks;
}

QList<CICheck> decodeCombinedCommitStatus(const QByteArray &body)
{
    QList<CICheck> checks;
    const CombinedStatus combined = decodeDocument<CombinedStatus>(body);
    // A reply without a statuses list gives no checks rather than an error.
    for (const CombinedStatus::Status &status : combined.statuses.value_or(QList<CombinedStatus::Status>())) {
        std::optional<QString> detailsURL;
        // An empty target_url is treated like a missing one, so callers see a link only when there
        // is text in it.
        if (status.target_url && !status.target_url->isEmpty())
            detailsURL = status.target_url;
        // The state is looked for in two fields: with state absent and status "success", "success"
        // is mapped. With neither, the mapping receives an empty string.
        checks.append({status.context.value_or(QStringLiteral("status")),
                       CICheckStateMapping::fromCommitStatus(status.state.value_or(status.status.value_or(QString()))),
                       detailsURL, status.description});
    }
    return checks;
}

QList<CICheck> decodeGitLabJobs(const QByteArray &body)
{
    QList<CICheck> checks;
    for (const GLJob &job : decodeArray<GLJob>(body)) {
        // Stage and job are joined so that equal job names in different stages stay distinct:
        // "test" and "unit" give "test · unit".
        const QString name = job.stage ? *job.stage + QStringLiteral(" \u00B7 ") + job.name : job.name;
        // The raw status is kept as the description, since the mapped state may be coarser.
        checks.append({name, CICheckStateMapping::fromGitLab(job.status), job.web_url, job.status});
    }
    return checks;
}

QList<CICheck> decodeBitbucketStatuses(const QByteArray &body)
{
    QList<CICheck> checks;
    for (const BBStatus &status : decodeDocument<BBPage<BBStatus>>(body).values) {
        // The label falls back from name to key to the fixed word "build".
        checks.append({status.name.value_or(status.key.value_or(QStringLiteral("build"))),
                       CICheckStateMapping::fromBitbucket(status.state), status.url, status.description});
    }
    return checks;
}

QList<GitLabPipeline> decodeGitLabPipelines(const QByteArray &body)
{
    QList<GitLabPipeline> pipelines;
    // The status stays in GitLab's own words here; unlike the jobs above, it is not mapped to a
    // check state.
    for (const GLPipeline &pipeline : decodeArray<GLPipeline>(body))
        pipelines.append({pipeline.id, pipeline.status, pipeline.web_url});
    return pipelines;
}

} // namespace brindlemoor::HostingResponseDecoder
