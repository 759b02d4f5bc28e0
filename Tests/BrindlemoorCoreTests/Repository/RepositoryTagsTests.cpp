/*
 * Drives the tag operations of a repository service against real git repositories and checks the
 * argument list git was run with, the undo record that was journaled and the refs git itself
 * reports. Creating and deleting a tag return a result whose record an undo then reverses, while a
 * push leaves no record. Each test builds its own fixture. The order of calls inside a test
 * matters, because the last arguments and the latest record change with the next operation.
 */
#include "RefsFixture.h"

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(GitRepositoryServiceTagsTest, LightweightAndAnnotatedTagsFollowTheTrimmedMessage)
{
    RefsFixture f;
    // One row holds the inputs of createTag, the exact git command expected from them, and the
    // type of object the new ref must name: commit for a lightweight tag, tag for an annotated
    // one.
    struct Case {
        QString name;
        std::optional<QString> message;
        QStringList arguments;
        QString objectType;
    };
    // The trimmed message decides the kind of tag. " Release 1\n" becomes "Release 1" and adds -a
    // and -m, while "  \n " trims to nothing and gives the same plain command as no message at
    // all. --end-of-options stands before the name so that git cannot read the name or the target
    // as an option.
    const QList<Case> cases{
        {QStringLiteral("1.0"), std::nullopt,
         {QStringLiteral("tag"), QStringLiteral("--end-of-options"), QStringLiteral("1.0"), QStringLiteral("HEAD")},
         QStringLiteral("commit")},
        {QStringLiteral("1.1"), QStringLiteral(" Release 1\n"),
         {QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"), QStringLiteral("Release 1"),
          QStringLiteral("--end-of-options"), QStringLiteral("1.1"), QStringLiteral("HEAD")},
         QStringLiteral("tag")},
        {QStringLiteral("1.2"), QStringLiteral("  \n "),
         {QStringLiteral("tag"), QStringLiteral("--end-of-options"), QStringLiteral("1.2"), QStringLiteral("HEAD")},
         QStringLiteral("commit")},
    };
    for (const Case &c : cases) {
        // The target goes in as " HEAD " and the expected arguments hold "HEAD", so this also
        // covers trimming of the target.
        const UndoJournalingResult journal = f.service->tags().createTag(c.name, QStringLiteral(" HEAD "), c.message);
        EXPECT_EQ(f.lastArguments(), c.arguments);
        // ASSERT, because the lines below dereference the record and index its snapshots.
        ASSERT_TRUE(journal.record);
        EXPECT_EQ(journal.record->label, QStringLiteral("Create tag '") + c.name + QStringLiteral("'"));
        ASSERT_EQ(journal.record->refSnapshots.size(), 1);
        EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/tags/") + c.name);
        // cat-file -t reports the object the ref names directly and does not follow an annotated
        // tag to its commit, so it tells the two kinds apart.
        EXPECT_EQ(f.repository.gitText({QStringLiteral("cat-file"), QStringLiteral("-t"),
                                        QStringLiteral("refs/tags/") + c.name}),
                  c.objectType);
    }
    EXPECT_EQ(f.repository.gitText({QStringLiteral("tag"), QStringLiteral("-l"), QStringLiteral("--format=%(contents)"),
                                    QStringLiteral("1.1")}),
              QStringLiteral("Release 1"));

    // Undo takes the newest tag away again.
    f.undo();
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/tags/1.2")));
    // One undo reverses one record, so the tag made before the newest one must survive.
    EXPECT_TRUE(f.refExists(QStringLiteral("refs/tags/1.1")));
}

