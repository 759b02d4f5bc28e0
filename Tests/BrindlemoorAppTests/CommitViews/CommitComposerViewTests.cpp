// The composer on screen: the header's branch title, what the collapsed and the expanded composer
// show, the toolbar's aids and their conditions, the identity row and the commit bar following the
// state, keyboard commits, and the composer rendered collapsed and expanded in light and dark.

#include "CommitViews/CommitComposerView.h"
#include "State/Session/SessionState.h"
#include "CommitViews/ComposerControls.h"
#include "Theme/SharedWidgets.h"

#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Gives each test a fresh state with a composer view on top. Tests act from either side, by
// changing the state or by using the widgets, then call settle() where a render is due and look at
// the other side.
class ComposerView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored before the state is made, so it starts out with one template. The template's
        // first line is meant for the subject and the text after the blank line for the body;
        // ToolbarAidsFollowThePreferences counts on both.
        harness.storePreferences([](AppPreferences &preferences) {
            preferences.commitTemplates = {{QUuid::createUuid(), QStringLiteral("Fix & Feature"),
                                            QStringLiteral("fix: \n\nWhat and why"), false}};
        });
        state = harness.make();
        view = std::make_unique<CommitComposerView>(*state, harness.confirmer);
        view->resize(420, CommitComposerView::expandedHeight);
    }
    // Looks through all descendants and gives null unless both name and type match, so the tests
    // depend on the object names the view gives its widgets.
    template <class Widget>
    Widget *child(const char *name) const
    {
        return view->findChild<Widget *>(QString::fromLatin1(name));
    }
    // Renders are coalesced to the next turn of the event loop.
    void settle() const { QCoreApplication::processEvents(); }
    // The composer pinned open and on screen.
    void showPinnedOpen() const
    {
        // Pinning keeps the composer open without text or focus, so a test can reach the toolbar,
        // the identity row and the commit bar without typing first.
        view->composer().isPinnedOpen = true;
        view->show();
        settle();
    }
    // Keyboard focus moves only inside an active window.
    void showActive() const
    {
        // A failed ASSERT leaves just this method: the calling test is marked as failed but runs
        // on.
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
    }
    // Replaces the whole snapshot: whatever is not passed here goes back to its default, including
    // what an earlier call had set.
    void setStatus(std::optional<QString> branch, std::optional<QString> upstream, QList<WorkingTreeEntry> entries)
    {
        RepositoryStatusSnapshot status;
        status.branchName = std::move(branch);
        status.upstreamName = std::move(upstream);
        status.entries = std::move(entries);
        state->session().status = status;
        settle();
    }
    // The path is the same for all entries; the tests here depend on the status codes and the
    // untracked flag alone.
    static WorkingTreeEntry entry(FileStatusCode index, FileStatusCode worktree, bool untracked = false)
    {
        WorkingTreeEntry e;
        e.path = QStringLiteral("file");
        e.indexStatus = index;
        e.worktreeStatus = worktree;
        e.isUntracked = untracked;
        return e;
    }

    // Destroyed in reverse order: the view goes first, as it was built on references to the state
    // and to the harness's confirmer.
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    std::unique_ptr<CommitComposerView> view;
};

TEST_F(ComposerView, HeaderTitle)
{
    auto *title = child<ElidedLabel>("branchTitle");
    EXPECT_TRUE(title->text().isEmpty()) << "no status yet: no branch at all";
    // A status without a branch name is not the same as no status: the first reads as detached,
    // the second leaves the title empty.
    setStatus(std::nullopt, std::nullopt, {});
    EXPECT_EQ(title->text(), QStringLiteral("DETACHED"));
    // 8 + 60 = 68 characters. With the upstream the title comes to 68 + 10 + 68 = 146, far too
    // wide for a view of 420 pixels.
    const QString branch = QStringLiteral("feature/") + QString(60, QLatin1Char('x'));
    setStatus(branch, QStringLiteral("origin/") + branch, {});
    EXPECT_EQ(title->text(), branch + QStringLiteral(" > origin/") + branch);
    view->show();
    settle();
    // text() keeps the full title, while shownText() is what fits the label, so the view has to be
    // on screen at its real width first.
    const QString shown = title->shownText();
    // U+2026 is the ellipsis. Both ends must survive, since the start tells the branch and the end
    // tells the upstream.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("feature/")) && shown.endsWith(QStringLiteral("xxx")) && shown.contains(QChar(0x2026)))
        << "shortened in the middle: " << shown.toStdString();
}

