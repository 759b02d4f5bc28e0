// The inspector's loads on a real repository: a selected commit's detail, root tree and first file
// diff arrive together; folders, a symlink and a submodule are listed and previewed; previews are
// cut at 64 KB or refused for binaries; a commit without files loads no file diff; a load that a
// newer one overtook publishes nothing; and a failed read leaves what is shown.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "Git/GitRunner.h"

#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"


#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using test::finishes;

class InspectorLoads : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        first = repository.commitFile(QStringLiteral("README"), "read me\n", QStringLiteral("first"));
        test::TestRepository library = test::TestRepository::init();
        library.commitFile(QStringLiteral("lib.c"), "int x;\n", QStringLiteral("library"));
        repository.writeFile(QStringLiteral("src/app/main.c"), "int main;\n");
        repository.writeFile(QStringLiteral("src/util.c"), "void util;\n");
        repository.writeFile(QStringLiteral("big.txt"), QByteArray(65536, 'a') + "b");
        repository.writeFile(QStringLiteral("exact.txt"), QByteArray(65536, 'c'));
        repository.writeFile(QStringLiteral("blob.bin"), QByteArray("PK\0\0binary", 10));
        QFile::link(QStringLiteral("src/util.c"), repository.filePath(QStringLiteral("link")));
        repository.git({QStringLiteral("add"), QStringLiteral("-A")});
        repository.addSubmodule(library, QStringLiteral("vendor/lib"));
        second = repository.headOid();
        ShownRepositoryFixture::show();
        // The inspector shows the detail and then the first file's diff.
        test::countChanges(state->history(), HistoryKey::selectedCommitDetail, inspectorCalls);
        test::countChanges(state->history(), HistoryKey::selectedCommitFileDiff, inspectorCalls);
    }
    [[nodiscard]] const GitTreeEntry *entry(const QString &name) const
    {
        for (const GitTreeEntry &candidate : state->history().commitTreeEntries.get())
            if (candidate.name == name)
                return &candidate;
        return nullptr;
    }

    QString first;
    QString second;
    int inspectorCalls = 0;
};

TEST_F(InspectorLoads, SelectingACommitLoadsDetailTreeAndFirstFile)
{
    state->history().commitTreePath = QStringLiteral("old");
    state->history().selectedBlobPath = QStringLiteral("old");
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(second), done); }));

    ASSERT_TRUE(state->history().selectedCommitDetail->has_value());
    const CommitDetail &detail = *state->history().selectedCommitDetail.get();
    EXPECT_EQ(detail.oid, second);
    EXPECT_EQ(detail.parentOIDs, QStringList{first});
    EXPECT_TRUE(state->history().commitTreePath->isEmpty());
    EXPECT_FALSE(state->history().selectedBlobPath->has_value());
    QStringList names;
    for (const GitTreeEntry &e : state->history().commitTreeEntries.get())
        names.append(e.name);
    // Folders first, then the rest, each by name whatever its case.
    EXPECT_EQ(names, (QStringList{QStringLiteral("src"), QStringLiteral("vendor"), QStringLiteral(".gitmodules"),
                                  QStringLiteral("big.txt"), QStringLiteral("blob.bin"), QStringLiteral("exact.txt"),
                                  QStringLiteral("link"), QStringLiteral("README")}))
        << names.join(QLatin1Char(',')).toStdString();
    ASSERT_FALSE(detail.files.isEmpty());
    EXPECT_EQ(state->history().selectedCommitFilePath.get(), detail.files.first().path);
    ASSERT_TRUE(state->history().selectedCommitFileDiff->has_value());
    EXPECT_GE(inspectorCalls, 2);
}

