#pragma once
// What the commit composer makes of the text typed into it, as pure functions: the message sent to
// git, the split of a template or a generated text into subject and body, the identity's monogram,
// and the three length and comment aids shown while typing. Lengths count user-perceived characters.

#include "Preferences/PreferenceOptions.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace brindlemoor {

struct CommitMessageDraft {
    QString subject; // trimmed
    QString body; // comment lines removed and wrapped as asked, then trimmed

    // The subject, then a blank line and the body when there is one.
    [[nodiscard]] QString message() const;
    // A body without a subject is never sent: git's clean-up would make its first line the subject.
    [[nodiscard]] bool lacksSubject() const { return subject.isEmpty() && !body.isEmpty(); }
    bool operator==(const CommitMessageDraft &) const = default;
};

struct CommitMessageRules {
    bool removeCommentLines = true;
    BodyWrapMode wrapMode = BodyWrapMode::softWrap;
    qint64 bodyCharLimit = 72;
};

[[nodiscard]] CommitMessageDraft draftCommitMessage(const QString &subject, const QString &bodyText,
                                                    const CommitMessageRules &rules);

struct SubjectAndBody {
    QString subject;
    QString body;
    bool operator==(const SubjectAndBody &) const = default;
};

// The first line, untouched, is the subject; the body runs from the next line that is not blank to
// the end, lines kept as they are.
[[nodiscard]] SubjectAndBody splitSubjectAndBody(QStringView text);

// The first letters of the first and last words of a git identity's name, or "?".
[[nodiscard]] QString identityInitials(const QString &name);

struct LengthGauge {
    QString text;
    bool isOver = false;
    QString help; // empty: no tooltip
    bool operator==(const LengthGauge &) const = default;
};

// The longest body line against the limit, from ten characters below it on; nothing in `none` mode.
[[nodiscard]] std::optional<LengthGauge> bodyLineGauge(QStringView bodyText, BodyWrapMode mode, qint64 limit);
// The subject's length against its limit, while it is shown and the subject is not empty.
[[nodiscard]] std::optional<LengthGauge> subjectCounter(QStringView subject, bool show, qint64 limit);

struct CommentLineWarning {
    QString text;
    bool isRemoval = false;
    bool operator==(const CommentLineWarning &) const = default;
};

[[nodiscard]] std::optional<CommentLineWarning> commentLineWarning(QStringView bodyText, bool warn,
                                                                   bool alwaysRemove);

} // namespace brindlemoor
