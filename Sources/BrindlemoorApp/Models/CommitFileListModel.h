#pragma once
// The commit inspector's changed files: one row per file of the commit, which of them is selected,
// and the text a screen reader says for a file.

#include "Git/CommitDetail.h"

#include <QAbstractListModel>

#include <optional>

namespace brindlemoor {

class CommitFileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int fileRole = Qt::UserRole + 201;
    static constexpr int selectedRole = Qt::UserRole + 202;

    using QAbstractListModel::QAbstractListModel;

    // "src/a.c, modified, 3 additions, 0 deletions", or "…, binary" for a binary file.
    [[nodiscard]] static QString accessibilityLabel(const CommitFileStat &file);

    // A new list resets the model; the same list keeps it.
    void setFiles(const QList<CommitFileStat> &files);
    void setSelectedPath(const std::optional<QString> &path);
    [[nodiscard]] const QList<CommitFileStat> &files() const { return m_files; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CommitFileStat> m_files;
    std::optional<QString> m_selectedPath;
};

} // namespace brindlemoor
