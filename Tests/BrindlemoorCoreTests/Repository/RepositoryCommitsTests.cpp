/*
 * Checks committing, amending and discarding files through the service, using real repositories
 * and the git runs that the harness logs. A call returns a journaling result whose record carries
 * a label and ref snapshots, and the tests then read the repository itself to confirm the effect.
 * Undo works on the latest record, so later steps in a test build on the state that earlier steps
 * and undos left behind. Failures are checked from the other side: the branch, the files and the
 * latest record must be as they were.
 */
#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {


// The arguments of the last logged run of `command`, from the command on.
QStringList lastRun(const ServiceHarness &harness, const QString &command)
{
    // Searches one snapshot from its end, so the newest match wins. An empty list means that no
    // logged run contains the command.
    const std::vector<GitTranscriptEntry> entries = harness.runner()->transcript()->snapshot();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // The match is on a whole argument, and whatever stands before it is dropped: {x, commit,
        // -m, Fix} gives at = 1 and returns {commit, -m, Fix}.
        const qsizetype at = it->arguments.indexOf(command);
        if (at >= 0)
            return it->arguments.mid(at);
    }
    return {};
}

// Asks git directly instead of the service, so the expectation does not rest on the code being
// tested.
QString subject(const TestRepository &repository)
{
    return repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")});
}

} // namespace

