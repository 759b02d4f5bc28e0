/*
 * Drives the real git executable to build repositories for tests. Calls funnel into one process
 * runner, with a checked layer on top that turns a non-zero exit into an exception. Commits made
 * through the commit helpers take their dates from a counter that advances a minute each time, so
 * history order does not depend on the clock. Each repository shares ownership of the temporary
 * folder it lives in, and larger shapes such as conflicts, worktrees and remotes are composed from
 * the small steps.
 */
#include "TestRepository.h"

#include "FakeExecutable.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace brindlemoor::test {

namespace {

// Blocks until git ends, and throws only when it cannot start or runs past two minutes. A failing
// exit code is left to the caller to judge.
GitOutput runGitWithEnvironment(const QString &directory, const QStringList &arguments, const QByteArray &stdinData,
                                const QStringList &extraEnvironment)
{
    QProcess process;
    process.setProgram(gitExecutablePath());
    process.setArguments(arguments);
    process.setWorkingDirectory(directory);
    if (!extraEnvironment.isEmpty()) {
        // Setting a process environment replaces the inherited one entirely, so it starts from a
        // copy of the current one. Otherwise the isolated HOME and git settings would be lost.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : extraEnvironment) {
            // Splits at the first equals sign, so a value may contain more of them:
            // "GIT_AUTHOR_DATE=1700000060 +0000" gives the name GIT_AUTHOR_DATE and the value
            // "1700000060 +0000".
            const auto eq = entry.indexOf(QLatin1Char('='));
            environment.insert(entry.left(eq), entry.mid(eq + 1));
        }
        process.setProcessEnvironment(environment);
    }
    process.start();
    if (!process.waitForStarted(30000))
        throw std::runtime_error("cannot start git");
    if (!stdinData.isEmpty())
        process.write(stdinData);
    // Closed even when there was no input, so a git command reading standard input sees its end
    // and does not wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        throw std::runtime_error("git did not finish: " + arguments.join(QLatin1Char(' ')).toStdString());
    GitOutput output;
    // A crash has no meaningful exit code; -1 makes it count as a failure in checked().
    output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.out = process.readAllStandardOutput();
    output.err = process.readAllStandardError();
    return output;
}

QByteArray checked(const GitOutput &output, const QStringList &arguments)
{
    if (output.exitCode != 0)
        throw std::runtime_error("git " + arguments.join(QLatin1Char(' ')).toStdString() + " failed: " +
                                 output.err.toStdString());
    return output.out;
}

} // namespace

GitOutput runGitAllowingFailure(const QString &directory, const QStringList &arguments, const QByteArray &stdinData)
{
    return runGitWithEnvironment(directory, arguments, stdinData, {});
}

QByteArray runGit(const QString &directory, const QStringList &arguments, const QByteArray &stdinData)
{
    return checked(runGitAllowingFailure(directory, arguments, stdinData), arguments);
}

// The folder is held by shared pointer, so copies of a repository object refer to the same files,
// which are deleted when the last copy goes.
TestRepository::TestRepository(std::shared_ptr<TemporaryDirectory> folder, QString path)
    : m_folder(std::move(folder)), m_path(std::move(path))
{
}

TestRepository TestRepository::init()
{
    auto folder = std::make_shared<TemporaryDirectory>(QStringLiteral("repo"));
    // The repository sits one level below the temporary folder, so the folder itself stays outside
    // the work tree.
    const QString path = folder->filePath(QStringLiteral("work"));
    QDir().mkpath(path);
    runGit(path, {QStringLiteral("init"), QStringLiteral("--quiet")});
    return TestRepository(folder, path);
}

