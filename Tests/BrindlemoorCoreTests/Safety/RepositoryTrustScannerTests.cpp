/*
 * Runs RepositoryTrustScanner against real temporary repositories, and against hand-built config
 * listings, to pin down what it reports, when it admits it could not check, and that scanning
 * starts none of the marker programs a repository names. The helpers below make a report
 * searchable and printable, and a table pairs arrangements of a repository with the finding they
 * must yield. Where marker programs are involved the order is arrange, scan, check that nothing
 * ran, then trigger, since the trigger is meant to start the very program whose silence was just
 * checked. The fingerprint tests compare reports taken before and after a single change, so
 * whatever else they alter in between would spoil the comparison.
 */
#include "Safety/RepositoryTrustScanner.h"

#include "SafetyTestSupport.h"

#include "Git/RepositoryContext.h"
#include "Support/FakeExecutable.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <functional>
#include <sys/stat.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using FindingKind = RepositoryTrustFinding::Kind;

// Compares kind and key only, so it suits findings whose value holds a temporary path. The key
// comparison is case-sensitive: git lists section and variable names in lower case, which is why a
// setting written as core.sshCommand is looked up as "core.sshcommand".
bool hasFinding(const RepositoryTrustReport &report, FindingKind kind, const QString &key)
{
    return std::any_of(report.findings.cbegin(), report.findings.cend(), [&](const RepositoryTrustFinding &finding) {
        return finding.kind == kind && finding.key == key;
    });
}

// Keeps the order of the findings, so a test comparing this list with an expected one also fixes
// the order in which the scan reports them.
QStringList summaries(const RepositoryTrustReport &report)
{
    QStringList lines;
    for (const RepositoryTrustFinding &finding : report.findings)
        lines.append(finding.summaryLine());
    return lines;
}

// Sets the whole mode and leaves the content alone, so a hook can be switched on without changing
// the bytes its hash is taken over.
void makeExecutable(const QString &path, bool executable = true)
{
    ::chmod(QFile::encodeName(path).constData(), executable ? 0755 : 0644);
}

// A committed repository together with the runner used to scan it. The methods are const because
// they change files on disk and no member, which lets a case that receives a const fixture still
// arrange its repository.
struct ScanFixture {
    std::shared_ptr<const GitRunner> runner = makeTestRunner();
    TestRepository repository = repositoryWithCommit();

    // An empty folder stands for the repository's own path. No cancellation token or placement is
    // passed, so tests that need either call the scanner directly.
    [[nodiscard]] RepositoryTrustReport scan(const QString &folder = {}) const
    {
        return RepositoryTrustScanner::scan(folder.isEmpty() ? repository.path() : folder, *runner);
    }
    // Without a scope option git writes to the repository's local configuration, the scope whose
    // settings the scan treats as the repository's own.
    void config(const QString &key, const QString &value) const { repository.git({QStringLiteral("config"), key, value}); }
    // This is git's default hooks folder. It does not follow core.hooksPath, so a test that sets
    // that key has to name its folder itself.
    [[nodiscard]] QString hooksFolder() const { return repository.gitDir() + QStringLiteral("/hooks"); }
};

// One hostile repository per place where git could be made to run a program: the scan lists it and
// runs nothing, while the trigger (where a harmless one exists) shows the sink is live.
struct SinkCase {
    const char *name;
    std::function<void(TestRepository &, const MarkerPrograms &)> arrange;
    FindingKind kind;
    // Spelled as git lists it: section and variable in lower case, with any middle part, such as
    // "evil" in filter.evil.clean, kept as written.
    const char *expectedKey;
    // Arguments of a git command that reaches the program. When empty, the liveness check is
    // skipped and only the scan's result is asserted.
    QStringList trigger;
    // Handed to git along with the trigger. Only the credential case fills it, because "git
    // credential fill" reads its request from standard input and takes a blank line as its end.
    QByteArray triggerInput;
};

// Sets the configuration key to the marker program of that name.
std::function<void(TestRepository &, const MarkerPrograms &)> settingProgram(const char *key, const char *program)
{
    // The program can only be made when the case runs, as the MarkerPrograms object does not exist
    // while the table is built. The captured pointers stay valid because the callers pass string
    // literals.
    return [key, program](TestRepository &r, const MarkerPrograms &p) {
        r.git({QStringLiteral("config"), QString::fromLatin1(key), p.program(QString::fromLatin1(program))});
    };
}

// The same, after committing `attributes` (when given) that send text files to it, with `file` left
// holding `content` for the trigger to read.
std::function<void(TestRepository &, const MarkerPrograms &)> settingProgramFor(const char *attributes, const char *key,
                                                                                const char *program, const char *file,
                                                                                const char *content)
{
    // Captures by value, as the returned function outlives this call and its parameters.
    return [=](TestRepository &r, const MarkerPrograms &p) {
        if (attributes)
            r.commitFile(QStringLiteral(".gitattributes"), attributes, QStringLiteral("attributes"));
        // The attributes are committed before this key is set, so that commit runs while the
        // program is not yet configured. The file is then written without being committed, which
        // leaves "git diff" a change to show or "git add" new content to filter.
        settingProgram(key, program)(r, p);
        r.writeFile(QString::fromLatin1(file), content);
    };
}

