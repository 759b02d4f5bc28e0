#pragma once
// The rows of the repositories home: one per shown bookmark with its summary when there is one.
// Rows are matched by bookmark id, so a summary that arrives, a selection that moves or a list that
// keeps its order changes only the rows concerned.

#include "Repository/RepoSummaryStatus.h"
#include "Store/BrindlemoorStore.h"

#include <QAbstractListModel>
#include <QMap>

#include <optional>

namespace brindlemoor {

class RepositoryListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        DisplayPathRole,
        HasSummaryRole,
        BranchRole,
        DirtyCountRole,
        AheadCountRole,
        BehindCountRole,
        SelectedRole,
    };

    explicit RepositoryListModel(QString homeFolder, QObject *parent = nullptr);

    void setBookmarks(const QList<RepoBookmark> &bookmarks);
    void setSummaries(const QMap<QString, RepoSummaryStatus> &summaries);
    void setSelectedPath(const std::optional<QString> &path);

    [[nodiscard]] const QList<RepoBookmark> &bookmarks() const { return m_bookmarks; }
    [[nodiscard]] int rowOfPath(const QString &path) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    void changedRow(int row);

    QString m_homeFolder;
    QList<RepoBookmark> m_bookmarks;
    QMap<QString, RepoSummaryStatus> m_summaries;
    std::optional<QString> m_selectedPath;
};

} // namespace brindlemoor
