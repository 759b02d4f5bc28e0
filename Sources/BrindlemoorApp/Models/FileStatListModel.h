#pragma once
// What the commit inspector's and a stash's file lists share: the files they list and the one
// selected path, which every row is told of; each list lays out its own rows.

#include "Git/CommitDetail.h"

#include <QAbstractListModel>

#include <optional>

namespace brindlemoor {

class FileStatListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int fileRole = Qt::UserRole + 201;
    static constexpr int selectedRole = Qt::UserRole + 202;

    using QAbstractListModel::QAbstractListModel;

    // A new list resets the model; the same list keeps it.
    void setFiles(const QList<CommitFileStat> &files);
    void setSelectedPath(const std::optional<QString> &path);
    [[nodiscard]] const QList<CommitFileStat> &files() const { return m_files; }
    [[nodiscard]] const std::optional<QString> &selectedPath() const { return m_selectedPath; }

private:
    QList<CommitFileStat> m_files;
    std::optional<QString> m_selectedPath;
};

} // namespace brindlemoor
