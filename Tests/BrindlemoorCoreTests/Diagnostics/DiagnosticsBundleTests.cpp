#include "Diagnostics/DiagnosticsBundle.h"

#include "Git/GitTranscript.h"
#include "Platform/BrindlemoorLog.h"
#include "Platform/LogStore.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimeZone>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

GitTranscriptEntry entry(const char *time, QStringList arguments, qint32 exitCode, double durationMs,
                         QString stderrSnippet = {})
{
    GitTranscriptEntry e;
    e.id = QUuid::createUuid();
    e.timestamp = utc(time);
    e.workingDirectory = QStringLiteral("/home/ada/secret-project");
    e.arguments = std::move(arguments);
    e.exitCode = exitCode;
    e.durationMs = durationMs;
    e.stderrSnippet = std::move(stderrSnippet);
    return e;
}

// Three runs whose arguments carry a password URL, an auth header and a commit message, recorded in
// a real store as the runner does.
std::vector<GitTranscriptEntry> credentialTranscript()
{
    GitTranscriptStore store;
    store.record(entry("2024-05-01T12:00:01.900Z",
                       {QStringLiteral("clone"), QStringLiteral("https://ada:hunter22@git.example.com/team/app.git"),
                        QStringLiteral("/home/ada/app")},
                       0, 1234.5));
    store.record(entry("2024-05-01T12:00:02.000Z",
                       {QStringLiteral("-c"), QStringLiteral("http.extraHeader=Authorization: Bearer abcdefgh12345678"),
                        QStringLiteral("fetch"), QStringLiteral("origin")},
                       128, 12.4));
    store.record(entry("2024-05-01T12:00:03.000Z",
                       {QStringLiteral("commit"), QStringLiteral("-m"),
                        QStringLiteral("Fix login for ada@example.com")},
                       -1, 12.5));
    return store.snapshot();
}

DiagnosticsEnvironment sampleEnvironment()
{
    return DiagnosticsEnvironment(QStringLiteral("0.1.0"), QStringLiteral("7"), QStringLiteral("Debian GNU/Linux 12.0"),
                                  QStringLiteral("x86_64"), QStringLiteral("git version 2.47.1"),
                                  QStringLiteral("Local build"), QStringLiteral("workspace.history"),
                                  QStringLiteral("en"));
}

} // namespace

TEST(DiagnosticsEnvironmentTest, InitialiserReducesGitVersionAndViewName)
{
    const DiagnosticsEnvironment environment = sampleEnvironment();
    EXPECT_EQ(environment.gitVersion, QStringLiteral("2.47.1"));
    EXPECT_EQ(environment.currentView, QStringLiteral("workspace.history"));

    const DiagnosticsEnvironment odd(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("y"),
                                     QStringLiteral("no version here /home/ada"), QStringLiteral("Custom"),
                                     QStringLiteral("Repo /home/ada/app"), QStringLiteral("de"));
    EXPECT_EQ(odd.gitVersion, QStringLiteral("unknown"));
    EXPECT_EQ(odd.currentView, QStringLiteral("other"));

    const QList<std::pair<QString, QString>> expected{{QStringLiteral("OS"), QStringLiteral("Debian GNU/Linux 12.0")},
                                                      {QStringLiteral("Brindlemoor"), QStringLiteral("0.1.0 (7)")},
                                                      {QStringLiteral("Git"), QStringLiteral("2.47.1")},
                                                      {QStringLiteral("View"), QStringLiteral("workspace.history")}};
    EXPECT_EQ(environment.disclosureLines(), expected);
}

TEST(DiagnosticsEnvironmentTest, SanitizeViewNameKeepsOnlyPlainLowerCaseNames)
{
    const struct {
        QString name;
        bool kept;
    } cases[] = {
        {QStringLiteral("repositories-home"), true},
        {QStringLiteral("workspace.pull-requests"), true},
        {QStringLiteral("a1.b-2"), true},
        {QString(48, QLatin1Char('a')), true},
        {QString(49, QLatin1Char('a')), false},
        {QStringLiteral("Workspace"), false},
        {QStringLiteral("work space"), false},
        {QStringLiteral("1workspace"), false},
        {QStringLiteral(""), false},
        {QStringLiteral("workspace\n"), false},
        {QStringLiteral("caf\u00e9"), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DiagnosticsEnvironment::sanitizeViewName(c.name), c.kept ? c.name : QStringLiteral("other"))
            << c.name.toStdString();
    }
}

