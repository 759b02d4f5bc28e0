/*
 * Turns the settings record into JSON and back, and brings shortcuts stored under older defaults
 * up to date. One table of names and members drives both directions: a writer collects each member
 * into an object, and a reader overwrites defaults with what is present. Loading starts from
 * machine-specific defaults, reads the members, lays stored shortcuts over the default ones, then
 * runs the section migration followed by the window migration. A member that is present but
 * malformed throws with its path, and no partly read record is returned. The remaining functions
 * work on one record in memory and do no file access of their own.
 */
#include "Preferences/AppPreferences.h"

#include "Git/GitRunner.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <utility>

namespace brindlemoor {

using namespace preferencescoding;

namespace {

// The migrations compare key text exactly, without canonical equivalence.
bool sameCombo(const KeyCombo &lhs, const KeyCombo &rhs)
{
    return lhs.key == rhs.key && lhs.command == rhs.command && lhs.shift == rhs.shift && lhs.option == rhs.option
        && lhs.control == rhs.control;
}

// An action without an entry gives false, not a comparison with its default. The migrations
// therefore rely on being given the map after the defaults have been merged in.
bool holds(const KeybindingMap &map, ShortcutAction action, const KeyCombo &combo)
{
    const auto found = map.constFind(rawValue(action));
    return found != map.constEnd() && sameCombo(found.value(), combo);
}

KeyCombo commandOnly(const char *key)
{
    return KeyCombo{QString::fromLatin1(key), true, false, false, false};
}

// Entry names are not checked against the known actions, so an unknown one survives loading and
// saving. A single malformed combination fails the whole map instead of being skipped.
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
            // KeyCombo::fromJson is not told where its object sits, so the path of the entry is
            // added here before the error travels on.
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
    // The index goes into the path, so a bad third element of indexerIgnorePaths is reported at
    // indexerIgnorePaths[2].
    for (qsizetype index = 0; index < array.size(); ++index)
        strings.append(decodeString(array.at(index), path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']')));
    return strings;
}

// Reads the top record's members by their type: absent or null keeps the default already in place.
class PresentMembers final {
public:
    explicit PresentMembers(const QJsonObject &object) : m_object(object) {}

    // The current field value is passed on only so that its type selects the decoded overload:
    // tabWidth is a qint64 and goes to decodeInt64, diffFontSize is a double and goes to
    // decodeDouble. The assignment comes after decoding, so a throw leaves the field as it was. A
    // member of a new kind needs an overload here and one in PreferencesWriter.
    template <typename Field>
    void read(const QString &key, Field &field) const
    {
        const auto found = m_object.constFind(key);
        if (found == m_object.constEnd() || found.value().isNull())
            return;
        field = decoded(found.value(), key, field);
    }

private:
    static QString decoded(const QJsonValue &value, const QString &path, const QString &)
    {
        return decodeString(value, path);
    }
    static bool decoded(const QJsonValue &value, const QString &path, bool) { return decodeBool(value, path); }
    static qint64 decoded(const QJsonValue &value, const QString &path, qint64) { return decodeInt64(value, path); }
    static double decoded(const QJsonValue &value, const QString &path, double) { return decodeDouble(value, path); }
    static KeybindingMap decoded(const QJsonValue &value, const QString &path, const KeybindingMap &)
    {
        return decodeKeybindings(value, path);
    }
    // In Qt 6 QStringList is QList<QString>, so the record template below matches it as well. The
    // compiler prefers this plain overload, which keeps strings away from decodeRecordList; the
    // writer depends on the same preference.
    static QStringList decoded(const QJsonValue &value, const QString &path, const QStringList &)
    {
        return decodeStringList(value, path);
    }
    template <typename Record>
    static QList<Record> decoded(const QJsonValue &value, const QString &path, const QList<Record> &)
    {
        return decodeRecordList<Record>(value, path);
    }
    template <PreferenceOption Option>
    static Option decoded(const QJsonValue &value, const QString &path, Option)
    {
        return optionFromJson<Option>(value, path);
    }

    // Held by reference, so the object must outlive the reader. fromJson meets this by using a
    // temporary reader within a single call.
    const QJsonObject &m_object;
};

