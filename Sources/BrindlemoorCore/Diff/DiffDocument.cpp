#include "Diff/DiffDocument.h"

namespace brindlemoor {

std::optional<DiffLineKind> diffLineKindFromRawValue(std::uint8_t raw)
{
    if (raw > rawValue(DiffLineKind::noNewlineMarker))
        return std::nullopt;
    return static_cast<DiffLineKind>(raw);
}

bool DiffLineIndex::isTruncated() const
{
    return displayByteLength > DiffDocument::renderLineByteLimit;
}

const QString &DiffFileDescriptor::displayPath() const
{
    static const QString devNull = QStringLiteral("/dev/null");
    return newPath == devNull ? oldPath : newPath;
}

} // namespace brindlemoor
