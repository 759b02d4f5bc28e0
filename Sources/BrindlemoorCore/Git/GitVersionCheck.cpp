#include "Git/GitVersionCheck.h"

#include "Git/GitRunner.h"
#include "Git/GitVersion.h"

#include <QDir>

namespace brindlemoor {

QString validateGitVersion(const GitRunner &runner, int minimumMajor, int minimumMinor, const CancellationToken &token)
{
    // A read also keeps the run out of the activity monitor and its lock retries; `run` refuses a
    // missing executable and a cancelled token before anything starts.
    const GitCommandResult result = runner.run({QStringLiteral("--version")}, QDir::tempPath(),
                                               GitRunOptions::read(token).withTimeout(GitTimeout::seconds(300)));
    const QString text = result.stdoutString().trimmed();

    const QString run = GitVersion::firstNumberRun(text);
    const QList<qint64> numbers = GitVersion::numbersOf(run);
    if (numbers.size() < 2)
        return text;
    if (numbers[0] < minimumMajor || (numbers[0] == minimumMajor && numbers[1] < minimumMinor))
        throw GitError::unsupportedGitVersion(run, QStringLiteral("%1.%2.0").arg(minimumMajor).arg(minimumMinor));
    return text;
}

} // namespace brindlemoor