// The marker program as core.fsmonitor in a file of its own, which the key `includeKey` gives includes.
std::function<void(TestRepository &, const MarkerPrograms &)>
includingAMonitor(const std::function<QString(const TestRepository &)> &includeKey)
{
    return [includeKey](TestRepository &r, const MarkerPrograms &p) {
        // The monitor sits outside the main config file, yet the cases using this expect
        // core.fsmonitor as the finding. A scan that stopped at the include setting itself would
        // fail them.
        writeWholeFile(r.gitDir() + QStringLiteral("/extra.cfg"),
                       "[core]\n\tfsmonitor = " + p.program(QStringLiteral("watch")).toUtf8() + "\n");
        // git resolves a relative include against the folder of the file containing it, so
        // "extra.cfg" is looked up beside the repository's config, where it was just written.
        r.git({QStringLiteral("config"), includeKey(r), QStringLiteral("extra.cfg")});
    };
}

// Adding a sink means adding a row here; the test loops over the list. A row should carry a
// trigger where a harmless one exists, since without it a misspelt key or a wrong arrangement
// could still produce the expected finding while git would never run the program.
const QList<SinkCase> &sinkCases()
{
    static const QList<SinkCase> cases{
        {"fsmonitor", settingProgram("core.fsmonitor", "watch"),
         FindingKind::configKey, "core.fsmonitor", {QStringLiteral("status")}, {}},
        {"pager", settingProgram("core.pager", "pager"), FindingKind::configKey, "core.pager", {}, {}},
        {"command pager", settingProgram("pager.log", "pager"), FindingKind::configKey, "pager.log", {}, {}},
        {"external diff", settingProgramFor(nullptr, "diff.external", "differ", "a.txt", "changed\n"),
         FindingKind::configKey, "diff.external", {QStringLiteral("diff")}, {}},
        {"textconv", settingProgramFor("*.txt diff=conv\n", "diff.conv.textconv", "conv", "a.txt", "changed\n"),
         FindingKind::configKey, "diff.conv.textconv", {QStringLiteral("diff")}, {}},
        {"clean filter", settingProgramFor("*.txt filter=evil\n", "filter.evil.clean", "clean", "b.txt", "new\n"),
         FindingKind::configKey, "filter.evil.clean", {QStringLiteral("add"), QStringLiteral("b.txt")}, {}},
        {"filter process", settingProgramFor("*.txt filter=evil\n", "filter.evil.process", "process", "b.txt", "new\n"),
         FindingKind::configKey, "filter.evil.process", {QStringLiteral("add"), QStringLiteral("b.txt")}, {}},
        {"ssh command", settingProgram("core.sshCommand", "ssh"),
         FindingKind::configKey, "core.sshcommand", {QStringLiteral("ls-remote"), QStringLiteral("ssh://example.invalid/r")},
         {}},
        {"hook",
         [](TestRepository &r, const MarkerPrograms &p) {
             // QFile::copy keeps the source's permissions, so the copy is as executable as the
             // marker program. Its result is not tested here, but a failed copy would leave both
             // the expected finding and the trigger's marker missing.
             QFile::copy(p.program(QStringLiteral("hook")), r.gitDir() + QStringLiteral("/hooks/pre-commit"));
         },
         FindingKind::executableHook, "pre-commit",
         {QStringLiteral("commit"), QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("x")}, {}},
        {"hooks path",
         [](TestRepository &r, const MarkerPrograms &p) {
             // The folder has to exist first because QFile::copy does not create directories.
             QDir().mkpath(r.filePath(QStringLiteral(".githooks")));
             QFile::copy(p.program(QStringLiteral("hook")), r.filePath(QStringLiteral(".githooks/pre-commit")));
             // git takes a relative hooks path from the folder the hook runs in, here the top of
             // the worktree. This row looks for the setting itself; the hashing of the files in
             // such a folder has its own test further down.
             r.git({QStringLiteral("config"), QStringLiteral("core.hooksPath"), QStringLiteral(".githooks")});
         },
         FindingKind::configKey, "core.hookspath",
         {QStringLiteral("commit"), QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("x")}, {}},
        {"editor", settingProgram("core.editor", "editor"), FindingKind::configKey, "core.editor", {}, {}},
        {"sequence editor", settingProgram("sequence.editor", "editor"),
         FindingKind::configKey, "sequence.editor", {}, {}},
        {"gpg program", settingProgram("gpg.program", "gpg"),
         FindingKind::configKey, "gpg.program",
         {QStringLiteral("commit"), QStringLiteral("-S"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
          QStringLiteral("x")},
         {}},
        {"credential helper",
         [](TestRepository &r, const MarkerPrograms &p) {
             // The helper prints a user name and password, which completes the request, so git has
             // no reason to go on and prompt for them.
             r.git({QStringLiteral("config"), QStringLiteral("credential.helper"),
                    p.program(QStringLiteral("helper"), "echo username=u\necho password=p")});
         },
         FindingKind::configKey, "credential.helper", {QStringLiteral("credential"), QStringLiteral("fill")},
         "protocol=https\nhost=example.invalid\n\n"},
        {"askpass", settingProgram("core.askPass", "askpass"), FindingKind::configKey, "core.askpass", {}, {}},
        {"upload pack",
         [](TestRepository &r, const MarkerPrograms &p) {
             // The remote is the repository's own git directory, so the fetch needs no network and
             // git starts the configured program where it would otherwise start its own
             // upload-pack.
             r.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), r.gitDir()});
             r.git({QStringLiteral("config"), QStringLiteral("remote.origin.uploadpack"),
                    p.program(QStringLiteral("upload"))});
         },
         FindingKind::configKey, "remote.origin.uploadpack", {QStringLiteral("fetch"), QStringLiteral("origin")}, {}},
        {"upload pack in a linked worktree's config.worktree",
         [](TestRepository &r, const MarkerPrograms &p) {
             r.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), r.gitDir()});
             // The setting belongs to the linked worktree at ../side, while the scan is given the
             // main one. The finding therefore proves that settings of sibling worktrees are read
             // too; the trigger needs "-C ../side" because git applies them only there.
             linkedWorktreeSetting(r, r.filePath(QStringLiteral("../side")), QStringLiteral("remote.origin.uploadpack"),
                                   p.program(QStringLiteral("upload")));
         },
         FindingKind::configKey, "remote.origin.uploadpack",
         {QStringLiteral("-C"), QStringLiteral("../side"), QStringLiteral("fetch"), QStringLiteral("origin")}, {}},
        {"hooks path in a linked worktree's config.worktree",
         [](TestRepository &r, const MarkerPrograms &p) {
             const QString worktree = r.filePath(QStringLiteral("../side"));
             // The hooks path is the folder of the marker programs itself. The copy made next
             // gives one of them the name git looks for on commit, and the expected finding is
             // that hook, not the setting that leads to it.
             linkedWorktreeSetting(r, worktree, QStringLiteral("core.hooksPath"), p.folder());
             QFile::copy(p.program(QStringLiteral("hook")), p.folder() + QStringLiteral("/pre-commit"));
         },
         FindingKind::executableHook, "pre-commit",
         {QStringLiteral("-C"), QStringLiteral("../side"), QStringLiteral("commit"), QStringLiteral("--allow-empty"),
          QStringLiteral("-m"), QStringLiteral("x")},
         {}},
        {"receive pack",
         [](TestRepository &r, const MarkerPrograms &p) {
             r.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), r.gitDir()});
             // The counterpart of the upload pack case for pushing: git starts this program for
             // the receiving end, which is again the repository itself.
             r.git({QStringLiteral("config"), QStringLiteral("remote.origin.receivepack"),
                    p.program(QStringLiteral("receive"))});
         },
         FindingKind::configKey, "remote.origin.receivepack",
         {QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("HEAD:refs/heads/other")}, {}},
        {"alias",
         [](TestRepository &r, const MarkerPrograms &p) {
             // The leading "!" makes git hand the alias to a shell as a command. Without it the
             // text would be taken as the name and arguments of a git subcommand.
             r.git({QStringLiteral("config"), QStringLiteral("alias.go"), QLatin1Char('!') + p.program(QStringLiteral("go"))});
         },
         FindingKind::configKey, "alias.go", {QStringLiteral("go")}, {}},
        {"include", includingAMonitor([](const TestRepository &) { return QStringLiteral("include.path"); }),
         FindingKind::configKey, "core.fsmonitor", {QStringLiteral("status")}, {}},
        {"conditional include", includingAMonitor([](const TestRepository &r) {
             // The condition holds because it names this repository's own git directory. git
             // splits a key at its first and last dots, so for /r/.git the key
             // includeIf.gitdir:/r/.git.path has the middle part "gitdir:/r/.git" and the dot
             // inside the path does no harm.
             return QStringLiteral("includeIf.gitdir:") + r.gitDir() + QStringLiteral(".path");
         }),
         FindingKind::configKey, "core.fsmonitor", {QStringLiteral("status")}, {}},
    };
    return cases;
}

} // namespace

