/*
 * Checks what a repository service reads out of git: commit details and messages, diffs of commits
 * and of the working copy, tree listings and blob previews. A test builds a small real repository,
 * opens the service on it and compares the parsed result with known content. Three concerns recur:
 * text from git must arrive unchanged, arguments that git could take for options must be refused,
 * and size limits must cut output in a predictable way.
 */
#include "ServiceTestSupport.h"

#include "Support/FakeExecutable.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(GitRepositoryServiceReadsTest, CommitDetailOfRootRenameAndBinaryCommits)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    // Four lines in a commit without a parent: there is nothing to compare with, so the file
    // counts as added with 4 insertions and 0 deletions.
    const QString root = repository.commitFile(QStringLiteral("old name.txt"), "one\ntwo\nthree\nfour\n",
                                               QStringLiteral("root"));
    repository.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")});
    // The length is passed because the data contains NUL bytes, at which a plain C string would
    // end. Those bytes are also what makes git treat the file as binary.
    repository.writeFile(QStringLiteral("image.bin"), QByteArray("\x89PNG\0\0\x01", 7));
    // Git quotes a path with a tab in its ordinary output, so the lookup further down succeeds
    // only if the real name comes back.
    repository.writeFile(QStringLiteral("tab\there.txt"), "x\n");
    // The control character, the outer blanks and the extra empty lines test the splitting of the
    // message. Subject and body must come out separately, without the blanks at the end of the
    // subject or the breaks around the body.
    const QString second = repository.commitAll(QStringLiteral("  Rename\x1f with separator  \n\n\nBody line\n\n"));
    repository.git({QStringLiteral("tag"), QStringLiteral("v1")});
    // A ref in this namespace points at the commit as well, but must not be listed among its
    // decorations, where just the branch and the tag are expected.
    repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/brindlemoor-undo/r1/abc"), second});
    const auto service = harness.open(repository.path());

    const CommitDetail first = service->reads().commitDetail(root);
    EXPECT_EQ(first.oid, root);
    EXPECT_TRUE(first.parentOIDs.isEmpty());
    EXPECT_EQ(first.files, (QList<CommitFileStat>{{"old name.txt", std::nullopt, "A", 4, 0, false}}));
    EXPECT_TRUE(first.decorations.isEmpty());

    const CommitDetail detail = service->reads().commitDetail(second);
    EXPECT_EQ(detail.parentOIDs, QStringList{root});
    // The length of a short oid is git's choice and can vary, so the check is that it begins the
    // full one.
    EXPECT_EQ(detail.shortOID, second.left(detail.shortOID.size()));
    EXPECT_EQ(detail.treeOID, repository.gitText({QStringLiteral("rev-parse"), second + QStringLiteral("^{tree}")}));
    EXPECT_EQ(detail.authorName, QStringLiteral("Test Author"));
    EXPECT_EQ(detail.authorEmail, QStringLiteral("author@example.com"));
    EXPECT_EQ(detail.committerDate, QDateTime::fromSecsSinceEpoch(1700000000 + 120, Qt::UTC));
    EXPECT_EQ(detail.subject, QStringLiteral("  Rename\x1f with separator")); // leading spaces kept
    EXPECT_EQ(detail.body, QStringLiteral("Body line"));
    EXPECT_EQ(detail.decorations,
              (QStringList{QStringLiteral("HEAD -> ") + repository.currentBranch(), QStringLiteral("tag: v1")}));
    EXPECT_EQ(detail.files.size(), 3);
    const CommitFileStat *renamed = findFile(detail.files, QStringLiteral("new name.txt"));
    ASSERT_TRUE(renamed);
    // The old path is filled in and both line counts are zero, since the file was moved without a
    // change.
    EXPECT_EQ(*renamed, (CommitFileStat{"new name.txt", QStringLiteral("old name.txt"), "R", 0, 0, false}));
    const CommitFileStat *binary = findFile(detail.files, QStringLiteral("image.bin"));
    ASSERT_TRUE(binary);
    EXPECT_TRUE(binary->isBinary);
    EXPECT_EQ(binary->status, QStringLiteral("A"));
    EXPECT_TRUE(findFile(detail.files, QStringLiteral("tab\there.txt")));

    // A well-formed oid of no existing commit gets as far as git and fails there as commandFailed.
    // A revision that looks like an option is turned away earlier, under a different kind.
    EXPECT_EQ(thrownErrorKind([&] { (void)service->reads().commitDetail(QString(40, QLatin1Char('1'))); }),
              GitError::Kind::commandFailed);
    EXPECT_EQ(thrownErrorKind([&] { (void)service->reads().commitDetail(QStringLiteral("--output=/tmp/x")); }),
              GitError::Kind::invalidBranchName);
}

