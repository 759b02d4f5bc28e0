#pragma once
// The desktop's trash (the freedesktop.org trash layout): an item moves into the trash of its own
// volume with a .trashinfo record beside it, so file managers can list and restore it. An item is
// never copied: where no trash on its volume can take it, it stays where it is and the move fails.

#include "Concurrency/EngineError.h"

#include <QString>

namespace brindlemoor {

class TrashError final : public EngineError {
public:
    TrashError(QString path, const QString &reason);
    [[nodiscard]] const QString &path() const noexcept { return m_path; }

private:
    QString m_path;
};

namespace Trash {

// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash (it need not exist yet).
[[nodiscard]] QString homeTrashDirectory();

// Moves the file, link or folder at the absolute `path` into the trash: the home trash when it lies
// on that trash's volume, else the volume's own ($topdir/.Trash/$uid when the administrator made one,
// else $topdir/.Trash-$uid). Returns where it went; throws TrashError, the item left untouched.
QString moveToTrash(const QString &path);

} // namespace Trash

} // namespace brindlemoor
