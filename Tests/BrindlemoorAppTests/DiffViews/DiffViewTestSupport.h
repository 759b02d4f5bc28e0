#pragma once
// Diff documents made by real git in temporary repositories, and staging through git apply, for the
// diff view tests.

#include "Diff/DiffDocument.h"
#include "Diff/PatchStagingEngine.h"

#include "TestRepository.h"

#include <QByteArray>
#include <QStringList>

#include <set>

class QMenu;

namespace brindlemoor::test {

// The working-tree diff (or, with "--cached", the staged one) of the repository, parsed.
[[nodiscard]] DiffDocument gitDiff(const TestRepository &repository, const QStringList &extraArguments = {});
// A repository whose `path` goes from `before` to `after` in the working tree (nothing staged).
[[nodiscard]] TestRepository repositoryWithChange(const QString &path, const QByteArray &before, const QByteArray &after);
// Applies the selected lines of one hunk to the index the way the application's staging does.
void applyToIndex(const TestRepository &repository, const DiffDocument &document, qint64 hunk,
                  const std::set<qint64> &lines, PatchStagingEngine::Mode mode);
// The titles of a menu's items, "-" for a separator; empty without a menu.
[[nodiscard]] QStringList menuTitles(QMenu *menu);
// Numbered lines "line 1\n" … as file content.
[[nodiscard]] QByteArray numberedLines(int count, int from = 1);
// The working-tree diff of a file of `lineCount` lines whose line `changed` is rewritten.
[[nodiscard]] DiffDocument diffChangingLine(int lineCount, int changed);

} // namespace brindlemoor::test
