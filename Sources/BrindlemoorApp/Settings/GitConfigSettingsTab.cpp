/*
 * Edits the global git configuration in a form and chooses the git binary and the diff and merge
 * tools. The binary and the tools are preferences and are written as soon as one is picked, while
 * identity, signing key, signers file and the signing switch wait in m_config until save() runs.
 * The constructor builds the widgets first, then starts the binary detection and load(), whose
 * results return through EngineCall callbacks and fill them. A load that could read nothing blocks
 * saving. save() compares with freshly read values, writes, refreshes the session and reports in
 * the banner.
 */
#include "Settings/GitConfigSettingsTab.h"

#include "Theme/InitialsAvatar.h"
#include "Settings/SettingsForm.h"

#include "Git/GitRunner.h"
#include "Models/HomeLists.h"
#include "Platform/FilePaths.h"
#include "State/AppState.h"
#include "State/CommitComposerMessage.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Takes its colour from a palette role, so the text follows the palette without being set again.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(viewFont(11));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLineEdit *field(const QString &title, const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setAccessibleName(title);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// A column's controls keep to its left edge; a row's are centred on its line.
QWidget *stack(QBoxLayout::Direction direction, int spacing, const QList<QWidget *> &items, QWidget *parent)
{
    return controlBox(direction, spacing, items, parent,
                      direction == QBoxLayout::TopToBottom ? Qt::AlignLeft : Qt::AlignVCenter);
}