TEST_F(InspectorLoads, WalksFoldersAndPreviewsFilesLinksAndSubmodules)
{
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(second), done); }));
    ASSERT_TRUE(finishes([&](auto done) { state->history().navigateCommitTree(QStringLiteral("src/app"), done); }));
    EXPECT_EQ(state->history().commitTreePath.get(), QStringLiteral("src/app"));
    ASSERT_EQ(state->history().commitTreeEntries->size(), 1);
    EXPECT_EQ(state->history().commitTreeEntries->first().path, QStringLiteral("src/app/main.c"));
    ASSERT_TRUE(finishes([&](auto done) { state->history().previewTreeBlob(state->history().commitTreeEntries->first(), done); }));
    EXPECT_EQ(state->history().selectedBlobPath.get(), QStringLiteral("src/app/main.c"));
    EXPECT_EQ(state->history().selectedBlobText.get(), QStringLiteral("int main;\n"));

    ASSERT_TRUE(finishes([&](auto done) { state->history().navigateCommitTree(QString(), done); }));
    EXPECT_FALSE(state->history().selectedBlobPath->has_value()) << "navigating clears the preview";
    // A symlink is a blob holding its target.
    ASSERT_TRUE(finishes([&](auto done) { state->history().previewTreeBlob(*entry(QStringLiteral("link")), done); }));
    EXPECT_EQ(state->history().selectedBlobText.get(), QStringLiteral("src/util.c"));

    ASSERT_TRUE(finishes([&](auto done) { state->history().navigateCommitTree(QStringLiteral("vendor"), done); }));
    ASSERT_EQ(state->history().commitTreeEntries->size(), 1);
    const GitTreeEntry submodule = state->history().commitTreeEntries->first();
    EXPECT_EQ(submodule.type, QStringLiteral("commit"));
    EXPECT_FALSE(submodule.size.has_value());
    const quint64 generation = state->history().treeLoadGeneration;
    ASSERT_TRUE(finishes([&](auto done) { state->history().previewTreeBlob(submodule, done); }));
    EXPECT_EQ(state->history().selectedBlobText.get(), QStringLiteral("Submodule / commit entry (") + submodule.oid + QLatin1Char(')'));
    EXPECT_EQ(state->history().treeLoadGeneration.get(), generation) << "a submodule is not read";

    // A folder is opened, never previewed.
    ASSERT_TRUE(finishes([&](auto done) { state->history().navigateCommitTree(QString(), done); }));
    ASSERT_TRUE(finishes([&](auto done) { state->history().previewTreeBlob(*entry(QStringLiteral("src")), done); }));
    EXPECT_FALSE(state->history().selectedBlobPath->has_value());
}

TEST_F(InspectorLoads, PreviewsAreCutAt64KBAndBinariesAreNamed)
{
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(second), done); }));
    ASSERT_TRUE(finishes([&](auto done) { state->history().previewTreeBlob(*entry(QStringLiteral("exact.txt")), done); }));
    EXPECT_EQ(state->history().selectedBlobText.get(), QString(65536, QLatin1Char('c')));
    ASSERT_TRUE(finishes([&](auto done) { state->history().previewTreeBlob(*entry(QStringLiteral("big.txt")), done); }));
    EXPECT_EQ(state->history().selectedBlobText.get(), QString(65536, QLatin1Char('a')) + QStringLiteral("\n… (truncated at 64 KB)"));
    ASSERT_TRUE(finishes([&](auto done) { state->history().previewTreeBlob(*entry(QStringLiteral("blob.bin")), done); }));
    EXPECT_TRUE(state->history().selectedBlobText->value().startsWith(QStringLiteral("Binary file (")));
    EXPECT_TRUE(state->history().selectedBlobText->value().endsWith(QStringLiteral(") — preview unavailable")));
}

