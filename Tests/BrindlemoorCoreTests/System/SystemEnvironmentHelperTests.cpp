/*
 * Checks how the helper finds programs on a search path, asks xdg-mime about mail links and reads
 * the environment of a login shell. Most tests write small shell scripts into a temporary folder
 * and hand that folder or script to the helper, which keeps the machine's own programs out of the
 * result. Where the machine does show through, as with git in fixed places or the account's shell,
 * the expected value is worked out at run time. Scripts that sleep for 30 seconds, paired with a
 * bound of 5, show that a timeout or cancellation takes effect.
 */
#include "System/SystemEnvironmentHelper.h"

#include "Git/GitEnvironment.h"

#include "FakeExecutable.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <thread>

using namespace brindlemoor;
using namespace brindlemoor::test;
namespace helper = brindlemoor::SystemEnvironmentHelper;

namespace brindlemoor {
// gtest finds PrintTo by argument-dependent lookup, so these overloads sit in brindlemoor with the
// types they print, not in the unnamed namespace below.
[[maybe_unused]] static void PrintTo(const DetectedBinaryOption &option, std::ostream *os)
{
    *os << option.path.toStdString() << " -> " << option.label.toStdString();
}
[[maybe_unused]] static void PrintTo(const EnvironmentPair &pair, std::ostream *os)
{
    *os << pair.key.toStdString() << '=' << pair.value.toStdString();
}
} // namespace brindlemoor

namespace {

bool isExecutableFile(const QString &path)
{
    // Folders usually carry the execute bit too, hence the isFile() check.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// A QByteArray built from a pointer alone would stop at the first NUL, so the length comes from
// the literal's type. bytes("M-1234\0") has N = 8 and gives 7 bytes: the written NUL stays and the
// implicit terminator goes. An octal digit straight after \0 in a literal would become part of the
// escape.
template <qsizetype N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1); // keeps the NULs inside
}

// The result is compared as a list, so the pairs keep the order in which
// currentProcessEnvironment() yields them.
QList<EnvironmentPair> ownEnvironmentPairs()
{
    QList<EnvironmentPair> pairs;
    for (const auto &[key, value] : currentProcessEnvironment())
        pairs.append({key, value});
    return pairs;
}

} // namespace

TEST(SystemEnvironmentHelperTest, DetectsGitBinariesOnceEachInCandidateOrder)
{
    TemporaryDirectory folder;
    const QString a = folder.filePath(QStringLiteral("a"));
    const QString silent = folder.filePath(QStringLiteral("silent"));
    const QString plain = folder.filePath(QStringLiteral("plain"));
    const QString empty = folder.filePath(QStringLiteral("empty"));
    writeFakeExecutable(a, "git", "echo 'git version 2.50.1'");
    // Prints no version and fails, yet is executable: it must still be listed, with a label that
    // has no version.
    writeFakeExecutable(silent, "git", "exit 3");
    writeFakeExecutable(plain, "git", "echo 'git version 2.50.1'", false);
    QDir().mkpath(empty);
    const QString extra = writeFakeExecutable(folder.filePath(QStringLiteral("extra")), "my-git", "echo 'git version 2.46.0'");
    // Resolves to `a` from our working folder, but a relative entry is no place to run programs from.
    const QString relative = QDir::current().relativeFilePath(a);
    ASSERT_FALSE(relative.startsWith(QLatin1Char('/')));
    ASSERT_TRUE(isExecutableFile(relative + QStringLiteral("/git")));

    // Walked in order: relative is skipped, a is taken, the blank entry is skipped, a/ is taken as
    // well because a//git differs as text, empty holds no git, plain's git is not executable,
    // silent is taken and the last a is a duplicate.
    const QString path = QStringList{relative, a, "", a + "/", empty, plain, silent, a}.join(QLatin1Char(':'));
    const QList<DetectedBinaryOption> options = helper::detectGitBinaries(extra, path);

    QStringList fixed;
    for (const QString &location : helper::fixedGitLocations()) {
        if (isExecutableFile(location))
            fixed.append(location);
    }
    // The loop below indexes options up to fixed.size(), so a shorter list must end the test here.
    ASSERT_GE(options.size(), fixed.size());
    QStringList leading;
    for (qsizetype i = 0; i < fixed.size(); ++i)
        leading.append(options[i].path);
    EXPECT_EQ(leading, fixed);
    // What is left after the fixed places: the finds from PATH in their order, then the extra
    // path.
    const QList<DetectedBinaryOption> ours = options.mid(fixed.size());
    EXPECT_EQ(ours, (QList<DetectedBinaryOption>{
                        {a + "/git", a + "/git (Custom; 2.50.1)"},
                        {a + "//git", a + "//git (Custom; 2.50.1)"},
                        {silent + "/git", silent + "/git (Custom)"},
                        {extra, extra + " (Custom; 2.46.0)"},
                    }));

    // An extra path already listed, one that is not executable, and an empty one add nothing.
    for (const QString &ignored : {a + "/git", plain + "/git", QString()})
        EXPECT_EQ(helper::detectGitBinaries(ignored, a).size(), fixed.size() + 1) << ignored.toStdString();
}