TEST(DiagnosticsEnvironmentTest, OsVersionComesFromOsRelease)
{
    const struct {
        const char *osRelease;
        const char *expected;
    } cases[] = {
        {"NAME=\"Example OS\"\nVERSION_ID=\"14.5.0\"\n", "Example OS 14.5"},
        {"NAME=\"Example OS\"\nVERSION_ID=\"14.5.1\"\n", "Example OS 14.5.1"},
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
         "Debian GNU/Linux 12.0"},
        {"NAME=Ubuntu\nVERSION_ID=22.04\n", "Ubuntu 22.04"},
        {"NAME='Arch Linux'\nBUILD_ID=rolling\n", "Arch Linux"},
        {"# comment\nVERSION_ID=\"39\"\n", "Linux 39.0"},
        {"NAME=\"Odd \\\"OS\\\"\"\nVERSION_ID=\"2024-beta\"\n", "Odd \"OS\" 2024-beta"},
        {"", "Linux"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DiagnosticsEnvironment::osVersionFromOsRelease(QString::fromUtf8(c.osRelease)),
                  QString::fromUtf8(c.expected))
            << c.osRelease;
    }
    // The running system, not a fixed value of some other platform.
    EXPECT_FALSE(DiagnosticsEnvironment::currentOSVersion().isEmpty());
    EXPECT_FALSE(DiagnosticsEnvironment::currentOSVersion().contains(QStringLiteral("macOS")));
    EXPECT_FALSE(DiagnosticsEnvironment::currentArchitecture().isEmpty());
}

TEST(DiagnosticsServiceTest, TranscriptLinesKeepOnlySubcommandAndOptions)
{
    const std::vector<GitTranscriptEntry> transcript = credentialTranscript();
    const DiagnosticsTranscriptLine first = DiagnosticsService::redactedTranscriptLine(transcript[0]);
    EXPECT_EQ(first.command, QStringLiteral("git clone <arg> <arg>"));
    EXPECT_EQ(first.timestamp, transcript[0].timestamp);
    EXPECT_EQ(first.durationMs, 1235);
    EXPECT_EQ(DiagnosticsService::redactedTranscriptLine(transcript[1]).command,
              QStringLiteral("git -c <arg> fetch <arg>"));
    EXPECT_EQ(DiagnosticsService::redactedTranscriptLine(transcript[1]).durationMs, 12); // 12.4
    EXPECT_EQ(DiagnosticsService::redactedTranscriptLine(transcript[2]).durationMs, 13); // 12.5
    EXPECT_EQ(DiagnosticsService::redactedTranscriptLine(transcript[2]).exitCode, -1);
}

TEST(DiagnosticsServiceTest, MakeBundleKeepsNewestEntriesAndRedactsLogLines)
{
    const std::vector<GitTranscriptEntry> transcript = credentialTranscript();
    const QList<DiagnosticsLogLine> log{
        {utc("2024-05-01T11:59:00Z"), QStringLiteral("git"), QStringLiteral("error"),
         QStringLiteral("push to https://ada:hunter22@git.example.com/app.git failed in /home/ada/app for "
                        "ada@example.com with Bearer abcdefgh12345678")},
        {utc("2024-05-01T11:59:30Z"), QStringLiteral("ui"), QStringLiteral("notice"), QStringLiteral("Window opened")},
    };
    const QDateTime now = utc("2024-05-01T12:34:56.789Z");

    const DiagnosticsBundle bundle = DiagnosticsService::makeBundle(sampleEnvironment(), transcript, log, 2, now);
    EXPECT_EQ(bundle.format, 1);
    EXPECT_EQ(bundle.generatedAt, now);
    EXPECT_EQ(bundle.privacy, DiagnosticsBundle::privacyNote);
    EXPECT_EQ(bundle.environment, sampleEnvironment());
    ASSERT_EQ(bundle.transcript.size(), 2);
    EXPECT_EQ(bundle.transcript[0], DiagnosticsService::redactedTranscriptLine(transcript[1]));
    EXPECT_EQ(bundle.transcript[1], DiagnosticsService::redactedTranscriptLine(transcript[2]));
    ASSERT_EQ(bundle.log.size(), 2);
    EXPECT_EQ(bundle.log[0].message,
              QStringLiteral("push to <url> failed in <path> for <email> with Bearer <redacted>"));
    EXPECT_EQ(bundle.log[0].timestamp, log[0].timestamp);
    EXPECT_EQ(bundle.log[0].category, QStringLiteral("git"));
    EXPECT_EQ(bundle.log[0].level, QStringLiteral("error"));
    EXPECT_EQ(bundle.log[1], log[1]);

    EXPECT_TRUE(DiagnosticsService::makeBundle(sampleEnvironment(), transcript, log, 0, now).transcript.isEmpty());
    EXPECT_EQ(DiagnosticsService::makeBundle(sampleEnvironment(), transcript, log, 300, now).transcript.size(), 3);
    EXPECT_TRUE(DiagnosticsService::makeBundle(sampleEnvironment(), transcript, log, -5, now).transcript.isEmpty());
}