// Collects the members under their names, with the overload picked by the member's type. If one
// write throws, the writer goes out of scope with its half-filled object, so toJson yields either
// the complete record or nothing.
class PreferencesWriter final {
public:
    void write(const QString &key, const QString &value) { m_object.insert(key, value); }
    void write(const QString &key, bool value) { m_object.insert(key, value); }
    void write(const QString &key, qint64 value) { m_object.insert(key, value); }
    void write(const QString &key, double value)
    {
        // JSON has no form for NaN or infinity. Failing here ends the whole encoding before any
        // text exists that could replace a stored value.
        if (!std::isfinite(value))
            throw PreferencesCodingError(PreferencesCodingError::Kind::invalidValue, key,
                                         QStringLiteral("Unable to encode a non-finite number in JSON."));
        m_object.insert(key, value);
    }
    void write(const QString &key, const KeybindingMap &map)
    {
        QJsonObject object;
        // Entries are written whether or not their key names an action, and an unbound action is
        // written too, so that it is found as saved on the next load.
        for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry)
            object.insert(entry.key(), entry.value().toJson());
        m_object.insert(key, object);
    }
    void write(const QString &key, const QStringList &values)
    {
        m_object.insert(key, QJsonArray::fromStringList(values));
    }
    template <typename Record>
    void write(const QString &key, const QList<Record> &records)
    {
        m_object.insert(key, encodeRecordList(records));
    }
    template <PreferenceOption Option>
    void write(const QString &key, Option value)
    {
        m_object.insert(key, optionToJson(value));
    }

    [[nodiscard]] const QJsonObject &object() const { return m_object; }

private:
    QJsonObject m_object;
};

// Every member, in the order they are read; each may be absent from what is stored.
using P = AppPreferences;
// Both toJson and fromJson walk this table, so a member missing here is neither saved nor loaded
// and falls back to its default after a restart. The names are the stored format: after a rename,
// values under the old name are ignored. The order also decides which of several malformed members
// is reported, since the first one throws.
constexpr JSONFields preferenceFields{
    jsonField("defaultCloneDirectory", &P::defaultCloneDirectory),
    jsonField("terminalApplication", &P::terminalApplication), jsonField("autoFetchInterval", &P::autoFetchInterval),
    jsonField("warnWhenDiscardingChanges", &P::warnWhenDiscardingChanges),
    jsonField("autoConvertRefNames", &P::autoConvertRefNames), jsonField("historyCommitLimit", &P::historyCommitLimit),
    jsonField("commitDateFormat", &P::commitDateFormat), jsonField("mergeCommitDiffMode", &P::mergeCommitDiffMode),
    jsonField("workingCopyDoubleClick", &P::workingCopyDoubleClick),
    jsonField("workingCopySpacebar", &P::workingCopySpacebar),
    jsonField("workingCopyFontSize", &P::workingCopyFontSize),
    jsonField("workingCopyTruncation", &P::workingCopyTruncation), jsonField("appearanceMode", &P::appearanceMode),
    jsonField("gitBinaryPath", &P::gitBinaryPath), jsonField("externalDiffTool", &P::externalDiffTool),
    jsonField("externalMergeTool", &P::externalMergeTool), jsonField("enableSyntaxColoring", &P::enableSyntaxColoring),
    jsonField("syntaxColoringInDiffs", &P::syntaxColoringInDiffs),
    jsonField("showInvisibleCharacters", &P::showInvisibleCharacters), jsonField("tabWidth", &P::tabWidth),
    jsonField("largeDiffWarningKB", &P::largeDiffWarningKB), jsonField("selectedThemeId", &P::selectedThemeId),
    jsonField("diffFontName", &P::diffFontName), jsonField("diffFontSize", &P::diffFontSize),
    jsonField("showSubjectLimitCounter", &P::showSubjectLimitCounter),
    jsonField("subjectCharLimit", &P::subjectCharLimit), jsonField("bodyWrapMode", &P::bodyWrapMode),
    jsonField("bodyCharLimit", &P::bodyCharLimit),
    jsonField("showCommitTemplatesButton", &P::showCommitTemplatesButton),
    jsonField("warnIfMessageContainsComments", &P::warnIfMessageContainsComments),
    jsonField("alwaysRemoveCommentLines", &P::alwaysRemoveCommentLines), jsonField("keybindings", &P::keybindings),
    jsonField("userProfiles", &P::userProfiles), jsonField("commitTemplates", &P::commitTemplates),
    jsonField("enableAIAgent", &P::enableAIAgent), jsonField("aiAgentProvider", &P::aiAgentProvider),
    jsonField("customAICommand", &P::customAICommand),
    jsonField("showAISetupButtonInCommitView", &P::showAISetupButtonInCommitView),
    jsonField("aiPromptPresets", &P::aiPromptPresets), jsonField("sshAgent", &P::sshAgent),
    jsonField("customSSHAgentSocket", &P::customSSHAgentSocket),
    jsonField("requestLoginShellEnvironment", &P::requestLoginShellEnvironment),
    jsonField("customEnvironmentVariables", &P::customEnvironmentVariables),
    jsonField("updateChannel", &P::updateChannel),
    jsonField("automaticallyCheckForUpdates", &P::automaticallyCheckForUpdates),
    jsonField("automaticallyDownloadUpdates", &P::automaticallyDownloadUpdates),
    jsonField("updateCheckInterval", &P::updateCheckInterval),
    jsonField("customUpdateFeedURL", &P::customUpdateFeedURL),
    jsonField("autoIndexGitRepositories", &P::autoIndexGitRepositories),
    jsonField("indexerIgnorePaths", &P::indexerIgnorePaths)};

} // namespace

