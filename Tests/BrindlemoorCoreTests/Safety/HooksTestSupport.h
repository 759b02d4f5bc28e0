/*
 * Lets a test place files with an exact mode and read modes back. Each call of service() takes a
 * new context from the same repository and runner.
 */
#pragma once
// A repository with its hooks service for the hooks inventory and hook file tests.

#include "Safety/GitHooksService.h"

#include "SafetyTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace brindlemoor::test {

struct HooksFixture {
    [[nodiscard]] GitHooksService service() const { return GitHooksService(contextOf(repository, *runner), runner); }
    [[nodiscard]] QString hooks() const { return repository.gitDir() + QStringLiteral("/hooks"); }
    [[nodiscard]] QString hook(const QString &name) const { return hooks() + QLatin1Char('/') + name; }
    void write(const QString &path, const QByteArray &content, unsigned mode = 0644) const
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        file.close();
        // The umask trims the mode of a new file and rewriting keeps the old one, so the mode is
        // set explicitly.
        setMode(path, mode);
    }
    static void setMode(const QString &path, unsigned mode) { ::chmod(QFile::encodeName(path).constData(), mode); }
    [[nodiscard]] static unsigned modeOf(const QString &path)
    {
        // lstat() describes a link itself and not its target. The zeroed structure makes a missing
        // path answer 0.
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        return status.st_mode & 07777;
    }

    std::shared_ptr<const GitRunner> runner = makeTestRunner();
    TestRepository repository = repositoryWithCommit();
};

} // namespace brindlemoor::test