TEST(GitRepositoryServiceReadsTest, FullCommitMessageKeepsItsInsideAndRefusesAnOption)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("f.txt"), "x\n", QStringLiteral("first"));
    // Kept as written, so the breaks at both ends reach the read.
    repository.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                    QStringLiteral("--cleanup=verbatim"), QStringLiteral("-m"),
                    QStringLiteral("\n\r\n  Subject\n\nBody line\nLast\r\n\n")});
    const QString oid = repository.headOid();
    const auto service = harness.open(repository.path());

    // Line breaks, including carriage returns, are removed at both ends. The indentation of the
    // subject and the empty line inside stay, so this is not a general trim of white space.
    EXPECT_EQ(service->reads().fullCommitMessage(oid), QStringLiteral("  Subject\n\nBody line\nLast"));
    EXPECT_EQ(service->reads().fullCommitMessage(QStringLiteral("HEAD~1")), QStringLiteral("first"));
    // An unknown commit gives an empty message here, whereas commitDetail() throws for the same
    // oid.
    EXPECT_EQ(service->reads().fullCommitMessage(QString(40, QLatin1Char('1'))), QString());
    // Read as an option, this would have git write the log into a file of the caller's choosing.
    const QString written = repository.path() + QStringLiteral("/written.txt");
    EXPECT_EQ(thrownErrorKind([&] { (void)service->reads().fullCommitMessage(QStringLiteral("--output=") + written); }),
              GitError::Kind::invalidBranchName);
    // The error alone would not prove that git was kept from running with the option; the absent
    // file does.
    EXPECT_FALSE(QFile::exists(written));
}

TEST(GitRepositoryServiceReadsTest, CommitFileDiffsAndTreeListings)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("src/file10.c"), "a\nb\nc\nd\ne\n", QStringLiteral("one"));
    repository.writeFile(QStringLiteral("src/file2.c"), "two\n");
    repository.writeFile(QStringLiteral("src/Sub/x.c"), "x\n");
    repository.commitAll(QStringLiteral("two"));
    repository.git({QStringLiteral("mv"), QStringLiteral("src/file10.c"), QStringLiteral("src/moved.c")});
    // One line of five changes along with the name. The files remain similar enough for git to
    // pair them as a rename instead of a delete and an add.
    repository.writeFile(QStringLiteral("src/moved.c"), "a\nb\nc\nd\nE\n");
    const QString head = repository.commitAll(QStringLiteral("move"));
    const auto service = harness.open(repository.path());

    DiffOptions options;
    // Both names are passed so that git sees the two sides of the move. With the new name alone it
    // has nothing to pair the file with, as the fallback below shows.
    const DiffDocument renamed =
        service->reads().diffCommitFile(head, QStringLiteral("src/moved.c"), QStringLiteral("src/file10.c"), options,
                                        GitRepositoryService::diffHardCapBytes);
    ASSERT_EQ(renamed.files.size(), 1);
    EXPECT_EQ(renamed.files[0].oldPath, QStringLiteral("src/file10.c"));
    EXPECT_EQ(renamed.files[0].newPath, QStringLiteral("src/moved.c"));
    EXPECT_FALSE(renamed.truncatedAtBytes);

    // A combined diff of an ordinary commit is empty, so the first-parent diff stands in.
    options.mergeMode = MergeCommitDiffMode::combined;
    const DiffDocument fallback =
        service->reads().diffCommitFile(head, QStringLiteral("src/moved.c"), QStringLiteral("src/moved.c"), options,
                                        GitRepositoryService::diffHardCapBytes);
    ASSERT_EQ(fallback.files.size(), 1);
    EXPECT_EQ(fallback.files[0].oldPath, QStringLiteral("/dev/null")); // the new name alone: an added file

    // The whole commit counts as one file, because the move is a single entry.
    const DiffDocument whole = service->reads().diffCommit(head, DiffOptions{}, GitRepositoryService::diffHardCapBytes);
    EXPECT_EQ(whole.files.size(), 1);
    // Forty bytes do not even cover the header lines of this diff, so the limit must be reported
    // as reached.
    const DiffDocument cut = service->reads().diffCommit(head, DiffOptions{}, 40);
    EXPECT_TRUE(cut.truncatedAtBytes);

    // An empty path lists the top of the tree. The listing goes one level deep: src appears as a
    // tree and its contents do not.
    const QList<GitTreeEntry> rootEntries = service->reads().listTree(head, QString());
    ASSERT_EQ(rootEntries.size(), 1);
    EXPECT_EQ(rootEntries[0].type, QStringLiteral("tree"));
    QStringList paths;
    for (const GitTreeEntry &entry : service->reads().listTree(head, QStringLiteral("src")))
        paths << entry.path;
    // Paths are given from the root of the repository, not from the listed folder. Sub is an entry
    // of its own and the file inside it is left out.
    EXPECT_EQ(paths, (QStringList{"src/Sub", "src/file2.c", "src/moved.c"}));
    // Index 1 is src/file2.c, whose content "two" and a line break make 4 bytes.
    EXPECT_EQ(service->reads().listTree(head, QStringLiteral("src"))[1].size, 4);
}

