// The composer's state on real repositories: committing and amending staged files through the action
// path, hooks that fail and hooks skipped, sign-off, a commit signed with a throw-away key, the
// questions before amending a pushed commit and committing on a detached HEAD, what stays and what
// goes after success, failure and a change of repository, templates, the AI message and staging.

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "State/Session/SessionState.h"

#include "State/CommitComposerState.h"
#include "State/SafetyConfirmations.h"

#include "FakeExecutable.h"
#include "TestRepository.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Drives a CommitComposerState against a real git repository and compares three things after a
// step: the composer's fields, the shared state with its status and messages, and what git itself
// reports. A test usually stages a file, sets fields and submits. Questions the composer asks land
// in the scripted confirmer, which replies from a list the test fills beforehand. The status held
// in the state is only as new as the last refresh, and some tests use that gap on purpose.
// GoogleTest builds a new fixture for each test, so fields and hooks do not carry over.
class CommitComposer : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        // The base has to run first, because the composer is built on the state.
        ShownRepositoryFixture::SetUp();
        composer = std::make_unique<CommitComposerState>(*state, confirmer);
    }

    void refresh()
    {
        // A failed ASSERT returns from this helper alone; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(test::refreshes(*state));
    }
    // The usual way to prepare a commit: the refresh brings the new index entry into the status
    // that the composer reads.
    void stage(const QString &path, const QByteArray &content)
    {
        stageWithoutRefresh(path, content);
        refresh();
    }
    // Changes the index behind the state's back, for tests that need the status to lag behind git.
    // The "--" keeps a path from being read as an option.
    void stageWithoutRefresh(const QString &path, const QByteArray &content)
    {
        repository.writeFile(path, content);
        repository.git({QStringLiteral("add"), QStringLiteral("--"), path});
    }
    // Turns the completion callback into a return value, so that a test reads as a plain sequence
    // of steps.
    ActionOutcome submit()
    {
        return test::awaitedOutcome([&](auto done) { composer->submitCommit(std::move(done)); });
    }
    // Asks git for the whole message, so trailers such as the sign-off are part of the comparison.
    [[nodiscard]] QString headMessage() const
    {
        return repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")});
    }
    // Tells a new commit from an amended one: the count starts at 1, rises with a commit and stays
    // with an amend.
    [[nodiscard]] int commitCount() const
    {
        return repository.gitText({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}).toInt();
    }
    // Git gives up a commit when pre-commit exits with a nonzero code. The hook stays in the
    // repository, so later commits in the same test fail too unless hooks are skipped.
    void failPreCommit() const
    {
        test::writeFakeExecutable(repository.gitDir() + QStringLiteral("/hooks"), QStringLiteral("pre-commit"),
                                  "echo 'lint failed' >&2\nexit 1");
    }

    // The same object the harness holds, so alerts raised through the composer can be read here
    // and answers set here reach it.
    std::shared_ptr<test::ScriptedConfirmer> confirmer = harness.confirmer;
    std::unique_ptr<CommitComposerState> composer;
};