TEST(GitRepositoryServiceCommitTest, CommitAndAmendArgumentsLabelsAndUndo)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    const QString first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto service = harness.open(repository.path());
    // With a branch checked out the record snapshots the branch ref by its full name; the detached
    // test below gets "HEAD" instead.
    const QString branchRef = QStringLiteral("refs/heads/") + repository.currentBranch();

    repository.writeFile(QStringLiteral("a.txt"), "a2\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    // CommitOptions is filled by position. Going by the argument lists below, the first field is
    // the message, the second adds --amend, the third --signoff and the fifth --no-verify; the
    // fourth stays false throughout.
    const UndoJournalingResult committed =
        service->commits().commit(CommitOptions{QStringLiteral("Fix"), false, false, false, false});
    ASSERT_TRUE(committed.record);
    EXPECT_EQ(committed.record->label, QStringLiteral("Commit"));
    ASSERT_EQ(committed.record->refSnapshots.size(), 1);
    EXPECT_EQ(committed.record->refSnapshots[0].refName, branchRef);
    EXPECT_EQ(lastRun(harness, QStringLiteral("commit")),
              (QStringList{QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("Fix")}));

    // A blank message keeps the old one.
    const UndoJournalingResult amended =
        service->commits().commit(CommitOptions{QStringLiteral(" \n "), true, false, false, true});
    ASSERT_TRUE(amended.record);
    EXPECT_EQ(amended.record->label, QStringLiteral("Amend commit"));
    EXPECT_EQ(lastRun(harness, QStringLiteral("commit")),
              (QStringList{QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("--no-edit"),
                           QStringLiteral("--no-verify")}));
    EXPECT_EQ(subject(repository), QStringLiteral("Fix"));

    (void)service->commits().commit(CommitOptions{QStringLiteral("  Better "), true, true, false, false});
    // A message that is not blank goes to git with its outer spaces intact; only a wholly blank
    // one is replaced by --no-edit.
    EXPECT_EQ(lastRun(harness, QStringLiteral("commit")),
              (QStringList{QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("  Better "),
                           QStringLiteral("--amend"), QStringLiteral("--signoff")}));
    // The parent is still the first commit, so both amends replaced the same commit and did not
    // stack new ones on top.
    EXPECT_EQ(repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")}), first);

    // Undo puts the branch back to the commit before the amend.
    const QString beforeAmend = repository.headOid();
    service->undo().undoLatest();
    EXPECT_NE(repository.headOid(), beforeAmend);
    // One undo takes back one amend. The branch returns to the commit made by the first amend,
    // which had kept the subject "Fix".
    EXPECT_EQ(subject(repository), QStringLiteral("Fix"));

    // Nothing staged, or an empty message: git refuses, and no record is kept for it.
    const std::optional<UndoJournalRecord> latest = service->undo().latestRecord();
    EXPECT_THROW((void)service->commits().commit(CommitOptions{QStringLiteral("nothing"), false, false, false, false}),
                 GitError);
    repository.writeFile(QStringLiteral("b.txt"), "b\n");
    // Staging a new file leaves the empty message as the reason for git to refuse.
    repository.git({QStringLiteral("add"), QStringLiteral("b.txt")});
    EXPECT_THROW((void)service->commits().commit(CommitOptions{QString(), false, false, false, false}), GitError);
    // Without amend an empty message is still passed on as an empty -m argument, so the refusal
    // comes from git.
    EXPECT_EQ(lastRun(harness, QStringLiteral("commit")),
              (QStringList{QStringLiteral("commit"), QStringLiteral("-m"), QString()}));
    EXPECT_EQ(service->undo().latestRecord(), latest);
}

TEST(GitRepositoryServiceCommitTest, DetachedHeadAndFailingHook)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    const auto service = harness.open(repository.path());

    const QString hook = repository.gitDir() + QStringLiteral("/hooks/pre-commit");
    // mkpath also succeeds when the directory is already there, so the setup does not depend on
    // whether git init created a hooks directory.
    QDir().mkpath(QFileInfo(hook).path());
    {
        // The inner scope closes the file, which writes the script out before git has to run it.
        QFile file(hook);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho 'hook says no' >&2\nexit 1\n");
    }
    // Git skips a hook that is not executable, and the commit expected to fail would then go
    // through.
    QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    repository.writeFile(QStringLiteral("a.txt"), "a2\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    const QString head = repository.headOid();
    try {
        (void)service->commits().commit(CommitOptions{QStringLiteral("blocked"), false, false, false, false});
        ADD_FAILURE() << "no error";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        // What the hook writes to stderr has to reach the error text, since that is where the user
        // learns why the commit was blocked.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("hook says no"))) << error.what();
    }
    EXPECT_EQ(repository.headOid(), head);

    // The change staged for the blocked commit is still in the index, so the same content can now
    // be committed with the hook bypassed.
    const UndoJournalingResult result =
        service->commits().commit(CommitOptions{QStringLiteral("skipped hook"), false, false, false, true});
    ASSERT_TRUE(result.record);
    ASSERT_EQ(result.record->refSnapshots.size(), 1);
    // With a detached HEAD there is no branch to restore, so the snapshot names HEAD itself.
    EXPECT_EQ(result.record->refSnapshots[0].refName, QStringLiteral("HEAD"));
    EXPECT_EQ(subject(repository), QStringLiteral("skipped hook"));
}

TEST(GitRepositoryServiceDiscardTest, DiscardsTrackedAndUntrackedAndUndoesIt)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.writeFile(QStringLiteral("src/a.c"), "a\n");
    repository.writeFile(QStringLiteral("staged.txt"), "s\n");
    repository.commitAll(QStringLiteral("first"));
    repository.writeFile(QStringLiteral("src/a.c"), "edited\n");
    repository.writeFile(QStringLiteral("staged.txt"), "staged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("staged.txt")});
    // staged.txt now has three versions: "s" committed, "staged" in the index and "staged then
    // edited" on disk. Discarding must go back to the index version, not the committed one.
    repository.writeFile(QStringLiteral("staged.txt"), "staged then edited\n");
    repository.writeFile(QStringLiteral("new.txt"), "new\n");
    repository.writeFile(QStringLiteral("build/out/x.o"), "obj\n");
    repository.writeFile(QStringLiteral("listed-only.txt"), "stays\n");
    const auto service = harness.open(repository.path());

    // The first list selects what to discard; the set only says which names are untracked. So
    // listed-only.txt must survive, being in the set alone, and missing.txt must cause no failure
    // although it does not exist.
    const QStringList paths{QStringLiteral("src/a.c"), QStringLiteral("staged.txt"), QStringLiteral("new.txt"),
                            QStringLiteral("build"), QStringLiteral("missing.txt")};
    const QSet<QString> untracked{QStringLiteral("new.txt"), QStringLiteral("build"), QStringLiteral("missing.txt"),
                                  QStringLiteral("listed-only.txt")};
    const UndoJournalingResult result = service->commits().discardFiles(paths, untracked);
    ASSERT_TRUE(result.record);
    // The label counts the requested paths, missing.txt included, and not the files actually
    // changed.
    EXPECT_EQ(result.record->label, QStringLiteral("Discard 5 files"));
    EXPECT_EQ(repository.readFile(QStringLiteral("src/a.c")), QByteArray("a\n"));
    EXPECT_EQ(repository.readFile(QStringLiteral("staged.txt")), QByteArray("staged\n")); // staged change stays
    EXPECT_FALSE(QFileInfo::exists(repository.filePath(QStringLiteral("new.txt"))));
    EXPECT_FALSE(QFileInfo::exists(repository.filePath(QStringLiteral("build"))));
    EXPECT_EQ(repository.readFile(QStringLiteral("listed-only.txt")), QByteArray("stays\n"));

    service->undo().undoLatest();
    EXPECT_EQ(repository.readFile(QStringLiteral("src/a.c")), QByteArray("edited\n"));
    EXPECT_EQ(repository.readFile(QStringLiteral("staged.txt")), QByteArray("staged then edited\n"));
    EXPECT_EQ(repository.readFile(QStringLiteral("new.txt")), QByteArray("new\n"));
    // An untracked directory is discarded by its top name, yet undo has to bring back the nested
    // file inside it.
    EXPECT_EQ(repository.readFile(QStringLiteral("build/out/x.o")), QByteArray("obj\n"));

    // Only untracked paths: no git checkout runs; a single path names itself.
    const std::size_t before = harness.runner()->transcript()->snapshot().size();
    // Relies on the undo above having restored new.txt.
    const UndoJournalingResult single =
        service->commits().discardFiles({QStringLiteral("new.txt")}, {QStringLiteral("new.txt")});
    ASSERT_TRUE(single.record);
    EXPECT_EQ(single.record->label, QStringLiteral("Discard new.txt"));
    EXPECT_FALSE(QFileInfo::exists(repository.filePath(QStringLiteral("new.txt"))));
    // Starts at the transcript size taken before the call, because the earlier discard may have
    // logged a checkout of its own.
    for (std::size_t i = before; i < harness.runner()->transcript()->snapshot().size(); ++i)
        EXPECT_FALSE(harness.runner()->transcript()->snapshot()[i].arguments.contains(QStringLiteral("checkout")));

    // An empty request still returns a record to read the label from, but it is reported as not
    // saved.
    const UndoJournalingResult none = service->commits().discardFiles({}, {});
    ASSERT_TRUE(none.record);
    EXPECT_EQ(none.record->label, QStringLiteral("Discard 0 files"));
    EXPECT_FALSE(none.recordSaved);
}

TEST(GitRepositoryServiceDiscardTest, RefusesEscapingPathsBeforeAnythingAndRemovesLinksThemselves)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    TemporaryDirectory outside(QStringLiteral("outside"));
    QFile target(outside.filePath(QStringLiteral("target.txt")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("precious\n");
    target.close();
    // QFile::link is called on the target and takes the link name second, so both links sit in the
    // repository and point outside it.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("target.txt")), repository.filePath(QStringLiteral("link"))));
    ASSERT_TRUE(QFile::link(outside.path(), repository.filePath(QStringLiteral("linked-dir"))));
    repository.writeFile(QStringLiteral("first.txt"), "1\n");
    const auto service = harness.open(repository.path());

    // The harmless path comes first on purpose of order: if paths were checked one at a time while
    // removing, first.txt would be gone before the refusal. The second escaping path contains no
    // ".." and leaves the repository only through a linked directory.
    for (const QString &escaping : {QStringLiteral("../outside"), QStringLiteral("linked-dir/target.txt")}) {
        const QStringList paths{QStringLiteral("first.txt"), escaping};
        EXPECT_THROW((void)service->commits().discardFiles(paths, {paths.begin(), paths.end()}), GitError)
            << escaping.toStdString();
        EXPECT_TRUE(QFileInfo::exists(repository.filePath(QStringLiteral("first.txt"))));
        EXPECT_FALSE(service->undo().latestRecord());
    }
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("target.txt"))));

    // A final link is removed as the link; its target stays.
    (void)service->commits().discardFiles({QStringLiteral("link"), QStringLiteral("linked-dir")},
                                          {QStringLiteral("link"), QStringLiteral("linked-dir")});
    // isSymLink looks at the entry itself. QFileInfo::exists follows links, so it could not tell a
    // removed link from one whose target is gone.
    EXPECT_FALSE(QFileInfo(repository.filePath(QStringLiteral("link"))).isSymLink());
    EXPECT_FALSE(QFileInfo(repository.filePath(QStringLiteral("linked-dir"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("target.txt"))));
}
