#pragma once
// Export of one revision's tree as a zip archive.

#include "Concurrency/CancellationToken.h"
#include "Repository/RepositoryTopic.h"

#include <QString>

namespace brindlemoor {

class RepositoryArchive final : private RepositoryTopic {
public:
    explicit RepositoryArchive(const RepositoryCore &core) : RepositoryTopic(core) {}

    // No lock, not journaled, no time limit. A file git truncated before failing is removed.
    void exportArchive(const QString &revision, const QString &destination, const CancellationToken &token = {});
};

} // namespace brindlemoor