TEST(SystemEnvironmentHelperTest, LabelsTheKnownGitLocations)
{
    const std::map<QString, QString> kinds{{"/usr/bin/git", "System"}, {"/usr/local/bin/git", "Local build"}};
    // No extra path or PATH is given, which leaves the fixed places. A location without a git on
    // this machine goes unchecked, and the expected prefix accepts any git of major version 2.
    for (const DetectedBinaryOption &option : helper::detectGitBinaries(std::nullopt, std::nullopt)) {
        const auto kind = kinds.find(option.path);
        if (kind != kinds.end()) {
            EXPECT_TRUE(option.label.startsWith(option.path + " (" + kind->second + "; 2."))
                << option.label.toStdString();
        }
    }
    TemporaryDirectory folder;
    const QString brew = folder.filePath(QStringLiteral("linuxbrew/bin"));
    writeFakeExecutable(brew, "git", "echo 'git version 2.47.0'");
    // last() is the entry from PATH, as the fixed places come first. The linuxbrew folder in its
    // path turns the kind from Custom into Linuxbrew.
    EXPECT_EQ(helper::detectGitBinaries(std::nullopt, brew).last().label, brew + "/git (Linuxbrew; 2.47.0)");
}

TEST(SystemEnvironmentHelperTest, FindsTerminalsAndToolsOnPath)
{
    TemporaryDirectory folder;
    const QString bin = folder.filePath(QStringLiteral("bin"));
    const QString more = folder.filePath(QStringLiteral("more"));
    const QString none = folder.filePath(QStringLiteral("none"));
    for (const char *name : {"xterm", "kitty", "code", "meld"})
        writeFakeExecutable(bin, name, "exit 0");
    writeFakeExecutable(more, "kdiff3", "exit 0");
    writeFakeExecutable(more, "konsole", "exit 0", false);
    QDir().mkpath(none);
    const QString relative = QDir::current().relativeFilePath(more);
    writeFakeExecutable(more, "alacritty", "exit 0");

    const QString path = bin + ":" + more;
    // The order is the helper's own, not that of PATH: Alacritty lies in the second folder but
    // comes before xterm from the first. Konsole is missing because its file is not executable.
    EXPECT_EQ(helper::detectTerminalApps(path), (QStringList{"Kitty", "Alacritty", "xterm"}));
    // None heads the list even when tools are found, and stands alone when there are none.
    EXPECT_EQ(helper::detectDiffMergeTools(path), (QStringList{"None", "Meld", "KDiff3", "Visual Studio Code"}));

    // The folder behind relative holds alacritty and kdiff3, so these results show that a relative
    // entry is ignored. Terminal is the fallback when no terminal is found.
    EXPECT_EQ(helper::detectTerminalApps(none + ":" + relative), QStringList{"Terminal"});
    EXPECT_EQ(helper::detectTerminalApps(std::nullopt), QStringList{"Terminal"});
    EXPECT_EQ(helper::detectDiffMergeTools(none + ":" + relative), QStringList{"None"});
}

