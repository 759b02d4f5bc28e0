#pragma once
// The inspector's tree tab: the selected commit's folders, one at a time, with a path bar back up to
// the root, and a preview of a file as it was in that commit. It keeps nothing of its own: the
// listing and the preview are the window state's, and every click asks the state to load.

#include "Theme/ViewTheme.h"

#include "Git/CommitDetail.h"
#include "Git/GitTreeEntry.h"

#include <QStyledItemDelegate>
#include <QWidget>

class QListView;
class QMenu;
class QPlainTextEdit;

namespace brindlemoor {

class HistoryState;
class CommitTreeEntryModel;
class CommitTreePathBar;
class ElidedLabel;

class CommitTreeEntryDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class CommitTreeBrowser final : public QWidget {
    Q_OBJECT
public:
    struct PathComponent {
        QString title;
        QString target; // the folder it opens
        bool operator==(const PathComponent &) const = default;
    };

    CommitTreeBrowser(HistoryState &history, QWidget *parent = nullptr);

    // The path bar's buttons after "Root" for a folder path.
    [[nodiscard]] static QList<PathComponent> pathComponents(const QString &treePath);

    // Shows the state's listing and preview for the commit in `detail`.
    void render(const CommitDetail &detail);
    // What a click on a row does: opens a folder, previews anything else.
    void activate(const GitTreeEntry &entry);
    // The row's context menu: history and blame for a file, then its path to copy.
    void fillEntryMenu(QMenu &menu, const GitTreeEntry &entry);
    [[nodiscard]] QListView *entryList() const { return m_list; }

private:
    void showEntryMenu(const QPoint &position);

    HistoryState &m_history;
    CommitDetail m_detail;
    CommitTreePathBar *m_pathBar = nullptr;
    QListView *m_list = nullptr;
    CommitTreeEntryModel *m_model = nullptr;
    ElidedLabel *m_previewHeader = nullptr;
    QPlainTextEdit *m_preview = nullptr;
};

} // namespace brindlemoor
