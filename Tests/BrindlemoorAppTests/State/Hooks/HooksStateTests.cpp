// The hooks state on a real repository's hooks folder: the inventory with the selection it keeps or
// picks and the text it loads while the section is shown, a reload while editing, the writes with
// their status texts and reloads, their failures, and late inventories and texts that publish nothing.

#include "State/StateTestSupport.h"
#include "State/Hooks/HooksState.h"
#include "State/Session/SessionState.h"

#include "Git/GitRunner.h"
#include "Safety/GitHooksService.h"

#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace brindlemoor {
namespace {

using test::eventually;
using test::TestRepository;

// Runs the hooks state inside a started AppState that shows a fresh repository with one commit and
// an empty hooks folder. The tests put hook files straight on disk, ask for a reload or a
// selection, wait for its callback, and then read the published inventory, selection and text.
// Entries are looked up by name in the latest inventory, so a file just written can be picked only
// after a reload. The write tests check what a success or a refusal leaves behind. The last test
// holds an older load inside git while a newer one overtakes it.
struct HooksFixture {
    HooksFixture()
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        // git may fill a new repository's hooks folder with its own samples. Emptying it before
        // the state shows the repository leaves in each inventory just what the test wrote.
        QDir(hooksDir()).removeRecursively();
        QDir().mkpath(hooksDir());
        test::showRepository(*state, repository.path());
    }

    [[nodiscard]] HooksState &hooks() const { return state->hooks(); }
    [[nodiscard]] QString hooksDir() const { return repository.gitDir() + QStringLiteral("/hooks"); }
    void write(const QString &name, const QByteArray &content, unsigned mode = 0755) const
    {
        test::writeHook(hooksDir(), name, content, mode);
    }
    [[nodiscard]] QByteArray read(const QString &name) const { return test::readHook(hooksDir(), name); }
    [[nodiscard]] bool reloaded(const std::optional<QString> &path = std::nullopt) const
    {
        // The wait hangs on the callback given to refreshHooks, so the values can be checked as
        // soon as this answers true. A path also moves the selection to the hook at that path;
        // without one the selection is kept or picked.
        return test::finishes([&](std::function<void()> done) { hooks().refreshHooks(path, done); });
    }
    [[nodiscard]] bool selected(const QString &name) const
    {
        // An unknown name is reported by entry(), and the selection then goes on with an empty
        // entry.
        return test::finishes([&](std::function<void()> done) { hooks().selectHook(entry(name), done); });
    }
    // The entry of the latest inventory with that name.
    [[nodiscard]] GitHookEntry entry(const QString &name) const
    {
        // The state's own inventory comes first. The set-aside copy serves only while the state
        // has none, so that a test can still hand over a real entry after clearing the snapshot.
        if (const auto &snapshot = hooks().hooksSnapshot.get() ? hooks().hooksSnapshot.get() : forgotten) {
            for (const GitHookEntry &candidate : snapshot->entries) {
                if (candidate.name == name)
                    return candidate;
            }
        }
        // This failure does not stop the test: the caller carries on with a default entry, so
        // later checks may fail as well.
        ADD_FAILURE() << "no hook " << name.toStdString();
        return {};
    }
    [[nodiscard]] QString selectedName() const
    {
        // No selection reads as an empty name, so a comparison fails cleanly instead of reading an
        // empty optional.
        return hooks().selectedHook.get() ? hooks().selectedHook->value().name : QString();
    }
    [[nodiscard]] QString shownText() const
    {
        // A missing text and an empty one look the same here. Where the difference matters, the
        // tests ask selectedHookContent itself.
        return hooks().selectedHookContent.get() ? hooks().selectedHookContent->value().text : QString();
    }
    void showHooksSection() const { state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::hooks); }

    // Members are built in this order and destroyed in the reverse one: the harness has to exist
    // before started() is called on it, and it outlives the state.
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    TestRepository repository = TestRepository::init();
    // An inventory taken from the state, whose entries the test still picks.
    std::optional<GitHooksSnapshot> forgotten;
    // Kept in the fixture so that the second repository outlives the step that opens it.
    std::optional<TestRepository> other;
};