// Also the starting point of fromJson, so stored data without a clone directory or git path gets
// the values of the machine it is loaded on.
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
    // Follows allCases, so an action added there gets its entry without a change here. fromJson
    // uses this map as the base under the stored entries.
    for (const ShortcutAction action : allCases<ShortcutAction>())
        map.insert(rawValue(action), defaultCombo(action));
    return map;
}

// The tilde stays as text, so the saved list does not contain the actual home path. Unlike the
// shortcuts, a stored list replaces this one completely: a stored empty list means that no path is
// ignored, and entries added here do not reach users who have a list saved.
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

// Presence decides, not content: an action stored with an empty combination is returned as unbound
// and does not fall back to its default.
KeyCombo AppPreferences::combo(ShortcutAction action) const
{
    const auto found = keybindings.constFind(rawValue(action));
    if (found == keybindings.constEnd())
        return defaultCombo(action);
    return found.value();
}

// Other entries are not looked at, so a caller that wants each combination used once must check
// before calling.
void AppPreferences::setCombo(const KeyCombo &combo, ShortcutAction action)
{
    keybindings.insert(rawValue(action), combo);
}

void AppPreferences::resetKeybinding(ShortcutAction action)
{
    // The default is stored as an entry rather than the entry being removed, so the map stays
    // complete and other actions can be compared with it.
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

// Works on the text in fixed steps. For example "fix: a//b" becomes "fix:-a//b", then "fix--a//b",
// and finally "fix--a/b". Each replaced space or sign gives its own dash, so two spaces give two
// dashes.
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
    // Must come before the loop below, because a new slash can land next to an existing one: a
    // backslash followed by a slash becomes "//" and is then reduced to one.
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // One pass only halves a run of slashes: "a////b" becomes "a//b" and needs a second pass to
    // reach "a/b".
    while (result.contains(QLatin1String("//")))
        result.replace(QLatin1String("//"), QLatin1String("/"));
    return result;
}

QJsonObject AppPreferences::toJson() const
{
    PreferencesWriter writer;
    preferenceFields.write(*this, writer);
    return writer.object();
}

QByteArray AppPreferences::toJsonData() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

