#pragma once
// Real repositories in temporary folders for engine tests: commits with fixed dates that advance per
// commit, branches, conflicts, renames, linked worktrees and bare remotes, all made by real git.

#include "TemporaryDirectory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace brindlemoor::test {

struct GitOutput {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the test git in `directory`; throws std::runtime_error naming the command when it fails.
QByteArray runGit(const QString &directory, const QStringList &arguments, const QByteArray &stdinData = {});
GitOutput runGitAllowingFailure(const QString &directory, const QStringList &arguments,
                                const QByteArray &stdinData = {});

class TestRepository final {
public:
    // A fresh repository with no commit (HEAD unborn).
    static TestRepository init();
    static TestRepository initBare();
    TestRepository(TestRepository &&) noexcept = default;
    TestRepository &operator=(TestRepository &&) noexcept = default;
    TestRepository(const TestRepository &) = delete;
    TestRepository &operator=(const TestRepository &) = delete;

    // The worktree root (the repository folder itself when bare), without a trailing slash.
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QString filePath(const QString &relative) const { return m_path + QLatin1Char('/') + relative; }
    [[nodiscard]] QString gitDir() const;

    QByteArray git(const QStringList &arguments, const QByteArray &stdinData = {}) const;
    GitOutput gitAllowingFailure(const QStringList &arguments, const QByteArray &stdinData = {}) const;
    // Trimmed standard output of a git command.
    [[nodiscard]] QString gitText(const QStringList &arguments) const;

    void writeFile(const QString &relative, const QByteArray &content) const;
    void removeFile(const QString &relative) const;
    [[nodiscard]] QByteArray readFile(const QString &relative) const;

    // Stages everything and commits; returns the new commit's id. Dates advance one minute per commit.
    QString commitAll(const QString &message);
    QString commitFile(const QString &relative, const QByteArray &content, const QString &message);
    // Writes each (relative path, content) and commits them all; returns the new commit's id.
    QString commitFiles(const QList<std::pair<QString, QByteArray>> &files, const QString &message);

    [[nodiscard]] QString currentBranch() const;
    [[nodiscard]] QString headOid() const;
    void createBranch(const QString &name, const QString &startPoint = QStringLiteral("HEAD")) const;
    void checkout(const QString &name) const;
    // Writes `content` to each of `paths` and commits them on a new branch from HEAD, then checks
    // the branch that was current out again. Returns the commit.
    QString commitOnNewBranch(const QString &branch, const QStringList &paths, const QByteArray &content,
                              const QString &message);

    // Leaves `relative` conflicted: two branches change it differently and the second is merged into
    // the current one. Returns the branch that was merged.
    QString makeMergeConflict(const QString &relative);
    // Commits `relative` as "base" on the current branch, then "theirs" on a new branch and "ours"
    // back on the current one, without merging. Returns the new branch.
    QString makeDivergingBranches(const QString &relative);
    // A git command that may create commits, with the next fixed dates; its failure is returned.
    GitOutput gitAtNextDate(const QStringList &arguments, const QByteArray &stdinData = {});

    // A linked worktree of this repository on a new branch, in a folder of its own.
    TestRepository addWorktree(const QString &branch);
    // A bare clone of this repository, added here as remote `name`.
    TestRepository addBareRemote(const QString &name = QStringLiteral("origin"));
    // Adds `source` (a local repository with a commit) as a submodule at `relative` and commits it;
    // local paths are allowed as submodule URLs for this run only.
    void addSubmodule(const TestRepository &source, const QString &relative);

private:
    TestRepository(std::shared_ptr<TemporaryDirectory> folder, QString path);
    [[nodiscard]] QStringList dateEnvironment();

    std::shared_ptr<TemporaryDirectory> m_folder;
    QString m_path;
    int m_commitCounter = 0;
};

} // namespace brindlemoor::test
