/*
 * Draws a commit's changed files as list rows: a status badge, a file-type icon, the path and the
 * line counts. Painting reads the file and its selected flag from the model's roles, lays the
 * badge and icon out from the left and the counts from the right, and elides the path into the
 * width between them. The badge's hue and the icon come from two free functions, so they can be
 * used without the delegate. Icons go through a process-wide cache keyed by extension.
 */
#include "CommitViews/CommitInspectorRows.h"

#include "Models/CommitFileListModel.h"
#include "Theme/RowMetrics.h"
#include "Theme/Symbols.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QMimeDatabase>
#include <QPainter>

namespace brindlemoor {

namespace CommitFileRows {

// The whole string is compared, so only a bare letter gets its own hue: "R" is purple, but "R100"
// would fall through to blue.
StatusHue statusHue(const QString &status)
{
    if (status == QLatin1String("A"))
        return StatusHue::green;
    if (status == QLatin1String("D"))
        return StatusHue::red;
    if (status == QLatin1String("R"))
        return StatusHue::purple;
    return StatusHue::blue;
}

QIcon fileIcon(const QString &path, const ViewColors &colors)
{
    // Looked up once per extension, a null icon kept where the theme has none: the desktop's theme does
    // not change while the view lives. Never destroyed: icons must not be torn down after the
    // application object is gone.
    static auto &byExtension = *new QHash<QString, QIcon>;
    // Lower-cased so that "a.PNG" and "b.png" share one entry. Only the last suffix counts:
    // "x.tar.gz" is filed under "gz".
    const QString extension = QFileInfo(path).suffix().toLower();
    auto found = byExtension.constFind(extension);
    if (found == byExtension.cend()) {
        QIcon icon;
        if (!extension.isEmpty()) {
            // Matching by extension goes by the name alone, so the file need not exist on disk, as
            // with one the commit deleted.
            const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
            // Tries the type's own icon first, then its generic one. The result stays null when
            // the theme has neither.
            icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        }
        found = byExtension.insert(extension, icon);
    }
    // The drawn fallback is made outside the cache because it depends on the colors passed in,
    // which can differ between calls.
    return found->isNull() ? symbolIcon(Symbol::document, colors.secondaryText, 16) : *found;
}

} // namespace CommitFileRows

void CommitFileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CommitFileStat file = index.data(CommitFileListModel::fileRole).value<CommitFileStat>();
    const ViewColors colors = ViewColors::from(option.palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // One pixel off the top and bottom leaves a two-pixel gap between the backgrounds of
    // neighbouring rows.
    const QRectF row = QRectF(option.rect).adjusted(0, 1, 0, -1);
    // Selection comes from the model's role and not from the style option's state, so a view using
    // this delegate needs no selection of its own.
    if (index.data(CommitFileListModel::selectedRole).toBool()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.selection);
        painter->drawRoundedRect(row, 6, 6);
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(withAlpha(colors.accent, 0.6), 1));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it crisp
        // under antialiasing.
        painter->drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    const QRectF content = row.adjusted(8, 4, -8, -4);
    const double centerY = content.center().y();

    // A word in place of a letter (a list's "ALL" row) gets the wider badge.
    const bool word = file.status.size() > 2;
    const QRectF badge(content.left(), centerY - 8.5, word ? 28 : 17, 17);
    painter->setPen(Qt::NoPen);
    const StatusHue hue = CommitFileRows::statusHue(file.status);
    painter->setBrush(word ? colors.secondaryText : statusFill(hue, colors));
    painter->drawRoundedRect(badge, 3.5, 3.5);
    painter->setFont(monospacedFont(word ? 9.5 : 10.5, QFont::Bold));
    painter->setPen(word ? colors.canvas : statusLetterOn(hue, colors));
    painter->drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, word ? file.status : file.status.left(2));

    // A word badge has no icon, so its icon box has zero width. From the row's left edge, a letter
    // row has its badge at 8 to 25, icon at 33 to 49 and path from 57; a word row has its badge at
    // 8 to 36 and path from 52.
    const QRectF icon(badge.right() + 8, centerY - 8, word ? 0 : 16, 16);
    if (!word)
        CommitFileRows::fileIcon(file.path, colors).paint(painter, icon.toRect());

    // The counts sit at the trailing end; the path takes what is left.
    const QFont countFont = monospacedFont(11.5, QFont::Medium);
    double right = content.right();
    // Draws a text against the current right edge, then moves that edge left by the text's width
    // plus 5. What is drawn first therefore ends up outermost.
    const auto trailing = [&](const QString &text, const QColor &color, const QFont &font) {
        const double width = QFontMetricsF(font).horizontalAdvance(text);
        const QRectF box(right - width, content.top(), width, content.height());
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
        right -= width + 5;
    };
    if (file.isBinary) {
        trailing(QStringLiteral("binary"), colors.secondaryText, viewFont(11));
    } else {
        // Deletions go first to stand at the far right, so the row reads "+12 -3". A zero count is
        // left out and takes no room.
        if (file.deletions > 0)
            trailing(QStringLiteral("-%1").arg(file.deletions), colors.red, countFont);
        if (file.additions > 0)
            trailing(QStringLiteral("+%1").arg(file.additions), colors.green, countFont);
    }
    const QFont pathFont = viewFont(12.5);
    // Clamped at zero because in a narrow row the counts can reach past the icon, which would make
    // the width negative.
    const QRectF path(icon.right() + 8, content.top(), std::max(0.0, right - 8 - icon.right() - 8), content.height());
    painter->setFont(pathFont);
    painter->setPen(colors.primaryText);
    painter->drawText(path, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(pathFont).elidedText(file.path, Qt::ElideMiddle, path.width()));
    painter->restore();
}

QSize CommitFileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), RowMetrics::commitFiles.rowHeight};
}

} // namespace brindlemoor