TEST_F(ComposerView, ExpandsForTextFocusAndPin)
{
    // An active window is needed here, as the test follows real keyboard focus.
    showActive();
    auto *body = child<QPlainTextEdit>("body");
    auto *subject = child<QLineEdit>("subject");
    EXPECT_FALSE(body->isVisibleTo(view.get()));
    // Collapsed, the view asks for its fixed height unless the layout needs more, which depends on
    // the fonts.
    EXPECT_EQ(view->preferredHeight(), std::max(CommitComposerView::collapsedHeight, view->layout()->minimumSize().height()));

    // From widget to state: focusing the field must set focusedField, which in turn expands the
    // composer.
    subject->setFocus();
    settle();
    EXPECT_EQ(view->composer().focusedField.get(), ComposerField::subject);
    EXPECT_TRUE(body->isVisibleTo(view.get())) << "clicking into the subject expands the composer";
    QTest::keyClick(subject, Qt::Key_Space);
    settle();
    EXPECT_EQ(view->composer().subject.get(), QStringLiteral(" "));
    // With the space gone, both fields are empty again and focus alone holds the composer open.
    QTest::keyClick(subject, Qt::Key_Backspace);
    settle();
    EXPECT_TRUE(body->isVisibleTo(view.get())) << "the subject field still has focus";

    // Pinned, it stays open with both fields empty and unfocused.
    view->composer().isPinnedOpen = true;
    // From state to widget this time: clearing the field in the state must take the focus off the
    // line edit.
    view->composer().focusedField = std::nullopt;
    settle();
    EXPECT_TRUE(body->isVisibleTo(view.get()));
    EXPECT_FALSE(subject->hasFocus()) << "the state let go of the focus";
    // Text, focus and pin are now all gone, so the composer has no reason left to stay open.
    view->composer().isPinnedOpen = false;
    settle();
    EXPECT_FALSE(body->isVisibleTo(view.get()));

    // The placeholder goes with the first character, a space included.
    view->composer().isPinnedOpen = true;
    settle();
    EXPECT_EQ(body->placeholderText(), QStringLiteral("Detailed description"));
    body->setFocus();
    QTest::keyClick(body, Qt::Key_Space);
    // Read without settle(): typing reaches the state at once, and just the render waits for the
    // event loop.
    EXPECT_EQ(view->composer().bodyText.get(), QStringLiteral(" "));
}

TEST_F(ComposerView, OptionsFromTheToolbarAndThePopoverAreTheSame)
{
    showPinnedOpen();
    auto *gpg = child<QToolButton>("gpgToggle");
    auto *skip = child<QToolButton>("skipHooksToggle");
    // Icons can't be compared directly, so the glyph is compared as pixels, taken before any
    // option is on.
    const QImage idle = child<QToolButton>("commitOptions")->icon().pixmap(14, 14).toImage();
    gpg->click();
    settle();
    EXPECT_TRUE(view->composer().isGPGSign);
    EXPECT_EQ(gpg->text(), QStringLiteral("GPG"));
    EXPECT_NE(child<QToolButton>("commitOptions")->icon().pixmap(14, 14).toImage(), idle) << "the options glyph turns accent";

    child<QToolButton>("commitOptions")->click();
    settle();
    ASSERT_TRUE(view->composer().showOptionsPopover);
    // The popover's boxes are found by their visible text, so a change of wording there has to be
    // made here too.
    const auto boxes = view->findChildren<QCheckBox *>();
    QCheckBox *popoverSkip = nullptr;
    QCheckBox *popoverGPG = nullptr;
    for (QCheckBox *box : boxes) {
        if (box->text() == QLatin1String("Skip Pre-Commit Hooks (--no-verify)"))
            popoverSkip = box;
        if (box->text() == QLatin1String("GPG Sign Commit (-S)"))
            popoverGPG = box;
    }
    ASSERT_TRUE(popoverSkip && popoverGPG);
    // Set through the toolbar, read in the popover; the hooks option below goes the other way.
    // Both controls must follow the same state.
    EXPECT_TRUE(popoverGPG->isChecked());
    popoverSkip->click();
    settle();
    EXPECT_TRUE(view->composer().isSkipHooks);
    EXPECT_EQ(skip->text(), QStringLiteral("No Hooks"));
    // The key goes to a box inside the popover, where a user's key press would arrive, and the
    // flag must follow the closing.
    QTest::keyClick(popoverSkip, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view->composer().showOptionsPopover) << "closing the popover clears its flag";
}

