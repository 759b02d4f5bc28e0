#pragma once
// What an operation throws, for the tests of refusals: the error of the type asked for, or none when
// it throws nothing.

#include <functional>
#include <optional>

namespace brindlemoor::test {

template <class Error>
[[nodiscard]] std::optional<Error> thrown(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace brindlemoor::test
