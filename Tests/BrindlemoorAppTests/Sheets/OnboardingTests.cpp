// The git set-up check: the model over each state of git and of the global identity (fake gits that
// print a version, nothing, or an old version, in front of the real git), the sheet it drives, and
// the window's launch check and Help-menu request.

#include "Commands/CommandRegistry.h"
#include "Commands/OnboardingCommands.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "Sheets/OnboardingSheet.h"
#include "State/AppState.h"
#include "State/Onboarding/OnboardingModel.h"
#include "Theme/AccessibilityAnnouncer.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "State/StateTestSupport.h"

#include "FakeExecutable.h"
#include "Git/GitRunner.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Runs the model and sheet against scripts posing as git. Each script lives in a temporary folder
// and points git at a configuration file there, so saving an identity never touches that of the
// user running the tests.
class Onboarding : public ::testing::Test {
protected:
    // A git that reports `version` (nothing when empty) and hands every other command to the real
    // git over its own global configuration file.
    QString fakeGit(const QString &name, const QByteArray &version)
    {
        // With no version the script still starts and exits with 0 but prints nothing. The model
        // has to judge by the output, not by the exit code.
        const QByteArray answer = version.isEmpty() ? QByteArray("exit 0") : "echo 'git version " + version + "'; exit 0";
        // Only a first argument of --version is answered here. Anything else replaces the script
        // with the real git, arguments unchanged, so reading and saving the identity is done by
        // git itself. The name must be new if an earlier fake in the same folder is still needed.
        return test::writeFakeExecutable(folder.filePath(QStringLiteral("bin")), name,
                                         "if [ \"$1\" = --version ]; then " + answer + "; fi\n"
                                         "GIT_CONFIG_GLOBAL='" + config().toLocal8Bit() + "' exec '" +
                                             test::gitExecutablePath().toLocal8Bit() + "' \"$@\"");
    }
    QString config() const { return folder.filePath(QStringLiteral("gitconfig")); }
    void writeConfig(const QByteArray &text)
    {
        QFile file(config());
        // Truncating makes each call replace the whole configuration, so nothing from an earlier
        // case remains.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Reads the file with the real git, past both the fake and the app, so it shows what was
    // really written. A missing key prints nothing and comes back as an empty string.
    QString configValue(const QString &key) const
    {
        QProcess git;
        git.start(test::gitExecutablePath(), {QStringLiteral("config"), QStringLiteral("--file"), config(), key});
        git.waitForFinished();
        return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
    }
    // The preference is stored before the state starts, so the state uses the fake git from its
    // first command. The caller owns the state and must keep it alive longer than the models and
    // sheets built on it.
    std::unique_ptr<AppState> stateUsing(const QString &git)
    {
        harness.storePreferences([&](AppPreferences &preferences) { preferences.gitBinaryPath = git; });
        return harness.started();
    }
    // Turns the callback of `refresh` into a wait: true once the model has called `done`, after
    // which its properties can be read.
    static bool refreshed(OnboardingModel &model)
    {
        return test::finishes([&](std::function<void()> done) { model.refresh(std::move(done)); });
    }

    // Declared before the harness and so destroyed after it, which keeps the scripts and the
    // configuration in place for as long as the harness lives.
    test::TemporaryDirectory folder{QStringLiteral("onboarding")};
    test::StateHarness harness;
};

TEST_F(Onboarding, ModelReadsEachStateOfGitAndOfTheIdentity)
{
    // No `issueTitle` means that git itself is usable. `needsAttention` can still be true then,
    // because of the identity.
    struct Case {
        const char *what;
        QByteArray version;
        QByteArray config;
        std::optional<QString> issueTitle;
        bool needsAttention;
        QString email; // the e-mail field after the check
    };
    // The second case sets the two halves apart: git is fine and the address is read, but
    // "ada@localhost" has no dot in its domain, so the set-up still needs attention.
    const QList<Case> cases{
        {"ready", "2.47.3", "[user]\n\tname = Ada\n\temail = ada@example.com\n", std::nullopt, false,
         QStringLiteral("ada@example.com")},
        {"address without a dotted domain", "2.47.3", "[user]\n\tname = Ada\n\temail = ada@localhost\n", std::nullopt,
         true, QStringLiteral("ada@localhost")},
        {"no identity", "2.47.3", "", std::nullopt, true, QString()},
        {"no version", "", "", QStringLiteral("Git could not be started"), true, QString()},
        {"too old", "2.30.1", "", QStringLiteral("Git 2.30.1 is too old"), true, QString()},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Written before the state starts, as every fake reads the same configuration file.
        writeConfig(c.config);
        // A number in the name gives each case its own script, git0 to git4, so no case meets the
        // path of another.
        const QString git = fakeGit(QStringLiteral("git%1").arg(index++), c.version);
        std::unique_ptr<AppState> state = stateUsing(git);
        // Kept for the case without a version, where the check must leave the state's earlier text
        // alone.
        const QString versionBefore = state->gitVersionString.get();
        OnboardingModel model(*state);
        EXPECT_FALSE(model.needsAttention()); // nothing is known yet
        ASSERT_TRUE(refreshed(model));
        ASSERT_TRUE(model.gitStatus->has_value());
        EXPECT_EQ(model.gitStatus.get()->path, git);
        // The git in use is left out of the candidates, which are the others one could switch to.
        EXPECT_FALSE(model.candidates->contains(git));
        EXPECT_EQ(model.gitStatus.get()->issue ? std::optional(model.gitStatus.get()->issue->title()) : std::nullopt,
                  c.issueTitle);
        EXPECT_EQ(model.needsAttention(), c.needsAttention);
        // The identity is read only when git has no issue. With a usable git and an empty
        // configuration it still has a value, so "not read" and "read but empty" stay distinct.
        EXPECT_EQ(model.identity->has_value(), !c.issueTitle.has_value());
        EXPECT_EQ(model.emailField.get(), c.email);
        EXPECT_FALSE(model.isChecking.get());
        // A git that is too old has still named its version, so 2.30.1 is stored like a good one.
        // Only the silent git leaves the text unchanged.
        const bool reportsVersion = c.version == "2.47.3" || c.version == "2.30.1";
        EXPECT_EQ(state->gitVersionString.get(), reportsVersion ? QStringLiteral("git version ") + QString::fromLatin1(c.version)
                                                                : versionBefore);
        if (c.config.isEmpty() && !c.issueTitle) { // no name: the account's full name is offered
            EXPECT_EQ(model.nameField.get(), OnboardingModel::systemFullUserName());
        }
    }
}

TEST_F(Onboarding, TypedTextSurvivesARefreshAndASaveWritesTheGlobalConfiguration)
{
    writeConfig("");
    std::unique_ptr<AppState> state = stateUsing(fakeGit(QStringLiteral("git"), "2.47.3"));
    OnboardingModel model(*state);
    // Set before the first refresh, with spaces around it. The refresh may fill in fields nobody
    // has touched but must keep this one exactly, spaces included.
    model.nameField = QStringLiteral("  Grace Hopper ");
    ASSERT_TRUE(refreshed(model));
    EXPECT_EQ(model.nameField.get(), QStringLiteral("  Grace Hopper "));

    // Refused values save nothing.
    for (const QString &email : {QStringLiteral("grace@localhost"), QString(250, QLatin1Char('g')) + QStringLiteral("@example.com")}) {
        // The first address lacks a dotted domain. The second has one but is 250 + 12 = 262
        // characters long, so it fails on length alone.
        model.emailField = email;
        EXPECT_FALSE(model.canSaveIdentity());
        // A refused save still calls `done`. Without that the wait would fail, and a caller could
        // not tell that the attempt was over.
        ASSERT_TRUE(test::finishes([&](std::function<void()> done) { model.saveIdentity(std::move(done)); }));
        EXPECT_FALSE(model.identityMessage->has_value());
    }
    // The name was acceptable both times, so its absence shows that a bad address holds back the
    // name as well.
    EXPECT_EQ(configValue(QStringLiteral("user.name")), QString());

    AccessibilityAnnouncer::Recorder recorder;
    // Attached after the refused attempts, so the count of 1 below belongs to the successful save.
    QSignalSpy spoken(&model, &OnboardingModel::announcementRequested);
    model.emailField = QStringLiteral("grace@example.com");
    ASSERT_TRUE(model.canSaveIdentity());
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { model.saveIdentity(std::move(done)); }));
    // Trimming happens on saving: the field held "  Grace Hopper " and the file gets "Grace
    // Hopper".
    EXPECT_EQ(configValue(QStringLiteral("user.name")), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(configValue(QStringLiteral("user.email")), QStringLiteral("grace@example.com"));
    // The saved identity is updated together with the file, and `needsAttention` follows from it.
    EXPECT_EQ(model.identity.get(), (GitIdentityStatus{QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com")}));
    EXPECT_EQ(model.identityMessage.get(), QStringLiteral("Saved to your global Git configuration."));
    EXPECT_FALSE(model.needsAttention());
    ASSERT_EQ(spoken.count(), 1);
    EXPECT_EQ(spoken.at(0).at(0).toString(), QStringLiteral("Identity saved"));

    // A configuration git cannot write: the error shows, the typed text stays for another try.
    QFile::remove(config());
    // A folder at the path of the configuration file makes git's write fail. The file has to be
    // removed first, because a folder cannot be made where a file exists.
    QDir().mkpath(config());
    model.nameField = QStringLiteral("Grace B. Hopper");
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { model.saveIdentity(std::move(done)); }));
    ASSERT_TRUE(model.identityError->has_value());
    EXPECT_FALSE(model.identityMessage->has_value());
    EXPECT_EQ(model.nameField.get(), QStringLiteral("Grace B. Hopper"));
    // `identity` keeps the last values that were saved while the field keeps the new text, so a
    // failure cannot pass for a saved change.
    EXPECT_EQ(model.identity->value().name, QStringLiteral("Grace Hopper"));
    EXPECT_TRUE(spoken.last().at(0).toString().startsWith(QStringLiteral("Could not save identity: ")));
    // The busy flag has to be cleared on failure too, or the identity would seem to be saving for
    // good.
    EXPECT_FALSE(model.isSavingIdentity.get());
}

TEST_F(Onboarding, UsingAnotherGitStoresItAndSaysWhetherItWorks)
{
    writeConfig("[user]\n\tname = Ada\n\temail = ada@example.com\n");
    std::unique_ptr<AppState> state = stateUsing(fakeGit(QStringLiteral("good"), "2.47.3"));
    OnboardingModel model(*state);
    QSignalSpy spoken(&model, &OnboardingModel::announcementRequested);
    // A second name leaves the script "good" in the same folder, ready to be chosen again below.
    const QString broken = fakeGit(QStringLiteral("broken"), "");
    // `useGit` stores the path, checks the git behind it and only then calls `done`, so the
    // announcement can be read right after the wait.
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { model.useGit(broken, std::move(done)); }));
    EXPECT_EQ(state->preferences->gitBinaryPath, broken); // stored all the same
    // The runner has moved to the new path as well, so later commands use the git named in the
    // preferences.
    EXPECT_EQ(state->runner()->gitExecutableURL(), broken);
    ASSERT_EQ(spoken.count(), 1);
    EXPECT_EQ(spoken.at(0).at(0).toString(), QStringLiteral("Git could not be started"));

    // The path `fakeGit` gave to the first script, put together again from the folder and its
    // name.
    const QString good = folder.filePath(QStringLiteral("bin/good"));
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { model.useGit(good, std::move(done)); }));
    EXPECT_EQ(spoken.last().at(0).toString(), QStringLiteral("Git is ready"));
    EXPECT_FALSE(model.needsAttention());
}

