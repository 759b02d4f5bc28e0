#pragma once
// The rows of the home's folder sidebar, flattened: each folder, its repositories under it while it is
// expanded, then the heading "Other" (only beside folders) and the repositories without a folder.
// Rows are keyed by folder or bookmark id, so a change that keeps the shape updates rows in place.

#include "Repository/RepoSummaryStatus.h"
#include "Store/BrindlemoorStore.h"
#include "Store/RepoGroupFolder.h"

#include <QAbstractListModel>
#include <QMap>
#include <QSet>

#include <optional>

namespace brindlemoor {

class HomeSidebarModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { folder, heading, repository };
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdRole, // folder id, or bookmark path
        CountRole, // a folder's repositories, a repository's changed files
        ExpandedRole,
        ActiveRole, // the folder is the filter; the repository is selected
        IndentedRole,
    };

    struct Row {
        RowKind kind = RowKind::heading;
        QString key;
        QString title;
        QString id;
        qint64 count = 0;
        bool expanded = false;
        bool active = false;
        bool indented = false;
        QString accessibleText;
        bool operator==(const Row &) const = default;
    };

    struct Content {
        QList<RepoGroupFolder> folders;
        QList<RepoBookmark> bookmarks;
        QSet<QString> expandedFolders;
        std::optional<QString> folderFilterId;
        std::optional<QString> selectedPath;
        QMap<QString, RepoSummaryStatus> summaries;
    };
    [[nodiscard]] static QList<Row> rowsOf(const Content &content);

    using QAbstractListModel::QAbstractListModel;

    void setContent(const Content &content);
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    [[nodiscard]] int rowOf(RowKind kind, const QString &id) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Row> m_rows;
};

} // namespace brindlemoor