TEST_F(InspectorLoads, OvertakenLoadsPublishNothing)
{
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(second), done); }));
    // A folder listing overtaken by another commit's selection.
    bool navigated = false;
    state->history().navigateCommitTree(QStringLiteral("src"), [&] { navigated = true; });
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(first), done); }));
    ASSERT_TRUE(eventually([&] { return navigated; }));
    EXPECT_TRUE(state->history().commitTreePath->isEmpty());
    ASSERT_EQ(state->history().commitTreeEntries->size(), 1);
    EXPECT_EQ(state->history().commitTreeEntries->first().name, QStringLiteral("README"));

    // A preview overtaken by a navigation.
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(second), done); }));
    bool previewed = false;
    state->history().previewTreeBlob(*entry(QStringLiteral("README")), [&] { previewed = true; });
    ASSERT_TRUE(finishes([&](auto done) { state->history().navigateCommitTree(QStringLiteral("src"), done); }));
    ASSERT_TRUE(eventually([&] { return previewed; }));
    EXPECT_FALSE(state->history().selectedBlobText->has_value());

    // A preview overtaken by another commit's selection.
    previewed = false;
    ASSERT_TRUE(finishes([&](auto done) { state->history().navigateCommitTree(QString(), done); }));
    state->history().previewTreeBlob(*entry(QStringLiteral("README")), [&] { previewed = true; });
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(first), done); }));
    ASSERT_TRUE(eventually([&] { return previewed; }));
    EXPECT_FALSE(state->history().selectedBlobPath->has_value());
    EXPECT_FALSE(state->history().selectedBlobText->has_value());
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(second), done); }));

    // A file diff overtaken by another file.
    bool firstFile = false;
    state->history().selectCommitFile(QStringLiteral("big.txt"), std::nullopt, [&] { firstFile = true; });
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommitFile(QStringLiteral("README"), std::nullopt, done); }));
    ASSERT_TRUE(eventually([&] { return firstFile; }));
    EXPECT_EQ(state->history().selectedCommitFilePath.get(), QStringLiteral("README"));
    ASSERT_TRUE(state->history().selectedCommitFileDiff->has_value());
    EXPECT_FALSE(state->history().selectedCommitFileDiff->value().rawBuffer.contains("big.txt"));
}

TEST_F(InspectorLoads, ACommitWithoutFilesLoadsNoFileDiff)
{
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(second), done); }));
    ASSERT_TRUE(state->history().selectedCommitFileDiff->has_value());
    (void)repository.gitAtNextDate({QStringLiteral("commit"), QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("empty")});
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(repository.headOid()), done); }));
    ASSERT_TRUE(state->history().selectedCommitDetail->has_value());
    EXPECT_TRUE(state->history().selectedCommitDetail->value().files.isEmpty());
    EXPECT_FALSE(state->history().selectedCommitFilePath->has_value());
    EXPECT_FALSE(state->history().selectedCommitFileDiff->has_value());
    EXPECT_FALSE(state->lastError->has_value());
}

TEST_F(InspectorLoads, FailuresKeepWhatIsShown)
{
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(second), done); }));
    const QList<GitTreeEntry> shown = state->history().commitTreeEntries;
    ASSERT_TRUE(finishes([&](auto done) { state->history().navigateCommitTree(QStringLiteral("no/such/folder"), done); }));
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_TRUE(state->history().commitTreePath->isEmpty()) << "the folder shown stays with its listing";
    EXPECT_EQ(state->history().commitTreeEntries.get(), shown);
    state->dismissLastError();

    const std::optional<CommitDetail> detail = state->history().selectedCommitDetail;
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(QStringLiteral("0123456789012345678901234567890123456789")), done); }));
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_EQ(state->history().selectedCommitDetail.get(), detail) << "the previous commit stays on screen";

    // The detail is read, the root folder is not: neither is shown.
    state->dismissLastError();
    test::TemporaryDirectory folder(QStringLiteral("git"));
    state->runner()->updateRuntimeConfiguration(test::writeGitThatFails(folder, R"(*" ls-tree "*)", false), std::nullopt, {});
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(first), done); }));
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_EQ(state->history().selectedCommitDetail.get(), detail);
    EXPECT_EQ(state->history().commitTreeEntries.get(), shown);
    state->runner()->updateRuntimeConfiguration(test::gitExecutablePath(), std::nullopt, {});

    // Without a repository nothing loads and nothing moves.
    state->session().activeService = nullptr;
    ASSERT_TRUE(finishes([&](auto done) { state->history().navigateCommitTree(QStringLiteral("src"), done); }));
    EXPECT_TRUE(state->history().commitTreePath->isEmpty());
}

} // namespace
} // namespace brindlemoor
