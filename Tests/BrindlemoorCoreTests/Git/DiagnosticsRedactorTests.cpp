#include "Git/DiagnosticsRedactor.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

struct TextCase {
    QString input;
    QString expected;
};

} // namespace

TEST(DiagnosticsRedactorTest, RedactCommandKeepsOnlySubcommandAndOptionNames)
{
    struct Case {
        QStringList arguments;
        QString expected;
    };
    const Case cases[] = {
        {{}, "git"},
        {{"-C", "/Users/jane/repo", "status", "--format=%H", "-z"}, "git -C <arg> status --format=<redacted> -z"},
        {{"commit", "-m", "secret plan"}, "git commit -m <arg>"},
        {{"commit", "-msecret plan"}, "git commit -m<redacted>"},
        {{"log", "-U3", "-5", "-xdf", "-1234567", "-n100"}, "git log -U3 -5 -xdf <arg> -n100"},
        {{"log", "-abcd", "-1x", "-+", QString::fromUtf8("-éx")}, QString::fromUtf8("git log -a<redacted> <arg> <arg> -é<redacted>")},
        {{"checkout", "--", "file.txt", "-"}, "git checkout -- <arg> -"},
        {{"-C", "--", "-c", "-", "status"}, "git -C <arg> -c <arg> status"},
        {{"commit", "-c", "HEAD"}, "git commit -c <arg>"},
        {{"--git-dir=/x/.git", "status"}, "git --git-dir=<redacted> status"},
        {{"--no-pager", "-c", "user.name=Jane", "log", "--", "a"}, "git --no-pager -c <arg> log -- <arg>"},
        {{"Status", "main"}, "git <arg> <arg>"},
        {{"2fa"}, "git <arg>"},
        {{QString(32, QLatin1Char('a'))}, "git " + QString(32, QLatin1Char('a'))},
        {{QString(33, QLatin1Char('a'))}, "git <arg>"},
        {{"status\n"}, "git <arg>"},
        {{"push", "--" + QString(46, QLatin1Char('f'))}, "git push --" + QString(46, QLatin1Char('f'))},
        {{"push", "--" + QString(47, QLatin1Char('f'))}, "git push <arg>"},
        {{"push", "--force-with-lease=main:abc", "--bad name=x", "--under_score", "-x=1"},
         "git push --force-with-lease=<redacted> <arg> <arg> -x=<redacted>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DiagnosticsRedactor::redactCommand(c.arguments), c.expected)
            << c.arguments.join(QLatin1Char('|')).toStdString();
}

TEST(DiagnosticsRedactorTest, MaskSecretsHidesEachSecretKind)
{
    const QString pem = QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA\nabc=\n-----END RSA PRIVATE KEY-----");
    const TextCase cases[] = {
        {"https://jane:pw@example.com/x", "https://***@example.com/x"},
        {"key:\n" + pem + "\nafter", "key:\n<private-key>\nafter"},
        {pem + "\n" + pem, "<private-key>\n<private-key>"},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk\n", "<private-key>"},
        {"-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----", "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----"},
        {"Authorization: Bearer abc.def\nnext line", "Authorization: <redacted>\nnext line"},
        {"PROXY-AUTHORIZATION=Basic xyz", "PROXY-AUTHORIZATION: <redacted>"},
        {"sent token abcdefgh123 then", "sent token <redacted> then"},
        {"BEARER abc/def+ghi=", "BEARER <redacted>"},
        {"bearer short", "bearer short"},
        {"t=ghp_0123456789abcdefABCD", "t=<token>"},
        {"github_pat_11ABCDEFG0123456789_x", "<token>"},
        {"glpat-abcdefghij-_123456", "<token>"},
        {"xoxb-1234567890-abc", "<token>"},
        {"id AKIAABCDEFGHIJKLMNOP end", "id <token> end"},
        {"ASIAABCDEFGHIJKLMNOPQ", "ASIAABCDEFGHIJKLMNOPQ"}, // 17 after the prefix: not an id
        {"AIzaSyA-0123456789abcdefghijklmnopq", "<token>"},
        {"sk-proj_0123456789abcdef", "<token>"},
        {"eyJhbGciOiJI.eyJzdWIiOiIx.SflKxwRJSMeK", "<token>"},
        {"xghp_0123456789abcdefABCD", "xghp_0123456789abcdefABCD"},
        {"password = hunter2 rest", "password = <redacted> rest"},
        {"PASSWORD:\"a b c\" rest", "PASSWORD:<redacted> rest"},
        {"secret='x y'", "secret=<redacted>"},
        {"api-key=abc&x=1;pwd=2,Client_Secret: s", "api-key=<redacted>&x=1;pwd=<redacted>,Client_Secret: <redacted>"},
        {"mypassword=abc passwords=1", "mypassword=abc passwords=1"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(DiagnosticsRedactor::maskSecrets(c.input), c.expected) << c.input.toStdString();
}

TEST(DiagnosticsRedactorTest, RedactAlsoReplacesIdentifyingData)
{
    const TextCase cases[] = {
        {"fetch https://jane:pw@example.com/team/repo.git failed", "fetch <url> failed"},
        {"remote git@github.com:team/repo.git", "remote <remote>"},
        {"mail jane.doe@example.org.", "mail <email>."},
        {"open /home/jane/project/file.txt and ~/src/x", "open <path> and <path>"},
        {"keep a/b and x:/y and -/z", "keep a/b and x:/y and -/z"},
        {"at C:\\Users\\jane\\x", "at <path>"},
        {"commit 3f786850e387550fdab836ed7e6dc881de23001b", "commit <oid>"},
        {"short abc1234 and abc123", "short <oid> and abc123"},
        {"number 12345678 hex DEADBEEF12 letters deadbeefcafe", "number 12345678 hex DEADBEEF12 letters deadbeefcafe"},
        {"Cloning /Users/jane/repo from https://jane:secret@host/r.git for jane@example.com with Bearer abcdefgh1234",
         "Cloning <path> from <url> for <email> with Bearer <redacted>"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(DiagnosticsRedactor::redact(c.input), c.expected) << c.input.toStdString();
    // Secrets only: the URL's host and path stay.
    EXPECT_EQ(DiagnosticsRedactor::maskSecrets("https://jane:pw@example.com/x /home/jane"),
              "https://***@example.com/x /home/jane");
}

TEST(DiagnosticsRedactorTest, SanitizeGitVersion)
{
    EXPECT_EQ(DiagnosticsRedactor::sanitizeGitVersion("git version 2.44.0 (Apple Git-146)\n"), "2.44.0 (Apple Git-146)");
    EXPECT_EQ(DiagnosticsRedactor::sanitizeGitVersion("git version 2.47.1 (/opt/secret/path)"), "2.47.1");
    EXPECT_EQ(DiagnosticsRedactor::sanitizeGitVersion("not a version"), "unknown");
    EXPECT_EQ(DiagnosticsRedactor::sanitizeGitVersion(""), "unknown");
}