// Throws on the first malformed member, so one bad value rejects the whole record. Names that are
// not in the table are ignored and are gone after the next save.
AppPreferences AppPreferences::fromJson(const QJsonObject &object)
{
    AppPreferences p = makeDefault();
    // Only what is stored counts as saved; the defaults are merged in below.
    p.keybindings.clear();
    preferenceFields.readInto(PresentMembers(object), p);
    // Takes the stored entries out and leaves the member empty until the merged map is ready. With
    // no stored shortcuts this is an empty map, and the defaults apply throughout.
    const KeybindingMap stored = std::exchange(p.keybindings, {});

    // The automatic choice replaced a dark default that was once stored explicitly.
    if (p.selectedThemeId == QLatin1String("default-dark"))
        p.selectedThemeId = DiffThemePalette::automaticThemeId;

    // Defaults go in first and stored entries over them, so the user's choice wins and actions
    // unknown to the stored data still get an entry.
    KeybindingMap merged = defaultKeybindings();
    for (auto entry = stored.constBegin(); entry != stored.constEnd(); ++entry)
        merged.insert(entry.key(), entry.value());
    // Kept in a variable because keys() builds a new list on each call, and begin and end must
    // come from the same list.
    const QList<QString> storedKeys = stored.keys();
    const QSet<QString> savedActions(storedKeys.begin(), storedKeys.end());
    // The saved names come from the stored entries, not from the merged map. The merged map names
    // every action, so with it the window actions would all count as saved and the check for
    // collisions would never run.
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
    // Valid JSON is not enough: the text "[]" parses without error but has no members to read, and
    // is rejected here.
    if (!document.isObject())
        throw PreferencesCodingError(PreferencesCodingError::Kind::typeMismatch, QString(),
                                     QStringLiteral("Expected to decode an object but found an array instead."));
    return fromJson(document.object());
}

KeybindingMap AppPreferences::migrateLegacySectionShortcuts(KeybindingMap map)
{
    const KeyCombo commandEight = commandOnly("8");
    const KeyCombo commandSeven = commandOnly("7");
    // Both must hold the old pair. If the user changed either one, the exchange could overwrite a
    // choice or create a duplicate, so the map stays as it is. After the exchange the test is
    // false, so a second run changes nothing.
    if (holds(map, ShortcutAction::sectionHooks, commandEight)
        && holds(map, ShortcutAction::sectionRepoSettings, commandSeven)) {
        map.insert(rawValue(ShortcutAction::sectionHooks), commandSeven);
        map.insert(rawValue(ShortcutAction::sectionRepoSettings), commandEight);
    }
    return map;
}

// Expects a map that already holds the defaults. Retired combinations are replaced first, so that
// a combination given up there can count as free when the window actions look for theirs.
KeybindingMap AppPreferences::migrateLegacyWindowShortcuts(KeybindingMap map, const QSet<QString> &savedActions)
{
    const std::pair<ShortcutAction, KeyCombo> retired[] = {
        {ShortcutAction::createRepo, commandOnly("n")},
        {ShortcutAction::saveStash, KeyCombo{QStringLiteral("s"), true, false, true, false}},
    };
    for (const auto &[action, oldDefault] : retired) {
        // A stored old default looks the same as a deliberate choice of that combination, so both
        // are replaced. Any other combination stays.
        if (holds(map, action, oldDefault))
            map.insert(rawValue(action), defaultCombo(action));
    }

    for (const ShortcutAction action : {ShortcutAction::newWindow, ShortcutAction::newTab, ShortcutAction::toggleSidebar}) {
        const QString raw = rawValue(action);
        // A saved entry is left alone even when it is empty. Saving writes the whole map, so once
        // these actions have been saved this step no longer touches them, and one left unbound
        // stays unbound.
        if (savedActions.contains(raw))
            continue;
        const KeyCombo wanted = defaultCombo(action);
        bool taken = false;
        // The action's own entry is skipped, since the merged defaults already put the wanted
        // combination there and it would always seem taken. The map is changed only after this
        // loop, and the next action then sees the result.
        for (auto entry = map.constBegin(); entry != map.constEnd() && !taken; ++entry)
            taken = entry.key() != raw && sameCombo(entry.value(), wanted);
        // Taken by a binding the user made: leave the new action unbound rather than collide.
        map.insert(raw, taken ? KeyCombo{} : wanted);
    }
    return map;
}

} // namespace brindlemoor
