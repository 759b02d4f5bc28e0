/*
 * Holds what three families of hosting services send, as plain value structs without behaviour
 * beyond decoding and two small lookups. A raw body enters through decodeDocument or decodeArray,
 * which parse it and hand the JSON to the decode of the record the caller names. That decode fills
 * the members, and members that are records themselves have a decode of the same form. An optional
 * member can stand for a value that was not there; a plain member has no such state. The records
 * own their values and keep no link to the body.
 */
#pragma once
// The decode-only records the providers' JSON is read into before it becomes neutral records; used
// by the response decoder alone. Field names are the JSON keys; every listed key is checked.

#include "Hosting/HostingJson.h"

#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor::HostingWire {

// GitHub and Forgejo.

struct GHUser {
    QString login;
    static GHUser decode(const JsonCursor &json);
};

// The commit hash may be unset while the name is a plain member, so code that needs the commit
// must cope without it.
struct GHRef {
    QString ref;
    std::optional<QString> sha;
    static GHRef decode(const JsonCursor &json);
};

struct GHPull {
    // The explicit 0 matters: unlike QString, a bare qint64 in a default-constructed record would
    // be indeterminate.
    qint64 number = 0;
    QString title;
    QString state;
    QString html_url;
    std::optional<QString> updated_at;
    std::optional<GHUser> user;
    GHRef head;
    GHRef base;
    std::optional<bool> draft;
    std::optional<QString> body;
    // Three states: true, false and unset. Testing the optional alone answers whether there is a
    // value, not whether the pull request can be merged.
    std::optional<bool> mergeable;
    static GHPull decode(const JsonCursor &json);
};

struct GHComment {
    qint64 id = 0;
    std::optional<GHUser> user;
    std::optional<QString> body;
    std::optional<QString> created_at;
    std::optional<QString> html_url;
    std::optional<QString> path;
    std::optional<qint64> line;
    std::optional<qint64> original_line;
    static GHComment decode(const JsonCursor &json);
};

struct GHReview {
    qint64 id = 0;
    std::optional<GHUser> user;
    QString state;
    std::optional<QString> body;
    std::optional<QString> submitted_at;
    static GHReview decode(const JsonCursor &json);
};

struct GHFile {
    QString filename;
    std::optional<QString> previous_filename;
    QString status;
    std::optional<qint64> additions;
    std::optional<qint64> deletions;
    static GHFile decode(const JsonCursor &json);
};

// Nested from the outside in, with each inner struct complete before the member that uses it,
// because std::optional needs a complete type.
struct GHCheckRuns {
    struct Run {
        struct Output {
            std::optional<QString> title;
            static Output decode(const JsonCursor &json);
        };
        QString name;
        QString status;
        std::optional<QString> conclusion;
        std::optional<QString> html_url;
        std::optional<QString> details_url;
        std::optional<Output> output;
        static Run decode(const JsonCursor &json);
    };
    // A plain list, so no runs can show only as an empty list; compare CombinedStatus, whose list
    // may also be unset.
    QList<Run> check_runs;
    static GHCheckRuns decode(const JsonCursor &json);
};

struct CombinedStatus {
    // Every member is optional, so an entry may turn out to have no name, no state or neither.
    struct Status {
        std::optional<QString> context;
        std::optional<QString> state;
        std::optional<QString> status;
        std::optional<QString> target_url;
        std::optional<QString> description;
        static Status decode(const JsonCursor &json);
    };
    // Test the optional before looping. An unset list and an empty one are different values,
    // though both offer no entries.
    std::optional<QList<Status>> statuses;
    static CombinedStatus decode(const JsonCursor &json);
};

// GitLab.

struct GLUsername {
    QString username;
    static GLUsername decode(const JsonCursor &json);
};

struct GLMergeRequest {
    qint64 iid = 0;
    QString title;
    QString state;
    QString web_url;
    std::optional<QString> updated_at;
    QString source_branch;
    QString target_branch;
    std::optional<GLUsername> author;
    std::optional<QString> sha;
    // Two flags for the same question, each with an unset state; with draft unset and
    // work_in_progress true, a reader of draft alone would miss the second.
    std::optional<bool> draft;
    std::optional<bool> work_in_progress;
    std::optional<QString> description;
    std::optional<QString> merge_status;
    std::optional<QString> detailed_merge_status;
    static GLMergeRequest decode(const JsonCursor &json);
};

struct GLNote {
    struct Position {
        std::optional<QString> new_path;
        std::optional<QString> old_path;
        std::optional<qint64> new_line;
        std::optional<qint64> old_line;
        static Position decode(const JsonCursor &json);
    };
    qint64 id = 0;
    QString body;
    std::optional<GLUsername> author;
    std::optional<QString> created_at;
    std::optional<bool> system;
    // Unset for a note without a place in the diff, and even when set, each path and line inside
    // it has to be tested separately.
    std::optional<Position> position;
    static GLNote decode(const JsonCursor &json);
};

// Approvals are known by user name alone; the record has no time and no review text.
struct GLApprovals {
    struct Approver {
        GLUsername user;
        static Approver decode(const JsonCursor &json);
    };
    std::optional<QList<Approver>> approved_by;
    static GLApprovals decode(const JsonCursor &json);
};