TEST(GitRepositoryServiceReadsTest, BlobPreviews)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    // The search for a NUL covers the first 8192 bytes, which are indexes 0 to 8191. A NUL at 8191
    // is the last that marks the blob as binary, and one at 8192 lies just outside and leaves it
    // text.
    QByteArray nulAt8191(9000, 'a');
    nulAt8191[8191] = '\0';
    QByteArray nulAt8192(9000, 'a');
    nulAt8192[8192] = '\0';
    repository.writeFile(QStringLiteral("nul8191"), nulAt8191);
    repository.writeFile(QStringLiteral("nul8192"), nulAt8192);
    repository.writeFile(QStringLiteral("exact"), QByteArray(100, 'x'));
    repository.writeFile(QStringLiteral("longer"), QByteArray(101, 'x'));
    repository.writeFile(QStringLiteral("huge"), QByteArray(8 * 1024 * 1024, 'h') + QByteArray(1, '\0'));
    repository.writeFile(QStringLiteral("utf8"), "gr\xc3\xbc\xc3\x9f\n");
    repository.commitAll(QStringLiteral("blobs"));
    const auto service = harness.open(repository.path());
    const auto blob = [&](const QString &name) {
        return repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD:") + name});
    };

    EXPECT_EQ(service->reads().readBlobText(blob(QStringLiteral("nul8191")), 65536),
              QStringLiteral("Binary file (9 KB) \u2014 preview unavailable"));
    EXPECT_TRUE(
        service->reads().readBlobText(blob(QStringLiteral("nul8192")), 65536).startsWith(QLatin1String("aaaa")));
    // A blob of exactly the limit is shown whole and without a notice. One byte more, 101 against
    // 100, brings the first 100 characters followed by the notice.
    EXPECT_EQ(service->reads().readBlobText(blob(QStringLiteral("exact")), 100), QString(100, QLatin1Char('x')));
    EXPECT_EQ(service->reads().readBlobText(blob(QStringLiteral("longer")), 100),
              QString(100, QLatin1Char('x')) + QStringLiteral("\n\u2026 (truncated at 64 KB)"));
    EXPECT_EQ(service->reads().readBlobText(blob(QStringLiteral("utf8")), 65536), QStringLiteral("gr\u00fc\u00df\n"));
    // Only the start of a large blob is read, and its NUL far behind the preview does not count.
    const QString huge = service->reads().readBlobText(blob(QStringLiteral("huge")), 65536);
    EXPECT_EQ(huge, QString(65536, QLatin1Char('h')) + QStringLiteral("\n\u2026 (truncated at 64 KB)"));

    // An object that is not a blob is described by its type and oid instead of being shown, and an
    // oid that does not exist gives an empty text.
    const QString tree = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")});
    EXPECT_EQ(service->reads().readBlobText(tree, 65536), QStringLiteral("[tree object ") + tree + QStringLiteral("]"));
    EXPECT_EQ(service->reads().readBlobText(QString(40, QLatin1Char('e')), 65536), QString());
    // The name contains a line break and is refused as a whole, rather than being read as two
    // names.
    EXPECT_EQ(thrownErrorKind([&] { (void)service->reads().readBlobText(QStringLiteral("HEAD\nHEAD"), 10); }),
              GitError::Kind::operationFailed);
}