TEST(DiagnosticsServiceTest, EncodedBundleIsSortedPrettyJsonWithoutSecrets)
{
    const std::vector<GitTranscriptEntry> transcript = credentialTranscript();
    const QList<DiagnosticsLogLine> log{{utc("2024-05-01T11:59:00.500Z"), QStringLiteral("git"),
                                         QStringLiteral("fault"), QStringLiteral("token=sekrit99 in ~/work")}};
    const DiagnosticsBundle bundle =
        DiagnosticsService::makeBundle(sampleEnvironment(), transcript, log, 300, utc("2024-05-01T12:34:56.789Z"));
    const QByteArray json = DiagnosticsService::encode(bundle);
    const QString text = QString::fromUtf8(json);

    EXPECT_TRUE(text.startsWith(QStringLiteral("{\n    \"environment\": {\n"))) << text.toStdString();
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("]\n}"))) << text.toStdString();
    const qsizetype environmentAt = text.indexOf(QStringLiteral("\"environment\""));
    const qsizetype formatAt = text.indexOf(QStringLiteral("\"format\": 1"));
    const qsizetype generatedAt = text.indexOf(QStringLiteral("\"generatedAt\": \"2024-05-01T12:34:56Z\""));
    const qsizetype logAt = text.indexOf(QStringLiteral("\"log\""));
    const qsizetype privacyAt = text.indexOf(QStringLiteral("\"privacy\""));
    const qsizetype transcriptAt = text.indexOf(QStringLiteral("\"transcript\""));
    EXPECT_TRUE(environmentAt < formatAt && formatAt < generatedAt && generatedAt < logAt && logAt < privacyAt &&
                privacyAt < transcriptAt)
        << text.toStdString();
    EXPECT_GT(formatAt, 0);
    EXPECT_GT(generatedAt, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("\"appBuild\": \"7\",\n        \"appVersion\": \"0.1.0\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"osVersion\": \"Debian GNU/Linux 12.0\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"timestamp\": \"2024-05-01T11:59:00Z\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"timestamp\": \"2024-05-01T12:00:01Z\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"durationMs\": 1235")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"exitCode\": -1")));
    EXPECT_FALSE(text.contains(QStringLiteral("\\/")));
    for (const char *secret : {"hunter22", "abcdefgh12345678", "sekrit99", "ada@", "/home/ada", "Fix login",
                               "git.example.com", "~/work"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(secret))) << secret;

    // Each record survives its JSON form (times with whole seconds, as exported).
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const auto decoded = DiagnosticsBundle::fromJson(document.object());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->generatedAt, utc("2024-05-01T12:34:56Z"));
    EXPECT_EQ(decoded->environment, bundle.environment);
    ASSERT_EQ(decoded->transcript.size(), 3);
    EXPECT_EQ(decoded->transcript[2].command, bundle.transcript[2].command);
    EXPECT_EQ(decoded->log[0].message, QStringLiteral("token=<redacted> in <path>"));

    QJsonObject missing = document.object();
    missing.remove(QStringLiteral("privacy"));
    EXPECT_FALSE(DiagnosticsBundle::fromJson(missing).has_value());
}

TEST(DiagnosticsServiceTest, SuggestedFileNameUsesLocalTime)
{
    // The tests run with TZ=UTC.
    EXPECT_EQ(DiagnosticsService::suggestedFileName(utc("2024-05-01T09:04:05.600Z")),
              QStringLiteral("Brindlemoor-Diagnostics-2024-05-01-090405.json"));
    const QDateTime offset(QDate(2024, 5, 1), QTime(23, 30, 0), QTimeZone(3600 * 2));
    EXPECT_EQ(DiagnosticsService::suggestedFileName(offset),
              QStringLiteral("Brindlemoor-Diagnostics-2024-05-01-213000.json"));
}

