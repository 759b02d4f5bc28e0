#pragma once
// The desktop's file manager, asked over the session bus to show a file selected in its folder, or a
// folder itself; addresses go as encoded file URLs, so a name with a space or "%" reaches it whole.

#include <QString>

#include <functional>

class QObject;

namespace brindlemoor {

enum class FileManagerShow { item, folder };

// `otherwise` runs when no file manager is on the bus or it answers with an error; a late answer is
// dropped once `context` is gone.
void askFileManager(FileManagerShow show, const QString &path, QObject *context, std::function<void()> otherwise);

} // namespace brindlemoor