// Three states are kept apart: a staged change in one file, an unstaged change in another, and an
// untracked file. The leading dash in the first name shows that a path is not mistaken for an
// option, which is also why the setup needs "--" when adding it.
TEST(GitRepositoryServiceReadsTest, WorkingCopyAndUntrackedDiffs)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("-dash.txt"), "one\n", QStringLiteral("first"));
    repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
    repository.writeFile(QStringLiteral("-dash.txt"), "one\nstaged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("-dash.txt")});
    repository.writeFile(QStringLiteral("b.txt"), "b\nworking\n");
    repository.writeFile(QStringLiteral("new.txt"), "n1\nn2\n");
    const auto service = harness.open(repository.path());
    const qint64 cap = GitRepositoryService::diffHardCapBytes;

    // Without a path the diff covers the whole working copy, and the flag picks the staged side.
    // The untracked file appears in neither result and needs its own method.
    const DiffDocument unstaged = service->reads().diffWorkingCopy(std::nullopt, false, DiffOptions{}, cap);
    ASSERT_EQ(unstaged.files.size(), 1);
    EXPECT_EQ(unstaged.files[0].newPath, QStringLiteral("b.txt"));
    const DiffDocument staged = service->reads().diffWorkingCopy(std::nullopt, true, DiffOptions{}, cap);
    ASSERT_EQ(staged.files.size(), 1);
    EXPECT_EQ(staged.files[0].newPath, QStringLiteral("-dash.txt"));
    EXPECT_EQ(service->reads().diffWorkingCopy(QStringLiteral("-dash.txt"), true, DiffOptions{}, cap).files.size(), 1);
    // The same file has no unstaged change, so naming it still gives an empty document and not its
    // staged diff.
    EXPECT_TRUE(
        service->reads().diffWorkingCopy(QStringLiteral("-dash.txt"), false, DiffOptions{}, cap).files.isEmpty());

    const DiffDocument untracked = service->reads().diffUntrackedFile(QStringLiteral("new.txt"), cap);
    ASSERT_EQ(untracked.files.size(), 1);
    EXPECT_TRUE(untracked.files[0].isNewFile);
    ASSERT_EQ(untracked.hunks.size(), 1);
    // A file that is not there gives an empty document instead of an error.
    EXPECT_TRUE(service->reads().diffUntrackedFile(QStringLiteral("missing.txt"), cap).files.isEmpty());
}

// A stopped merge: the file's diff shows the conflict as git does, against our side.
TEST(GitRepositoryServiceReadsTest, StagedDiffTextIsWhatIsStagedOnly)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    // The user's colour setting, an external diff program and a text conversion do not reach the text.
    repository.git({QStringLiteral("config"), QStringLiteral("color.ui"), QStringLiteral("always")});
    // Must outlive the reads below, since git's configuration points at the programs written into
    // it.
    const TemporaryDirectory programs(QStringLiteral("programs"));
    repository.git({QStringLiteral("config"), QStringLiteral("diff.external"),
                    writeFakeExecutable(programs.path(), QStringLiteral("differ"), "echo EXTERNAL")});
    repository.git({QStringLiteral("config"), QStringLiteral("diff.conv.textconv"),
                    writeFakeExecutable(programs.path(), QStringLiteral("conv"), "echo CONVERTED")});
    // Ties text files to the conversion configured above; without this attribute git would not run
    // it and the check would prove nothing.
    repository.writeFile(QStringLiteral(".git/info/attributes"), "*.txt diff=conv\n");
    const auto service = harness.open(repository.path());
    EXPECT_EQ(service->reads().stagedDiffText(), QString());

    // The file now has three versions: "a" in the commit, "staged" in the index and "unstaged" on
    // disk. The text must compare the first two. It ends directly after "+staged", so the final
    // line break has been removed.
    repository.writeFile(QStringLiteral("a.txt"), "staged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    repository.writeFile(QStringLiteral("a.txt"), "unstaged\n");
    const QString text = service->reads().stagedDiffText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("diff --git a/a.txt b/a.txt"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("+staged"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("unstaged")));
    // The escape character begins a terminal colour sequence, so its absence shows that the user's
    // colour setting had no effect.
    EXPECT_FALSE(text.contains(QChar(0x1b)));
    EXPECT_FALSE(text.contains(QStringLiteral("EXTERNAL")) || text.contains(QStringLiteral("CONVERTED")))
        << text.toStdString();
}