TEST(DiagnosticsServiceTest, RedactedTranscriptText)
{
    const QString header = QStringLiteral(
        "# Brindlemoor Git Command Transcript (redacted)\n"
        "# Generated by Brindlemoor. Contains no repository names, file paths, branch names, code, commit messages, "
        "email addresses or credentials: Git commands are reduced to their subcommand and option names.\n");
    EXPECT_EQ(DiagnosticsService::redactedTranscriptText({}), header);

    EXPECT_EQ(DiagnosticsService::redactedTranscriptText(credentialTranscript()),
              header + QStringLiteral("\n[2024-05-01T12:00:01Z] git clone <arg> <arg> \u2192 exit 0 (1235 ms)\n"
                                      "[2024-05-01T12:00:02Z] git -c <arg> fetch <arg> \u2192 exit 128 (12 ms)\n"
                                      "[2024-05-01T12:00:03Z] git commit -m <arg> \u2192 exit -1 (13 ms)"));
}

TEST(DiagnosticsServiceTest, LocalTranscriptTextIndentsStderrAndMasksSecrets)
{
    const std::vector<GitTranscriptEntry> entries{
        entry("2024-05-01T12:00:01Z",
              {QStringLiteral("push"), QStringLiteral("https://ada:hunter22@git.example.com/app.git")}, 1, 40,
              QStringLiteral("remote: Invalid credentials\nfatal: authorization: Bearer abcdefgh12345678")),
        entry("2024-05-01T12:00:02Z", {QStringLiteral("status"), QStringLiteral("--short")}, 0, 3.2),
    };
    EXPECT_EQ(DiagnosticsService::localTranscriptText(entries),
              QStringLiteral("[2024-05-01T12:00:01Z] git push https://***@git.example.com/app.git "
                             "\u2192 exit 1 (40 ms)\n"
                             "    remote: Invalid credentials\n"
                             "    fatal: authorization: <redacted>\n"
                             "[2024-05-01T12:00:02Z] git status --short \u2192 exit 0 (3 ms)"));
    EXPECT_EQ(DiagnosticsService::localTranscriptText({}), QString());
}

TEST(DiagnosticsServiceTest, RecentLogEntriesReadsThisProcessFromTheStore)
{
    TemporaryDirectory folder;
    LogStore store(folder.path());
    const qint64 pid = QCoreApplication::applicationPid();
    const QString subsystem = QString::fromLatin1(BrindlemoorLog::subsystem);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto record = [&](qint64 agoSeconds, const char *level, const char *message, qint64 processId,
                            const QString &recordSubsystem) {
        store.append({now.addSecs(-agoSeconds), recordSubsystem, QStringLiteral("git"), QString::fromLatin1(level),
                      QString::fromLatin1(message), processId});
    };
    record(7200, "error", "too old", pid, subsystem);
    record(50, "error", "other process", pid + 1, subsystem);
    record(40, "info", "other subsystem", pid, QStringLiteral("org.example.other"));
    record(30, "debug", "first /home/ada", pid, subsystem);
    record(20, "verbose", "second", pid, subsystem);
    record(10, "fault", "third", pid, subsystem);

    const QList<DiagnosticsLogLine> lines = DiagnosticsService::recentLogEntries(store, 3600, 300, now);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].message, QStringLiteral("first /home/ada")); // unredacted until a bundle is made
    EXPECT_EQ(lines[0].level, QStringLiteral("debug"));
    EXPECT_EQ(lines[0].category, QStringLiteral("git"));
    EXPECT_EQ(lines[0].timestamp, now.addSecs(-30));
    EXPECT_EQ(lines[1].level, QStringLiteral("other"));
    EXPECT_EQ(lines[2].level, QStringLiteral("fault"));

    const QList<DiagnosticsLogLine> newest = DiagnosticsService::recentLogEntries(store, 3600, 2, now);
    ASSERT_EQ(newest.size(), 2);
    EXPECT_EQ(newest[0].message, QStringLiteral("second"));
    EXPECT_EQ(newest[1].message, QStringLiteral("third"));
    EXPECT_TRUE(DiagnosticsService::recentLogEntries(store, 3600, 0, now).isEmpty());

    TemporaryDirectory empty;
    const LogStore missing(empty.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(DiagnosticsService::recentLogEntries(missing, 3600, 300, now).isEmpty());
}