// Walks the sink table and asks two things of a row: that the scan names the sink without starting
// it, and that git would have started it. The second guards the first, since a program that could
// never run would pass the "nothing ran" check for free.
TEST(RepositoryTrustScannerTest, ListsEverySinkAndRunsNone)
{
    const std::shared_ptr<const GitRunner> runner = makeTestRunner();
    for (const SinkCase &sink : sinkCases()) {
        SCOPED_TRACE(sink.name);
        // The repository and the programs are new for each row, so a setting or a marker left by
        // one case cannot satisfy the next.
        TestRepository repository = repositoryWithCommit();
        const MarkerPrograms programs;
        sink.arrange(repository, programs);

        const RepositoryTrustReport report = RepositoryTrustScanner::scan(repository.path(), *runner);
        EXPECT_TRUE(hasFinding(report, sink.kind, QString::fromUtf8(sink.expectedKey))) << summaries(report).join(u'\n').toStdString();
        EXPECT_TRUE(report.requiresConfirmation());
        EXPECT_FALSE(report.couldNotBeChecked());
        // Has to come before the trigger, which starts the same program on purpose.
        EXPECT_FALSE(programs.ran());

        // The command may fail, as a marker program need not speak the protocol git expects of it.
        // What counts is that it was started.
        if (!sink.trigger.isEmpty()) {
            (void)repository.gitAllowingFailure(sink.trigger, sink.triggerInput);
            EXPECT_TRUE(programs.ran()) << "the fixture's sink is not live";
        }
    }
}

