/*
 * Creates a uniquely named folder under the run's temporary root with mkdtemp and deletes the tree
 * on destruction. A non-empty path marks ownership.
 */
#include "TemporaryDirectory.h"

#include "TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>

namespace brindlemoor::test {

TemporaryDirectory::TemporaryDirectory(const QString &prefix)
{
    QByteArray templ = (testTemporaryRoot() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX")).toLocal8Bit();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = QString::fromLocal8Bit(templ);
}

TemporaryDirectory::TemporaryDirectory(TemporaryDirectory &&other) noexcept : m_path(std::move(other.m_path))
{
    // Emptied so the moved-from object's destructor skips the removal and the folder survives with
    // its new owner.
    other.m_path.clear();
}

TemporaryDirectory::~TemporaryDirectory()
{
    if (!m_path.isEmpty())
        removeTree(m_path);
}

} // namespace brindlemoor::test
