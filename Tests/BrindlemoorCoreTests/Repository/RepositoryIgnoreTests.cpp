#include "RefsFixture.h"

#include "Repository/IgnoreFileAppend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(GitRepositoryServiceIgnoreTest, AppendsWholeLinesOnlyWhenMissing)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> before; // absent: no .gitignore
        QString pattern;
        QByteArray after;
    };
    const QList<Case> cases{
        {"missing file", std::nullopt, QStringLiteral("*.log\n"), "*.log\n"},
        {"no final newline", QByteArray("build"), QStringLiteral("*.log"), "build\n*.log\n"},
        {"crlf line already there", QByteArray("build\r\n*.log\r\n"), QStringLiteral("*.log"), "build\r\n*.log\r\n"},
        {"crlf, new line", QByteArray("build\r\n"), QStringLiteral("*.tmp"), "build\r\n*.tmp\n"},
        {"leading space differs", QByteArray(" *.log\n"), QStringLiteral("*.log"), " *.log\n*.log\n"},
        {"longer line differs", QByteArray("*.log.bak\n"), QStringLiteral("*.log"), "*.log.bak\n*.log\n"},
        {"spaces kept", QByteArray(), QStringLiteral("\r\n *.tmp \u2028"), " *.tmp \n"},
        {"empty file", QByteArray(), QStringLiteral("*.log"), "*.log\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RefsFixture f;
        if (c.before)
            f.repository.writeFile(QStringLiteral(".gitignore"), *c.before);
        f.service->ignore().appendToGitignore(c.pattern);
        EXPECT_EQ(f.repository.readFile(QStringLiteral(".gitignore")), c.after);
    }
}

TEST(GitRepositoryServiceIgnoreTest, TheEditIsOneUndoableStep)
{
    RefsFixture f;
    f.service->ignore().appendToGitignore(QStringLiteral("*.log\n"));
    const std::optional<UndoJournalRecord> created = f.latestRecord();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->label, QStringLiteral("Add '*.log' to .gitignore"));
    f.undo();
    EXPECT_FALSE(QFileInfo::exists(f.repository.filePath(QStringLiteral(".gitignore"))));

    f.repository.writeFile(QStringLiteral(".gitignore"), "build");
    f.service->ignore().appendToGitignore(QStringLiteral("out/"));
    EXPECT_EQ(f.repository.readFile(QStringLiteral(".gitignore")), "build\nout/\n");
    f.undo();
    EXPECT_EQ(f.repository.readFile(QStringLiteral(".gitignore")), "build");
}

TEST(GitRepositoryServiceIgnoreTest, BlankPatternsDoNothing)
{
    RefsFixture f;
    for (const QString &pattern : {QString(), QStringLiteral("\n\r\n"), QStringLiteral("\u2029")})
        f.service->ignore().appendToGitignore(pattern);
    EXPECT_FALSE(QFileInfo::exists(f.repository.filePath(QStringLiteral(".gitignore"))));
    EXPECT_FALSE(f.latestRecord());
}

TEST(GitRepositoryServiceIgnoreTest, SymlinkedGitignoreIsRefusedAndItsTargetUntouched)
{
    RefsFixture f;
    TemporaryDirectory outside(QStringLiteral("outside"));
    const QString target = outside.path() + QStringLiteral("/victim");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep\n");
    }
    for (const QString &linkTarget : {target, outside.path() + QStringLiteral("/dangling")}) {
        QFile::remove(f.repository.filePath(QStringLiteral(".gitignore")));
        ASSERT_TRUE(QFile::link(linkTarget, f.repository.filePath(QStringLiteral(".gitignore"))));
        const GitError error = thrownGitError([&] { f.service->ignore().appendToGitignore(QStringLiteral("*.log")); });
        EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
        EXPECT_TRUE(QFileInfo(f.repository.filePath(QStringLiteral(".gitignore"))).isSymLink());
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep\n");
    EXPECT_FALSE(QFileInfo::exists(outside.path() + QStringLiteral("/dangling")));
}