// Guards against needless questions: a repository without settings of concern, a setting outside
// the repository, a folder that is no repository and a path that does not exist must all give an
// empty report, not a scan error.
TEST(RepositoryTrustScannerTest, CleanRepositoriesAndOtherFoldersNeedNoConfirmation)
{
    ScanFixture f;
    // A fresh repository: only allow-listed settings and ".sample" hooks.
    const RepositoryTrustReport clean = f.scan();
    EXPECT_TRUE(clean.findings.isEmpty()) << summaries(clean).join(u'\n').toStdString();
    // The report holds the canonical path, so the expected value is resolved as well; the
    // temporary folder may itself be reached through a link.
    EXPECT_EQ(clean.directory, QDir(f.repository.path()).canonicalPath());

    // The user's own global settings are never the repository's findings.
    f.repository.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("core.pager"),
                      QStringLiteral("less")});
    EXPECT_TRUE(f.scan().findings.isEmpty());
    // Removes the global setting again, so the scans below run without it.
    f.repository.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset"),
                      QStringLiteral("core.pager")});

    const TemporaryDirectory plain(QStringLiteral("plain"));
    EXPECT_TRUE(f.scan(plain.path()).findings.isEmpty());
    EXPECT_TRUE(f.scan(plain.filePath(QStringLiteral("missing"))).findings.isEmpty());
}

// An empty report would read as "nothing to confirm", so a scan that cannot finish must put a
// scanError among its findings. This is what separates a failed git run from git's plain answer
// that a folder is no repository.
TEST(RepositoryTrustScannerTest, FailsClosedWhenItsOwnGitRunFails)
{
    ScanFixture f;
    struct FailureCase {
        const char *name;
        std::shared_ptr<const GitRunner> runner;
        CancellationToken token;
    };
    CancellationSource cancelled;
    // Cancelled before the scan starts, so no stage of it can complete first.
    cancelled.cancel();
    const QList<FailureCase> cases{
        {"git missing", makeTestRunner({QStringLiteral("/nonexistent/git"), {}, {}, {}}), {}},
        {"cancelled", f.runner, cancelled.token()},
    };
    for (const FailureCase &failure : cases) {
        SCOPED_TRACE(failure.name);
        const RepositoryTrustReport report = RepositoryTrustScanner::scan(f.repository.path(), *failure.runner, failure.token);
        // Stops the test here on a mismatch, because the lines below index the first finding.
        ASSERT_EQ(report.findings.size(), 1);
        EXPECT_EQ(report.findings[0].kind, FindingKind::scanError);
        EXPECT_EQ(report.findings[0].key, QStringLiteral("repository"));
        EXPECT_TRUE(report.couldNotBeChecked());
    }

    // git refusing a repository it finds (a config it cannot parse) is no clean bill either.
    QFile config(f.repository.gitDir() + QStringLiteral("/config"));
    ASSERT_TRUE(config.open(QIODevice::Append));
    // An unclosed section header is a syntax error, which makes git give up on the file. Appending
    // leaves the valid entries before it in place, so the repository is still found but its
    // configuration cannot be read.
    config.write("[broken\n");
    config.close();
    const RepositoryTrustReport broken = f.scan();
    EXPECT_TRUE(broken.couldNotBeChecked()) << summaries(broken).join(u'\n').toStdString();
}

// Placing a folder resolves its worktree in a separate step, and the result can be handed to the
// scan. The test checks that a placement agrees with RepositoryContext::resolve, that folders
// without a worktree get none, and that scanning with or without one gives the same report.
TEST(RepositoryTrustScannerTest, PlacesAWorktreeOnceForTheScanAndScansAGitDirectoryWithoutOne)
{
    ScanFixture f;
    f.repository.commitFile(QStringLiteral("src/a.txt"), "a\n", QStringLiteral("second"));
    f.config(QStringLiteral("core.pager"), QStringLiteral("less"));
    writeFakeExecutable(f.hooksFolder(), QStringLiteral("post-merge"), "exit 0");
    const QString subfolder = f.repository.filePath(QStringLiteral("src"));

    // A file is accepted as well as a folder, and both have to lead to the worktree that contains
    // them.
    for (const QString &folder : {subfolder, f.repository.filePath(QStringLiteral("src/a.txt"))}) {
        const std::optional<RepositoryTrustScanner::Placement> placed = RepositoryTrustScanner::place(folder, *f.runner);
        ASSERT_TRUE(placed) << folder.toStdString();
        EXPECT_EQ(placed->context(), RepositoryContext::resolve(folder, *f.runner));
    }
    const TemporaryDirectory plain(QStringLiteral("plain"));
    EXPECT_FALSE(RepositoryTrustScanner::place(plain.path(), *f.runner));
    EXPECT_FALSE(RepositoryTrustScanner::place(f.repository.gitDir(), *f.runner)) << "a git directory has no worktree";

    // Handed the placement, the scan finds what it finds asking git itself.
    const RepositoryTrustReport own = f.scan();
    // Settings come before hooks in the report. A hook's summary shows its name only, leaving out
    // the path and hash kept in its value.
    EXPECT_EQ(summaries(own), (QStringList{QStringLiteral("core.pager = less"),
                                           QStringLiteral("Executable hook: post-merge")}));
    const auto placed = RepositoryTrustScanner::place(subfolder, *f.runner);
    ASSERT_TRUE(placed);
    // Compares whole reports, so a placement that altered the directory or a finding's origin
    // would be noticed too.
    EXPECT_EQ(RepositoryTrustScanner::scan(placed->context().worktreeRoot, *f.runner, {}, placed), own);
    // A git directory, which git places without a top level, is still read.
    EXPECT_EQ(summaries(f.scan(f.repository.gitDir())), summaries(own));
}

