#pragma once
// The reviewed marks of diff chunks, kept per repository in the local store.

#include <QString>

namespace brindlemoor {

class AppState;

// Flips the chunk's reviewed mark for the open repository, in the store and in the state's
// reviewedContentHashes; a store failure goes to lastError.
void toggleHunkReviewed(AppState &state, const QString &contentHash);

} // namespace brindlemoor
