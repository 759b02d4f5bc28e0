#include "Git/UntrustedRead.h"

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Platform/PathBytes.h"

namespace brindlemoor::UntrustedRead {

namespace {

constexpr QLatin1String emptyValue("BRINDLEMOOR_UNTRUSTED_EMPTY");
constexpr QLatin1String falseValue("BRINDLEMOOR_UNTRUSTED_FALSE");

} // namespace

Options options(const QStringList &drivers)
{
    Options result;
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
    const GitCommandResult result =
        runner.run(options().arguments + QStringList{QStringLiteral("config"), QStringLiteral("--name-only"),
                                                     QStringLiteral("-z"), QStringLiteral("--get-regexp"),
                                                     QStringLiteral("^filter\\.")},
                   folder, GitRunOptions::probe(token));
    // Exit status 1: no such entry.
    if (result.exitCode == 1 && !result.terminationSignal)
        return {};
    if (!result.succeeded())
        throw GitError::commandFailed(result);
    return filterDrivers(keysOfListing(result.stdoutBytes));
}

} // namespace brindlemoor::UntrustedRead
