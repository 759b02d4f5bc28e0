// What the composer makes of typed text: the message sent (trimmed, comments removed or kept, the
// body wrapped at its limit, a body without a subject refused), the split of a template into subject
// and body, and the length and comment aids, counted in user-perceived characters.

#include "State/CommitComposerMessage.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Runs the composer's pure text functions on literal input, with no repository or state. Most
// tests are tables whose rows carry a name, printed when a row fails. The first two cover the way
// from typed fields to the message sent and from one text back to the two fields; the others cover
// the initials and the optional hints shown beside the fields, where an empty optional means that
// no hint is shown.
TEST(CommitComposerMessage, MessageFromSubjectAndBody)
{
    const QString longSubject(200, QLatin1Char('s'));
    // Thirty words of four letters and a space are 150 characters, and trimming takes the last
    // space.
    const QString longWords = QStringLiteral("word ").repeated(30).trimmed(); // 149 characters
    struct Case {
        const char *name;
        QString subject;
        QString body;
        CommitMessageRules rules;
        QString message;
        // The default lets a row leave this out; the row with a refused body sets it.
        bool lacksSubject = false;
    };
    // The three rule sets differ from one another in comment removal and wrap mode, while the
    // limit stays at 72. In the hard wrap row, 14 words take 14 * 5 - 1 = 69 characters and a
    // fifteenth would make 74, so the 30 words break into lines of 14, 14 and 2.
    const CommitMessageRules keep{false, BodyWrapMode::softWrap, 72};
    const CommitMessageRules remove{true, BodyWrapMode::softWrap, 72};
    const CommitMessageRules wrap{false, BodyWrapMode::hardWrap, 72};
    const Case cases[] = {
        {"spaces and newlines around both are dropped", QStringLiteral("  Fix it \n"), QStringLiteral("\n  Why.\n\n"),
         keep, QStringLiteral("Fix it\n\nWhy.")},
        {"a blank body gives the subject alone", QStringLiteral("Fix"), QStringLiteral(" \n\t\n"), keep,
         QStringLiteral("Fix")},
        {"comment lines are kept when not removed", QStringLiteral("Fix"), QStringLiteral("# note\nbody"), keep,
         QStringLiteral("Fix\n\n# note\nbody")},
        {"comment lines go before trimming", QStringLiteral("Fix"), QStringLiteral("body\n  # note\n"), remove,
         QStringLiteral("Fix\n\nbody")},
        {"a body of comments only gives the subject alone", QStringLiteral("Fix"), QStringLiteral("# a\n\t# b"),
         remove, QStringLiteral("Fix")},
        {"hard wrap wraps the body, never the subject", longSubject, longWords, wrap,
         longSubject + QStringLiteral("\n\n") + QStringLiteral("word ").repeated(14).trimmed() + QLatin1Char('\n')
             + QStringLiteral("word ").repeated(14).trimmed() + QLatin1Char('\n')
             + QStringLiteral("word ").repeated(2).trimmed()},
        {"soft wrap leaves long lines", QStringLiteral("Fix"), longWords, keep,
         QStringLiteral("Fix\n\n") + longWords},
        {"empty subject and body: an amend keeps the old message", QString(), QStringLiteral("  "), keep, QString()},
        {"a body without a subject is refused", QStringLiteral("  "), QStringLiteral("word"), keep,
         QStringLiteral("\n\nword"), true},
        {"a body that comments away leaves nothing to refuse", QString(), QStringLiteral("# only"), remove, QString()},
    };
    for (const Case &c : cases) {
        const CommitMessageDraft draft = draftCommitMessage(c.subject, c.body, c.rules);
        // QString compares null and empty as equal, so a row with QString() accepts either form.
        EXPECT_EQ(draft.message(), c.message) << c.name;
        // Checked for each row, because a refused draft still has a message: "\n\nword" keeps the
        // separator after its empty subject.
        EXPECT_EQ(draft.lacksSubject(), c.lacksSubject) << c.name;
    }
}