TEST(GitRepositoryServiceTagsTest, RefusedNamesAndTargetsJournalNothing)
{
    RefsFixture f;
    // To git tag, -d means delete. A target that looks like an option is refused even though the
    // tag name is fine.
    GitError error =
        thrownGitError([&] { (void)f.service->tags().createTag(QStringLiteral("1.0"), QStringLiteral("-d"), {}); });
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: 'Invalid tag target: '-d'.'."));
    error = thrownGitError(
        [&] { (void)f.service->tags().createTag(QStringLiteral("bad..tag"), QStringLiteral("HEAD"), {}); });
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: 'bad..tag'."));
    // This has to run before the next createTag, which succeeds and journals a record of its own.
    EXPECT_FALSE(f.latestRecord());

    // An unknown target or an existing tag is git's refusal.
    (void)f.service->tags().createTag(QStringLiteral("v1"), QStringLiteral("HEAD"), {});
    // The names here are well formed, so the service's own check lets them through and git's
    // failure arrives as commandFailed.
    EXPECT_EQ(thrownGitError([&] {
                  (void)f.service->tags().createTag(QStringLiteral("v1"), QStringLiteral("HEAD"), {});
              }).kind(),
              GitError::Kind::commandFailed);
    EXPECT_EQ(thrownGitError([&] {
                  (void)f.service->tags().createTag(QStringLiteral("v2"), QStringLiteral("nowhere"), {});
              }).kind(),
              GitError::Kind::commandFailed);
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/tags/v2")));
}

TEST(GitRepositoryServiceTagsTest, DeleteIsUndoneByRestoringTheTag)
{
    RefsFixture f;
    f.repository.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"), QStringLiteral("beta notes"),
                      QStringLiteral("beta")});
    // For an annotated tag this is the id of the tag object, not of the commit. Finding the same
    // id after the undo proves that the old object came back with its message, and not a new tag
    // on the same commit.
    const QString tagObject = f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/tags/beta")});

    const UndoJournalingResult journal = f.service->tags().deleteTag(QStringLiteral("beta"));
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("tag"), QStringLiteral("-d"),
                                              QStringLiteral("--end-of-options"), QStringLiteral("beta")}));
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Delete tag 'beta'"));
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/tags/beta"));
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/tags/beta")));

    f.undo();
    EXPECT_EQ(f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/tags/beta")}), tagObject);

    EXPECT_EQ(thrownGitError([&] { (void)f.service->tags().deleteTag(QStringLiteral("missing")); }).kind(),
              GitError::Kind::commandFailed);
}

TEST(GitRepositoryServiceTagsTest, PushSendsOnlyTheTagAndRefusesRefspecTricks)
{
    RefsFixture f;
    // Made with git directly, not through the service, so the later check for a missing record
    // speaks for the push alone.
    f.repository.git({QStringLiteral("tag"), QStringLiteral("beta"), f.topicCommit});
    f.service->tags().pushTag(QStringLiteral("beta"), QStringLiteral(" origin "));
    // The remote name loses its spaces, and the tag is sent as the full ref refs/tags/beta, so a
    // branch with the same name could not be meant.
    EXPECT_EQ(f.lastArguments(),
              (QStringList{QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("refs/tags/beta")}));
    EXPECT_EQ(f.bare->gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/tags/beta")}), f.topicCommit);
    EXPECT_FALSE(f.latestRecord());

    // "beta:refs/heads/<main>" would make the push overwrite the remote's main branch with the tag.
    const QString remoteMain = f.bare->gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/") + f.main});
    // Compared again after both refusals: an equal count shows that no git run was logged for
    // either of them.
    const std::size_t before = f.transcript().size();
    const QString trick = QStringLiteral("beta:refs/heads/") + f.main;
    GitError error = thrownGitError([&] { f.service->tags().pushTag(trick, QStringLiteral("origin")); });
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: '%1'.").arg(trick));
    // As an option, --mirror would make git push all refs, so it must not get through as a remote
    // name.
    error = thrownGitError([&] { f.service->tags().pushTag(QStringLiteral("beta"), QStringLiteral("--mirror")); });
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: 'Invalid remote: '--mirror'.'."));
    EXPECT_EQ(f.transcript().size(), before);
    EXPECT_EQ(f.bare->gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/") + f.main}), remoteMain);

    // A failing push gives the slot back.
    EXPECT_EQ(thrownGitError([&] {
                  // The name is well formed but no such tag exists, so the push gets as far as git
                  // and fails there.
                  f.service->tags().pushTag(QStringLiteral("nonexistent"), QStringLiteral("origin"));
              }).kind(),
              GitError::Kind::commandFailed);
    // The empty action needs the mutation slot to run, so the test ends normally only if the
    // failed push let go of it.
    coordinatorOf(*f.service)->withSerializedMutation([] {});
}
