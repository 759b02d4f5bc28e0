#include "Preferences/AppPreferences.h"

#include "Git/GitRunner.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace brindlemoor {

using namespace preferencescoding;

namespace {

// The migrations compare key text exactly, without canonical equivalence.
bool sameCombo(const KeyCombo &lhs, const KeyCombo &rhs)
{
    return lhs.key == rhs.key && lhs.command == rhs.command && lhs.shift == rhs.shift && lhs.option == rhs.option
        && lhs.control == rhs.control;
}

bool holds(const KeybindingMap &map, ShortcutAction action, const KeyCombo &combo)
{
    const auto found = map.constFind(rawValue(action));
    return found != map.constEnd() && sameCombo(found.value(), combo);
}

KeyCombo commandOnly(const char *key)
{
    return KeyCombo{QString::fromLatin1(key), true, false, false, false};
}

// Reads one member of the top record: absent or null keeps the default already in `field`.
template <typename Field, typename Decode>
void decodeMember(const QJsonObject &object, const QString &key, Field &field, Decode decode)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found.value().isNull())
        return;
    field = decode(found.value(), key);
}

template <PreferenceOption Option>
void decodeOption(const QJsonObject &object, const QString &key, Option &field)
{
    decodeMember(object, key, field, [](const QJsonValue &value, const QString &path) {
        return optionFromJson<Option>(value, path);
    });
}

KeybindingMap decodeKeybindings(const QJsonValue &value, const QString &path)
{
    const QJsonObject object = decodeObject(value, path);
    KeybindingMap map;
    for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry) {
        const QString entryPath = joinPath(path, entry.key());
        const QJsonObject comboObject = decodeObject(entry.value(), entryPath);
        try {
            map.insert(entry.key(), KeyCombo::fromJson(comboObject));
        } catch (const PreferencesCodingError &error) {
            throw error.nestedIn(entryPath);
        }
    }
    return map;
}

QStringList decodeStringList(const QJsonValue &value, const QString &path)
{
    const QJsonArray array = decodeArray(value, path);
    QStringList strings;
    strings.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index)
        strings.append(decodeString(array.at(index), path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']')));
    return strings;
}

} // namespace

AppPreferences AppPreferences::makeDefault()
{
    AppPreferences preferences;
    preferences.defaultCloneDirectory = QDir::homePath();
    preferences.gitBinaryPath = GitRunner::resolveDefaultGitURL();
    return preferences;
}

KeybindingMap AppPreferences::defaultKeybindings()
{
    KeybindingMap map;
    for (const ShortcutAction action : allCases<ShortcutAction>())
        map.insert(rawValue(action), defaultCombo(action));
    return map;
}

QStringList AppPreferences::defaultIndexerIgnorePaths()
{
    // Personal media and document folders, trash, caches and toolchain stores: large trees that
    // hold no repositories of the user's own.
    return {
        QStringLiteral("~/Desktop"),  QStringLiteral("~/Documents"),          QStringLiteral("~/Videos"),
        QStringLiteral("~/Music"),    QStringLiteral("~/Pictures"),           QStringLiteral("~/Downloads"),
        QStringLiteral("~/Applications"), QStringLiteral("~/.cache"),       QStringLiteral("~/.local/share/Trash"),
        QStringLiteral("~/snap"),     QStringLiteral("~/.cargo"),             QStringLiteral("~/.rustup"),
        QStringLiteral("~/.npm"),     QStringLiteral("~/.var"),               QStringLiteral("~/go"),
    };
}

KeyCombo AppPreferences::combo(ShortcutAction action) const
{
    const auto found = keybindings.constFind(rawValue(action));
    if (found == keybindings.constEnd())
        return defaultCombo(action);
    return found.value();
}

void AppPreferences::setCombo(const KeyCombo &combo, ShortcutAction action)
{
    keybindings.insert(rawValue(action), combo);
}

void AppPreferences::resetKeybinding(ShortcutAction action)
{
    keybindings.insert(rawValue(action), defaultCombo(action));
}

void AppPreferences::resetAllKeybindings()
{
    for (const ShortcutAction action : allCases<ShortcutAction>())
        resetKeybinding(action);
}

const DiffThemePalette &AppPreferences::activeDiffTheme(bool isDarkAppearance) const
{
    return DiffThemePalette::resolved(selectedThemeId, isDarkAppearance);
}

QString AppPreferences::sanitizeRefNameIfNeeded(const QString &name) const
{
    if (!autoConvertRefNames)
        return name;
    QString result = name;
    result.replace(QLatin1String(" "), QLatin1String("-"));
    result.replace(QLatin1String(".."), QLatin1String("-"));
    result.replace(QLatin1String("~"), QLatin1String("-"));
    result.replace(QLatin1String("^"), QLatin1String("-"));
    result.replace(QLatin1String(":"), QLatin1String("-"));
    result.remove(QLatin1Char('?'));
    result.remove(QLatin1Char('*'));
    result.remove(QLatin1Char('['));
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (result.contains(QLatin1String("//")))
        result.replace(QLatin1String("//"), QLatin1String("/"));
    return result;
}

