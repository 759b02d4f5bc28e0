#include "Rewrite/InteractiveRebasePlanner.h"

#include "Git/GitCommandResult.h"

#include "RewriteFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace brindlemoor;
using namespace brindlemoor::test;
using Action = InteractiveRebaseAction;

namespace {

// "A" becomes id `A0000` with subject "subject A", so the expected lines below can be worked out
// from the name.
InteractiveRebaseCommit commitNamed(const QString &name)
{
    return InteractiveRebaseCommit{name + QStringLiteral("0000"), name, QStringLiteral("Author"), {},
                                   QStringLiteral("subject ") + name, QStringLiteral("subject ") + name};
}

InteractiveRebaseStep step(const QString &name, Action action, std::optional<QString> message = std::nullopt)
{
    return InteractiveRebaseStep{commitNamed(name), action, std::move(message)};
}

// The todo of `steps`, recording each message-file call as "position:message".
QString todoRecordingCalls(const QList<InteractiveRebaseStep> &steps, QStringList *calls,
                           const QString &git = QStringLiteral("/usr/bin/git"))
{
    return InteractiveRebasePlanner::todo(steps, git, [calls](qsizetype position, const QString &message) {
        calls->append(QString::number(position) + QLatin1Char(':') + message);
        return QStringLiteral("/work/message-") + QString::number(position) + QStringLiteral(".txt");
    });
}

} // namespace

TEST(InteractiveRebasePlannerTest, WorkedExampleWritesSevenLines)
{
    // Three groups: A is 0, B with C is 1, E with F is 2. B's typed message replaces what a squash
    // would combine, so C is written as `fixup`, and the exec with message-1 follows the drop of
    // D. Six steps and one exec make seven lines.
    const QList<InteractiveRebaseStep> plan{
        step(QStringLiteral("A"), Action::pick),   step(QStringLiteral("B"), Action::reword, QStringLiteral("New B")),
        step(QStringLiteral("C"), Action::squash), step(QStringLiteral("D"), Action::drop),
        step(QStringLiteral("E"), Action::pick),   step(QStringLiteral("F"), Action::fixup),
    };
    QStringList calls;
    const QString todo = todoRecordingCalls(plan, &calls);
    const QStringList expected{
        QStringLiteral("pick A0000 # subject A"),
        QStringLiteral("pick B0000 # subject B"),
        QStringLiteral("fixup C0000 # subject C"),
        QStringLiteral("drop D0000 # subject D"),
        QStringLiteral("exec '/usr/bin/git' commit --amend --allow-empty --no-verify --quiet -F '/work/message-1.txt'"),
        QStringLiteral("pick E0000 # subject E"),
        QStringLiteral("fixup F0000 # subject F"),
    };
    EXPECT_EQ(todo, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_EQ(calls, QStringList{QStringLiteral("1:New B")});

    const QList<InteractiveRebasePreviewCommit> preview = InteractiveRebasePlanner::preview(plan);
    // D is dropped and appears nowhere; the other five commits end as three.
    ASSERT_EQ(preview.size(), 3);
    EXPECT_EQ(preview[0], (InteractiveRebasePreviewCommit{QStringLiteral("subject A"), {QStringLiteral("A0000")}, false}));
    EXPECT_EQ(preview[1].subject, QStringLiteral("New B"));
    EXPECT_EQ(preview[1].id(), QStringLiteral("B0000+C0000"));
    EXPECT_TRUE(preview[1].rewordsMessage);
    EXPECT_EQ(preview[2].id(), QStringLiteral("E0000+F0000"));
    EXPECT_FALSE(preview[2].rewordsMessage);
}

TEST(InteractiveRebasePlannerTest, ValidationRefusesInOrder)
{
    struct Case {
        const char *name;
        QList<InteractiveRebaseStep> plan;
        const char *error; // nullptr: valid
    };
    // The checks run in order: empty plan, folding, duplicates. A leading drop leaves nothing to
    // fold into, so dropping A and fixing up B is refused. A drop still counts as an entry, so A
    // picked and then dropped is listed twice.
    const Case cases[] = {
        {"empty", {}, "The rebase plan is empty."},
        {"fixup after leading drops",
         {step(QStringLiteral("A"), Action::drop), step(QStringLiteral("B"), Action::fixup)},
         "'subject B' cannot be squashed or fixed up: there is no earlier commit in the plan to fold it into."},
        {"squash first", {step(QStringLiteral("A"), Action::squash)},
         "'subject A' cannot be squashed or fixed up: there is no earlier commit in the plan to fold it into."},
        {"drops only", {step(QStringLiteral("A"), Action::drop), step(QStringLiteral("B"), Action::drop)}, nullptr},
        {"pick after drops", {step(QStringLiteral("A"), Action::drop), step(QStringLiteral("B"), Action::pick)}, nullptr},
        {"twice, once dropped",
         {step(QStringLiteral("A"), Action::pick), step(QStringLiteral("A"), Action::drop)},
         "The rebase plan lists a commit twice."},
        // The fold check comes first, so a doubled commit behind a leading squash reports the squash.
        {"squash first and twice",
         {step(QStringLiteral("A"), Action::squash), step(QStringLiteral("A"), Action::pick)},
         "'subject A' cannot be squashed or fixed up: there is no earlier commit in the plan to fold it into."},
    };
    for (const Case &c : cases) {
        // `gitErrorText` gives "no error" when nothing is thrown, which is what a valid plan has
        // to produce.
        const QString error = gitErrorText([&] { InteractiveRebasePlanner::validate(c.plan); });
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QStringLiteral("no error")) << c.name;
    }
}