TEST(HooksState, TheInventoryKeepsOrPicksTheSelectionAndLoadsItsTextOnlyWhenShown)
{
    HooksFixture f;
    // The first refresh of a repository reads its inventory, however empty.
    ASSERT_TRUE(test::refreshes(*f.state));
    // An inventory that was read and found empty has a value; one that was never read has none.
    // Waiting for the value tells the two apart.
    ASSERT_TRUE(eventually([&] { return f.hooks().hooksSnapshot.get().has_value(); }));
    EXPECT_TRUE(f.hooks().hooksSnapshot->value().entries.isEmpty());
    EXPECT_FALSE(f.hooks().selectedHook.get());
    EXPECT_FALSE(f.hooks().selectedHookContent.get());

    f.write(QStringLiteral("pre-push.sample"), "#!/bin/sh\necho sample\n");
    // By name post-merge comes before pre-commit, but mode 0644 leaves it inactive. Landing on
    // pre-commit below therefore shows that the executable bit counts.
    f.write(QStringLiteral("post-merge"), "#!/bin/sh\necho inactive\n", 0644);
    f.write(QStringLiteral("pre-commit"), "#!/bin/sh\necho active\n");
    // Out of the section the first active hook is chosen, without its text.
    ASSERT_TRUE(f.reloaded());
    EXPECT_EQ(f.selectedName(), QStringLiteral("pre-commit"));
    EXPECT_FALSE(f.hooks().selectedHookContent.get());

    f.showHooksSection();
    ASSERT_TRUE(f.selected(QStringLiteral("post-merge")));
    EXPECT_EQ(f.shownText(), QStringLiteral("#!/bin/sh\necho inactive\n"));
    // A reload keeps the selection and reads its text again.
    f.write(QStringLiteral("post-merge"), "#!/bin/sh\necho changed\n", 0644);
    ASSERT_TRUE(f.reloaded());
    EXPECT_EQ(f.selectedName(), QStringLiteral("post-merge"));
    EXPECT_EQ(f.shownText(), QStringLiteral("#!/bin/sh\necho changed\n"));
    // The path is taken from the inventory already held. It outranks the kept selection, which is
    // still post-merge at this point.
    ASSERT_TRUE(f.reloaded(f.entry(QStringLiteral("pre-push.sample")).path));
    EXPECT_EQ(f.selectedName(), QStringLiteral("pre-push.sample"));
    EXPECT_EQ(f.shownText(), QStringLiteral("#!/bin/sh\necho sample\n"));

    // A text is read up to its limit and says it was cut.
    f.write(QStringLiteral("pre-rebase"), QByteArray(600'000, 'x'));
    ASSERT_TRUE(f.reloaded());
    ASSERT_TRUE(f.selected(QStringLiteral("pre-rebase")));
    ASSERT_TRUE(f.hooks().selectedHookContent.get());
    EXPECT_TRUE(f.hooks().selectedHookContent->value().isTruncated);
    // The content is all one-byte characters, so the length of the string equals the number of
    // bytes read, and 600,000 is enough to pass the limit.
    EXPECT_EQ(f.shownText().size(), HooksState::hookContentLimitBytes);
    EXPECT_EQ(f.hooks().selectedHookError.get(), std::nullopt);
}

TEST(HooksState, WhileEditingAReloadKeepsTheEditorsHookAndText)
{
    HooksFixture f;
    f.write(QStringLiteral("pre-commit"), "#!/bin/sh\necho one\n");
    f.write(QStringLiteral("post-merge"), "#!/bin/sh\necho other\n");
    f.showHooksSection();
    ASSERT_TRUE(f.reloaded());
    ASSERT_TRUE(f.selected(QStringLiteral("pre-commit")));
    // Set only after the selection has loaded its text, so "echo one" is what the editor holds
    // from here on.
    f.hooks().isEditingHook = true;

    // The file still there: its fresh entry is taken, its text is not read again.
    f.write(QStringLiteral("pre-commit"), "#!/bin/sh\necho two\n", 0644);
    ASSERT_TRUE(f.reloaded());
    ASSERT_TRUE(f.hooks().selectedHook.get());
    // The file was rewritten with mode 0644, so the lost executable bit proves that the entry
    // comes from the new inventory, while the text below is still the old one.
    EXPECT_FALSE(f.hooks().selectedHook->value().isExecutable);
    EXPECT_EQ(f.shownText(), QStringLiteral("#!/bin/sh\necho one\n"));

    // Gone from disk: the editor keeps its hook.
    const GitHookEntry edited = f.hooks().selectedHook->value();
    // The copy above is taken first, since it supplies the path to remove and is what the kept
    // selection is compared with.
    ASSERT_TRUE(QFile::remove(edited.path));
    ASSERT_TRUE(f.reloaded());
    EXPECT_EQ(f.hooks().selectedHook.get(), edited);
    EXPECT_EQ(f.shownText(), QStringLiteral("#!/bin/sh\necho one\n"));

    // A path asked for moves the selection all the same.
    ASSERT_TRUE(f.reloaded(f.entry(QStringLiteral("post-merge")).path));
    // isEditingHook is still true here, so an explicit path wins over the rule that protects the
    // editor.
    EXPECT_EQ(f.selectedName(), QStringLiteral("post-merge"));
}

TEST(HooksState, WritesSetTheirStatusTextsAndSelectWhatTheyChanged)
{
    HooksFixture f;
    f.write(QStringLiteral("pre-commit"), "#!/bin/sh\necho old\n", 0644);
    f.write(QStringLiteral("pre-push.sample"), "#!/bin/sh\necho push\n", 0644);
    f.showHooksSection();
    ASSERT_TRUE(f.reloaded());

    // One write and what it must leave behind. run has to pass done on or call it itself, or the
    // wait in the loop never ends well.
    struct Write {
        const char *name;
        std::function<void(HooksFixture &, std::function<void()> done)> run;
        const char *status;
        const char *selected;
        bool keepsEditing = false;
    };
    // The rows share one fixture and depend on their order: activating the sample makes the
    // pre-push that the last row deletes, and the post-merge selected after that deletion exists
    // only because of the create row.
    const QList<Write> writes{
        {"enable", [](HooksFixture &g, auto done) { g.hooks().setHookExecutable(g.entry("pre-commit"), true, done); },
         "Enabled hook 'pre-commit' (+x)", "pre-commit", true},
        {"disable", [](HooksFixture &g, auto done) { g.hooks().setHookExecutable(g.entry("pre-commit"), false, done); },
         "Disabled hook 'pre-commit' (-x)", "pre-commit", true},
        {"save",
         [](HooksFixture &g, auto done) {
             // The last text is what the editor loaded. It equals the file on disk, since the two
             // rows before changed only the mode, so the save goes through.
             g.hooks().saveHookContent(g.entry("pre-commit"), QStringLiteral("#!/bin/sh\necho new\n"),
                                       QStringLiteral("#!/bin/sh\necho old\n"), [done](const HookSaveOutcome &outcome) {
                                           EXPECT_EQ(outcome, HookSaveOutcome::saved());
                                           done();
                                       });
         },
         "Saved hook 'pre-commit'", "pre-commit"},
        {"create",
         [](HooksFixture &g, auto done) {
             // The blanks around the name must be dropped: the status and the selection both
             // expect plain "post-merge".
             g.hooks().createHook(QStringLiteral(" post-merge "), std::nullopt, true, [done](bool created) {
                 EXPECT_TRUE(created);
                 done();
             });
         },
         "Created hook 'post-merge'", "post-merge"},
        {"activate a sample",
         [](HooksFixture &g, auto done) { g.hooks().activateSampleHook(g.entry("pre-push.sample"), done); },
         "Activated hook 'pre-push' from sample", "pre-push"},
        // Nothing to look for: the first active hook is chosen.
        {"delete", [](HooksFixture &g, auto done) { g.hooks().deleteHook(g.entry("pre-push"), done); },
         "Deleted hook 'pre-push'", "post-merge"},
    };
    for (const Write &w : writes) {
        SCOPED_TRACE(w.name);
        // A leftover error is planted before each write, so the check below shows that a success
        // clears it.
        f.state->lastError = QStringLiteral("an earlier failure");
        // Set again for each row, because the rows that close the editor would otherwise leave it
        // closed for the next one.
        f.hooks().isEditingHook = true;
        ASSERT_TRUE(test::finishes([&](std::function<void()> done) { w.run(f, done); }));
        EXPECT_EQ(f.state->statusMessage.get(), QString::fromUtf8(w.status));
        EXPECT_EQ(f.state->lastError.get(), std::nullopt);
        EXPECT_EQ(f.selectedName(), QString::fromUtf8(w.selected));
        // Only the executable bit leaves the editor open.
        EXPECT_EQ(f.hooks().isEditingHook.get(), w.keepsEditing);
    }
    EXPECT_EQ(f.read(QStringLiteral("pre-commit")), "#!/bin/sh\necho new\n");
    // pre-push held the sample's text after its activation, so an empty read means that the file
    // is gone.
    EXPECT_EQ(f.read(QStringLiteral("pre-push")), QByteArray());
    EXPECT_TRUE(f.entry(QStringLiteral("post-merge")).isExecutable);
}

TEST(HooksState, AFailedWriteReportsItsErrorAndAChangedFileOnlyRefusesTheSave)
{
    HooksFixture f;
    f.write(QStringLiteral("pre-commit"), "#!/bin/sh\necho disk\n");
    f.showHooksSection();
    ASSERT_TRUE(f.reloaded());
    f.hooks().isEditingHook = true;
    // Kept to show that neither the failed create nor the refused save touches the status text.
    const QString status = f.state->statusMessage;

    // Optional, so that an answer of false differs from a callback that was never called.
    std::optional<bool> created;
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) {
        f.hooks().createHook(QStringLiteral("pre-commit"), std::nullopt, true, [&, done](bool answer) {
            created = answer;
            done();
        });
    }));
    EXPECT_EQ(created, false);
    EXPECT_EQ(f.state->lastError.get(),
              QStringLiteral("A hook named 'pre-commit' already exists in the active hooks directory."));
    EXPECT_EQ(f.state->statusMessage.get(), status);
    EXPECT_TRUE(f.hooks().isEditingHook.get());

    // Clears the error of the failed create; otherwise the check after the save could not tell
    // whether the save had reported one.
    f.state->lastError = std::nullopt;
    std::optional<HookSaveOutcome> saved;
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) {
        // The text said to be loaded differs from the "echo disk" in the file, so the save is
        // refused and the disk content must survive.
        f.hooks().saveHookContent(f.entry(QStringLiteral("pre-commit")), QStringLiteral("mine"),
                                  QStringLiteral("what the editor loaded"), [&, done](const HookSaveOutcome &outcome) {
                                      saved = outcome;
                                      done();
                                  });
    }));
    EXPECT_EQ(saved, HookSaveOutcome::modifiedExternally());
    EXPECT_EQ(f.state->lastError.get(), std::nullopt);
    EXPECT_EQ(f.state->statusMessage.get(), status);
    EXPECT_TRUE(f.hooks().isEditingHook.get());
    EXPECT_EQ(f.read(QStringLiteral("pre-commit")), "#!/bin/sh\necho disk\n");

    // Without a repository only the save says so.
    f.state->session().activeService = nullptr;
    // Without the resets, created would still hold false from the first attempt and pass the check
    // below without a new answer.
    saved.reset();
    created.reset();
    // No waiting here: with no active service both callbacks must have run by the time the calls
    // return.
    f.hooks().saveHookContent(f.entry(QStringLiteral("pre-commit")), QStringLiteral("x"), std::nullopt,
                              [&](const HookSaveOutcome &outcome) { saved = outcome; });
    f.hooks().createHook(QStringLiteral("post-merge"), std::nullopt, true, [&](bool answer) { created = answer; });
    EXPECT_EQ(saved, HookSaveOutcome::failed(QStringLiteral("No active repository.")));
    EXPECT_EQ(created, false);
    EXPECT_EQ(f.state->lastError.get(), std::nullopt);
}