QJsonObject AppPreferences::toJson() const
{
    if (!std::isfinite(diffFontSize))
        throw PreferencesCodingError(PreferencesCodingError::Kind::invalidValue, QStringLiteral("diffFontSize"),
                                     QStringLiteral("Unable to encode a non-finite number in JSON."));
    QJsonObject keybindingsObject;
    for (auto entry = keybindings.constBegin(); entry != keybindings.constEnd(); ++entry)
        keybindingsObject.insert(entry.key(), entry.value().toJson());

    return QJsonObject{
        {QStringLiteral("defaultCloneDirectory"), defaultCloneDirectory},
        {QStringLiteral("terminalApplication"), terminalApplication},
        {QStringLiteral("autoFetchInterval"), optionToJson(autoFetchInterval)},
        {QStringLiteral("warnWhenDiscardingChanges"), warnWhenDiscardingChanges},
        {QStringLiteral("autoConvertRefNames"), autoConvertRefNames},
        {QStringLiteral("historyCommitLimit"), optionToJson(historyCommitLimit)},
        {QStringLiteral("commitDateFormat"), optionToJson(commitDateFormat)},
        {QStringLiteral("mergeCommitDiffMode"), optionToJson(mergeCommitDiffMode)},
        {QStringLiteral("workingCopyDoubleClick"), optionToJson(workingCopyDoubleClick)},
        {QStringLiteral("workingCopySpacebar"), optionToJson(workingCopySpacebar)},
        {QStringLiteral("workingCopyFontSize"), optionToJson(workingCopyFontSize)},
        {QStringLiteral("workingCopyTruncation"), optionToJson(workingCopyTruncation)},
        {QStringLiteral("appearanceMode"), optionToJson(appearanceMode)},
        {QStringLiteral("gitBinaryPath"), gitBinaryPath},
        {QStringLiteral("externalDiffTool"), externalDiffTool},
        {QStringLiteral("externalMergeTool"), externalMergeTool},
        {QStringLiteral("enableSyntaxColoring"), enableSyntaxColoring},
        {QStringLiteral("syntaxColoringInDiffs"), syntaxColoringInDiffs},
        {QStringLiteral("showInvisibleCharacters"), showInvisibleCharacters},
        {QStringLiteral("tabWidth"), tabWidth},
        {QStringLiteral("largeDiffWarningKB"), largeDiffWarningKB},
        {QStringLiteral("selectedThemeId"), selectedThemeId},
        {QStringLiteral("diffFontName"), diffFontName},
        {QStringLiteral("diffFontSize"), diffFontSize},
        {QStringLiteral("showSubjectLimitCounter"), showSubjectLimitCounter},
        {QStringLiteral("subjectCharLimit"), subjectCharLimit},
        {QStringLiteral("bodyWrapMode"), optionToJson(bodyWrapMode)},
        {QStringLiteral("bodyCharLimit"), bodyCharLimit},
        {QStringLiteral("showCommitTemplatesButton"), showCommitTemplatesButton},
        {QStringLiteral("warnIfMessageContainsComments"), warnIfMessageContainsComments},
        {QStringLiteral("alwaysRemoveCommentLines"), alwaysRemoveCommentLines},
        {QStringLiteral("keybindings"), keybindingsObject},
        {QStringLiteral("userProfiles"), encodeRecordList(userProfiles)},
        {QStringLiteral("commitTemplates"), encodeRecordList(commitTemplates)},
        {QStringLiteral("enableAIAgent"), enableAIAgent},
        {QStringLiteral("aiAgentProvider"), optionToJson(aiAgentProvider)},
        {QStringLiteral("customAICommand"), customAICommand},
        {QStringLiteral("showAISetupButtonInCommitView"), showAISetupButtonInCommitView},
        {QStringLiteral("aiPromptPresets"), encodeRecordList(aiPromptPresets)},
        {QStringLiteral("sshAgent"), optionToJson(sshAgent)},
        {QStringLiteral("customSSHAgentSocket"), customSSHAgentSocket},
        {QStringLiteral("requestLoginShellEnvironment"), requestLoginShellEnvironment},
        {QStringLiteral("customEnvironmentVariables"), encodeRecordList(customEnvironmentVariables)},
        {QStringLiteral("updateChannel"), optionToJson(updateChannel)},
        {QStringLiteral("automaticallyCheckForUpdates"), automaticallyCheckForUpdates},
        {QStringLiteral("automaticallyDownloadUpdates"), automaticallyDownloadUpdates},
        {QStringLiteral("updateCheckInterval"), optionToJson(updateCheckInterval)},
        {QStringLiteral("customUpdateFeedURL"), customUpdateFeedURL},
        {QStringLiteral("autoIndexGitRepositories"), autoIndexGitRepositories},
        {QStringLiteral("indexerIgnorePaths"), QJsonArray::fromStringList(indexerIgnorePaths)},
    };
}

