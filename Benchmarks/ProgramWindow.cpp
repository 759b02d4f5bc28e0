/*
 * Runs a program in a throwaway home and turns the clock readings it prints into seconds since its
 * start. A WindowEnvironment prepares the variables and, if asked, a virtual X server that lives
 * as long as the object, so it has to outlive the runs that use its display. runProgram notes the
 * steady clock, starts the program with those variables and collects its standard output;
 * secondsTo then searches that output for a label and subtracts the noted start.
 */
#include "ProgramWindow.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>

namespace brindlemoor::benchmarks {

WindowEnvironment::WindowEnvironment(const std::string &display)
{
    m_environment = QProcessEnvironment::systemEnvironment();
    // Only this copy of the variables is changed; the benchmark process keeps its own home.
    m_environment.insert(QStringLiteral("HOME"), m_home.path());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
    QDir(m_home.path()).mkpath(QStringLiteral("run"));
    // The XDG rules want the runtime folder to be accessible to its owner alone.
    QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before the server is tried, so each early return below leaves a working offscreen setup
    // that agrees with m_platform.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (display != "xvfb")
        return;
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty()) {
        std::fprintf(stderr, "Xvfb is not installed (apt-get install xvfb); timing on the offscreen platform\n");
        return;
    }
    // -displayfd: the server picks a free display and prints its number once it accepts clients.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1920x1200x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
    QByteArray number;
    // The number can arrive in pieces, so reading goes on until its newline. Each wait lasts up to
    // ten seconds and ends early if the server exits. "99" and a newline become the display ":99".
    while (m_server.waitForReadyRead(10000)) {
        number += m_server.readAllStandardOutput();
        if (number.contains('\n'))
            break;
    }
    number = number.trimmed();
    if (number.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start; timing on the offscreen platform\n");
        // The server may still be running without having answered, so it is ended here.
        m_server.kill();
        m_server.waitForFinished();
        return;
    }
    m_environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_platform = QStringLiteral("xvfb");
}

WindowEnvironment::~WindowEnvironment()
{
    // The server is asked to end first, so it can clean up after itself, and is killed only after
    // five seconds.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
}

// Only differences between two readings mean anything. On Linux this clock is shared by all
// processes, so a reading printed by the started program can be compared with one taken here.
qint64 steadyClockMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<double> ProgramRun::secondsTo(const char *label) const
{
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // The second word is not used. With startedAt 5000000, the line "first-paint-ms 412
        // clock-us 5400000" gives 0.4 seconds. A line whose last number cannot be read is passed
        // over, and the first good one wins.
        if (words.size() >= 4 && words.at(0) == label && words.at(2) == "clock-us") {
            bool number = false;
            const qint64 at = words.at(3).toLongLong(&number);
            if (number)
                return double(at - startedAt) / 1e6;
        }
    }
    return std::nullopt;
}

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      const QString &folder, int timeoutMs)
{
    ProgramRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Read before the start, so the cost of creating the process is part of every figure.
    run.startedAt = steadyClockMicroseconds();
    process.start(program, arguments);
    const bool ended = process.waitForFinished(timeoutMs);
    run.secondsToExit = double(steadyClockMicroseconds() - run.startedAt) / 1e6;
    // Reached on a timeout and also when the program could not be started. Output printed until
    // then is still kept, but ok stays false.
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    run.output = process.readAllStandardOutput();
    run.ok = ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

} // namespace brindlemoor::benchmarks
