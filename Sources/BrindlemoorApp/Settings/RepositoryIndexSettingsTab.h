#pragma once
// The Repository Index section of the General tab: whether the disk index of local repositories is
// rebuilt at start-up, the folders it skips, a rescan, and what the last pass found.

#include <QtGlobal>

class QString;
class QWidget;

namespace brindlemoor {

class AppState;

[[nodiscard]] QWidget *makeRepositoryIndexSettingsTab(AppState &state, QWidget *parent);

// How a chosen folder is kept in the ignore list: "~/rest" inside the home folder, any other path
// (the home folder itself included) as it is.
[[nodiscard]] QString ignorePathForm(const QString &folder, const QString &home);

// "Found 1 repository in 3 directories.": each count with its own singular or plural.
[[nodiscard]] QString indexResultText(qsizetype repositories, qint64 directories);

} // namespace brindlemoor
