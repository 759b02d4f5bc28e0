/*
 * Fills each wire record from one JSON object through a table that pairs a key with a pointer to
 * the member that receives it. The pointer also carries the member's type, so changing a type in
 * the header changes what is read without an edit here. A record inside a record has its own
 * decode, so each table lists just one level of the reply. Values are stored as the provider
 * worded them; nameOf and htmlOf are the exceptions that go further, each picking one text out of
 * nested optionals. Nothing is shared between calls, so order does not matter.
 */
#include "Hosting/HostingWireRecords.h"

#include "Text/JSONFields.h"

namespace brindlemoor::HostingWire {

GHUser GHUser::decode(const JsonCursor &json)
{
    // The member is checked by the compiler but the key is plain text, so a misspelt key still
    // builds.
    return readJSONFields(json, jsonField("login", &GHUser::login));
}

// One table serves both ends of a pull request: GHPull's head and base are of this type, so a
// change here reaches both.
GHRef GHRef::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("ref", &GHRef::ref), jsonField("sha", &GHRef::sha));
}

// Branch names and commit hashes are not in this table, since they sit one level down, under head
// and base, and are read by GHRef::decode.
GHPull GHPull::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("number", &GHPull::number), jsonField("title", &GHPull::title),
                                jsonField("state", &GHPull::state), jsonField("html_url", &GHPull::html_url),
                                jsonField("updated_at", &GHPull::updated_at), jsonField("user", &GHPull::user),
                                jsonField("head", &GHPull::head), jsonField("base", &GHPull::base),
                                jsonField("draft", &GHPull::draft), jsonField("body", &GHPull::body),
                                jsonField("mergeable", &GHPull::mergeable));
}

// The place in a file is optional, so comments with and without one fit the same record. The keys
// line and original_line go to separate members; which one counts is left to the reader of the
// record.
GHComment GHComment::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("id", &GHComment::id), jsonField("user", &GHComment::user),
                                jsonField("body", &GHComment::body), jsonField("created_at", &GHComment::created_at),
                                jsonField("html_url", &GHComment::html_url), jsonField("path", &GHComment::path),
                                jsonField("line", &GHComment::line),
                                jsonField("original_line", &GHComment::original_line));
}

// The state remains the provider's word, for example CHANGES_REQUESTED. The mapping of such words
// to PullRequestReviewState is in reviewStateFromGitHub.
GHReview GHReview::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("id", &GHReview::id), jsonField("user", &GHReview::user),
                                jsonField("state", &GHReview::state), jsonField("body", &GHReview::body),
                                jsonField("submitted_at", &GHReview::submitted_at));
}

// The two counts are optionals, so a reader can tell an unset count from a real 0 and has to
// choose a value for the unset case.
GHFile GHFile::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("filename", &GHFile::filename),
                                jsonField("previous_filename", &GHFile::previous_filename),
                                jsonField("status", &GHFile::status), jsonField("additions", &GHFile::additions),
                                jsonField("deletions", &GHFile::deletions));
}

GHCheckRuns::Run::Output GHCheckRuns::Run::Output::decode(const JsonCursor &json)
{
    // Inside the member function the short name Output already means this nested record; the
    // return type above stands before that scope and needs the full path.
    return readJSONFields(json, jsonField("title", &Output::title));
}

GHCheckRuns::Run GHCheckRuns::Run::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("name", &Run::name), jsonField("status", &Run::status),
                                jsonField("conclusion", &Run::conclusion), jsonField("html_url", &Run::html_url),
                                jsonField("details_url", &Run::details_url), jsonField("output", &Run::output));
}

// The runs arrive wrapped in an object under one key, so the whole reply goes through
// decodeDocument and not decodeArray.
GHCheckRuns GHCheckRuns::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("check_runs", &GHCheckRuns::check_runs));
}

// Both "state" and "status" are taken, each into its own member. Neither replaces the other, so a
// reader must decide which to look at first.
CombinedStatus::Status CombinedStatus::Status::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("context", &Status::context), jsonField("state", &Status::state),
                                jsonField("status", &Status::status), jsonField("target_url", &Status::target_url),
                                jsonField("description", &Status::description));
}

CombinedStatus CombinedStatus::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("statuses", &CombinedStatus::statuses));
}

// Shared by merge request authors, note authors and approvers, so a key added here is looked for
// in all three places.
GLUsername GLUsername::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("username", &GLUsername::username));
}

GLMergeRequest GLMergeRequest::decode(const JsonCursor &json)
{
    // The number is taken from iid, which GitLab counts within a project; the separate id key is
    // not read. The draft and merge status pairs are also stored side by side without being
    // combined.
    return readJSONFields(json, jsonField("iid", &GLMergeRequest::iid), jsonField("title", &GLMergeRequest::title),
                                jsonField("state", &GLMergeRequest::state),
                                jsonField("web_url", &GLMergeRequest::web_url),
                                jsonField("updated_at", &GLMergeRequest::updated_at),
                                jsonField("source_branch", &GLMergeRequest::source_branch),
                                jsonField("target_branch", &GLMergeRequest::target_branch),
                                jsonField("author", &GLMergeRequest::author), jsonField("sha", &GLMergeRequest::sha),
                                jsonField("draft", &GLMergeRequest::draft),
                                jsonField("work_in_progress", &GLMergeRequest::work_in_progress),
                                jsonField("description", &GLMergeRequest::description),
                                jsonField("merge_status", &GLMergeRequest::merge_status),
                                jsonField("detailed_merge_status", &GLMergeRequest::detailed_merge_status));
}