TEST_F(ComposerView, ToolbarAidsFollowThePreferences)
{
    showPinnedOpen();
    auto *templates = child<QToolButton>("templates");
    auto *ai = child<QToolButton>("aiMessage");
    EXPECT_TRUE(templates->isVisible());
    EXPECT_TRUE(ai->isVisible()) << "the set-up button shows while AI support is off";
    EXPECT_EQ(ai->toolTip(), QStringLiteral("Configure AI Commit Generation in Settings → AI"));
    ASSERT_EQ(templates->menu()->actions().size(), 1);
    // A single "&" in a menu text marks a shortcut letter, so the name "Fix & Feature" has to be
    // doubled to show one.
    EXPECT_EQ(templates->menu()->actions().first()->text(), QStringLiteral("Fix && Feature"));
    templates->menu()->actions().first()->trigger();
    // The space after the colon is kept, ready for typing, while the blank line between subject
    // and body is dropped.
    EXPECT_EQ(view->composer().subject.get(), QStringLiteral("fix: "));
    EXPECT_EQ(view->composer().bodyText.get(), QStringLiteral("What and why"));

    int settingsShown = 0;
    // While AI support is off, the button asks for the settings instead of generating a message.
    QObject::connect(view.get(), &CommitComposerView::settingsRequested, [&] { ++settingsShown; });
    ai->click();
    EXPECT_EQ(settingsShown, 1);

    state->updatePreferences([](AppPreferences &preferences) {
        preferences.commitTemplates.clear();
        preferences.enableAIAgent = true;
        preferences.aiAgentProvider = AIAgentProvider::geminiCLI;
        // The subject is still "fix: " from the template, 5 characters, so a limit of 4 makes the
        // counter appear with "5/4".
        preferences.subjectCharLimit = 4;
    });
    settle();
    EXPECT_FALSE(templates->isVisible()) << "no templates, no menu";
    EXPECT_EQ(ai->toolTip(), QStringLiteral("Generate Commit Message with Gemini CLI"));
    auto *counter = child<ElidedLabel>("subjectCounter");
    EXPECT_TRUE(counter->isVisible());
    EXPECT_EQ(counter->text(), QStringLiteral("5/4"));

    // Lines of 5, 64 and 6 characters: the gauge must name the second, the longest. The third
    // starts with "#" and sets off the comment warning.
    view->composer().bodyText = QStringLiteral("short\n") + QString(64, QLatin1Char('w')) + QStringLiteral("\n# note");
    state->updatePreferences([](AppPreferences &preferences) {
        preferences.warnIfMessageContainsComments = true;
        // Turning the agent off alone would bring the set-up button back, as at the start of the
        // test; with this off too, the button goes away.
        preferences.showAISetupButtonInCommitView = false;
        preferences.enableAIAgent = false;
    });
    settle();
    EXPECT_FALSE(ai->isVisible());
    EXPECT_EQ(child<ElidedLabel>("bodyGauge")->text(), QStringLiteral("L2 64/72"));
    EXPECT_EQ(child<QLabel>("commentWarning")->text(), QStringLiteral("Lines starting with # will be removed from the message."));
    EXPECT_TRUE(child<QLabel>("commentWarning")->isVisible());
}

TEST_F(ComposerView, IdentityRowAndCommitBar)
{
    showPinnedOpen();
    auto *identity = child<IdentityButton>("identity");
    EXPECT_EQ(identity->shownName(), QStringLiteral("No Git Name"));
    EXPECT_EQ(identity->shownEmail(), QStringLiteral("Configure identity…"));
    int identitySettings = 0;
    QObject::connect(view.get(), &CommitComposerView::identitySettingsRequested, [&] { ++identitySettings; });
    identity->click();
    EXPECT_EQ(identitySettings, 1) << "without profiles the button opens the identity settings";

    state->session().userIdentity = UserIdentity{QStringLiteral("Ada"), QStringLiteral("ada@example.com")};
    state->updatePreferences([](AppPreferences &preferences) {
        // The two profiles differ only in the letter case of the name, so a comparison that
        // ignored case would mark both as current.
        preferences.userProfiles = {{QUuid::createUuid(), QStringLiteral("Ada"), QStringLiteral("ada@example.com"), {}},
                                    {QUuid::createUuid(), QStringLiteral("ada"), QStringLiteral("ada@example.com"), {}}};
    });
    settle();
    identity->click();
    settle();
    ASSERT_TRUE(view->composer().showProfilePopover);
    const QList<ProfileRowButton *> profiles = view->findChildren<ProfileRowButton *>();
    // Must be fatal: the rows are indexed below, in the order the profiles were stored.
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_TRUE(profiles[0]->isCurrent());
    EXPECT_FALSE(profiles[1]->isCurrent()) << "the name's letter case counts";
    profiles[1]->click();
    settle();
    EXPECT_FALSE(view->composer().showProfilePopover) << "choosing a profile closes the list";
    // Still 1 from the first click: once there are profiles, the button opens the list and no
    // longer asks for the settings.
    EXPECT_EQ(identitySettings, 1);

    auto *stage = child<QPushButton>("stageAll");
    auto *commit = child<CommitActionButton>("commit");
    // No status has been set so far, so there is nothing to stage or commit.
    EXPECT_FALSE(stage->isEnabled());
    EXPECT_FALSE(commit->isEnabled());
    // A change in the index with a clean worktree: nothing is left to stage, so the button offers
    // the way back.
    setStatus(QStringLiteral("main"), std::nullopt, {entry(FileStatusCode::modified, FileStatusCode::unmodified)});
    EXPECT_EQ(stage->text(), QStringLiteral("Unstage All"));
    EXPECT_TRUE(stage->isEnabled());
    // One untracked file is enough to turn the button back to staging, even with another change
    // already staged.
    setStatus(QStringLiteral("main"), std::nullopt,
              {entry(FileStatusCode::modified, FileStatusCode::unmodified),
               entry(FileStatusCode::untracked, FileStatusCode::untracked, true)});
    EXPECT_EQ(stage->text(), QStringLiteral("Stage All"));
    EXPECT_FALSE(commit->isEnabled()) << "no subject yet";
    // Amending enables the button although the subject is empty. The body typed next takes that
    // away again: amending accepts no message at all, but not a body alone.
    child<QCheckBox>("amend")->click();
    settle();
    EXPECT_EQ(commit->text(), QStringLiteral("Amend"));
    EXPECT_TRUE(commit->isEnabled());

    // A body without a subject disables the button and says why.
    view->composer().bodyText = QStringLiteral("only a body");
    settle();
    EXPECT_FALSE(commit->isEnabled());
    EXPECT_TRUE(child<QLabel>("missingSubject")->isVisible());
}