QByteArray AppPreferences::toJsonData() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

AppPreferences AppPreferences::fromJson(const QJsonObject &object)
{
    AppPreferences p = makeDefault();
    const auto text = [](const QJsonValue &value, const QString &path) { return decodeString(value, path); };
    const auto flag = [](const QJsonValue &value, const QString &path) { return decodeBool(value, path); };
    const auto integer = [](const QJsonValue &value, const QString &path) { return decodeInt64(value, path); };

    decodeMember(object, QStringLiteral("defaultCloneDirectory"), p.defaultCloneDirectory, text);
    decodeMember(object, QStringLiteral("terminalApplication"), p.terminalApplication, text);
    decodeOption(object, QStringLiteral("autoFetchInterval"), p.autoFetchInterval);
    decodeMember(object, QStringLiteral("warnWhenDiscardingChanges"), p.warnWhenDiscardingChanges, flag);
    decodeMember(object, QStringLiteral("autoConvertRefNames"), p.autoConvertRefNames, flag);
    decodeOption(object, QStringLiteral("historyCommitLimit"), p.historyCommitLimit);
    decodeOption(object, QStringLiteral("commitDateFormat"), p.commitDateFormat);
    decodeOption(object, QStringLiteral("mergeCommitDiffMode"), p.mergeCommitDiffMode);
    decodeOption(object, QStringLiteral("workingCopyDoubleClick"), p.workingCopyDoubleClick);
    decodeOption(object, QStringLiteral("workingCopySpacebar"), p.workingCopySpacebar);
    decodeOption(object, QStringLiteral("workingCopyFontSize"), p.workingCopyFontSize);
    decodeOption(object, QStringLiteral("workingCopyTruncation"), p.workingCopyTruncation);
    decodeOption(object, QStringLiteral("appearanceMode"), p.appearanceMode);
    decodeMember(object, QStringLiteral("gitBinaryPath"), p.gitBinaryPath, text);
    decodeMember(object, QStringLiteral("externalDiffTool"), p.externalDiffTool, text);
    decodeMember(object, QStringLiteral("externalMergeTool"), p.externalMergeTool, text);
    decodeMember(object, QStringLiteral("enableSyntaxColoring"), p.enableSyntaxColoring, flag);
    decodeMember(object, QStringLiteral("syntaxColoringInDiffs"), p.syntaxColoringInDiffs, flag);
    decodeMember(object, QStringLiteral("showInvisibleCharacters"), p.showInvisibleCharacters, flag);
    decodeMember(object, QStringLiteral("tabWidth"), p.tabWidth, integer);
    decodeMember(object, QStringLiteral("largeDiffWarningKB"), p.largeDiffWarningKB, integer);
    decodeMember(object, QStringLiteral("selectedThemeId"), p.selectedThemeId, text);
    decodeMember(object, QStringLiteral("diffFontName"), p.diffFontName, text);
    decodeMember(object, QStringLiteral("diffFontSize"), p.diffFontSize,
                 [](const QJsonValue &value, const QString &path) { return decodeDouble(value, path); });
    decodeMember(object, QStringLiteral("showSubjectLimitCounter"), p.showSubjectLimitCounter, flag);
    decodeMember(object, QStringLiteral("subjectCharLimit"), p.subjectCharLimit, integer);
    decodeOption(object, QStringLiteral("bodyWrapMode"), p.bodyWrapMode);
    decodeMember(object, QStringLiteral("bodyCharLimit"), p.bodyCharLimit, integer);
    decodeMember(object, QStringLiteral("showCommitTemplatesButton"), p.showCommitTemplatesButton, flag);
    decodeMember(object, QStringLiteral("warnIfMessageContainsComments"), p.warnIfMessageContainsComments, flag);
    decodeMember(object, QStringLiteral("alwaysRemoveCommentLines"), p.alwaysRemoveCommentLines, flag);

    KeybindingMap stored;
    decodeMember(object, QStringLiteral("keybindings"), stored, decodeKeybindings);

    decodeMember(object, QStringLiteral("userProfiles"), p.userProfiles, decodeRecordList<UserProfile>);
    decodeMember(object, QStringLiteral("commitTemplates"), p.commitTemplates, decodeRecordList<CommitTemplate>);
    decodeMember(object, QStringLiteral("enableAIAgent"), p.enableAIAgent, flag);
    decodeOption(object, QStringLiteral("aiAgentProvider"), p.aiAgentProvider);
    decodeMember(object, QStringLiteral("customAICommand"), p.customAICommand, text);
    decodeMember(object, QStringLiteral("showAISetupButtonInCommitView"), p.showAISetupButtonInCommitView, flag);
    decodeMember(object, QStringLiteral("aiPromptPresets"), p.aiPromptPresets, decodeRecordList<AIPromptPreset>);
    decodeOption(object, QStringLiteral("sshAgent"), p.sshAgent);
    decodeMember(object, QStringLiteral("customSSHAgentSocket"), p.customSSHAgentSocket, text);
    decodeMember(object, QStringLiteral("requestLoginShellEnvironment"), p.requestLoginShellEnvironment, flag);
    decodeMember(object, QStringLiteral("customEnvironmentVariables"), p.customEnvironmentVariables,
                 decodeRecordList<CustomEnvVar>);
    decodeOption(object, QStringLiteral("updateChannel"), p.updateChannel);
    decodeMember(object, QStringLiteral("automaticallyCheckForUpdates"), p.automaticallyCheckForUpdates, flag);
    decodeMember(object, QStringLiteral("automaticallyDownloadUpdates"), p.automaticallyDownloadUpdates, flag);
    decodeOption(object, QStringLiteral("updateCheckInterval"), p.updateCheckInterval);
    decodeMember(object, QStringLiteral("customUpdateFeedURL"), p.customUpdateFeedURL, text);
    decodeMember(object, QStringLiteral("autoIndexGitRepositories"), p.autoIndexGitRepositories, flag);
    decodeMember(object, QStringLiteral("indexerIgnorePaths"), p.indexerIgnorePaths, decodeStringList);

    // The automatic choice replaced a dark default that was once stored explicitly.
    if (p.selectedThemeId == QLatin1String("default-dark"))
        p.selectedThemeId = DiffThemePalette::automaticThemeId;

    KeybindingMap merged = defaultKeybindings();
    for (auto entry = stored.constBegin(); entry != stored.constEnd(); ++entry)
        merged.insert(entry.key(), entry.value());
    const QList<QString> storedKeys = stored.keys();
    const QSet<QString> savedActions(storedKeys.begin(), storedKeys.end());
    p.keybindings = migrateLegacyWindowShortcuts(migrateLegacySectionShortcuts(std::move(merged)), savedActions);
    return p;
}

