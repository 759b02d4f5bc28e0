// The questions before risky steps on real repositories and files: which rewrites of pushed commits
// ask and with what words, which files count as able to run code and what each answer of the open
// question does, and the worktree removal's text.

#include "State/SafetyConfirmations.h"
#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

class PushedHistory : public test::ShownRepositoryFixture {
protected:
    // The alert asked, or none; the confirmer says no to every question.
    std::optional<Alert> asked(const HistoryRewrite &rewrite)
    {
        // Cleared for each call, so the first alert found below is the one this rewrite caused.
        harness.confirmer->alerts.clear();
        // Button 1 declines, and the callback then gets false. One answer is enough, as a rewrite
        // asks at most one question here.
        harness.confirmer->answers = {1};
        std::optional<bool> answer;
        SafetyConfirmations::confirmRewritingPublishedHistory(*state, rewrite, harness.confirmer,
                                                              [&](bool yes) { answer = yes; });
        EXPECT_TRUE(eventually([&] { return answer.has_value(); }));
        if (harness.confirmer->alerts.isEmpty()) {
            // If the callback never came, the answer is still empty and this comparison fails too.
            EXPECT_EQ(answer, true) << "nothing asked goes on";
            return std::nullopt;
        }
        EXPECT_EQ(answer, false);
        return harness.confirmer->alerts.first();
    }
};

TEST_F(PushedHistory, AsksOnlyForCommitsARemoteHasWithTheirCount)
{
    // Taken before there is a remote. The push further down carries it to origin along with the
    // commits made on top of it.
    const QString first = repository.headOid();
    using Kind = HistoryRewrite::Kind;
    // Without a remote nothing is published.
    for (const Kind kind : {Kind::reword, Kind::fixup, Kind::interactiveRebase, Kind::amend, Kind::resetTo})
        EXPECT_FALSE(asked({kind, first})) << int(kind);

    test::TestRepository remote = repository.addBareRemote();
    repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
    repository.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("third"));
    repository.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    const QString third = repository.headOid();
    repository.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("local"));
    // The line of commits is now first, second, third, local. The first three are on origin and
    // the last is only here.
    const QString local = repository.headOid();

    EXPECT_FALSE(asked({Kind::reword, local})) << "a commit only here";
    // Amending concerns the last commit, which is the local one at this point, so nothing
    // published would change.
    EXPECT_FALSE(asked(HistoryRewrite::amendLastCommit()));
    // third is pushed and local sits on top of it, so rewording third replaces a published commit.
    // The message for a reword gives no count.
    const std::optional<Alert> reword = asked({Kind::reword, third});
    ASSERT_TRUE(reword);
    EXPECT_EQ(reword->message, QStringLiteral("Rewording ") + third.left(7)
                                   + QStringLiteral(" rewrites commits that are already pushed."));
    EXPECT_EQ(reword->defaultButton, 1) << "Return cancels";

    // Resetting to the first commit drops the two pushed ones after it; a full id is shortened.
    const std::optional<Alert> reset = asked({Kind::resetTo, first});
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->message, QStringLiteral("Resetting to ") + first.left(7)
                                  + QStringLiteral(" removes 2 commits that are already pushed."));
    // HEAD is local, HEAD~1 is third and HEAD~2 is second. The reset drops local and third, of
    // which one is pushed, hence the singular text. A revision that is no full id is shown as it
    // was given.
    const std::optional<Alert> resetOne = asked({Kind::resetTo, QStringLiteral("HEAD~2")});
    ASSERT_TRUE(resetOne);
    EXPECT_EQ(resetOne->message, QStringLiteral("Resetting to HEAD~2 removes a commit that is already pushed."));
    EXPECT_FALSE(asked({Kind::resetTo, third})) << "only the local commit goes";
}

