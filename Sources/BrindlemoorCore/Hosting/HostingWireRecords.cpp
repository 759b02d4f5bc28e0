#include "Hosting/HostingWireRecords.h"

namespace brindlemoor::HostingWire {

namespace {

QString field(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

GHUser GHUser::decode(const JsonCursor &json)
{
    return {json.requiredString(field("login"))};
}

GHRef GHRef::decode(const JsonCursor &json)
{
    GHRef ref;
    ref.ref = json.requiredString(field("ref"));
    ref.sha = json.optionalString(field("sha"));
    return ref;
}

GHPull GHPull::decode(const JsonCursor &json)
{
    GHPull pull;
    pull.number = json.requiredInteger(field("number"));
    pull.title = json.requiredString(field("title"));
    pull.state = json.requiredString(field("state"));
    pull.html_url = json.requiredString(field("html_url"));
    pull.updated_at = json.optionalString(field("updated_at"));
    pull.user = json.optional<GHUser>(field("user"));
    pull.head = json.required<GHRef>(field("head"));
    pull.base = json.required<GHRef>(field("base"));
    pull.draft = json.optionalBool(field("draft"));
    pull.body = json.optionalString(field("body"));
    pull.mergeable = json.optionalBool(field("mergeable"));
    return pull;
}

GHComment GHComment::decode(const JsonCursor &json)
{
    GHComment comment;
    comment.id = json.requiredInteger(field("id"));
    comment.user = json.optional<GHUser>(field("user"));
    comment.body = json.optionalString(field("body"));
    comment.created_at = json.optionalString(field("created_at"));
    comment.html_url = json.optionalString(field("html_url"));
    comment.path = json.optionalString(field("path"));
    comment.line = json.optionalInteger(field("line"));
    comment.original_line = json.optionalInteger(field("original_line"));
    return comment;
}

GHReview GHReview::decode(const JsonCursor &json)
{
    GHReview review;
    review.id = json.requiredInteger(field("id"));
    review.user = json.optional<GHUser>(field("user"));
    review.state = json.requiredString(field("state"));
    review.body = json.optionalString(field("body"));
    review.submitted_at = json.optionalString(field("submitted_at"));
    return review;
}

GHFile GHFile::decode(const JsonCursor &json)
{
    GHFile file;
    file.filename = json.requiredString(field("filename"));
    file.previous_filename = json.optionalString(field("previous_filename"));
    file.status = json.requiredString(field("status"));
    file.additions = json.optionalInteger(field("additions"));
    file.deletions = json.optionalInteger(field("deletions"));
    return file;
}

GHCheckRuns::Run::Output GHCheckRuns::Run::Output::decode(const JsonCursor &json)
{
    return {json.optionalString(field("title"))};
}

GHCheckRuns::Run GHCheckRuns::Run::decode(const JsonCursor &json)
{
    Run run;
    run.name = json.requiredString(field("name"));
    run.status = json.requiredString(field("status"));
    run.conclusion = json.optionalString(field("conclusion"));
    run.html_url = json.optionalString(field("html_url"));
    run.details_url = json.optionalString(field("details_url"));
    run.output = json.optional<Output>(field("output"));
    return run;
}

GHCheckRuns GHCheckRuns::decode(const JsonCursor &json)
{
    return {json.requiredList<Run>(field("check_runs"))};
}

CombinedStatus::Status CombinedStatus::Status::decode(const JsonCursor &json)
{
    Status status;
    status.context = json.optionalString(field("context"));
    status.state = json.optionalString(field("state"));
    status.status = json.optionalString(field("status"));
    status.target_url = json.optionalString(field("target_url"));
    status.description = json.optionalString(field("description"));
    return status;
}

CombinedStatus CombinedStatus::decode(const JsonCursor &json)
{
    return {json.optionalList<Status>(field("statuses"))};
}

GLUsername GLUsername::decode(const JsonCursor &json)
{
    return {json.requiredString(field("username"))};
}

GLMergeRequest GLMergeRequest::decode(const JsonCursor &json)
{
    GLMergeRequest request;
    request.iid = json.requiredInteger(field("iid"));
    request.title = json.requiredString(field("title"));
    request.state = json.requiredString(field("state"));
    request.web_url = json.requiredString(field("web_url"));
    request.updated_at = json.optionalString(field("updated_at"));
    request.source_branch = json.requiredString(field("source_branch"));
    request.target_branch = json.requiredString(field("target_branch"));
    request.author = json.optional<GLUsername>(field("author"));
    request.sha = json.optionalString(field("sha"));
    request.draft = json.optionalBool(field("draft"));
    request.work_in_progress = json.optionalBool(field("work_in_progress"));
    request.description = json.optionalString(field("description"));
    request.merge_status = json.optionalString(field("merge_status"));
    request.detailed_merge_status = json.optionalString(field("detailed_merge_status"));
    return request;
}

GLNote::Position GLNote::Position::decode(const JsonCursor &json)
{
    Position position;
    position.new_path = json.optionalString(field("new_path"));
    position.old_path = json.optionalString(field("old_path"));
    position.new_line = json.optionalInteger(field("new_line"));
    position.old_line = json.optionalInteger(field("old_line"));
    return position;
}

GLNote GLNote::decode(const JsonCursor &json)
{
    GLNote note;
    note.id = json.requiredInteger(field("id"));
    note.body = json.requiredString(field("body"));
    note.author = json.optional<GLUsername>(field("author"));
    note.created_at = json.optionalString(field("created_at"));
    note.system = json.optionalBool(field("system"));
    note.position = json.optional<Position>(field("position"));
    return note;
}

GLApprovals::Approver GLApprovals::Approver::decode(const JsonCursor &json)
{
    return {json.required<GLUsername>(field("user"))};
}

GLApprovals GLApprovals::decode(const JsonCursor &json)
{
    return {json.optionalList<Approver>(field("approved_by"))};
}

GLDiff GLDiff::decode(const JsonCursor &json)
{
    GLDiff diff;
    diff.old_path = json.requiredString(field("old_path"));
    diff.new_path = json.requiredString(field("new_path"));
    diff.new_file = json.optionalBool(field("new_file"));
    diff.renamed_file = json.optionalBool(field("renamed_file"));
    diff.deleted_file = json.optionalBool(field("deleted_file"));
    diff.diff = json.optionalString(field("diff"));
    return diff;
}

GLPipeline GLPipeline::decode(const JsonCursor &json)
{
    GLPipeline pipeline;
    pipeline.id = json.requiredInteger(field("id"));
    pipeline.status = json.requiredString(field("status"));
    pipeline.web_url = json.optionalString(field("web_url"));
    return pipeline;
}

GLJob GLJob::decode(const JsonCursor &json)
{
    GLJob job;
    job.name = json.requiredString(field("name"));
    job.stage = json.optionalString(field("stage"));
    job.status = json.requiredString(field("status"));
    job.web_url = json.optionalString(field("web_url"));
    return job;
}

BBUser BBUser::decode(const JsonCursor &json)
{
    BBUser user;
    user.display_name = json.optionalString(field("display_name"));
    user.nickname = json.optionalString(field("nickname"));
    return user;
}

QString BBUser::nameOf(const std::optional<BBUser> &user)
{
    if (!user)
        return {};
    if (user->nickname)
        return *user->nickname;
    return user->display_name.value_or(QString());
}

BBLink BBLink::decode(const JsonCursor &json)
{
    return {json.requiredString(field("href"))};
}

BBLinks BBLinks::decode(const JsonCursor &json)
{
    return {json.optional<BBLink>(field("html"))};
}

std::optional<QString> BBLinks::htmlOf(const std::optional<BBLinks> &links)
{
    if (!links || !links->html)
        return std::nullopt;
    return links->html->href;
}

BBEndpoint::Branch BBEndpoint::Branch::decode(const JsonCursor &json)
{
    return {json.requiredString(field("name"))};
}

BBEndpoint::Commit BBEndpoint::Commit::decode(const JsonCursor &json)
{
    return {json.requiredString(field("hash"))};
}

BBEndpoint BBEndpoint::decode(const JsonCursor &json)
{
    BBEndpoint endpoint;
    endpoint.branch = json.required<Branch>(field("branch"));
    endpoint.commit = json.optional<Commit>(field("commit"));
    return endpoint;
}

BBParticipant BBParticipant::decode(const JsonCursor &json)
{
    BBParticipant participant;
    participant.user = json.optional<BBUser>(field("user"));
    participant.approved = json.optionalBool(field("approved"));
    participant.state = json.optionalString(field("state"));
    participant.participated_on = json.optionalString(field("participated_on"));
    return participant;
}

BBPull BBPull::decode(const JsonCursor &json)
{
    BBPull pull;
    pull.id = json.requiredInteger(field("id"));
    pull.title = json.requiredString(field("title"));
    pull.state = json.requiredString(field("state"));
    pull.updated_on = json.optionalString(field("updated_on"));
    pull.author = json.optional<BBUser>(field("author"));
    pull.source = json.required<BBEndpoint>(field("source"));
    pull.destination = json.required<BBEndpoint>(field("destination"));
    pull.links = json.optional<BBLinks>(field("links"));
    pull.draft = json.optionalBool(field("draft"));
    pull.description = json.optionalString(field("description"));
    pull.participants = json.optionalList<BBParticipant>(field("participants"));
    return pull;
}

BBComment::Content BBComment::Content::decode(const JsonCursor &json)
{
    return {json.optionalString(field("raw"))};
}

BBComment::Inline BBComment::Inline::decode(const JsonCursor &json)
{
    Inline position;
    position.path = json.optionalString(field("path"));
    position.to = json.optionalInteger(field("to"));
    position.from = json.optionalInteger(field("from"));
    return position;
}

BBComment BBComment::decode(const JsonCursor &json)
{
    BBComment comment;
    comment.id = json.requiredInteger(field("id"));
    comment.content = json.optional<Content>(field("content"));
    comment.user = json.optional<BBUser>(field("user"));
    comment.created_on = json.optionalString(field("created_on"));
    comment.inline_ = json.optional<Inline>(field("inline"));
    comment.deleted = json.optionalBool(field("deleted"));
    comment.links = json.optional<BBLinks>(field("links"));
    return comment;
}

BBDiffstat::FileRef BBDiffstat::FileRef::decode(const JsonCursor &json)
{
    return {json.requiredString(field("path"))};
}

BBDiffstat BBDiffstat::decode(const JsonCursor &json)
{
    BBDiffstat entry;
    entry.status = json.requiredString(field("status"));
    entry.lines_added = json.optionalInteger(field("lines_added"));
    entry.lines_removed = json.optionalInteger(field("lines_removed"));
    entry.old = json.optional<FileRef>(field("old"));
    entry.new_ = json.optional<FileRef>(field("new"));
    return entry;
}

BBStatus BBStatus::decode(const JsonCursor &json)
{
    BBStatus status;
    status.key = json.optionalString(field("key"));
    status.name = json.optionalString(field("name"));
    status.state = json.requiredString(field("state"));
    status.url = json.optionalString(field("url"));
    status.description = json.optionalString(field("description"));
    return status;
}

} // namespace brindlemoor::HostingWire
