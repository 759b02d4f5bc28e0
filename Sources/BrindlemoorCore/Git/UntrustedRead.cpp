#include "Git/UntrustedRead.h"

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Platform/PathBytes.h"

namespace brindlemoor::UntrustedRead {

namespace {

constexpr QLatin1String emptyValue("BRINDLEMOOR_UNTRUSTED_EMPTY");
constexpr QLatin1String falseValue("BRINDLEMOOR_UNTRUSTED_FALSE");

} // namespace

GitRunOptions Options::probe(const CancellationToken &token) const
{
    return GitRunOptions::probe(token).withEnvironment(environment).withTimeout(GitTimeout::seconds(timeLimitSeconds));
}

Options options(const QStringList &drivers)
{
    Options result;
    // A partial clone's missing object would otherwise be fetched, through the upload-pack or ssh
    // command the repository names.
    result.environment[QStringLiteral("GIT_NO_LAZY_FETCH")] = QStringLiteral("1");
    result.arguments = {QStringLiteral("--no-pager"), QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                        QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null")};
    if (drivers.isEmpty())
        return result;
    // Empty commands mean no filter to git; "required" would turn that into a failure.
    for (const QString &driver : drivers) {
        const QString section = QStringLiteral("--config-env=filter.") + driver;
        for (const char *variable : {".clean=", ".smudge=", ".process="})
            result.arguments.append(section + QLatin1String(variable) + emptyValue);
        result.arguments.append(section + QStringLiteral(".required=") + falseValue);
    }
    result.environment[QString(emptyValue)] = QString();
    result.environment[QString(falseValue)] = QStringLiteral("false");
    return result;
}

std::shared_ptr<GitRunner> runner(const GitRunner &runner)
{
    const Options untrusted = options();
    return runner.constrained(untrusted.arguments, untrusted.environment, timeLimitSeconds);
}

QStringList filterDrivers(const QStringList &keys)
{
    QStringList drivers;
    for (const QString &key : keys) {
        if (!key.startsWith(QLatin1String("filter."), Qt::CaseInsensitive))
            continue;
        // The variable follows the last dot; the driver's name may hold dots of its own.
        const qsizetype lastDot = key.lastIndexOf(QLatin1Char('.'));
        if (lastDot <= 7)
            continue;
        const QString driver = key.mid(7, lastDot - 7);
        if (!drivers.contains(driver))
            drivers.append(driver);
    }
    return drivers;
}

QStringList keysOfListing(QByteArrayView listing)
{
    QStringList keys;
    for (const QByteArray &piece : listing.toByteArray().split('\0')) {
        if (!piece.isEmpty())
            keys.append(decodePathBytes(piece));
    }
    return keys;
}

QStringList definedFilterDrivers(const QString &folder, const GitRunner &runner, const CancellationToken &token)
{
    // Every scope: a driver of the user's own is still started by the repository's attributes.
    const Options untrusted = options();
    const GitCommandResult result =
        runner.run(untrusted.arguments + QStringList{QStringLiteral("config"), QStringLiteral("--name-only"),
                                                     QStringLiteral("-z"), QStringLiteral("--get-regexp"),
                                                     QStringLiteral("^filter\\.")},
                   folder, untrusted.probe(token));
    // Exit status 1: no such entry.
    if (result.exitCode == 1 && !result.terminationSignal)
        return {};
    if (!result.succeeded())
        throw GitError::commandFailed(result);
    return filterDrivers(keysOfListing(result.stdoutBytes));
}

} // namespace brindlemoor::UntrustedRead