TEST_F(CommitComposer, CommitsTheStagedFilesAndClearsOnlyTheText)
{
    stage(QStringLiteral("b.txt"), "b\n");
    composer->subject = QStringLiteral("  Add b  ");
    // The leading line feed, the comment line and the spaces around the subject must all be
    // missing from the commit below, while the sign-off is added after a blank line.
    composer->bodyText = QStringLiteral("\nBecause b.\n# a note\n");
    composer->isSignOff = true;
    composer->isPinnedOpen = true;
    composer->focusedField = ComposerField::body;

    EXPECT_TRUE(submit().succeeded());
    EXPECT_EQ(headMessage(), QStringLiteral("Add b\n\nBecause b.\n\nSigned-off-by: Test Author <author@example.com>"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Commit succeeded"));
    EXPECT_TRUE(composer->subject->isEmpty());
    EXPECT_TRUE(composer->bodyText->isEmpty());
    // An empty optional means that neither field has the focus.
    EXPECT_FALSE(composer->focusedField->has_value());
    // The options of the next commit stay.
    EXPECT_TRUE(composer->isSignOff);
    EXPECT_TRUE(composer->isPinnedOpen);
    EXPECT_FALSE(composer->isCommitting);
    EXPECT_TRUE(confirmer->alerts.isEmpty()) << "a commit on a branch asks nothing";
}

TEST_F(CommitComposer, FailingHookKeepsEverythingAndSkippingHooksCommits)
{
    failPreCommit();
    stage(QStringLiteral("b.txt"), "b\n");
    composer->subject = QStringLiteral("Add b");
    composer->bodyText = QStringLiteral("Body");
    // An earlier error is cleared by the action, so success cannot be read from it.
    state->lastError = std::nullopt;

    // The error text must contain the hook's stderr line, which shows that the tool's own output
    // reaches the user.
    const ActionOutcome failed = submit();
    EXPECT_EQ(failed.kind, ActionOutcome::Kind::failed);
    ASSERT_TRUE(state->lastError->has_value());
    EXPECT_TRUE(state->lastError->value().contains(QStringLiteral("lint failed"))) << state->lastError->value().toStdString();
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Commit failed"));
    EXPECT_EQ(composer->subject.get(), QStringLiteral("Add b"));
    EXPECT_EQ(composer->bodyText.get(), QStringLiteral("Body"));
    EXPECT_EQ(commitCount(), 1);

    // Nothing is staged or typed again: the failed attempt must have left both the index and the
    // fields ready. The hook still exits with 1, so success shows that it was not run.
    composer->isSkipHooks = true;
    EXPECT_TRUE(submit().succeeded());
    EXPECT_EQ(commitCount(), 2);
    EXPECT_EQ(headMessage(), QStringLiteral("Add b\n\nBody"));
    EXPECT_TRUE(composer->isSkipHooks) << "the option stays for the next commit";
}

TEST_F(CommitComposer, AmendWithoutTextKeepsTheMessageAndFailedAmendStaysOn)
{
    stage(QStringLiteral("b.txt"), "b\n");
    composer->isAmend = true;
    EXPECT_TRUE(composer->canCommit()) << "amending needs neither subject nor staged changes";
    EXPECT_TRUE(submit().succeeded());
    // The count stays at 1 and the old message remains, yet b.txt is now in HEAD, so the staged
    // file went into the rewritten commit.
    EXPECT_EQ(commitCount(), 1);
    EXPECT_EQ(headMessage(), QStringLiteral("first"));
    EXPECT_EQ(repository.gitText({QStringLiteral("show"), QStringLiteral("HEAD:b.txt")}), QStringLiteral("b"));
    // Success switches amending off; otherwise the next ordinary commit would rewrite this one.
    EXPECT_FALSE(composer->isAmend);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Amend Commit succeeded"));

    // Installed only now, since the amend above had to get through.
    failPreCommit();
    composer->isAmend = true;
    composer->subject = QStringLiteral("Reworded");
    EXPECT_EQ(submit().kind, ActionOutcome::Kind::failed);
    EXPECT_TRUE(composer->isAmend);
    EXPECT_EQ(composer->subject.get(), QStringLiteral("Reworded"));
    EXPECT_EQ(headMessage(), QStringLiteral("first"));
}

TEST_F(CommitComposer, BodyWithoutSubjectIsNeverSent)
{
    stage(QStringLiteral("b.txt"), "b\n");
    const QString before = repository.headOid();
    // Amending may leave the subject out, but only when the body is empty as well, so both modes
    // must refuse this text. The outcome is skipped and not failed, and HEAD stays where it was.
    for (const bool amend : {false, true}) {
        composer->isAmend = amend;
        composer->subject = QStringLiteral("   ");
        composer->bodyText = QStringLiteral("Only a body");
        EXPECT_TRUE(composer->lacksSubject());
        EXPECT_FALSE(composer->canCommit()) << amend;
        EXPECT_EQ(submit().kind, ActionOutcome::Kind::skipped);
        EXPECT_EQ(repository.headOid(), before);
        EXPECT_EQ(composer->bodyText.get(), QStringLiteral("Only a body"));
    }
    EXPECT_TRUE(confirmer->alerts.isEmpty());
}

TEST_F(CommitComposer, AmendingAPushedCommitAsksFirst)
{
    test::TestRepository remote = repository.addBareRemote();
    // Taken after the remote is set up, as the commit that must survive a declined question and be
    // replaced by an accepted one.
    const QString pushed = repository.headOid();
    composer->isAmend = true;
    composer->subject = QStringLiteral("Rewritten");

    // An answer is an index into the alert's buttons, so 1 is the second one, Cancel, and 0 the
    // first.
    confirmer->answers = {1}; // Cancel
    EXPECT_EQ(submit().kind, ActionOutcome::Kind::skipped);
    ASSERT_EQ(confirmer->alerts.size(), 1);
    // A reference into the confirmer's list, so it must be read before the list is changed further
    // down.
    const Alert &alert = confirmer->alerts.first();
    EXPECT_EQ(alert.message, QStringLiteral("Amending the last commit rewrites commits that are already pushed."));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Rewrite Pushed History"), QStringLiteral("Cancel")}));
    EXPECT_EQ(alert.style, Alert::Style::warning);
    EXPECT_EQ(repository.headOid(), pushed);
    EXPECT_EQ(composer->subject.get(), QStringLiteral("Rewritten"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready")) << "a declined question starts no action";

    // The amend option and the subject were left in place by the refusal, so submitting again asks
    // the same question.
    confirmer->answers = {0};
    EXPECT_TRUE(submit().succeeded());
    EXPECT_NE(repository.headOid(), pushed);
    EXPECT_EQ(headMessage(), QStringLiteral("Rewritten"));

    // The amended commit is only local now, so the next amend asks nothing.
    confirmer->alerts.clear();
    // Has to be set again because the successful amend switched it off. The subject is empty by
    // now, so this amend keeps the message.
    composer->isAmend = true;
    EXPECT_TRUE(submit().succeeded());
    EXPECT_TRUE(confirmer->alerts.isEmpty());
}

TEST_F(CommitComposer, CommittingOnADetachedHeadAsksFirst)
{
    // Detached by another program after the last refresh: git is asked, not the status read before.
    stage(QStringLiteral("b.txt"), "b\n");
    // HEAD stays on the same commit and b.txt stays staged; only the link to the branch is gone.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    // Makes sure of the premise: the status still names a branch, so a composer relying on it
    // would ask nothing.
    ASSERT_TRUE(state->session().status.get()->branchName);
    composer->subject = QStringLiteral("Loose");
    const QString before = repository.headOid();

    confirmer->answers = {1};
    EXPECT_EQ(submit().kind, ActionOutcome::Kind::skipped);
    ASSERT_EQ(confirmer->alerts.size(), 1);
    EXPECT_EQ(confirmer->alerts.first().message, QStringLiteral("You are not on a branch (detached HEAD)."));
    EXPECT_EQ(confirmer->alerts.first().buttons, (QStringList{QStringLiteral("Commit Anyway"), QStringLiteral("Cancel")}));
    EXPECT_EQ(repository.headOid(), before);

    confirmer->answers = {0};
    EXPECT_TRUE(submit().succeeded());
    EXPECT_NE(repository.headOid(), before);

    // Back on a branch while the status still says detached: nothing to ask.
    refresh();
    // The opposite premise: the status now says detached, and the checkout below puts HEAD on a
    // new branch without telling the state.
    ASSERT_FALSE(state->session().status.get()->branchName);
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("kept")});
    // A refresh here would correct the status and take the point out of the test.
    stageWithoutRefresh(QStringLiteral("c.txt"), "c\n");
    composer->subject = QStringLiteral("On a branch");
    confirmer->alerts.clear();
    EXPECT_TRUE(submit().succeeded());
    EXPECT_TRUE(confirmer->alerts.isEmpty());
    EXPECT_EQ(headMessage(), QStringLiteral("On a branch"));
}

TEST_F(CommitComposer, SignsWithAThrowAwayKey)
{
    test::TemporaryDirectory gnupgHome(QStringLiteral("gnupg"));
    // The key directory is limited to its owner, because gpg complains about a home that others
    // can open.
    QFile::setPermissions(gnupgHome.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray previous = qgetenv("GNUPGHOME");
    // Set for the whole process, since the gpg and git processes started below inherit it. That is
    // why it must be put back even when an ASSERT leaves the test early.
    qputenv("GNUPGHOME", gnupgHome.path().toLocal8Bit());
    struct Restore {
        QByteArray previous;
        QString home;
        ~Restore()
        {
            // Runs before the variable is restored, so gpgconf stops the agent of the throw-away
            // home and not the one of the user. Restore is declared after gnupgHome and so is
            // destroyed first, while the directory object still exists.
            QProcess::execute(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("all")});
            // qgetenv gives an empty array for a variable that is not set, so that case is unset
            // again.
            if (previous.isEmpty())
                qunsetenv("GNUPGHOME");
            else
                qputenv("GNUPGHOME", previous);
        }
    } restore{previous, gnupgHome.path()};
    // Batch mode and loopback pinentry keep gpg from opening a dialog, which would block the test
    // run.
    ASSERT_EQ(QProcess::execute(QStringLiteral("gpg"),
                                {QStringLiteral("--batch"), QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
                                 QStringLiteral("--passphrase"), QString(), QStringLiteral("--quick-gen-key"),
                                 QStringLiteral("Test Author <author@example.com>"), QStringLiteral("ed25519"),
                                 QStringLiteral("sign"), QStringLiteral("never")}),
              0);
    // Git hands this address to gpg, which finds the new key by the address in its user ID.
    repository.git({QStringLiteral("config"), QStringLiteral("user.signingkey"), QStringLiteral("author@example.com")});

    stage(QStringLiteral("b.txt"), "b\n");
    composer->subject = QStringLiteral("Signed");
    composer->isGPGSign = true;
    EXPECT_TRUE(submit().succeeded()) << state->lastError->value_or(QString()).toStdString();
    const QString signature = repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%G?")});
    // For %G? git prints G for a good signature and U for a good one whose validity is unknown.
    // Either proves that the commit was signed with a working key.
    EXPECT_TRUE(signature == QLatin1String("G") || signature == QLatin1String("U")) << signature.toStdString();
}

TEST_F(CommitComposer, DerivedValuesFollowTheStatusAndTheFields)
{
    EXPECT_EQ(composer->branchTitle(), QString()) << "nothing is known before the first status";
    EXPECT_FALSE(composer->hasStagedChanges());
    EXPECT_FALSE(composer->hasUnstagedChanges());
    composer->subject = QStringLiteral("Subject");
    EXPECT_FALSE(composer->canCommit()) << "no status, nothing staged";

    RepositoryStatusSnapshot status;
    status.branchName = QStringLiteral("feature/a-long-name");
    status.upstreamName = QStringLiteral("origin/feature/a-long-name");
    WorkingTreeEntry staged;
    staged.path = QStringLiteral("s");
    staged.indexStatus = FileStatusCode::modified;
    status.entries = {staged};
    // The snapshot is put straight into the session without git, which allows exact entries. The
    // local copy is changed further down and has to be assigned again to count.
    state->session().status = status;
    EXPECT_EQ(composer->branchTitle(), QStringLiteral("feature/a-long-name > origin/feature/a-long-name"));
    EXPECT_TRUE(composer->hasStagedChanges());
    EXPECT_FALSE(composer->hasUnstagedChanges());
    EXPECT_TRUE(composer->canCommit());
    composer->subject = QStringLiteral(" \n ");
    // The two checks read the subject differently: committing looks at the trimmed text, expansion
    // at the raw text.
    EXPECT_FALSE(composer->canCommit()) << "a subject of spaces is none";
    EXPECT_TRUE(composer->isExpanded()) << "but it is typed text";

    WorkingTreeEntry conflicted;
    conflicted.path = QStringLiteral("c");
    conflicted.indexStatus = FileStatusCode::modified;
    // The index status is modified just as in the entry above, so the conflict flag alone moves
    // this entry from staged to unstaged.
    conflicted.isConflicted = true;
    status.branchName = std::nullopt;
    status.upstreamName = std::nullopt;
    status.entries = {conflicted};
    state->session().status = status;
    EXPECT_EQ(composer->branchTitle(), QStringLiteral("DETACHED"));
    EXPECT_FALSE(composer->hasStagedChanges()) << "a conflicted entry is not staged";
    EXPECT_TRUE(composer->hasUnstagedChanges());
}

TEST_F(CommitComposer, ExpansionIsReportedOnEveryChange)
{
    // Seven writes give five signals. The space opens the composer; focus then changes nothing,
    // and clearing the text changes nothing while focus holds it open. Losing focus closes it,
    // pinning opens it, unpinning closes it, and amending opens it again.
    QSignalSpy spy(composer.get(), &CommitComposerState::expandedChanged);
    EXPECT_FALSE(composer->isExpanded());
    composer->subject = QStringLiteral(" ");
    composer->focusedField = ComposerField::body;
    composer->subject = QString();
    composer->focusedField = std::nullopt;
    composer->isPinnedOpen = true;
    composer->isPinnedOpen = false;
    composer->isAmend = true;
    ASSERT_EQ(spy.size(), 5);
    const QList<bool> reported{spy[0][0].toBool(), spy[1][0].toBool(), spy[2][0].toBool(), spy[3][0].toBool(),
                               spy[4][0].toBool()};
    EXPECT_EQ(reported, (QList<bool>{true, false, true, false, true}));
}

TEST_F(CommitComposer, AnotherRepositoryClearsTextAndOptions)
{
    composer->subject = QStringLiteral("s");
    composer->bodyText = QStringLiteral("b");
    // Pointers, so that the assignment reaches the composer's own options and not copies of them.
    for (Tracked<bool> *option : {&composer->isAmend, &composer->isSignOff, &composer->isGPGSign, &composer->isSkipHooks,
                                  &composer->isPinnedOpen})
        *option = true;
    composer->focusedField = ComposerField::subject;
    composer->showOptionsPopover = true;

    test::TestRepository other = test::TestRepository::init();
    other.commitFile(QStringLiteral("x"), "x\n", QStringLiteral("x"));
    // Opening a different path is what triggers the reset; the checks follow directly, without a
    // wait.
    test::showRepository(*state, other.path());
    EXPECT_TRUE(composer->subject->isEmpty());
    EXPECT_TRUE(composer->bodyText->isEmpty());
    EXPECT_FALSE(composer->isAmend || composer->isSignOff || composer->isGPGSign || composer->isSkipHooks
                 || composer->isPinnedOpen);
    EXPECT_FALSE(composer->focusedField->has_value());
    EXPECT_TRUE(composer->showOptionsPopover) << "popovers are left alone";

    // The same repository opened again is no change.
    composer->subject = QStringLiteral("kept");
    test::showRepository(*state, other.path());
    EXPECT_EQ(composer->subject.get(), QStringLiteral("kept"));
}

TEST_F(CommitComposer, TemplatesAndTheAIMessageFillSubjectAndBody)
{
    composer->isSignOff = true;
    // The first line becomes the subject with its trailing space, ready for more typing. The blank
    // lines after it are dropped, while the one inside the body stays.
    composer->applyTemplate({QUuid::createUuid(), QStringLiteral("Feature"),
                             QStringLiteral("feat: \n\n\nWhat changed\n\nWhy"), false});
    EXPECT_EQ(composer->subject.get(), QStringLiteral("feat: "));
    EXPECT_EQ(composer->bodyText.get(), QStringLiteral("What changed\n\nWhy"));
    EXPECT_TRUE(composer->isSignOff);

    // With AI support off the button opens the settings and asks nothing.
    int settingsShown = 0;
    bool done = false;
    composer->generateAIMessage([&] { ++settingsShown; }, [&] { done = true; });
    // Read without waiting, so with AI support off the completion must run before the call
    // returns.
    EXPECT_TRUE(done);
    EXPECT_EQ(settingsShown, 1);
    EXPECT_FALSE(composer->isGeneratingAI);

    const test::TemporaryDirectory tools(QStringLiteral("ai-tools"));
    // Stands in for the AI tool and prints blank lines around its answer, which must not end up in
    // the subject.
    test::writeFakeExecutable(tools.path(), QStringLiteral("claude"), "printf '\\n\\nfix: one line\\n\\n'");
    state->updatePreferences([&](AppPreferences &preferences) {
        preferences.enableAIAgent = true;
        // The fake tool's directory comes first, so it is found ahead of an installed one; the
        // system directories stay for the other commands.
        preferences.customEnvironmentVariables = {
            {QUuid::createUuid(), QStringLiteral("PATH"), tools.path() + QStringLiteral(":/usr/bin:/bin")}};
    });
    stage(QStringLiteral("b.txt"), "b\n");
    done = false;
    composer->generateAIMessage([&] { ++settingsShown; }, [&] { done = true; });
    // The flag is already set when the call returns, and the result arrives later through the
    // event loop.
    EXPECT_TRUE(composer->isGeneratingAI);
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_FALSE(composer->isGeneratingAI);
    EXPECT_EQ(composer->subject.get(), QStringLiteral("fix: one line"));
    // The template's body is gone: the answer replaces both fields, even when it has one line
    // only.
    EXPECT_TRUE(composer->bodyText->isEmpty());

    // A failure keeps the text and goes to the status bar.
    repository.git({QStringLiteral("reset"), QStringLiteral("--quiet")});
    int statusBarCalls = 0;
    // Counting starts here, so status bar changes from the steps above are left out and exactly
    // one is expected.
    test::countStatusBarChanges(*state, statusBarCalls);
    done = false;
    composer->generateAIMessage({}, [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_EQ(state->lastError.get(), QStringLiteral("Stage at least one file before generating a commit message."));
    EXPECT_EQ(statusBarCalls, 1);
    EXPECT_EQ(composer->subject.get(), QStringLiteral("fix: one line"));
}

TEST_F(CommitComposer, StageAllThenUnstageAll)
{
    repository.writeFile(QStringLiteral("a.txt"), "changed\n");
    repository.writeFile(QStringLiteral("new.txt"), "new\n");
    refresh();
    ASSERT_TRUE(composer->hasUnstagedChanges());
    // Empty until the callback has run, which is what the waits look for.
    std::optional<ActionOutcome> outcome;
    composer->stageOrUnstageAll([&](const ActionOutcome &o) { outcome = o; });
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Stage All succeeded"));
    // Checked with no refresh by the test, so the action itself must have updated the status
    // before it reported its outcome.
    EXPECT_FALSE(composer->hasUnstagedChanges());
    EXPECT_TRUE(composer->hasStagedChanges());

    // Without this the next wait would end at once on the outcome of the first action. The same
    // call now unstages, because no unstaged changes are left.
    outcome.reset();
    composer->stageOrUnstageAll([&](const ActionOutcome &o) { outcome = o; });
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Unstage All succeeded"));
    EXPECT_FALSE(composer->hasStagedChanges());
}

TEST_F(CommitComposer, IdentityButtonAndProfiles)
{
    int identitySettings = 0;
    // The callback counts how often the settings would open: once here, and not again when a
    // profile exists and the popover opens in their place.
    composer->pressIdentityButton([&] { ++identitySettings; });
    EXPECT_EQ(identitySettings, 1) << "without profiles the settings open";
    EXPECT_FALSE(composer->showProfilePopover);

    const UserProfile work{QUuid::createUuid(), QStringLiteral("Work Person"), QStringLiteral("work@example.com"), {}};
    state->updatePreferences([&](AppPreferences &preferences) { preferences.userProfiles = {work}; });
    composer->pressIdentityButton([&] { ++identitySettings; });
    EXPECT_TRUE(composer->showProfilePopover);
    EXPECT_EQ(identitySettings, 1);

    std::optional<ActionOutcome> outcome;
    composer->switchToProfile(work, [&](const ActionOutcome &o) { outcome = o; });
    // The popover closes as soon as a profile is picked, before git has finished.
    EXPECT_FALSE(composer->showProfilePopover);
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    // Reading with --local shows that the address was written to this repository's own
    // configuration and not to the user's global one.
    EXPECT_EQ(repository.gitText({QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("user.email")}),
              QStringLiteral("work@example.com"));
    EXPECT_TRUE(composer->isCurrentProfile(work));
    UserProfile otherCase = work;
    otherCase.name = QStringLiteral("work person");
    // The address is unchanged, so the difference in the name alone must be enough to tell the
    // profiles apart.
    EXPECT_FALSE(composer->isCurrentProfile(otherCase)) << "letter case counts";
}

} // namespace
} // namespace brindlemoor
