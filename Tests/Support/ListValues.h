#pragma once
// One value of every element of a list, in order: what tests compare in place of whole records.

#include <QStringList>

#include <functional>

namespace brindlemoor::test {

// `value` is a member or a function of the element: `valuesOf(entries, &Entry::path)`.
template <class List, class Value>
[[nodiscard]] QStringList valuesOf(const List &list, Value value)
{
    QStringList values;
    for (const auto &element : list)
        values.append(std::invoke(value, element));
    return values;
}

} // namespace brindlemoor::test
