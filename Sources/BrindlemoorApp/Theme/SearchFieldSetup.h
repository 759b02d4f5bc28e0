#pragma once
// What the window's search field offers in the mode and section shown: whether it takes a search, its
// placeholder, and the query the state holds for it.

#include <QString>

namespace brindlemoor {

class AppState;

struct SearchFieldSetup {
    bool enabled = true;
    QString placeholder;
    QString text;
    bool operator==(const SearchFieldSetup &) const = default;
};
[[nodiscard]] SearchFieldSetup searchFieldSetup(const AppState &state);

} // namespace brindlemoor
