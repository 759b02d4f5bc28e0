// The engine's reads give the same answers whatever the user has configured: one repository read
// through a service with the test's plain configuration and through one whose user configuration
// sets every key known to change what git prints.

#include "ServiceTestSupport.h"
#include "../History/HistoryFixtures.h"

#include "Git/GitTranscript.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <stdexcept>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// One fixture repository is read twice by the same function, first through a plainly configured
// service and then through one whose git sees the hostile configuration, and the two sets of
// results are compared. Each read runs on its own, so a failure in one still leaves the others to
// compare. Most reads leave the repository alone; the two that stage a line change its index and
// restore it, which the second pass depends on. The constant here, 1,048,576, is the limit handed
// to the diff and patch reads, far more than these small files need.
constexpr qint64 cap = 1 << 20;

// Every key that changes the output of a command the engine reads, at a value that changes it.
QByteArray userConfiguration(const QString &allowedSigners, const QString &orderFile)
{
    // This file takes the place of the one GIT_CONFIG_GLOBAL named, so the former is included to
    // keep the test's own settings. The include comes first because git lets the last value of a
    // key win.
    QByteArray text = "[include]\n\tpath = " + qgetenv("GIT_CONFIG_GLOBAL") + "\n";
    // In the fixture, showSignature acts on the signed commit, showRoot hides the root commit's
    // diff, and excludeDecoration drops the tag v1.
    text += "[log]\n\tshowSignature = true\n\tdecorate = full\n\tshowRoot = false\n\tfollow = true\n"
            "\tabbrevCommit = true\n\tdate = relative\n\tinitialDecorationSet = all\n"
            "\texcludeDecoration = refs/tags/*\n";
    // These rewrite the patch itself: other path prefixes, an external command in place of the
    // diff, less context, and a rename shown as a deletion and an addition.
    text += "[diff]\n\tmnemonicPrefix = true\n\tnoprefix = true\n\tsrcPrefix = SRC/\n\tdstPrefix = DST/\n"
            "\texternal = echo external\n\tcontext = 1\n\tinterHunkContext = 10\n\talgorithm = histogram\n"
            "\tindentHeuristic = false\n\tsuppressBlankEmpty = true\n\trenames = false\n\trelative = true\n"
            "\tsubmodule = log\n\tcolorMoved = zebra\n\torderFile = " + orderFile.toUtf8() + "\n";
    // Git runs this through a shell with a file name added at the end, so the trailing "<" makes
    // that file the input of tr.
    text += "[diff \"upper\"]\n\ttextconv = tr a-z A-Z <\n";
    // "always" writes color codes even into a pipe, where a parser would meet escape sequences.
    text += "[color]\n\tui = always\n\tdiff = always\n\tstatus = always\n\tbranch = always\n";
    text += "[column]\n\tui = always\n";
    text += "[core]\n\tquotePath = true\n\tabbrev = 12\n";
    // The é of the signed subject would arrive as a single byte, which is not valid UTF-8.
    text += "[i18n]\n\tlogOutputEncoding = ISO-8859-1\n";
    text += "[gpg \"ssh\"]\n\tallowedSignersFile = " + allowedSigners.toUtf8() + "\n";
    // showUntrackedFiles would hide fresh.txt, and renames would split the staged rename into two
    // entries.
    text += "[status]\n\tshowStash = true\n\trenames = false\n\trelativePaths = true\n\tshort = true\n"
            "\tbranch = true\n\tshowUntrackedFiles = no\n";
    // No file of that name exists, and git blame stops with an error when it can't open its
    // ignoreRevsFile, so this key breaks a blame that lets it through.
    text += "[blame]\n\tignoreRevsFile = .missing-revs\n\tshowRoot = true\n\tmarkUnblamableLines = true\n"
            "\tmarkIgnoredLines = true\n\tblankBoundary = true\n\tshowEmail = true\n\tdate = iso\n";
    // With this value git apply rejects a patch that adds whitespace errors.
    text += "[apply]\n\twhitespace = error\n\tignoreWhitespace = change\n";
    text += "[stash]\n\tshowPatch = true\n\tshowStat = false\n\tshowIncludeUntracked = true\n";
    text += "[format]\n\tpretty = fuller\n";
    text += "[grep]\n\tpatternType = perl\n";
    // Reverses the default order of branch listings.
    text += "[branch]\n\tsort = -refname\n";
    return text;
}