TEST(InteractiveRebasePlannerTest, MessagesDecideBetweenSquashAndExec)
{
    struct Case {
        const char *name;
        QList<InteractiveRebaseStep> plan;
        QStringList lines;
        QStringList calls;
    };
    const QString exec0 =
        QStringLiteral("exec '/usr/bin/git' commit --amend --allow-empty --no-verify --quiet -F '/work/message-0.txt'");
    // A typed message counts for a reword, or for a pick with a squash behind it; on a lone pick,
    // or when blank, it is ignored. When it counts, the squash is written as `fixup` and the exec
    // sets the text; otherwise `squash` stays and git combines the messages. Positions count
    // groups with and without a message, so a reword in the second group asks for 1.
    const Case cases[] = {
        {"one pick", {step(QStringLiteral("A"), Action::pick)}, {QStringLiteral("pick A0000 # subject A")}, {}},
        {"blank reword is a plain pick",
         {step(QStringLiteral("A"), Action::reword, QStringLiteral(" \n\t"))},
         {QStringLiteral("pick A0000 # subject A")},
         {}},
        {"message on a lone pick is ignored",
         {step(QStringLiteral("A"), Action::pick, QStringLiteral("typed"))},
         {QStringLiteral("pick A0000 # subject A")},
         {}},
        {"pick with a message and a squash member takes the message",
         {step(QStringLiteral("A"), Action::pick, QStringLiteral("typed")), step(QStringLiteral("B"), Action::squash)},
         {QStringLiteral("pick A0000 # subject A"), QStringLiteral("fixup B0000 # subject B"), exec0},
         {QStringLiteral("0:typed")}},
        {"squash without a message lets git combine",
         {step(QStringLiteral("A"), Action::pick), step(QStringLiteral("B"), Action::squash)},
         {QStringLiteral("pick A0000 # subject A"), QStringLiteral("squash B0000 # subject B")},
         {}},
        {"exec after the last member and the drops behind it",
         {step(QStringLiteral("A"), Action::reword, QStringLiteral("m")), step(QStringLiteral("B"), Action::fixup),
          step(QStringLiteral("C"), Action::drop), step(QStringLiteral("D"), Action::pick)},
         {QStringLiteral("pick A0000 # subject A"), QStringLiteral("fixup B0000 # subject B"),
          QStringLiteral("drop C0000 # subject C"), exec0, QStringLiteral("pick D0000 # subject D")},
         {QStringLiteral("0:m")}},
        {"position counts every group",
         {step(QStringLiteral("A"), Action::pick), step(QStringLiteral("B"), Action::reword, QStringLiteral("m"))},
         {QStringLiteral("pick A0000 # subject A"), QStringLiteral("pick B0000 # subject B"),
          QStringLiteral("exec '/usr/bin/git' commit --amend --allow-empty --no-verify --quiet -F '/work/message-1.txt'")},
         {QStringLiteral("1:m")}},
        {"drops only", {step(QStringLiteral("A"), Action::drop)}, {QStringLiteral("drop A0000 # subject A")}, {}},
    };
    for (const Case &c : cases) {
        // A fresh list per case, so calls from one plan cannot satisfy the next.
        QStringList calls;
        EXPECT_EQ(todoRecordingCalls(c.plan, &calls), c.lines.join(QLatin1Char('\n')) + QLatin1Char('\n')) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST(InteractiveRebasePlannerTest, CommentsAndPathsSurviveTheShell)
{
    InteractiveRebaseStep multiLine = step(QStringLiteral("A"), Action::reword, QStringLiteral("m"));
    multiLine.commit.subject = QStringLiteral("one\ntwo\rthree");
    QStringList calls;
    const QString todo = InteractiveRebasePlanner::todo({multiLine}, QStringLiteral("/opt/my git/it's"),
                                                        [](qsizetype, const QString &) {
                                                            return QStringLiteral("/tmp/o'k dir/message-0.txt");
                                                        });
    // Inside single quotes the shell expands nothing. A quote within the text closes the string,
    // adds an escaped quote and opens it again, so `it's` is written as `'it'\''s'`.
    EXPECT_EQ(todo, QStringLiteral("pick A0000 # one two three\n"
                                   "exec '/opt/my git/it'\\''s' commit --amend --allow-empty --no-verify --quiet "
                                   "-F '/tmp/o'\\''k dir/message-0.txt'\n"));
    EXPECT_EQ(InteractiveRebasePlanner::shellQuote(QString()), QStringLiteral("''"));

    // The quoted text is one argument to a real shell.
    TemporaryDirectory folder;
    const QString tricky = folder.filePath(QStringLiteral("it's a $HOME `x` \"file\""));
    // Git runs an alias that starts with `!` through a shell. `printf '%s'` repeats its format for
    // each argument, so text split at its spaces would come back without them, and an expanded
    // `$HOME` or backtick would differ too.
    const GitOutput printed = runGitAllowingFailure(
        folder.path(), {QStringLiteral("-c"), QStringLiteral("alias.show-arg=!printf '%s' ") + InteractiveRebasePlanner::shellQuote(tricky),
                        QStringLiteral("show-arg")});
    EXPECT_EQ(QString::fromUtf8(printed.out), tricky);
}

TEST(InteractiveRebasePlannerTest, PreviewSubjectsAndActions)
{
    const QList<InteractiveRebaseStep> plan{
        step(QStringLiteral("X"), Action::pick, QStringLiteral("\n   first line  \nsecond")),
        step(QStringLiteral("Y"), Action::squash), step(QStringLiteral("Z"), Action::fixup),
        step(QStringLiteral("W"), Action::reword, QStringLiteral("\u2028\r\nonly"))};
    // A message's subject is its first line that is not blank, without leading spaces but with
    // trailing ones: "\n   first line  \nsecond" gives "first line  ". In the last step the U+2028
    // separator counts as blank too.
    const QList<InteractiveRebasePreviewCommit> preview = InteractiveRebasePlanner::preview(plan);
    ASSERT_EQ(preview.size(), 2);
    EXPECT_EQ(preview[0].subject, QStringLiteral("first line  "));
    EXPECT_EQ(preview[0].id(), QStringLiteral("X0000+Y0000+Z0000"));
    EXPECT_EQ(preview[1].subject, QStringLiteral("only"));

    for (const Action action : allInteractiveRebaseActions())
        EXPECT_EQ(interactiveRebaseActionFromRawValue(rawValue(action)), action);
    // Matching is exact, so a capitalised "Pick" names no action.
    EXPECT_FALSE(interactiveRebaseActionFromRawValue(QStringLiteral("Pick")));
    EXPECT_EQ(title(Action::fixup), QStringLiteral("Fixup"));
    EXPECT_TRUE(foldsIntoPrevious(Action::squash));
    EXPECT_FALSE(foldsIntoPrevious(Action::drop));

    // Only the `refs/heads/` prefix goes: the slash within `topic/a` stays, and `HEAD`, having no
    // such prefix, is returned as it is.
    const InteractiveRebaseRange range{std::nullopt, QStringLiteral("refs/heads/topic/a"), {}, {}};
    EXPECT_EQ(range.branchName(), QStringLiteral("topic/a"));
    EXPECT_EQ((InteractiveRebaseRange{std::nullopt, QStringLiteral("HEAD"), {}, {}}).branchName(), QStringLiteral("HEAD"));
}

TEST(InteractiveRebasePlannerTest, MessageFileErrorsPassThrough)
{
    const QList<InteractiveRebaseStep> plan{step(QStringLiteral("A"), Action::reword, QStringLiteral("m"))};
    EXPECT_THROW((void)InteractiveRebasePlanner::todo(plan, QStringLiteral("git"),
                                                      [](qsizetype, const QString &) -> QString {
                                                          throw std::runtime_error("disk full");
                                                      }),
                 std::runtime_error);
}