TEST(CommitComposerMessage, SplitIntoSubjectAndBody)
{
    struct Case {
        const char *name;
        QString text;
        SubjectAndBody parts;
    };
    // The first line feed ends the subject, and blank lines right after it belong to neither part.
    // For "\n \t\nBody\nmore" the subject is empty, the line of a space and a tab is skipped, and
    // the body starts at "Body".
    const Case cases[] = {
        {"blank lines after the subject are skipped, inner ones kept",
         QStringLiteral("Subject\n\n\nText\n\nLast"), {QStringLiteral("Subject"), QStringLiteral("Text\n\nLast")}},
        {"the subject keeps its spaces", QStringLiteral("  spaced  "), {QStringLiteral("  spaced  "), QString()}},
        {"a leading line feed gives an empty subject", QStringLiteral("\n \t\nBody\nmore"),
         {QString(), QStringLiteral("Body\nmore")}},
        {"a final line feed stays with the body", QStringLiteral("Subject\n\nText\n"),
         {QStringLiteral("Subject"), QStringLiteral("Text\n")}},
        {"a subject and a final line feed leave no body", QStringLiteral("Subject\n"),
         {QStringLiteral("Subject"), QString()}},
        {"no-break spaces count as blank", QStringLiteral("S\n\u00a0\u2003\nB"), {QStringLiteral("S"), QStringLiteral("B")}},
        {"an empty text empties both", QString(), {QString(), QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitSubjectAndBody(c.text), c.parts) << c.name;
}

TEST(CommitComposerMessage, IdentityInitials)
{
    // With several words the first and the last count, so "ada lovelace byron" gives AB. A comma
    // swaps the order, so "Doe, John" gives D then J. Letters are raised to upper case beyond
    // ASCII too, and a name without any letters gives a question mark.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Doe, John"), QStringLiteral("DJ")},
        {QStringLiteral("ada lovelace byron"), QStringLiteral("AB")},
        {QStringLiteral("émile"), QStringLiteral("É")},
        {QString(), QStringLiteral("?")},
        {QStringLiteral(" "), QStringLiteral("?")},
        {QStringLiteral(","), QStringLiteral("?")},
    };
    for (const auto &[name, initials] : cases)
        EXPECT_EQ(identityInitials(name), initials) << name.toStdString();
}

TEST(CommitComposerMessage, BodyLineGauge)
{
    // The long line comes second, after a short "x", so a gauge that names it has to say L2.
    const auto body = [](int length) { return QStringLiteral("x\n") + QString(length, QLatin1Char('a')); };
    // With a limit of 72 the gauge stays away at 61 characters and appears at 62, ten before the
    // limit. Mode none has no gauge even at 100.
    EXPECT_FALSE(bodyLineGauge(body(61), BodyWrapMode::softWrap, 72));
    EXPECT_FALSE(bodyLineGauge(body(100), BodyWrapMode::none, 72));
    EXPECT_FALSE(bodyLineGauge(QString(), BodyWrapMode::softWrap, 72));
    EXPECT_EQ(bodyLineGauge(body(62), BodyWrapMode::softWrap, 72),
              (LengthGauge{QStringLiteral("L2 62/72"), false, QStringLiteral("Longest body line: 62 of 72 characters.")}));
    EXPECT_EQ(bodyLineGauge(body(73), BodyWrapMode::softWrap, 72)->isOver, true);
    const std::optional<LengthGauge> wrapped = bodyLineGauge(body(73), BodyWrapMode::hardWrap, 72);
    ASSERT_TRUE(wrapped);
    // The same 73 characters are over under soft wrap but not here, because hard wrap will break
    // the line at commit.
    EXPECT_FALSE(wrapped->isOver);
    EXPECT_EQ(wrapped->help,
              QStringLiteral("Longest body line: 73 of 72 characters. Long lines are wrapped when you commit."));
    // Of two equally long lines the first is named; a flag of five code points is one character.
    const QString flag = QStringLiteral("🏳️‍🌈");
    // The second line is 69 letters and one flag, 70 in all, which ties with the first. Counting
    // code points would make it longer and name L2 instead.
    EXPECT_EQ(bodyLineGauge(QString(70, QLatin1Char('b')) + QLatin1Char('\n') + QString(69, QLatin1Char('c')) + flag,
                            BodyWrapMode::softWrap, 72)
                  ->text,
              QStringLiteral("L1 70/72"));
}

TEST(CommitComposerMessage, SubjectCounterCountsCharacters)
{
    // Spaces count as typed, so the counter measures the raw field and not the trimmed subject.
    EXPECT_EQ(subjectCounter(QStringLiteral("   "), true, 50)->text, QStringLiteral("3/50"));
    EXPECT_FALSE(subjectCounter(QString(), true, 50));
    EXPECT_FALSE(subjectCounter(QStringLiteral("a"), false, 50));
    // "é" as e and a combining accent, and a family emoji of seven code points: one character each.
    const QString subject = QStringLiteral("Cafe\u0301 👨‍👩‍👧");
    EXPECT_EQ(subjectCounter(subject, true, 50)->text, QStringLiteral("6/50"));
    // Six characters against a limit of six are still within it; over starts at one more.
    EXPECT_FALSE(subjectCounter(subject, true, 6)->isOver);
    EXPECT_TRUE(subjectCounter(subject, true, 5)->isOver);
}

TEST(CommitComposerMessage, CommentLineWarning)
{
    // The second argument turns the warning on and the third tells whether comment lines are
    // removed. Indented lines count as comments, whereas a # inside a line does not. The flag in
    // the result is true when the lines will be lost.
    EXPECT_FALSE(commentLineWarning(QStringLiteral("# a"), false, true));
    EXPECT_FALSE(commentLineWarning(QStringLiteral("text #1"), true, true));
    EXPECT_EQ(commentLineWarning(QStringLiteral("x\n   # note"), true, true),
              (CommentLineWarning{QStringLiteral("Lines starting with # will be removed from the message."), true}));
    EXPECT_EQ(commentLineWarning(QStringLiteral("\t# note"), true, false),
              (CommentLineWarning{QStringLiteral("The message contains lines starting with # — they will be committed."),
                                  false}));
}

} // namespace
} // namespace brindlemoor
