/*
 * Exports a revision to a zip through the archive service and inspects the file and the logged git
 * arguments. Failed exports must surface as a GitError and leave no file at the destination. The
 * last test uses the undo engine directly, first with an empty journal and then with a tag to take
 * back.
 */
#include "RefsFixture.h"

#include <QFile>
#include <QFileInfo>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Gives empty bytes when the file cannot be opened, so a missing archive fails the content checks
// that follow.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(GitRepositoryServiceArchiveTest, WritesAZipWhateverTheNameAndKeepsSpacesInOneArgument)
{
    RefsFixture f;
    TemporaryDirectory out(QStringLiteral("archive out"));
    // The .tar ending must not change the format, and the spaces in folder and file name must stay
    // inside the single --output argument.
    const QString destination = out.path() + QStringLiteral("/my export.tar");
    f.service->archive().exportArchive(f.main, destination);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("archive"), QStringLiteral("--format=zip"),
                                              QStringLiteral("--output=") + destination,
                                              QStringLiteral("--end-of-options"), f.main}));
    const QByteArray bytes = readAll(destination);
    // These four bytes start a zip file's first entry; entry names are stored uncompressed, so
    // a.txt can be searched for directly.
    EXPECT_TRUE(bytes.startsWith("PK\x03\x04")) << bytes.left(8).toHex().toStdString();
    EXPECT_TRUE(bytes.contains("a.txt"));
    // An export changes no ref or tracked file, so it leaves nothing to undo.
    EXPECT_FALSE(f.latestRecord());
}

TEST(GitRepositoryServiceArchiveTest, FailedExportsLeaveNoPartialFile)
{
    RefsFixture f;
    TemporaryDirectory out(QStringLiteral("archive out"));
    // An option-like revision is read as a revision, which git refuses.
    for (const QString &revision : {QStringLiteral("--remote=x"), QStringLiteral("no-such-rev")}) {
        const QString destination = out.path() + QStringLiteral("/failed.zip");
        const GitError error = thrownGitError([&] { f.service->archive().exportArchive(revision, destination); });
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        // The run is logged although it failed, with the revision passed unchanged as the last
        // argument.
        EXPECT_EQ(f.lastArguments().last(), revision);
        EXPECT_FALSE(QFileInfo::exists(destination)) << revision.toStdString();
    }
    // A folder that cannot hold the file: git fails before writing, nothing is removed elsewhere.
    const QString unwritable = out.path() + QStringLiteral("/missing/x.zip");
    EXPECT_EQ(thrownGitError([&] { f.service->archive().exportArchive(f.main, unwritable); }).kind(),
              GitError::Kind::commandFailed);
}

TEST(GitRepositoryServiceArchiveTest, UndoLatestForwardsTheEngineAnswer)
{
    RefsFixture f;
    // Nothing has been journaled on this new service, so undo throws instead of returning an empty
    // outcome.
    const GitError error = thrownGitError([&] { (void)f.service->undo().undoLatest(); });
    EXPECT_EQ(error.kind(), GitError::Kind::undoPreconditionFailed);
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Undo precondition failed: Nothing to undo."));

    (void)f.service->tags().createTag(QStringLiteral("t1"), QStringLiteral("HEAD"), {});
    // With one record in the journal, the outcome carries that record's label and the tag is gone
    // afterwards.
    EXPECT_EQ(f.service->undo().undoLatest().label(), QStringLiteral("Create tag 't1'"));
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/tags/t1")));
}