TEST_F(ComposerView, ReturnAndControlReturnCommit)
{
    // A real repository with one commit and a staged change, so that the commit made by the
    // keyboard has something to record.
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("first"));
    repository.writeFile(QStringLiteral("a"), "b\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a")});
    test::showRepository(*state, repository.path());
    bool refreshed = false;
    state->session().refreshWorkingCopyAndRefs([&] { refreshed = true; });
    // The refresh ends later, through its callback. Without this wait the keys could arrive before
    // the state knows of the staged change.
    ASSERT_TRUE(eventually([&] { return refreshed; }));
    showActive();

    auto *subject = child<QLineEdit>("subject");
    subject->setFocus();
    QTest::keyClick(subject, Qt::Key_Return);
    EXPECT_FALSE(view->composer().isCommitting) << "Return with an empty subject does nothing";
    QTest::keyClicks(subject, QStringLiteral("Second"));
    QTest::keyClick(subject, Qt::Key_Return, Qt::ControlModifier);
    // The commit runs in the background, so git itself is asked until the new subject turns up in
    // the log.
    ASSERT_TRUE(eventually([&] { return repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}) == QLatin1String("Second"); }));
    // A wait of its own, as the state may clear the subject some time after git has written the
    // commit; settle() then carries the empty text to the field.
    ASSERT_TRUE(eventually([&] { return view->composer().subject->isEmpty(); }));
    settle();
    EXPECT_TRUE(subject->text().isEmpty());
}

TEST_F(ComposerView, RendersCollapsedAndExpanded)
{
    setStatus(QStringLiteral("main"), QStringLiteral("origin/main"),
              {entry(FileStatusCode::modified, FileStatusCode::modified)});
    state->session().userIdentity = UserIdentity{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")};
    settle();
    // Two pictures are expected from each call, one light and one dark.
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("composer-collapsed"), QSize(420, view->preferredHeight())).size(), 2);
    // Again at the narrowest width the view allows, where texts and buttons are most likely to
    // collide.
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("composer-collapsed"), QSize(view->minimumSizeHint().width(), view->preferredHeight())).size(), 2);

    // Text alone expands the composer here, without focus or pin. The body's second line starts
    // with "#", so the comment warning is in the picture as well.
    view->composer().subject = QStringLiteral("Teach the pager about very long lines & wide characters");
    view->composer().bodyText = QStringLiteral("The pager cut lines at the byte limit, which split characters.\n# "
                                               "reviewed by the team\nNow it cuts at character boundaries.");
    view->composer().isGPGSign = true;
    state->updatePreferences([](AppPreferences &preferences) { preferences.warnIfMessageContainsComments = true; });
    // The render must run before preferredHeight() is read below, or the pictures could take the
    // collapsed height.
    settle();
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("composer-expanded"), QSize(420, view->preferredHeight())).size(), 2);
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("composer-expanded"), QSize(view->minimumSizeHint().width(), view->preferredHeight())).size(), 2);
}

} // namespace
} // namespace brindlemoor