// ASSERT_TRUE returns without a value, so the function has to be void; a failure leaves this
// helper and not its caller.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A repository that holds what those keys act on: a signed commit, a subject beyond ASCII, a tag
// and a merge, a rename, a file with a text conversion, a stash, blank context lines, and staged,
// unstaged and untracked changes.
struct ConfiguredFixture {
    TestRepository repository = TestRepository::init();
    TemporaryDirectory folder{QStringLiteral("configuration")};
    QString root;
    QString signedCommit;
    QString userConfig;

    // The order matters: the history is built first, then the stash, and the uncommitted changes
    // last, because they must still be there when the reads run.
    ConfiguredFixture()
    {
        const QString key = folder.filePath(QStringLiteral("key"));
        QProcess keygen;
        // The empty passphrase lets git sign without a prompt; the public half is written beside
        // the key with the ending .pub.
        keygen.start(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-C", "test", "-f", key});
        QFile publicKey(key + QStringLiteral(".pub"));
        // The conditions are evaluated from left to right, so the public key is opened only after
        // ssh-keygen has ended with success. A GoogleTest ASSERT can't be used in a constructor,
        // hence the exception.
        if (!keygen.waitForFinished(30000) || keygen.exitCode() != 0 || !publicKey.open(QIODevice::ReadOnly))
            throw std::runtime_error("ssh-keygen made no signing key");
        const QString allowed = folder.filePath(QStringLiteral("allowed-signers"));
        // Each line of an allowed-signers file names a principal and then its public key.
        writeBytes(allowed, "author@example.com " + publicKey.readAll());
        const QString order = folder.filePath(QStringLiteral("order"));
        // Puts z.txt before notes.txt, the reverse of git's order by path, so a diff that obeyed
        // orderFile would list its files differently.
        writeBytes(order, "z.txt\nshout.upper\nnotes.txt\n");
        userConfig = folder.filePath(QStringLiteral("user.gitconfig"));
        writeBytes(userConfig, userConfiguration(allowed, order));

        const QByteArray notes = "alpha\n\nbravo\ncharlie\ndelta\necho\n\nfoxtrot\ngolf\nhotel\n";
        repository.writeFile(QStringLiteral(".gitattributes"), "*.upper diff=upper\n");
        repository.writeFile(QStringLiteral("notes.txt"), notes);
        repository.writeFile(QStringLiteral("shout.upper"), "one\ntwo\nthree\n");
        repository.writeFile(QStringLiteral("old-name.txt"), "kept through a rename\n");
        repository.writeFile(QStringLiteral("z.txt"), "z\n");
        // Taken before signing is turned on, so the root commit is unsigned.
        root = repository.commitAll(QStringLiteral("root"));

        repository.git({"config", "gpg.format", "ssh"});
        repository.git({"config", "user.signingKey", key});
        // Signing is on for the next commit only; the --unset after it keeps the merge, the rename
        // and the stash unsigned.
        repository.git({"config", "commit.gpgSign", "true"});
        signedCommit = repository.commitFile(QStringLiteral("z.txt"), "z\nzz\n", QStringLiteral("signed caf\u00e9"));
        repository.git({"config", "--unset", "commit.gpgSign"});

        // The branch name is read because git's initial branch name depends on configuration.
        const QString main = repository.currentBranch();
        // Starting the side branch at the root, behind the signed commit, makes the two lines
        // diverge, so the graph has a real merge to draw.
        repository.createBranch(QStringLiteral("side"), root);
        repository.checkout(QStringLiteral("side"));
        repository.commitFile(QStringLiteral("side.txt"), "side\n", QStringLiteral("on the side"));
        repository.checkout(main);
        repository.git({"merge", "--no-ff", "-q", "-m", "merge side", "side"});
        // The content stays the same, so git's rename detection matches the two names.
        repository.git({"mv", "old-name.txt", "new-name.txt"});
        repository.commitAll(QStringLiteral("rename"));
        repository.git({"tag", "v1"});

        // Stashing returns z.txt to its committed content. It has to come before the edits below,
        // or they would go into the stash too.
        repository.writeFile(QStringLiteral("z.txt"), "stashed\n");
        repository.git({"stash", "push", "-q", "-m", "kept aside"});

        repository.writeFile(QStringLiteral("notes.txt"),
                             "alpha\n\nBRAVO\ncharlie\ndelta\necho\n\nfoxtrot\nGOLF\nhotel\nindia\n");
        // Under the upper-casing conversion the old and new text both become ONE, TWO, THREE, so a
        // diff that applied it would show no change at all.
        repository.writeFile(QStringLiteral("shout.upper"), "one\nTWO\nthree\n");
        // Only the index and working tree get this name. HEAD still holds new-name.txt, which is
        // why the path search and the file history ask for that one.
        repository.git({"mv", "new-name.txt", "staged-name.txt"});
        repository.writeFile(QStringLiteral("fresh.txt"), "untracked\n");
    }
};

// What one pass over the repository returned. A read that throws before it assigns leaves its
// field at the default value.
struct Readings {
    RepositoryStatusSnapshot status;
    std::vector<CommitGraphRow> headHistory;
    std::vector<CommitGraphRow> allHistory;
    std::vector<CommitGraphRow> pathSearch;
    std::optional<CommitRecord> signedRecord;
    CommitDetail signedDetail;
    CommitDetail rootDetail;
    DiffDocument unstaged;
    DiffDocument staged;
    DiffDocument signedDiff;
    DiffDocument untracked;
    BlameDocument blame;
    QList<FileHistoryEntry> fileHistory;
    QList<ReflogEntry> reflog;
    QList<StashInfo> stashes;
    // This and the patch are filled only when the stash list has an entry.
    StashDetail stash;
    QByteArray stashPatch;
    QList<BranchInfo> branches;
    QList<TagInfo> tags;
    RefComparison comparison;
    // The full text of the file's index entry while the one line was staged, taken before the
    // index was restored.
    QString notesAfterStagingOneLine;
    QString convertedAfterStagingOneLine;
    QStringList failures; // reads that threw, with what they threw
};

// Runs one read; a read that throws is recorded, so every other read is still compared.
template <typename Read>
void attempt(Readings &readings, const char *name, Read &&read)
{
    try {
        read();
    } catch (const std::exception &error) {
        readings.failures.append(QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
}

std::vector<CommitGraphRow> pageRows(const GitRepositoryService &service, bool allRefs,
                                     const std::optional<QString> &search = std::nullopt)
{
    // No search text means no query, so the page lists plain history.
    const auto query = search ? HistorySearchQuery::parse(*search, HistorySearchScope::message) : std::nullopt;
    const auto stream = service.history().streamHistoryPage(std::nullopt, allRefs, query, false, false, 0,
                                                            std::nullopt, 100, CommitGraphLayoutEngine());
    CollectedPage page = collectPage(*stream);
    // The collected page carries a failure as a stored exception; throwing it again here lets
    // attempt() record it under the read's name.
    if (page.error)
        std::rethrow_exception(page.error);
    return page.rows();
}

// The index entry of `path` after staging the first added line of its unstaged diff, with the index
// put back afterwards so the other service reads the same repository.
QString stageOneLine(GitRepositoryService &service, const TestRepository &repository, const QString &path)
{
    // write-tree saves the index as a tree object and prints its id, which read-tree can load
    // again at the end.
    const QString savedIndex = repository.gitText({"write-tree"});
    const DiffDocument document = service.reads().diffWorkingCopy(path, false, DiffOptions::standard(), cap);
    qint64 added = -1;
    // Stops at the first addition; added stays at -1 when the diff has none.
    for (qint64 i = 0; i < document.lines.size() && added < 0; ++i) {
        if (document.lines[i].kind == DiffLineKind::addition)
            added = i;
    }
    if (added < 0 || document.hunks.isEmpty())
        return QStringLiteral("no added line");
    qint64 hunk = 0;
    while (hunk + 1 < document.hunks.size() && document.hunks[hunk + 1].headerLineIndex < added)
        ++hunk;
    // ":path" names the file's entry in the index, so this is the blob id before staging.
    const QString before = repository.gitText({"rev-parse", QLatin1Char(':') + path});
    // Only the added line's index is passed; the removed line it replaces is not selected.
    service.staging().stageOrUnstageLines(document, hunk, {added}, before, std::nullopt,
                                          PatchStagingEngine::Mode::stage);
    const QString staged = QString::fromUtf8(repository.git({"cat-file", "blob", QLatin1Char(':') + path}));
    // Reloads the saved entries into the index and leaves the working files as they are.
    repository.git({"read-tree", savedIndex});
    return staged;
}

// Makes every read in a fixed order through the service it is given. The two stagings come last,
// so the reads before them see the index as the fixture left it.
Readings readAll(GitRepositoryService &service, const ConfiguredFixture &fixture)
{
    Readings r;
    const DiffOptions standard = DiffOptions::standard();
    const QString &root = fixture.root;
    const QString &signedCommit = fixture.signedCommit;
    attempt(r, "status", [&] { r.status = service.status().status(false); });
    attempt(r, "history", [&] { r.headHistory = pageRows(service, false); });
    attempt(r, "history of all refs", [&] { r.allHistory = pageRows(service, true); });
    attempt(r, "path search", [&] { r.pathSearch = pageRows(service, false, QStringLiteral("path:new-name.txt")); });
    attempt(r, "commit record", [&] { r.signedRecord = service.history().commitRecord(signedCommit); });
    attempt(r, "commit detail", [&] { r.signedDetail = service.reads().commitDetail(signedCommit); });
    attempt(r, "root commit detail", [&] { r.rootDetail = service.reads().commitDetail(root); });
    const RepositoryReads &reads = service.reads();
    const RepositoryHistory &history = service.history();
    // No path means the whole tree; the flag after it picks the staged diff when true and the
    // unstaged one when false.
    attempt(r, "unstaged diff", [&] { r.unstaged = reads.diffWorkingCopy(std::nullopt, false, standard, cap); });
    attempt(r, "staged diff", [&] { r.staged = reads.diffWorkingCopy(std::nullopt, true, standard, cap); });
    attempt(r, "commit diff", [&] { r.signedDiff = reads.diffCommit(signedCommit, standard, cap); });
    attempt(r, "untracked diff", [&] { r.untracked = reads.diffUntrackedFile(QStringLiteral("fresh.txt"), cap); });
    // At HEAD: lines not yet committed carry the time of the read.
    attempt(r, "blame",
            [&] { r.blame = history.blame(QStringLiteral("notes.txt"), QStringLiteral("HEAD"), false, false); });
    // The file had another name until the rename commit, so this history has a rename to cross.
    attempt(r, "file history", [&] {
        r.fileHistory = history.fileHistory(QStringLiteral("new-name.txt"), QStringLiteral("HEAD"), std::nullopt);
    });
    attempt(r, "reflog", [&] { r.reflog = service.history().reflog(QStringLiteral("HEAD"), 50); });
    // The detail and the patch need a stash to ask about, so an empty list skips them and no
    // exception is raised.
    attempt(r, "stashes", [&] {
        r.stashes = service.stashes().listStashes();
        if (!r.stashes.isEmpty()) {
            r.stash = service.stashes().stashDetail(r.stashes.first());
            r.stashPatch = service.stashes().stashPatchData(r.stashes.first().oid, cap);
        }
    });
    attempt(r, "branches", [&] { r.branches = service.branches().listBranches(); });
    attempt(r, "tags", [&] { r.tags = service.tags().listTags(); });
    // The root is the oldest commit, so the range up to HEAD takes in the signed commit, the merge
    // and the rename.
    attempt(r, "comparison", [&] {
        r.comparison = service.history().compareRefs(root, QStringLiteral("HEAD"), RefCompareMode::twoDot, 50);
    });
    attempt(r, "staging a line", [&] {
        r.notesAfterStagingOneLine = stageOneLine(service, fixture.repository, QStringLiteral("notes.txt"));
    });
    attempt(r, "staging a line of a converted file", [&] {
        r.convertedAfterStagingOneLine = stageOneLine(service, fixture.repository, QStringLiteral("shout.upper"));
    });
    return r;
}

} // namespace

// Both services read the same directory one after the other, so a difference can only come from
// the configuration or from state the first pass left behind.
TEST(ConfigurationIndependenceTest, ReadsAreTheSameWhateverTheUserConfigures)
{
    ConfiguredFixture fixture;
    ServiceHarness harness;
    const Readings plain = readAll(*harness.open(fixture.repository.path()), fixture);

    // The second service gets a runner and a store of its own, so it shares neither environment
    // nor stored data with the plain one.
    auto runner = std::make_shared<GitRunner>(std::make_shared<GitTranscriptStore>(500));
    runner->updateRuntimeConfiguration(std::nullopt, std::nullopt, {{"GIT_CONFIG_GLOBAL", fixture.userConfig}});
    auto store = std::make_shared<BrindlemoorStore>(harness.folder().filePath(QStringLiteral("user.sqlite")));
    auto configured = GitRepositoryService::open(fixture.repository.path(), runner, store,
                                                 harness.folder().filePath(QStringLiteral("payloads")));
    configured->waitForStartupPrune();
    // The configuration really reaches git: its own log prints the signature check.
    ASSERT_TRUE(runner->run({"log", "-1", "--format=%s", fixture.signedCommit}, fixture.repository.path())
                    .stdoutString()
                    .contains(QLatin1String("signature")));
    const Readings user = readAll(*configured, fixture);

    // Two empty results would be equal as well, so the plain pass must first show that it read
    // some history and some hunks.
    ASSERT_FALSE(plain.headHistory.empty());
    ASSERT_FALSE(plain.unstaged.hunks.isEmpty());
    // Each result is paired with a name, so a mismatch says which read it was. The stash detail is
    // compared by its diff and files, and the status by its entries, branch name and head commit.
    const std::vector<std::pair<const char *, bool>> comparisons{
        {"status entries", plain.status.entries == user.status.entries},
        {"status branch",
         plain.status.branchName == user.status.branchName && plain.status.headOID == user.status.headOID},
        {"history of HEAD with lanes and refs", plain.headHistory == user.headHistory},
        {"history of all refs", plain.allHistory == user.allHistory},
        {"history searched by path", plain.pathSearch == user.pathSearch},
        {"commit record", plain.signedRecord == user.signedRecord},
        {"commit detail", plain.signedDetail == user.signedDetail},
        {"root commit detail", plain.rootDetail == user.rootDetail},
        {"unstaged diff", plain.unstaged == user.unstaged},
        {"staged diff", plain.staged == user.staged},
        {"commit diff", plain.signedDiff == user.signedDiff},
        {"untracked file diff", plain.untracked == user.untracked},
        {"blame", plain.blame == user.blame},
        {"file history", plain.fileHistory == user.fileHistory},
        {"reflog", plain.reflog == user.reflog},
        {"stash list", plain.stashes == user.stashes},
        {"stash detail", plain.stash.diff == user.stash.diff && plain.stash.files == user.stash.files},
        {"stash patch", plain.stashPatch == user.stashPatch},
        {"branches", plain.branches == user.branches},
        {"tags", plain.tags == user.tags},
        {"ref comparison", plain.comparison == user.comparison},
        {"a staged single line", plain.notesAfterStagingOneLine == user.notesAfterStagingOneLine},
        {"a staged single line of a converted file",
         plain.convertedAfterStagingOneLine == user.convertedAfterStagingOneLine},
    };
    // EXPECT carries on after a mismatch, so one run lists every read the configuration affects.
    for (const auto &[name, same] : comparisons)
        EXPECT_TRUE(same) << name << " differs under the user's configuration";
    // Needed beside the comparisons: a read that threw in both passes would leave two equal
    // default values and pass unnoticed.
    EXPECT_TRUE(plain.failures.isEmpty()) << plain.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(user.failures.isEmpty()) << user.failures.join(QLatin1Char('\n')).toStdString();
}