// Old and new side are independent optionals, so a position can hold a line on one side alone.
GLNote::Position GLNote::Position::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("new_path", &Position::new_path), jsonField("old_path", &Position::old_path),
                                jsonField("new_line", &Position::new_line), jsonField("old_line", &Position::old_line));
}

GLNote GLNote::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("id", &GLNote::id), jsonField("body", &GLNote::body),
                                jsonField("author", &GLNote::author), jsonField("created_at", &GLNote::created_at),
                                jsonField("system", &GLNote::system), jsonField("position", &GLNote::position));
}

// Each list entry wraps its user: {"user":{"username":"sam"}} ends up as user.username == "sam".
GLApprovals::Approver GLApprovals::Approver::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("user", &Approver::user));
}

GLApprovals GLApprovals::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("approved_by", &GLApprovals::approved_by));
}

// The kind of change comes as three flags where GHFile and BBDiffstat have one status word. There
// are no line counts in this record either, just the diff text.
GLDiff GLDiff::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("old_path", &GLDiff::old_path), jsonField("new_path", &GLDiff::new_path),
                                jsonField("new_file", &GLDiff::new_file),
                                jsonField("renamed_file", &GLDiff::renamed_file),
                                jsonField("deleted_file", &GLDiff::deleted_file), jsonField("diff", &GLDiff::diff));
}

GLPipeline GLPipeline::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("id", &GLPipeline::id), jsonField("status", &GLPipeline::status),
                                jsonField("web_url", &GLPipeline::web_url));
}

GLJob GLJob::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("name", &GLJob::name), jsonField("stage", &GLJob::stage),
                                jsonField("status", &GLJob::status), jsonField("web_url", &GLJob::web_url));
}

BBUser BBUser::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("display_name", &BBUser::display_name),
                                jsonField("nickname", &BBUser::nickname));
}

// A missing user and a user with neither name both give a null QString, so the caller cannot tell
// these cases apart.
QString BBUser::nameOf(const std::optional<BBUser> &user)
{
    // Has to come first, because the lines below reach through the optional, which is undefined
    // when it is empty.
    if (!user)
        return {};
    // Tests presence, not content: with nickname "" and display name "Sam" the result is "", and
    // the display name is not looked at.
    if (user->nickname)
        return *user->nickname;
    return user->display_name.value_or(QString());
}

BBLink BBLink::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("href", &BBLink::href));
}

BBLinks BBLinks::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("html", &BBLinks::html));
}

std::optional<QString> BBLinks::htmlOf(const std::optional<BBLinks> &links)
{
    // The order of the two tests matters: links->html may be touched once links is known to be
    // set.
    if (!links || !links->html)
        return std::nullopt;
    // From here the result holds a value, even when href is an empty text, so a caller that needs
    // a usable address must check the text as well.
    return links->html->href;
}

BBEndpoint::Branch BBEndpoint::Branch::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("name", &Branch::name));
}

BBEndpoint::Commit BBEndpoint::Commit::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("hash", &Commit::hash));
}

// Used for a pull request's source and destination alike. The commit is optional while the branch
// is not, so read the hash after a presence test.
BBEndpoint BBEndpoint::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("branch", &BBEndpoint::branch), jsonField("commit", &BBEndpoint::commit));
}

BBParticipant BBParticipant::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("user", &BBParticipant::user),
                                jsonField("approved", &BBParticipant::approved),
                                jsonField("state", &BBParticipant::state),
                                jsonField("participated_on", &BBParticipant::participated_on));
}

// The participants come with the pull request itself, each entry read by BBParticipant::decode.
BBPull BBPull::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("id", &BBPull::id), jsonField("title", &BBPull::title),
                                jsonField("state", &BBPull::state), jsonField("updated_on", &BBPull::updated_on),
                                jsonField("author", &BBPull::author), jsonField("source", &BBPull::source),
                                jsonField("destination", &BBPull::destination), jsonField("links", &BBPull::links),
                                jsonField("draft", &BBPull::draft), jsonField("description", &BBPull::description),
                                jsonField("participants", &BBPull::participants));
}

BBComment::Content BBComment::Content::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("raw", &Content::raw));
}

BBComment::Inline BBComment::Inline::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("path", &Inline::path), jsonField("to", &Inline::to),
                                jsonField("from", &Inline::from));
}

// The text is not directly on the comment: it is at content->raw, two optionals deep, and both
// need a test.
BBComment BBComment::decode(const JsonCursor &json)
{
    // For "inline" the key and the member name differ, so renaming one to match the other would
    // break the lookup or the build.
    return readJSONFields(json, jsonField("id", &BBComment::id), jsonField("content", &BBComment::content),
                                jsonField("user", &BBComment::user), jsonField("created_on", &BBComment::created_on),
                                jsonField("inline", &BBComment::inline_), jsonField("deleted", &BBComment::deleted),
                                jsonField("links", &BBComment::links));
}

BBDiffstat::FileRef BBDiffstat::FileRef::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("path", &FileRef::path));
}

// Here too a key and its member differ: "new" is stored in new_. The paths lie one level down, in
// the FileRef of each side.
BBDiffstat BBDiffstat::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("status", &BBDiffstat::status),
                                jsonField("lines_added", &BBDiffstat::lines_added),
                                jsonField("lines_removed", &BBDiffstat::lines_removed),
                                jsonField("old", &BBDiffstat::old), jsonField("new", &BBDiffstat::new_));
}

BBStatus BBStatus::decode(const JsonCursor &json)
{
    return readJSONFields(json, jsonField("key", &BBStatus::key), jsonField("name", &BBStatus::name),
                                jsonField("state", &BBStatus::state), jsonField("url", &BBStatus::url),
                                jsonField("description", &BBStatus::description));
}

} // namespace brindlemoor::HostingWire