TEST_F(Onboarding, SheetFollowsTheModelAndLooksRightInEachState)
{
    // A good git with an incomplete address puts the two cards in different states, so a mix-up
    // between them would show.
    writeConfig("[user]\n\tname = Ada\n\temail = ada@localhost\n");
    std::unique_ptr<AppState> state = stateUsing(fakeGit(QStringLiteral("git"), "2.47.3"));
    OnboardingModel model(*state);
    OnboardingSheet sheet(&model);
    sheet.show();

    // Before the first probe: nothing known, nothing to fix yet.
    EXPECT_EQ(sheet.gitCardLines(), QStringList{QStringLiteral("Checking Git…")});
    EXPECT_EQ(sheet.identityCardNote(), QStringLiteral("Fix Git first; your name and email are stored in Git's configuration."));
    EXPECT_FALSE(sheet.addRepositoryButton()->isEnabled());
    EXPECT_FALSE(sheet.cloneRepositoryButton()->isEnabled());
    // The closing button follows `needsAttention`, which is false until a check has a result. The
    // icon below follows the git status, which is still missing, so the two differ at this stage.
    EXPECT_EQ(sheet.closingButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(sheet.gitCardIcon()->accessibleName(), QStringLiteral("Git needs attention"));
    sheet.adjustSize();
    EXPECT_EQ(test::saveScreens(sheet, QStringLiteral("onboarding-checking"), sheet.size()).size(), 2);

    // The sheet's first state is checked and pictured before this, because the refresh replaces
    // it.
    ASSERT_TRUE(refreshed(model));
    // The sheet takes up changes in the model a little later, so the checks wait for the second
    // line of the card.
    ASSERT_TRUE(eventually([&] { return sheet.gitCardLines().size() == 2; }));
    EXPECT_EQ(sheet.gitCardLines().at(0), QStringLiteral("Git 2.47.3 · Custom"));
    EXPECT_EQ(sheet.gitCardIcon()->accessibleName(), QStringLiteral("Git ready"));
    EXPECT_EQ(sheet.identityCardIcon()->accessibleName(), QStringLiteral("Identity needs attention"));
    EXPECT_EQ(sheet.emailField()->text(), QStringLiteral("ada@localhost"));
    EXPECT_EQ(sheet.closingButton()->text(), QStringLiteral("Later"));
    // Adding a repository depends on git alone. An identity that still needs attention does not
    // block it.
    EXPECT_TRUE(sheet.addRepositoryButton()->isEnabled());
    // The loaded address is refused just as a typed one would be, so there is nothing to save
    // until it is changed.
    EXPECT_FALSE(sheet.saveIdentityButton()->isEnabled());
    sheet.adjustSize();
    EXPECT_EQ(test::saveScreens(sheet, QStringLiteral("onboarding-identity"), sheet.size()).size(), 2);
    EXPECT_TRUE(test::layoutFaults(sheet).isEmpty()) << test::layoutFaults(sheet).join('\n').toStdString();
    EXPECT_TRUE(test::unnamedControls(sheet).isEmpty()) << test::unnamedControls(sheet).join('\n').toStdString();

    // Typing goes to the model; the card follows the saved identity, not the fields.
    sheet.emailField()->setFocus();
    // Selecting everything makes the typing replace the old address instead of adding to it.
    sheet.emailField()->selectAll();
    QTest::keyClicks(sheet.emailField(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(model.emailField.get(), QStringLiteral("ada@example.com"));
    ASSERT_TRUE(eventually([&] { return sheet.saveIdentityButton()->isEnabled(); }));
    // The address in the field is good by now, but nothing has been saved, so the card must not
    // yet say so.
    EXPECT_EQ(sheet.identityCardIcon()->accessibleName(), QStringLiteral("Identity needs attention"));
    QTest::keyClick(sheet.emailField(), Qt::Key_Return); // saves
    // The card changes once the save has gone through, so the configuration can be read after this
    // wait.
    ASSERT_TRUE(eventually([&] { return sheet.identityCardIcon()->accessibleName() == QStringLiteral("Identity ready"); }));
    EXPECT_EQ(configValue(QStringLiteral("user.email")), QStringLiteral("ada@example.com"));
    EXPECT_EQ(sheet.closingButton()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(sheet.identityMessageLine()->isVisible());

    QSignalSpy closing(&sheet, &OnboardingSheet::closeRequested);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(closing.count(), 1);
    EXPECT_TRUE(sheet.isVisible()); // the window ends it
}

TEST_F(Onboarding, SheetOffersTheRepairsOfABrokenGit)
{
    writeConfig("");
    // Version 2.30.1 starts and answers but is too old, which brings up the repairs without a
    // missing program.
    std::unique_ptr<AppState> state = stateUsing(fakeGit(QStringLiteral("git"), "2.30.1"));
    OnboardingModel model(*state);
    OnboardingSheet sheet(&model);
    sheet.show();
    ASSERT_TRUE(refreshed(model));
    ASSERT_TRUE(eventually([&] { return sheet.gitCardLines().size() == 2; }));
    EXPECT_EQ(sheet.gitCardLines().at(0), QStringLiteral("Git 2.30.1 is too old"));
    EXPECT_EQ(sheet.closingButton()->text(), QStringLiteral("Later"));
    // Cloning needs a working git, so it stays off, unlike the state with only a bad identity.
    EXPECT_FALSE(sheet.cloneRepositoryButton()->isEnabled());
    // With other gits installed the menu lists them, then "Choose Git…"; without, a plain button.
    const bool hasCandidates = !model.candidates->isEmpty();
    // Which button shows depends on the gits installed on the machine running the test, so both
    // outcomes are accepted, but exactly one of the two must be visible.
    EXPECT_EQ(sheet.useAnotherGitButton()->isVisible(), hasCandidates);
    EXPECT_EQ(sheet.chooseGitButton()->isVisible(), !hasCandidates);
    // The menu is filled even while its button is hidden, so its entries can be checked in both
    // cases.
    const QList<QAction *> items = sheet.useAnotherGitButton()->menu()->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.last()->text(), QStringLiteral("Choose Git…"));
    // Two entries are there besides the candidates, with "Choose Git…" as the last. No candidates
    // give 2 entries, one candidate gives 3.
    EXPECT_EQ(items.size(), model.candidates->size() + 2);
    QSignalSpy choose(&sheet, &OnboardingSheet::chooseGitRequested);
    items.last()->trigger();
    EXPECT_EQ(choose.count(), 1);
    // Putting a candidate into the model brings up the menu button whatever is installed, so the
    // picture shows the same control everywhere.
    model.candidates = QStringList{QStringLiteral("/usr/bin/git")};
    ASSERT_TRUE(eventually([&] { return sheet.useAnotherGitButton()->isVisible(); }));
    sheet.adjustSize();
    EXPECT_EQ(test::saveScreens(sheet, QStringLiteral("onboarding-broken-git"), sheet.size()).size(), 2);
}

TEST_F(Onboarding, WindowChecksAtLaunchAndOnRequest)
{
    writeConfig("[user]\n\tname = Ada\n\temail = ada@example.com\n");
    const QString good = fakeGit(QStringLiteral("good"), "2.47.3");
    std::unique_ptr<AppState> state = stateUsing(good);
    MainWindowController window(state.get());
    QString chosenStart;
    // Stands in for the file dialog: it notes the folder the dialog would open in and answers at
    // once with the good git.
    window.commands().setFileChooser([&](const QString &, const QString &start, std::function<void(const QString &)> chosen) {
        chosenStart = start;
        chosen(good);
    });

    // All is well: the launch check shows nothing, the menu request shows the sheet all the same.
    OnboardingCommands::runLaunchCheck(window.commands());
    // The launch check works on a model that is a child of the window. Once no such model is left,
    // the check has ended without handing it to a sheet.
    ASSERT_TRUE(eventually([&] { return window.findChildren<OnboardingModel *>().isEmpty(); }));
    EXPECT_EQ(window.sheets()->activeSheet(), nullptr);
    window.run(CommandId::checkGitSetup);
    auto *sheet = qobject_cast<OnboardingSheet *>(window.sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    // On request the sheet appears at once and the check runs behind it, so its first text is the
    // waiting one.
    EXPECT_EQ(sheet->gitCardLines(), QStringList{QStringLiteral("Checking Git…")});
    ASSERT_TRUE(eventually([&] { return sheet->closingButton()->text() == QStringLiteral("Done"); }));
    // "Done" is also the button's text before any result, so that wait alone does not prove the
    // check has ended. This one does, and only then is another git chosen.
    ASSERT_TRUE(eventually([&] { return !sheet->model()->isChecking.get(); }));
    emit sheet->chooseGitRequested();
    // The dialog starts in /usr/bin even though the git in use lies in the temporary folder.
    EXPECT_EQ(chosenStart, QStringLiteral("/usr/bin"));
    // Here the presenter does own the sheet, so the close request from Escape really ends it.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return window.sheets()->activeSheet() == nullptr; }));

    // Broken git while another sheet shows: the check waits for that sheet, then speaks and shows.
    AccessibilityAnnouncer::Recorder recorder;
    // Changes the preferences of the running state, so the next check meets the broken git without
    // a restart.
    state->updatePreferences([&](AppPreferences &preferences) { preferences.gitBinaryPath = fakeGit(QStringLiteral("broken"), ""); });
    auto *other = new QDialog(window.window());
    other->setWindowTitle(QStringLiteral("Other"));
    window.sheets()->present(other);
    OnboardingCommands::runLaunchCheck(window.commands());
    // Waits until the model exists and has finished checking. From then on only the other dialog
    // holds the sheet back.
    ASSERT_TRUE(eventually([&] { return window.findChild<OnboardingModel *>() && !window.findChild<OnboardingModel *>()->isChecking.get(); }));
    // Lets pending events run once, so a sheet that was wrongly queued would have its chance to
    // appear before the next check.
    QTest::qWait(0);
    EXPECT_EQ(window.sheets()->activeSheet(), other);
    // Ending the other dialog is what lets the waiting sheet through. Nothing starts the check a
    // second time.
    window.sheets()->endActiveSheet();
    ASSERT_TRUE(eventually([&] { return qobject_cast<OnboardingSheet *>(window.sheets()->activeSheet()) != nullptr; }));
    ASSERT_TRUE(eventually([&] { return !recorder.announcements().isEmpty(); }));
    // The announcement joins the title of the sheet and the problem found, so a screen reader user
    // hears why the sheet appeared.
    EXPECT_EQ(recorder.announcements().last().text, QStringLiteral("Set up Brindlemoor. Git could not be started"));

    // "Add Local Repository…" ends the sheet before the folder question.
    QStringList prompts;
    // Records the question and never calls back, as if the user had not answered, so no repository
    // is added.
    window.commands().setFolderChooser([&](const QString &prompt, std::function<void(const QString &)>) { prompts.append(prompt); });
    emit qobject_cast<OnboardingSheet *>(window.sheets()->activeSheet())->addRepositoryRequested();
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Add Git Repository")});
    // The end of the sheet is awaited, while the prompt above is already recorded when the signal
    // returns.
    ASSERT_TRUE(eventually([&] { return window.sheets()->activeSheet() == nullptr; }));
}

} // namespace
} // namespace brindlemoor
