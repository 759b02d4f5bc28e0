/*
 * Turns the composer's subject and body into the final commit message, splits an existing message
 * back into the two, and computes the hints shown beside the fields. The functions keep no state:
 * text, limits and switches come in as arguments, and a hint with nothing to show is nullopt.
 */
#include "State/CommitComposerMessage.h"

#include "Preferences/UserProfiles.h"
#include "Text/CommitMessageFormatting.h"
#include "Text/Graphemes.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace brindlemoor {

namespace {

// An empty line counts as blank too, since all_of holds for an empty range.
bool isBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    });
}

} // namespace

QString CommitMessageDraft::message() const
{
    return body.isEmpty() ? subject : subject + QStringLiteral("\n\n") + body;
}

CommitMessageDraft draftCommitMessage(const QString &subject, const QString &bodyText, const CommitMessageRules &rules)
{
    QString body = bodyText;
    // Comments go before wrapping, so a wrapped comment never leaves a half behind.
    if (rules.removeCommentLines)
        body = CommitMessageFormatting::removingCommentLines(body);
    // Only the hard mode changes the text; in the other modes long lines are committed as typed.
    if (rules.wrapMode == BodyWrapMode::hardWrap)
        body = CommitMessageFormatting::hardWrap(body, rules.bodyCharLimit);
    // Trimming comes last, so blank lines left at either end by removed comments go too, and a
    // body of nothing but comments becomes empty and adds no separator in message().
    return {subject.trimmed(), body.trimmed()};
}

SubjectAndBody splitSubjectAndBody(QStringView text)
{
    // Splitting yields at least one part even for empty text, so first() and begin() + 1 are
    // valid.
    const QList<QStringView> lines = text.split(QLatin1Char('\n'));
    SubjectAndBody result{lines.first().toString(), {}};
    // Skips only the blank lines before the body; later ones are kept. "Fix\n\n\nWhy\n\nMore"
    // gives the subject "Fix" and the body "Why\n\nMore".
    const auto firstText = std::find_if(lines.begin() + 1, lines.end(), [](QStringView line) { return !isBlankLine(line); });
    QStringList body;
    for (auto line = firstText; line != lines.end(); ++line)
        body.append(line->toString());
    result.body = body.join(QLatin1Char('\n'));
    return result;
}

QString identityInitials(const QString &name)
{
    // A temporary profile with only its name set, so the initials follow the same rule as those of
    // stored profiles.
    UserProfile profile;
    profile.name = name;
    return profile.initials();
}

std::optional<LengthGauge> bodyLineGauge(QStringView bodyText, BodyWrapMode mode, qint64 limit)
{
    if (mode == BodyWrapMode::none)
        return std::nullopt;
    const std::optional<LongestLine> longest = CommitMessageFormatting::longestLine(bodyText);
    // The gauge appears ten characters before the limit: with 72, a longest line of 61 shows
    // nothing, 62 shows the gauge and 73 is over.
    if (!longest || longest->length < limit - 10)
        return std::nullopt;
    const bool hardWrap = mode == BodyWrapMode::hardWrap;
    LengthGauge gauge;
    gauge.text = QStringLiteral("L%1 %2/%3").arg(longest->lineNumber).arg(longest->length).arg(limit);
    // Never over in hard wrap mode, because draftCommitMessage breaks those lines anyway.
    gauge.isOver = !hardWrap && longest->length > limit;
    gauge.help = QStringLiteral("Longest body line: %1 of %2").arg(longest->length).arg(limit)
        + (hardWrap ? QStringLiteral(" characters. Long lines are wrapped when you commit.")
                    : QStringLiteral(" characters."));
    return gauge;
}

std::optional<LengthGauge> subjectCounter(QStringView subject, bool show, qint64 limit)
{
    if (!show || subject.isEmpty())
        return std::nullopt;
    // Counts graphemes, not UTF-16 units, so an emoji made of several units counts once. Exactly
    // at the limit is not over: 50/50 passes, 51/50 does not.
    const qint64 length = Graphemes::count(subject);
    return LengthGauge{QStringLiteral("%1/%2").arg(length).arg(limit), length > limit, {}};
}

std::optional<CommentLineWarning> commentLineWarning(QStringView bodyText, bool warn, bool alwaysRemove)
{
    // Without `warn` nothing is shown, even when the lines are going to be removed.
    if (!warn || !CommitMessageFormatting::containsCommentLines(bodyText))
        return std::nullopt;
    if (alwaysRemove)
        return CommentLineWarning{QStringLiteral("Lines starting with # will be removed from the message."), true};
    return CommentLineWarning{
        QStringLiteral("The message contains lines starting with # — they will be committed."), false};
}

} // namespace brindlemoor