TEST(GitRepositoryServiceReadsTest, AConflictedFileShowsItsCombinedDiffWithTheMarkers)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("other.txt"), "x\n", QStringLiteral("first"));
    const QString theirs = repository.makeMergeConflict(QStringLiteral("f.txt"));
    const auto service = harness.open(repository.path());
    const qint64 cap = GitRepositoryService::diffHardCapBytes;
    // Collects the document's lines as raw bytes, with their diff prefix and without the line
    // break, so they can be compared with literals.
    const auto linesOf = [](const DiffDocument &document) {
        QList<QByteArray> lines;
        for (qint64 line = 0; line < document.lineCount(); ++line)
            lines.append(document.rawBytes(line));
        return lines;
    };

    const DiffDocument conflicted = service->reads().diffConflictedFile(QStringLiteral("f.txt"), DiffOptions{}, cap);
    ASSERT_EQ(conflicted.files.size(), 1);
    EXPECT_EQ(conflicted.files[0].newPath, QStringLiteral("f.txt"));
    ASSERT_EQ(conflicted.hunks.size(), 1);
    const QList<QByteArray> lines = linesOf(conflicted);
    // The prefixes show what the diff is taken against. "ours" is already on our side and appears
    // as context with a blank, while the markers and "theirs" exist just in the file and carry a
    // plus.
    for (const QByteArray &expected :
         {QByteArray("+<<<<<<< HEAD"), QByteArray(" ours"), QByteArray("+======="), QByteArray("+theirs"),
          "+>>>>>>> " + theirs.toUtf8()})
        EXPECT_TRUE(lines.contains(expected)) << expected.constData() << " missing from\n"
                                              << conflicted.rawBuffer.constData();

    // Resolved in the file but not yet staged: what the resolution adds to our side.
    repository.writeFile(QStringLiteral("f.txt"), "ours\ntheirs\n");
    // The file is still unmerged in the index, so the same method applies. With the markers gone,
    // "theirs" is the one addition left relative to our side.
    const QList<QByteArray> resolved =
        linesOf(service->reads().diffConflictedFile(QStringLiteral("f.txt"), DiffOptions{}, cap));
    EXPECT_TRUE(resolved.contains(QByteArray("+theirs")));
    EXPECT_FALSE(resolved.contains(QByteArray("+=======")));
}

TEST(GitRepositoryServiceReadsTest, AWorkingCopyDiffPastItsCapKeepsWholeLinesAndACancelledOneIsNoAnswer)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    QByteArray before;
    QByteArray after;
    // No line survives the change, so the diff holds the old and the new text in full, roughly 600
    // KB. That is well above the cap used below.
    for (int i = 0; i < 20000; ++i) {
        before += "line " + QByteArray::number(i) + '\n';
        after += "changed line " + QByteArray::number(i) + '\n';
    }
    repository.commitFile(QStringLiteral("big.txt"), before, QStringLiteral("first"));
    repository.writeFile(QStringLiteral("big.txt"), after);
    const auto service = harness.open(repository.path());

    const DiffDocument whole = service->reads().diffWorkingCopy(std::nullopt, false, DiffOptions{},
                                                                GitRepositoryService::diffHardCapBytes);
    ASSERT_FALSE(whole.isTruncated());
    ASSERT_GT(whole.rawBuffer.size(), 400000);
    // A cap inside a line and past several of git's reads.
    const qint64 cap = 300001;
    const DiffDocument cut = service->reads().diffWorkingCopy(std::nullopt, false, DiffOptions{}, cap);
    ASSERT_TRUE(cut.isTruncated());
    EXPECT_TRUE(cut.rawBuffer.endsWith('\n'));
    EXPECT_LE(cut.rawBuffer.size(), cap);
    EXPECT_GT(cut.rawBuffer.size(), cap - 40);
    // The reported position is the size that was kept, not the cap that was asked for.
    EXPECT_EQ(*cut.truncatedAtBytes, cut.rawBuffer.size());
    // What is kept is an unaltered beginning of the full diff, with its header, so the file can
    // still be parsed from it.
    EXPECT_TRUE(whole.rawBuffer.startsWith(cut.rawBuffer));
    ASSERT_EQ(cut.files.size(), 1);

    CancellationSource source;
    // The source is cancelled before the call. The result must be an exception, since an empty or
    // partial document could be taken for a real diff.
    source.cancel();
    EXPECT_THROW((void)service->reads().diffWorkingCopy(std::nullopt, false, DiffOptions{}, cap, source.token()),
                 CancelledError);
}