TEST(HooksState, LateInventoriesAndTextsPublishNothing)
{
    // A race in three steps: older is started and held inside git, newer runs over it, and shown
    // tells whether the newer result is the one on display.
    struct Late {
        const char *name;
        // Texts are read with the hooks folder unknown, so that git is asked for it.
        bool textLoad;
        std::function<void(HooksFixture &, std::function<void()> done)> older;
        std::function<void(HooksFixture &)> newer;
        std::function<bool(HooksFixture &)> shown;
    };
    const QList<Late> cases{
        {"two reloads", false, [](HooksFixture &f, auto done) { f.hooks().refreshHooks(std::nullopt, done); },
         [](HooksFixture &f) {
             // With the two hooks every case starts with, this third file makes the count of 3
             // that marks the newer inventory.
             f.write(QStringLiteral("post-merge"), "#!/bin/sh\n");
             ASSERT_TRUE(f.reloaded());
         },
         [](HooksFixture &f) { return f.hooks().hooksSnapshot->value().entries.size() == 3; }},
        {"hook A, then hook B", true, [](HooksFixture &f, auto done) { f.hooks().selectHook(f.entry("pre-commit"), done); },
         [](HooksFixture &f) { ASSERT_TRUE(f.selected(QStringLiteral("pre-push"))); },
         [](HooksFixture &f) { return f.shownText() == QStringLiteral("#!/bin/sh\necho push\n"); }},
        {"hook A, then no hook", true, [](HooksFixture &f, auto done) { f.hooks().selectHook(f.entry("pre-commit"), done); },
         [](HooksFixture &f) { f.hooks().selectHook(std::nullopt); },
         [](HooksFixture &f) { return !f.hooks().selectedHook.get() && !f.hooks().selectedHookContent.get(); }},
        {"a reload, then another repository", false,
         [](HooksFixture &f, auto done) { f.hooks().refreshHooks(std::nullopt, done); },
         [](HooksFixture &f) {
             TestRepository &other = f.other.emplace(TestRepository::init());
             other.commitFile(QStringLiteral("o.txt"), "o\n", QStringLiteral("other"));
             ASSERT_TRUE(test::finishes(
                 [&](std::function<void()> done) { f.state->session().openRepository(other.path(), false, done); }));
         },
         [](HooksFixture &f) {
             // A folder outside the first repository's path can only come from the inventory of
             // the newly opened one.
             const auto &snapshot = f.hooks().hooksSnapshot.get();
             return snapshot && !snapshot->activeHooksDir.startsWith(f.repository.path());
         }},
    };
    for (const Late &c : cases) {
        SCOPED_TRACE(c.name);
        HooksFixture f;
        f.write(QStringLiteral("pre-commit"), "#!/bin/sh\necho commit\n");
        f.write(QStringLiteral("pre-push"), "#!/bin/sh\necho push\n");
        f.showHooksSection();
        ASSERT_TRUE(f.reloaded());
        if (c.textLoad) {
            // Copied before the state's inventory is cleared, because entry() still has to find
            // the hooks by name for the selections that follow.
            f.forgotten = f.hooks().hooksSnapshot.get();
            f.hooks().hooksSnapshot = std::nullopt;
        }
        test::TemporaryDirectory folder(QStringLiteral("git"));
        // Swapped in only after the reload above has ended, so that the setup itself does not get
        // caught in the hanging call.
        f.state->runner()->updateRuntimeConfiguration(
            test::writeGitThatHangs(folder, R"(*" rev-parse --git-path hooks "*)", "-"), std::nullopt, {});
        bool olderEnded = false;
        c.older(f, [&] { olderEnded = true; });
        // Waiting for the child's id makes sure that the older load is really inside git before
        // the newer step starts. Otherwise the two might never overlap.
        const qint64 child = test::hungGitChild(folder);
        ASSERT_GT(child, 0);

        // A failed ASSERT inside the step leaves only that lambda, so the checks below run even
        // then.
        c.newer(f);
        // The older load's callback must still come, although it publishes nothing: a caller
        // waiting on it would otherwise wait forever.
        ASSERT_TRUE(eventually([&] { return olderEnded && c.shown(f); }));
        EXPECT_TRUE(eventually([&] { return test::processIsGone(child); })) << "the older load's git has ended";
        // Being overtaken is not a failure, so the ended git process must not surface as an error
        // on the hook or in the window.
        EXPECT_EQ(f.hooks().selectedHookError.get(), std::nullopt);
        EXPECT_EQ(f.state->lastError.get(), std::nullopt);
    }
}

} // namespace
} // namespace brindlemoor
