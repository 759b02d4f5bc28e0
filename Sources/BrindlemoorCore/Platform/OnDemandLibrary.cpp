/*
 * Opens a shared library on construction and looks up its functions by name. The first problem, a
 * failed load or a missing function, is kept as the failure text, and later lookups do not replace
 * it.
 */
#include "Platform/OnDemandLibrary.h"

#include <dlfcn.h>

namespace brindlemoor {

OnDemandLibrary::OnDemandLibrary(const char *fileName)
    : m_fileName(QString::fromUtf8(fileName)), m_handle(dlopen(fileName, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle) {
        const char *reason = dlerror();
        m_failure = QStringLiteral("%1 could not be loaded: %2")
                        .arg(m_fileName, reason ? QString::fromUtf8(reason) : QStringLiteral("not found"));
    }
}

void *OnDemandLibrary::address(const char *name)
{
    // After a failed load every lookup gives null and the loader's reason stays in place.
    if (!m_handle)
        return nullptr;
    void *found = dlsym(m_handle, name);
    if (!found && !m_failure)
        m_failure = QStringLiteral("%1 has no function %2").arg(m_fileName, QString::fromUtf8(name));
    return found;
}

} // namespace brindlemoor
