#pragma once
// Programs planted in hostile repositories: each only leaves a marker file behind, so a test can
// tell whether git started anything the repository names; and the shapes of repository that reach
// such a program or hold git up only in passing (a partial clone, a linked worktree, a FIFO).

#include "FakeExecutable.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace brindlemoor::test {

// A program that records that it ran by creating `marker`, then prints `output`.
class MarkerPrograms final {
public:
    [[nodiscard]] QString marker() const { return m_folder.filePath(QStringLiteral("marker")); }
    [[nodiscard]] bool ran() const { return QFile::exists(marker()); }
    QString program(const QString &name, const QByteArray &output = {}) const
    {
        return writeFakeExecutable(m_folder.path(), name, "touch '" + marker().toUtf8() + "'\n" + output);
    }
    [[nodiscard]] QString folder() const { return m_folder.path(); }

private:
    TemporaryDirectory m_folder{QStringLiteral("programs")};
};

// Makes the repository of `worktree` a partial clone of the promisor remote "origin" with a blob
// missing whose staged rename status there looks into: git fetches it lazily, through the remote's
// upload-pack.
inline void makePartialCloneMissingABlob(const QString &worktree)
{
    const auto write = [&](const char *name, const QByteArray &content) {
        QFile file(worktree + u'/' + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    };
    write("moving.txt", "a line long enough to compare\n");
    runGit(worktree, {QStringLiteral("add"), QStringLiteral("moving.txt")});
    runGit(worktree, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("moving")});
    const QString blob = QString::fromUtf8(runGit(worktree, {QStringLiteral("rev-parse"), QStringLiteral("HEAD:moving.txt")})).trimmed();
    const QString objects = QString::fromUtf8(runGit(worktree, {QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"),
                                                                QStringLiteral("--git-path"), QStringLiteral("objects")}))
                                .trimmed();
    runGit(worktree, {QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("moving.txt")});
    write("moved.txt", "a line long enough to compare, moved\n");
    runGit(worktree, {QStringLiteral("add"), QStringLiteral("moved.txt")});
    for (const auto &[key, value] :
         {std::pair{"core.repositoryformatversion", "1"}, std::pair{"extensions.partialClone", "origin"},
          std::pair{"remote.origin.promisor", "true"}, std::pair{"remote.origin.partialclonefilter", "blob:none"},
          std::pair{"remote.origin.url", "/nonexistent/origin.git"}})
        runGit(worktree, {QStringLiteral("config"), QLatin1String(key), QLatin1String(value)});
    QFile::remove(objects + u'/' + blob.left(2) + u'/' + blob.mid(2));
}

// A linked worktree of `repository` at `path` (a folder that outlives the test's use of it) whose
// own config.worktree sets `key` to `value`.
inline void linkedWorktreeSetting(const TestRepository &repository, const QString &path, const QString &key,
                                  const QString &value)
{
    repository.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("--detach"),
                    path});
    repository.git({QStringLiteral("config"), QStringLiteral("extensions.worktreeConfig"), QStringLiteral("true")});
    runGit(path, {QStringLiteral("config"), QStringLiteral("--worktree"), key, value});
}

// A FIFO at `path` that nothing writes to: git reading it waits for ever.
inline void makeFifo(const QString &path)
{
    ::mkfifo(QFile::encodeName(path).constData(), 0644);
}

} // namespace brindlemoor::test
