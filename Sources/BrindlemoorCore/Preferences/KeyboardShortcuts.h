#pragma once
// The commands a user can bind to keys, their categories and built-in combinations, and the key
// combination value itself. Keys stay characters here; turning them into Qt key sequences is the GUI's.

#include "Preferences/PreferenceOptions.h"

#include <QJsonObject>
#include <QString>

#include <array>

namespace brindlemoor {

// One key plus the four modifiers. Here `command` is Ctrl, `option` is Alt and `control` is Meta.
struct KeyCombo {
    QString key; // a single character as a rule; empty means unbound
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;

    // The key is stored lower-cased; decoding (fromJson) keeps it exactly as stored.
    [[nodiscard]] static KeyCombo make(const QString &key, bool command, bool shift, bool option, bool control);

    [[nodiscard]] bool isEmpty() const { return key.isEmpty(); }
    // "Unbound", or the modifiers and key the way menus show them here, e.g. "Ctrl+Shift+P".
    [[nodiscard]] QString displayString() const;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static KeyCombo fromJson(const QJsonObject &object); // throws PreferencesCodingError

    // Keys compare by canonical equivalence, so composed and decomposed accents are one key.
    friend bool operator==(const KeyCombo &lhs, const KeyCombo &rhs);
};

[[nodiscard]] size_t qHash(const KeyCombo &combo, size_t seed = 0) noexcept;
// The name of the key alone: "Return", "Tab", "Space", "Esc", "Backspace", the navigation keys by
// Qt's names ("Up", "PgDown", ...), or the key upper-cased.
[[nodiscard]] QString prettyKey(const QString &key);

// The characters that stand for the navigation keys in a combination's key, as the keyboard reports
// them without modifiers (private-use code points), so combinations stored elsewhere read the same.
namespace navigationKeys {
inline constexpr char16_t up = u'\uF700';
inline constexpr char16_t down = u'\uF701';
inline constexpr char16_t left = u'\uF702';
inline constexpr char16_t right = u'\uF703';
inline constexpr char16_t home = u'\uF729';
inline constexpr char16_t end = u'\uF72B';
inline constexpr char16_t pageUp = u'\uF72C';
inline constexpr char16_t pageDown = u'\uF72D';
} // namespace navigationKeys

enum class ShortcutCategory { navigation, gitActions, workspace };

enum class ShortcutAction {
    commandPalette,
    repositoriesHome,
    sectionWorkingCopy,
    sectionHistory,
    sectionStashes,
    sectionPullRequests,
    sectionBranchesReview,
    sectionWorktrees,
    sectionHooks,
    sectionRepoSettings,
    sectionReflog,
    navigateBack,
    navigateForward,
    focusSearch,
    refresh,
    fetchAll,
    pull,
    pullRebase,
    push,
    forcePushWithLease,
    newBranch,
    switchBranch,
    mergeBranch,
    rebaseBranch,
    stageAll,
    commit,
    saveStash,
    popStash,
    undoGit,
    openSettings,
    addLocalRepo,
    cloneRepo,
    createRepo,
    openInTerminal,
    toggleTranscript,
    newWindow,
    newTab,
    toggleSidebar,
};

// The raw value of a category is also the heading of its group.
template <>
struct PreferenceOptionTraits<ShortcutCategory> {
    static constexpr const char *typeName = "ShortcutCategory";
    static constexpr bool integerRaw = false;
    static const std::array<OptionCase<ShortcutCategory>, 3> cases;
};

struct ShortcutActionCase {
    ShortcutAction value;
    const char16_t *rawText; // the case name
    const char16_t *title;
    ShortcutCategory category;
    const char16_t *defaultKey;
    bool command;
    bool shift;
    bool option;
    bool control;
    bool offered = true;
};

template <>
struct PreferenceOptionTraits<ShortcutAction> {
    static constexpr const char *typeName = "ShortcutAction";
    static constexpr bool integerRaw = false;
    static const std::array<ShortcutActionCase, 38> cases;
};

[[nodiscard]] ShortcutCategory category(ShortcutAction action);
[[nodiscard]] KeyCombo defaultCombo(ShortcutAction action);

} // namespace brindlemoor
