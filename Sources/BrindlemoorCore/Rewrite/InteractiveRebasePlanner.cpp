#include "Rewrite/InteractiveRebasePlanner.h"

#include "Git/GitCommandResult.h"
#include "Text/LineBreaks.h"
#include "Text/RawValues.h"

#include <QHash>
#include <QSet>

namespace brindlemoor {

// Cuts just the leading refs/heads/, so refs/heads/topic/a gives topic/a; a ref outside that
// namespace is returned whole.
QString InteractiveRebaseRange::branchName() const
{
    static const QString prefix = QStringLiteral("refs/heads/");
    return branchRef.startsWith(prefix) ? branchRef.mid(prefix.size()) : branchRef;
}

QString rawValue(InteractiveRebaseAction action)
{
    switch (action) {
    case InteractiveRebaseAction::pick:
        return QStringLiteral("pick");
    case InteractiveRebaseAction::reword:
        return QStringLiteral("reword");
    case InteractiveRebaseAction::squash:
        return QStringLiteral("squash");
    case InteractiveRebaseAction::fixup:
        return QStringLiteral("fixup");
    case InteractiveRebaseAction::drop:
        break;
    }
    return QStringLiteral("drop");
}

std::optional<InteractiveRebaseAction> interactiveRebaseActionFromRawValue(const QString &raw)
{
    return caseWithRawValue(allInteractiveRebaseActions(), raw);
}

// Indexing the first character is valid because rawValue never returns an empty string.
QString title(InteractiveRebaseAction action)
{
    QString text = rawValue(action);
    text[0] = text[0].toUpper();
    return text;
}

bool foldsIntoPrevious(InteractiveRebaseAction action)
{
    return action == InteractiveRebaseAction::squash || action == InteractiveRebaseAction::fixup;
}

// The reverse lookup from text searches this list, so a new action has to be added here as well as
// in rawValue.
const std::array<InteractiveRebaseAction, 5> &allInteractiveRebaseActions()
{
    static const std::array<InteractiveRebaseAction, 5> all{InteractiveRebaseAction::pick,
                                                            InteractiveRebaseAction::reword,
                                                            InteractiveRebaseAction::squash,
                                                            InteractiveRebaseAction::fixup,
                                                            InteractiveRebaseAction::drop};
    return all;
}

namespace InteractiveRebasePlanner {

// A message on a lone pick is ignored, so text left over after the user switches a row back from
// reword has no effect. The message is returned untrimmed; trimming serves the blank test alone.
std::optional<QString> Group::customMessage() const
{
    if (!head.message || head.message->trimmed().isEmpty())
        return std::nullopt;
    if (head.action != InteractiveRebaseAction::reword && members.isEmpty())
        return std::nullopt;
    return head.message;
}

void validate(const QList<InteractiveRebaseStep> &steps)
{
    if (steps.isEmpty())
        throw GitError::operationFailed(QStringLiteral("The rebase plan is empty."));
    // Just the first step that is not a drop matters, since any later fold has that one to go
    // into. Drop, fixup, pick is refused; drop, pick, fixup passes, and so does a plan of drops
    // alone.
    for (const InteractiveRebaseStep &step : steps) {
        if (step.action == InteractiveRebaseAction::drop)
            continue;
        if (foldsIntoPrevious(step.action)) {
            throw GitError::operationFailed(
                QLatin1Char('\'') + step.commit.subject +
                QStringLiteral("' cannot be squashed or fixed up: there is no earlier commit in the plan to fold it into."));
        }
        break;
    }
    QSet<QString> seen;
    for (const InteractiveRebaseStep &step : steps) {
        if (seen.contains(step.commit.oid))
            throw GitError::operationFailed(QStringLiteral("The rebase plan lists a commit twice."));
        seen.insert(step.commit.oid);
    }
}

// Dropped steps vanish without closing the open group: pick A, drop B, fixup C gives one group of
// A with member C.
QList<Group> groups(const QList<InteractiveRebaseStep> &steps)
{
    QList<Group> result;
    for (const InteractiveRebaseStep &step : steps) {
        if (step.action == InteractiveRebaseAction::drop)
            continue;
        // A fold with no group before it opens its own, which lets preview cope with a plan that
        // validate would refuse.
        if (foldsIntoPrevious(step.action) && !result.isEmpty())
            result.last().members.append(step);
        else
            result.append(Group{step, {}});
    }
    return result;
}

QList<InteractiveRebasePreviewCommit> preview(const QList<InteractiveRebaseStep> &steps)
{
    QList<InteractiveRebasePreviewCommit> result;
    for (const Group &group : groups(steps)) {
        const std::optional<QString> message = group.customMessage();
        InteractiveRebasePreviewCommit commit;
        // With a typed message the preview shows its first line, otherwise the subject of the
        // head, even when squashed members would add their text to the body.
        commit.subject = message ? firstLine(*message) : group.head.commit.subject;
        commit.sourceOIDs.append(group.head.commit.oid);
        for (const InteractiveRebaseStep &member : group.members)
            commit.sourceOIDs.append(member.commit.oid);
        commit.rewordsMessage = message.has_value();
        result.append(commit);
    }
    return result;
}

// Writes one line per step in plan order plus an exec line for each group with a typed message.
// Pick A with a message, squash B, pick C becomes: pick A, fixup B, exec, pick C.
QString todo(const QList<InteractiveRebaseStep> &steps, const QString &gitExecutablePath,
             const MessageFileWriter &messageFile)
{
    validate(steps);
    const QList<Group> planned = groups(steps);
    QHash<QString, qsizetype> groupOfHead;
    for (qsizetype i = 0; i < planned.size(); ++i)
        groupOfHead.insert(planned[i].head.commit.oid, i);

    QStringList lines;
    // Held back until the next head or the end of the list, because the amend must come after all
    // members are folded in. Written straight after the pick, it would amend the head and the
    // folds would follow it.
    std::optional<QString> pendingExec;
    qsizetype currentGroup = -1;
    for (const InteractiveRebaseStep &step : steps) {
        QString subject = step.commit.subject;
        // A line break in the subject would end the comment, and git would read the rest as
        // another command.
        subject.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        const QString comment = QStringLiteral(" # ") + subject;
        if (step.action == InteractiveRebaseAction::drop) {
            lines.append(QStringLiteral("drop ") + step.commit.oid + comment);
            continue;
        }
        if (const auto head = groupOfHead.constFind(step.commit.oid); head != groupOfHead.constEnd()) {
            // The exchange empties the pending slot as it is written, so the line cannot appear a
            // second time for a later group.
            if (pendingExec)
                lines.append(*std::exchange(pendingExec, std::nullopt));
            currentGroup = *head;
            // A reworded head is picked unchanged and amended by the exec line, so git never asks
            // for a message.
            lines.append(QStringLiteral("pick ") + step.commit.oid + comment);
            if (const std::optional<QString> message = planned[currentGroup].customMessage()) {
                const QString file = messageFile(currentGroup, *message);
                // Git runs exec lines through a shell, hence the quoting of both paths.
                // --allow-empty lets the amend succeed on a commit without changes, and
                // --no-verify skips the pre-commit and commit-msg hooks.
                pendingExec = QStringLiteral("exec ") + shellQuote(gitExecutablePath) +
                              QStringLiteral(" commit --amend --allow-empty --no-verify --quiet -F ") + shellQuote(file);
            }
            continue;
        }
        // A member: a group that takes a typed message folds its members silently.
        const bool silent = currentGroup >= 0 && planned[currentGroup].customMessage().has_value();
        // Squash would make git ask for a combined message that the exec line then replaces; fixup
        // avoids the question. Without a typed message the planned action is kept.
        const QString keyword = silent ? QStringLiteral("fixup") : rawValue(step.action);
        lines.append(keyword + QLatin1Char(' ') + step.commit.oid + comment);
    }
    if (pendingExec)
        lines.append(*pendingExec);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Closing the quote, adding an escaped one and reopening turns it's into 'it'\''s', which the
// shell reads as a single word.
QString shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString firstLine(const QString &text)
{
    // Trimming takes every line break off the ends too, so the first line starts at once.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !isLineBreak(trimmed[end]))
        ++end;
    return trimmed.left(end);
}

} // namespace InteractiveRebasePlanner

} // namespace brindlemoor
