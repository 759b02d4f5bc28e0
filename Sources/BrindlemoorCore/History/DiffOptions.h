#pragma once
// How a diff is produced: lines of context, whitespace handling and how a merge commit is diffed,
// with the git arguments every diff request of the service appends.

#include "Preferences/PreferenceOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

// The raw value is what the user default of the context size holds; the full file stores -1.
enum class DiffContextSize : qint64 { three = 3, eight = 8, twentyFive = 25, fullFile = -1 };
enum class DiffWhitespaceMode { showAll, ignoreAmount, ignoreAll };

// rawValue, title, allCases, fromRawValue and the JSON coding come from Settings/PreferenceOptions.h.
template <>
struct PreferenceOptionTraits<DiffContextSize> {
    static constexpr const char *typeName = "DiffContextSize";
    static constexpr bool integerRaw = true;
    static const std::array<OptionCase<DiffContextSize>, 4> cases;
};
template <>
struct PreferenceOptionTraits<DiffWhitespaceMode> {
    static constexpr const char *typeName = "DiffWhitespaceMode";
    static constexpr bool integerRaw = false;
    static const std::array<OptionCase<DiffWhitespaceMode>, 3> cases;
};

// The context lines git is asked for: the full file asks for 1,000,000.
[[nodiscard]] qint64 unifiedLines(DiffContextSize size);
[[nodiscard]] std::optional<QString> argument(DiffWhitespaceMode mode);

struct DiffOptions {
    DiffContextSize context = DiffContextSize::three;
    DiffWhitespaceMode whitespace = DiffWhitespaceMode::showAll;
    MergeCommitDiffMode mergeMode = MergeCommitDiffMode::firstParent;

    [[nodiscard]] static DiffOptions standard() { return {}; }

    [[nodiscard]] QStringList diffArguments() const;
    // For diffs of whole commits.
    [[nodiscard]] QString mergeArgument() const;
    // Lines map back to the file only when whitespace changes are shown.
    [[nodiscard]] bool allowsPatchStaging() const { return whitespace == DiffWhitespaceMode::showAll; }

    bool operator==(const DiffOptions &) const = default;
};

} // namespace brindlemoor
