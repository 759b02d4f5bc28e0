// The sequence-editor helper run as git runs it, on temporary files.

#include "FakeExecutable.h"
#include "TemporaryDirectory.h"

#include "Git/GitEnvironment.h"
#include "Process/ProcessRun.h"
#include "Process/Subprocess.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// What one run of the editor left behind; the status starts at -1 so that an unfilled result does
// not pass for success.
struct EditorRun {
    int status = -1;
    QByteArray standardError;
};

EditorRun runEditor(const QStringList &arguments, const std::optional<QString> &todo)
{
    GitEnvironment environment = currentProcessEnvironment();
    // Removed first, as a value inherited from the surrounding process would otherwise reach the
    // runs that need it unset.
    environment.erase(QStringLiteral("BRINDLEMOOR_SEQUENCE_TODO"));
    if (todo)
        environment[QStringLiteral("BRINDLEMOOR_SEQUENCE_TODO")] = *todo;
    ProcessLaunchSpec spec;
    spec.executable = QStringLiteral(BRINDLEMOOR_SEQUENCE_EDITOR);
    spec.arguments = arguments;
    spec.workingDirectory = QDir::tempPath();
    spec.environment = encodeEnvironment(environment);
    ProcessRunOptions options;
    // Bounds a run that hangs, so it cannot block the whole test program.
    options.timeoutSeconds = 30;
    const ProcessRunOutcome outcome = runProcess(spec, options);
    return {outcome.status.exitCode, outcome.stderrBytes};
}

// Returns void because ASSERT_TRUE needs that; a failure is reported and leaves this function, but
// not the calling test.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(SequenceEditorTest, ReplacesOnlyARebaseTodoListWithThePreparedOne)
{
    const TemporaryDirectory folder;
    const QString todo = folder.filePath(QStringLiteral("git-rebase-todo"));
    const QString message = folder.filePath(QStringLiteral("COMMIT_EDITMSG"));
    const QString prepared = folder.filePath(QStringLiteral("git-rebase-todo.brindlemoor"));
    const QByteArray gitList = "pick 1111111 one\npick 2222222 two\n";
    const QByteArray ourList = "pick 2222222 two\nsquash 1111111 one\n";
    const QByteArray ourMessage = "squashed\n";
    write(todo, gitList);
    write(message, ourMessage);
    write(prepared, ourList);

    struct Case {
        QStringList arguments;
        std::optional<QString> preparedTodo;
        int status;
        QByteArray error;
        QByteArray todoAfter;
    };
    // A path that is never created, for the case where the variable is set but its file cannot be
    // read.
    const QString missing = folder.filePath(QStringLiteral("missing"));
    const Case cases[] = {
        {{message}, std::nullopt, 0, {}, gitList},
        {{QStringLiteral("--accept"), QStringLiteral("x"), QStringLiteral("y"), todo}, prepared, 0, {}, gitList},
        {{QStringLiteral("--sequence"), message}, prepared, 1,
            "BrindlemoorSequenceEditor: refusing to edit 'COMMIT_EDITMSG': not a rebase todo list\n", gitList},
        {{QStringLiteral("--sequence"), prepared}, prepared, 1,
            "BrindlemoorSequenceEditor: refusing to edit 'git-rebase-todo.brindlemoor': not a rebase todo list\n",
            gitList},
        {{QStringLiteral("--sequence"), todo}, std::nullopt, 1,
            "BrindlemoorSequenceEditor: BRINDLEMOOR_SEQUENCE_TODO is not set or unreadable\n", gitList},
        {{QStringLiteral("--sequence"), todo}, missing, 1,
            "BrindlemoorSequenceEditor: BRINDLEMOOR_SEQUENCE_TODO is not set or unreadable\n", gitList},
        {{QStringLiteral("--squash"), todo}, prepared, 1, "BrindlemoorSequenceEditor: unknown mode --squash\n",
            gitList},
        {{QStringLiteral("--squash")}, prepared, 1, "BrindlemoorSequenceEditor: missing file argument\n", gitList},
        {{QStringLiteral("--accept")}, std::nullopt, 1, "BrindlemoorSequenceEditor: missing file argument\n", gitList},
        {{}, std::nullopt, 1, "BrindlemoorSequenceEditor: missing file argument\n", gitList},
        {{QStringLiteral("--sequence"), QString()}, prepared, 1, "BrindlemoorSequenceEditor: missing file argument\n",
            gitList},
        // A first argument that begins with "--" is always the mode.
        {{QStringLiteral("--git-rebase-todo")}, prepared, 1, "BrindlemoorSequenceEditor: missing file argument\n",
            gitList},
        {{QStringLiteral("--sequence"), todo}, prepared, 0, {}, ourList},
    };
    for (const Case &c : cases) {
        const EditorRun run = runEditor(c.arguments, c.preparedTodo);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.standardError, c.error) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(readWholeFile(todo), c.todoAfter) << c.arguments.join(u' ').toStdString();
    }
    // The prepared list is copied, not moved or used up, and the commit message survives the
    // refused attempt to edit it.
    EXPECT_EQ(readWholeFile(prepared), ourList);
    EXPECT_EQ(readWholeFile(message), ourMessage);

    // An empty prepared list empties the todo list; nothing is left beside it.
    write(prepared, {});
    // An empty file is a valid list, unlike an unset variable or an unreadable file, which are
    // errors above.
    EXPECT_EQ(runEditor({QStringLiteral("--sequence"), todo}, prepared).status, 0);
    EXPECT_EQ(readWholeFile(todo), QByteArray());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}
