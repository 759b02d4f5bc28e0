/*
 * Turns single entries of the user defaults into typed view settings and writes the three diff
 * settings back as raw values, which the matching readers map to their cases again. The diff
 * readers answer a missing or unknown entry with a fixed fallback. The flag and grouping readers
 * return nullopt instead, which leaves the choice of default to the caller. Nothing is cached, so
 * each read asks the store.
 */
#include "State/StoredViewSettings.h"

namespace brindlemoor {

namespace StoredViewSettings {

std::optional<bool> storedFlag(const UserDefaults &defaults, const QString &key)
{
    const QVariant stored = defaults.value(key);
    // Tested first, because toBool would turn a missing entry into false.
    if (!stored.isValid())
        return std::nullopt;
    return stored.toBool();
}

std::optional<HistoryGroupBy> storedGroupBy(const UserDefaults &defaults)
{
    const std::optional<QString> text = defaults.string(groupByKey);
    return text ? historyGroupByFromRawValue(*text) : std::nullopt;
}

DiffContextSize storedDiffContextSize(const UserDefaults &defaults)
{
    // The defaults file keeps no types: a number read back from it is text, so any text that is a
    // whole decimal number counts as one.
    const QVariant stored = defaults.value(diffContextKey);
    bool isInteger = false;
    qint64 raw = 0;
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        raw = stored.toLongLong(&isInteger);
        break;
    case QMetaType::QString:
        // "25" gives 25, while "8 lines" or an empty text leaves isInteger false and ends at
        // three.
        raw = stored.toString().toLongLong(&isInteger);
        break;
    default:
        break;
    }
    if (!isInteger)
        return DiffContextSize::three;
    // A whole number that is no case, such as 5, also falls back to three.
    return fromRawValue<DiffContextSize>(raw).value_or(DiffContextSize::three);
}

DiffWhitespaceMode storedDiffWhitespaceMode(const UserDefaults &defaults)
{
    const std::optional<QString> text = defaults.string(diffWhitespaceKey);
    const std::optional<DiffWhitespaceMode> mode = text ? fromRawValue<DiffWhitespaceMode>(*text) : std::nullopt;
    return mode.value_or(DiffWhitespaceMode::showAll);
}

DiffLayoutMode storedDiffLayoutMode(const UserDefaults &defaults)
{
    // A missing entry compares unequal and so gives unified, as does unknown text.
    return defaults.string(diffLayoutKey) == rawValue(DiffLayoutMode::sideBySide) ? DiffLayoutMode::sideBySide
                                                                                   : DiffLayoutMode::unified;
}

void storeDiffContextSize(UserDefaults &defaults, DiffContextSize size)
{
    defaults.setValue(diffContextKey, rawValue(size));
}

void storeDiffWhitespaceMode(UserDefaults &defaults, DiffWhitespaceMode mode)
{
    defaults.setValue(diffWhitespaceKey, rawValue(mode));
}

void storeDiffLayoutMode(UserDefaults &defaults, DiffLayoutMode mode)
{
    defaults.setValue(diffLayoutKey, rawValue(mode));
}

} // namespace StoredViewSettings

} // namespace brindlemoor
