#pragma once
// The rows of the compare sheet's two lists: the commits only in one ref, under a header per side,
// and the changed files with their status letter, paths and line counts. Models over one comparison
// and delegates that paint each row from its record.

#include "Theme/ViewTheme.h"

#include "History/RefComparison.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

namespace brindlemoor {

namespace CompareFileRows {
// Green added, red deleted, blue renamed or copied, orange for every other status.
[[nodiscard]] StatusHue statusHue(const QString &status);
// "renamed src/b.c, 3 additions, 0 deletions".
[[nodiscard]] QString accessibilityLabel(const CommitFileStat &file);
// The line under the path: "from " and the old path, only when it differs from the path.
[[nodiscard]] QString fromLine(const CommitFileStat &file);
} // namespace CompareFileRows

// Per side a header row, then its commits, or a note that it has none: B's side first.
class CompareCommitListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { header, note, commit };
    static constexpr int kindRole = Qt::UserRole + 301;
    static constexpr int commitRole = Qt::UserRole + 302;
    // For a header: whether it is B's side (its arrow points right).
    static constexpr int headSideRole = Qt::UserRole + 303;

    using QAbstractListModel::QAbstractListModel;

    void setComparison(const RefComparison &comparison);
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row {
        RowKind kind;
        QString text;
        CompareCommit commit;
        bool headSide = false;
    };
    QList<Row> m_rows;
};

class CompareFileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int fileRole = Qt::UserRole + 311;

    using QAbstractListModel::QAbstractListModel;

    void setFiles(const QList<CommitFileStat> &files);
    [[nodiscard]] const QList<CommitFileStat> &files() const { return m_files; }
    [[nodiscard]] int rowOf(const QString &path) const;
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CommitFileStat> m_files;
};

class CompareCommitRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class CompareFileRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace brindlemoor