// Returns the dialog unopened, so that the caller can connect fileSelected before calling open().
// It deletes itself on close, so the pointer must not be kept after that.
QFileDialog *fileChooser(QWidget *over, const QString &title, const QString &folder, bool showHidden)
{
    auto *dialog = new QFileDialog(over, title, folder);
    dialog->setObjectName(title);
    dialog->setAccessibleName(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Adds hidden entries to the filter already set, so that a binary below a folder whose name
    // starts with a dot can be reached.
    if (showHidden)
        dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

} // namespace

// The order matters. m_tools is needed by buildToolPicker, the fields must exist before they are
// connected, and detection and load() come last because they use the finished widgets.
GitConfigSettingsTab::GitConfigSettingsTab(AppState &state, QWidget *parent) : QScrollArea(parent), m_state(state)
{
    setAccessibleName(QStringLiteral("Git Config"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Git Config scroll bar"));
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Git Config horizontal scroll bar"));
    m_tools = SystemEnvironmentHelper::detectDiffMergeTools();

    auto *page = new SettingsPage(28, 20, 14, this);
    const auto divider = [page] { page->addDivider(2); };

    page->addRow(QStringLiteral("Git binary:"), buildGitRow(page));
    divider();
    page->addWidget(buildIdentity(page));
    divider();

    m_signingKey = field(QStringLiteral("Global signing key"), QStringLiteral("No Signing Key (GPG key ID or SSH pubkey)"), page);
    page->addRow(
        QStringLiteral("Global signing key:"),
        stack(QBoxLayout::TopToBottom, 4,
              {m_signingKey, note(QStringLiteral("SSH keys are loaded through the configured SSH Agent."), page)}, page));
    m_signingKey->setMinimumWidth(360);

    m_signers = field(QStringLiteral("Allowed signers file"), QStringLiteral("No Allowed Signers File"), page);
    m_signers->setMinimumWidth(260);
    auto *chooseSigners = new QPushButton(QStringLiteral("Choose…"), page);
    chooseSigners->setAccessibleName(QStringLiteral("Choose allowed signers file"));
    connect(chooseSigners, &QPushButton::clicked, this, &GitConfigSettingsTab::chooseAllowedSigners);
    page->addRow(QStringLiteral("Allowed signers file:"),
                                  stack(QBoxLayout::LeftToRight, 6, {m_signers, chooseSigners}, page));

    m_sign = new QCheckBox(QStringLiteral("Sign commits globally (commit.gpgsign)"), page);
    m_sign->setAccessibleName(m_sign->text());
    page->addRow(QString(), m_sign);

    m_save = new QPushButton(QStringLiteral("Save Global Git Config"), page);
    m_save->setAccessibleName(m_save->text());
    // As the default button of a dialog, this one is also pressed by Enter.
    m_save->setDefault(true);
    m_bannerLabel = new QLabel(page);
    m_bannerLabel->setAccessibleName(QStringLiteral("Save result"));
    m_bannerLabel->setFont(viewFont(11.5));
    m_bannerLabel->setWordWrap(true);
    m_bannerLabel->setMinimumWidth(190);
    m_bannerLabel->hide();
    connect(m_save, &QPushButton::clicked, this, &GitConfigSettingsTab::save);
    page->addRow(QString(), stack(QBoxLayout::LeftToRight, 10, {m_save, m_bannerLabel}, page));
    divider();

    page->addRow(QStringLiteral("Diff tool:"),
                                  buildToolPicker(QStringLiteral("Diff tool"), &AppPreferences::externalDiffTool, page));
    page->addRow(QStringLiteral("Merge tool:"),
                                  buildToolPicker(QStringLiteral("Merge tool"), &AppPreferences::externalMergeTool, page));
    page->finish();
    setWidget(page);

    // Edits stay in the view until the save.
    const auto edited = [this](QString GlobalGitConfigSnapshot::*member) {
        return [this, member](const QString &text) {
            m_config.*member = text;
            if (member == &GlobalGitConfigSnapshot::userName)
                m_identity.avatar->setInitials(identityInitials(text));
        };
    };
    // textEdited fires for typing and not for setText, so filling these three fields in
    // showConfig() does not come back as an edit.
    connect(m_identity.name, &QLineEdit::textEdited, this, edited(&GlobalGitConfigSnapshot::userName));
    connect(m_identity.email, &QLineEdit::textEdited, this, edited(&GlobalGitConfigSnapshot::userEmail));
    connect(m_signingKey, &QLineEdit::textEdited, this, edited(&GlobalGitConfigSnapshot::signingKey));
    // This field uses textChanged because the file chooser fills it with setText, which textEdited
    // would miss. The price is that showConfig() has to block its signals when it loads the stored
    // value.
    connect(m_signers, &QLineEdit::textChanged, this, edited(&GlobalGitConfigSnapshot::allowedSignersFile));
    connect(m_sign, &QCheckBox::toggled, this, [this](bool on) { m_config.signCommits = on; });

    updateSaveButton();
    detectGitBinaries(m_state.preferences->gitBinaryPath);
    load();
}

QWidget *GitConfigSettingsTab::buildGitRow(QWidget *parent)
{
    m_gitPicker = new QComboBox(parent);
    m_gitPicker->setAccessibleName(QStringLiteral("Git binary"));
    m_gitPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_gitPicker->setMinimumContentsLength(28);
    m_chooseGit = new QPushButton(QStringLiteral("Choose…"), parent);
    m_chooseGit->setAccessibleName(QStringLiteral("Choose Git binary"));
    connect(m_chooseGit, &QPushButton::clicked, this, &GitConfigSettingsTab::chooseGit);
    // activated fires when the user picks an entry and not when the index is set from code, so
    // rebuilding the list never writes a preference. The path is stored in the item's data, since
    // the visible text is a label and may differ.
    connect(m_gitPicker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_gitPicker->count())
            writePreference(m_state, &AppPreferences::gitBinaryPath, m_gitPicker->itemData(index).toString());
    });
    // A changed preference rebuilds the whole list instead of moving the index, because the
    // entries themselves depend on the stored path while detection is running.
    followPreferences(m_state, m_gitPicker, [this](const AppPreferences &) { showGitBinaries(); });
    return stack(QBoxLayout::TopToBottom, 4,
                 {stack(QBoxLayout::LeftToRight, 8, {m_gitPicker, m_chooseGit}, parent),
                  note(QStringLiteral("Minimum required Git version is 2.44.0"), parent)},
                 parent);
}

QWidget *GitConfigSettingsTab::buildIdentity(QWidget *parent)
{
    auto *block = new QWidget(parent);
    QHBoxLayout *row = rowLayout(block, 14);
    auto *rows = new QWidget(block);
    QVBoxLayout *rowsLayout = columnLayout(rows, 10);
    m_identity.name = field(QStringLiteral("Global user name"), QStringLiteral("Full Name"), rows);
    m_identity.email = field(QStringLiteral("Global email"), QStringLiteral("you@example.com"), rows);
    for (QLineEdit *edit : {m_identity.name, m_identity.email})
        edit->setMinimumWidth(300);
    rowsLayout->addWidget(prefFormRow(QStringLiteral("Global user name:"), m_identity.name, rows));
    rowsLayout->addWidget(prefFormRow(QStringLiteral("Global email:"), m_identity.email, rows));
    row->addWidget(rows, 0, Qt::AlignVCenter);
    m_identity.avatar = new InitialsAvatar(48, 18, 0.28, block);
    row->addWidget(m_identity.avatar, 0, Qt::AlignVCenter);
    row->addSpacing(20);
    row->addStretch(1);
    return block;
}

// Entry i of the picker is m_tools.at(i), and both directions rely on that. The list must
// therefore not change after the picker is built. A stored tool that is not in it gives index -1,
// and nothing is shown as chosen.
QWidget *GitConfigSettingsTab::buildToolPicker(const QString &title, QString AppPreferences::*field, QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setAccessibleName(title);
    picker->addItems(m_tools);
    followPreferences(m_state, picker, [picker, this, field](const AppPreferences &preferences) {
        const QSignalBlocker quiet(picker);
        picker->setCurrentIndex(int(m_tools.indexOf(preferences.*field)));
    });
    connect(picker, &QComboBox::activated, this, [this, field](int index) {
        if (index >= 0 && index < m_tools.size())
            writePreference(m_state, field, m_tools.at(index));
    });
    return picker;
}

// Starts a detection and returns at once. The work receives a copy of the path and touches no
// member of the tab; the members change in the second callback. The path just chosen is passed
// along so that detection can consider it too.
void GitConfigSettingsTab::detectGitBinaries(const std::optional<QString> &extraPath)
{
    // Each candidate runs `--version`, and one that hangs is waited for up to its limit: not here.
    m_detecting = true;
    m_chooseGit->setEnabled(false);
    // Each run takes the next number. If run 2 starts before run 1 has answered, the answer of run
    // 1 finds m_detection at 2 and is dropped, leaving the flag and the button for run 2 to reset.
    const quint64 detection = ++m_detection;
    EngineCall::start(
        this, [extraPath](const CancellationToken &) { return SystemEnvironmentHelper::detectGitBinaries(extraPath); },
        [this, detection](EngineOutcome<QList<DetectedBinaryOption>> outcome) {
            if (detection != m_detection)
                return;
            m_detecting = false;
            m_chooseGit->setEnabled(true);
            // A run that ended without a value keeps the list found before, so a failure does not
            // empty the picker.
            if (outcome.value)
                m_gitBinaries = *outcome.value;
            showGitBinaries();
        });
    // Runs before the result is in, so the picker can show the stored path in the meantime.
    showGitBinaries();
}

void GitConfigSettingsTab::showGitBinaries()
{
    const QString stored = m_state.preferences->gitBinaryPath;
    QList<DetectedBinaryOption> entries = m_gitBinaries;
    // Until the first detection ends the picker names the stored binary alone.
    if (m_detecting && entries.isEmpty() && !stored.isEmpty())
        entries.append({stored, stored});
    // clear() and addItem() move the current index on their own, and the blocker hides these
    // passing states from listeners.
    const QSignalBlocker quiet(m_gitPicker);
    m_gitPicker->clear();
    int chosen = -1;
    for (const DetectedBinaryOption &option : entries) {
        // The count is read before the entry is added, so it equals the position the entry is
        // about to get. If the stored path is the second of three, one entry exists at that moment
        // and chosen becomes 1. Without a match it stays -1 and no entry is selected.
        if (option.path == stored)
            chosen = m_gitPicker->count();
        m_gitPicker->addItem(option.label, option.path);
    }
    m_gitPicker->setCurrentIndex(chosen);
}

void GitConfigSettingsTab::chooseGit()
{
    QFileDialog *dialog = fileChooser(this, QStringLiteral("Choose Git Binary"), gitChooserFolder, true);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        // A file that cannot be executed is ignored, and the stored binary stays in use.
        if (path.isEmpty() || !isExecutableFile(path))
            return;
        // The preference is written before detection starts, so the interim list and the final one
        // both compare against the new path.
        writePreference(m_state, &AppPreferences::gitBinaryPath, path);
        detectGitBinaries(path);
    });
    dialog->open();
}

