// The "Git & Profiles" sections against a throw-away global git configuration and fake programs on
// PATH: the git binary and tool pickers, the global identity's load and save, the user profiles,
// the SSH agent and the environment variables.

#include "Git/GitRunner.h"
#include "Settings/EnvironmentVariablesEditor.h"

#include "Credentials/KeychainHelper.h"
#include "Settings/GitConfigSettingsTab.h"
#include "Theme/InitialsAvatar.h"
#include "Settings/SSHAndEnvironmentSettingsTab.h"
#include "Settings/SettingsForm.h"
#include "Settings/SettingsPages.h"
#include "Settings/SettingsWindow.h"
#include "Settings/UserProfilesSettingsTab.h"
#include "State/Session/SessionState.h"
#include "State/AppState.h"

#include "AccessibilityWalk.h"
#include "FakeExecutable.h"
#include "ScreenCapture.h"
#include "Settings/SettingsTestSupport.h"
#include "State/StateTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"
#include "ShownWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using test::runGitAllowingFailure;
using test::named;
using test::writeFakeExecutable;

// Lets the redraws after a change run and the widgets they replaced go.
void settle()
{
    // The order matters: running the events lets the redraw replace its widgets and mark the old
    // ones for deletion. processEvents does not deliver those deletions itself, so the next line
    // sends them, for all objects. Without it a lookup by name could still find a replaced widget.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sets one variable of the process for the test's length.
class ScopedVariable final {
public:
    // qgetenv gives the same empty result for an unset and an empty variable, so whether it was
    // set is recorded separately. Both are read before the body overwrites the variable.
    ScopedVariable(const char *name, const QString &value) : m_name(name), m_old(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    // A variable that did not exist is removed again and not left behind empty, since programs may
    // treat the two differently.
    ~ScopedVariable()
    {
        if (m_was)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the old value a second time, perhaps in the middle of a test that still
    // needs the new one.
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    // Only the pointer is kept, so the name has to outlive the object; the tests pass string
    // literals.
    const char *m_name;
    QByteArray m_old;
    bool m_was;
};

// Puts the folders in front of the current PATH in the order given, so fakes win over real
// programs and the real ones stay reachable. An empty name is kept as an empty entry: {a, "", b}
// gives "a::b:" followed by the old PATH.
QString pathWith(const QStringList &folders)
{
    return (folders + QStringList{QString::fromUtf8(qgetenv("PATH"))}).join(QLatin1Char(':'));
}

class GitAndProfilesSettingsTest : public ::testing::Test {
protected:
    // The window's git runs see `file` as their global configuration, through the window's own
    // custom environment.
    void useGlobalConfig(const QString &file, const QByteArray &text)
    {
        // A null text leaves the file unwritten, so the variable can name a file that does not
        // exist; an empty text that is not null would create an empty file.
        if (!text.isNull()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(text);
        }
        // Replaces the whole list of custom variables, so a test that adds its own has to do so
        // after this.
        state->updatePreferences([file](AppPreferences &preferences) {
            preferences.customEnvironmentVariables = {{QUuid::createUuid(), QStringLiteral("GIT_CONFIG_GLOBAL"), file}};
        });
    }
    QStringList configValues(const QString &file, const QString &key) const
    {
        // Reads the file with a git run of its own, so it shows what is on disk and not what the
        // tab believes. A missing key prints nothing and gives an empty list; a key written twice
        // gives two entries.
        return QString::fromUtf8(runGitAllowingFailure(folder.path(), {"config", "--file", file, "--get-all", key}).out)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    test::StateHarness harness;
    // Made from harness, so it must stay declared after it: members are initialised in this order
    // and destroyed in reverse.
    std::unique_ptr<AppState> state = harness.started();
    test::TemporaryDirectory folder;
};

TEST_F(GitAndProfilesSettingsTest, GlobalIdentityLoadsAndSavesOnlyWhatTheUserChanged)
{
    const QString config = folder.filePath(QStringLiteral("gitconfig"));
    // gpgsign is written as "yes" on purpose: git reads it as true, and a save that rewrote it
    // would show up as "true". diff.tool is there to be left alone.
    useGlobalConfig(config, "[user]\n\tname = Ada Lovelace\n\temail = ada@example.com\n\tsigningkey = KEY1\n"
                            "[commit]\n\tgpgsign = yes\n[diff]\n\ttool = meld\n");
    GitConfigSettingsTab tab(*state);
    auto *save = named<QPushButton>(tab, QStringLiteral("Save Global Git Config"));
    auto *name = named<QLineEdit>(tab, QStringLiteral("Global user name"));
    auto *avatar = tab.findChild<InitialsAvatar *>();
    // Checked before any event runs, so the load cannot have finished yet.
    EXPECT_FALSE(save->isEnabled()); // until the load ends
    EXPECT_EQ(avatar->initials(), QStringLiteral("?"));
    // Nothing can be typed that the load would then replace.
    QTest::keyClicks(name, QStringLiteral("typed meanwhile"));
    // The field is disabled during the load, so the typed keys do not arrive.
    EXPECT_EQ(name->text(), QString());
    ASSERT_TRUE(eventually([&] { return !tab.isLoading(); }));
    EXPECT_TRUE(name->isEnabled());

    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(name->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(named<QCheckBox>(tab, QStringLiteral("Sign commits globally (commit.gpgsign)"))->isChecked()); // "yes"
    EXPECT_EQ(avatar->initials(), QStringLiteral("AL"));
    // The initials are those of the first and the last word in capitals: "grace brewster murray
    // hopper" gives G and H. One word gives one letter, surplus spaces do not count, and a blank
    // name gives "?".
    const std::vector<std::pair<QString, QString>> initials{
        {"grace brewster murray hopper", "GH"}, {"ada", "A"}, {"   ", "?"}, {"  Ada  King ", "AK"}};
    for (const auto &[typed, shown] : initials) {
        test::typeInto(name, typed);
        EXPECT_EQ(avatar->initials(), shown) << typed.toStdString();
    }

    test::typeInto(name, QStringLiteral("Ada Lovelace")); // back as loaded: not a change
    // Typed with spaces around it; the check after the save expects the address without them.
    test::typeInto(named<QLineEdit>(tab, QStringLiteral("Global email")), QStringLiteral("  grace@example.com "));
    // An emptied field removes its key from the file, so the check below expects no value at all.
    test::typeInto(named<QLineEdit>(tab, QStringLiteral("Global signing key")), QString());
    save->click();
    ASSERT_TRUE(eventually([&] { return tab.saveBanner().has_value(); }));
    EXPECT_EQ(*tab.saveBanner(), QStringLiteral("Saved to ") + config); // the file git really wrote
    EXPECT_EQ(configValues(config, "user.email"), QStringList{"grace@example.com"});
    EXPECT_EQ(configValues(config, "user.signingkey"), QStringList{});
    EXPECT_EQ(configValues(config, "commit.gpgsign"), QStringList{"yes"}); // untouched, not rewritten as "true"
    EXPECT_EQ(configValues(config, "diff.tool"), QStringList{"meld"});
    auto *banner = named<QLabel>(tab, QStringLiteral("Save result"));
    // The tab itself is never shown, so isVisible() would be false for all its children;
    // isVisibleTo tells whether the banner would appear with the tab.
    EXPECT_TRUE(banner->isVisibleTo(&tab));

    // Another program changes a key the form still shows as loaded: the save compares with git's
    // value now, so the form's value is written, not left out as unchanged.
    (void)runGitAllowingFailure(folder.path(), {"config", "--file", config, "user.name", "Someone Else"});
    save->click();
    // The banner still holds the first save's message, so waiting for a banner would end at once;
    // the running save is watched instead.
    ASSERT_TRUE(eventually([&] { return !tab.isSaving(); }));
    // "Ada Lovelace" equals what was loaded, so a comparison with the loaded values would have
    // skipped it and left "Someone Else".
    EXPECT_EQ(configValues(config, "user.name"), QStringList{"Ada Lovelace"});
    EXPECT_EQ(configValues(config, "commit.gpgsign"), QStringList{"yes"});

    // Switching signing off removes the key rather than writing "false".
    named<QCheckBox>(tab, QStringLiteral("Sign commits globally (commit.gpgsign)"))->click();
    save->click();
    ASSERT_TRUE(eventually([&] { return !tab.isSaving(); }));
    // An absent key leaves the decision to git's default, and the file keeps no leftover entry.
    EXPECT_EQ(configValues(config, "commit.gpgsign"), QStringList{});
}

TEST_F(GitAndProfilesSettingsTest, AFailedSaveShowsTheErrorAndALoadThatReadNothingKeepsSaveDisabled)
{
    // Readable (nothing set) but not writable: its folder does not exist.
    const QString unwritable = folder.filePath(QStringLiteral("missing/gitconfig"));
    // The null text keeps the file from being created, and its folder is missing as well, so git
    // reads no values and cannot write any.
    useGlobalConfig(unwritable, QByteArray());
    {
        // The inner block ends this tab before the git binary is exchanged for the broken one.
        GitConfigSettingsTab tab(*state);
        ASSERT_TRUE(eventually([&] { return !tab.isLoading(); }));
        // The save needs a difference to write, or git would have nothing to fail on.
        test::typeInto(named<QLineEdit>(tab, QStringLiteral("Global user name")), QStringLiteral("Ada"));
        auto *save = named<QPushButton>(tab, QStringLiteral("Save Global Git Config"));
        ASSERT_TRUE(save->isEnabled());
        save->click();
        ASSERT_TRUE(eventually([&] { return tab.saveBanner().has_value(); }));
        EXPECT_TRUE(tab.saveBanner()->startsWith(QStringLiteral("Error: "))) << tab.saveBanner()->toStdString();
        EXPECT_TRUE(save->isEnabled()); // the user may try again
    }

    // A git that answers nothing at all: nothing was learnt, so nothing may be saved.
    const QString broken = writeFakeExecutable(folder.filePath(QStringLiteral("broken")), "git", "exit 129");
    // Set before the second tab is built, so its load already runs with the git that fails.
    writePreference(*state, &AppPreferences::gitBinaryPath, broken);
    GitConfigSettingsTab tab(*state);
    ASSERT_TRUE(eventually([&] { return !tab.isLoading(); }));
    // The first tab read no values either, but its git answered properly and Save stayed on. Here
    // the git runs themselves fail, and saving would compare the form with values nobody knows.
    EXPECT_FALSE(named<QPushButton>(tab, QStringLiteral("Save Global Git Config"))->isEnabled());
    ASSERT_TRUE(tab.saveBanner().has_value());
    EXPECT_TRUE(tab.saveBanner()->startsWith(QStringLiteral("Error")));
}

TEST_F(GitAndProfilesSettingsTest, GitBinaryAndToolPickersListWhatIsOnPathAndWriteAtOnce)
{
    const QString bin = folder.filePath(QStringLiteral("bin"));
    const QString git = writeFakeExecutable(bin, "git", "echo 'git version 2.50.1'");
    writeFakeExecutable(bin, "meld", "exit 0");
    // The same folder written as a relative path. PATH then holds it relative, as an empty entry
    // and absolute, and only the absolute one may lead to a git in the list.
    const QString relative = QDir::current().relativeFilePath(bin);
    // Declared before the tab, so PATH stays changed for as long as the tab exists.
    const ScopedVariable path("PATH", pathWith({relative, QString(), bin}));

    GitConfigSettingsTab tab(*state);
    ASSERT_TRUE(eventually([&] { return !tab.isDetectingGit(); }));
    auto *picker = named<QComboBox>(tab, QStringLiteral("Git binary"));
    QStringList paths;
    // The path lies in the entry's data; the text is only its label with the origin and the
    // version.
    for (int i = 0; i < picker->count(); ++i)
        paths.append(picker->itemData(i).toString());
    // Three of the PATH entries could lead to this git or to the current folder, yet it is listed
    // exactly once.
    EXPECT_EQ(paths.count(git), 1);
    EXPECT_FALSE(paths.contains(relative + QStringLiteral("/git")));
    // The version is cut from the program's own answer: "git version 2.50.1" becomes "2.50.1" in
    // the label.
    EXPECT_EQ(picker->itemText(int(paths.indexOf(git))), git + QStringLiteral(" (Custom; 2.50.1)"));
    for (const QString &listed : paths)
        EXPECT_TRUE(listed.startsWith(QLatin1Char('/'))) << listed.toStdString();
    // Before any choice the picker stands on the stored binary, even though another git was found
    // on PATH.
    EXPECT_EQ(picker->currentData().toString(), state->preferences->gitBinaryPath);

    picker->setFocus();
    picker->setCurrentIndex(int(paths.indexOf(git)));
    // setCurrentIndex alone does not count as a user's choice, because Qt then emits no activated;
    // the test adds the signal.
    emit picker->activated(picker->currentIndex());
    EXPECT_EQ(state->preferences->gitBinaryPath, git);
    // The runner takes the new binary at once, so the next git run uses it without a restart.
    EXPECT_EQ(state->runner()->gitExecutableURL(), git);

    auto *diff = named<QComboBox>(tab, QStringLiteral("Diff tool"));
    ASSERT_GE(diff->count(), 2);
    EXPECT_EQ(diff->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(diff->currentText(), QStringLiteral("None"));
    const int meld = diff->findText(QStringLiteral("Meld"));
    ASSERT_GE(meld, 0);
    diff->setCurrentIndex(meld);
    emit diff->activated(meld);
    EXPECT_EQ(state->preferences->externalDiffTool, QStringLiteral("Meld"));
    // The two pickers are separate: choosing a diff tool leaves the merge tool as it was.
    EXPECT_EQ(state->preferences->externalMergeTool, QStringLiteral("None"));

    // Both survive a restart.
    std::unique_ptr<AppState> reopened = harness.started();
    EXPECT_EQ(reopened->preferences->gitBinaryPath, git);
    EXPECT_EQ(reopened->preferences->externalDiffTool, QStringLiteral("Meld"));
}

TEST_F(GitAndProfilesSettingsTest, TheGitChooserStartsInUsrBinAndTakesOnlyExecutables)
{
    GitConfigSettingsTab tab(*state);
    // Both background jobs have to end first, so that neither changes the picker or the fields
    // during the test.
    ASSERT_TRUE(eventually([&] { return !tab.isDetectingGit() && !tab.isLoading(); }));
    const QString stored = state->preferences->gitBinaryPath;
    // Opens the chooser and reports a file as if it had been selected there. Emitting the signal
    // passes by the dialog's own filters, so it is the tab's check that decides.
    const auto choose = [&](const QString &file) {
        named<QPushButton>(tab, QStringLiteral("Choose Git binary"))->click();
        auto *dialog = tab.findChild<QFileDialog *>(QStringLiteral("Choose Git Binary"));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->directory().absolutePath(), QStringLiteral("/usr/bin"));
        emit dialog->fileSelected(file);
        dialog->close();
    };

    // Written with false as the last argument, unlike the other fakes here, and refused by the
    // tab: the stored path stays as it was.
    const QString plain = writeFakeExecutable(folder.filePath(QStringLiteral("plain")), "git", "exit 0", false);
    choose(plain);
    EXPECT_EQ(state->preferences->gitBinaryPath, stored);

    // The file name does not matter; a program called my-git is taken as well.
    const QString custom = writeFakeExecutable(folder.filePath(QStringLiteral("opt")), "my-git", "echo 'git version 2.46.0'");
    choose(custom);
    EXPECT_EQ(state->preferences->gitBinaryPath, custom);
    // A new choice starts another detection, and the version in the label is only there when it
    // has ended.
    ASSERT_TRUE(eventually([&] { return !tab.isDetectingGit(); }));
    auto *picker = named<QComboBox>(tab, QStringLiteral("Git binary"));
    EXPECT_EQ(picker->currentData().toString(), custom);
    EXPECT_EQ(picker->currentText(), custom + QStringLiteral(" (Custom; 2.46.0)"));

    // The allowed-signers chooser only fills its field; the save writes it.
    named<QPushButton>(tab, QStringLiteral("Choose allowed signers file"))->click();
    auto *signers = tab.findChild<QFileDialog *>(QStringLiteral("Choose Allowed Signers File"));
    ASSERT_TRUE(signers);
    emit signers->fileSelected(QStringLiteral("/etc/ssh/allowed_signers"));
    signers->close();
    // The path goes into the field as it was given.
    EXPECT_EQ(named<QLineEdit>(tab, QStringLiteral("Allowed signers file"))->text(), QStringLiteral("/etc/ssh/allowed_signers"));
}

TEST_F(GitAndProfilesSettingsTest, AGitThatHangsOrPrintsNothingDoesNotHoldUpTheTab)
{
    const QString bin = folder.filePath(QStringLiteral("bin"));
    // exec makes the sleep take the place of the shell, so stopping the fake stops the sleep too
    // and leaves no child process behind.
    const QString hanging = writeFakeExecutable(bin, "git", "exec sleep 30");
    const QString silentBin = folder.filePath(QStringLiteral("silent"));
    // Ends successfully without printing a version, the other way a program can fail to identify
    // itself.
    const QString silent = writeFakeExecutable(silentBin, "git", "exit 0");
    const ScopedVariable path("PATH", pathWith({silentBin, bin}));

    GitConfigSettingsTab tab(*state);
    // The global configuration loads, and can be saved, while the probe still waits for the hung git.
    ASSERT_TRUE(eventually([&] { return !tab.isLoading(); }));
    // Loading and detecting run side by side: the load has ended while the detection still waits
    // for the sleeping git.
    EXPECT_TRUE(tab.isDetectingGit());
    EXPECT_TRUE(named<QPushButton>(tab, QStringLiteral("Save Global Git Config"))->isEnabled());
    auto *picker = named<QComboBox>(tab, QStringLiteral("Git binary"));
    // The stored binary is shown before the detection ends, so the picker is not empty meanwhile.
    EXPECT_EQ(picker->currentData().toString(), state->preferences->gitBinaryPath);

    // The limit of 40 seconds is longer than the fake's 30 second sleep, so the detection may end
    // either by giving up or by outlasting it.
    ASSERT_TRUE(eventually([&] { return !tab.isDetectingGit(); }, 40000));
    // Without a version the label ends after "Custom"; the program is still offered and not
    // dropped.
    EXPECT_GE(picker->findText(silent + QStringLiteral(" (Custom)")), 0);
    EXPECT_GE(picker->findText(hanging + QStringLiteral(" (Custom)")), 0);
}

// --- User profiles ---

QStringList listedNames(const QListWidget &list)
{
    // Reads each row's accessible text, which is also what a screen reader gets for the row.
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names.append(list.item(i)->data(Qt::AccessibleTextRole).toString());
    return names;
}

TEST_F(GitAndProfilesSettingsTest, ProfilesSeedFromTheIdentityAndEditTheListOneChangeAtATime)
{
    // Set before the tab is built, because building the tab is what creates the first profile.
    state->session().userIdentity = UserIdentity{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")};
    auto tab = std::make_unique<UserProfilesSettingsTab>(*state);
    auto *list = named<QListWidget>(*tab, QStringLiteral("Profiles"));
    auto *name = named<QLineEdit>(*tab, QStringLiteral("User name"));
    auto *headerName = named<QLabel>(*tab, QStringLiteral("Profile name"));
    auto *remove = named<QToolButton>(*tab, QStringLiteral("Remove profile"));
    auto *add = named<QToolButton>(*tab, QStringLiteral("Add profile"));
    auto *save = named<QPushButton>(*tab, QStringLiteral("Save Profile"));
    // Returns a fresh copy of the stored list, so values taken from an earlier call do not follow
    // later changes.
    const auto profiles = [&] { return state->preferences->userProfiles; };

    // Seeded once, selected, and in the form.
    ASSERT_EQ(profiles().size(), 1);
    EXPECT_EQ(profiles().first().email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(profiles().first().signingKey, QString());
    EXPECT_EQ(tab->selectedProfileId(), profiles().first().id);
    EXPECT_EQ(name->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(tab->findChildren<InitialsAvatar *>().first()->initials(), QStringLiteral("AL"));
    // Applying needs an open repository, and this test opens none.
    EXPECT_FALSE(named<QPushButton>(*tab, QStringLiteral("Apply to Active Repo"))->isVisibleTo(tab.get())); // no repository

    // + appends a duplicate and selects it; five in all.
    for (int i = 0; i < 4; ++i)
        add->click();
    // One seeded profile and four clicks make five.
    ASSERT_EQ(profiles().size(), 5);
    EXPECT_EQ(tab->selectedProfileId(), profiles().last().id);
    EXPECT_EQ(listedNames(*list), QStringList(5, QStringLiteral("Ada Lovelace")));

    // Typing shows in the header at once, but the list and the stored profile wait for the save.
    list->setFocus();
    list->setCurrentRow(2);
    // Remembered by id, because the name changes below and the position says nothing once a
    // profile is removed.
    const QUuid third = profiles().at(2).id;
    EXPECT_EQ(tab->selectedProfileId(), third);
    test::typeInto(name, QStringLiteral("  Grace Hopper  "));
    EXPECT_EQ(headerName->text(), QStringLiteral("  Grace Hopper  "));
    // The header follows the field, while the list shows what is stored and so keeps the old name
    // until the save.
    EXPECT_EQ(listedNames(*list).at(2), QStringLiteral("Ada Lovelace"));
    save->click();
    EXPECT_EQ(profiles().at(2).name, QStringLiteral("Grace Hopper")); // trimmed when stored
    EXPECT_EQ(profiles().at(2).id, third);
    EXPECT_EQ(name->text(), QStringLiteral("  Grace Hopper  ")); // the field keeps what was typed
    EXPECT_EQ(listedNames(*list).at(2), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(tab->feedbackMessage(), QStringLiteral("Profile saved"));

    // A save that changes nothing still confirms and writes nothing.
    QSignalSpy changes(state.get(), &AppState::preferencesDidChange);
    save->click();
    // The field still has its outer spaces, but after trimming it equals the stored name, so there
    // is nothing to write.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(tab->feedbackMessage(), QStringLiteral("Profile saved"));

    // A blank name is stored empty and shown as "Unnamed Profile"; another row clears the message.
    test::typeInto(name, QStringLiteral("   "));
    save->click();
    EXPECT_EQ(profiles().at(2).name, QString());
    // The replacement text belongs to the display only; the stored name stays empty.
    EXPECT_EQ(listedNames(*list).at(2), QStringLiteral("Unnamed Profile"));
    list->setCurrentRow(1);
    EXPECT_EQ(tab->feedbackMessage(), std::nullopt);

    // Removing the third selects the first, not a neighbour.
    list->setCurrentRow(2);
    remove->click();
    ASSERT_EQ(profiles().size(), 4);
    EXPECT_EQ(tab->selectedProfileId(), profiles().first().id);
    // A named copy, since begin() and end() have to come from one list and each profiles() call
    // returns another.
    const QList<UserProfile> left = profiles();
    EXPECT_FALSE(std::any_of(left.begin(), left.end(), [&](const UserProfile &p) { return p.id == third; }));

    // Survives a restart; showing the tab again selects the first.
    std::unique_ptr<AppState> reopened = harness.started();
    // Compares whole profiles, so the ids have to survive as well as the names.
    EXPECT_EQ(reopened->preferences->userProfiles, profiles());

    // Each removal leaves the first remaining profile selected, so the button keeps working until
    // the list is empty.
    while (!profiles().isEmpty())
        remove->click();
    EXPECT_EQ(tab->selectedProfileId(), std::nullopt);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(name->text(), QString());
    EXPECT_FALSE(save->isVisibleTo(tab.get())); // the empty state instead of the form
}

TEST_F(GitAndProfilesSettingsTest, WithoutAnIdentityNameNothingIsSeededAndPlusAddsANewIdentity)
{
    // An email alone does not seed a profile; the name decides.
    state->session().userIdentity = UserIdentity{QString(), QStringLiteral("anon@example.com")};
    UserProfilesSettingsTab tab(*state);
    EXPECT_TRUE(state->preferences->userProfiles.isEmpty());
    EXPECT_FALSE(named<QToolButton>(tab, QStringLiteral("Remove profile"))->isEnabled());
    named<QToolButton>(tab, QStringLiteral("Add profile"))->click();
    ASSERT_EQ(state->preferences->userProfiles.size(), 1);
    EXPECT_EQ(state->preferences->userProfiles.first().name, QStringLiteral("New Identity"));
    // With no profile to duplicate, + takes what the identity has, here the email, and puts in a
    // name of its own.
    EXPECT_EQ(state->preferences->userProfiles.first().email, QStringLiteral("anon@example.com"));
}

TEST_F(GitAndProfilesSettingsTest, ApplyToActiveRepoConfirmsOnlyWhatSucceeded)
{
    test::TestRepository repository = test::TestRepository::init();
    // The repository starts with a key of its own, so the test can see whether an empty field in
    // the profile would wipe it.
    repository.git({"config", "--local", "user.signingkey", "OLDKEY"});
    test::showRepository(*state, repository.path());
    // A profile stored beforehand, so the form starts from it and its values differ from what is
    // typed below.
    state->updatePreferences([](AppPreferences &preferences) {
        preferences.userProfiles = {{QUuid::createUuid(), QStringLiteral("Stored"), QString(), QString()}};
    });
    UserProfilesSettingsTab tab(*state);
    auto *apply = named<QPushButton>(tab, QStringLiteral("Apply to Active Repo"));
    ASSERT_TRUE(apply->isVisibleTo(&tab));

    // Unsaved edits are applied as typed; an empty signing key leaves the repository's own.
    test::typeInto(named<QLineEdit>(tab, QStringLiteral("User name")), QStringLiteral("Ada"));
    test::typeInto(named<QLineEdit>(tab, QStringLiteral("Email")), QStringLiteral("ada@example.com"));
    apply->click();
    ASSERT_TRUE(eventually([&] { return !tab.isApplying(); }));
    EXPECT_EQ(tab.feedbackMessage(), QStringLiteral("Applied to active repository"));
    EXPECT_EQ(repository.gitText({"config", "--local", "user.name"}), QStringLiteral("Ada"));
    EXPECT_EQ(repository.gitText({"config", "--local", "user.email"}), QStringLiteral("ada@example.com"));
    // An empty field means "leave alone" here, unlike in the global form, where emptying the
    // signing key removes it.
    EXPECT_EQ(repository.gitText({"config", "--local", "user.signingkey"}), QStringLiteral("OLDKEY"));
    // Applying writes to the repository only; the profile keeps its old name until Save Profile.
    EXPECT_EQ(state->preferences->userProfiles.first().name, QStringLiteral("Stored"));

    // A write that fails is told by the window, not confirmed here.
    writePreference(*state, &AppPreferences::gitBinaryPath, test::writeGitThatFails(folder, "*user.email*", false));
    UserProfilesSettingsTab again(*state);
    auto *applyAgain = named<QPushButton>(again, QStringLiteral("Apply to Active Repo"));
    test::typeInto(named<QLineEdit>(again, QStringLiteral("Email")), QStringLiteral("new@example.com"));
    applyAgain->click();
    ASSERT_TRUE(eventually([&] { return !again.isApplying(); }));
    EXPECT_EQ(again.feedbackMessage(), std::nullopt);
    // The failure reaches the state's lastError, which belongs to the whole window, and the tab
    // gives no confirmation of its own.
    EXPECT_TRUE(state->lastError->has_value());
}

// --- SSH agent and environment ---

TEST_F(GitAndProfilesSettingsTest, TheAgentPickerSetsTheSocketGitRunsGet)
{
    SSHAndEnvironmentSettingsTab tab(*state);
    auto *picker = named<QComboBox>(tab, QStringLiteral("SSH Agent"));
    auto *socket = named<QLineEdit>(tab, QStringLiteral("Custom agent socket"));
    QStringList entries;
    for (int i = 0; i < picker->count(); ++i)
        entries.append(picker->itemText(i));
    // The order matters to this test, since the choices below are made by index: 0 is the system
    // agent and 4 the custom path.
    EXPECT_EQ(entries, (QStringList{"System SSH Agent", "1Password SSH Agent", "GnuPG Agent", "GNOME Keyring",
                                    "Custom Socket Path"}));
    EXPECT_FALSE(socket->isVisibleTo(&tab));
    const auto choose = [&](int index) {
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        // Showing or hiding the socket field follows the choice with a delay, so the events are
        // run before anything is checked.
        QCoreApplication::processEvents();
    };
    // Asks the runner itself each time, so the test sees the value a git run would get and not
    // just the preference.
    const auto socketOfRuns = [&] { return test::runnerEnvironmentValue(*state->runner(), QStringLiteral("SSH_AUTH_SOCK")); };

    QSignalSpy changes(state.get(), &AppState::preferencesDidChange);
    choose(0); // already chosen: nothing saved
    EXPECT_EQ(changes.count(), 0);

    choose(1);
    EXPECT_EQ(socketOfRuns(), QDir::homePath() + QStringLiteral("/.1password/agent.sock"));
    choose(2);
    // Only the end of the path is compared, as for the keyring below, because the folder in front
    // depends on the machine and the session.
    EXPECT_TRUE(socketOfRuns().endsWith(QStringLiteral("S.gpg-agent.ssh"))) << socketOfRuns().toStdString();
    choose(3);
    EXPECT_TRUE(socketOfRuns().endsWith(QStringLiteral("/ssh"))) << socketOfRuns().toStdString();

    choose(4);
    ASSERT_TRUE(socket->isVisibleTo(&tab));
    socket->setFocus();
    // The leading space is deliberate. It stays in the preference and in the field, and is dropped
    // only when the path is handed to git.
    QTest::keyClicks(socket, QStringLiteral(" /tmp/agent.sock"));
    EXPECT_EQ(state->preferences->customSSHAgentSocket, QStringLiteral(" /tmp/agent.sock")); // stored as typed
    EXPECT_EQ(socketOfRuns(), QStringLiteral("/tmp/agent.sock"));

    // Another agent hides the path and keeps it for next time.
    choose(0);
    EXPECT_FALSE(socket->isVisibleTo(&tab));
    // With the system agent, git gets the variable this process was started with; if that is
    // unset, both sides are empty.
    EXPECT_EQ(socketOfRuns(), QString::fromUtf8(qgetenv("SSH_AUTH_SOCK")));
    choose(4);
    EXPECT_EQ(socket->text(), QStringLiteral(" /tmp/agent.sock"));
    std::unique_ptr<AppState> reopened = harness.started();
    EXPECT_EQ(reopened->preferences->sshAgent, SSHAgentOption::custom);
    EXPECT_EQ(reopened->preferences->customSSHAgentSocket, QStringLiteral(" /tmp/agent.sock"));
}

TEST_F(GitAndProfilesSettingsTest, TheLoginShellListKeepsMultiLineValuesAndMasksCredentials)
{
    // Plays a login shell. It exits with 3 unless called with -l -c, greets first as a profile
    // script may, and then runs the requested command with env replaced by a function. That
    // function prints five records ended by NUL bytes: one has a line break in its value and one
    // has no equals sign.
    const QString shell = writeFakeExecutable(
        folder.filePath(QStringLiteral("shell")), "fake-shell",
        "[ \"$1 $2\" = '-l -c' ] || exit 3\n"
        "echo 'Welcome!'\n"
        "env() { printf 'ZED=last\\0MULTI=line one\\nline two\\0GITHUB_TOKEN=ghp_secret\\0no equals sign\\0ALPHA=1\\0'; }\n"
        "eval \"$3\"");
    // Set before the editor is built, because the editor starts reading the shell as it is
    // created.
    const ScopedVariable shellVariable("SHELL", shell);
    EnvironmentVariablesEditor editor(*state);
    ASSERT_TRUE(eventually([&] { return !editor.isReadingShell(); }));

    // The greeting and the record without an equals sign are dropped, and the other four are
    // sorted by name. Since records end at NUL, the line break inside MULTI does not split it.
    EXPECT_EQ(editor.shellVariables(), (QList<EnvironmentPair>{{"ALPHA", "1"},
                                                                {"GITHUB_TOKEN", "ghp_secret"},
                                                                {"MULTI", "line one\nline two"},
                                                                {"ZED", "last"}}));
    auto *table = named<QTreeWidget>(editor, QStringLiteral("Login shell variables"));
    ASSERT_EQ(table->topLevelItemCount(), 4);
    // Row 1 is GITHUB_TOKEN after sorting. Its ten characters show as eight dots, as do the six of
    // API_KEY's value in the next test, so the mask does not give away the length.
    EXPECT_EQ(table->topLevelItem(1)->text(1), QStringLiteral("••••••••"));
    // The line break is drawn as a sign to keep the row on one line; the value itself, checked
    // above, still has it.
    EXPECT_EQ(table->topLevelItem(2)->text(1), QStringLiteral("line one⏎line two"));
    // The value is shown nowhere in the view.
    for (const QWidget *widget : editor.findChildren<QWidget *>())
        EXPECT_FALSE(widget->accessibleName().contains(QStringLiteral("ghp_secret")));
}

TEST_F(GitAndProfilesSettingsTest, CustomVariablesAreAddedTrimmedAndDeletedOneChangeAtATime)
{
    EnvironmentVariablesEditor editor(*state);
    auto *key = named<QLineEdit>(editor, QStringLiteral("New variable name"));
    auto *value = named<QLineEdit>(editor, QStringLiteral("New variable value"));
    auto *add = named<QPushButton>(editor, QStringLiteral("Add variable"));
    auto *empty = named<QLabel>(editor, QStringLiteral("No custom environment variables configured."));
    auto *table = named<QTreeWidget>(editor, QStringLiteral("Custom variables"));
    EXPECT_TRUE(empty->isVisibleTo(&editor));
    // The empty list keeps its Key and Value header.
    EXPECT_TRUE(table->header()->isVisibleTo(&editor));
    EXPECT_EQ(table->headerItem()->text(0), QStringLiteral("Key"));
    EXPECT_EQ(table->headerItem()->text(1), QStringLiteral("Value"));

    // A blank key is refused and both fields keep their text.
    QTest::keyClicks(key, QStringLiteral("   "));
    QTest::keyClicks(value, QStringLiteral("kept"));
    EXPECT_FALSE(add->isEnabled());
    // Return in the field is the second way to add and has to refuse a blank key just as the
    // disabled button does.
    QTest::keyClick(key, Qt::Key_Return);
    EXPECT_TRUE(state->preferences->customEnvironmentVariables.isEmpty());
    EXPECT_EQ(value->text(), QStringLiteral("kept"));

    const auto addVariable = [&](const QString &name, const QString &text) {
        test::typeInto(key, name);
        test::typeInto(value, text);
        add->click();
    };
    addVariable(QStringLiteral("  EDITOR "), QStringLiteral(" vim "));
    // The same name again with an empty value: it becomes an entry of its own and does not replace
    // the first.
    addVariable(QStringLiteral("EDITOR"), QString());
    addVariable(QStringLiteral("API_KEY"), QStringLiteral("s3cret"));
    // A successful add empties both fields, in contrast to the refused one above.
    EXPECT_EQ(key->text(), QString());
    EXPECT_EQ(value->text(), QString());
    const QList<CustomEnvVar> stored = state->preferences->customEnvironmentVariables;
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.at(0).key, QStringLiteral("EDITOR"));
    // Only the name is trimmed; spaces in a value may be meant and stay.
    EXPECT_EQ(stored.at(0).value, QStringLiteral(" vim "));
    EXPECT_NE(stored.at(0).id, stored.at(1).id);
    // The later entry of one name decides what git runs see.
    EXPECT_EQ(test::runnerEnvironmentValue(*state->runner(), QStringLiteral("EDITOR")), QString());
    ASSERT_EQ(table->topLevelItemCount(), 3);
    // Row 2 is API_KEY, the third one added: this table keeps the order of adding, unlike the
    // sorted list from the shell.
    EXPECT_EQ(table->topLevelItem(2)->text(1), QStringLiteral("••••••••"));
    EXPECT_FALSE(empty->isVisibleTo(&editor));

    auto *deleteKey = named<QToolButton>(editor, QStringLiteral("Delete API_KEY"));
    EXPECT_TRUE(deleteKey->text().isEmpty()) << "the trash symbol, not a letter";
    EXPECT_FALSE(deleteKey->icon().isNull());
    deleteKey->click();
    // The rows are rebuilt after a change. Without this the old Delete buttons would still exist
    // and could be found by name below.
    settle();
    ASSERT_EQ(state->preferences->customEnvironmentVariables.size(), 2);
    std::unique_ptr<AppState> reopened = harness.started();
    EXPECT_EQ(reopened->preferences->customEnvironmentVariables, state->preferences->customEnvironmentVariables);
    // Two rows share the name EDITOR. Each click removes one of them, and the button is looked up
    // again because the previous one went with its row.
    for (int i = 0; i < 2; ++i) {
        named<QToolButton>(editor, QStringLiteral("Delete EDITOR"))->click();
        settle();
    }
    EXPECT_TRUE(state->preferences->customEnvironmentVariables.isEmpty());
    EXPECT_TRUE(empty->isVisibleTo(&editor));

    // The toggle writes only its preference.
    auto *toggle = named<QCheckBox>(editor, QStringLiteral("Automatically request environment variables from login shell"));
    // The expected value is the opposite of whatever the default is, so the test does not depend
    // on it.
    const bool before = state->preferences->requestLoginShellEnvironment;
    EXPECT_EQ(toggle->isChecked(), before);
    toggle->click();
    EXPECT_EQ(state->preferences->requestLoginShellEnvironment, !before);
}

TEST_F(GitAndProfilesSettingsTest, WithoutAKeyringTheEditorSaysSecretValuesLastForTheSession)
{
    AppStateSetup setup = harness.setup();
    // Throws where the keyring would be opened, so the state behaves as on a machine without one,
    // whatever this machine offers.
    setup.beforeEnvironmentKeyring = [] { throw KeychainError(QStringLiteral("no Secret Service")); };
    // A state of its own beside the fixture's, because the hook has to be in the setup before the
    // state is made.
    const std::unique_ptr<AppState> keyless = harness.make(setup);
    EnvironmentVariablesEditor editor(*keyless);
    auto *notice = named<QLabel>(
        editor, QStringLiteral("No keyring is available, so the values of secret variables are kept for this session only."));
    const auto addVariable = [&](const char *key) {
        // Added through the preferences and not the editor's fields, so the editor has to notice a
        // change from outside.
        keyless->updatePreferences([key](AppPreferences &preferences) {
            preferences.customEnvironmentVariables.append({QUuid::createUuid(), QLatin1String(key), QStringLiteral("v")});
        });
    };
    addVariable("EDITOR");
    // The flag only says that no keyring was available. It is awaited first, so that the hidden
    // notice below is not hidden merely because the answer is still open.
    ASSERT_TRUE(eventually([&] { return keyless->environmentSecretsForSessionOnly.get(); }));
    EXPECT_FALSE(notice->isVisibleTo(&editor)) << "no secret to keep";
    addVariable("GITHUB_TOKEN");
    // Now both conditions hold, no keyring and a variable whose name marks it as secret, and the
    // notice appears.
    ASSERT_TRUE(eventually([&] { return notice->isVisibleTo(&editor); }));
    for (const QSize size : {QSize(760, 560), QSize(680, 520)}) {
        EXPECT_EQ(test::saveScreens(editor, QStringLiteral("settings-environment-without-keyring"), size).size(), 2);
        EXPECT_TRUE(test::layoutFaults(editor).isEmpty()) << test::layoutFaults(editor).join('\n').toStdString();
    }
}

TEST_F(GitAndProfilesSettingsTest, EachSectionRendersAtDefaultAndMinimumSize)
{
    // Filled so that the pictures show lists with entries, a masked value and the custom socket
    // field instead of empty states.
    state->updatePreferences([](AppPreferences &preferences) {
        preferences.userProfiles = {{QUuid::createUuid(), QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com"), QString()},
                                    {QUuid::createUuid(), QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com"), QStringLiteral("KEY1")}};
        preferences.customEnvironmentVariables = {{QUuid::createUuid(), QStringLiteral("EDITOR"), QStringLiteral("vim")},
                                                  {QUuid::createUuid(), QStringLiteral("GITHUB_TOKEN"), QStringLiteral("ghp_x")}};
        preferences.sshAgent = SSHAgentOption::custom;
    });
    SettingsWindow settings(*state);
    settings.show();
    settings.selectTab(SettingsTab::git);
    auto *sections = qobject_cast<SettingsSubTabContainer *>(settings.tabContent());
    ASSERT_TRUE(sections);
    const QStringList names{"git-config", "user-profiles", "ssh-environment"};
    for (int section = 0; section < names.size(); ++section) {
        sections->select(section);
        // The cast succeeds only for the configuration section. Its pictures wait until the loaded
        // values and the found binaries are in place.
        if (auto *config = qobject_cast<GitConfigSettingsTab *>(sections->content())) {
            ASSERT_TRUE(eventually([&] { return !config->isLoading() && !config->isDetectingGit(); }));
        }
        // Searched as a child because the editor is only part of its section. This test sets no
        // fake shell, so the real login shell is read, which may take long: hence the wide limit.
        if (auto *editor = sections->content()->findChild<EnvironmentVariablesEditor *>()) {
            ASSERT_TRUE(eventually([&] { return !editor->isReadingShell(); }, 30000));
        }
        for (const QSize size : {QSize(900, 620), QSize(820, 500)}) {
            // Both sizes are taken of the same section, so a layout that only fits the larger
            // window shows up.
            settings.resize(size);
            EXPECT_EQ(test::saveScreens(settings, QStringLiteral("settings-git-") + names.at(section), size).size(), 2);
        }
        // Runs once for each section, after the resizing, and lists the unnamed controls in the
        // message.
        EXPECT_TRUE(test::unnamedControls(settings).isEmpty()) << test::unnamedControls(settings).join('\n').toStdString();
    }
}

} // namespace
} // namespace brindlemoor