// A commit or branch that git cannot find gives no count of published commits. asked() also checks
// that the callback got true, so the failed lookup lets the step go on without a question.
TEST_F(PushedHistory, AGitFailureAsksNothing)
{
    // Without any remote nothing would be asked in any case, as the test above shows, so one is
    // needed for the lookup to matter.
    repository.addBareRemote();
    EXPECT_FALSE(asked({HistoryRewrite::Kind::reword, QStringLiteral("no-such-commit")}));
    EXPECT_FALSE(asked({HistoryRewrite::Kind::rebaseOnto, QStringLiteral("no-such-branch")}));
}

TEST(RewriteAlert, ShortensFullIdsOfBothHashesAndKeepsRefsWhole)
{
    // 40 and 64 characters are the lengths of SHA-1 and SHA-256 ids in hex. The text of 41
    // characters is made of a hex digit too, but fits neither length and so stays whole.
    const QString sha1(40, u'a');
    const QString sha256(64, u'b');
    const struct {
        QString target;
        QString shown;
    } cases[] = {{sha1, QStringLiteral("aaaaaaa")},
                 {sha256, QStringLiteral("bbbbbbb")},
                 {QStringLiteral("origin/main"), QStringLiteral("origin/main")},
                 {QString(41, u'c'), QString(41, u'c')}};
    for (const auto &item : cases) {
        // The count is handed in, so the wording is tested without a repository. 3 gives the
        // plural text, and 0 gives no alert at all, as the last check shows.
        const std::optional<Alert> alert =
            SafetyConfirmations::rewriteAlert({HistoryRewrite::Kind::resetTo, item.target}, 3);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message,
                  QStringLiteral("Resetting to ") + item.shown + QStringLiteral(" removes 3 commits that are already pushed."));
    }
    EXPECT_EQ(SafetyConfirmations::rewriteAlert({HistoryRewrite::Kind::rebaseOnto, QStringLiteral("main")}, 3)->message,
              QStringLiteral("Rebasing onto main rewrites 3 commits that are already pushed."));
    EXPECT_FALSE(SafetyConfirmations::rewriteAlert({HistoryRewrite::Kind::rebaseOnto, QStringLiteral("main")}, 0));
}

TEST(ExecutableFiles, ScriptsLaunchersAndExecuteBitsCount)
{
    test::TemporaryDirectory folder(QStringLiteral("executables"));
    // Writes the file at once and returns its path, so a row of the table below can create the
    // file it is about.
    const auto write = [&](const QString &name, const QByteArray &content, bool executable = false) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Adds the owner's execute bit to the permissions the new file already has.
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        return file.fileName();
    };
    // On Unix a folder carries execute bits as the right to enter it. plain-folder must not count
    // because of them, while Tool.AppImage counts by its name.
    QDir(folder.path()).mkdir(QStringLiteral("plain-folder"));
    QDir(folder.path()).mkdir(QStringLiteral("Tool.AppImage"));
    // The extension is compared without regard to case, as missing.DEB shows, and it decides
    // without the file having to exist. For other names the file itself is looked at: image.png
    // counts because its content starts with #!, whatever follows, and a missing file without a
    // known extension does not count.
    const struct {
        QString path;
        bool executable;
    } cases[] = {
        {write(QStringLiteral("build.sh"), "echo\n"), true},                  // by extension, no bit
        {folder.filePath(QStringLiteral("missing.DEB")), true},              // never looked up
        {folder.filePath(QStringLiteral("Tool.AppImage")), true},            // even a folder
        {write(QStringLiteral("launcher.desktop"), "[Desktop Entry]\n"), true},
        {write(QStringLiteral("notes.txt"), "x\n", true), true},             // any extension with a bit
        {write(QStringLiteral("tool"), "\x7f" "ELF", true), true},
        {write(QStringLiteral("hook"), "#!/bin/sh\necho\n"), true},          // a #! line without a bit
        {write(QStringLiteral("README"), "words\n"), false},
        {write(QStringLiteral("image.png"), "#!not really\n"), true},
        {write(QStringLiteral("data.csv"), "a,b\n"), false},
        {folder.filePath(QStringLiteral("plain-folder")), false},
        {folder.filePath(QStringLiteral("missing")), false},
    };
    for (const auto &item : cases)
        EXPECT_EQ(SafetyConfirmations::isPotentiallyExecutable(item.path), item.executable) << item.path.toStdString();
}