void GitConfigSettingsTab::chooseAllowedSigners()
{
    QFileDialog *dialog = fileChooser(this, QStringLiteral("Choose Allowed Signers File"), QString(), false);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        // setText triggers the textChanged handler, which copies the path into m_config. The file
        // is part of the form and reaches git's configuration with the next save.
        if (!path.isEmpty())
            m_signers->setText(path);
    });
    dialog->open();
}

// Reads the configuration away from the form and fills it when the answer arrives. The work holds
// the runner by shared pointer, so it stays alive for the whole call even if the state changes to
// another one.
void GitConfigSettingsTab::load()
{
    const std::shared_ptr<GitRunner> runner = m_state.runner();
    EngineCall::start(
        this, [runner](const CancellationToken &) { return SystemEnvironmentHelper::loadGlobalGitConfig(*runner); },
        [this](EngineOutcome<GlobalGitConfigSnapshot> outcome) {
            m_loading = false;
            // A git that could not read a single key has told us nothing; a save would only guess.
            m_loadFailed = !outcome.value ||
                           outcome.value->unreadableKeys.size() == SystemEnvironmentHelper::globalGitConfigKeys().size();
            if (outcome.value) {
                m_loaded = *outcome.value;
                m_config = m_loaded;
            }
            if (m_loadFailed)
                m_banner = QStringLiteral("Error: the global git configuration could not be read, so it cannot be saved.");
            // The form is filled before updateSaveButton() enables the fields, so nobody can type
            // into a field whose text is about to be replaced.
            showConfig();
            showBanner();
            updateSaveButton();
        });
}

