/*
 * Checks the image diff code in two layers: first the value types on hand-built data, then the
 * loader against a real temporary git repository. The repository tests move files through the
 * working tree, index and commits, and after a step ask the loader for a payload. They compare
 * whole sides, meaning bytes, size and label, because the label is what shows where a version was
 * read from. Steps within a test build on each other, so reordering them changes what later
 * expectations see.
 */
#include "Diff/ImageDiff.h"

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"

#include "Support/TestRepository.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Together with the next constant, this gives two contents of different length: 8 + 100 = 108
// bytes here and 8 + 250 = 258 bytes there. The size difference of 150 is what the delta checks
// rely on. The filler is not decodable image data, so these tests depend only on bytes and sizes.
const QByteArray kOldImage = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'o');
const QByteArray kNewImage = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(250, 'n');

// Builds the expected value for a fully loaded side, where the size equals the length of the data.
// Sides over the limit are written out by hand instead, since they carry a size without bytes.
ImageDiffSide side(const QByteArray &bytes, const QString &label)
{
    return ImageDiffSide{bytes, bytes.size(), label};
}

class ImageDiffLoaderTest : public ::testing::Test {
protected:
    ImageDiffLoaderTest() : repository(TestRepository::init()), runner(nullptr), loader(runner, repository.path()) {}

    // Puts the old path last so that it can default to none, then passes it second, where the
    // loader takes it. The two flags are adjacent and of the same type, so swapping them would
    // still compile.
    ImageDiffPayload workingCopy(const QString &path, bool staged, bool untracked,
                                 qint64 maxBytes = ImageDiffSupport::maxImageBytes,
                                 const std::optional<QString> &oldPath = std::nullopt)
    {
        return loader.loadWorkingCopyImageDiff(path, oldPath, staged, untracked, maxBytes);
    }

    // Members are initialised in declaration order, and the loader's constructor arguments use
    // both the runner and the repository path, so these two must stay declared above it.
    TestRepository repository;
    GitRunner runner;
    ImageDiffLoader loader;
};

} // namespace