TEST(ExecutableFiles, OpeningAsksFirstAndReturnOnlyShowsTheFile)
{
    test::TemporaryDirectory folder(QStringLiteral("open"));
    const QString script = folder.filePath(QStringLiteral("install.sh"));
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    // Both files get the same content and no execute bit, so the name alone makes the difference
    // between them.
    for (const QString &path : {script, text}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("echo\n");
    }
    QStringList opened;
    QStringList revealed;
    // Both functions just note the path, so the test starts no program and shows no file manager.
    const SafetyConfirmations::FileOpener opener{[&](const QString &path) { opened.append(path); },
                            [&](const QString &path) { revealed.append(path); }};
    auto confirmer = std::make_shared<test::ScriptedConfirmer>();

    SafetyConfirmations::openSafely(text, confirmer, opener);
    EXPECT_EQ(opened, QStringList{text});
    EXPECT_TRUE(confirmer->alerts.isEmpty());

    // Emptied so that the counts below are about the script alone.
    opened.clear();
    const Alert alert = SafetyConfirmations::executableFileAlert(script);
    EXPECT_EQ(alert.message, QStringLiteral("“install.sh” can run code when opened."));
    EXPECT_EQ(alert.buttons.at(alert.defaultButton), QStringLiteral("Show in File Manager"));
    EXPECT_EQ(alert.buttons.at(alert.cancelButton), QStringLiteral("Cancel"));
    // The three calls below take these answers in turn: show the file, open it anyway with button
    // 1, and cancel.
    confirmer->answers = {alert.defaultButton, 1, alert.cancelButton};
    SafetyConfirmations::openSafely(script, confirmer, opener);
    EXPECT_EQ(revealed, QStringList{script});
    EXPECT_TRUE(opened.isEmpty());
    SafetyConfirmations::openSafely(script, confirmer, opener);
    EXPECT_EQ(opened, QStringList{script}) << "Open Anyway";
    SafetyConfirmations::openSafely(script, confirmer, opener);
    // The cancelled call added to neither list, though it did ask, so three alerts stand against
    // one opened and one revealed.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(revealed.size(), 1);
    EXPECT_EQ(confirmer->alerts.size(), 3);

    SafetyConfirmations::openSafely(script, nullptr, opener);
    EXPECT_EQ(opened.size(), 1) << "nobody to ask: not opened";
}

TEST(WorktreeRemoval, AlwaysAsksWithThePathOnALineOfItsOwn)
{
    // The trailing slash has to go before the name is taken, as what follows the last slash is
    // empty. The path in the text is shown without it as well.
    const Alert alert = SafetyConfirmations::worktreeRemovalAlert(QStringLiteral("/work/code/app-topic/"));
    EXPECT_EQ(alert.message, QStringLiteral("Remove worktree “app-topic”?"));
    EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("/work/code/app-topic\n\nThe worktree directory")));
    // The default button keeps the worktree, so pressing Return removes nothing.
    EXPECT_EQ(alert.buttons.at(alert.defaultButton), QStringLiteral("Cancel"));
    test::ScriptedConfirmer confirmer;
    QList<bool> answers;
    // Button 1 declines and button 0 removes, so the two calls report false and then true.
    confirmer.answers = {1, 0};
    for (int i = 0; i < 2; ++i)
        SafetyConfirmations::confirmWorktreeRemoval(QStringLiteral("/w/x"), confirmer,
                                                    [&](bool remove) { answers.append(remove); });
    EXPECT_EQ(answers, (QList<bool>{false, true}));
}

} // namespace
} // namespace brindlemoor