// Copies m_config into the widgets without feeding it back. The signers field and the check box
// listen to signals that also fire for changes made by code, so these two are blocked; the others
// do not need it.
void GitConfigSettingsTab::showConfig()
{
    m_identity.name->setText(m_config.userName);
    m_identity.email->setText(m_config.userEmail);
    m_signingKey->setText(m_config.signingKey);
    {
        const QSignalBlocker quiet(m_signers);
        m_signers->setText(m_config.allowedSignersFile);
    }
    {
        const QSignalBlocker quiet(m_sign);
        m_sign->setChecked(m_config.signCommits);
    }
    // Set here by hand, because setText on the name field does not run the handler that updates
    // the avatar.
    m_identity.avatar->setInitials(identityInitials(m_config.userName));
}

// Works on a copy of the form, so typing during the save changes neither what is written nor what
// is recorded as saved.
void GitConfigSettingsTab::save()
{
    if (m_loading || m_loadFailed)
        return;
    const GlobalGitConfigSnapshot edited = m_config;
    const std::shared_ptr<GitRunner> runner = m_state.runner();
    m_saving = true;
    EngineCall::start(
        this,
        [edited, runner](const CancellationToken &) {
            // Each key is compared with what git holds now, not with what the tab read when it
            // opened: another program may have changed it since.
            const GlobalGitConfigSnapshot current = SystemEnvironmentHelper::loadGlobalGitConfig(*runner);
            GlobalGitConfigSnapshot wanted = edited;
            // The list then names the keys that could not be read when the tab loaded as well as
            // those that cannot be read now, so the save is told about both.
            wanted.unreadableKeys += current.unreadableKeys;
            SystemEnvironmentHelper::saveGlobalGitConfig(wanted, current, *runner);
            // Asked after the write: git creates ~/.gitconfig when neither file existed.
            return SystemEnvironmentHelper::globalGitConfigFile(runner->makeEnvironment(false, false));
        },
        [this, edited, guard = QPointer<GitConfigSettingsTab>(this)](EngineOutcome<QString> outcome) {
            // Covers an error and a cancelled call alike; a cancelled one has no error text, hence
            // the fallback. The edits stay in m_config and in the form, so the user can try again.
            if (!outcome.value) {
                m_saving = false;
                m_banner = QStringLiteral("Error: ") + outcome.error.value_or(QStringLiteral("the save was cancelled"));
                showBanner();
                return;
            }
            m_loaded = edited;
            m_loaded.unreadableKeys.clear();
            const QString file = HomeLists::displayPath(*outcome.value, QDir::homePath());
            // Success is reported only after the refresh calls back, so the working copy and refs
            // have been asked to pick up the new settings first. The session can outlive this tab,
            // which is why its callback goes through guard and not through this.
            m_state.session().refreshWorkingCopyAndRefs([guard, file] {
                if (!guard)
                    return;
                guard->m_saving = false;
                guard->m_banner = QStringLiteral("Saved to ") + file;
                guard->showBanner();
            });
        });
}

void GitConfigSettingsTab::showBanner()
{
    m_bannerLabel->setVisible(m_banner.has_value());
    if (!m_banner)
        return;
    m_bannerLabel->setText(*m_banner);
    // The colour follows from the text: a banner that starts with Error is red, any other is
    // green. A new failure message has to keep that prefix.
    setWidgetTextTone(*m_bannerLabel, m_banner->startsWith(QLatin1String("Error")) ? &ViewColors::red : &ViewColors::green);
}

void GitConfigSettingsTab::updateSaveButton()
{
    // A failed load turns off the button for good but not the fields, since they depend on
    // m_loading alone. Every change to either flag has to be followed by a call to this method.
    m_save->setEnabled(!m_loading && !m_loadFailed);
    // Nothing is typed into a form the load is about to fill.
    const std::initializer_list<QWidget *> fields{m_identity.name, m_identity.email, m_signingKey, m_signers, m_sign};
    for (QWidget *field : fields)
        field->setEnabled(!m_loading);
}

} // namespace brindlemoor
