#pragma once
// The commit inspector's changed files: one row per file of the commit, which of them is selected,
// and the text a screen reader says for a file.

#include "Models/FileStatListModel.h"

namespace brindlemoor {

class CommitFileListModel final : public FileStatListModel {
    Q_OBJECT
public:
    using FileStatListModel::FileStatListModel;

    // "src/a.c, modified, 3 additions, 0 deletions", or "…, binary" for a binary file.
    [[nodiscard]] static QString accessibilityLabel(const CommitFileStat &file);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
};

} // namespace brindlemoor