TEST(IgnoreFileAppendTest, FollowsSymlinksOnlyWhenAllowed)
{
    TemporaryDirectory folder(QStringLiteral("append"));
    const QString target = folder.path() + QStringLiteral("/real");
    const QString link = folder.path() + QStringLiteral("/link");
    IgnoreFileAppend::appendLine(target, "a", false);
    ASSERT_TRUE(QFile::link(target, link));
    IgnoreFileAppend::appendLine(link, "b", false);
    EXPECT_THROW(IgnoreFileAppend::appendLine(link, "c", true), GitError);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "a\nb\n");
}

TEST(GitRepositoryServiceIgnoreTest, LocalExcludeAppendsEachPatternOnce)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("one"));
    TestRepository linked = repository.addWorktree(QStringLiteral("side"));
    const auto service = harness.open(linked.path());
    const QString exclude = repository.gitDir() + QStringLiteral("/info/exclude");
    QFile::remove(exclude);
    QDir(repository.gitDir()).rmdir(QStringLiteral("info"));
    auto contents = [&] {
        QFile file(exclude);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    auto write = [&](const QByteArray &bytes) {
        QFile file(exclude);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    service->ignore().appendToLocalExclude(QStringLiteral("\n\r\n"));
    EXPECT_EQ(contents(), QByteArray("<missing>")); // nothing to add: the file is not even made

    // A linked worktree writes the common directory's file, creating its folder.
    service->ignore().appendToLocalExclude(QStringLiteral(" build/ \n"));
    EXPECT_EQ(contents(), QByteArray(" build/ \n"));
    EXPECT_FALSE(QFile::exists(linked.gitDir() + QStringLiteral("/info/exclude")));
    service->ignore().appendToLocalExclude(QStringLiteral(" build/ "));
    EXPECT_EQ(contents(), QByteArray(" build/ \n"));

    write("*.o\r\nlast");
    service->ignore().appendToLocalExclude(QStringLiteral("*.o"));
    EXPECT_EQ(contents(), QByteArray("*.o\r\nlast"));
    service->ignore().appendToLocalExclude(QStringLiteral("*.tmp"));
    EXPECT_EQ(contents(), QByteArray("*.o\r\nlast\n*.tmp\n"));
    // The pattern takes effect.
    repository.writeFile(QStringLiteral("x.tmp"), "t\n");
    EXPECT_TRUE(repository.gitText({QStringLiteral("status"), QStringLiteral("--porcelain")}).isEmpty());
}

TEST(GitRepositoryServiceIgnoreTest, SeveralPatternsAreOneStepAndALineBreakInsideIsRefused)
{
    RefsFixture f;
    f.repository.writeFile(QStringLiteral(".gitignore"), "build\n");
    f.service->ignore().appendToGitignore(QStringList{QStringLiteral("/a.log"), QStringLiteral("\n"), QStringLiteral("*.tmp")});
    EXPECT_EQ(f.repository.readFile(QStringLiteral(".gitignore")), "build\n/a.log\n*.tmp\n");
    const std::optional<UndoJournalRecord> record = f.latestRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->label, QStringLiteral("Add 2 rules to .gitignore"));
    f.undo();
    EXPECT_EQ(f.repository.readFile(QStringLiteral(".gitignore")), "build\n");

    // A line break inside would write a second rule; nothing is written at all.
    for (const QString &split : {QStringLiteral("/a\n!b"), QStringLiteral("/a\rb")}) {
        const GitError error =
            thrownGitError([&] { f.service->ignore().appendToGitignore(QStringList{QStringLiteral("/ok"), split}); });
        EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
        EXPECT_THROW(f.service->ignore().appendToLocalExclude(QStringList{QStringLiteral("/ok"), split}), GitError);
    }
    EXPECT_EQ(f.repository.readFile(QStringLiteral(".gitignore")), "build\n");
    QFile exclude(f.repository.gitDir() + QStringLiteral("/info/exclude"));
    EXPECT_FALSE(exclude.open(QIODevice::ReadOnly) && exclude.readAll().contains("/ok"));
}
