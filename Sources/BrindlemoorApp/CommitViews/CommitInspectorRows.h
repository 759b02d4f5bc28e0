#pragma once
// How the commit inspector's lists draw their rows: a commit's changed file (status badge, file icon,
// path and line counts) and the file-type icon both lists use.

#include "Theme/ViewTheme.h"

#include "Git/CommitDetail.h"

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

#include <optional>

namespace brindlemoor {

namespace CommitFileRows {

// The badge's fill: green added, red deleted, purple renamed, blue for everything else.
[[nodiscard]] StatusHue statusHue(const QString &status);
// The desktop's icon for the file's type by its extension, a drawn document when it has none.
[[nodiscard]] QIcon fileIcon(const QString &path, const ViewColors &colors);

} // namespace CommitFileRows

class CommitFileRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace brindlemoor
