#pragma once
// An interactive rebase planned in the application: the range it rewrites, one row per commit with
// its action, and the pure planner that checks a plan, previews the commits it makes and writes the
// todo list git runs, with "exec" lines that apply typed messages from files.

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace brindlemoor {

struct InteractiveRebaseCommit {
    QString oid;
    QString shortOID;
    QString authorName;
    QDateTime authorDate;
    QString subject;
    QString message;

    [[nodiscard]] const QString &id() const { return oid; }
    bool operator==(const InteractiveRebaseCommit &) const = default;
};

struct InteractiveRebaseRange {
    std::optional<QString> base; // absent: the range starts at the root commit
    QString branchRef;
    QString headOID;
    QList<InteractiveRebaseCommit> commits; // oldest first

    [[nodiscard]] QString branchName() const;
    bool operator==(const InteractiveRebaseRange &) const = default;
};

enum class InteractiveRebaseAction { pick, reword, squash, fixup, drop };

[[nodiscard]] QString rawValue(InteractiveRebaseAction action);
[[nodiscard]] std::optional<InteractiveRebaseAction> interactiveRebaseActionFromRawValue(const QString &raw);
[[nodiscard]] QString title(InteractiveRebaseAction action);
[[nodiscard]] bool foldsIntoPrevious(InteractiveRebaseAction action);
[[nodiscard]] const std::array<InteractiveRebaseAction, 5> &allInteractiveRebaseActions();

struct InteractiveRebaseStep {
    InteractiveRebaseCommit commit;
    InteractiveRebaseAction action = InteractiveRebaseAction::pick;
    std::optional<QString> message; // typed by the user: a reword's message, or a squash group's

    [[nodiscard]] const QString &id() const { return commit.oid; }
    bool operator==(const InteractiveRebaseStep &) const = default;
};

struct InteractiveRebasePreviewCommit {
    QString subject;
    QStringList sourceOIDs; // the group head first, then its members in plan order
    bool rewordsMessage = false;

    [[nodiscard]] QString id() const { return sourceOIDs.join(QLatin1Char('+')); }
    bool operator==(const InteractiveRebasePreviewCommit &) const = default;
};

namespace InteractiveRebasePlanner {

// One commit of the result: a kept step and the squash and fixup steps folded into it.
struct Group {
    InteractiveRebaseStep head;
    QList<InteractiveRebaseStep> members;

    // The head's message as typed, when it is not blank and the head rewords or has members.
    [[nodiscard]] std::optional<QString> customMessage() const;
    bool operator==(const Group &) const = default;
};

// Stores a group's message in a file and returns the file's path; called with the group's position
// among all groups. May throw.
using MessageFileWriter = std::function<QString(qsizetype groupPosition, const QString &message)>;

// Throws GitError::operationFailed for an empty plan, a squash or fixup with nothing before it to
// fold into, or a commit listed twice.
void validate(const QList<InteractiveRebaseStep> &steps);
[[nodiscard]] QList<Group> groups(const QList<InteractiveRebaseStep> &steps);
[[nodiscard]] QList<InteractiveRebasePreviewCommit> preview(const QList<InteractiveRebaseStep> &steps);
// The todo text, ending in a line feed. Throws what validate and `messageFile` throw.
[[nodiscard]] QString todo(const QList<InteractiveRebaseStep> &steps, const QString &gitExecutablePath,
                           const MessageFileWriter &messageFile);
// Single-quoted for a POSIX shell, each single quote spelled '\''.
[[nodiscard]] QString shellQuote(const QString &text);
// The first non-empty line of the text trimmed at both ends; "" when there is none.
[[nodiscard]] QString firstLine(const QString &text);

} // namespace InteractiveRebasePlanner

} // namespace brindlemoor