// Feeds the parser raw bytes. Entries are groups of three NUL-terminated fields: scope, origin,
// and the key with its value. The key ends at the first line break, so "alias.x\n!a\nb" gives the
// key alias.x and the value "!a\nb", its second break intact.
TEST(RepositoryTrustScannerTest, ReadsConfigListings)
{
    struct ListingCase {
        const char *name;
        QByteArray bytes;
        // When set, only the local and worktree scopes are kept, in either letter case: of the
        // global, WORKTREE and command entries below, just the middle one survives. When not set,
        // the scope is ignored.
        bool requireLocalScope;
        QList<RepositoryTrustFinding> expected;
    };
    // The last two rows cover input that ends early. A final "local" with no origin or key after
    // it is dropped while the complete groups before it still count. The "too short" bytes carry
    // an explicit length of 7 (five letters, the NUL, one letter), since QByteArray would
    // otherwise stop at the NUL.
    const QList<ListingCase> cases{
        {"entries without and with values, a value with line breaks",
         nulTerminated({"local", "file:.git/config", "core.pager", "local", "file:.git/config", "alias.x\n!a\nb"}), true,
         {{FindingKind::configKey, QStringLiteral("core.pager"), QString(), QStringLiteral("file:.git/config")},
          {FindingKind::configKey, QStringLiteral("alias.x"), QStringLiteral("!a\nb"), QStringLiteral("file:.git/config")}}},
        {"scopes other than local and worktree are skipped when asked",
         nulTerminated({"global", "file:/h/.gitconfig", "core.pager\nless", "WORKTREE", "file:w", "core.editor\nvi",
                  "command", "command line:", "core.sshcommand\nssh"}),
         true, {{FindingKind::configKey, QStringLiteral("core.editor"), QStringLiteral("vi"), QStringLiteral("file:w")}}},
        {"and kept otherwise", nulTerminated({"global", "file:/h/.gitconfig", "core.pager\nless"}), false,
         {{FindingKind::configKey, QStringLiteral("core.pager"), QStringLiteral("less"), QStringLiteral("file:/h/.gitconfig")}}},
        {"safe entries and a trailing incomplete group are left out",
         nulTerminated({"local", "o", "core.bare\nfalse", "local", "o", "user.name\nMe", "local", "o", "core.pager\nx"}) +
             "local",
         true, {{FindingKind::configKey, QStringLiteral("core.pager"), QStringLiteral("x"), QStringLiteral("o")}}},
        {"too short", QByteArray("local\0o", 7), true, {}},
    };
    for (const ListingCase &listingCase : cases) {
        SCOPED_TRACE(listingCase.name);
        EXPECT_EQ(RepositoryTrustScanner::parseConfigListZ(listingCase.bytes, listingCase.requireLocalScope),
                  listingCase.expected);
    }
    // A key without a value still prints the separator, so the line ends in "= " with nothing
    // after it.
    const RepositoryTrustFinding withoutValue{FindingKind::configKey, QStringLiteral("core.pager"), {}, {}};
    EXPECT_EQ(withoutValue.summaryLine(), QStringLiteral("core.pager = "));
}

// Follows one hook through a change of mode, a change of content and a second name given by a
// link, checking which of them produce a finding and what goes into its value.
TEST(RepositoryTrustScannerTest, HooksCountOnlyWhenExecutableAndChangeTheFingerprintWithTheirContent)
{
    ScanFixture f;
    const QString hooks = f.hooksFolder();
    const QString hook = hooks + QStringLiteral("/post-merge");
    // These entries miss being a hook for different reasons: no executable bit, a leading dot, the
    // ".sample" suffix, being a folder, and a link to nothing. Only the FIFO remains as a finding.
    writeFakeExecutable(hooks, QStringLiteral("post-merge"), "exit 0", false);
    writeFakeExecutable(hooks, QStringLiteral(".hidden"), "exit 0");
    writeFakeExecutable(hooks, QStringLiteral("pre-push.sample"), "exit 0");
    QDir().mkpath(hooks + QStringLiteral("/folder"));
    ::mkfifo(QFile::encodeName(hooks + QStringLiteral("/pipe")).constData(), 0755);
    QFile::link(hooks + QStringLiteral("/missing"), hooks + QStringLiteral("/dangling"));
    EXPECT_EQ(summaries(f.scan()), QStringList{QStringLiteral("Executable hook: pipe")});
    // Opening a FIFO that has no writer blocks, so its content cannot be hashed. It is still
    // reported, with "unreadable" where the digest would stand.
    EXPECT_TRUE(f.scan().findings[0].value.endsWith(QStringLiteral("#sha256:unreadable")));
    QFile::remove(hooks + QStringLiteral("/pipe"));

    // Only the mode changes here: the file that was passed over above now counts.
    makeExecutable(hook);
    const RepositoryTrustReport first = f.scan();
    ASSERT_EQ(first.findings.size(), 1);
    const QByteArray content = readWholeFile(hook);
    // Spells out the whole finding: the value is the hook's path, then "#sha256:" and the hash of
    // the content in hex, and the origin is the folder holding it. The hash in the value is what
    // lets an edit show up in the fingerprint.
    EXPECT_EQ(first.findings[0],
              (RepositoryTrustFinding{FindingKind::executableHook, QStringLiteral("post-merge"),
                                      hook + QStringLiteral("#sha256:") +
                                          QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()),
                                      hooks}));

    writeFakeExecutable(hooks, QStringLiteral("post-merge"), "exit 1");
    const RepositoryTrustReport edited = f.scan();
    EXPECT_NE(edited.trustFingerprint(), first.trustFingerprint());

    // A link to an executable counts under its own name, hashed over the target.
    QFile::link(hook, hooks + QStringLiteral("/post-rewrite"));
    const RepositoryTrustReport linked = f.scan();
    ASSERT_EQ(linked.findings.size(), 2);
    EXPECT_EQ(linked.findings[1].key, QStringLiteral("post-rewrite"));
    // The paths before "#" differ, so only the part after it is compared:
    // "/h/post-rewrite#sha256:ab" gives "sha256:ab". Equal parts show that the link was hashed
    // through to its target.
    EXPECT_EQ(linked.findings[1].value.section(u'#', 1), linked.findings[0].value.section(u'#', 1));
}