TestRepository TestRepository::initBare()
{
    auto folder = std::make_shared<TemporaryDirectory>(QStringLiteral("bare"));
    const QString path = folder->filePath(QStringLiteral("repo.git"));
    QDir().mkpath(path);
    runGit(path, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare")});
    return TestRepository(folder, path);
}

QString TestRepository::gitDir() const
{
    return gitText({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")});
}

QByteArray TestRepository::git(const QStringList &arguments, const QByteArray &stdinData) const
{
    return runGit(m_path, arguments, stdinData);
}

GitOutput TestRepository::gitAllowingFailure(const QStringList &arguments, const QByteArray &stdinData) const
{
    return runGitAllowingFailure(m_path, arguments, stdinData);
}

// Trimming drops git's final newline, but also leading blanks, so output where leading spaces
// carry meaning should be read through git() instead.
QString TestRepository::gitText(const QStringList &arguments) const
{
    return QString::fromUtf8(git(arguments)).trimmed();
}

void TestRepository::writeFile(const QString &relative, const QByteArray &content) const
{
    writeWholeFile(filePath(relative), content);
}

void TestRepository::removeFile(const QString &relative) const
{
    QFile::remove(filePath(relative));
}

QByteArray TestRepository::readFile(const QString &relative) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + relative.toStdString());
    return file.readAll();
}

// Advances the counter before using it, so each call yields a new time: a counter of 1 gives
// 1700000060 and 2 gives 1700000120. Author and committer get the same date, which keeps commit
// ids reproducible for the same content, parents and message.
QStringList TestRepository::dateEnvironment()
{
    ++m_commitCounter;
    const QString date = QStringLiteral("%1 +0000").arg(1700000000 + m_commitCounter * 60);
    return {QStringLiteral("GIT_AUTHOR_DATE=") + date, QStringLiteral("GIT_COMMITTER_DATE=") + date};
}

// Stages everything in the work tree, including deletions and untracked files, so leftovers from
// earlier steps join the commit. An unchanged tree still yields a commit, because empty ones are
// allowed. Returns the new commit's id.
QString TestRepository::commitAll(const QString &message)
{
    git({QStringLiteral("add"), QStringLiteral("-A")});
    const QStringList arguments{QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                                QStringLiteral("-m"), message};
    checked(runGitWithEnvironment(m_path, arguments, {}, dateEnvironment()), arguments);
    return headOid();
}

QString TestRepository::commitFile(const QString &relative, const QByteArray &content, const QString &message)
{
    writeFile(relative, content);
    return commitAll(message);
}

QString TestRepository::commitFiles(const QList<std::pair<QString, QByteArray>> &files, const QString &message)
{
    for (const auto &[relative, content] : files)
        writeFile(relative, content);
    return commitAll(message);
}

// Works on a branch that has no commit yet, but throws on a detached HEAD, since symbolic-ref then
// fails.
QString TestRepository::currentBranch() const
{
    return gitText({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")});
}

QString TestRepository::headOid() const
{
    return gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
}

void TestRepository::createBranch(const QString &name, const QString &startPoint) const
{
    git({QStringLiteral("branch"), name, startPoint});
}

void TestRepository::checkout(const QString &name) const
{
    git({QStringLiteral("checkout"), QStringLiteral("--quiet"), name});
}

// Leaves the repository on the branch it started from, so HEAD must be on a branch when this is
// called. Every path receives the same content.
QString TestRepository::commitOnNewBranch(const QString &branch, const QStringList &paths, const QByteArray &content,
                                          const QString &message)
{
    const QString back = currentBranch();
    createBranch(branch);
    checkout(branch);
    for (const QString &path : paths)
        writeFile(path, content);
    const QString commit = commitAll(message);
    checkout(back);
    return commit;
}

// Commits a base version, then changes the same line differently on each side, so merging the two
// must conflict. Ends on the starting branch, whose file says "ours"; the returned branch says
// "theirs".
QString TestRepository::makeDivergingBranches(const QString &relative)
{
    const QString base = currentBranch();
    commitFile(relative, "base\n", QStringLiteral("base of ") + relative);
    // The counter makes the name unique between calls. Starting from a counter of 0, the base
    // commit raises it to 1 and the branch becomes conflict-1; the two later commits bring it to
    // 3, so the next call creates conflict-4.
    const QString other = QStringLiteral("conflict-") + QString::number(m_commitCounter);
    git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), other});
    commitFile(relative, "theirs\n", QStringLiteral("theirs"));
    checkout(base);
    commitFile(relative, "ours\n", QStringLiteral("ours"));
    return other;
}

// Leaves the merge unfinished, with the conflict in the index and work tree, for the test to
// resolve or abort.
QString TestRepository::makeMergeConflict(const QString &relative)
{
    const QString other = makeDivergingBranches(relative);
    const GitOutput result = gitAtNextDate({QStringLiteral("merge"), QStringLiteral("--no-edit"), other});
    if (result.exitCode == 0)
        throw std::runtime_error("merge did not conflict");
    return other;
}

// For commands that may create commits themselves, such as merge; the exit code is returned
// unchecked. The counter advances even if no commit results.
GitOutput TestRepository::gitAtNextDate(const QStringList &arguments, const QByteArray &stdinData)
{
    return runGitWithEnvironment(m_path, arguments, stdinData, dateEnvironment());
}

// The returned object owns only the linked work tree. Its objects and refs stay in this
// repository, which must therefore outlive it.
TestRepository TestRepository::addWorktree(const QString &branch)
{
    auto folder = std::make_shared<TemporaryDirectory>(QStringLiteral("worktree"));
    const QString path = folder->filePath(branch);
    git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("-b"), branch,
         path});
    return TestRepository(folder, path);
}

TestRepository TestRepository::addBareRemote(const QString &name)
{
    auto folder = std::make_shared<TemporaryDirectory>(QStringLiteral("remote"));
    const QString path = folder->filePath(name + QStringLiteral(".git"));
    runGit(folder->path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), QStringLiteral("--bare"), m_path, path});
    git({QStringLiteral("remote"), QStringLiteral("add"), name, path});
    // Adding a remote only records its URL; the fetch creates the remote-tracking branches.
    git({QStringLiteral("fetch"), QStringLiteral("--quiet"), name});
    return TestRepository(folder, path);
}

// Commits the new .gitmodules and submodule entry together with anything else pending. The -c
// setting reaches the clone that git starts for the submodule, so a local source path is accepted.
void TestRepository::addSubmodule(const TestRepository &source, const QString &relative)
{
    git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
         QStringLiteral("add"), QStringLiteral("--quiet"), source.path(), relative});
    commitAll(QStringLiteral("add submodule ") + relative);
}

} // namespace brindlemoor::test
