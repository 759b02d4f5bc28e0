/*
 * Builds one temporary root for the process and points the environment at a home folder inside it,
 * so git started later inherits neutral settings. The root's path lives in a function-local static
 * that the installer fills and the temporary-folder code reads, so installation has to come first.
 * Exit handlers delete the root again. The remaining functions give the paths of git, the helper
 * programs and the fixtures.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace brindlemoor::test {

namespace {

QString &rootStorage()
{
    static QString root;
    return root;
}

void setVariable(const char *name, const QString &value)
{
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}

void removeRoot()
{
    if (!rootStorage().isEmpty())
        removeTree(rootStorage());
}

} // namespace

void installIsolatedEnvironment()
{
    QByteArray templ = QDir::tempPath().toLocal8Bit() + "/brindlemoor-tests-XXXXXX";
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create the test root");
    // Canonical, so paths git prints compare equal to the ones tests build.
    rootStorage() = QFileInfo(QString::fromLocal8Bit(templ)).canonicalFilePath();
    // The static string was constructed by the assignment above, before this registration. Exit
    // handlers and static destructors run in reverse order, so removeRoot still finds the path
    // intact.
    std::atexit(removeRoot);
    // quick_exit does not run atexit handlers, so it needs a registration of its own.
    std::at_quick_exit(removeRoot);

    const QString home = rootStorage() + QStringLiteral("/home");
    QDir().mkpath(home);
    setVariable("HOME", home);
    setVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    setVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    setVariable("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    setVariable("GIT_CONFIG_GLOBAL", home + QStringLiteral("/.gitconfig"));
    setVariable("GIT_CONFIG_NOSYSTEM", QStringLiteral("1"));
    setVariable("LC_ALL", QStringLiteral("C"));
    setVariable("LANG", QStringLiteral("C"));
    setVariable("TZ", QStringLiteral("UTC"));
    // Inherited values of these would redirect git to another repository or index, or override the
    // identity, dates and prompts the tests expect. A run started from a git hook, for example,
    // can have GIT_DIR set.
    for (const char *name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR", "GIT_OBJECT_DIRECTORY",
                             "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_PREFIX", "GIT_CONFIG_COUNT", "GIT_AUTHOR_DATE",
                             "GIT_COMMITTER_DATE", "GIT_ASKPASS", "SSH_ASKPASS", "EMAIL"})
        ::unsetenv(name);

    // Commits need an identity and must not wait for a signing key. The file protocol is allowed
    // because git otherwise refuses to clone submodules from local paths.
    QFile config(home + QStringLiteral("/.gitconfig"));
    if (!config.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the test git config");
    config.write("[user]\n\tname = Test Author\n\temail = author@example.com\n"
                 "[commit]\n\tgpgsign = false\n"
                 "[advice]\n\tdetachedHead = false\n\tdefaultBranchName = false\n"
                 "[protocol \"file\"]\n\tallow = always\n");
}

QString testTemporaryRoot()
{
    return rootStorage();
}

void removeTree(const QString &path)
{
    // The error_code overload reports failures without throwing, which matters because this runs
    // in destructors and exit handlers.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path.toStdString()), ignored);
}

QString gitExecutablePath()
{
    for (const char *candidate : {"/usr/local/bin/git", "/usr/bin/git"}) {
        const QFileInfo info(QString::fromLatin1(candidate));
        if (info.isFile() && info.isExecutable())
            return info.filePath();
    }
    // Returned even when neither candidate is executable, so the failure shows up when git is
    // started.
    return QStringLiteral("/usr/bin/git");
}

QString testChildPath()
{
    return QStringLiteral(BRINDLEMOOR_TEST_CHILD);
}

QString journaledStepChildPath()
{
    return QStringLiteral(BRINDLEMOOR_JOURNALED_STEP_CHILD);
}

QString onDemandLibrariesChildPath()
{
    return QStringLiteral(BRINDLEMOOR_ON_DEMAND_LIBRARIES_CHILD);
}

QString fixturesPath()
{
    return QStringLiteral(BRINDLEMOOR_TEST_FIXTURES);
}

} // namespace brindlemoor::test