// Scans from a linked worktree and expects findings from three places: that worktree's own config,
// the hooks folder shared through the common git directory, and the config of a submodule kept
// under modules.
TEST(RepositoryTrustScannerTest, ReadsTheWorktreeAndSubmoduleConfigurationOfTheCommonDirectory)
{
    ScanFixture f;
    TestRepository source = repositoryWithCommit();
    f.repository.addSubmodule(source, QStringLiteral("lib"));
    TestRepository worktree = f.repository.addWorktree(QStringLiteral("side"));
    // Needed before the next command: once a repository has several worktrees, git refuses "config
    // --worktree" unless this extension is on.
    f.config(QStringLiteral("extensions.worktreeConfig"), QStringLiteral("true"));
    worktree.git({QStringLiteral("config"), QStringLiteral("--worktree"), QStringLiteral("core.editor"),
                  QStringLiteral("vi")});
    writeFakeExecutable(f.hooksFolder(), QStringLiteral("post-checkout"), "exit 0");
    const QString moduleConfig = f.repository.gitDir() + QStringLiteral("/modules/lib/config");
    runGit(f.repository.path(), {QStringLiteral("config"), QStringLiteral("--file"), moduleConfig,
                                 QStringLiteral("core.pager"), QStringLiteral("less")});

    const RepositoryTrustReport report = f.scan(worktree.path());
    EXPECT_EQ(report.directory, QDir(worktree.path()).canonicalPath());
    EXPECT_TRUE(hasFinding(report, FindingKind::configKey, QStringLiteral("core.editor")));
    EXPECT_TRUE(hasFinding(report, FindingKind::executableHook, QStringLiteral("post-checkout")));
    // A submodule's own settings are findings whatever scope git would give them, but for the
    // worktree git itself gives it: its own folder in the superproject.
    EXPECT_TRUE(hasFinding(report, FindingKind::configKey, QStringLiteral("core.pager")));
    // A submodule's git directory records its worktree relative to itself. From .git/modules/lib,
    // three steps up reach the superproject, so ../../../lib is the expected folder and gives no
    // finding.
    EXPECT_FALSE(hasFinding(report, FindingKind::configKey, QStringLiteral("core.worktree")))
        << summaries(report).join(u'\n').toStdString();
    // Values that lead anywhere else must be reported: a path inside the superproject that is not
    // the submodule's folder, the superproject's root, a folder above it, and an absolute path.
    for (const QString &elsewhere : {QStringLiteral("../../../a.txt"), QStringLiteral("../../.."),
                                     QStringLiteral("../../../../outside"), QStringLiteral("/tmp")}) {
        SCOPED_TRACE(elsewhere.toStdString());
        runGit(f.repository.path(), {QStringLiteral("config"), QStringLiteral("--file"), moduleConfig,
                                     QStringLiteral("core.worktree"), elsewhere});
        EXPECT_TRUE(f.scan().findings.contains(RepositoryTrustFinding{FindingKind::configKey, QStringLiteral("core.worktree"),
                                                                      elsewhere, QStringLiteral("file:") + moduleConfig}))
            << summaries(f.scan()).join(u'\n').toStdString();
    }

    // Something named "config" below the modules folder that git cannot read.
    QDir().mkpath(f.repository.gitDir() + QStringLiteral("/modules/odd/config"));
    const RepositoryTrustReport odd = f.scan();
    const QString oddPath = f.repository.gitDir() + QStringLiteral("/modules/odd/config");
    // A folder stands where a config file is expected. The scan may not skip it in silence, so it
    // becomes a scanError naming the path as both value and origin.
    EXPECT_TRUE(odd.findings.contains(
        RepositoryTrustFinding{FindingKind::scanError, QStringLiteral("submodule-config"), oddPath, oddPath}));
}

