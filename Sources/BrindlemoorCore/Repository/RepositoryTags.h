#pragma once
// Tags: the listing, creating and deleting as undoable steps, and the push of one tag.

#include "Concurrency/CancellationToken.h"
#include "Repository/RepositoryTopic.h"
#include "Repository/RepositoryTypes.h"
#include "Undo/UndoManagerEngine.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brindlemoor {

class RepositoryTags final : private RepositoryTopic {
public:
    explicit RepositoryTags(const RepositoryCore &core) : RepositoryTopic(core) {}

    [[nodiscard]] QList<TagInfo> listTags(const CancellationToken &token = {}) const;
    // A message that is blank after trimming gives a lightweight tag.
    UndoJournalingResult createTag(const QString &name, const QString &target, const std::optional<QString> &message,
                                   const CancellationToken &token = {});
    UndoJournalingResult deleteTag(const QString &name, const CancellationToken &token = {});
    // Not journaled; holds the mutation slot while it pushes. With `progress`, git's progress lines
    // go to it while the push runs.
    void pushTag(const QString &name, const QString &remote, const CancellationToken &token = {},
                 const std::function<void(const QString &line)> &progress = {});
};

} // namespace brindlemoor
