// Until the windowed application stands, the program checks the git installation and prints the
// parsed status of each repository path it is given (default: the current folder).

#include "Git/GitRunner.h"
#include "Git/GitStatusParser.h"
#include "Git/GitTranscript.h"
#include "Git/GitVersion.h"
#include "Platform/PathBytes.h"
#include "Process/Subprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>

using namespace brindlemoor;

namespace {

QString statusLetters(const WorkingTreeEntry &entry)
{
    auto letter = [](FileStatusCode code) { return QChar(static_cast<char>(code)); };
    return QString(letter(entry.indexStatus)) + letter(entry.worktreeStatus);
}

int printStatus(const GitRunner &runner, const QString &path, QTextStream &out)
{
    const QString folder = QFileInfo(path).absoluteFilePath();
    const GitCommandResult gitDir = runner.run({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")},
                                               folder, GitRunOptions::probe());
    if (!gitDir.succeeded()) {
        out << folder << ": not a git repository\n";
        return 1;
    }
    const GitCommandResult status =
        runner.run({QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("status"),
                    QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"), QStringLiteral("--untracked-files=all"),
                    QStringLiteral("-z")},
                   folder, GitRunOptions::read());
    const RepositoryStatusSnapshot snapshot =
        GitStatusParser::parse(status.stdoutBytes, decodePathBytes(gitDir.stdoutBytes.trimmed()));

    out << folder << "\n";
    out << "  branch:   " << snapshot.branchName.value_or(QStringLiteral("(detached)")) << "\n";
    out << "  HEAD:     " << snapshot.headOID.value_or(QStringLiteral("(unborn)")) << "\n";
    out << "  upstream: " << snapshot.upstreamName.value_or(QStringLiteral("(none)"));
    if (snapshot.upstreamName)
        out << "  ahead " << snapshot.aheadCount << ", behind " << snapshot.behindCount;
    out << "\n";
    if (snapshot.operation)
        out << "  in progress: " << snapshot.operation->summary() << "\n";
    out << "  entries:  " << snapshot.dirtyCount() << " (" << snapshot.stagedEntries().size() << " staged, "
        << snapshot.unstagedEntries().size() << " unstaged, " << snapshot.conflictedEntries().size()
        << " conflicted)\n";
    for (const WorkingTreeEntry &entry : snapshot.entries) {
        out << "    " << statusLetters(entry) << " " << displayPath(entry.path);
        if (entry.originalPath)
            out << " <- " << displayPath(*entry.originalPath);
        out << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A write to a git child that has already exited must be an error, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    GitRunner runner(std::make_shared<GitTranscriptStore>(500));
    try {
        const GitCommandResult version =
            runner.run({QStringLiteral("--version")}, QDir::tempPath(), GitRunOptions::read());
        const std::optional<GitVersion> parsed = GitVersion::parse(version.stdoutString());
        if (!parsed || !parsed->isSupported()) {
            err << GitError::unsupportedGitVersion(parsed ? parsed->displayString() : version.stdoutString().trimmed(),
                                                   GitVersion::minimumSupported.description())
                       .errorDescription()
                << "\n";
            return 1;
        }
        out << "git " << parsed->displayString() << " at " << runner.gitExecutableURL() << "\n";

        QStringList paths = application.arguments().mid(1);
        if (paths.isEmpty())
            paths.append(QDir::currentPath());
        int failures = 0;
        for (const QString &path : paths)
            failures += printStatus(runner, path, out);
        return failures == 0 ? 0 : 1;
    } catch (const GitError &error) {
        err << error.errorDescription() << "\n";
    } catch (const ProcessLaunchError &error) {
        err << error.errorDescription() << "\n";
    }
    return 1;
}
