#pragma once
// The fixed choices of the preferences: each enumeration's stored raw value, the title its picker
// shows and the order of the choices, plus the few values derived from a choice.

#include "Preferences/PreferencesCoding.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <concepts>
#include <optional>

namespace brindlemoor {

enum class AppAppearanceMode { automatic, light, dark };
// The raw values are minutes; 0 means no automatic fetch.
enum class AutoFetchInterval : qint64 { never = 0, fiveMinutes = 5, fifteenMinutes = 15, thirtyMinutes = 30, sixtyMinutes = 60 };
// The raw values are commits per history page.
enum class HistoryCommitLimit : qint64 { hundred = 100, fiveHundred = 500, thousand = 1000, fiveThousand = 5000 };
// The raw values are date patterns (UTS #35), except "relative".
enum class CommitDateFormatOption { dotShort, isoDate, usShort, relative };
enum class MergeCommitDiffMode { firstParent, combined };
enum class WorkingCopyDoubleClickAction { openDefaultApp, revealInFinder, toggleStaging, openExternalDiff };
enum class WorkingCopySpacebarAction { toggleStaging, quickLook, disabled };
enum class WorkingCopyFontSize { small, medium, large };
enum class FilenameTruncationMode { head, middle, tail };
enum class BodyWrapMode { softWrap, hardWrap, none };
// `secretive` only keeps older stored preferences decodable; it is not offered on this platform.
// `gpgAgent` and `keyring` are listed by the SSH settings alone, beside the generic list.
enum class SSHAgentOption { system, onePassword, secretive, custom, gpgAgent, keyring };
enum class AIAgentProvider { claudeCode, codex, geminiCLI, custom };
enum class UpdateReleaseChannel { stable, beta };
enum class UpdateCheckInterval { hourly, daily, weekly };

// One row of an enumeration's table. Integer-valued enumerations leave `rawText` null: their raw
// value is the enumerator's own value.
template <typename Option>
struct OptionCase {
    Option value;
    const char16_t *rawText;
    const char16_t *title;
    bool offered = true; // listed by allCases (and so by the pickers)
};

// Specialised per enumeration with `cases` (every decodable case, in declaration order) and
// `integerRaw`.
template <typename Option>
struct PreferenceOptionTraits;

template <typename Option>
concept PreferenceOption = requires {
    PreferenceOptionTraits<Option>::cases;
    { PreferenceOptionTraits<Option>::integerRaw } -> std::convertible_to<bool>;
};
template <typename Option>
concept TextPreferenceOption = PreferenceOption<Option> && !PreferenceOptionTraits<Option>::integerRaw;
template <typename Option>
concept IntegerPreferenceOption = PreferenceOption<Option> && PreferenceOptionTraits<Option>::integerRaw;

namespace detail {
template <PreferenceOption Option>
[[nodiscard]] const auto &optionCase(Option value)
{
    for (const auto &entry : PreferenceOptionTraits<Option>::cases) {
        if (entry.value == value)
            return entry;
    }
    return PreferenceOptionTraits<Option>::cases.front(); // unreachable for a declared enumerator
}
[[noreturn]] void throwUnknownRawValue(const char *typeName, const QString &path);
} // namespace detail

template <TextPreferenceOption Option>
[[nodiscard]] QString rawValue(Option value)
{
    return QString::fromUtf16(detail::optionCase(value).rawText);
}

template <IntegerPreferenceOption Option>
[[nodiscard]] qint64 rawValue(Option value)
{
    return static_cast<qint64>(value);
}

template <PreferenceOption Option>
[[nodiscard]] QString title(Option value)
{
    return QString::fromUtf16(detail::optionCase(value).title);
}

template <PreferenceOption Option>
[[nodiscard]] QList<Option> allCases()
{
    QList<Option> values;
    for (const auto &entry : PreferenceOptionTraits<Option>::cases) {
        if (entry.offered)
            values.append(entry.value);
    }
    return values;
}

// Exact, case-sensitive match; no value for any other text.
template <TextPreferenceOption Option>
[[nodiscard]] std::optional<Option> fromRawValue(QStringView raw)
{
    for (const auto &entry : PreferenceOptionTraits<Option>::cases) {
        if (raw == QStringView(entry.rawText))
            return entry.value;
    }
    return std::nullopt;
}

template <IntegerPreferenceOption Option>
[[nodiscard]] std::optional<Option> fromRawValue(qint64 raw)
{
    for (const auto &entry : PreferenceOptionTraits<Option>::cases) {
        if (static_cast<qint64>(entry.value) == raw)
            return entry.value;
    }
    return std::nullopt;
}

template <PreferenceOption Option>
[[nodiscard]] QJsonValue optionToJson(Option value)
{
    return QJsonValue(rawValue(value));
}

// Reads one raw value of the enumeration's JSON type; throws PreferencesCodingError.
template <PreferenceOption Option>
[[nodiscard]] Option optionFromJson(const QJsonValue &json, const QString &path = {})
{
    std::optional<Option> value;
    if constexpr (PreferenceOptionTraits<Option>::integerRaw)
        value = fromRawValue<Option>(preferencescoding::decodeInt64(json, path));
    else
        value = fromRawValue<Option>(preferencescoding::decodeString(json, path));
    if (!value)
        detail::throwUnknownRawValue(PreferenceOptionTraits<Option>::typeName, path);
    return *value;
}

// Derived values.
[[nodiscard]] double pointSize(WorkingCopyFontSize size);
[[nodiscard]] double rowHeight(WorkingCopyFontSize size);
[[nodiscard]] qint64 seconds(UpdateCheckInterval interval);
// The agent socket an option stands for, whether or not it exists; none for `system` and `custom`
// (the custom path is a separate preference). gpg-agent's and the keyring's live in the user's
// runtime folder (gpg-agent's in ~/.gnupg without one).
[[nodiscard]] std::optional<QString> defaultSocketPath(SSHAgentOption option);

#define BRINDLEMOOR_OPTION_TRAITS(Type, IntegerRaw, Count)                                              \
    template <>                                                                                    \
    struct PreferenceOptionTraits<Type> {                                                          \
        static constexpr const char *typeName = #Type;                                             \
        static constexpr bool integerRaw = IntegerRaw;                                             \
        static const std::array<OptionCase<Type>, Count> cases;                                    \
    }

BRINDLEMOOR_OPTION_TRAITS(AppAppearanceMode, false, 3);
BRINDLEMOOR_OPTION_TRAITS(AutoFetchInterval, true, 5);
BRINDLEMOOR_OPTION_TRAITS(HistoryCommitLimit, true, 4);
BRINDLEMOOR_OPTION_TRAITS(CommitDateFormatOption, false, 4);
BRINDLEMOOR_OPTION_TRAITS(MergeCommitDiffMode, false, 2);
BRINDLEMOOR_OPTION_TRAITS(WorkingCopyDoubleClickAction, false, 4);
BRINDLEMOOR_OPTION_TRAITS(WorkingCopySpacebarAction, false, 3);
BRINDLEMOOR_OPTION_TRAITS(WorkingCopyFontSize, false, 3);
BRINDLEMOOR_OPTION_TRAITS(FilenameTruncationMode, false, 3);
BRINDLEMOOR_OPTION_TRAITS(BodyWrapMode, false, 3);
BRINDLEMOOR_OPTION_TRAITS(SSHAgentOption, false, 6);
BRINDLEMOOR_OPTION_TRAITS(AIAgentProvider, false, 4);
BRINDLEMOOR_OPTION_TRAITS(UpdateReleaseChannel, false, 2);
BRINDLEMOOR_OPTION_TRAITS(UpdateCheckInterval, false, 3);

#undef BRINDLEMOOR_OPTION_TRAITS

} // namespace brindlemoor