struct GLDiff {
    QString old_path;
    QString new_path;
    // These flags are independent in the type, so nothing here prevents two of them from being
    // true at once.
    std::optional<bool> new_file;
    std::optional<bool> renamed_file;
    std::optional<bool> deleted_file;
    std::optional<QString> diff;
    static GLDiff decode(const JsonCursor &json);
};

// The id is kept besides the status, while GLJob below has no id and is told apart by its name and
// stage.
struct GLPipeline {
    qint64 id = 0;
    QString status;
    std::optional<QString> web_url;
    static GLPipeline decode(const JsonCursor &json);
};

struct GLJob {
    QString name;
    std::optional<QString> stage;
    QString status;
    std::optional<QString> web_url;
    static GLJob decode(const JsonCursor &json);
};

// Bitbucket Cloud.

template <typename Element>
struct BBPage {
    QList<Element> values;
    // The braces fill the members in declaration order, so a member added before values would
    // receive the list instead. For {"values":[a,b]} the page holds two elements; nothing else of
    // the page object is kept.
    static BBPage decode(const JsonCursor &json) { return {json.requiredList<Element>(QStringLiteral("values"))}; }
};

struct BBUser {
    std::optional<QString> display_name;
    std::optional<QString> nickname;
    static BBUser decode(const JsonCursor &json);
    // The nickname when sent (even empty), else the display name, else nothing.
    [[nodiscard]] static QString nameOf(const std::optional<BBUser> &user);
};

struct BBLink {
    QString href;
    static BBLink decode(const JsonCursor &json);
};

struct BBLinks {
    std::optional<BBLink> html;
    static BBLinks decode(const JsonCursor &json);
    // Flattens two levels of optional into one, so callers need a single test in place of two.
    [[nodiscard]] static std::optional<QString> htmlOf(const std::optional<BBLinks> &links);
};

struct BBEndpoint {
    struct Branch {
        QString name;
        static Branch decode(const JsonCursor &json);
    };
    struct Commit {
        QString hash;
        static Commit decode(const JsonCursor &json);
    };
    // Both nested types are defined above their members; the branch is held directly and the
    // commit may be unset.
    Branch branch;
    std::optional<Commit> commit;
    static BBEndpoint decode(const JsonCursor &json);
};

struct BBParticipant {
    std::optional<BBUser> user;
    std::optional<bool> approved;
    std::optional<QString> state;
    std::optional<QString> participated_on;
    static BBParticipant decode(const JsonCursor &json);
};

struct BBPull {
    qint64 id = 0;
    QString title;
    QString state;
    std::optional<QString> updated_on;
    std::optional<BBUser> author;
    BBEndpoint source;
    BBEndpoint destination;
    std::optional<BBLinks> links;
    std::optional<bool> draft;
    std::optional<QString> description;
    // An unset list means that no participants were stored, which is not the same statement as an
    // empty list.
    std::optional<QList<BBParticipant>> participants;
    static BBPull decode(const JsonCursor &json);
};

struct BBComment {
    struct Content {
        std::optional<QString> raw;
        static Content decode(const JsonCursor &json);
    };
    struct Inline {
        std::optional<QString> path;
        std::optional<qint64> to;
        std::optional<qint64> from;
        static Inline decode(const JsonCursor &json);
    };
    qint64 id = 0;
    std::optional<Content> content;
    std::optional<BBUser> user;
    std::optional<QString> created_on;
    // The trailing underscore is needed because inline is a C++ keyword.
    std::optional<Inline> inline_; // the key "inline"
    std::optional<bool> deleted;
    std::optional<BBLinks> links;
    static BBComment decode(const JsonCursor &json);
};

struct BBDiffstat {
    struct FileRef {
        QString path;
        static FileRef decode(const JsonCursor &json);
    };
    QString status;
    std::optional<qint64> lines_added;
    std::optional<qint64> lines_removed;
    // Either side may be unset, so take a path from the side that is present.
    std::optional<FileRef> old;
    // As with inline_, the plain word is a C++ keyword.
    std::optional<FileRef> new_; // the key "new"
    static BBDiffstat decode(const JsonCursor &json);
};

struct BBStatus {
    std::optional<QString> key;
    std::optional<QString> name;
    QString state;
    std::optional<QString> url;
    std::optional<QString> description;
    static BBStatus decode(const JsonCursor &json);
};

// A whole reply as one record, or as an array of them.
template <typename Record>
[[nodiscard]] Record decodeDocument(const QByteArray &body)
{
    // The parsed cursor is a temporary that lives until this statement ends, so a decode must not
    // keep a reference to it.
    return Record::decode(JsonCursor::parse(body));
}
template <typename Record>
[[nodiscard]] QList<Record> decodeArray(const QByteArray &body)
{
    // Record appears in no parameter, so the caller has to name it, as in
    // decodeArray<GHPull>(body).
    return JsonCursor::parse(body).elements<Record>();
}

} // namespace brindlemoor::HostingWire