TEST(SystemEnvironmentHelperTest, AsksXdgMimeForAMailHandler)
{
    TemporaryDirectory folder;
    const QString record = folder.filePath(QStringLiteral("record"));
    struct Case {
        const char *name;
        QByteArray body;
        bool expected;
    };
    // Output counts only when the program succeeds: the third script names a handler but exits
    // with 3, which means no. In the last one exec turns the shell into sleep itself, so ending
    // the child leaves no separate sleep behind.
    const QList<Case> cases = {
        {"names a program", "echo \"$*\" > '" + record.toUtf8() + "'; echo thunderbird.desktop", true},
        {"names none", "printf '\\n'", false},
        {"fails", "echo thunderbird.desktop; exit 3", false},
        {"hangs", "exec sleep 30", false},
    };
    for (const Case &item : cases) {
        const QString bin = folder.filePath(QString::fromUtf8(item.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        writeFakeExecutable(bin, "xdg-mime", item.body);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(helper::hasMailtoHandler(bin, {}, 0.3), item.expected) << item.name;
        EXPECT_LT(timer.elapsed(), 5000) << item.name;
    }
    // Only the first script writes the record; its $* joins the arguments with blanks, which shows
    // the exact question put to xdg-mime.
    EXPECT_EQ(readWholeFile(record), "query default x-scheme-handler/mailto\n");
    EXPECT_FALSE(helper::hasMailtoHandler(folder.filePath(QStringLiteral("empty")), {}));
    EXPECT_FALSE(helper::hasMailtoHandler(std::nullopt, {}));

    // A cancelled question ends the child and says so rather than answering no.
    const QString started = folder.filePath(QStringLiteral("started"));
    const QString waiting = folder.filePath(QStringLiteral("waiting"));
    writeFakeExecutable(waiting, "xdg-mime", "touch '" + started.toUtf8() + "'; exec sleep 30");
    CancellationSource source;
    // Cancels once the script has left its file, so the child is known to be running. The
    // 10-second limit lets the thread end even if the script never starts. It uses started and
    // source by reference and must be joined before they go out of scope.
    std::thread canceller([&] {
        QElapsedTimer deadline;
        deadline.start();
        while (!QFileInfo::exists(started) && deadline.elapsed() < 10000)
            std::this_thread::yield();
        source.cancel();
    });
    QElapsedTimer timer;
    timer.start();
    // EXPECT rather than ASSERT, because returning before join() would destroy a joinable thread,
    // and that terminates the program.
    EXPECT_THROW((void)helper::hasMailtoHandler(waiting, source.token()), CancelledError);
    canceller.join();
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(SystemEnvironmentHelperTest, ChoosesTheLoginShell)
{
    EXPECT_EQ(helper::loginShell(QStringLiteral("/usr/bin/fish")), QStringLiteral("/usr/bin/fish"));
    // Later getpwuid() calls may overwrite this record, so the shell is copied into a QString
    // before the helper is called again. The expected value is the account's shell, or /bin/sh
    // when the record or its shell is missing or empty.
    const passwd *account = ::getpwuid(::getuid());
    const QString accountShell = account && account->pw_shell && *account->pw_shell
                                     ? QString::fromLocal8Bit(account->pw_shell)
                                     : QStringLiteral("/bin/sh");
    EXPECT_EQ(helper::loginShell(std::nullopt), accountShell);
    EXPECT_EQ(helper::loginShell(QString()), accountShell);
}

// The script defines a function called env that shadows the real program, then runs its third
// argument with eval, so the helper's own command prints the bytes chosen here.
TEST(SystemEnvironmentHelperTest, ReadsTheLoginShellEnvironment)
{
    TemporaryDirectory folder;
    // A chatty profile (lines with "=", a NUL-ended pair of its own), then the command it was given,
    // whose `env -0` prints a value that spans lines, one with "=", an empty key, a repeated key and
    // an entry without "=".
    const QString shell = writeRecordingExecutable(
        folder.path(), QStringLiteral("shell"), "$1 $2",
        "printf 'Welcome back!\\nLast login: today\\nPROMPT=fancy\\nHOME=/not/yours\\0'"
            "\nenv() { printf 'B=2\\0A=b=c\\0MULTI=line1\\nline2\\0=empty\\0noequals\\0A=second\\0EMPTY=\\0'; }"
            "\neval \"$3\"");
    // What comes ahead of the marker is dropped, HOME included. Each entry splits at its first =,
    // so A=b=c gives A and b=c. The entry noequals is left out, the empty key and both A entries
    // stay, and the pairs come back sorted by key.
    EXPECT_EQ(helper::readLoginShellEnvironment(shell), (QList<EnvironmentPair>{
                                                            {"", "empty"},
                                                            {"A", "b=c"},
                                                            {"A", "second"},
                                                            {"B", "2"},
                                                            {"EMPTY", ""},
                                                            {"MULTI", "line1\nline2"},
                                                        }));
    // Standard input is /dev/null, so `read` ends at once.
    EXPECT_EQ(recordedRun(shell), "1|-l -c\n");

    // A shell that never ran the command prints no marker: its words are no environment.
    const QString deaf = writeFakeExecutable(folder.path(), "deaf", "printf 'HOME=/not/yours\\0X=1\\0'");
    EXPECT_EQ(helper::readLoginShellEnvironment(deaf), ownEnvironmentPairs());
}

TEST(SystemEnvironmentHelperTest, TakesOnlyWhatFollowsTheMarker)
{
    const QByteArray marker("M-1234");
    struct MarkerCase {
        const char *name;
        QByteArray output;
        // nullopt means that no marker ended by a NUL was found; an empty list means that it was
        // found and no entry followed.
        std::optional<QList<EnvironmentPair>> pairs;
    };
    // An entry counts only once its NUL has arrived: M-1234\0X=1\0Y=2 yields X and drops Y, whose
    // value may have been cut short. The marker needs its NUL too, but it need not start a line.
    const QList<MarkerCase> cases{
        {"a chatty profile's line holding =", bytes("PROMPT=x\nHOME=/fake\0M-1234\0HOME=/h\0X=1\0"),
         QList<EnvironmentPair>{{"HOME", "/h"}, {"X", "1"}}},
        {"a profile that prints NUL-ended pairs", bytes("A=evil\0M-1234\0B=2\0"), QList<EnvironmentPair>{{"B", "2"}}},
        {"text without a line break ahead of the marker", bytes("hello M-1234\0B=2\0"),
         QList<EnvironmentPair>{{"B", "2"}}},
        {"an entry cut off without its NUL", bytes("M-1234\0X=1\0Y=2"), QList<EnvironmentPair>{{"X", "1"}}},
        {"an empty environment", bytes("M-1234\0"), QList<EnvironmentPair>{}},
        {"the marker without its NUL", bytes("M-1234X=1\0"), std::nullopt},
        {"no marker", bytes("Hello\nX=1\0Y=2\0"), std::nullopt},
    };
    for (const MarkerCase &markerCase : cases) {
        SCOPED_TRACE(markerCase.name);
        EXPECT_EQ(helper::parseEnvironmentAfterMarker(markerCase.output, marker), markerCase.pairs);
    }
    // Bytes that are not UTF-8 survive, so the value reaches git children unchanged.
    const auto parsed = helper::parseEnvironmentAfterMarker(bytes("M-1234\0P=/a/\xff\0"), marker);
    ASSERT_TRUE(parsed && parsed->size() == 1);
    // A plain UTF-8 decode would replace the byte \xff, so the value is encoded again to see that
    // it comes out as it went in.
    EXPECT_EQ(encodeEnvironment(GitEnvironment{{parsed->at(0).key, parsed->at(0).value}}).front(), QByteArray("P=/a/\xff"));
}

TEST(SystemEnvironmentHelperTest, FallsBackToTheOwnEnvironment)
{
    TemporaryDirectory folder;
    EXPECT_EQ(helper::readLoginShellEnvironment(folder.filePath(QStringLiteral("no-such-shell"))), ownEnvironmentPairs());

    // Prints a pair and then outlasts the 0.3 limit passed below, so the pair must not show up in
    // the result.
    const QString hanging = writeFakeExecutable(folder.path(), "hanging", "printf 'X=1\\0'; exec sleep 30");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(helper::readLoginShellEnvironment(hanging, 0.3), ownEnvironmentPairs());
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(SystemEnvironmentHelperTest, ReadsARealLoginShell)
{
    const QList<EnvironmentPair> pairs = helper::readLoginShellEnvironment(QStringLiteral("/bin/sh"));
    // One variable stands for the whole environment here, since the rest depends on the machine's
    // profile.
    EXPECT_TRUE(pairs.contains(EnvironmentPair{QStringLiteral("HOME"), QDir::homePath()}));
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(),
                               [](const EnvironmentPair &x, const EnvironmentPair &y) { return x.key < y.key; }));
}

TEST(SystemEnvironmentHelperTest, TellsCredentialNamesApart)
{
    // The spellings mix upper and lower case on purpose, as the match must ignore it. Only the
    // name is judged; no value is passed in.
    for (const char *name : {"GITHUB_TOKEN", "aws_secret_access_key", "PGPASSWORD", "SSH_AUTH_SOCK", "ApiKey"})
        EXPECT_TRUE(helper::isSensitiveEnvironmentName(QString::fromLatin1(name))) << name;
    for (const char *name : {"PATH", "HOME", "EDITOR", "LANG"})
        EXPECT_FALSE(helper::isSensitiveEnvironmentName(QString::fromLatin1(name))) << name;
}