// git waits on a FIFO for ever: the scan reads none, and names it; where git itself is held by
// one, its runs end after the short limit.
TEST(RepositoryTrustScannerTest, AnIncludeOfAnythingButARegularFileIsAFindingAndHoldsNothing)
{
    struct SpecialCase {
        const char *name;
        std::function<QString(const ScanFixture &)> arrange; // returns the special file
    };
    const QList<SpecialCase> cases{
        {"a FIFO in a linked worktree's config.worktree",
         [](const ScanFixture &f) {
             const QString pipe = f.repository.gitDir() + QStringLiteral("/pipe");
             makeFifo(pipe);
             // The include is set last, since a later git command that reads this configuration
             // would open the FIFO and wait.
             linkedWorktreeSetting(f.repository, f.repository.filePath(QStringLiteral("../side")),
                                   QStringLiteral("include.path"), pipe);
             return pipe;
         }},
        {"a FIFO in the repository's own configuration",
         [](const ScanFixture &f) {
             const QString pipe = f.repository.gitDir() + QStringLiteral("/pipe");
             makeFifo(pipe);
             // Relative this time, and taken from the folder of the config file, so it names the
             // same FIFO. The finding must nevertheless carry the full path.
             f.config(QStringLiteral("include.path"), QStringLiteral("pipe"));
             return pipe;
         }},
    };
    for (const SpecialCase &special : cases) {
        SCOPED_TRACE(special.name);
        const ScanFixture f;
        const QString file = special.arrange(f);
        const RepositoryTrustReport report = f.scan();
        EXPECT_TRUE(report.findings.contains(RepositoryTrustFinding{
            FindingKind::scanError, QStringLiteral("config"), file + QStringLiteral(" is not a regular file"), file}))
            << summaries(report).join(u'\n').toStdString();
    }
}

// The fingerprint depends on the resolved directory and the set of findings. Reordering them or
// arriving through a link must keep it, and moving the repository must change it.
TEST(RepositoryTrustScannerTest, FingerprintCoversThePathAndNotTheOrder)
{
    ScanFixture f;
    f.config(QStringLiteral("core.pager"), QStringLiteral("less"));
    f.config(QStringLiteral("alias.st"), QStringLiteral("status"));
    const RepositoryTrustReport report = f.scan();
    ASSERT_EQ(report.findings.size(), 2);

    RepositoryTrustReport reversed = report;
    std::reverse(reversed.findings.begin(), reversed.findings.end());
    EXPECT_EQ(reversed.trustFingerprint(), report.trustFingerprint());
    EXPECT_EQ(report.trustFingerprint().size(), 64);

    // Reached through a link, the folder is reported and fingerprinted under its resolved path.
    const TemporaryDirectory links(QStringLiteral("links"));
    const QString link = links.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(f.repository.path(), link));
    const RepositoryTrustReport viaLink = f.scan(link);
    EXPECT_EQ(viaLink.directory, report.directory);
    EXPECT_EQ(viaLink.trustFingerprint(), report.trustFingerprint());

    // A moved repository is another repository.
    const QString moved = links.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(f.repository.path(), moved));
    const RepositoryTrustReport movedReport = f.scan(moved);
    // The move keeps the findings' number, so the difference checked next does not come from a
    // setting that was lost on the way.
    EXPECT_EQ(movedReport.findings.size(), 2);
    EXPECT_NE(movedReport.trustFingerprint(), report.trustFingerprint());
    // Moved back because the fixture still refers to the repository by its first path.
    ASSERT_TRUE(QDir().rename(moved, f.repository.path()));
}

// When the repository's own configuration points to a hooks folder, the hooks in it count like
// those in the default one. When the same folder is named by the user's global configuration,
// nothing is reported.
TEST(RepositoryTrustScannerTest, AHooksFolderTheRepositoryNamesIsHashedToo)
{
    ScanFixture f;
    const QString folder = f.repository.filePath(QStringLiteral("tools/hooks"));
    writeFakeExecutable(folder, QStringLiteral("pre-commit"), "exit 0");
    f.config(QStringLiteral("core.hooksPath"), QStringLiteral("tools/hooks"));
    const RepositoryTrustReport report = f.scan();
    // The report also holds the core.hooksPath setting, so the hook is searched for by kind and
    // not by position.
    const auto hook = std::find_if(report.findings.cbegin(), report.findings.cend(),
                                   [](const RepositoryTrustFinding &finding) { return finding.kind == FindingKind::executableHook; });
    ASSERT_NE(hook, report.findings.cend());
    // The setting was relative, but the origin is the full path of the folder below the worktree.
    EXPECT_EQ(hook->origin, folder);

    // An edit there, say by a pull, asks again.
    writeFakeExecutable(folder, QStringLiteral("pre-commit"), "exit 1");
    EXPECT_NE(f.scan().trustFingerprint(), report.trustFingerprint());

    // The user's own hooks folder is theirs: neither the setting nor the folder is a finding.
    f.repository.git({QStringLiteral("config"), QStringLiteral("--unset"), QStringLiteral("core.hooksPath")});
    f.repository.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("core.hooksPath"), folder});
    const RepositoryTrustReport global = f.scan();
    f.repository.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset"),
                      QStringLiteral("core.hooksPath")});
    EXPECT_TRUE(global.findings.isEmpty()) << summaries(global).join(u'\n').toStdString();
}

