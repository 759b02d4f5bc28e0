#pragma once
// Reading back a stored raw value: the one case of an enumeration whose rawValue() it is.

#include <initializer_list>
#include <iterator>
#include <optional>
#include <type_traits>

namespace brindlemoor {

// The first of `cases` whose rawValue(case) equals `raw`, or nothing when none does.
template <class Cases, class Raw>
[[nodiscard]] auto caseWithRawValue(const Cases &cases, const Raw &raw)
    -> std::optional<std::remove_cvref_t<decltype(*std::begin(cases))>>
{
    for (const auto &candidate : cases) {
        if (rawValue(candidate) == raw)
            return candidate;
    }
    return std::nullopt;
}

// The same for cases listed where it is called: caseWithRawValue({Kind::a, Kind::b}, raw).
template <class Case, class Raw>
[[nodiscard]] std::optional<Case> caseWithRawValue(std::initializer_list<Case> cases, const Raw &raw)
{
    return caseWithRawValue<std::initializer_list<Case>, Raw>(cases, raw);
}

} // namespace brindlemoor
