#pragma once
// Every user setting of the application as one value record, with its JSON coding (absent or null
// members take their defaults, legacy shortcuts are migrated) and the operations on shortcuts and names.

#include "Preferences/DiffThemePalette.h"
#include "Preferences/KeyboardShortcuts.h"
#include "Preferences/PreferenceOptions.h"
#include "Preferences/UserProfiles.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace brindlemoor {

// Shortcut-action raw value → combination; keys that name no action are kept as they are.
using KeybindingMap = QMap<QString, KeyCombo>;

// The member initialisers are the defaults, except for the two paths that depend on the machine
// (home folder, git location): makeDefault() fills those in.
struct AppPreferences {
    QString defaultCloneDirectory;
    QString terminalApplication = QStringLiteral("Terminal");
    AutoFetchInterval autoFetchInterval = AutoFetchInterval::thirtyMinutes;
    bool warnWhenDiscardingChanges = true;
    bool autoConvertRefNames = true;
    HistoryCommitLimit historyCommitLimit = HistoryCommitLimit::fiveHundred;
    CommitDateFormatOption commitDateFormat = CommitDateFormatOption::dotShort;
    MergeCommitDiffMode mergeCommitDiffMode = MergeCommitDiffMode::firstParent;
    WorkingCopyDoubleClickAction workingCopyDoubleClick = WorkingCopyDoubleClickAction::openDefaultApp;
    WorkingCopySpacebarAction workingCopySpacebar = WorkingCopySpacebarAction::toggleStaging;
    WorkingCopyFontSize workingCopyFontSize = WorkingCopyFontSize::medium;
    FilenameTruncationMode workingCopyTruncation = FilenameTruncationMode::middle;
    AppAppearanceMode appearanceMode = AppAppearanceMode::automatic;
    QString gitBinaryPath;
    QString externalDiffTool = QStringLiteral("None");
    QString externalMergeTool = QStringLiteral("None");
    bool enableSyntaxColoring = true;
    bool syntaxColoringInDiffs = true;
    bool showInvisibleCharacters = false;
    qint64 tabWidth = 4;
    qint64 largeDiffWarningKB = 200;
    QString selectedThemeId = DiffThemePalette::automaticThemeId;
    // The generic fixed-width family; the GUI maps it to the desktop's monospace font.
    QString diffFontName = QStringLiteral("Monospace");
    double diffFontSize = 12.5;
    bool showSubjectLimitCounter = true;
    qint64 subjectCharLimit = 50;
    BodyWrapMode bodyWrapMode = BodyWrapMode::softWrap;
    qint64 bodyCharLimit = 72;
    bool showCommitTemplatesButton = true;
    bool warnIfMessageContainsComments = false;
    bool alwaysRemoveCommentLines = true;
    KeybindingMap keybindings = defaultKeybindings();
    QList<UserProfile> userProfiles;
    QList<CommitTemplate> commitTemplates{CommitTemplate::starterTemplate()};
    bool enableAIAgent = false;
    AIAgentProvider aiAgentProvider = AIAgentProvider::claudeCode;
    QString customAICommand;
    bool showAISetupButtonInCommitView = true;
    QList<AIPromptPreset> aiPromptPresets = AIPromptPreset::builtInPresets();
    SSHAgentOption sshAgent = SSHAgentOption::system;
    QString customSSHAgentSocket;
    bool requestLoginShellEnvironment = true;
    QList<CustomEnvVar> customEnvironmentVariables;
    UpdateReleaseChannel updateChannel = UpdateReleaseChannel::stable;
    bool automaticallyCheckForUpdates = true;
    bool automaticallyDownloadUpdates = false;
    UpdateCheckInterval updateCheckInterval = UpdateCheckInterval::hourly;
    QString customUpdateFeedURL;
    bool autoIndexGitRepositories = true;
    // A leading "~" stands for the home folder.
    QStringList indexerIgnorePaths = defaultIndexerIgnorePaths();

    // The defaults, with the home folder and the default git location resolved now.
    [[nodiscard]] static AppPreferences makeDefault();
    // One entry per shortcut action, under its raw value, holding its default combination.
    [[nodiscard]] static KeybindingMap defaultKeybindings();
    [[nodiscard]] static QStringList defaultIndexerIgnorePaths();

    // The stored combination, else the action's default.
    [[nodiscard]] KeyCombo combo(ShortcutAction action) const;
    void setCombo(const KeyCombo &combo, ShortcutAction action);
    void resetKeybinding(ShortcutAction action);
    // Entries under keys that name no action stay.
    void resetAllKeybindings();

    [[nodiscard]] const DiffThemePalette &activeDiffTheme(bool isDarkAppearance) const;
    // With autoConvertRefNames on, replaces the characters git refuses in a typed ref name (no
    // trimming, no validation); otherwise the name unchanged.
    [[nodiscard]] QString sanitizeRefNameIfNeeded(const QString &name) const;

    // Writes all fifty members. Throws PreferencesCodingError (invalidValue) for a font size that
    // JSON cannot hold (NaN, infinity).
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QByteArray toJsonData() const;
    // Throws PreferencesCodingError when any present member fails to decode.
    [[nodiscard]] static AppPreferences fromJson(const QJsonObject &object);
    // As fromJson, for the JSON text; text that is not a JSON object fails too.
    [[nodiscard]] static AppPreferences fromJsonData(const QByteArray &data);

    // Exchanges ⌘8/⌘7 of sectionHooks/sectionRepoSettings back from an older default.
    [[nodiscard]] static KeybindingMap migrateLegacySectionShortcuts(KeybindingMap map);
    // Replaces retired defaults, and gives the window actions added later their defaults unless
    // they were stored (`savedActions`) or another entry already holds their default.
    [[nodiscard]] static KeybindingMap migrateLegacyWindowShortcuts(KeybindingMap map, const QSet<QString> &savedActions);

    friend bool operator==(const AppPreferences &, const AppPreferences &) = default;
};

} // namespace brindlemoor