AppPreferences AppPreferences::fromJsonData(const QByteArray &data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw PreferencesCodingError(PreferencesCodingError::Kind::dataCorrupted, QString(),
                                     QStringLiteral("The given data was not valid JSON (%1 at offset %2).")
                                         .arg(parseError.errorString())
                                         .arg(parseError.offset));
    if (!document.isObject())
        throw PreferencesCodingError(PreferencesCodingError::Kind::typeMismatch, QString(),
                                     QStringLiteral("Expected to decode an object but found an array instead."));
    return fromJson(document.object());
}

KeybindingMap AppPreferences::migrateLegacySectionShortcuts(KeybindingMap map)
{
    const KeyCombo commandEight = commandOnly("8");
    const KeyCombo commandSeven = commandOnly("7");
    if (holds(map, ShortcutAction::sectionHooks, commandEight)
        && holds(map, ShortcutAction::sectionRepoSettings, commandSeven)) {
        map.insert(rawValue(ShortcutAction::sectionHooks), commandSeven);
        map.insert(rawValue(ShortcutAction::sectionRepoSettings), commandEight);
    }
    return map;
}

KeybindingMap AppPreferences::migrateLegacyWindowShortcuts(KeybindingMap map, const QSet<QString> &savedActions)
{
    const std::pair<ShortcutAction, KeyCombo> retired[] = {
        {ShortcutAction::createRepo, commandOnly("n")},
        {ShortcutAction::saveStash, KeyCombo{QStringLiteral("s"), true, false, true, false}},
    };
    for (const auto &[action, oldDefault] : retired) {
        if (holds(map, action, oldDefault))
            map.insert(rawValue(action), defaultCombo(action));
    }

    for (const ShortcutAction action : {ShortcutAction::newWindow, ShortcutAction::newTab, ShortcutAction::toggleSidebar}) {
        const QString raw = rawValue(action);
        if (savedActions.contains(raw))
            continue;
        const KeyCombo wanted = defaultCombo(action);
        bool taken = false;
        for (auto entry = map.constBegin(); entry != map.constEnd() && !taken; ++entry)
            taken = entry.key() != raw && sameCombo(entry.value(), wanted);
        // Taken by a binding the user made: leave the new action unbound rather than collide.
        map.insert(raw, taken ? KeyCombo{} : wanted);
    }
    return map;
}

} // namespace brindlemoor