TEST(ImageDiffSupportTest, ImagePathsByExtension)
{
    EXPECT_EQ(ImageDiffSupport::imageExtensions().size(), 11);
    struct Case {
        const char *path;
        bool image;
    };
    // Case is ignored and just the last suffix of the file name counts: "archive.png.zip" is
    // judged by "zip", and the dot in "dir.png/file" belongs to a directory.
    const Case cases[] = {
        {"docs/Logo.PNG", true}, {"icon.icns", true},  {"a/b.c/photo.JpEg", true}, {"archive.png.zip", false},
        {"README", false},       {"dir.png/file", false}, {"trailing.", false},    {"x.svg", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageDiffSupport::isImagePath(QString::fromUtf8(c.path)), c.image) << c.path;
}

TEST(ImageDiffSupportTest, PayloadKindAndDelta)
{
    const ImageDiffSide small = side("ab", QStringLiteral("HEAD"));
    // A known size without data is what marks a side as over the limit. The size of 7 is tiny, so
    // the answer cannot come from comparing it with the real maximum.
    const ImageDiffSide tooLarge{std::nullopt, 7, QStringLiteral("Index")};
    EXPECT_TRUE(tooLarge.exceedsSizeLimit());
    EXPECT_FALSE(small.exceedsSizeLimit());
    const ImageDiffPayload both{QStringLiteral("p.png"), std::nullopt, small, tooLarge};
    EXPECT_EQ(both.changeKind(), ImageDiffChangeKind::modified);
    // The delta is new size minus old size, 7 - 2 = 5, and works although one side has no bytes.
    EXPECT_EQ(both.byteDelta(), 5);
    EXPECT_EQ((ImageDiffPayload{QStringLiteral("p"), {}, small, {}}).changeKind(), ImageDiffChangeKind::deleted);
    EXPECT_EQ((ImageDiffPayload{QStringLiteral("p"), {}, {}, small}).changeKind(), ImageDiffChangeKind::added);
    EXPECT_EQ((ImageDiffPayload{QStringLiteral("p"), {}, {}, {}}).changeKind(), ImageDiffChangeKind::unavailable);
    // With one side absent there is nothing to subtract from, so the result is empty instead of
    // the full size.
    EXPECT_EQ((ImageDiffPayload{QStringLiteral("p"), {}, {}, small}).byteDelta(), std::nullopt);
}

TEST_F(ImageDiffLoaderTest, StagedAndUnstagedVersions)
{
    repository.commitFile(QStringLiteral("README"), "base\n", QStringLiteral("base"));

    // An added, staged image: no HEAD version, the new side from the index.
    repository.writeFile(QStringLiteral("img/new.png"), kNewImage);
    repository.git({QStringLiteral("add"), QStringLiteral("img/new.png")});
    ImageDiffPayload added = workingCopy(QStringLiteral("img/new.png"), true, false);
    EXPECT_EQ(added.oldSide, std::nullopt);
    EXPECT_EQ(added.newSide, side(kNewImage, QStringLiteral("Index")));
    EXPECT_EQ(added.changeKind(), ImageDiffChangeKind::added);
    EXPECT_EQ(added.byteDelta(), std::nullopt);

    // Committed, then changed in the working tree: the index against the working copy.
    repository.writeFile(QStringLiteral("img/new.png"), kOldImage);
    // After this commit HEAD and the index both hold the 108-byte image, so the next write changes
    // the working tree alone.
    repository.commitAll(QStringLiteral("image"));
    repository.writeFile(QStringLiteral("img/new.png"), kNewImage);
    const ImageDiffPayload modified = workingCopy(QStringLiteral("img/new.png"), false, false);
    EXPECT_EQ(modified.oldSide, side(kOldImage, QStringLiteral("Index")));
    EXPECT_EQ(modified.newSide, side(kNewImage, QStringLiteral("Working Copy")));
    EXPECT_EQ(modified.byteDelta(), kNewImage.size() - kOldImage.size());

    // Deleted and not staged: the working-tree side is missing.
    repository.removeFile(QStringLiteral("img/new.png"));
    const ImageDiffPayload deleted = workingCopy(QStringLiteral("img/new.png"), false, false);
    EXPECT_EQ(deleted.oldSide, side(kOldImage, QStringLiteral("Index")));
    EXPECT_EQ(deleted.newSide, std::nullopt);
    EXPECT_EQ(deleted.changeKind(), ImageDiffChangeKind::deleted);

    // Deleted from the index too: the old side falls back to HEAD.
    repository.git({QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("-q"), QStringLiteral("img/new.png")});
    // HEAD and the index held identical bytes, so the label is the part of this check that proves
    // which one was read.
    EXPECT_EQ(workingCopy(QStringLiteral("img/new.png"), false, false).oldSide, side(kOldImage, QStringLiteral("HEAD")));

    // A staged rename reads HEAD at the old path.
    repository.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")});
    // The hard reset has put the file back in the index and on disk, which git mv needs as its
    // source.
    repository.git({QStringLiteral("mv"), QStringLiteral("img/new.png"), QStringLiteral("moved.png")});
    const ImageDiffPayload renamed =
        workingCopy(QStringLiteral("moved.png"), true, false, ImageDiffSupport::maxImageBytes, QStringLiteral("img/new.png"));
    EXPECT_EQ(renamed.oldSide, side(kOldImage, QStringLiteral("HEAD")));
    EXPECT_EQ(renamed.newSide, side(kOldImage, QStringLiteral("Index")));
    EXPECT_EQ(renamed.oldPath, QStringLiteral("img/new.png"));

    // Nothing anywhere.
    EXPECT_EQ(workingCopy(QStringLiteral("nowhere.png"), true, false).changeKind(), ImageDiffChangeKind::unavailable);
}

TEST_F(ImageDiffLoaderTest, VersionsOverTheLimitReportTheirSizeOnly)
{
    repository.commitFile(QStringLiteral("big.png"), kOldImage, QStringLiteral("big"));
    repository.writeFile(QStringLiteral("big.png"), kNewImage);
    // The limit is 107, one below the smaller image, so both the 108-byte and the 258-byte version
    // exceed it.
    const qint64 limit = kOldImage.size() - 1;
    const ImageDiffPayload payload = workingCopy(QStringLiteral("big.png"), false, false, limit);
    EXPECT_EQ(payload.oldSide, (ImageDiffSide{std::nullopt, kOldImage.size(), QStringLiteral("Index")}));
    EXPECT_EQ(payload.newSide, (ImageDiffSide{std::nullopt, kNewImage.size(), QStringLiteral("Working Copy")}));
    EXPECT_TRUE(payload.newSide->exceedsSizeLimit());
    EXPECT_EQ(payload.byteDelta(), kNewImage.size() - kOldImage.size());

    // Exactly at the limit still loads.
    const ImageDiffPayload atLimit = workingCopy(QStringLiteral("big.png"), false, false, kNewImage.size());
    // The limit here is 258, exactly the new image's size, so the comparison has to be inclusive.
    EXPECT_EQ(atLimit.newSide, side(kNewImage, QStringLiteral("Working Copy")));
    EXPECT_EQ(atLimit.oldSide, side(kOldImage, QStringLiteral("Index")));
}

TEST_F(ImageDiffLoaderTest, WorkingTreePathsStayInsideTheWorktree)
{
    repository.commitFile(QStringLiteral("README"), "base\n", QStringLiteral("base"));
    repository.writeFile(QStringLiteral("real/pic.png"), kNewImage);
    EXPECT_EQ(workingCopy(QStringLiteral("real/pic.png"), false, true).newSide,
              side(kNewImage, QStringLiteral("Working Copy")));
    // A doubled slash is tolerated, unlike the ".." form further down that also resolves to this
    // file.
    EXPECT_EQ(workingCopy(QStringLiteral("real//pic.png"), false, true).newSide,
              side(kNewImage, QStringLiteral("Working Copy")));

    // Outside the repository, reachable by "..", an absolute path or links.
    const QString outside = repository.path() + QStringLiteral("-outside");
    // The directory is a sibling whose name begins with the repository's full path, so a plain
    // text prefix test would take it for being inside.
    QDir().mkpath(outside);
    QFile target(outside + QStringLiteral("/pic.png"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(kOldImage);
    target.close();
    ASSERT_EQ(::symlink(qPrintable(outside + QStringLiteral("/pic.png")), qPrintable(repository.filePath("link.png"))), 0);
    // Here the link is a parent directory and the final component is an ordinary file, so checking
    // just the last component for a link would not catch it.
    ASSERT_EQ(::symlink(qPrintable(outside), qPrintable(repository.filePath("linked"))), 0);
    QDir().mkpath(repository.filePath(QStringLiteral("folder.png")));

    // "real/../real/pic.png" resolves to an existing file inside the worktree and is still
    // refused. "folder.png" has an image suffix but is a directory.
    const QString refused[] = {
        QStringLiteral("../") + QDir(outside).dirName() + QStringLiteral("/pic.png"),
        QStringLiteral("real/../real/pic.png"),
        outside + QStringLiteral("/pic.png"),
        QStringLiteral("link.png"),
        QStringLiteral("linked/pic.png"),
        QStringLiteral("folder.png"),
        QStringLiteral("missing.png"),
        QString(),
    };
    for (const QString &path : refused) {
        const ImageDiffPayload payload = workingCopy(path, false, true);
        EXPECT_EQ(payload.newSide, std::nullopt) << path.toStdString();
        EXPECT_EQ(payload.changeKind(), ImageDiffChangeKind::unavailable) << path.toStdString();
    }
    // This directory lies beside the repository, not within it, so the test removes it itself.
    QDir(outside).removeRecursively();
}

TEST_F(ImageDiffLoaderTest, CommitVersionsAgainstTheFirstParent)
{
    // The returned commit id serves both as the lookup key and, cut to seven characters, as the
    // expected label.
    const QString root = repository.commitFile(QStringLiteral("old.png"), kOldImage, QStringLiteral("root"));
    const ImageDiffPayload first = loader.loadCommitImageDiff(root, QStringLiteral("old.png"), std::nullopt,
                                                              ImageDiffSupport::maxImageBytes);
    EXPECT_EQ(first.oldSide, std::nullopt);
    EXPECT_EQ(first.newSide, side(kOldImage, root.left(7)));
    EXPECT_EQ(first.changeKind(), ImageDiffChangeKind::added);

    repository.git({QStringLiteral("mv"), QStringLiteral("old.png"), QStringLiteral("new.png")});
    repository.writeFile(QStringLiteral("new.png"), kNewImage);
    const QString moved = repository.commitAll(QStringLiteral("move"));
    const ImageDiffPayload renamed = loader.loadCommitImageDiff(moved, QStringLiteral("new.png"),
                                                                QStringLiteral("old.png"), ImageDiffSupport::maxImageBytes);
    // The label is the parent's short id, which shows that the old path was looked up in the
    // parent and not in the commit itself.
    EXPECT_EQ(renamed.oldSide, side(kOldImage, root.left(7)));
    EXPECT_EQ(renamed.newSide, side(kNewImage, moved.left(7)));
    EXPECT_EQ(renamed.changeKind(), ImageDiffChangeKind::modified);

    // Only hexadecimal ids reach git.
    for (const QString &bad : {QStringLiteral("HEAD"), QStringLiteral("--output=x"), QStringLiteral("abc"), QString(),
                               moved + QStringLiteral("^"), QStringLiteral("main:new.png")}) {
        // "HEAD" and the id followed by "^" name real commits in this repository, so a failed
        // lookup cannot explain their rejection; the form of the text does. The failure line
        // inside is reached only when the call returns without throwing.
        try {
            (void)loader.loadCommitImageDiff(bad, QStringLiteral("new.png"), std::nullopt, ImageDiffSupport::maxImageBytes);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
        }
    }
}