// A repository inside the worktree that the index records as a gitlink but that was never absorbed:
// git enters it (status asks whether it is modified) with its own configuration and hooks.
TEST(RepositoryTrustScannerTest, NestedRepositoriesGitEntersAreScannedAndRunNothing)
{
    struct NestedCase {
        const char *name;
        // Makes the nested repository at `folder`; returns its git directory.
        std::function<QString(const QString &folder, const TemporaryDirectory &elsewhere)> make;
        // Chooses whether the monitor is set in the nested repository's config or in a file which
        // that config includes.
        bool throughInclude;
    };
    const QList<NestedCase> cases{
        {"its own .git folder",
         [](const QString &folder, const TemporaryDirectory &) {
             // Runs from the root folder because the nested folder does not exist until git init
             // creates it.
             runGit(QDir::rootPath(), {QStringLiteral("init"), QStringLiteral("--quiet"), folder});
             return folder + QStringLiteral("/.git");
         },
         false},
        {"a .git file naming a git directory elsewhere, settings in an include",
         [](const QString &folder, const TemporaryDirectory &elsewhere) {
             const QString gitDir = elsewhere.filePath(QStringLiteral("inner.git"));
             // Leaves a .git file in the folder that points to the real git directory, which lies
             // outside the outer worktree. The scan has to follow it to find the settings and
             // hooks.
             runGit(QDir::rootPath(), {QStringLiteral("init"), QStringLiteral("--quiet"),
                                       QStringLiteral("--separate-git-dir=") + gitDir, folder});
             return gitDir;
         },
         true},
    };
    const std::shared_ptr<const GitRunner> runner = makeTestRunner();
    for (const NestedCase &nested : cases) {
        SCOPED_TRACE(nested.name);
        TestRepository outer = repositoryWithCommit();
        const TemporaryDirectory elsewhere(QStringLiteral("elsewhere"));
        const MarkerPrograms programs;
        const QString folder = outer.filePath(QStringLiteral("inner"));
        const QString gitDir = nested.make(folder, elsewhere);
        // The nested repository needs a commit, since a gitlink records a commit id and git will
        // not add an embedded repository that has none.
        runGit(folder, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                        QStringLiteral("-m"), QStringLiteral("inner")});
        // Records the folder as a gitlink without registering a submodule. The option only
        // silences git's advice about embedded repositories.
        outer.git({QStringLiteral("-c"), QStringLiteral("advice.addEmbeddedRepo=false"), QStringLiteral("add"),
                   QStringLiteral("inner")});
        outer.commitAll(QStringLiteral("gitlink"));

        // The monitor and the hook are installed after the last commit, so the set-up's own git
        // commands cannot start them and spoil the later check that nothing ran.
        const QString watcher = programs.program(QStringLiteral("watch"));
        if (nested.throughInclude) {
            runGit(folder, {QStringLiteral("config"), QStringLiteral("--file"), gitDir + QStringLiteral("/extra.cfg"),
                            QStringLiteral("core.fsmonitor"), watcher});
            runGit(folder, {QStringLiteral("config"), QStringLiteral("include.path"), QStringLiteral("extra.cfg")});
        } else {
            runGit(folder, {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), watcher});
        }
        const QString hook = gitDir + QStringLiteral("/hooks/post-checkout");
        ASSERT_TRUE(QFile::copy(programs.program(QStringLiteral("hook")), hook));

        const RepositoryTrustReport report = RepositoryTrustScanner::scan(outer.path(), *runner);
        EXPECT_TRUE(report.findings.contains(RepositoryTrustFinding{
            FindingKind::executableHook, QStringLiteral("post-checkout"),
            hook + QStringLiteral("#sha256:") +
                QString::fromLatin1(QCryptographicHash::hash(readWholeFile(hook), QCryptographicHash::Sha256).toHex()),
            gitDir + QStringLiteral("/hooks")}))
            << summaries(report).join(u'\n').toStdString();
        EXPECT_TRUE(hasFinding(report, FindingKind::configKey, QStringLiteral("core.fsmonitor")))
            << summaries(report).join(u'\n').toStdString();
        // Being able to read the nested repository matters as much as the findings: a scanError
        // here would mean part of it was left unchecked.
        EXPECT_FALSE(report.couldNotBeChecked()) << summaries(report).join(u'\n').toStdString();
        EXPECT_FALSE(programs.ran());

        // An edit of the nested hook asks again.
        writeFakeExecutable(gitDir + QStringLiteral("/hooks"), QStringLiteral("post-checkout"), "exit 1");
        // Only the nested hook was rewritten, so a different fingerprint shows that its content
        // counts towards the outer repository's.
        EXPECT_NE(RepositoryTrustScanner::scan(outer.path(), *runner).trustFingerprint(), report.trustFingerprint());
        EXPECT_FALSE(programs.ran());

        (void)outer.gitAllowingFailure({QStringLiteral("status")});
        // "git status" in the outer repository looks inside the gitlink and consults the monitor
        // configured there. The hook no longer plays a part, as its marker was replaced above.
        EXPECT_TRUE(programs.ran()) << "the nested monitor is not live";
    }
}
