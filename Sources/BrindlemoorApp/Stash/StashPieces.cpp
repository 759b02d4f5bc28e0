/*
 * Supplies the stash panes with a tinted pill, a row that stacks when narrow, and text helpers for
 * dates and paths. The row flips its own layout direction on resize; the helpers keep no state.
 */
#include "Stash/StashPieces.h"

#include "Theme/ViewTheme.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QBoxLayout>
#include <QPainter>

#include <cmath>

namespace brindlemoor {

Pill *stashPill(StashPillTone tone, const QFont &font, double horizontalPadding, double verticalPadding,
                std::optional<double> radius, bool shrinks, QWidget *parent)
{
    PillStyle style;
    style.font = font;
    style.horizontalPadding = horizontalPadding;
    style.verticalPadding = verticalPadding;
    style.radius = radius;
    style.elide = Qt::ElideMiddle;
    // Only a shrinking pill gets a lower width bound, 60; otherwise the style's own default
    // stands.
    if (shrinks)
        style.narrowest = 60;
    auto *pill = new Pill(style, parent);
    pill->setColors([tone](const ViewColors &colors) {
        return tone == StashPillTone::accent ? PillColors{withAlpha(colors.accent, 0.14), colors.accent}
                                             : PillColors{withAlpha(colors.primaryText, 0.065), colors.secondaryText};
    });
    return pill;
}

StashWrappingRow::StashWrappingRow(QWidget *leading, QWidget *trailing, int wideFrom, QWidget *parent)
    : QWidget(parent), m_row(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_wideFrom(wideFrom)
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(leading, 1);
    m_row->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void StashWrappingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QBoxLayout::Direction direction = width() < m_wideFrom ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Relayout is requested only when the direction flips. With wideFrom 600, a width of 599
    // stacks the parts and 600 sets them side by side.
    if (m_row->direction() != direction) {
        m_row->setDirection(direction);
        // The parent lays out again for the new height once this pass is over.
        updateGeometry();
        QMetaObject::invokeMethod(this, [this] { updateGeometry(); }, Qt::QueuedConnection);
    }
}

QString stashFullDate(const QDateTime &date)
{
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

QString pathFileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "src/a.txt" gives "a.txt", and a path ending in a slash gives an empty name.
    return slash < 0 ? path : path.mid(slash + 1);
}

std::optional<QString> pathDirectory(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Covers both no slash (-1) and a sole leading slash (0), so "a.txt" and "/a.txt" have no
    // directory, while "src/a.txt" gives "src".
    if (slash <= 0)
        return std::nullopt;
    return path.left(slash);
}

} // namespace brindlemoor
