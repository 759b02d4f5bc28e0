#pragma once
// A shared library loaded the first time one of its functions is needed rather than with the
// program: every library linked in costs each start its loading and binding, used or not.

#include <QString>

#include <optional>

namespace brindlemoor {

class OnDemandLibrary final {
public:
    // Loads `fileName` (a soname, found as the dynamic loader finds any).
    explicit OnDemandLibrary(const char *fileName);
    OnDemandLibrary(const OnDemandLibrary &) = delete;
    OnDemandLibrary &operator=(const OnDemandLibrary &) = delete;

    // The function of that name in the library or in what it depends on; null when either is
    // missing, which makes the library unusable. Looked up on each call: callers keep what they take.
    template <typename Function>
    [[nodiscard]] Function *take(const char *name)
    {
        return reinterpret_cast<Function *>(address(name));
    }
    // Why the library cannot be used: it is not installed, or lacks a function taken from it.
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }

private:
    [[nodiscard]] void *address(const char *name);

    QString m_fileName;
    // Never closed: what the library handed out (types it registered, memory it owns) may outlive
    // any one user.
    void *m_handle = nullptr;
    std::optional<QString> m_failure;
};

} // namespace brindlemoor

// A member `member` of a struct whose OnDemandLibrary member is `library`: the function `name`
// taken from it, with the type its header declares.
#define BRINDLEMOOR_LIBRARY_FUNCTION(member, name) decltype(&name) member = library.take<decltype(name)>(#name)
